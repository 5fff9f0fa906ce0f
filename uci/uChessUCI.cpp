#include "uci/uChessUCI.h"

#include "platform/Console.h"
#include "platform/LastResort.h"

namespace {

char LowerAscii(char c)
{
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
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
  TWordList words;
  std::size_t start = 0;
  while (true) {
    std::size_t space = line.find(' ', start);
    if (space == std::string_view::npos) {
      words.emplace_back(line.substr(start));
      return words;
    }
    words.emplace_back(line.substr(start, space - start));
    start = space + 1;
  }
}

TUCI::TUCI()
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
  while (!fTerminate) {
    std::ptrdiff_t n = platform::ReadInput(InputBuffer.data(), InputBuffer.size());
    // End of input (or a dead pipe) ends the engine like "quit", rather than spinning on reads.
    if (n <= 0) {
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
  for (std::size_t in = from; in < fPending.size(); ++in) {
    if (fPending[in] == '\r' && in + 1 < fPending.size() && fPending[in + 1] == '\n')
      continue;
    fPending[out++] = fPending[in];
  }
  fPending.resize(out);

  std::size_t start = 0;
  for (std::size_t lf = fPending.find('\n'); lf != std::string::npos; lf = fPending.find('\n', start)) {
    std::string_view line(fPending.data() + start, lf - start);
    start = lf + 1;
    if (fDiscardingLine) {
      fDiscardingLine = false;
      continue;
    }
    ProcessCommand(TrimLine(line));
    if (fTerminate)
      return;
  }
  fPending.erase(0, start);

  if (fPending.size() > MaxPendingLine) {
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

  if (SameText(line, "Quit")) {
    DoQuit();
  } else if (SameText(line, "UCI")) {
    // identity and options arrive with the option handling
  } else if (SameText(line, "IsReady")) {
    DoIsReady();
  } else if (SameText(line, "uciNewGame")) {
    DoNewGame();
  } else if (SameText(line, "ponderhit") || SameText(line, "Stop")) {
    // no search runs yet
  } else if (SameText(line, "copyfen")) {
    DoCopyFEN();
  } else if (SameText(line, "test")) {
  }
  // "go", "setoption" and "position" are matched by their first word once their handlers exist.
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
}
