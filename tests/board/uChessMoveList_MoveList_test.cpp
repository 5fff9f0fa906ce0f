/*
 * Checks a move list of fixed capacity that keeps move numbers and their values in parallel arrays
 * under one count. Removing an entry fills its slot from the end, so the tests pin the order left
 * behind as well as the count. They also cover a full list, an empty one, and the split of quiet
 * moves into a second list.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/uChessConstants.h"
#include "board/uChessMoveList.h"
#include "platform/Clipboard.h"

namespace {

// Writes the slots directly, so the other tests don't depend on Add; there is no capacity check,
// so the entries must fit.
TMoveList ListOf(std::initializer_list<std::pair<std::uint16_t, std::int64_t>> entries)
{
  TMoveList l;
  for (const auto& [m, v] : entries)
  {
    l.Move[l.Count] = m;
    l.Value[l.Count] = v;
    ++l.Count;
  }
  return l;
}

TEST(MoveList, AddClearAndValues)
{
  TMoveList l;
  EXPECT_EQ(l.Count, 0);
  EXPECT_EQ(l.IndexOf(50), -1);
  l.Add(50, -5);
  EXPECT_EQ(l.Value[0], -5);
  // Clear resets the count but not the slots: the -5 stays in slot 0, which the last check relies
  // on.
  l.Clear();
  l.Add(7);
  EXPECT_EQ(l.Count, 1);
  EXPECT_EQ(l.Move[0], 7);
  EXPECT_EQ(l.Value[0], -5) << "Add without a value keeps the slot's old value";
}

TEST(MoveList, FullListDropsExtraMovesWithoutWrapping)
{
  TMoveList l;
  // Slot k gets move k + 6 and value k, so the last slot shows whether later entries were dropped
  // or written over it.
  for (int i = 0; i < 300; ++i)
    l.Add(static_cast<std::uint16_t>(i + 6), i);
  EXPECT_EQ(l.Count, TMoveList::Capacity);
  EXPECT_EQ(l.Move[TMoveList::Capacity - 1], TMoveList::Capacity - 1 + 6);
  EXPECT_EQ(l.Value[TMoveList::Capacity - 1], TMoveList::Capacity - 1);
}

TEST(MoveList, GetBestMoveTakesTheHighestIndexAmongEqualValues)
{
  struct Case
  {
    TMoveList list;
    std::uint16_t best;
    std::uint16_t left0, left1;
  };
  Case cases[] = {
      {ListOf({{10, 7}, {11, 9}, {12, 9}}), 12, 10, 11},
      {ListOf({{10, 9}, {11, 3}, {12, 9}}), 12, 10, 11},
      {ListOf({{10, -2147483648LL}, {11, -2147483647LL}}), 10, 11, 0},
  };
  for (Case& c : cases)
  {
    const int before = c.list.Count;
    EXPECT_EQ(c.list.GetBestMove(), c.best);
    ASSERT_EQ(c.list.Count, before - 1);
    EXPECT_EQ(c.list.Move[0], c.left0);
    if (c.list.Count > 1)
    {
      EXPECT_EQ(c.list.Move[1], c.left1);
    }
  }
}

TEST(MoveList, DeleteAndIndexOf)
{
  TMoveList l = ListOf({{10, 1}, {11, 2}, {12, 3}});
  // The last entry moves into the hole, turning 10, 11, 12 into 12, 11.
  l.Delete(0);
  ASSERT_EQ(l.Count, 2);
  EXPECT_EQ(l.Move[0], 12);
  EXPECT_EQ(l.Value[0], 3);
  EXPECT_EQ(l.Move[1], 11);
  TMoveList dup = ListOf({{10, 0}, {11, 0}, {10, 0}});
  EXPECT_EQ(dup.IndexOf(10), 0);
  EXPECT_EQ(dup.IndexOf(99), -1);
}

// The count is one byte: taking from an empty list must not wrap it to 255 and expose stale entries.
TEST(MoveList, EmptyListAndOutsideIndexesChangeNothing)
{
  // The old entry stays behind in slot 0, so a count that wrapped would bring back move 10 instead
  // of NoMove.
  TMoveList empty = ListOf({{10, 5}});
  empty.Clear();
  EXPECT_EQ(empty.GetBestMove(), NoMove);
  empty.Delete(0);
  EXPECT_EQ(empty.Count, 0);
  EXPECT_EQ(empty.GetBestMove(), NoMove);
  EXPECT_EQ(empty.Count, 0);

  TMoveList l = ListOf({{10, 1}, {11, 2}});
  for (int index : {2, 3, -1, 255})
  {
    l.Delete(index);
    ASSERT_EQ(l.Count, 2) << index;
  }
  EXPECT_EQ(l.Move[0], 10);
  EXPECT_EQ(l.Move[1], 11);
}

TEST(MoveText, NumbersPastTheTableReadAsNoMove)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In debug builds the call must abort; with NDEBUG the macro simply runs the statement, and the
  // inner check expects "0000".
  for (int n : {MoveTableSize, MoveTableSize + 1, 65535})
    EXPECT_DEBUG_DEATH(EXPECT_EQ(MoveText(static_cast<std::uint16_t>(n)), "0000") << n, "");
  EXPECT_EQ(MoveText(MoveTableSize - 1), std::string_view(MoveTable[MoveTableSize - 1].uciString));
}

TEST(MoveList, GetQuietMovesQuietEntriesInDownwardOrder)
{
  // capture e4xd5, quiet e2e3, quiet g1f3, promotion a7a8q; castling counts as quiet.
  const std::uint16_t capture = PawnCaptureLookup[28][35][BlackPawn];
  const std::uint16_t quiet1 = PawnPushLookup[White][20];
  const std::uint16_t quiet2 = QuietMoveLookup[White][Knight][6][21];
  const std::uint16_t promotion = PromotionLookup[56][WhiteQueen];
  // A lookup gives 0 where no such move exists, so a wrong index stops the test here.
  ASSERT_TRUE(capture && quiet1 && quiet2 && promotion);
  TMoveList all = ListOf({{capture, 1}, {quiet1, 2}, {quiet2, 3}, {promotion, 4}, {WhiteCastleKingsideMove, 5}});
  TMoveList quiet;
  // This entry must vanish: GetQuiet replaces the old content, and a count of 4 would mean it had
  // appended.
  quiet.Add(99);
  quiet.GetQuiet(all);
  ASSERT_EQ(quiet.Count, 3);
  // The order fits a walk from the last slot down: castling in slot 4, then slots 2 and 1. The
  // capture and the promotion stay in the source list.
  EXPECT_EQ(quiet.Move[0], WhiteCastleKingsideMove);
  EXPECT_EQ(quiet.Move[1], quiet2);
  EXPECT_EQ(quiet.Move[2], quiet1);
  ASSERT_EQ(all.Count, 2);
  EXPECT_EQ(all.Move[0], capture);
  EXPECT_EQ(all.Move[1], promotion);
}

TEST(MoveList, CopyToClipboardWritesTextsWithCarriageReturns)
{
  std::string got = "untouched";
  platform::SetClipboardSinkForTesting([&](std::string_view t) { got = std::string(t); });
  TMoveList l;
  l.Add(50);                              // e2e4
  l.Add(PromotionLookup[60][WhiteQueen]); // e7e8q
  l.CopyToClipboard();
  EXPECT_EQ(got, "e2e4\re7e8q\r");
  TMoveList empty;
  empty.CopyToClipboard();
  EXPECT_EQ(got, "");
  // The sink holds a reference to the local string, so it must be removed before the test returns.
  platform::SetClipboardSinkForTesting({});
}

} // namespace
