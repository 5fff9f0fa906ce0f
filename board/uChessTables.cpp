#include "board/uChessTables.h"

#include <mutex>

#include "board/uChessConstants.h"
#include "board/uChessMagics.h"
#include "board/uChessMoveList.h"
#include "board/uPolyglotHash.h"

void InitChessTables()
{
  static std::once_flag once;
  // The order matters: the move records read the keys and the piece-square tables.
  std::call_once(once, [] {
    InitMagics();
    InitChessConstants();
    InitPolyglotKeys();
    InitMoveTables();
  });
}
