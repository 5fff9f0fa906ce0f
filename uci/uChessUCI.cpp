#include "uci/uChessUCI.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>

#include "board/uChessBoard.h"
#include "board/uChessPerft.h"
#include "platform/Console.h"
#include "platform/LastResort.h"
#include "platform/Memory.h"
#include "platform/NumberFormat.h"
#include "platform/Processors.h"
#include "search/uChessThreadManager.h"

std::uint64_t GetMaxHashSizeMB()
{
  const std::uint64_t half = platform::TotalPhysicalMemory() >> 21;
  // A system that does not tell its memory still gets the default size.
  return half >= 2 ? half : 256;
}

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

template <typename T>
T Saturate(std::int64_t AValue, std::int64_t ALow, std::int64_t AHigh)
{
  return static_cast<T>(std::clamp(AValue, ALow, AHigh));
}

std::string BoolText(bool AValue)
{
  return AValue ? "True" : "False";
}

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

std::uint64_t TUCI::MaxHashMB() const
{
  return fSettings.MaxHashMB ? fSettings.MaxHashMB : GetMaxHashSizeMB();
}

void TUCI::DoUCI()
{
  // The table is resized below.
  ThreadPool->WaitForIdle();
  const std::uint64_t maxHash = std::max<std::uint64_t>(MaxHashMB(), 2);
  TPolyglotOpeningBook& book = ThreadPool->OpeningBook();
  SendCommand("id name Quillmane 1.01");
  SendCommand("id author Tobin Ashgrove");
  SendCommand("option name Hash type spin default " + std::to_string(std::min<std::uint64_t>(256, maxHash)) +
              " min 2 max " + std::to_string(maxHash));
  // A machine that cannot hold the default keeps the table it has.
  ThreadPool->HashTable().SetSize(std::min<std::uint64_t>(256, maxHash));
  SendCommand("option name Hash Buckets type combo default 2 var 1 var 2 var 4 var 8 var 16");
  ThreadPool->HashTable().SetBuckets(2);
  SendCommand("option name UCI_Chess960 type check default false");
  SendCommand("option name UCI_ShowCurrLine type check default false");
  SendCommand("option name UCI_ShowRefutations type check default false");
  if (!book.OpeningBooks().empty())
  {
    SendCommand("option name OwnBook type check default false");
    SendCommand("option name Opening Book type combo " + book.uciBookOptions());
    SendCommand("option name Opening Book Randomness type spin default 50 min 0 max 100");
    SendCommand("option name In-Memory Opening Book type check default true");
  }
  SendCommand("option name Ponder type check default false");
  SendCommand("option name Threads type spin default 1 min 1 max " +
              std::to_string(std::max(1, platform::LogicalProcessorCount())));
  SendCommand("option name MultiPV type spin default 1 min 1 max 256");
  SendCommand("option name Move Overhead type spin default 10 min 0 max 5000");
  SendCommand("uciok");
}

namespace {

// What an option row may change or write to.
struct TOptionTarget
{
  TThreadPool& Pool;
  std::uint64_t MaxHashMB;
  const TUCI& Front;
};

enum class TOptionRead
{
  Number,  // a whole number, saturating
  Boolean, // a number (0 false) or true / false
  Name     // the rest of the line, which may hold spaces
};

struct TOptionValue
{
  std::int64_t Number = 0;
  bool Boolean = false;
  std::string Name;
};

// A word of the option's name at its fixed place in the line.
struct TOptionWord
{
  std::size_t Place;
  std::string_view Text;
};

struct TOptionRow
{
  std::size_t MinWords;
  std::array<TOptionWord, 2> Names; // a word with an empty text is not looked at
  std::string_view Option;          // as the "Invalid value" reply names it
  TOptionRead Read;
  bool (*Accepts)(std::int64_t); // the numbers it takes; nullptr for every one
  bool WaitsForIdle;             // search threads read what it changes: a running search ends first
  // Applies the value and gives the acknowledgement.
  std::string (*Apply)(const TOptionTarget& ATarget, const TOptionValue& AValue);
};

std::string ApplyMoveOverhead(const TOptionTarget& t, const TOptionValue& v)
{
  t.Pool.TimeControl().SetMoveOverhead(Saturate<std::uint32_t>(v.Number, 0, 5000));
  return "info string Move overhead set to " + std::to_string(t.Pool.TimeControl().MoveOverhead()) + " ms";
}

std::string ApplyHash(const TOptionTarget& t, const TOptionValue& v)
{
  const auto megabytes =
      Saturate<std::uint64_t>(v.Number, 2, static_cast<std::int64_t>(std::max<std::uint64_t>(t.MaxHashMB, 2)));
  // A size that cannot be had keeps the old table; the reply tells the size in use.
  t.Pool.HashTable().SetSize(megabytes);
  return "info string Hash Table set to " + std::to_string(t.Pool.HashTable().Size()) + " MB";
}

bool IsBucketCount(std::int64_t v)
{
  return v == 1 || v == 2 || v == 4 || v == 8 || v == 16;
}

std::string ApplyHashBuckets(const TOptionTarget& t, const TOptionValue& v)
{
  t.Pool.HashTable().SetBuckets(static_cast<std::uint8_t>(v.Number));
  return "info string Hash buckets set to " + std::to_string(t.Pool.HashTable().Buckets());
}

std::string ApplyOwnBook(const TOptionTarget& t, const TOptionValue& v)
{
  t.Pool.SetOwnBook(v.Boolean);
  return "info string Use own opening book set to " + BoolText(t.Pool.OwnBook());
}

std::string ApplyBookRandomness(const TOptionTarget& t, const TOptionValue& v)
{
  TPolyglotOpeningBook& book = t.Pool.OpeningBook();
  book.SetRandomness(static_cast<double>(Saturate<int>(v.Number, -1000000, 1000000)) / 100.0);
  return "info string Opening book randomness set to " + platform::FormatPercent(book.Randomness() * 100.0);
}

std::string ApplyBookInMemory(const TOptionTarget& t, const TOptionValue& v)
{
  TPolyglotOpeningBook& book = t.Pool.OpeningBook();
  const bool wasOpen = book.IsOpen();
  book.SetInMemory(v.Boolean);
  if (wasOpen && !book.IsOpen())
    t.Front.SendCommand("info string Opening book could not be read, no book is open");
  return "info string Opening book loaded into memory is " + BoolText(book.InMemory());
}

// Only a name from the scanned list, so the option never opens a file outside the book folder.
std::string ApplyOpeningBook(const TOptionTarget& t, const TOptionValue& v)
{
  TPolyglotOpeningBook& book = t.Pool.OpeningBook();
  const std::string& name = v.Name;
  const bool listed = name.find('/') == std::string::npos && name.find("..") == std::string::npos &&
                      std::any_of(book.OpeningBooks().begin(), book.OpeningBooks().end(),
                                  [&](const TPolyglotBookFile& f) { return f.FileName == name; });
  if (!listed)
    return "info string Opening book not found: " + name;
  if (!book.SetOpeningBook(book.Folder() + name))
    return "info string Opening book could not be read: " + name;
  return "info string Opening book set to " + name;
}

// The pool waits for the threads it removes.
std::string ApplyThreads(const TOptionTarget& t, const TOptionValue& v)
{
  t.Pool.SetCount(Saturate<int>(v.Number, 0, 1 << 20));
  return "info string Number of threads set to " + std::to_string(t.Pool.Count());
}

std::string ApplyMultiPV(const TOptionTarget& t, const TOptionValue& v)
{
  t.Pool.SetpvCount(Saturate<int>(v.Number, 0, 1 << 20));
  return "info string Number of multi-pv lines set to " + std::to_string(t.Pool.pvCount());
}

std::string ApplyChess960(const TOptionTarget& t, const TOptionValue& v)
{
  t.Pool.SetChess960Option(v.Boolean);
  return "info string Chess960 game is set to " + BoolText(v.Boolean);
}

std::string ApplyShowCurrentLine(const TOptionTarget& t, const TOptionValue& v)
{
  t.Pool.SetShowCurrentLine(v.Boolean);
  return "info string Show current line of thinking is set to " + BoolText(v.Boolean);
}

std::string ApplyShowRefutations(const TOptionTarget& t, const TOptionValue& v)
{
  t.Pool.SetShowRefutations(v.Boolean);
  return "info string Show refutations is set to " + BoolText(v.Boolean);
}

using enum TOptionRead;

// Tried in this order; the first row whose words all match takes the line, so "Hash" needs "value" as its
// next word, and "Opening Book" comes after "Opening Book Randomness", which begins with it.
// Columns: least words, name words, name in replies, value, numbers taken, waits for idle, apply.
constexpr std::array<TOptionRow, 12> OptionRows{{
    {6, {{{2, "Move"}, {3, "Overhead"}}}, "Move Overhead", Number, nullptr, false, ApplyMoveOverhead},
    {5, {{{2, "Hash"}, {3, "value"}}}, "Hash", Number, nullptr, true, ApplyHash},
    {6, {{{2, "Hash"}, {3, "Buckets"}}}, "Hash Buckets", Number, IsBucketCount, true, ApplyHashBuckets},
    {5, {{{2, "OwnBook"}, {}}}, "OwnBook", Boolean, nullptr, true, ApplyOwnBook},
    {6, {{{4, "Randomness"}, {}}}, "Opening Book Randomness", Number, nullptr, true, ApplyBookRandomness},
    {6, {{{2, "In-Memory"}, {}}}, "In-Memory Opening Book", Boolean, nullptr, true, ApplyBookInMemory},
    {5, {{{2, "Opening"}, {3, "Book"}}}, "Opening Book", Name, nullptr, true, ApplyOpeningBook},
    {5, {{{2, "Threads"}, {}}}, "Threads", Number, nullptr, false, ApplyThreads},
    {5, {{{2, "MultiPV"}, {}}}, "MultiPV", Number, nullptr, false, ApplyMultiPV},
    {5, {{{2, "UCI_Chess960"}, {}}}, "UCI_Chess960", Boolean, nullptr, false, ApplyChess960},
    {5, {{{2, "UCI_ShowCurrLine"}, {}}}, "UCI_ShowCurrLine", Boolean, nullptr, false, ApplyShowCurrentLine},
    {5, {{{2, "UCI_ShowRefutations"}, {}}}, "UCI_ShowRefutations", Boolean, nullptr, false, ApplyShowRefutations},
}};

const TOptionRow* FindOptionRow(const TWordList& AWords)
{
  auto names = [&](const TOptionRow& row) {
    return AWords.size() >= row.MinWords && std::all_of(row.Names.begin(), row.Names.end(), [&](const TOptionWord& w) {
             return w.Text.empty() || (w.Place < AWords.size() && SameText(AWords[w.Place], w.Text));
           });
  };
  const auto row = std::find_if(OptionRows.begin(), OptionRows.end(), names);
  return row == OptionRows.end() ? nullptr : &*row;
}

} // namespace

void TUCI::DoSetOption(const TWordList& AWords)
{
  // Every row needs a value; a line without one is no option line.
  const std::string word(ValueWord(AWords));
  if (word.empty())
    return;
  const TOptionRow* row = FindOptionRow(AWords);
  if (!row)
    return;
  TOptionValue value;
  bool read = true;
  switch (row->Read)
  {
    case TOptionRead::Number:
      read = ReadSaturated(word, value.Number) && (!row->Accepts || row->Accepts(value.Number));
      break;
    case TOptionRead::Boolean: read = ReadBoolean(word, value.Boolean); break;
    case TOptionRead::Name: value.Name = ValueText(fLastCommand); break;
  }
  if (!read)
  {
    SendCommand("info string Invalid value for " + std::string(row->Option) + ": " + word);
    return;
  }
  if (row->WaitsForIdle)
    ThreadPool->WaitForIdle();
  const TOptionTarget target{*ThreadPool, MaxHashMB(), *this};
  SendCommand(row->Apply(target, value));
}
