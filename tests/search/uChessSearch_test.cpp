/*
 * Runs one master search synchronously through RunJob and judges it by the lines it sends. Run
 * gives the job the current generation, clears the log and returns the new lines. When the root
 * has moves, the last line is the bestmove and the one before it the final info line, so the tests
 * index from the end. The hash table and the history outlive a run, so a test that needs an
 * unaided search clears what could carry over. Setting the clock by hand makes the timed output
 * exact.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "tests/search/SearchTestHelpers.h"

namespace {

// One master search run on the test's own thread, with its lines collected.
struct TSearchTest : ::testing::Test
{
  TSearchTest() { search->SetOnSendCommand(log.Sink()); }
  ~TSearchTest() override { SetCastlingUCIStrings(false); }

  std::unique_ptr<TSearchJob> Job(const char* fen, int depth) { return MakeJob(shared, fen, depth); }

  // The master raises the generation when it is done, so a job run again takes the current one.
  std::vector<std::string> Run(TSearchJob& job)
  {
    // A job with an older generation counts as stopped, so it could not search in full.
    job.SetGeneration(shared.Generation.load());
    log.Clear();
    search->RunJob(job);
    return log.Lines();
  }

  // The temporary job lives until the end of the full expression, which is after the inner Run has
  // returned.
  std::vector<std::string> Run(const char* fen, int depth) { return Run(*Job(fen, depth)); }

  THashTable table{4};
  TSearchShared shared;
  TLineLog log;
  // Declared last, and so destroyed first, because it holds the addresses of the shared state and
  // the table.
  std::unique_ptr<TChessSearch> search = std::make_unique<TChessSearch>(&shared, &table, true);
};

std::vector<std::string> With(const std::vector<std::string>& lines, std::string_view part)
{
  std::vector<std::string> found;
  for (const std::string& l : lines)
    if (Contains(l, part))
      found.push_back(l);
  return found;
}

} // namespace

TEST(SearchScore, ScoreText)
{
  struct TCase
  {
    std::int32_t score;
    const char* text;
  };
  // A mate score is MATE less the plies to the mate, shown in moves: 3 plies give (3 + 1) / 2 = 2.
  // For the losing side, 4 plies give -2. MateScore is the lowest score still shown as a mate, and
  // one less is already printed in centipawns.
  for (const TCase& c :
       {TCase{37, "cp 37"}, TCase{-120, "cp -120"}, TCase{0, "cp 0"}, TCase{MATE - 1, "mate 1"},
        TCase{MATE - 3, "mate 2"}, TCase{-MATE + 2, "mate -1"}, TCase{-MATE + 4, "mate -2"},
        TCase{MateScore, "mate 128"}, TCase{MateScore - 1, "cp 2147483391"}, TCase{-MateScore + 1, "cp -2147483391"}})
    EXPECT_EQ(TChessSearch::ScoreToStr(c.score), c.text) << c.score;
}

TEST_F(TSearchTest, MatesAreFoundAtTheirDepth)
{
  struct TCase
  {
    const char* fen;
    int mateIn;
    const char* key;
    // The mating move is quiet, so the capture search cannot see it a ply early.
    bool quiet;
  };
  for (const TCase& c : {TCase{"kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", 2, "a1a6", true},
                         TCase{"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 3, "f6a6", false},
                         TCase{"2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", 3, "b1g6", false}})
  {
    // The mating side moves first and last, so mate in 2 takes 3 plies and mate in 3 takes 5.
    const int plies = 2 * c.mateIn - 1;
    std::vector<std::string> lines;
    if (c.quiet)
    {
      // Entries left by the previous position's search must not help this one.
      table.Clear();
      lines = Run(c.fen, plies - 1);
      // Guards the index below, as size() - 2 would wrap around on a shorter list.
      ASSERT_GE(lines.size(), 2u);
      EXPECT_FALSE(Contains(lines[lines.size() - 2], "score mate")) << "one ply short: " << lines[lines.size() - 2];
    }
    // Cleared again so that the full-depth run finds the mate by itself and not with the shallower
    // run's entries.
    table.Clear();
    lines = Run(c.fen, plies);
    ASSERT_GE(lines.size(), 2u);
    const std::string& final = lines[lines.size() - 2];
    EXPECT_TRUE(final.starts_with("info depth " + std::to_string(plies) + " seldepth ")) << final;
    EXPECT_TRUE(Contains(final, " score mate " + std::to_string(c.mateIn) + " time ")) << final;
    EXPECT_TRUE(Contains(final, " pv " + std::string(c.key))) << final;
    EXPECT_TRUE(lines.back().starts_with(std::string("bestmove ") + c.key)) << lines.back();
  }
}

TEST_F(TSearchTest, DepthOneFromTheStartGivesOnlyTheFinalLineAndTheMove)
{
  const std::vector<std::string> lines = Run(Start, 1);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(search->Moves().size(), 20u);
  // Depth 1 must not report its line twice, once when found and once at the end, so the only pv
  // line is the final one.
  const std::vector<std::string> pvLines = With(lines, " pv ");
  ASSERT_EQ(pvLines.size(), 1u);
  EXPECT_EQ(pvLines[0], lines[lines.size() - 2]);
  EXPECT_TRUE(pvLines[0].starts_with("info depth 1 seldepth ")) << pvLines[0];
  EXPECT_TRUE(Contains(pvLines[0], " nodes ")) << pvLines[0];
  ASSERT_TRUE(lines.back().starts_with("bestmove "));
  TChessBoard b(false);
  b.SetFEN(Start);
  // The prefix with its space is 9 characters long, and the move from the start position takes the
  // next 4.
  EXPECT_NE(FindMove(b, lines.back().substr(9, 4)), 0) << lines.back();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), lines.back()), 1);
}

TEST_F(TSearchTest, MultiPVBlocksHoldOneLinePerRootMoveAtMost)
{
  // Only the h-pawn can move: two legal moves.
  auto job = Job("k7/8/8/8/8/p7/1r5P/K7 w - - 0 1", 5);
  // Asks for one line more than there are moves. The king is shut in by the rook and the pawn
  // guarding it, which leaves h2h3 and h2h4.
  job->SetpvCount(3);
  const std::vector<std::string> lines = Run(*job);
  const std::vector<std::string> multi = With(lines, " multipv ");
  ASSERT_FALSE(multi.empty());
  EXPECT_TRUE(With(lines, " multipv 3").empty());
  // Two shapes occur: a single line for the first entry, known by its node count, and a block of
  // two lines without one. The extra increment at the end of the loop steps over the block's
  // second line.
  for (std::size_t i = 0; i < multi.size(); ++i)
  {
    if (Contains(multi[i], " nodes "))
    {
      // The first entry's own line.
      EXPECT_TRUE(Contains(multi[i], " multipv 1 pv ")) << multi[i];
      continue;
    }
    ASSERT_TRUE(Contains(multi[i], " multipv 1 pv ")) << multi[i];
    // The block must be complete, so another line has to follow before it is read.
    ASSERT_LT(i + 1, multi.size());
    EXPECT_TRUE(Contains(multi[i + 1], " multipv 2 pv ")) << multi[i + 1];
    EXPECT_FALSE(Contains(multi[i + 1], " nodes ")) << multi[i + 1];
    ++i;
  }
  EXPECT_TRUE(Contains(lines[lines.size() - 2], " multipv 1 pv ")) << "the final line";
}

TEST_F(TSearchTest, RootWithoutMovesAnswersNullMoveAndTheThreadGoesOn)
{
  struct TCase
  {
    const char* fen;
    const char* info;
  };
  // In the first position the king has no move but is not attacked, a stalemate worth 0. In the
  // second the queen on g7 gives check, so it is mate.
  for (const TCase& c : {TCase{"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "info depth 0 score cp 0"},
                         TCase{"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "info depth 0 score mate 0"}})
  {
    const std::vector<std::string> lines = Run(c.fen, 4);
    ASSERT_EQ(lines.size(), 2u) << c.fen;
    EXPECT_EQ(lines[0], c.info);
    EXPECT_EQ(lines[1], "bestmove 0000");
    EXPECT_TRUE(search->Moves().empty());
  }
  // The same search object must still work after a root that had nothing to search.
  const std::vector<std::string> lines = Run(Start, 2);
  EXPECT_TRUE(lines.back().starts_with("bestmove ")) << lines.back();
  EXPECT_NE(lines.back(), "bestmove 0000");
}

TEST_F(TSearchTest, FixedDepthSearchIsRepeatable)
{
  for (const char* fen : {Start, Kiwipete, RookEnding})
  {
    std::uint64_t nodes[2], qnodes[2];
    std::string final[2];
    for (int run = 0; run < 2; ++run)
    {
      table.Clear();
      // The history orders the moves just as the table steers the search, so either one left over
      // would change the node counts.
      search->History().Clear();
      const std::vector<std::string> lines = Run(fen, 4);
      nodes[run] = search->Nodes();
      qnodes[run] = search->QNodes();
      // The final line without its time.
      final[run] = lines[lines.size() - 2];
      const std::size_t time = final[run].find(" time ");
      ASSERT_NE(time, std::string::npos) << final[run];
      // Removes the time and its value, the part that differs between equal runs, and keeps
      // everything from the node count on.
      final[run].erase(time, final[run].find(" nodes ") - time);
    }
    // Without this, two searches that visited nothing would also compare equal.
    EXPECT_GT(nodes[0], 0u);
    EXPECT_EQ(nodes[0], nodes[1]) << fen;
    EXPECT_EQ(qnodes[0], qnodes[1]) << fen;
    EXPECT_EQ(final[0], final[1]) << fen;
  }
}

TEST_F(TSearchTest, CurrentMoveAndRefutationLinesWaitForTheirDelay)
{
  std::int64_t now = 300;
  // Captured by reference, so assigning to now moves the search's clock, which otherwise stands
  // still.
  search->TimeControl().SetClock([&] { return now; });
  auto job = Job(Start, 2);
  job->SetShowRefutations(true);
  std::vector<std::string> lines = Run(*job);
  EXPECT_TRUE(With(lines, "currmove").empty());
  EXPECT_TRUE(With(lines, "refutation").empty());

  // The limit is strict: 300 ms gives no such lines, 301 ms gives them from the first root move
  // on.
  now = 301;
  // The first run's entries could otherwise cut the second run short and change what it reports.
  table.Clear();
  lines = Run(*job);
  const std::vector<std::string> current = With(lines, " currmove ");
  // Twenty root moves in each of two iterations, the first iteration in the generators' order.
  ASSERT_EQ(current.size(), 40u);
  TChessBoard b(false);
  b.SetFEN(Start);
  TMoveList generated;
  b.GenerateMoves(generated);
  EXPECT_EQ(current[0],
            "info depth 1 seldepth 0 currmovenumber 1 currmove " + std::string(MoveText(generated.Move[0])));
  EXPECT_TRUE(current[39].starts_with("info depth 2 seldepth ")) << current[39];
  EXPECT_TRUE(Contains(current[39], " currmovenumber 20 currmove ")) << current[39];

  const std::vector<std::string> refutations = With(lines, "info refutation ");
  EXPECT_FALSE(refutations.empty());
  for (const std::string& r : refutations)
  {
    // Two fixed words, then the root move and, when one is known, the reply: 3 or 4 words.
    const std::vector<std::string> words = Split(r);
    ASSERT_GE(words.size(), 3u) << r;
    ASSERT_LE(words.size(), 4u) << r;
    // Set anew for each line, because PlayMoves leaves the board after the root move. The reply is
    // then looked up in that position.
    b.SetFEN(Start);
    ASSERT_TRUE(PlayMoves(b, words[2])) << r;
    if (words.size() == 4)
    {
      EXPECT_NE(FindMove(b, words[3]), 0) << "the reply must be legal: " << r;
    }
  }
}

TEST_F(TSearchTest, StatisticsComeOncePerSecondOfTheClockAndAtTheEnd)
{
  std::int64_t now = 0;
  search->TimeControl().SetClock([&] { return now; });
  auto job = Job(Kiwipete, 5);
  job->SetShowCurrentLine(true);
  // At 0 ms there is no rate to give.
  std::vector<std::string> lines = Run(*job);
  EXPECT_TRUE(With(lines, "info time ").empty());
  ASSERT_GT(search->Nodes(), 4096u) << "the search must reach a poll";

  // One millisecond short of the interval, so only the closing statistics line may come.
  now = 999;
  table.Clear();
  lines = Run(*job);
  std::vector<std::string> stats = With(lines, "info time ");
  ASSERT_EQ(stats.size(), 1u);
  // The end of the output is fixed: statistics, final line, bestmove.
  EXPECT_EQ(stats[0], lines[lines.size() - 3]) << "right before the final line";
  // The current line goes with the periodic statistics only, so it stays away here even though it
  // is switched on.
  EXPECT_TRUE(With(lines, "info currline").empty());

  now = 1000;
  table.Clear();
  lines = Run(*job);
  stats = With(lines, "info time ");
  // The first poll after a second, then no more while the clock stands still, then the last one.
  ASSERT_EQ(stats.size(), 2u);
  const std::vector<std::string> words = Split(stats[0]);
  // Nine words: the time is at index 2, the nodes at 4, the rate at 6 and the hash label at 7.
  ASSERT_EQ(words.size(), 9u) << stats[0];
  EXPECT_EQ(words[2], "1000");
  EXPECT_GT(std::stoll(words[4]), 4096) << "full-width and quiescence nodes";
  // nodes * 1000 / 1000 ms is the node count itself.
  EXPECT_EQ(words[6], words[4]) << "nodes per second over one second";
  EXPECT_EQ(words[7], "hashfull");
  const std::vector<std::string> current = With(lines, "info currline 1 ");
  ASSERT_EQ(current.size(), 1u);
  // The polling node's line starts at the root move.
  EXPECT_GE(Split(current[0]).size(), 4u) << current[0];
}

TEST_F(TSearchTest, SelectiveDepthLinesNameTheIteration)
{
  const std::vector<std::string> lines = Run(Kiwipete, 2);
  const std::vector<std::string> sel = With(lines, "info depth 1 seldepth ");
  ASSERT_FALSE(sel.empty());
  EXPECT_EQ(sel[0], "info depth 1 seldepth 1");
  // Kept across both iterations, so a deeper iteration may report only a ply beyond the greatest
  // one already shown.
  int last = 0;
  for (const std::string& l : lines)
    // Current-move lines share the prefix; they come only after 300 ms, as in a slow sanitizer build.
    if (!Contains(l, " pv ") && !Contains(l, " currmove ") && l.starts_with("info depth "))
    {
      const std::vector<std::string> words = Split(l);
      // Five words, with the selective depth last at index 4.
      ASSERT_EQ(words.size(), 5u) << l;
      const int ply = std::stoi(words[4]);
      EXPECT_GT(ply, last) << "only new maxima: " << l;
      last = ply;
    }
}

TEST_F(TSearchTest, FailingOutputStillEndsWithAMove)
{
  int calls = 0;
  search->SetOnSendCommand([&](std::string_view line) {
    // Only the third line throws, because the counter keeps rising. Later lines reach the log
    // again, and the bestmove must be among them.
    if (++calls == 3)
      throw std::runtime_error("write failed");
    log.Sink()(line);
  });
  log.Clear();
  // The exception must be handled inside RunJob, or it would end the test here.
  search->RunJob(*Job(Kiwipete, 4));
  std::vector<std::string> lines = log.Lines();
  ASSERT_FALSE(lines.empty());
  ASSERT_TRUE(lines.back().starts_with("bestmove ")) << lines.back();
  TChessBoard b(false);
  b.SetFEN(Kiwipete);
  // The move must be legal, so an interrupted search cannot answer with an empty or null move.
  EXPECT_NE(FindMove(b, Split(lines.back())[1]), 0) << lines.back();

  // The next search runs as usual.
  search->SetOnSendCommand(log.Sink());
  lines = Run(Start, 2);
  EXPECT_TRUE(lines.back().starts_with("bestmove ")) << lines.back();
}

TEST_F(TSearchTest, MasterRaisesTheGenerationBeforeItsMove)
{
  const std::uint32_t before = shared.Generation.load();
  Run(Start, 2);
  // No stop callback is set yet, so the master itself has to raise the generation, and by exactly
  // one.
  EXPECT_EQ(shared.Generation.load(), before + 1);
  int stops = 0;
  // From here on the end of the search goes through the callback, which must run once and not
  // again for the same job.
  search->SetOnDoStop([&] {
    ++stops;
    shared.RaiseGeneration();
  });
  Run(Start, 2);
  EXPECT_EQ(stops, 1);
}
