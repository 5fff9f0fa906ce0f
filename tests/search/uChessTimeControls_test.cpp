#include <gtest/gtest.h>

#include <cstdint>

#include "search/uChessTimeControls.h"

namespace {

constexpr std::int32_t Mate = 2147483647;

struct ClockCase
{
  std::uint32_t WhiteTime, BlackTime, WhiteIncrement, BlackIncrement;
  std::uint16_t MovesToGo;
  std::uint32_t Overhead;
  std::uint8_t Side;
  std::int64_t Target, Panic;
};

// A clock search, fed as "go" feeds it, with a hand-driven clock.
class TimeControlTest : public testing::Test
{
protected:
  TimeControlTest()
  {
    fTime.SetClock([this] { return fNow; });
  }

  void Plan(const ClockCase& ACase)
  {
    fTime.Clear(false);
    fTime.SetMoveOverhead(ACase.Overhead);
    fTime.SetWhiteTime(ACase.WhiteTime);
    fTime.SetBlackTime(ACase.BlackTime);
    fTime.SetWhiteIncrement(ACase.WhiteIncrement);
    fTime.SetBlackIncrement(ACase.BlackIncrement);
    fTime.SetMovesToGo(ACase.MovesToGo);
    fTime.StartSearch(ACase.Side);
  }

  std::int64_t fNow = 0;
  std::uint64_t fAllNodes = 0;
  TTimeControl fTime{[this] { return fAllNodes; }};
};

} // namespace

TEST_F(TimeControlTest, ClockBudgets)
{
  constexpr ClockCase cases[] = {
      {60000, 60000, 0, 0, 0, 10, 0, 2390, 3585},       // 2400 - 10, scaled by sqrt(1)
      {60000, 30000, 0, 0, 0, 10, 0, 3380, 5070},       // round(sqrt(2) * 2390)
      {60000, 60000, 1000, 2000, 0, 10, 0, 3190, 4785}, // increments differ: no scaling
      {10000, 60000, 0, 0, 5, 10, 0, 1990, 2985},       // movestogo: never scaled
      {200, 50, 0, 0, 0, 10, 0, 2, 3},                  // 8 - 10 is raised to 1, then doubled
      {30000, 60000, 500, 1000, 0, 10, 1, 3190, 4785},  // black: btime 60000, binc 1000
      {60000, 30000, 1000, 500, 0, 10, 1, 1590, 2385},  // black: 1200 + 400 - 10
      {22500, 10000, 0, 0, 0, 895, 0, 8, 12},           // 5 * 1.5 rounds to the even 8
      {22500, 10000, 0, 0, 0, 893, 0, 10, 15},          // 7 * 1.5 rounds to the even 10
      {10000, 20, 0, 0, 0, 10, 0, 780, 1170},           // sqrt(500) is capped at 2: 390 * 2
      {363, 5, 50, 50, 0, 10, 0, 88, 132},              // sqrt(72.6) is capped at 2: (14 + 40 - 10) * 2
      {10000, 10000, 0, 0, 0, 10, 0, 390, 585},         // equal clocks keep the plain target
      {62500, 10000, 0, 0, 0, 2499, 0, 2, 3},           // 2.5 is capped: 1 * 2
      {60000, 60000, 0, 0, 1, 10, 0, 59990, 59990},     // movestogo 1: capped by the clock
  };
  for (const ClockCase& c : cases)
  {
    Plan(c);
    EXPECT_EQ(fTime.SearchType(), stAverageTime);
    EXPECT_EQ(fTime.TargetTime(), c.Target) << "wtime " << c.WhiteTime << " btime " << c.BlackTime;
    EXPECT_EQ(fTime.PanicTime(), c.Panic) << "wtime " << c.WhiteTime << " btime " << c.BlackTime;
  }
}

// The budget never exceeds what the clock holds now less the overhead, and never falls below 1 ms.
TEST_F(TimeControlTest, ClockBudgetsStayWithinTheClock)
{
  constexpr ClockCase cases[] = {
      {500, 500, 2000, 2000, 0, 10, 0, 490, 490}, // 20 + 1600 - 10 = 1610 would overrun the clock
      {500, 500, 2000, 2000, 0, 10, 1, 490, 490},
      {500, 500, 2000, 2000, 3, 10, 0, 490, 490}, // 166 + 1600 - 10
      {5, 60000, 0, 0, 0, 10, 0, 1, 1},           // below the overhead
      {5, 60000, 0, 0, 2, 10, 0, 1, 1},           // would give a negative panic time
      {200, 800, 0, 0, 0, 10, 0, 1, 1},           // 1 * sqrt(1/4) rounds to 0
      {0, 0, 0, 0, 0, 10, 0, 1, 1},
  };
  for (const ClockCase& c : cases)
  {
    Plan(c);
    EXPECT_EQ(fTime.TargetTime(), c.Target) << "wtime " << c.WhiteTime << " movestogo " << c.MovesToGo;
    EXPECT_EQ(fTime.PanicTime(), c.Panic) << "wtime " << c.WhiteTime << " movestogo " << c.MovesToGo;
  }
}

TEST_F(TimeControlTest, NodeLevelCheckOfAClockSearch)
{
  Plan({60000, 60000, 0, 0, 0, 10, 0, 2390, 3585});
  fNow = 3584;
  EXPECT_FALSE(fTime.ShouldExit(ssSearching));
  fNow = 3585;
  EXPECT_TRUE(fTime.ShouldExit(ssSearching));
  EXPECT_FALSE(fTime.ShouldExit(ssPondering));
}

TEST_F(TimeControlTest, IterationCheckOfAClockSearch)
{
  Plan({60000, 60000, 0, 0, 0, 10, 0, 2390, 3585}); // stops at elapsed * nodes^(1/depth) >= 3585
  struct Case
  {
    std::int64_t Elapsed;
    std::uint16_t Depth;
    std::uint64_t Nodes;
    bool Stop;
  };
  constexpr Case cases[] = {
      {1195, 2, 9, true},    // 1195 * 3 = 3585
      {1194, 2, 9, false},   // 3582
      {717, 4, 625, true},   // 717 * 5 = 3585
      {716, 4, 625, false},  //
      {3585, 1, 1, true},    //
      {3584, 1, 1, false},   //
      {1195, 0, 3, true},    // depth 0 counts as depth 1 rather than dividing by zero
      {1194, 0, 3, false},   //
      {100000, 5, 0, false}, // no nodes: 0
      {0, 255, 1000, true},  // depth 255 always ends
  };
  for (const Case& c : cases)
  {
    fNow = c.Elapsed;
    EXPECT_EQ(fTime.ShouldExit(c.Depth, 0, c.Nodes, ssSearching), c.Stop) << c.Elapsed << " ms depth " << c.Depth;
    EXPECT_EQ(fTime.ShouldExit(c.Depth, 0, c.Nodes, ssPondering), c.Depth >= 255) << c.Elapsed << " ms";
  }
}

// "go movetime 1000" must answer within 1000 ms, so the overhead comes off the move time too.
TEST_F(TimeControlTest, ExactTimeEndsAtMoveTimeLessTheOverhead)
{
  struct Case
  {
    std::uint32_t MoveTime, Overhead;
    std::int64_t Limit;
  };
  constexpr Case cases[] = {{1000, 10, 990}, {1000, 0, 1000}, {10, 10, 1}, {5, 10, 1}, {0, 10, 1}};
  for (const Case& c : cases)
  {
    fTime.Clear(false);
    fTime.SetMoveOverhead(c.Overhead);
    fTime.SetMoveTime(c.MoveTime);
    EXPECT_EQ(fTime.SearchType(), stExactTime);
    fTime.StartSearch(0);
    EXPECT_EQ(fTime.TargetTime(), 0); // only clock searches plan
    fNow = c.Limit - 1;
    EXPECT_FALSE(fTime.ShouldExit(ssSearching)) << c.MoveTime;
    EXPECT_FALSE(fTime.ShouldExit(3, 0, 100, ssSearching)) << c.MoveTime;
    fNow = c.Limit;
    EXPECT_TRUE(fTime.ShouldExit(ssSearching)) << c.MoveTime;
    EXPECT_TRUE(fTime.ShouldExit(3, 0, 100, ssSearching)) << c.MoveTime;
    EXPECT_FALSE(fTime.ShouldExit(ssPondering)) << c.MoveTime;
    EXPECT_FALSE(fTime.ShouldExit(3, 0, 100, ssPondering)) << c.MoveTime;
  }
}

TEST_F(TimeControlTest, DepthNodesMateAndInfinity)
{
  fTime.SetDepth(6);
  EXPECT_EQ(fTime.SearchType(), stDepth);
  EXPECT_FALSE(fTime.ShouldExit(5, 0, 0, ssSearching));
  EXPECT_TRUE(fTime.ShouldExit(6, 0, 0, ssSearching));
  EXPECT_FALSE(fTime.ShouldExit(ssSearching));
  fTime.SetDepth(0);
  EXPECT_TRUE(fTime.ShouldExit(1, 0, 0, ssSearching)); // stops after the first iteration

  fTime.SetNodes(5000);
  EXPECT_EQ(fTime.SearchType(), stNodes);
  fAllNodes = 4999; // the node count of all threads, not the asking thread's own
  EXPECT_FALSE(fTime.ShouldExit(ssSearching));
  EXPECT_FALSE(fTime.ShouldExit(3, 0, 1000000, ssSearching));
  fAllNodes = 5000;
  EXPECT_TRUE(fTime.ShouldExit(ssSearching));
  EXPECT_TRUE(fTime.ShouldExit(3, 0, 0, ssSearching));
  TTimeControl unassigned;
  unassigned.SetNodes(0);
  EXPECT_FALSE(unassigned.ShouldExit(ssSearching));
  EXPECT_FALSE(unassigned.ShouldExit(3, 0, 0, ssSearching));

  fTime.SetMate(3);
  EXPECT_EQ(fTime.SearchType(), stMate);
  EXPECT_FALSE(fTime.ShouldExit(ssSearching));
  EXPECT_FALSE(fTime.ShouldExit(9, Mate - 6, 0, ssSearching)); // mate in 4 (ply 7 gives Mate - 7)
  EXPECT_TRUE(fTime.ShouldExit(9, Mate - 5, 0, ssSearching));  // mate in 3
  EXPECT_TRUE(fTime.ShouldExit(9, Mate - 1, 0, ssSearching));
  fTime.SetMate(0);
  EXPECT_TRUE(fTime.ShouldExit(1, -Mate, 0, ssSearching));
  fTime.SetMate(255);
  EXPECT_FALSE(fTime.ShouldExit(9, Mate - 510, 0, ssSearching));
  EXPECT_TRUE(fTime.ShouldExit(9, Mate - 509, 0, ssSearching));

  for (TSearchType type : {stInfinity, stPerft})
  {
    fTime.SetSearchType(type);
    fNow = 1000000000;
    EXPECT_FALSE(fTime.ShouldExit(ssSearching));
    EXPECT_FALSE(fTime.ShouldExit(254, Mate - 1, ~std::uint64_t{0}, ssSearching));
    EXPECT_TRUE(fTime.ShouldExit(255, 0, 0, ssSearching));
  }
}

TEST(TimeControl, ClearKeepsTypeAndOptionallyOverhead)
{
  TTimeControl t;
  EXPECT_EQ(t.SearchType(), stAverageTime);
  EXPECT_EQ(t.MoveOverhead(), 10u);
  t.SetMoveOverhead(50);
  t.SetWhiteTime(1);
  t.SetBlackTime(2);
  t.SetWhiteIncrement(3);
  t.SetBlackIncrement(4);
  t.SetMovesToGo(5);
  t.SetNodes(7);
  t.SetMate(8);
  t.SetDepth(6);
  t.SetMoveTime(9);
  t.Clear(false);
  EXPECT_EQ(t.SearchType(), stExactTime);
  EXPECT_EQ(t.MoveOverhead(), 50u);
  EXPECT_EQ(t.WhiteTime() + t.BlackTime() + t.WhiteIncrement() + t.BlackIncrement() + t.MoveTime(), 0u);
  EXPECT_EQ(t.MovesToGo() + t.Depth() + t.Mate(), 0);
  EXPECT_EQ(t.Nodes(), 0u);
  t.Clear(true);
  EXPECT_EQ(t.MoveOverhead(), 10u);
}

TEST(TimeControl, CopyTakesLimitsButNotTheClock)
{
  std::int64_t now = 5000;
  TTimeControl master([] { return std::uint64_t{0}; });
  master.SetClock([&now] { return now; });
  master.SetWhiteTime(60000);
  master.SetBlackTime(60000);
  master.SetMoveOverhead(20);
  master.StartSearch(0);
  master.SetLastUpdate(1234);
  ASSERT_GT(master.TargetTime(), 0);

  TTimeControl helper;
  helper.Copy(master);
  EXPECT_EQ(helper.WhiteTime(), 60000u);
  EXPECT_EQ(helper.MoveOverhead(), 20u);
  EXPECT_EQ(helper.LastUpdate(), 1234);
  EXPECT_EQ(helper.TargetTime(), 0);
  EXPECT_EQ(helper.PanicTime(), 0);
  EXPECT_FALSE(helper.OnGetNodes());
  // Never started, the helper's clock reads 0 whatever the master's says.
  EXPECT_EQ(helper.Elapsed(), 0);
  EXPECT_EQ(master.Elapsed(), 5000);
  // Target 0 and elapsed 0: a clock search's helper ends after its first iteration (0 >= 0).
  EXPECT_TRUE(helper.ShouldExit(1, 0, 20, ssSearching));

  // Under a fixed move time a never-started copy never ends by itself.
  master.SetMoveTime(0);
  helper.Copy(master);
  EXPECT_FALSE(helper.ShouldExit(ssSearching));
  EXPECT_FALSE(helper.ShouldExit(30, 0, 20, ssSearching));

  master.StartSearch(0);
  EXPECT_EQ(master.LastUpdate(), 0);
}

TEST(TimeControl, RealClockStartsAtStartSearch)
{
  TTimeControl t;
  EXPECT_EQ(t.Elapsed(), 0);
  t.SetMoveTime(1000);
  t.StartSearch(0);
  EXPECT_GE(t.Elapsed(), 0);
  EXPECT_LT(t.Elapsed(), 60000);
}
