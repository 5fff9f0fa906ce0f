/*
 * Drives the UCI front end in-process: each test sends command lines or calls the pool directly,
 * then checks the pool's state or the lines written back. Settle is the hinge, since it ends the
 * search a command started and empties the collected output, so later checks see settled limits
 * and only the newest replies. The first tests cover how "go" fills its limits and search moves,
 * the next ones options and pool ranges. The book tests also compare the pool's generation number
 * around "go", which tells a book answer from a started search.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "board/uChessBoard.h"
#include "platform/Processors.h"
#include "search/uChessThreadManager.h"
#include "tests/book/BookTestFiles.h"
#include "uci/uChessUCI.h"

namespace {

// A front end whose lines are collected, with its books in a folder of the test's own.
class Front
{
public:
  // The last two settings cap the offered hash at 64 MB and perft at depth 3.
  explicit Front(const std::string& ABookFolder)
      : uci(TUCISettings{[this](std::string_view line) {
                           // The protocol thread and the master search thread both write through
                           // this callback, so the list is filled under the lock.
                           std::lock_guard lock(mutex);
                           lines.emplace_back(line);
                         },
                         ABookFolder, 64, 3})
  {
    Settle(); // the banner
  }

  // The dispatcher serves a line only once its line feed arrives; without the added one the
  // command would stay pending.
  void Send(std::string_view line) { uci.ProcessInput(std::string(line) + "\n"); }
  // Stops whatever search the command started and hands back what was written since the last call.
  std::vector<std::string> Settle()
  {
    // The wait comes before the lock: a search writing its last lines needs the mutex, so waiting
    // while holding it would deadlock.
    uci.Pool().WaitForIdle();
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    out.swap(lines);
    return out;
  }
  TThreadPool& Pool() { return uci.Pool(); }

private:
  // Order matters: members are built from the top and destroyed from the bottom, and the front end
  // writes through the callback both in its constructor and while its pool shuts down. The mutex
  // and the list must therefore outlive it.
  std::mutex mutex;
  std::vector<std::string> lines;
  TUCI uci;
};

// One "go" line with the limits expected after it; the numbers in a row follow the field order,
// and 0 stands for a limit that is left unset or saturates to zero.
struct GoCase
{
  const char* line;
  TSearchType type;
  std::uint32_t wtime, btime, winc, binc, movetime;
  std::uint16_t movestogo, depth;
  std::uint64_t nodes;
  std::uint8_t mate;
};

} // namespace

TEST(GoCommand, ParametersFillTheTimeControl)
{
  constexpr std::uint32_t Max32 = 4294967295u;
  // Out-of-range values saturate instead of wrapping: movestogo 70000 gives 65535, not 4464, and
  // mate 300 gives 255, not 44. When several keywords set the search type the last one wins, so
  // "depth 5 infinite" ends as infinite yet keeps depth 5.
  const GoCase cases[] = {
      {"go wtime 1000 btime 2000 winc 10 binc 20", stAverageTime, 1000, 2000, 10, 20, 0, 0, 0, 0, 0},
      {"go wtime 300000 btime 300000 movestogo 40", stAverageTime, 300000, 300000, 0, 0, 0, 40, 0, 0, 0},
      // Controllers send negative clocks after a lag: they count as no time left, not four billion ms.
      {"go wtime -1000 btime -1000 winc -5 binc -5", stAverageTime, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"go movetime -20", stExactTime, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"go wtime 5000000000 btime 99999999999999999999999", stAverageTime, Max32, Max32, 0, 0, 0, 0, 0, 0, 0},
      {"go movestogo -1 wtime 100", stAverageTime, 100, 0, 0, 0, 0, 0, 0, 0, 0},
      {"go movestogo 70000 btime 100", stAverageTime, 0, 100, 0, 0, 0, 65535, 0, 0, 0},
      {"go movetime 1000", stExactTime, 0, 0, 0, 0, 1000, 0, 0, 0, 0},
      {"go depth 6", stDepth, 0, 0, 0, 0, 0, 0, 6, 0, 0},
      {"go depth 65536", stDepth, 0, 0, 0, 0, 0, 0, 255, 0, 0},
      {"go depth -3", stDepth, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"go nodes 1000000", stNodes, 0, 0, 0, 0, 0, 0, 0, 1000000, 0},
      {"go nodes -7", stNodes, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"go mate 3", stMate, 0, 0, 0, 0, 0, 0, 0, 0, 3},
      {"go mate 300", stMate, 0, 0, 0, 0, 0, 0, 0, 0, 255},
      {"go depth 5 infinite", stInfinity, 0, 0, 0, 0, 0, 0, 5, 0, 0},
      {"go infinite depth 5", stDepth, 0, 0, 0, 0, 0, 0, 5, 0, 0},
      {"GO DEPTH 4 NODES 9", stNodes, 0, 0, 0, 0, 0, 0, 4, 9, 0},
      // A bad value is skipped with it; a keyword in its place still counts.
      {"go wtime abc btime 500", stAverageTime, 0, 500, 0, 0, 0, 0, 0, 0, 0},
      {"go depth nodes 50", stNodes, 0, 0, 0, 0, 0, 0, 0, 50, 0},
      {"go depth", stAverageTime, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"go unknown 5 depth 2", stDepth, 0, 0, 0, 0, 0, 0, 2, 0, 0},
  };
  TTempFolder books;
  for (const GoCase& c : cases)
  {
    // A new front end per row keeps the limits and search type of one "go" from leaking into the
    // next.
    Front front(books.Path());
    front.Send(c.line);
    front.Settle();
    const TTimeControl& t = front.Pool().TimeControl();
    EXPECT_EQ(t.SearchType(), c.type) << c.line;
    EXPECT_EQ(t.WhiteTime(), c.wtime) << c.line;
    EXPECT_EQ(t.BlackTime(), c.btime) << c.line;
    EXPECT_EQ(t.WhiteIncrement(), c.winc) << c.line;
    EXPECT_EQ(t.BlackIncrement(), c.binc) << c.line;
    EXPECT_EQ(t.MoveTime(), c.movetime) << c.line;
    EXPECT_EQ(t.MovesToGo(), c.movestogo) << c.line;
    EXPECT_EQ(t.Depth(), c.depth) << c.line;
    EXPECT_EQ(t.Nodes(), c.nodes) << c.line;
    EXPECT_EQ(t.Mate(), c.mate) << c.line;
  }
}

TEST(GoCommand, BadValuesAreReportedAndSkipped)
{
  TTempFolder books;
  Front front(books.Path());
  front.Send("go depth 1 wtime");
  front.Send("go depth 1 movetime soon");
  // Reports from both lines arrive among the search's own output, so the checks look for them
  // anywhere in it.
  auto lines = front.Settle();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "info string Invalid value for go wtime: (missing)"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "info string Invalid value for go movetime: soon"), lines.end());
}

TEST(GoCommand, SearchMovesAreReadOnTheGameBoardAndAlsoAsParameters)
{
  TTempFolder books;
  Front front(books.Path());
  front.Send("position startpos");
  front.Send("go searchmoves e2e4 d2d4");
  front.Settle();
  const TChessBoard& board = front.Pool().Board();
  EXPECT_EQ(front.Pool().SearchMoveList(), (TSearchMoveList{board.GetMove("e2e4"), board.GetMove("d2d4")}));

  front.Send("go searchmoves e2e4 depth 5");
  front.Settle();
  // Each word after "searchmoves" takes one slot, so three words give three slots; "depth" and "5"
  // are no moves and read as 0, but they still set the depth limit.
  EXPECT_EQ(front.Pool().SearchMoveList(), (TSearchMoveList{board.GetMove("e2e4"), 0, 0}));
  EXPECT_EQ(front.Pool().TimeControl().SearchType(), stDepth);
  EXPECT_EQ(front.Pool().TimeControl().Depth(), 5);

  // The next "go" gets an array of its own.
  front.Send("go depth 1");
  front.Settle();
  EXPECT_TRUE(front.Pool().SearchMoveList().empty());
}

TEST(Chess960Option, KeepsKingTakesRookFormOverStartpos)
{
  TTempFolder books;
  Front front(books.Path());
  front.Send("position startpos");
  EXPECT_FALSE(front.Pool().Chess960());
  front.Send("setoption name UCI_Chess960 value true");
  front.Send("position startpos");
  EXPECT_TRUE(front.Pool().Chess960()) << "a controller in Chess960 mode may send the standard start as startpos";
  // Turning the option off drops the form at once, without a new position command.
  front.Send("setoption name UCI_Chess960 value false");
  EXPECT_FALSE(front.Pool().Chess960());
  // A setup that is not the standard one switches the form on by itself.
  front.Send("position fen bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9");
  // Both kings stand on the g file between rooks on f and h, so the castling setup of the FEN
  // alone turns the form on while the option is off.
  EXPECT_TRUE(front.Pool().Chess960());
  front.Send("position startpos");
  EXPECT_FALSE(front.Pool().Chess960());
  // Only the two option commands reply; position commands that succeed write nothing.
  EXPECT_EQ(front.Settle(), (std::vector<std::string>{"info string Chess960 game is set to True",
                                                      "info string Chess960 game is set to False"}));
}

TEST(PoolSettings, ThreadsAndMultiPVAreKeptInRange)
{
  TTempFolder books;
  Front front(books.Path());
  TThreadPool& pool = front.Pool();
  pool.SetCount(0);
  EXPECT_EQ(pool.Count(), 1);
  pool.SetCount(1 << 20);
  EXPECT_EQ(pool.Count(), platform::LogicalProcessorCount());
  pool.SetCount(2);
  EXPECT_EQ(pool.Count(), std::min(2, platform::LogicalProcessorCount()));
  EXPECT_TRUE(pool.MasterThread().MainThread());
  // Pairs of the requested and the kept line count: the range is 1 to 255, so -4 becomes 1 and 300
  // becomes 255.
  for (auto [in, out] : {std::pair{0, 1}, {1, 1}, {300, 255}, {256, 255}, {-4, 1}, {17, 17}})
  {
    pool.SetpvCount(in);
    EXPECT_EQ(pool.pvCount(), out) << in;
  }
  EXPECT_TRUE(pool.Idle());
}

TEST(PoolSettings, PonderhitWithoutAPonderingSearchDoesNothing)
{
  TTempFolder books;
  Front front(books.Path());
  front.Send("ponderhit");
  front.Send("stop");
  EXPECT_TRUE(front.Settle().empty());
  EXPECT_TRUE(front.Pool().Idle());
}

TEST(BookAnswer, CastlingIsSentInTheControllersForm)
{
  TChessBoard board(true);
  const std::string fen = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1";
  board.SetFEN(fen);
  TTempFolder books;
  // The entry stores castling as the king taking its own rook, e1h1; a controller outside Chess960
  // mode expects e1g1.
  WriteBook(books.File("castle.bin"), {{board.Hash(), MoveWord("e1h1"), 10}});
  struct Case
  {
    const char* chess960;
    const char* go;
    const char* reply;
  };
  const Case cases[] = {
      {"false", "go wtime 1000 btime 1000", "bestmove e1g1"},
      {"true", "go wtime 1000 btime 1000", "bestmove e1h1"},
      {"false", "go movetime 50 searchmoves e1h1 e1g1", "bestmove e1g1"},
  };
  for (const Case& c : cases)
  {
    Front front(books.Path());
    front.Send("setoption name OwnBook value true");
    front.Send(std::string("setoption name UCI_Chess960 value ") + c.chess960);
    front.Send("position fen " + fen);
    // Drops the option replies so the later comparison can demand the "bestmove" line alone.
    front.Settle();
    const std::uint32_t generation = front.Pool().Generation();
    front.Send(c.go);
    auto lines = front.Settle();
    EXPECT_EQ(lines, std::vector<std::string>{c.reply}) << c.go;
    EXPECT_EQ(front.Pool().Generation(), generation) << "a book answer starts no search";
  }
}

TEST(BookAnswer, NotAskedWhenPonderingInfiniteOrOutsideTheSearchMoves)
{
  TChessBoard board(true);
  TTempFolder books;
  WriteBook(books.File("start.bin"), {{board.Hash(), MoveWord("e2e4"), 10}});
  for (const char* go : {"go ponder wtime 1000 btime 1000", "go infinite", "go depth 1 searchmoves d2d4"})
  {
    Front front(books.Path());
    front.Send("setoption name OwnBook value true");
    front.Send("position startpos");
    front.Settle();
    // Read after settling and just before "go", so a higher number can only come from the search
    // this line starts.
    const std::uint32_t generation = front.Pool().Generation();
    front.Send(go);
    auto lines = front.Settle();
    EXPECT_GT(front.Pool().Generation(), generation) << go << ": the search ran";
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), "bestmove e2e4") == lines.end()) << go;
  }
}

TEST(BookAnswer, AnIllegalBookMoveIsNotSent)
{
  TChessBoard board(true);
  TTempFolder books;
  // e2e5 is no move of the start position: a damaged book or a key collision.
  WriteBook(books.File("bad.bin"), {{board.Hash(), MoveWord("e2e5"), 10}});
  Front front(books.Path());
  front.Send("setoption name OwnBook value true");
  front.Send("position startpos");
  front.Send("go depth 1");
  auto lines = front.Settle();
  EXPECT_TRUE(std::find(lines.begin(), lines.end(), "bestmove e2e5") == lines.end());
}

TEST(BookAnswer, AnUnplayableEntryLeavesTheOthersToAnswer)
{
  TChessBoard board(true);
  const struct
  {
    std::vector<TBookEntry> entries;
    const char* go;
  } cases[] = {
      // e2e5 is no move of the start position, and far the heaviest entry.
      {{{board.Hash(), MoveWord("e2e5"), 60000}, {board.Hash(), MoveWord("e2e4"), 1}}, "go wtime 1000 btime 1000"},
      // d2d4 is legal but not among the search moves.
      {{{board.Hash(), MoveWord("d2d4"), 60000}, {board.Hash(), MoveWord("e2e4"), 1}},
       "go movetime 50 searchmoves e2e4 a2a3"},
  };
  for (const auto& c : cases)
  {
    TTempFolder books;
    WriteBook(books.File("mixed.bin"), c.entries);
    Front front(books.Path());
    front.Send("setoption name OwnBook value true");
    front.Send("position startpos");
    front.Settle();
    const std::uint32_t generation = front.Pool().Generation();
    // With weights of 60000 to 1, a weighted draw that kept the unplayable entry would give e2e4
    // about once in 60001 tries, so eight hits in a row show that it was left out before the
    // choice.
    for (int i = 0; i < 8; ++i)
    {
      front.Send(c.go);
      EXPECT_EQ(front.Settle(), std::vector<std::string>{"bestmove e2e4"}) << c.go;
    }
    EXPECT_EQ(front.Pool().Generation(), generation) << c.go << ": every answer came from the book";
  }
}
