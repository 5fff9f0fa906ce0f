/*
 * Checks the perft node counts of known positions, then the text printed with them. CheckCounts
 * feeds tables of position, depth and count to Perft on a board and, for the shallow table, to
 * RunPerft from the FEN text. The output tests go through RunPerftLines, which captures a run in a
 * temporary file and cuts it into lines that ParseRootLine and ParseSummary take apart. Speed
 * depends on the machine, so it is compared with the printed time and not with a fixed number.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "board/uChessPerft.h"
#include "platform/NumberFormat.h"
#include "tests/board/BoardTestHelpers.h"

namespace {

struct PerftCase
{
  const char* fen;
  int depth;
  std::uint64_t nodes;
};

// Black is to move and only White may castle. Its rows below repeat the counts of Promotions, so a
// difference between the colours in pawn, promotion or castling moves shows up.
constexpr const char* PromotionsMirror = "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1";
constexpr const char* Position6 = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";

// Perft gets a board already set up and RunPerft the FEN text, so both routes must reach the same
// count. A FEN that the board refuses ends the whole table at that row, as ASSERT_TRUE returns
// from this function.
void CheckCounts(const std::vector<PerftCase>& cases, bool alsoRunPerft)
{
  for (const PerftCase& c : cases)
  {
    TChessBoard b(false);
    ASSERT_TRUE(b.SetFEN(c.fen)) << c.fen;
    EXPECT_EQ(Perft(b, c.depth), c.nodes) << c.fen << " depth " << c.depth;
    if (alsoRunPerft)
    {
      EXPECT_EQ(RunPerft(c.fen, c.depth, false, false), c.nodes) << c.fen << " depth " << c.depth;
    }
  }
  TChessBoard start(true);
}

TEST(Perft, PublishedCounts)
{
  CheckCounts(
      {
          {Start, 1, 20},
          {Start, 2, 400},
          {Start, 3, 8902},
          {Start, 4, 197281},
          {Kiwipete, 1, 48},
          {Kiwipete, 2, 2039},
          {Kiwipete, 3, 97862},
          {RookEnding, 1, 14},
          {RookEnding, 2, 191},
          {RookEnding, 3, 2812},
          {RookEnding, 4, 43238},
          {RookEnding, 5, 674624},
          {Promotions, 1, 6},
          {Promotions, 2, 264},
          {Promotions, 3, 9467},
          {Promotions, 4, 422333},
          {PromotionsMirror, 1, 6},
          {PromotionsMirror, 2, 264},
          {PromotionsMirror, 3, 9467},
          {PromotionsMirror, 4, 422333},
          {Position5, 1, 44},
          {Position5, 2, 1486},
          {Position5, 3, 62379},
          {Position6, 1, 46},
          {Position6, 2, 2079},
          {Position6, 3, 89890},
          {Chess960, 1, 21},
          {Chess960, 2, 528},
          {Chess960, 3, 12189},
          {Chess960, 4, 326672},
      },
      true);
}

// A suite of its own lets a test filter leave these rows out: one of them alone counts 193,690,690
// nodes. With RunPerft switched off, each tree is walked once instead of twice.
TEST(PerftDeep, PublishedCounts)
{
  CheckCounts(
      {
          {Start, 5, 4865609},
          {Start, 6, 119060324},
          {Kiwipete, 4, 4085603},
          {Kiwipete, 5, 193690690},
          {RookEnding, 6, 11030083},
          {RookEnding, 7, 178633661},
          {Promotions, 5, 15833292},
          {PromotionsMirror, 5, 15833292},
          {Position5, 4, 2103487},
          {Position5, 5, 89941194},
          {Position6, 4, 3894594},
          {Position6, 5, 164075551},
          {Chess960, 5, 8146062},
      },
      false);
}

// A run of digits with "," between groups of three, as the number format writes them.
bool IsGroupedNumber(std::string_view s)
{
  // The test for empty comes first because front and back are undefined on an empty view.
  if (s.empty() || s.front() == ',' || s.back() == ',')
    return false;
  int digits = 0;
  for (const char c : s)
  {
    if (c == ',')
    {
      // No digit since the last comma means two commas in a row, as in 1,,234.
      if (digits == 0)
        return false;
      digits = 0;
    }
    else if (c >= '0' && c <= '9')
      ++digits;
    else
      return false;
  }
  // Without a comma a plain run of digits passes, such as 999. With one, three digits must follow
  // the last comma: 8,457 passes and 8,45 does not.
  return s.find(',') == std::string_view::npos || digits == 3;
}

// "<move>: <count> = <speed> nps": the move text and the count.
bool ParseRootLine(std::string_view line, std::string& move, std::string& count)
{
  const std::size_t colon = line.find(": ");
  const std::size_t equals = line.find(" = ");
  if (colon == std::string_view::npos || equals == std::string_view::npos || equals < colon || line.size() < 4 ||
      line.substr(line.size() - 4) != " nps")
    return false;
  move = std::string(line.substr(0, colon));
  // In "a2a3: 8,457 = 1,000 nps" the colon is at 4 and the equals text at 11, so the count is the
  // 5 characters from 6 and the speed the 5 from 14.
  count = std::string(line.substr(colon + 2, equals - colon - 2));
  return IsGroupedNumber(count) && IsGroupedNumber(line.substr(equals + 3, line.size() - 4 - equals - 3));
}

// "Nodes: <n>, Time: <ms>.0, NPS: <speed>": the time and speed texts.
bool ParseSummary(std::string_view line, std::string_view nodes, std::string& time, std::string& nps)
{
  const std::string head = "Nodes: " + std::string(nodes) + ", Time: ";
  const std::size_t npsAt = line.find(", NPS: ");
  if (line.substr(0, head.size()) != head || npsAt == std::string_view::npos)
    return false;
  time = std::string(line.substr(head.size(), npsAt - head.size()));
  nps = std::string(line.substr(npsAt + 7));
  // More than two characters means that something stands before the ".0": "0.0" leaves "0" for the
  // number check.
  return time.size() > 2 && time.substr(time.size() - 2) == ".0" &&
         IsGroupedNumber(std::string_view(time).substr(0, time.size() - 2)) && IsGroupedNumber(nps);
}

// The summary's speed is its nodes over its milliseconds, 0 for a time under one millisecond.
void ExpectSpeedFitsTime(double ANodes, const std::string& ATime, const std::string& ANps)
{
  // std::stod stops at a comma, so 1,234.0 would read as 1 if the commas stayed in.
  auto number = [](std::string text) {
    std::erase(text, ',');
    return std::stod(text);
  };
  const double ms = number(ATime);
  // For 197281 nodes in 2.0 ms this is 98640500. A time of zero is kept out of the division.
  const double expected = ms > 0 ? ANodes * 1000.0 / ms : 0.0;
  // The margin of 1 accepts a speed that was either rounded or cut to a whole number.
  EXPECT_NEAR(number(ANps), expected, 1.0) << ATime << " ms, " << ANps << " nps";
}

// Returns the lines without their CR LF and keeps empty ones, so indexes match the printed order.
// The checks inside are EXPECT because ASSERT works only in functions that return void.
std::vector<std::string> RunPerftLines(const char* fen, int depth, std::string* raw = nullptr, bool chess960 = false)
{
  std::FILE* out = std::tmpfile();
  EXPECT_NE(out, nullptr);
  RunPerft(fen, depth, true, chess960, out);
  // A stream that was written to must be repositioned before it is read, and the text starts at
  // offset 0.
  std::rewind(out);
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), out)) > 0)
    text.append(buffer, n);
  std::fclose(out);
  if (raw)
    *raw = text;
  std::vector<std::string> lines;
  std::size_t start = 0, end;
  while ((end = text.find("\r\n", start)) != std::string::npos)
  {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
  return lines;
}

TEST(Perft, RunPerftLines)
{
  // Must come before the first run, since the counts below are compared as text with commas, such
  // as 197,281.
  platform::SetNumberSeparatorsForTesting(",", ".");
  std::string raw;
  std::vector<std::string> lines = RunPerftLines(Start, 4, &raw);
  // The first LF must be the one inside the first CR LF. If the text held neither, npos would be
  // compared with npos + 1 and the check would fail.
  EXPECT_EQ(raw.find('\n'), raw.find("\r\n") + 1);
  // Twenty first moves, the blank line and the summary. The size is asserted because fixed indexes
  // are used from here on.
  ASSERT_EQ(lines.size(), 22u);
  const std::vector<std::string> roots =
      Split("a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 a2a4 b2b4 c2c4 d2d4 e2e4 f2f4 g2g4 h2h4 b1a3 b1c3 g1f3 g1h3");
  for (std::size_t i = 0; i < roots.size(); ++i)
  {
    std::string move, count;
    ASSERT_TRUE(ParseRootLine(lines[i], move, count)) << lines[i];
    EXPECT_EQ(move, roots[i]);
  }
  // The trailing space closes the number, so 8,457 cannot be the start of a longer one.
  EXPECT_EQ(lines[0].substr(0, 12), "a2a3: 8,457 ");
  EXPECT_EQ(lines[20], "");
  std::string time, nps;
  ASSERT_TRUE(ParseSummary(lines[21], "197,281", time, nps)) << lines[21];
  ExpectSpeedFitsTime(197281, time, nps);

  // However fast the machine, the speed follows the time; under a millisecond it reads 0.
  lines = RunPerftLines("4k3/8/8/8/8/8/8/4K3 w - - 0 1", 1);
  // The king on e1 has five moves, to d1, f1, d2, e2 and f2, which leaves the summary at index 6.
  ASSERT_EQ(lines.size(), 7u);
  ASSERT_TRUE(ParseSummary(lines[6], "5", time, nps)) << lines[6];
  ExpectSpeedFitsTime(5, time, nps);

  // Castling at the root is written with its move text.
  lines = RunPerftLines("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 1);
  // There are 26 root moves: 10 for the a1 rook, 9 for the h1 rook, 5 king steps and the two
  // castlings, which come last at 24 and 25.
  ASSERT_EQ(lines.size(), 28u);
  EXPECT_EQ(lines[24].substr(0, 9), "e1g1: 1 =");
  EXPECT_EQ(lines[25].substr(0, 9), "e1c1: 1 =");
  // The caller's form decides, not the setup: the king takes its own rook in a Chess960 game only.
  struct CastlingCase
  {
    const char* fen;
    bool chess960;
    const char* kingside;
    const char* queenside;
  };
  // The last two rows share one FEN and differ only in the flag, which turns d1h1 into d1g1 and
  // d1a1 into d1c1.
  const CastlingCase castlings[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, "e1h1", "e1a1"},
      {"r2k3r/8/8/8/8/8/8/R2K3R w HAha - 0 1", true, "d1h1", "d1a1"},
      {"r2k3r/8/8/8/8/8/8/R2K3R w HAha - 0 1", false, "d1g1", "d1c1"},
  };
  for (const CastlingCase& c : castlings)
  {
    lines = RunPerftLines(c.fen, 1, nullptr, c.chess960);
    // Looks for the text at the start of some line, so these cases do not depend on where castling
    // comes in the move order.
    for (const char* text : {c.kingside, c.queenside})
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                              [&](const std::string& l) { return l.rfind(std::string(text) + ": 1 =", 0) == 0; }))
          << c.fen << (c.chess960 ? " (Chess960) " : " ") << text;
  }
  platform::SetNumberSeparatorsForTesting("", "");
}

TEST(Perft, EdgeDepthsAndPositions)
{
  // Mate or stalemate: no root line, only the blank line and the summary, 0 at every depth.
  const char* mate = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";
  std::vector<std::string> lines = RunPerftLines(mate, 3);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1].substr(0, 10), "Nodes: 0, ");
  EXPECT_EQ(RunPerft(mate, 255, false, false), 0u);
  EXPECT_EQ(RunPerft(mate, 1000, false, false), 0u);
  // Depth 0 counts each root move once; a malformed text counts the start position.
  EXPECT_EQ(RunPerft(Start, 0, false, false), 20u);
  // The last rank ends in 9, more squares than a rank has, and 400 is the start position's count
  // at depth 2.
  EXPECT_EQ(RunPerft("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN9 w KQkq - 0 1", 2, false, false), 400u);
  // Quiet output writes nothing.
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(RunPerft(Start, 2, false, false, out), 400u);
  // The stream position moves with each write, buffered or not, so 0 shows that nothing was
  // written.
  EXPECT_EQ(std::ftell(out), 0);
  std::fclose(out);
}

} // namespace
