// ParseInt and TryParseInt against the reference reading of the integer rule,
// on arbitrary bytes.
#include "Errors.h"
#include "FuzzCheck.h"
#include "ParseInt.h"
#include "Reference.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text = AsText(data, size);
    const std::optional<int32_t> expected = ref::ParseInt(text);
    const std::optional<int32_t> got = TryParseInt(text);
    FUZZ_CHECK(got == expected, "TryParseInt disagrees on '" + std::string(text) + "': got " +
                                    (got ? std::to_string(*got) : "error") + ", expected " +
                                    (expected ? std::to_string(*expected) : "error"));
    try {
        const int32_t v = ParseInt(text);
        FUZZ_CHECK(expected && v == *expected, "ParseInt accepted '" + std::string(text) + "'");
    } catch (const EConvertError& e) {
        FUZZ_CHECK(!expected, "ParseInt refused '" + std::string(text) + "'");
        // what() is a C string: a NUL byte in the text ends the message there.
        FUZZ_CHECK(std::string(e.what()) == ref::ConvertMessage(text).c_str(),
                   std::string("message: ") + e.what());
    }
    return 0;
}
