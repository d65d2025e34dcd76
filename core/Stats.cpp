#include "Stats.h"

#include "ParseInt.h"

#include <algorithm>
#include <optional>
#include <string_view>

std::string StatsSlotLabel(int slot)
{
    if (slot < 0 || slot >= StatsOther) return "기타";
    return std::to_string(slot) + ' ' + DisplayName(slot);
}

int64_t TStatsFigures::Asked(int slot) const
{
    int64_t n = 0;
    for (const int64_t c : Confusion[static_cast<size_t>(slot)]) n += c;
    return n;
}

int64_t TStatsFigures::TakenFor(int slot, int answered) const
{
    const int64_t n = Confusion[static_cast<size_t>(slot)][static_cast<size_t>(answered)];
    return slot == answered ? n - RightAt[static_cast<size_t>(slot)] : n;
}

int TStatsFigures::MostTakenFor(int slot) const
{
    int best = -1;
    int64_t most = 0;
    for (int answered = 0; answered < StatsSlots; ++answered) {
        const int64_t n = TakenFor(slot, answered);
        if (n > most) {
            most = n;
            best = answered;
        }
    }
    return best;
}

void TStatsCounter::Add(const TRecord& record)
{
    Add(record.Questions.data(), record.Questions.size(), record.Answers.data(),
        record.Answers.size(), record.Verdict != 0);
}

void TStatsCounter::Add(const int32_t* questions, size_t questionCount, const int32_t* answers,
                        size_t answerCount, bool success)
{
    Attempt& a = recent_[next_];  // the oldest gives way, its storage reused
    next_ = (next_ + 1) % recent_.size();
    held_ = std::min(held_ + 1, recent_.size());
    a.Success = success;
    a.Cells.clear();
    a.OtherRight = 0;

    constexpr int otherCell = StatsOther * StatsSlots + StatsOther;
    const size_t n = std::min(questionCount, answerCount);
    for (size_t i = 0; i < n; ++i) {
        const int32_t q = questions[i];
        const int32_t k = answers[i];
        const int cell = StatsSlotOf(q) * StatsSlots + StatsSlotOf(k);
        if (tally_[static_cast<size_t>(cell)]++ == 0)
            touched_.push_back(static_cast<uint16_t>(cell));
        if (cell == otherCell && q == k) ++a.OtherRight;
    }
    for (const uint16_t cell : touched_) {
        a.Cells.emplace_back(cell, tally_[cell]);
        tally_[cell] = 0;
    }
    touched_.clear();

    Count(a, all_);
    AddBlock(a.Success);
}

void TStatsCounter::Count(const Attempt& a, TStatsFigures& f) const
{
    ++f.Attempts;
    if (a.Success) ++f.Successes;
    for (const auto& [cell, count] : a.Cells) {
        const size_t asked = cell / StatsSlots;
        const size_t answered = cell % StatsSlots;
        f.Confusion[asked][answered] += count;
        f.Questions += count;
        if (asked == answered && asked != StatsOther) {
            f.RightAt[asked] += count;
            f.Right += count;
        }
    }
    f.RightAt[StatsOther] += a.OtherRight;
    f.Right += a.OtherRight;
}

void TStatsCounter::AddBlock(bool success)
{
    std::vector<TStatsBlock>& blocks = all_.Blocks;
    if (blocks.empty() || blocks.back().Attempts == blockSize_) {
        if (static_cast<int>(blocks.size()) == MaxHistoryBlocks) {
            // Twice as many attempts a block: neighbours are merged.
            for (size_t i = 0; i < blocks.size() / 2; ++i) {
                const TStatsBlock& a = blocks[2 * i];
                const TStatsBlock& b = blocks[2 * i + 1];
                blocks[i] = {a.First, a.Attempts + b.Attempts, a.Successes + b.Successes};
            }
            blocks.resize(blocks.size() / 2);
            blockSize_ *= 2;
        }
        const int64_t first = blocks.empty() ? 1 : blocks.back().First + blocks.back().Attempts;
        blocks.push_back({first, 0, 0});
    }
    ++blocks.back().Attempts;
    if (success) ++blocks.back().Successes;
}

TStatsReport TStatsCounter::Result() const
{
    TStatsReport s;
    s.All = all_;
    s.End = RecordsEnd::Whole;
    int64_t number = all_.Attempts - static_cast<int64_t>(held_) + 1;
    const size_t oldest = held_ < recent_.size() ? 0 : next_;
    for (size_t i = 0; i < held_; ++i) {
        const Attempt& a = recent_[(oldest + i) % recent_.size()];
        Count(a, s.Recent);
        if (s.Recent.Blocks.empty() || s.Recent.Blocks.back().Attempts == RecentBlockSize)
            s.Recent.Blocks.push_back({number, 0, 0});
        ++s.Recent.Blocks.back().Attempts;
        if (a.Success) ++s.Recent.Blocks.back().Successes;
        ++number;
    }
    return s;
}

namespace {

// Reads each line as it streams past, a token at a time, by the rules of
// the stored line: note numbers each followed by one space up to the token
// "=", the same up to ":", then the verdict (spaces before it allowed,
// nothing after it). A token keeps at most two of its leading zeros (more
// change neither whether it reads nor its value), so none needs more than a
// few bytes: a longer one reads as no number.
class TStatsSink : public TRecordsSink {
public:
    explicit TStatsSink(TStatsCounter& counter) : counter_(counter) {}

    Step Bytes(std::string_view bytes) override
    {
        for (size_t i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c != ' ') {
                if (part_ == Part::Verdict && verdictDone_) return Step::Damaged;
                if (!Put(c)) {
                    // More leading zeros: the whole run of them goes.
                    while (i + 1 < bytes.size() && bytes[i + 1] == '0') ++i;
                }
                continue;
            }
            if (part_ == Part::Verdict) {
                // Spaces before the number are skipped; after it, nothing
                // may follow.
                if (length_ > 0) verdictDone_ = true;
                continue;
            }
            const Step step = EndToken();
            if (step != Step::Go) return step;
        }
        return Step::Go;
    }

    Step EndLine() override
    {
        const std::optional<int32_t> verdict = Verdict();
        if (!verdict) return Step::Damaged;
        counter_.Add(questions_.data(), questionCount_, answers_.data(), answerCount_,
                     *verdict != 0);
        part_ = Part::Questions;
        questionCount_ = answerCount_ = 0;
        length_ = 0;
        verdictDone_ = false;
        return Step::Go;
    }

    bool WouldEnd() const override { return Verdict().has_value(); }

private:
    enum class Part {
        Questions,
        Answers,
        Verdict
    };
    // Longer than any number with two leading zeros at most.
    static constexpr size_t MostTokenBytes = 20;

    std::string_view Token() const { return {token_.data(), length_}; }

    // Adds `c` to the token; false when it is a leading zero left out.
    bool Put(char c)
    {
        if (length_ >= token_.size()) {
            length_ = token_.size() + 1;  // too long for any number
            return true;
        }
        if (c == '0' && length_ >= 2 && token_[length_ - 1] == '0' && token_[length_ - 2] == '0' &&
            OnlyLeadingZeros())
            return false;
        token_[length_++] = c;
        return true;
    }

    // Whether the token so far is a sign or a prefix of hexadecimal, then
    // zeros only.
    bool OnlyLeadingZeros() const
    {
        size_t i = 0;
        if (length_ > 0 && std::string_view("+-$xX").find(token_[0]) != std::string_view::npos)
            i = 1;
        else if (length_ >= 2 && token_[0] == '0' && (token_[1] == 'x' || token_[1] == 'X'))
            i = 2;
        for (; i < length_; ++i)
            if (token_[i] != '0') return false;
        return true;
    }

    // The note the token names, or nothing (not a number, or below 0).
    std::optional<int32_t> Note() const
    {
        if (length_ > MostTokenBytes) return std::nullopt;
        const std::string_view t = Token();
        const auto digit = [](char c) { return c >= '0' && c <= '9'; };
        if (t.size() == 1 && digit(t[0])) return t[0] - '0';
        if (t.size() == 2 && digit(t[0]) && digit(t[1])) return (t[0] - '0') * 10 + (t[1] - '0');
        const std::optional<int32_t> n = TryParseInt(t);
        if (!n || *n < 0) return std::nullopt;
        return n;
    }

    std::optional<int32_t> Verdict() const
    {
        if (part_ != Part::Verdict || verdictDone_ || length_ == 0 || length_ > MostTokenBytes)
            return std::nullopt;
        return TryParseInt(Token());
    }

    // A space ends the token of a question or an answer.
    Step EndToken()
    {
        const char end = part_ == Part::Questions ? '=' : ':';
        if (length_ == 1 && token_[0] == end) {
            part_ = part_ == Part::Questions ? Part::Answers : Part::Verdict;
            length_ = 0;
            return Step::Go;
        }
        const std::optional<int32_t> note = Note();
        length_ = 0;
        if (!note) return Step::Damaged;
        size_t& count = part_ == Part::Questions ? questionCount_ : answerCount_;
        if (count == StatsMostNotes) return Step::Stop;
        (part_ == Part::Questions ? questions_ : answers_)[count++] = *note;
        return Step::Go;
    }

    TStatsCounter& counter_;
    Part part_ = Part::Questions;
    std::array<char, MostTokenBytes> token_{};
    size_t length_ = 0;  // of the token so far (it may be longer than held)
    bool verdictDone_ = false;
    std::array<int32_t, StatsMostNotes> questions_{};
    std::array<int32_t, StatsMostNotes> answers_{};
    size_t questionCount_ = 0;
    size_t answerCount_ = 0;
};

}  // namespace

TStatsReport ReadStats()
{
    TStatsCounter counter;
    TStatsSink sink(counter);
    const TRecordsRead read = ReadRecordsFile(sink);
    TStatsReport s = counter.Result();
    s.End = read.End;
    s.Stuck = read.Stuck;
    if (read.End == RecordsEnd::Damaged || read.End == RecordsEnd::Stopped)
        s.DamagedLine = s.All.Attempts + 1;
    return s;
}
