#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

// Converts a text to a signed 32-bit integer.
// Leading spaces are skipped; then either an optional "+" or "-" and decimal
// digits, or one of "$", "x", "X", "0x", "0X" and hexadecimal digits. Nothing
// may follow. Decimal values must fit in int32; hexadecimal ones may be up to
// FFFFFFFF and are taken as signed ("$FFFFFFFF" is -1).
// Throws EConvertError "'<text>' is not a valid integer value" otherwise.
int32_t ParseInt(std::string_view text);

// The same rule without the exception: nothing when the text is not an integer.
std::optional<int32_t> TryParseInt(std::string_view text);
