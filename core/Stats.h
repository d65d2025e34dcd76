#pragma once
// The statistics of the records file: which notes the player hears right,
// what they take them for, and how the success rate went, for the whole
// history and for its last 100 attempts. Counted as the file streams past,
// a line too, in memory that grows neither with the history nor with its
// longest line: a line of more than StatsMostNotes questions or answers
// (the game asks at most that many) ends the count there.
#include "Notes.h"
#include "Record.h"
#include "Records.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The most questions, and answers, a line may have to be counted.
inline constexpr int StatsMostNotes = 100;

// The rows and columns of the counts: the 16 note slots, then one for every
// number the reader accepts that names no slot (16 and above).
inline constexpr int StatsOther = NoteSlots;
inline constexpr int StatsSlots = NoteSlots + 1;
// The slot no key of the keyboard answers (the top 도 of two octaves).
inline constexpr int UnanswerableSlot = NoteSlots - 1;

// How many of the latest attempts the recent statistics cover, and how many
// attempts each block of their chart holds.
inline constexpr int64_t RecentAttempts = 100;
inline constexpr int64_t RecentBlockSize = 10;
// The whole history's chart has at most this many blocks (and at least half
// as many once there are that many attempts): all of equal size, a power of
// two, except the last, which may be partly filled.
inline constexpr int MaxHistoryBlocks = 40;

// The row or column of a note or key number.
constexpr int StatsSlotOf(int32_t note)
{
    return note >= 0 && note < NoteSlots ? note : StatsOther;
}

// "5 1옥라" for a slot, "기타" for the other numbers.
std::string StatsSlotLabel(int slot);

// Successes among a run of attempts, for the chart.
struct TStatsBlock {
    int64_t First = 0;  // the number of its first attempt, counted from 1
    int64_t Attempts = 0;
    int64_t Successes = 0;
};

// The statistics of a run of attempts. A question counts only where the
// line has an answer at its position: lines with fewer or more answers than
// questions count position by position as far as both go.
struct TStatsFigures {
    int64_t Attempts = 0;
    int64_t Successes = 0;  // attempts stored with a non-zero verdict
    int64_t Questions = 0;  // questions with an answer at their position
    int64_t Right = 0;      // of those, answered with the same number
    // Confusion[asked][answered]: how often a note of the row was answered
    // with a key of the column.
    std::array<std::array<int64_t, StatsSlots>, StatsSlots> Confusion{};
    // Per asked row, how often it was answered with the same number (for a
    // slot its diagonal cell; "other" only where the numbers are equal).
    std::array<int64_t, StatsSlots> RightAt{};
    std::vector<TStatsBlock> Blocks;  // the success rate over the attempts, oldest first

    // Questions of the row with an answer at their position.
    int64_t Asked(int slot) const;
    // The column the row was most often wrongly answered with (the lowest
    // of equals), or -1 when it never was.
    int MostTakenFor(int slot) const;
    // The wrong answers of the row that went to that column.
    int64_t TakenFor(int slot, int answered) const;
};

// The statistics of the records file as read.
struct TStatsReport {
    TStatsFigures All;
    TStatsFigures Recent;  // the last RecentAttempts attempts
    RecordsEnd End = RecordsEnd::NoFile;
    // When End is Damaged, or Stopped (a line of more than StatsMostNotes
    // questions or answers): that line's number, from 1.
    int64_t DamagedLine = 0;
    // Damaged, and the records view could neither move it aside nor delete it.
    bool Stuck = false;
};

// Counts attempts one at a time.
class TStatsCounter {
public:
    void Add(const TRecord& record);
    // The same for an attempt given as its numbers.
    void Add(const int32_t* questions, size_t questionCount, const int32_t* answers,
             size_t answerCount, bool success);
    // The statistics of everything added so far.
    TStatsReport Result() const;

private:
    // What one attempt adds: its verdict and its (asked, answered) pairs,
    // each distinct pair once with its count, so that however long its line
    // an attempt takes at most 17 x 17 entries.
    struct Attempt {
        bool Success = false;
        std::vector<std::pair<uint16_t, uint32_t>> Cells;  // asked * StatsSlots + answered
        uint32_t OtherRight = 0;                           // "other" answered with the same number
    };
    void Count(const Attempt& a, TStatsFigures& f) const;
    void AddBlock(bool success);

    TStatsFigures all_;
    // The latest attempts, a ring: the oldest at next_ once it is full.
    std::array<Attempt, RecentAttempts> recent_;
    size_t next_ = 0;
    size_t held_ = 0;
    // Pairs of the attempt being added, per cell, and the cells touched.
    std::array<uint32_t, StatsSlots * StatsSlots> tally_{};
    std::vector<uint16_t> touched_;
    int64_t blockSize_ = 1;
};

// The statistics of the records file, read by the rules of the records
// view but never changing it: reading stops at the first damaged line, or
// at a line of more than StatsMostNotes questions or answers, and counts
// what came before. Throws EFOpenError when the file is there but cannot be
// read.
TStatsReport ReadStats();
