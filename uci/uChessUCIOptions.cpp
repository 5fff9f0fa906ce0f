#include "uci/uChessUCI.h"

#include <algorithm>
#include <array>
#include <string>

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

std::string BoolText(bool AValue)
{
  return AValue ? "True" : "False";
}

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
