#include "kit/media/MediaTime.h"

#include <cmath>
#include <limits>

namespace kit {

MediaTime MediaTime::make(std::int64_t value, std::int32_t timescale) {
    if (timescale <= 0) return invalid();
    return MediaTime{value, timescale, Valid};
}

MediaTime MediaTime::makeWithSeconds(double seconds, std::int32_t preferredTimescale) {
    if (std::isnan(seconds) || preferredTimescale <= 0) return invalid();
    if (std::isinf(seconds)) return MediaTime{0, 0, Valid | (seconds > 0 ? PositiveInfinity : NegativeInfinity)};
    const double v = std::round(seconds * preferredTimescale);
    constexpr double limit = 9.2e18;
    if (v > limit || v < -limit) return MediaTime{0, 0, Valid | (v > 0 ? PositiveInfinity : NegativeInfinity)};
    return make(static_cast<std::int64_t>(v), preferredTimescale);
}

double MediaTime::seconds() const {
    if (!isValid() || isIndefinite()) return std::numeric_limits<double>::quiet_NaN();
    if (flags & PositiveInfinity) return std::numeric_limits<double>::infinity();
    if (flags & NegativeInfinity) return -std::numeric_limits<double>::infinity();
    if (timescale <= 0) return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(value) / timescale;
}

std::int64_t MediaTime::nanoseconds() const {
    if (!isNumeric()) return 0;
    const long double ns = static_cast<long double>(value) * 1000000000.0L / timescale;
    constexpr long double limit = 9.2e18L;
    if (ns > limit) return static_cast<std::int64_t>(limit);
    if (ns < -limit) return -static_cast<std::int64_t>(limit);
    return static_cast<std::int64_t>(std::llround(static_cast<double>(ns)));
}

bool MediaTime::operator==(const MediaTime& o) const {
    if (isNumeric() && o.isNumeric())
        return static_cast<__int128>(value) * o.timescale == static_cast<__int128>(o.value) * timescale;
    return flags == o.flags && !isNumeric() && !o.isNumeric();
}

}  // namespace kit
