/*
 * Turns "A.B.C.D" text into four 16-bit numbers and back. Parsing splits at the dots, checks that
 * each part is plain digits, then counts the parts and only then converts, so the first test to
 * fail decides which message the user sees.
 */
#include "builder/brand/version_number.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace brand {

namespace {

constexpr std::size_t kParts = 4;
constexpr std::uint32_t kLargestPart = 0xFFFF;
// Enough digits to tell a number over the limit from leading zeros: "000065535" is allowed.
constexpr std::size_t kLongestDigitRun = 9;

// Adjacent or trailing dots yield empty parts and an empty text yields one, so "1..2" gives "1",
// "" and "2", and AllDigits refuses it. The views point into text.
std::vector<std::string_view> SplitAtDots(std::string_view text) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot - start));
        if (dot == std::string_view::npos) {
            return parts;
        }
        start = dot + 1;
    }
}

bool AllDigits(std::string_view part) {
    return !part.empty() &&
           std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

VersionNumber ParseVersionNumber(std::string_view text) {
    const std::string quoted = "\"" + std::string(text) + "\"";
    const std::vector<std::string_view> parts = SplitAtDots(text);
    if (!std::all_of(parts.begin(), parts.end(), AllDigits)) {
        throw std::invalid_argument(quoted + " is not a version of the form A.B.C.D (four decimal "
                                             "numbers separated by dots)");
    }
    if (parts.size() != kParts) {
        throw std::invalid_argument(quoted + " has " + std::to_string(parts.size()) +
                                    (parts.size() == 1 ? " number" : " numbers") +
                                    "; a version is four numbers A.B.C.D");
    }
    VersionNumber number{};
    for (std::size_t i = 0; i < kParts; ++i) {
        const std::string_view part = parts[i];
        // For a part of zeros only, the search finds nothing and min keeps the last digit: "000"
        // becomes "0", not an empty string that std::stoull would throw on.
        const std::size_t zeros = std::min(part.find_first_not_of('0'), part.size() - 1);
        const std::string_view digits = part.substr(zeros);
        // At most nine digits reach std::stoull, so it cannot overflow; a longer run becomes
        // 65536, which the next test refuses.
        const std::uint64_t value =
            digits.size() > kLongestDigitRun ? kLargestPart + 1 : std::stoull(std::string(digits));
        if (value > kLargestPart) {
            throw std::invalid_argument(quoted + ": " + std::string(part) +
                                        " is over 65535, the largest a version part can hold");
        }
        number[i] = static_cast<std::uint16_t>(value);
    }
    return number;
}

std::string VersionText(const VersionNumber& number) {
    return std::to_string(number[0]) + "." + std::to_string(number[1]) + "." +
           std::to_string(number[2]) + "." + std::to_string(number[3]);
}

} // namespace brand
