#include "kit/foundation/DateFormatter.h"

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <ctime>
#include <mutex>

namespace kit {

struct DateFormatter::Impl {
    std::unique_ptr<icu::SimpleDateFormat> fmt;
    mutable std::mutex m;  // ICU formatters are not safe to share between threads
};

DateFormatter::DateFormatter(std::string pattern, std::string timeZone, std::string locale)
    : d(std::make_unique<Impl>()) {
    UErrorCode err = U_ZERO_ERROR;
    d->fmt = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern),
                                                     icu::Locale(locale.c_str()), err);
    if (U_FAILURE(err)) {
        err = U_ZERO_ERROR;
        d->fmt = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8("yyyy-MM-dd HH:mm:ss"),
                                                         icu::Locale("en_US_POSIX"), err);
    }
    if (!timeZone.empty())
        d->fmt->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
    d->fmt->setLenient(false);
}

DateFormatter::~DateFormatter() = default;
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;

std::string DateFormatter::format(Value::Date date) const {
    std::lock_guard lock(d->m);
    icu::UnicodeString out;
    d->fmt->format(static_cast<UDate>(date.secondsSince1970 * 1000.0), out);
    std::string s;
    out.toUTF8String(s);
    return s;
}

std::optional<Value::Date> DateFormatter::parse(std::string_view text) const {
    std::lock_guard lock(d->m);
    icu::ParsePosition pos(0);
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UDate t = d->fmt->parse(u, pos);
    if (pos.getErrorIndex() >= 0 || pos.getIndex() == 0) return std::nullopt;
    return Value::Date{t / 1000.0};
}

std::string DateFormatter::localizedString(Value::Date date, Style dateStyle, Style timeStyle) {
    auto icuStyle = [](Style s) {
        switch (s) {
        case Style::None: return icu::DateFormat::kNone;
        case Style::Short: return icu::DateFormat::kShort;
        case Style::Medium: return icu::DateFormat::kMedium;
        case Style::Long: return icu::DateFormat::kLong;
        case Style::Full: return icu::DateFormat::kFull;
        }
        return icu::DateFormat::kNone;
    };
    std::unique_ptr<icu::DateFormat> fmt(
        icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle), icu::Locale::getDefault()));
    if (!fmt) return defaultDescription(date);
    icu::UnicodeString out;
    fmt->format(static_cast<UDate>(date.secondsSince1970 * 1000.0), out);
    std::string s;
    out.toUTF8String(s);
    return s;
}

std::optional<Value::Date> DateFormatter::parseISO8601(std::string_view text) {
    std::string s(text);
    int Y, M, D, h = 0, m = 0;
    double sec = 0;
    int consumed = 0;
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &Y, &M, &D, &consumed) != 3) return std::nullopt;
    std::size_t i = static_cast<std::size_t>(consumed);
    if (i < s.size() && (s[i] == 'T' || s[i] == 't' || s[i] == ' ')) {
        ++i;
        int n = 0;
        if (std::sscanf(s.c_str() + i, "%2d:%2d%n", &h, &m, &n) != 2) return std::nullopt;
        i += static_cast<std::size_t>(n);
        if (i < s.size() && s[i] == ':') {
            ++i;
            char* end = nullptr;
            sec = std::strtod(s.c_str() + i, &end);
            i = static_cast<std::size_t>(end - s.c_str());
        }
    }
    if (M < 1 || M > 12 || D < 1 || D > 31 || h > 23 || m > 59 || sec >= 61) return std::nullopt;
    int offset = 0;
    if (i < s.size()) {
        char z = s[i];
        if (z == 'Z' || z == 'z') {
            ++i;
        } else if (z == '+' || z == '-') {
            int oh = 0, om = 0;
            const char* p = s.c_str() + i + 1;
            if (std::sscanf(p, "%2d:%2d", &oh, &om) != 2 && std::sscanf(p, "%2d%2d", &oh, &om) < 1) return std::nullopt;
            offset = (oh * 3600 + om * 60) * (z == '-' ? -1 : 1);
        }
    }
    struct tm t = {};
    t.tm_year = Y - 1900;
    t.tm_mon = M - 1;
    t.tm_mday = D;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = 0;
    time_t base = timegm(&t);
    return Value::Date{static_cast<double>(base) + sec - offset};
}

std::string DateFormatter::defaultDescription(Value::Date date) {
    static const DateFormatter f("yyyy-MM-dd HH:mm:ss Z", "UTC");
    return f.format(date);
}

}  // namespace kit
