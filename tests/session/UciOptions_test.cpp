/*
 * Compares the engine's answers to "uci" and "setoption" word for word with lists built here.
 * Parts of the lists depend on the machine, so the hash limit and the processor count are worked
 * out at run time. Book options appear when books lie beside the engine, so EngineWithBooks copies
 * the binary into a temporary folder with books of its own, and the engine must be started from
 * that copy. The line printed at start has to be read before replies are compared.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/Processors.h"
#include "tests/book/BookTestFiles.h"
#include "tests/session/EngineProcess.h"

namespace {

std::string MaxHash()
{
  // Half of the physical memory in MB: a shift by 20 gives MB and one more halves it. With 16 GiB,
  // 2^34 >> 21 is 8192. The casts make the product 64 bits wide.
  const auto bytes =
      static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  return std::to_string(bytes >> 21);
}

std::vector<std::string> UciAnswer(EngineProcess& AEngine)
{
  // Suits a newly started engine: the first read takes the line printed at start, which comes
  // once.
  AEngine.ReadLine();
  AEngine.Send("uci");
  return AEngine.ReadUntil("uciok", EngineProcess::Ms{60000});
}

std::vector<std::string> Expected(const std::vector<std::string>& ABookLines)
{
  // The default is 256, or the maximum if that is smaller, so a maximum of 200 gives a default of
  // 200.
  const std::string maxHash = MaxHash();
  std::vector<std::string> lines{"id name Quillmane 1.01",
                                 "id author Tobin Ashgrove",
                                 "option name Hash type spin default " +
                                     std::string(std::stoull(maxHash) < 256 ? maxHash : "256") + " min 2 max " +
                                     maxHash,
                                 "option name Hash Buckets type combo default 2 var 1 var 2 var 4 var 8 var 16",
                                 "option name UCI_Chess960 type check default false",
                                 "option name UCI_ShowCurrLine type check default false",
                                 "option name UCI_ShowRefutations type check default false"};
  // The book options stand between UCI_ShowRefutations and Ponder; the lists are compared in
  // order, so the place matters.
  lines.insert(lines.end(), ABookLines.begin(), ABookLines.end());
  lines.push_back("option name Ponder type check default false");
  lines.push_back("option name Threads type spin default 1 min 1 max " +
                  std::to_string(platform::LogicalProcessorCount()));
  lines.push_back("option name MultiPV type spin default 1 min 1 max 256");
  lines.push_back("option name Move Overhead type spin default 10 min 0 max 5000");
  lines.push_back("uciok");
  return lines;
}

// The engine binary copied into a folder of the test's own, so the books beside it are the test's.
struct EngineWithBooks
{
  explicit EngineWithBooks(const std::vector<std::string>& ANames)
  {
    // Every book gets the same single entry, for e2e4; the tests here go by file names and by
    // whether the book can be read.
    for (auto& name : ANames)
      WriteBook(folder.File(name), {{0x463b96181691fc9cull, MoveWord("e2e4"), 1}});
    std::filesystem::copy_file(QUILL_ENGINE_PATH, folder.File("Quillmane"));
  }
  // Holds the running binary and the books, so an EngineWithBooks has to outlive the engine
  // started from it; the tests declare it first.
  TTempFolder folder;
};

} // namespace

TEST(UciOptions, AnswerWithoutBooks)
{
  EngineProcess engine;
  EXPECT_EQ(UciAnswer(engine), Expected({}));
}

TEST(UciOptions, AnswerWithBooksBesideTheEngine)
{
  EngineWithBooks books({"a.bin", "b.bin"});
  EngineProcess engine({}, books.folder.File("Quillmane"));
  EXPECT_EQ(UciAnswer(engine), Expected({"option name OwnBook type check default false",
                                         "option name Opening Book type combo default a.bin var a.bin var b.bin",
                                         "option name Opening Book Randomness type spin default 50 min 0 max 100",
                                         "option name In-Memory Opening Book type check default true"}));
  // Answered again in full.
  engine.Send("uci");
  // 12 lines without books and 4 book lines make 16. UciAnswer cannot be used again, because it
  // would first wait for a start line.
  EXPECT_EQ(engine.ReadUntil("uciok", EngineProcess::Ms{60000}).size(), 16u);
}

TEST(UciOptions, SetOptionAcknowledgements)
{
  const std::string threads = std::to_string(platform::LogicalProcessorCount());
  // One engine takes the cases in order, and an empty list means that no line at all may come
  // back. Numbers out of range are pulled to a limit, as with Move Overhead, where 9000 becomes
  // 5000 and -5 becomes 0. A value that cannot be used, such as 3 for Hash Buckets, is named in an
  // error line instead. For OwnBook, a number other than 0, such as 7, counts as True.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"setoption name Hash value 64", {"info string Hash Table set to 48 MB"}},
      // The value is one word: what follows it is not part of it.
      {"setoption name Hash value 64 trailing", {"info string Hash Table set to 48 MB"}},
      {"setoption name Threads value x 2", {"info string Invalid value for Threads: x"}},
      {"setoption name MultiPV value 256", {"info string Number of multi-pv lines set to 255"}},
      {"setoption name MultiPV value 0", {"info string Number of multi-pv lines set to 1"}},
      {"setoption name Threads value 0", {"info string Number of threads set to 1"}},
      {"setoption name Threads value 100000", {"info string Number of threads set to " + threads}},
      {"setoption name Opening Book Randomness value 0", {"info string Opening book randomness set to %"}},
      {"setoption name Opening Book Randomness value 50", {"info string Opening book randomness set to 50%"}},
      {"setoption name Opening Book Randomness value 300", {"info string Opening book randomness set to 200%"}},
      {"setoption name OwnBook value TRUE", {"info string Use own opening book set to True"}},
      {"setoption name OwnBook value 0", {"info string Use own opening book set to False"}},
      {"setoption name OwnBook value 7", {"info string Use own opening book set to True"}},
      {"setoption name UCI_Chess960 value false", {"info string Chess960 game is set to False"}},
      {"setoption name UCI_Chess960 value True", {"info string Chess960 game is set to True"}},
      {"setoption name UCI_ShowCurrLine value true", {"info string Show current line of thinking is set to True"}},
      {"setoption name UCI_ShowRefutations value 1", {"info string Show refutations is set to True"}},
      {"setoption name In-Memory Opening Book value false", {"info string Opening book loaded into memory is False"}},
      {"setoption name Move Overhead value 100", {"info string Move overhead set to 100 ms"}},
      {"setoption name Move Overhead value 9000", {"info string Move overhead set to 5000 ms"}},
      {"setoption name Move Overhead value -5", {"info string Move overhead set to 0 ms"}},
      {"setoption name Hash Buckets value 4", {"info string Hash buckets set to 4"}},
      {"setoption name Hash Buckets value 3", {"info string Invalid value for Hash Buckets: 3"}},
      {"setoption name Threads value abc", {"info string Invalid value for Threads: abc"}},
      {"setoption name OwnBook value maybe", {"info string Invalid value for OwnBook: maybe"}},
      {"setoption name Ponder value true", {}},
      {"setoption name Hash", {}},
      {"setoption name Hash value", {}},
      {"setoption name Nonsense value 3", {}},
  };
  EngineProcess engine;
  engine.ReadLine();
  for (auto& [line, reply] : cases)
  {
    engine.Send(line);
    EXPECT_EQ(engine.Sync(), reply) << line;
  }
  // A value that did not convert left the option alone.
  engine.Send("setoption name Threads value 1");
  engine.Send("setoption name Threads value x");
  engine.Send("setoption name MultiPV value 3");
  engine.Send("setoption name MultiPV value three");
  // One Sync collects the replies to all four lines, so their order is checked too.
  EXPECT_EQ(engine.Sync(), (std::vector<std::string>{"info string Number of threads set to 1",
                                                     "info string Invalid value for Threads: x",
                                                     "info string Number of multi-pv lines set to 3",
                                                     "info string Invalid value for MultiPV: three"}));
}

TEST(UciOptions, OpeningBookIsChosenByNameFromTheList)
{
  // The space in the second name shows that this option's value runs on past the first space,
  // unlike that of Hash.
  EngineWithBooks books({"a.bin", "my book.bin"});
  // This file exists, so the refusal below is about its place and not about a missing file.
  WriteBook(books.folder.File("../outside.bin"), {});
  EngineProcess engine({}, books.folder.File("Quillmane"));
  engine.ReadLine();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"setoption name Opening Book value my book.bin", "info string Opening book set to my book.bin"},
      {"setoption name Opening Book value a.bin", "info string Opening book set to a.bin"},
      {"setoption name Opening Book value ../outside.bin", "info string Opening book not found: ../outside.bin"},
      {"setoption name Opening Book value " + books.folder.File("a.bin"),
       "info string Opening book not found: " + books.folder.File("a.bin")},
      {"setoption name Opening Book value c.bin", "info string Opening book not found: c.bin"},
  };
  for (auto& [line, reply] : cases)
  {
    engine.Send(line);
    EXPECT_EQ(engine.Sync(), std::vector<std::string>{reply}) << line;
  }
  // It lies outside the temporary folder, so it is removed by hand; EXPECT lets a mismatch above
  // run on to this line.
  std::filesystem::remove(books.folder.File("../outside.bin"));
}

// Switching the mode of a book whose file has gone leaves no book open and says so; the engine then
// searches instead of answering from the book.
TEST(UciOptions, InMemorySwitchAfterTheBookFileHasGone)
{
  EngineWithBooks books({"a.bin"});
  EngineProcess engine({}, books.folder.File("Quillmane"));
  engine.ReadLine();
  // Waits until the engine has started and replied, so that the book is still there when it looks
  // for it.
  engine.Sync();
  std::filesystem::remove(books.folder.File("a.bin"));
  engine.Send("setoption name In-Memory Opening Book value false");
  EXPECT_EQ(engine.Sync(), (std::vector<std::string>{"info string Opening book could not be read, no book is open",
                                                     "info string Opening book loaded into memory is False"}));
  // Off by default; without it the search below would prove nothing about the book.
  engine.Send("setoption name OwnBook value true");
  engine.Send("position startpos");
  engine.Send("go depth 2");
  // A book answer is a lone "bestmove"; a search reports "info" lines first.
  bool info = false, best = false;
  // The bound of 200 lines ends the loop if the engine keeps writing without a "bestmove".
  for (int i = 0; i < 200 && !best; ++i)
  {
    auto line = engine.ReadLine(EngineProcess::Ms{60000});
    ASSERT_TRUE(line);
    info = info || line->rfind("info ", 0) == 0;
    best = line->rfind("bestmove", 0) == 0;
  }
  EXPECT_TRUE(best);
  EXPECT_TRUE(info);
}
