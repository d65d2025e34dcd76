#pragma once
// How the statistics window writes its figures.
#include "Stats.h"

#include <QString>

#include <cstdint>

// A count in Korean digits grouping ("1,234").
QString CountText(int64_t n);
// `part` of `whole` in per cent with one decimal ("62.5%"); "—" of nothing.
QString RateText(int64_t part, int64_t whole);
// A note's slot as the tables name it: "5 1옥라"; slot 15, which no key
// answers, says so.
QString SlotName(int slot);
// The attempts a block of the chart holds: "11–20번째".
QString BlockRange(const TStatsBlock& block);
