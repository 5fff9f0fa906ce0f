#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/session/EngineProcess.h"

namespace {

// AText with every run of digits and group separators shown as one "#".
std::string WithoutFigures(std::string_view AText)
{
  std::string shape;
  for (char c : AText)
    if (!(c >= '0' && c <= '9') && c != ',')
      shape += c;
    else if (shape.empty() || shape.back() != '#')
      shape += '#';
  return shape;
}

class GoPerft : public ::testing::Test
{
protected:
  void SetUp() override { engine.ReadLine(); }

  // The perft lines up to the summary, which ends them.
  std::vector<std::string> ReadPerft()
  {
    std::vector<std::string> lines;
    while (auto line = engine.ReadLine(EngineProcess::Ms{60000}))
    {
      lines.push_back(*line);
      if (line->rfind("Nodes: ", 0) == 0)
        break;
    }
    return lines;
  }

  // The C locale gives the "," and "." separators.
  EngineProcess engine{{"LC_ALL=C"}};
};

} // namespace

TEST_F(GoPerft, DepthOneListsTheRootMovesAndASummary)
{
  engine.Send("position startpos");
  engine.Send("go perft 1");
  auto lines = ReadPerft();
  ASSERT_EQ(lines.size(), 22u);
  for (int i = 0; i < 20; ++i)
  {
    EXPECT_EQ(lines[i].substr(4, 5), ": 1 =") << lines[i];
    EXPECT_EQ(WithoutFigures(lines[i].substr(6)), "# = # nps\r") << lines[i];
  }
  EXPECT_EQ(lines[0].substr(0, 9), "a2a3: 1 =");
  EXPECT_EQ(lines[20], "\r");
  EXPECT_EQ(lines[21].substr(0, 11), "Nodes: 20, ");
  EXPECT_EQ(WithoutFigures(lines[21]), "Nodes: # Time: #.# NPS: #\r") << lines[21];
  EXPECT_EQ(engine.Sync(), std::vector<std::string>{}) << "no bestmove after perft";
}

TEST_F(GoPerft, CountsFromTheGameBoard)
{
  struct Case
  {
    const char* position;
    const char* go;
    const char* nodes;
  };
  const Case cases[] = {
      {"position startpos", "go perft 3", "Nodes: 8,902, "},
      {"position startpos moves e2e4", "go perft 2", "Nodes: 600, "},
      {"position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "go perft 3",
       "Nodes: 97,862, "},
      {"position startpos", "GO PERFT 0", "Nodes: 20, "},
      {"position startpos", "go perft 2 depth 2", "Nodes: 20, "}, // depth after perft makes it a depth search
      {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go perft 3", "Nodes: 0, "},
  };
  for (auto& c : cases)
  {
    engine.Send(c.position);
    engine.Send(c.go);
    if (std::string(c.go).find("depth") != std::string::npos)
    {
      auto lines = engine.ReadUntil("bestmove", EngineProcess::Ms{1});
      while (lines.empty() || lines.back().rfind("bestmove", 0) != 0)
      {
        auto line = engine.ReadLine(EngineProcess::Ms{60000});
        ASSERT_TRUE(line) << c.go << ": a depth search ends with bestmove";
        ASSERT_NE(line->rfind("Nodes: ", 0), 0u) << c.go << ": no perft";
        lines.push_back(*line);
      }
      continue;
    }
    auto lines = ReadPerft();
    ASSERT_FALSE(lines.empty()) << c.go;
    EXPECT_EQ(lines.back().substr(0, std::string(c.nodes).size()), c.nodes) << c.position << " / " << c.go;
  }
}

// Any run of spaces and tabs separates words: a controller's doubled space or tab must not end the move
// list early, or the engine would search another game than the controller's.
TEST_F(GoPerft, MovesSeparatedByRunsOfSpacesAndTabs)
{
  for (const char* position : {"position startpos moves e2e4  e7e5", "position startpos moves e2e4\te7e5",
                               "position\tstartpos  moves \t e2e4 \t\t e7e5"})
  {
    engine.Send(position);
    engine.Send("go perft 1");
    auto lines = ReadPerft();
    ASSERT_EQ(lines.size(), 31u) << position;
    EXPECT_EQ(lines.back().substr(0, 11), "Nodes: 29, ") << position;
  }
}

TEST_F(GoPerft, LinesComeBeforeTheNextReply)
{
  engine.Write("position startpos\ngo perft 2\nisready\n");
  auto lines = engine.ReadUntil("readyok", EngineProcess::Ms{60000});
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[21].substr(0, 12), "Nodes: 400, ");
  EXPECT_EQ(lines[22], "readyok");
}

// A bare "go" after perft is a search (the last type but perft), so the controller gets its "bestmove".
TEST_F(GoPerft, BareGoAfterPerftIsASearch)
{
  engine.Send("position startpos");
  engine.Send("go perft 2");
  ReadPerft();
  engine.Send("go");
  engine.Send("stop");
  while (true)
  {
    auto line = engine.ReadLine(EngineProcess::Ms{60000});
    ASSERT_TRUE(line);
    ASSERT_NE(line->rfind("Nodes: ", 0), 0u) << "perft ran again";
    if (line->rfind("bestmove ", 0) == 0)
      break;
  }
}

TEST_F(GoPerft, MalformedValueIsReportedAndTheEngineGoesOn)
{
  // The keyword is skipped with its bad value; what is left is a search.
  for (const char* go : {"go perft", "go perft x7"})
  {
    engine.Send(go);
    engine.Send("stop");
    std::vector<std::string> infoStrings;
    while (true)
    {
      auto line = engine.ReadLine(EngineProcess::Ms{60000});
      ASSERT_TRUE(line) << go;
      if (line->rfind("info string", 0) == 0)
        infoStrings.push_back(*line);
      if (line->rfind("bestmove ", 0) == 0)
        break;
    }
    EXPECT_EQ(infoStrings, std::vector<std::string>{std::string("info string Invalid value for go perft: ") +
                                                    (go[8] ? "x7" : "(missing)")});
  }
}

// Perft writes a castling as the search and "bestmove" would: the king taking its own rook when the
// controller plays Chess960 or the setup is one, the king's two-square move otherwise.
TEST_F(GoPerft, CastlingIsWrittenInTheSearchsForm)
{
  struct Case
  {
    const char* chess960;
    const char* position;
    const char* kingside;
    const char* queenside;
  };
  const Case cases[] = {
      {"true", "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "e1a1"},
      {"false", "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "e1c1"},
      {"false", "position fen r2k3r/8/8/8/8/8/8/R2K3R w HAha - 0 1", "d1h1", "d1a1"},
  };
  for (const Case& c : cases)
  {
    engine.Send(std::string("setoption name UCI_Chess960 value ") + c.chess960);
    engine.Send(c.position);
    engine.Send("go perft 1");
    auto lines = ReadPerft();
    for (const char* text : {c.kingside, c.queenside})
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                              [&](const std::string& l) { return l.rfind(std::string(text) + ": 1 =", 0) == 0; }))
          << c.position << " with UCI_Chess960 " << c.chess960 << ": " << text;
  }
}
