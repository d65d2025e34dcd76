/*
 * Judges records text on its own: ParseInt decides what counts as a number, and NoteWord turns a
 * note number into its display word. FormatRecord and ReadAttempt both walk a line by space-ended
 * tokens, first to "=", then to ":", and take all that remains as the verdict. SplitLines hands
 * out views into the caller's bytes, so those bytes must outlive the result.
 */
#include "Reference.h"

#include <array>
#include <charconv>

namespace ref {
namespace {

constexpr std::array<std::string_view, 8> Names = {
    "도", "레", "미", "파", "솔", "라", "시", "도",
};

// An empty string fails, so a bare "$" or "-" is no number.
bool AllOf(std::string_view s, std::string_view set)
{
    return !s.empty() && s.find_first_not_of(set) == std::string_view::npos;
}

std::string_view StripZeros(std::string_view digits)
{
    const size_t nz = digits.find_first_not_of('0');
    return nz == std::string_view::npos ? std::string_view("0") : digits.substr(nz);
}

// a <= b for canonical decimal strings (no leading zeros).
bool NotAbove(std::string_view a, std::string_view b)
{
    // With equal lengths, text order is numeric order; with unequal lengths, the shorter number is
    // smaller.
    return a.size() != b.size() ? a.size() < b.size() : a <= b;
}

}  // namespace

std::optional<int32_t> ParseInt(std::string_view text)
{
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    const std::string_view s = text.substr(start);

    for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        // A matching prefix settles the reading: bad digits after it return nothing and are never
        // retried as decimal.
        if (s.substr(0, prefix.size()) != prefix) continue;
        const std::string_view digits = s.substr(prefix.size());
        if (!AllOf(digits, "0123456789abcdefABCDEF")) return std::nullopt;
        const std::string_view canon = StripZeros(digits);
        // Eight hex digits fill 32 bits, so from_chars below cannot overflow. Zeros are already
        // stripped, so "$0000000001" still reads as 1.
        if (canon.size() > 8) return std::nullopt;
        uint32_t u = 0;
        std::from_chars(canon.data(), canon.data() + canon.size(), u, 16);
        return static_cast<int32_t>(u);  // two's complement: FFFFFFFF is -1
    }

    std::string_view digits = s;
    bool negative = false;
    if (digits[0] == '+' || digits[0] == '-') {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    if (!AllOf(digits, "0123456789")) return std::nullopt;
    const std::string_view canon = StripZeros(digits);
    // The limit follows the sign: "-2147483648" passes, "2147483648" does not. The value is held
    // in 64 bits because that magnitude does not fit int32_t until negated.
    if (!NotAbove(canon, negative ? "2147483648" : "2147483647")) return std::nullopt;
    int64_t v = 0;
    std::from_chars(canon.data(), canon.data() + canon.size(), v, 10);
    return static_cast<int32_t>(negative ? -v : v);
}

std::string ConvertMessage(std::string_view text)
{
    return "'" + std::string(text) + "' is not a valid integer value";
}

std::string NoteWord(int32_t note)
{
    // Notes 7 and 0 both give "1옥도"; 8 gives "2옥도", and so does 16, as every note from 8 up shares
    // the prefix. A negative note would index outside the table, so callers rule it out first.
    return std::string(note >= 8 ? "2옥" : "1옥") +
           std::string(Names[static_cast<size_t>(note % 8)]);
}

namespace {
const std::array<std::string, 16>& FirstWords()
{
    static const std::array<std::string, 16> words = [] {
        std::array<std::string, 16> w;
        for (int32_t k = 0; k < 16; ++k) w[static_cast<size_t>(k)] = NoteWord(k);
        return w;
    }();
    return words;
}
}  // namespace

std::optional<std::string> FormatRecord(std::string_view line)
{
    // Tokens up to the first space, one at a time; a token without a space
    // after it is empty and never a number.
    size_t at = 0;
    auto next = [&]() -> std::string_view {
        const size_t sp = line.find(' ', at);
        if (sp == std::string_view::npos) return {};
        std::string_view t = line.substr(at, sp - at);
        at = sp + 1;
        return t;
    };
    std::string out;
    // For example, "0 8 = 0 9 : 0" becomes "1옥도 2옥도 = 1옥도 2옥레 : 실패" and a line feed. A "=" among
    // the answers is no number and damages the line.
    for (std::string_view end : {"=", ":"}) {
        for (;;) {
            const std::string_view t = next();
            if (t == end) break;
            const std::optional<int32_t> v = ParseInt(t);
            if (!v || *v < 0) return std::nullopt;
            out += NoteWord(*v) + " ";
        }
        out += std::string(end) + " ";
    }
    // The rest is parsed whole, so spaces before the verdict are accepted but a space after it
    // damages the line.
    const std::optional<int32_t> verdict = ParseInt(line.substr(at));
    if (!verdict) return std::nullopt;
    out += *verdict != 0 ? "성공\n" : "실패\n";
    return out;
}

Attempt ReadAttempt(std::string_view line)
{
    Attempt a;
    size_t at = 0;
    for (const std::string_view end : {"=", ":"}) {
        std::vector<int32_t>& notes = end == "=" ? a.questions : a.answers;
        for (;;) {
            const size_t sp = line.find(' ', at);
            const std::string_view t = sp == std::string_view::npos ? "" : line.substr(at, sp - at);
            at = sp == std::string_view::npos ? at : sp + 1;
            if (t == end) break;
            const std::optional<int32_t> v = ParseInt(t);
            if (!v || *v < 0) {
                a.kind = Attempt::Kind::Damaged;
                return a;
            }
            // Tested after parsing, so an unreadable 101st token gives Damaged and a readable one
            // TooMany. The limit applies to each list separately.
            if (notes.size() == 100) {
                a.kind = Attempt::Kind::TooMany;
                return a;
            }
            notes.push_back(*v);
        }
    }
    const std::optional<int32_t> verdict = ParseInt(line.substr(at));
    if (!verdict) a.kind = Attempt::Kind::Damaged;
    a.verdict = verdict.value_or(0);
    return a;
}

std::vector<std::string_view> SplitLines(std::string_view data)
{
    std::vector<std::string_view> lines;
    size_t begin = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] != '\r' && data[i] != '\n') continue;
        lines.push_back(data.substr(begin, i - begin));
        // Skipping the LF keeps CR LF one line end: "a\r\n\nb" gives "a", "" and "b".
        if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
        begin = i + 1;
    }
    if (begin < data.size()) lines.push_back(data.substr(begin));
    return lines;
}

std::vector<int32_t> NotesOfWord(std::string_view word, int32_t maxNote)
{
    std::vector<int32_t> notes;
    for (int32_t k = 0; k <= maxNote; ++k) {
        // With maxNote 15, "2옥도" yields 8 and 15.
        if ((k < 16 ? FirstWords()[static_cast<size_t>(k)] : NoteWord(k)) == word)
            notes.push_back(k);
    }
    return notes;
}

}  // namespace ref
