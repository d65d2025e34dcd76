/*
 * Turns text into a signed 32-bit integer. TryParseInt skips leading spaces, chooses hexadecimal
 * or decimal by the prefix and gathers the digits in 64 bits, giving nothing at the first bad
 * character or excess. ParseInt wraps it and throws instead.
 */
#include "ParseInt.h"

#include "Errors.h"

#include <string>

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<int32_t> TryParseInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::string_view s = text.substr(i);
    if (s.empty()) return std::nullopt;

    size_t hexDigitsAt = 0;
    if (s[0] == '$' || s[0] == 'x' || s[0] == 'X') {
        hexDigitsAt = 1;
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        hexDigitsAt = 2;
    }

    if (hexDigitsAt != 0) {
        std::string_view digits = s.substr(hexDigitsAt);
        if (digits.empty()) return std::nullopt;
        uint64_t value = 0;
        for (char c : digits) {
            int d = HexDigit(c);
            if (d < 0) return std::nullopt;
            value = value * 16 + static_cast<uint64_t>(d);
            // Checked after each digit, so value is below 2^32 before the next multiply and cannot
            // wrap, however long the text is.
            if (value > 0xFFFFFFFFull) return std::nullopt;
        }
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    }

    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    // A sign with nothing after it, such as "-", is no number.
    if (s.empty()) return std::nullopt;
    // The negative side reaches one further: "-2147483648" passes, "2147483648" does not.
    const uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    uint64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > limit) return std::nullopt;
    }
    // Negated in 64 bits, since 2147483648 itself does not fit in int32.
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(value))
                    : static_cast<int32_t>(value);
}

int32_t ParseInt(std::string_view text)
{
    if (std::optional<int32_t> v = TryParseInt(text)) return *v;
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}
