// FormatRecord on arbitrary bytes against the reference reading of a stored
// line, and every line the writer can produce: it formats, and its display
// text reads back to the same notes and verdict.
#include "FuzzCheck.h"
#include "Quiz.h"
#include "Records.h"
#include "Reference.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

namespace {

// The display text split into its words; "=" and ":" stay words of their own.
std::vector<std::string_view> Words(std::string_view text)
{
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < text.size()) {
        size_t sp = text.find(' ', at);
        if (sp == std::string_view::npos) sp = text.size();
        words.push_back(text.substr(at, sp - at));
        at = sp + 1;
    }
    return words;
}

// The arbitrary bytes as a stored line: accepted exactly when the reference
// accepts it, with the same text.
void CheckAnyLine(std::string_view line)
{
    const std::optional<std::string> expected = ref::FormatRecord(line);
    std::optional<std::string> got;
    try {
        got = FormatRecord(line);
    } catch (const std::exception&) {}
    FUZZ_CHECK(got == expected, "line '" + std::string(line) + "': got '" +
                                    got.value_or("<error>") + "', expected '" +
                                    expected.value_or("<error>") + "'");
}

// The bytes as a judged attempt: a quiz of up to 100 questions of the
// two-octave range (0..15), as many keys (0..14), and the verdict.
void CheckWriterLine(const uint8_t* data, size_t size)
{
    if (size == 0) return;
    TQuizState& q = QuizState;
    q = TQuizState{};
    const bool success = data[0] & 1;
    q.QuizCount = q.AnswerCount = static_cast<int32_t>((data[0] >> 1) % (MaxQuizNotes + 1));
    for (int32_t i = 0; i < q.QuizCount; ++i) {
        const size_t at = 1 + 2 * static_cast<size_t>(i);
        q.QuizNotes[i] = at < size ? data[at] % 16 : 0;
        q.Answers[i] = at + 1 < size ? data[at + 1] % 15 : 0;
    }
    const std::string stored = RecordLine(success);
    FUZZ_CHECK(stored.size() >= 2 && stored.substr(stored.size() - 2) == "\r\n", stored);
    const std::string_view line(stored.data(), stored.size() - 2);
    FUZZ_CHECK(line.find_first_not_of("0123456789 =:") == std::string_view::npos, stored);

    std::string text;
    try {
        text = FormatRecord(line);
    } catch (const std::exception& e) {
        FUZZ_CHECK(false, "written line '" + std::string(line) + "' does not format: " + e.what());
    }

    // Read the display text back: questions, "=", answers, ":", verdict.
    const std::vector<std::string_view> words = Words(text);
    const size_t n = static_cast<size_t>(q.QuizCount);
    FUZZ_CHECK(words.size() == 2 * n + 3, text);
    for (size_t i = 0; i < n; ++i) {
        const std::vector<int32_t> asked = ref::NotesOfWord(words[i], 15);
        const std::vector<int32_t> keyed = ref::NotesOfWord(words[n + 1 + i], 15);
        FUZZ_CHECK(std::find(asked.begin(), asked.end(), q.QuizNotes[i]) != asked.end(), text);
        FUZZ_CHECK(std::find(keyed.begin(), keyed.end(), q.Answers[i]) != keyed.end(), text);
    }
    FUZZ_CHECK(words[n] == "=" && words[2 * n + 1] == ":", text);
    FUZZ_CHECK(words[2 * n + 2] == (success ? "성공\n" : "실패\n"), text);
    q = TQuizState{};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckAnyLine(AsText(data, size));
    CheckWriterLine(data, size);
    return 0;
}
