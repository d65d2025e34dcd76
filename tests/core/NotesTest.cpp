/*
 * Pins the note draws and the slot tables to exact values. The draws come from one shared
 * generator whose state lasts between calls, so the fixture resets it before and after each test,
 * and the expected sequences hold only from that fresh start. The display name test relies on no
 * such state and runs without the fixture.
 */
#include "Notes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class NotesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetNotes(); }
    void TearDown() override { ResetNotes(); }
};

std::vector<int32_t> Draw(int32_t n, int count)
{
    std::vector<int32_t> v;
    for (int i = 0; i < count; ++i) v.push_back(RandomNote(n));
    return v;
}

// Both lists come from the same generator steps: a value of the second list modulo 8 gives the one
// at its place in the first, as 12 gives 4, 10 gives 2 and 13 gives 5.
TEST_F(NotesTest, FirstTwelveDrawsFromAFreshStart)
{
    EXPECT_EQ(Draw(8, 12), (std::vector<int32_t>{5, 4, 2, 0, 0, 3, 4, 6, 6, 5, 1, 4}));
    ResetNotes();
    EXPECT_EQ(Draw(16, 12), (std::vector<int32_t>{5, 12, 10, 8, 8, 3, 12, 14, 6, 13, 9, 12}));
}

TEST_F(NotesTest, RangeOfEachDrawDecidesItsReduction)
{
    // Same generator steps, reduced by whichever range is asked at that draw.
    EXPECT_EQ(RandomNote(8), 5);
    EXPECT_EQ(RandomNote(16), 12);
    EXPECT_EQ(RandomNote(8), 2);
}

TEST_F(NotesTest, DrawOfZeroDoesNotStep)
{
    EXPECT_EQ(RandomNote(0), 0);
    EXPECT_EQ(NoteGenerator, NoteGeneratorStart);
    EXPECT_EQ(RandomNote(8), 5);
}

TEST_F(NotesTest, DrawStaysInRangeAndReaches15)
{
    bool saw15 = false;
    for (int i = 0; i < 2000; ++i) {
        const int32_t k = RandomNote(16);
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 16);
        saw15 = saw15 || k == 15;
    }
    EXPECT_TRUE(saw15);
}

TEST_F(NotesTest, NoteStartIsZeroUntilFilled)
{
    EXPECT_EQ(NoteStart[8], 0);
    InitNoteStart();
    EXPECT_EQ(NoteStart[0], 400);
    EXPECT_EQ(NoteStart[8], 10000);
    EXPECT_EQ(NoteStart[15], 18400);
    // Slot k starts at 400 + 1200 * k ms, so slot 8 is at 400 + 9600 = 10000.
    for (int k = 1; k < NoteSlots; ++k) EXPECT_EQ(NoteStart[k] - NoteStart[k - 1], 1200);
}

TEST(NoteNames, DisplayNameFollowsTheEightNameTable)
{
    const struct {
        int32_t k;
        const char* name;
    } cases[] = {
        {0, "1옥도"},
        {5, "1옥라"},
        {7, "1옥도"},
        {8, "2옥도"},
        {9, "2옥레"},
        {14, "2옥시"},
        {15, "2옥도"},
        {23, "2옥도"},
        {2147483647, "2옥도"},
        // No slot is negative: no name, and nothing read outside the table.
        {-1, ""},
        {-8, ""},
        {-9, ""},
        {-2147483647 - 1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DisplayName(c.k), c.name) << c.k;
    EXPECT_STREQ(OctaveLabel(7), "1옥");
    EXPECT_STREQ(OctaveLabel(8), "2옥");
}

}  // namespace
