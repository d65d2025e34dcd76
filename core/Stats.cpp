#include "Stats.h"

#include <algorithm>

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
    Attempt& a = recent_[next_];  // the oldest gives way, its storage reused
    next_ = (next_ + 1) % recent_.size();
    held_ = std::min(held_ + 1, recent_.size());
    a.Success = record.Verdict != 0;
    a.Cells.clear();
    a.OtherRight = 0;

    constexpr int otherCell = StatsOther * StatsSlots + StatsOther;
    const size_t n = std::min(record.Questions.size(), record.Answers.size());
    for (size_t i = 0; i < n; ++i) {
        const int32_t q = record.Questions[i];
        const int32_t k = record.Answers[i];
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

TStatsReport ReadStats()
{
    TStatsCounter counter;
    const RecordsEnd end = ForEachRecord([&](const TRecord& record) { counter.Add(record); });
    TStatsReport s = counter.Result();
    s.End = end;
    if (end == RecordsEnd::Damaged) s.DamagedLine = s.All.Attempts + 1;
    return s;
}
