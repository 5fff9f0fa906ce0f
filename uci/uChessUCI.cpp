#include "uci/uChessUCI.h"

#include <algorithm>
#include <array>
#include <limits>

#include "board/uChessBoard.h"
#include "board/uChessPerft.h"
#include "platform/Console.h"
#include "platform/LastResort.h"
#include "search/uChessThreadManager.h"

TUCI::TUCI(TUCISettings ASettings) : fSettings(std::move(ASettings))
{
  ThreadPool =
      std::make_unique<TThreadPool>([this](std::string_view line) { SendCommand(line); }, fSettings.BookFolder);
  SendCommand("Quillmane, a chess engine written in C++");
}

TUCI::~TUCI()
{
  // The master writes its last lines through this object, so the pool goes first.
  ThreadPool.reset();
}

void TUCI::SendCommand(std::string_view command) const
{
  if (fSettings.Output)
    fSettings.Output(command);
  else if (!platform::WriteOutputLine(command))
    platform::LastResort("standard output write failed: the controller is gone");
}

void TUCI::Execute()
{
  while (!fTerminate)
  {
    std::ptrdiff_t n = platform::ReadInput(InputBuffer.data(), InputBuffer.size());
    // End of input (or a dead pipe) ends the engine like "quit", rather than spinning on reads.
    if (n <= 0)
    {
      DoQuit();
      break;
    }
    ProcessInput(std::string_view(InputBuffer.data(), static_cast<std::size_t>(n)));
  }
}

void TUCI::ProcessInput(std::string_view bytes)
{
  // Fold CR LF from the byte before the new text, so a pair split across reads folds too.
  std::size_t from = fPending.empty() ? 0 : fPending.size() - 1;
  fPending.append(bytes);
  std::size_t out = from;
  for (std::size_t in = from; in < fPending.size(); ++in)
  {
    if (fPending[in] == '\r' && in + 1 < fPending.size() && fPending[in + 1] == '\n')
      continue;
    fPending[out++] = fPending[in];
  }
  fPending.resize(out);

  std::size_t start = 0;
  for (std::size_t lf = fPending.find('\n'); lf != std::string::npos; lf = fPending.find('\n', start))
  {
    std::string_view line(fPending.data() + start, lf - start);
    start = lf + 1;
    if (fDiscardingLine)
    {
      fDiscardingLine = false;
      continue;
    }
    ProcessCommand(TrimLine(line));
    if (fTerminate)
      return;
  }
  fPending.erase(0, start);

  if (fPending.size() > MaxPendingLine)
  {
    // Keep a trailing CR so that its LF in the next read still ends the dropped line.
    bool trailingCR = fPending.back() == '\r';
    fPending.clear();
    if (trailingCR)
      fPending.push_back('\r');
    fDiscardingLine = true;
  }
}

void TUCI::ProcessCommand(std::string_view line)
{
  if (line.empty())
    return;
  fLastCommand.assign(line);

  if (SameText(line, "Quit"))
  {
    DoQuit();
  }
  else if (SameText(line, "UCI"))
  {
    DoUCI();
  }
  else if (SameText(line, "IsReady"))
  {
    DoIsReady();
  }
  else if (SameText(line, "uciNewGame"))
  {
    DoNewGame();
  }
  else if (SameText(line, "ponderhit"))
  {
    ThreadPool->DoPonderHit();
  }
  else if (SameText(line, "Stop"))
  {
    ThreadPool->DoStop();
  }
  else if (SameText(line, "copyfen"))
  {
    DoCopyFEN();
  }
  else if (SameText(line, "test"))
  {}
  else
  {
    TWordList words = SplitWords(line);
    if (words.empty())
      return;
    if (SameText(words[0], "Go"))
      DoGo(words);
    else if (SameText(words[0], "SetOption"))
      DoSetOption(words);
    else if (SameText(words[0], "Position"))
    {
      // A FEN may rebuild the castling tables that search threads read.
      ThreadPool->WaitForIdle();
      DoPosition(words);
    }
  }
}

void TUCI::DoQuit()
{
  fTerminate = true;
}

void TUCI::DoIsReady()
{
  SendCommand("readyok");
}

void TUCI::DoNewGame()
{
  ThreadPool->WaitForIdle();
  ThreadPool->HashTable().Clear();
  ThreadPool->ClearHistory();
  SendCommand("info string New Game");
}

void TUCI::DoCopyFEN()
{
  ThreadPool->Board().CopyFEN();
}

void TUCI::DoPosition(const TWordList& AWords)
{
  TChessBoard& board = ThreadPool->Board();
  std::string fen;
  if (AWords.size() > 1 && SameText(AWords[1], "FEN"))
  {
    for (std::size_t i = 2; i < AWords.size() && !SameText(AWords[i], "moves"); ++i)
      fen += " " + AWords[i];
  }
  else if (AWords.size() > 1 && SameText(AWords[1], "startpos"))
  {
    fen = StartPositionFEN;
    ThreadPool->SetChess960(false);
  }

  if (!TrimLine(fen).empty() && !board.SetFEN(fen))
  {
    // Playing the moves on the old position would give a game the controller never meant.
    SendCommand("info string Invalid FEN: " + std::string(TrimLine(fen)));
    return;
  }
  if (board.CastlingSetup().Chess960())
    ThreadPool->SetChess960(true);

  auto moves = std::find_if(AWords.begin(), AWords.end(), [](const std::string& w) { return SameText(w, "moves"); });
  if (moves == AWords.end())
    return;
  for (auto word = moves + 1; word != AWords.end(); ++word)
  {
    std::uint16_t move = board.GetMove(*word);
    if (!board.IsMoveLegal(move))
    {
      std::string codes;
      for (unsigned char c : *word)
        codes += (codes.empty() ? "#" : ", #") + std::to_string(c);
      SendCommand("info string Last command: " + fLastCommand);
      SendCommand("info string Illegal move in position command: " + *word);
      SendCommand("info string Illegal move length: " + std::to_string(word->size()));
      SendCommand("info string Illegal move index: " + std::to_string(move));
      SendCommand("info string Move String: " + codes);
      SendCommand("info string FEN: " + board.GetFEN());
      SendCommand(std::string("info string Position is valid: ") + (board.Integrity() ? "True" : "False"));
      return;
    }
    board.MakeGameMove(move);
  }
}

namespace {

constexpr int MaxPly = 255;

// A "go" line while its keywords are applied.
struct TGoLine
{
  TThreadPool& Pool;
  const TWordList& Words;
  std::size_t At; // the keyword being applied
  int MaxPerftDepth;
  bool Ponder = false;
  int PerftDepth = 1;

  TTimeControl& Limits() { return Pool.TimeControl(); }
};

struct TGoKeyword
{
  std::string_view Word;
  bool TakesValue;
  // Gets the value word as a saturated number, 0 for a keyword that takes none.
  void (*Apply)(TGoLine& ALine, std::int64_t AValue);
};

// Milliseconds: a negative one (sent after a lag) counts as 0.
std::uint32_t Milliseconds(std::int64_t AValue)
{
  return Saturate<std::uint32_t>(AValue, 0, std::numeric_limits<std::uint32_t>::max());
}

constexpr std::array<TGoKeyword, 13> GoKeywords{{
    {"ponder", false, [](TGoLine& g, std::int64_t) { g.Ponder = true; }},
    {"wtime", true, [](TGoLine& g, std::int64_t v) { g.Limits().SetWhiteTime(Milliseconds(v)); }},
    {"winc", true, [](TGoLine& g, std::int64_t v) { g.Limits().SetWhiteIncrement(Milliseconds(v)); }},
    {"btime", true, [](TGoLine& g, std::int64_t v) { g.Limits().SetBlackTime(Milliseconds(v)); }},
    {"binc", true, [](TGoLine& g, std::int64_t v) { g.Limits().SetBlackIncrement(Milliseconds(v)); }},
    // A negative count means none.
    {"movestogo", true,
     [](TGoLine& g, std::int64_t v) { g.Limits().SetMovesToGo(Saturate<std::uint16_t>(v, 0, 65535)); }},
    {"depth", true, [](TGoLine& g, std::int64_t v) { g.Limits().SetDepth(Saturate<std::uint16_t>(v, 0, MaxPly)); }},
    {"nodes", true,
     [](TGoLine& g, std::int64_t v) { g.Limits().SetNodes(static_cast<std::uint64_t>(std::max<std::int64_t>(v, 0))); }},
    {"mate", true, [](TGoLine& g, std::int64_t v) { g.Limits().SetMate(Saturate<std::uint8_t>(v, 0, 255)); }},
    {"movetime", true, [](TGoLine& g, std::int64_t v) { g.Limits().SetMoveTime(Milliseconds(v)); }},
    {"infinite", false, [](TGoLine& g, std::int64_t) { g.Limits().SetSearchType(stInfinity); }},
    {"perft", true,
     [](TGoLine& g, std::int64_t v) {
       g.PerftDepth = Saturate<int>(v, 1, std::clamp(g.MaxPerftDepth, 1, MaxPly));
       g.Limits().SetDepth(static_cast<std::uint16_t>(g.PerftDepth));
       g.Limits().SetSearchType(stPerft);
     }},
    // The words after it are search moves and are also read as parameters.
    {"searchmoves", false,
     [](TGoLine& g, std::int64_t) {
       const std::size_t count = g.Words.size() - g.At - 1;
       g.Pool.SetSearchMoveList(count);
       for (std::size_t j = 0; j < count; ++j)
         g.Pool.SearchMoveList()[j] = g.Pool.Board().GetMove(g.Words[g.At + 1 + j]);
     }},
}};

const TGoKeyword* FindGoKeyword(std::string_view AWord)
{
  for (const auto& k : GoKeywords)
    if (SameText(AWord, k.Word))
      return &k;
  return nullptr;
}

} // namespace

void TUCI::DoGo(const TWordList& AWords)
{
  TTimeControl& limits = ThreadPool->TimeControl();
  limits.Clear(false);
  ThreadPool->SetSearchMoveList(0);
  // Perft runs only when this line asks for it: a bare "go" after one searches (and ends with
  // "bestmove") instead of counting again.
  if (limits.SearchType() == stPerft)
    limits.SetSearchType(stInfinity);
  TGoLine line{*ThreadPool, AWords, 0, fSettings.MaxPerftDepth};

  std::size_t i = 1;
  while (i < AWords.size())
  {
    const TGoKeyword* keyword = FindGoKeyword(AWords[i]);
    if (!keyword)
    {
      ++i;
      continue;
    }
    std::int64_t v = 0;
    if (keyword->TakesValue)
    {
      // A missing or malformed value leaves its limit alone; a keyword in its place is read as one.
      const bool hasWord = i + 1 < AWords.size();
      if (!hasWord || !ReadSaturated(AWords[i + 1], v))
      {
        SendCommand("info string Invalid value for go " + AWords[i] + ": " +
                    (hasWord ? AWords[i + 1] : std::string("(missing)")));
        i += (hasWord && !FindGoKeyword(AWords[i + 1])) ? 2 : 1;
        continue;
      }
    }
    line.At = i;
    keyword->Apply(line, v);
    i += keyword->TakesValue ? 2 : 1;
  }

  if (limits.SearchType() == stPerft)
  {
    // Perft's board reads the FEN, which may rebuild the castling tables a search reads.
    ThreadPool->WaitForIdle();
    RunPerft(ThreadPool->Board().GetFEN(), line.PerftDepth, true, ThreadPool->Chess960());
    return;
  }
  ThreadPool->StartThinking(line.Ponder);
}
