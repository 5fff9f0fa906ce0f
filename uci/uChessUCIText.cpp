/*
 * Turns command text into words, numbers, Booleans and option values. One word scanner feeds both
 * the word list and the search for the rest of a line after "value", so the two agree on where
 * words end. Keywords are matched through one case-blind comparison, and the Boolean reader tries
 * the number reader first.
 */
#include "uci/uChessUCIText.h"

#include <algorithm>
#include <limits>

namespace {

char LowerAscii(char c)
{
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The word that starts at or after AAt, with AAt moved past it; empty at the end of the line. Any run
// of spaces and tabs separates two words.
std::string_view NextWord(std::string_view ALine, std::size_t& AAt)
{
  auto gap = [](char c) { return c == ' ' || c == '\t'; };
  while (AAt < ALine.size() && gap(ALine[AAt]))
    ++AAt;
  const std::size_t start = AAt;
  while (AAt < ALine.size() && !gap(ALine[AAt]))
    ++AAt;
  // At the end of the line start equals the size, which substr accepts, so the result is empty and
  // stops the callers' loops.
  return ALine.substr(start, AAt - start);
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
  // The cast keeps bytes above 127 from counting as negative, and so as blank, where char is
  // signed.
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
  std::size_t at = 0;
  for (std::string_view word = NextWord(line, at); !word.empty(); word = NextWord(line, at))
    words.emplace_back(word);
  return words;
}

bool ReadSaturated(std::string_view AWord, std::int64_t& AValue)
{
  bool negative = false;
  if (!AWord.empty() && (AWord.front() == '+' || AWord.front() == '-'))
  {
    negative = AWord.front() == '-';
    AWord.remove_prefix(1);
  }
  if (AWord.empty())
    return false;
  // The magnitude of the lowest 64-bit value, one more than the highest.
  constexpr std::uint64_t Limit = std::uint64_t{1} << 63;
  std::uint64_t magnitude = 0;
  for (char c : AWord)
  {
    if (c < '0' || c > '9')
      return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Testing before multiplying avoids wraparound: after 922337203685477580, a digit 8 gives
    // exactly Limit, while 9 is capped to it. Once at Limit, further digits leave it there, yet
    // are still checked.
    magnitude = magnitude > (Limit - digit) / 10 ? Limit : magnitude * 10 + digit;
  }
  if (negative)
    AValue = magnitude >= Limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
  else
    AValue = magnitude >= Limit ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(magnitude);
  return true;
}

bool ReadBoolean(std::string_view AWord, bool& AValue)
{
  std::int64_t number = 0;
  if (ReadSaturated(AWord, number))
    AValue = number != 0;
  else if (SameText(AWord, "true"))
    AValue = true;
  else if (SameText(AWord, "false"))
    AValue = false;
  else
    return false;
  return true;
}

std::string_view ValueWord(const TWordList& AWords)
{
  const auto at = std::find_if(AWords.begin(), AWords.end(), [](const std::string& w) { return SameText(w, "value"); });
  // The view points into AWords and is valid only while that list is alive and unchanged.
  return at == AWords.end() || at + 1 == AWords.end() ? std::string_view() : std::string_view(*(at + 1));
}

std::string ValueText(std::string_view ALine)
{
  std::size_t at = 0;
  for (std::string_view word = NextWord(ALine, at); !word.empty(); word = NextWord(ALine, at))
    if (SameText(word, "value"))
      return std::string(TrimLine(ALine.substr(at)));
  return {};
}
