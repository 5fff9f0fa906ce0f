#include "uci/uChessUCI.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

#include "board/uChessBoard.h"
#include "board/uChessPerft.h"
#include "platform/Console.h"
#include "platform/LastResort.h"
#include "search/uChessThreadManager.h"

namespace {

char LowerAscii(char c)
{
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A decimal integer with an optional sign that fits T, the whole word and nothing else.
template <typename T>
bool ReadInteger(std::string_view AWord, T& AValue)
{
  if (!AWord.empty() && AWord.front() == '+')
    AWord.remove_prefix(1);
  if (AWord.empty())
    return false;
  auto [end, error] = std::from_chars(AWord.data(), AWord.data() + AWord.size(), AValue);
  return error == std::errc() && end == AWord.data() + AWord.size();
}

} // namespace

bool SameText(std::string_view a, std::string_view b)
{
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i]))
      return false;
  return true;
}

std::string_view TrimLine(std::string_view line)
{
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!line.empty() && blank(line.front()))
    line.remove_prefix(1);
  while (!line.empty() && blank(line.back()))
    line.remove_suffix(1);
  return line;
}

TWordList SplitWords(std::string_view line)
{
  auto gap = [](char c) { return c == ' ' || c == '\t'; };
  TWordList words;
  std::size_t i = 0;
  while (i < line.size())
  {
    while (i < line.size() && gap(line[i]))
      ++i;
    const std::size_t start = i;
    while (i < line.size() && !gap(line[i]))
      ++i;
    if (i > start)
      words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

TUCI::TUCI() : ThreadPool(std::make_unique<TThreadPool>([](std::string_view line) { SendCommand(line); }))
{
  SendCommand("Quillmane, a chess engine written in C++");
}

TUCI::~TUCI() = default;

void TUCI::SendCommand(std::string_view command)
{
  if (!platform::WriteOutputLine(command))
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
    // identity and options arrive with the option handling
  }
  else if (SameText(line, "IsReady"))
  {
    DoIsReady();
  }
  else if (SameText(line, "uciNewGame"))
  {
    DoNewGame();
  }
  else if (SameText(line, "ponderhit") || SameText(line, "Stop"))
  {
    // no search runs yet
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
    else if (SameText(words[0], "Position"))
      DoPosition(words);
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

void TUCI::DoGo(const TWordList& AWords)
{
  TTimeControl& limits = ThreadPool->TimeControl();
  limits.Clear(false);
  ThreadPool->SetSearchMoveList(0);
  bool ponder = false;

  // Reads the value after a keyword; a missing or malformed one is reported and the keyword skipped.
  auto value = [&](std::size_t i, auto& AResult) {
    if (i + 1 < AWords.size() && ReadInteger(AWords[i + 1], AResult))
      return true;
    SendCommand("info string Invalid value for go " + AWords[i] + ": " +
                (i + 1 < AWords.size() ? AWords[i + 1] : std::string("(missing)")));
    return false;
  };

  std::size_t i = 1;
  while (i < AWords.size())
  {
    const std::string& w = AWords[i];
    std::int32_t v = 0;
    std::int64_t nodes = 0;
    std::size_t taken = 2;
    if (SameText(w, "ponder"))
    {
      ponder = true;
      taken = 1;
    }
    else if (SameText(w, "wtime"))
    {
      if (value(i, v))
        limits.SetWhiteTime(static_cast<std::uint32_t>(v));
    }
    else if (SameText(w, "winc"))
    {
      if (value(i, v))
        limits.SetWhiteIncrement(static_cast<std::uint32_t>(v));
    }
    else if (SameText(w, "btime"))
    {
      if (value(i, v))
        limits.SetBlackTime(static_cast<std::uint32_t>(v));
    }
    else if (SameText(w, "binc"))
    {
      if (value(i, v))
        limits.SetBlackIncrement(static_cast<std::uint32_t>(v));
    }
    else if (SameText(w, "movestogo"))
    {
      if (value(i, v))
        limits.SetMovesToGo(static_cast<std::uint16_t>(v));
    }
    else if (SameText(w, "depth"))
    {
      if (value(i, v))
        limits.SetDepth(static_cast<std::uint16_t>(v));
    }
    else if (SameText(w, "nodes"))
    {
      if (value(i, nodes))
        limits.SetNodes(static_cast<std::uint64_t>(nodes));
    }
    else if (SameText(w, "mate"))
    {
      if (value(i, v))
        limits.SetMate(static_cast<std::uint8_t>(v));
    }
    else if (SameText(w, "movetime"))
    {
      if (value(i, v))
        limits.SetMoveTime(static_cast<std::uint32_t>(v));
    }
    else if (SameText(w, "infinite"))
    {
      limits.SetSearchType(stInfinity);
      taken = 1;
    }
    else if (SameText(w, "perft"))
    {
      if (value(i, v))
      {
        limits.SetDepth(static_cast<std::uint16_t>(v));
        limits.SetSearchType(stPerft);
      }
    }
    else if (SameText(w, "searchmoves"))
    {
      // The words after it are search moves and are also read as parameters.
      ThreadPool->SetSearchMoveList(AWords.size() - i - 1);
      for (std::size_t j = i + 1; j < AWords.size(); ++j)
        ThreadPool->SearchMoveList()[j - i - 1] = ThreadPool->Board().GetMove(AWords[j]);
      taken = 1;
    }
    else
    {
      taken = 1;
    }
    i += taken;
  }

  if (limits.SearchType() == stPerft)
  {
    auto depth = static_cast<std::uint8_t>(std::max<int>(1, limits.Depth()));
    RunPerft(ThreadPool->Board().GetFEN(), depth, true);
    return;
  }
  (void)ponder; // searching arrives with the search threads
}
