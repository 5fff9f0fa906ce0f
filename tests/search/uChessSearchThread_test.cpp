/*
 * Runs a master and a helper on real threads and checks when they stop, wait and answer. Go raises
 * the shared generation, stamps it on one job per thread and queues them; raising it again makes
 * those jobs stale and ends them. Outstanding counts the jobs not yet let go of, and WaitIdle
 * polls it. The tests follow progress through the logged lines, so they wait for a line first and
 * count the bestmove lines only after both threads are idle.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/search/SearchTestHelpers.h"

namespace {

using namespace std::chrono_literals;

// A master and one helper thread, started and fed through their queues as the pool feeds them.
struct TThreadedSearch : ::testing::Test
{
  TThreadedSearch()
  {
    master->SetOnSendCommand(log.Sink());
    master->SetOnGetNodes([this] { return master->AllNodes() + helper->AllNodes(); });
    // The master calls this when it ends. The raised generation is what stops the helper, and the
    // counter lets a test prove that no stop was sent.
    master->SetOnDoStop([this] {
      stops.fetch_add(1);
      shared.RaiseGeneration();
    });
    // Set before the threads start, because reading a FEN writes tables that running searches
    // share.
    game.SetFEN(Kiwipete);
    helper->Start();
    master->Start();
  }
  // As the pool does: a search still running ends before the threads are asked to.
  ~TThreadedSearch() override { shared.RaiseGeneration(); }

  // Queues one job per thread, the master's last; AConfigure fills in the limits.
  std::uint32_t Go(const std::function<void(TSearchJob&)>& AConfigure, bool APonder = false, bool AHitFirst = false)
  {
    const std::uint32_t generation = shared.RaiseGeneration();
    // Stored before any job is queued, so that a thread finds the hit already recorded when it
    // takes its job.
    if (AHitFirst)
      shared.PonderHitGeneration.store(generation);
    table.NewSearch();
    for (TChessSearch* t : {helper.get(), master.get()})
    {
      t->ResetNodes();
      auto* job = new TSearchJob();
      // Copied, not set from text: reading a FEN rewrites the shared castling tables.
      job->Board().Copy(game);
      // The job must be complete before Enqueue, since the thread may start on it at once.
      AConfigure(*job);
      job->SetPonder(APonder);
      job->SetGeneration(generation);
      // Counted before the job is queued. A quick thread could otherwise finish and lower the
      // count before it was raised, and WaitIdle would misjudge it.
      shared.Outstanding.fetch_add(1);
      t->JobQueue().Enqueue(job);
    }
    shared.Wake();
    return generation;
  }

  void PonderHit(std::uint32_t AGeneration)
  {
    // Stored before the wake-up so that a woken thread already sees the hit. It carries a
    // generation, so it applies only to the jobs of that search.
    shared.PonderHitGeneration.store(AGeneration);
    helper->PonderHit();
    master->PonderHit();
    shared.Wake();
  }

  // Every job let go of, within a bound.
  bool WaitIdle()
  {
    // The bound turns a thread that never lets go into a failed test instead of a hanging one.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (shared.Outstanding.load() != 0)
    {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      std::this_thread::sleep_for(1ms);
    }
    return master->SearchState() == ssIdle && helper->SearchState() == ssIdle;
  }

  TChessBoard game{false};
  THashTable table{4};
  TSearchShared shared;
  TLineLog log;
  std::atomic<int> stops{0};
  // The threads go before the state they share.
  std::unique_ptr<TChessSearch> helper = std::make_unique<TChessSearch>(&shared, &table, false);
  std::unique_ptr<TChessSearch> master = std::make_unique<TChessSearch>(&shared, &table, true);
};

void Infinite(TSearchJob& AJob)
{
  AJob.TimeControl().SetSearchType(stInfinity);
}

} // namespace

TEST_F(TThreadedSearch, StopEndsAnInfiniteSearchWithOneMove)
{
  Go(Infinite);
  ASSERT_TRUE(log.WaitFor("info depth 1 seldepth "));
  EXPECT_EQ(log.Count("bestmove"), 0);
  // Raising the generation is the whole stop command. No limit was set, so nothing else can end
  // this search.
  shared.RaiseGeneration();
  ASSERT_TRUE(log.WaitFor("bestmove "));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(log.Count("bestmove"), 1);
  EXPECT_EQ(log.Lines().back().rfind("bestmove ", 0), 0u);
}

TEST_F(TThreadedSearch, FinishedPonderSearchWaitsForPonderHit)
{
  // A standing clock: the statistics line comes once, right before the final line.
  master->TimeControl().SetClock([] { return std::int64_t{5}; });
  // Depth 3 is soon done, so both threads finish their work while still pondering and have to hold
  // back their end.
  const std::uint32_t generation = Go([](TSearchJob& job) { job.TimeControl().SetDepth(3); }, true);
  ASSERT_TRUE(log.WaitFor("info time "));
  ASSERT_TRUE(log.WaitUntil([](const std::string& l) { return Contains(l, " pv "); }));
  EXPECT_EQ(log.Count("bestmove"), 0);
  EXPECT_EQ(shared.Outstanding.load(), 2) << "both threads wait for the hit";
  PonderHit(generation);
  ASSERT_TRUE(log.WaitFor("bestmove "));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(log.Count("bestmove"), 1);
}

TEST_F(TThreadedSearch, PonderHitBeforeTheJobIsTakenIsNotLost)
{
  // No PonderHit call follows here. The threads must discover the hit by comparing the stored
  // generation with the one on their job.
  Go([](TSearchJob& job) { job.TimeControl().SetDepth(3); }, true, true);
  ASSERT_TRUE(log.WaitFor("bestmove "));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(log.Count("bestmove"), 1);
}

TEST_F(TThreadedSearch, StopEndsAPonderSearch)
{
  // Depth 60 is far out of reach, so the answer must come from the stop and not from a finished
  // search.
  Go([](TSearchJob& job) { job.TimeControl().SetDepth(60); }, true);
  ASSERT_TRUE(log.WaitFor("info depth 1 seldepth "));
  shared.RaiseGeneration();
  ASSERT_TRUE(log.WaitFor("bestmove "));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(log.Count("bestmove"), 1);
}

TEST_F(TThreadedSearch, NodeLimitWhilePonderingWaitsWithoutStopping)
{
  master->TimeControl().SetClock([] { return std::int64_t{5}; });
  // The node limit is met while pondering. The master must then wait silently: calling the stop
  // callback would raise the generation and end the helper before the hit.
  const std::uint32_t generation = Go([](TSearchJob& job) { job.TimeControl().SetNodes(20000); }, true);
  ASSERT_TRUE(log.WaitFor("info time "));
  EXPECT_EQ(stops.load(), 0) << "a pondering search must not end the others by its limit";
  EXPECT_EQ(log.Count("bestmove"), 0);
  PonderHit(generation);
  ASSERT_TRUE(log.WaitFor("bestmove "));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(log.Count("bestmove"), 1);
}

TEST_F(TThreadedSearch, HelpersEndWithTheMaster)
{
  // Under these limits a helper never ends by itself: the master's end must end it.
  for (const auto& limit : {std::function<void(TSearchJob&)>([](TSearchJob& j) { j.TimeControl().SetNodes(20000); }),
                            std::function<void(TSearchJob&)>([](TSearchJob& j) { j.TimeControl().SetMoveTime(30); }),
                            std::function<void(TSearchJob&)>([](TSearchJob& j) {
                              j.TimeControl().SetWhiteTime(1000);
                              j.TimeControl().SetBlackTime(1000);
                            })})
  {
    // Cleared in each round, or WaitFor would be satisfied by the bestmove of the round before.
    log.Clear();
    Go(limit);
    ASSERT_TRUE(log.WaitFor("bestmove "));
    // Becoming idle proves that the helper ended too, since its job counts in Outstanding like the
    // master's.
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(log.Count("bestmove"), 1);
  }
}

TEST_F(TThreadedSearch, ThreadsTakeOneJobAfterAnother)
{
  // A thread must return to its queue after a job, and the generation raised at the end of one
  // search must not spoil the next.
  for (int i = 0; i < 3; ++i)
  {
    log.Clear();
    Go([](TSearchJob& job) { job.TimeControl().SetDepth(2); });
    ASSERT_TRUE(log.WaitFor("bestmove "));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(log.Count("bestmove"), 1);
  }
}
