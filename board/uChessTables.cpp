#include "board/uChessTables.h"

#include <mutex>

void InitChessTables()
{
  static std::once_flag once;
  std::call_once(once, [] {});
}
