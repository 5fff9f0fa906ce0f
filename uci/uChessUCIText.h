#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The readers of the controller's text: lines, words, numbers, Booleans and option values.

using TWordList = std::vector<std::string>;

// Compares ignoring the case of a..z only; every other byte must match exactly.
bool SameText(std::string_view a, std::string_view b);
// Removes every character with a code of 32 or below from both ends.
std::string_view TrimLine(std::string_view line);
// The words of a command: any run of spaces and tabs separates two, so no word is empty.
TWordList SplitWords(std::string_view line);

// A decimal integer with an optional sign, the whole word: values past the 64-bit range saturate.
// False for anything else (the value is then untouched).
bool ReadSaturated(std::string_view AWord, std::int64_t& AValue);
// A Boolean option value: a number (0 false, else true) or true / false in any case.
bool ReadBoolean(std::string_view AWord, bool& AValue);

// A number as read, brought into the range of the field that takes it.
template <typename T>
T Saturate(std::int64_t AValue, std::int64_t ALow, std::int64_t AHigh)
{
  return static_cast<T>(std::clamp(AValue, ALow, AHigh));
}

// The word after the first word "value" of a command; empty when there is none.
std::string_view ValueWord(const TWordList& AWords);
// The text after the first word "value" of a line, trimmed: the rest of the line, so a name may hold
// spaces. Empty when there is none.
std::string ValueText(std::string_view ALine);
