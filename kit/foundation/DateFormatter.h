#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/foundation/Value.h"

namespace kit {

// Dates to and from text with the phone's pattern letters ("yyyy-MM-dd HH:mm:ss", "EEE, dd MMM
// yyyy HH:mm:ss zzz"...), through ICU. The locale defaults to "en_US_POSIX" so that fixed formats
// read the same everywhere; the zone defaults to the machine's.
class DateFormatter {
public:
    explicit DateFormatter(std::string pattern, std::string timeZone = {}, std::string locale = "en_US_POSIX");
    ~DateFormatter();
    DateFormatter(DateFormatter&&) noexcept;
    DateFormatter& operator=(DateFormatter&&) noexcept;

    std::string format(Value::Date date) const;
    std::optional<Value::Date> parse(std::string_view text) const;

    // ISO 8601 texts as servers send them: "2024-03-01T12:34:56Z", with fractions and offsets.
    static std::optional<Value::Date> parseISO8601(std::string_view text);
    // The default text of a date: "2024-03-01 12:34:56 +0000", in UTC.
    static std::string defaultDescription(Value::Date date);

    // A date as the user's locale writes it in the phone's styles ("Mar 1, 2024, 12:34:56 PM"
    // for the medium date and time styles in English), in the machine's time zone.
    enum class Style { None, Short, Medium, Long, Full };
    static std::string localizedString(Value::Date date, Style dateStyle, Style timeStyle);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace kit
