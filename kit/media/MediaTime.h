#pragma once
#include <compare>
#include <cstdint>

namespace kit {

// A time on a media timeline (the phone's CMTime): value / timescale seconds, or one of the
// non-numeric times (invalid, indefinite as for a live stream, or infinite).
struct MediaTime {
    std::int64_t value = 0;
    std::int32_t timescale = 0;
    enum Flags : std::uint32_t { Valid = 1, PositiveInfinity = 4, NegativeInfinity = 8, Indefinite = 16 };
    std::uint32_t flags = 0;

    static MediaTime make(std::int64_t value, std::int32_t timescale);
    // Rounded to the nearest unit of the timescale.
    static MediaTime makeWithSeconds(double seconds, std::int32_t preferredTimescale);
    static MediaTime invalid() { return {}; }
    static MediaTime zero() { return make(0, 1); }
    static MediaTime indefinite() { return MediaTime{0, 0, Valid | Indefinite}; }
    static MediaTime positiveInfinity() { return MediaTime{0, 0, Valid | PositiveInfinity}; }

    bool isValid() const { return (flags & Valid) != 0; }
    bool isIndefinite() const { return isValid() && (flags & Indefinite) != 0; }
    bool isInfinite() const { return isValid() && (flags & (PositiveInfinity | NegativeInfinity)) != 0; }
    bool isNumeric() const { return isValid() && !isIndefinite() && !isInfinite() && timescale > 0; }

    // Seconds; NaN for an invalid or indefinite time, ±infinity for the infinite ones.
    double seconds() const;
    // Nanoseconds of a numeric time (saturating), for the media framework underneath.
    std::int64_t nanoseconds() const;

    // Numeric times compare by their value in seconds; non-numeric ones only equal themselves.
    bool operator==(const MediaTime& o) const;
};

}  // namespace kit
