#include "board/uChessMoveList.h"

#include <string>

#include "platform/Clipboard.h"

// The unit's start-up and the move list's clipboard copy; the table, the lookups and the castling setup
// have files of their own.

void InitMoveTables()
{
  BuildMoveRecords();
  BuildMoveLookups();
  SetCastlingMasks(0, 4, 7);
}

void TMoveList::CopyToClipboard() const
{
  std::string text;
  for (int i = 0; i < Count; ++i)
  {
    text += MoveText(Move[i]);
    text += '\r';
  }
  for (char& c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  platform::CopyTextToClipboard(text);
}
