/*
 * Finds the key under an x and the hand's place over a key.
 */
#include "Keys.h"

std::optional<int32_t> KeyAt(int32_t x)
{
    for (int32_t i = 0; i < KeyCount; ++i)
        if (KeyWidth * i <= x && x <= KeyWidth * i + KeyWidth) return i;
    return std::nullopt;
}

int32_t MarkerLeft(int32_t left, int32_t right)
{
    // Integer division: edges 25 and 50 give 25 + 12 - 3 = 34.
    return left + (right - left) / 2 - 3;
}
