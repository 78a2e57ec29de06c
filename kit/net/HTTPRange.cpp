#include "kit/net/HTTPRange.h"

#include <strings.h>

#include <algorithm>
#include <optional>

namespace kit::net {

namespace {
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Digits only; nothing on an empty text, another character or an overflow.
std::optional<std::uint64_t> number(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        auto d = static_cast<std::uint64_t>(c - '0');
        if (v > (UINT64_MAX - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}
}  // namespace

RangeRequest parseRangeHeader(std::string_view header, std::uint64_t length) {
    RangeRequest whole;
    header = trim(header);
    auto eq = header.find('=');
    if (eq == std::string_view::npos) return whole;
    auto unit = trim(header.substr(0, eq));
    if (unit.size() != 5 || ::strncasecmp(unit.data(), "bytes", 5) != 0) return whole;

    std::vector<ByteRange> satisfiable;
    bool anyItem = false, anyUnsatisfiable = false;
    auto list = header.substr(eq + 1);
    std::size_t start = 0;
    while (start <= list.size()) {
        auto end = std::min(list.find(',', start), list.size());
        auto item = trim(list.substr(start, end - start));
        start = end + 1;
        if (item.empty()) continue;  // empty list elements are allowed
        anyItem = true;
        auto dash = item.find('-');
        std::optional<ByteRange> r;
        if (dash == 0) {  // -count: the last `count` bytes
            auto count = number(item.substr(1));
            if (!count) return whole;
            if (*count > 0 && length > 0) r = ByteRange{length - std::min(*count, length), length - 1};
        } else {
            auto first = number(item.substr(0, dash == std::string_view::npos ? item.size() : dash));
            if (!first) return whole;
            std::uint64_t last = UINT64_MAX;
            if (dash != std::string_view::npos && dash + 1 < item.size()) {
                auto l = number(item.substr(dash + 1));
                if (!l || *l < *first) return whole;
                last = *l;
            }
            if (*first < length) r = ByteRange{*first, std::min(last, length - 1)};
        }
        if (r) satisfiable.push_back(*r);
        else anyUnsatisfiable = true;
    }
    if (!anyItem) return whole;
    if (satisfiable.empty()) return {RangeRequest::Kind::Unsatisfiable, {}};
    if (anyUnsatisfiable) return whole;
    auto sorted = satisfiable;
    std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i].first <= sorted[i - 1].last) return whole;
    return {RangeRequest::Kind::Partial, std::move(satisfiable)};
}

}  // namespace kit::net
