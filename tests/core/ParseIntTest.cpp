/*
 * Checks the conversion of text to a 32-bit integer through both of its entry points. One table
 * drives them: TryParseInt must return the row's optional as it stands, and ParseInt must return
 * the same value, or throw EConvertError where the row holds nothing. A second test fixes the
 * wording of that error.
 */
#include "ParseInt.h"
#include "Errors.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Case {
    std::string text;
    std::optional<int32_t> value;  // nothing: a conversion error
};

// Decimal text must fit the signed range, while hex digits give the 32 bits themselves: 2147483648
// is refused, yet $80000000, the same number, is INT32_MIN. Leading hex zeros do not count towards
// the width, so $000000000A is 10, but $100000000 needs 33 bits and is refused.
const Case Cases[] = {
    // decimal, signs, leading spaces and zeros
    {"0", 0},
    {"7", 7},
    {"007", 7},
    {"+5", 5},
    {"-5", -5},
    {"-0", 0},
    {"   42", 42},
    {" -1", -1},
    {"2147483647", 2147483647},
    {"-2147483648", INT32_MIN},
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"99999999999999999999", std::nullopt},
    // hexadecimal prefixes, both cases of digits
    {"$A", 10},
    {"$a", 10},
    {"xff", 255},
    {"XFF", 255},
    {"0x1F", 31},
    {"0X1f", 31},
    {"  $10", 16},
    {"$7FFFFFFF", 2147483647},
    {"$80000000", INT32_MIN},
    {"$FFFFFFFF", -1},
    {"0xFFFFFFFF", -1},
    {"$000000000A", 10},
    {"$100000000", std::nullopt},
    // no sign before a hex prefix, and a prefix needs digits
    {"-$A", std::nullopt},
    {"+$A", std::nullopt},
    {"-0x1", std::nullopt},
    {"$", std::nullopt},
    {"0x", std::nullopt},
    {"x", std::nullopt},
    {"$G", std::nullopt},
    // nothing may follow, nothing else may lead
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"+", std::nullopt},
    {"-", std::nullopt},
    {"1 ", std::nullopt},
    {"1a", std::nullopt},
    {"12.5", std::nullopt},
    {"1 2", std::nullopt},
    {"\t1", std::nullopt},
    {"--1", std::nullopt},
    {"+-1", std::nullopt},
    {"1e3", std::nullopt},
    {std::string("1\0", 2), std::nullopt},
    {"\xEC\x9D\xBC", std::nullopt},
};

TEST(ParseInt, TableOfCases)
{
    for (const Case& c : Cases) {
        SCOPED_TRACE("text: '" + c.text + "'");
        EXPECT_EQ(TryParseInt(c.text), c.value);
        if (c.value) {
            EXPECT_EQ(ParseInt(c.text), *c.value);
        } else {
            EXPECT_THROW(ParseInt(c.text), EConvertError);
        }
    }
}

TEST(ParseInt, ErrorMessageQuotesTheWholeText)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", "'' is not a valid integer value"},
        {"  12x", "'  12x' is not a valid integer value"},
        {"2147483648", "'2147483648' is not a valid integer value"},
    };
    for (const auto& [text, message] : cases) {
        try {
            ParseInt(text);
            // Reached only when ParseInt returns normally; without this line a missing error would
            // let the test pass.
            ADD_FAILURE() << "no error for '" << text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

}  // namespace
