#include "search/uChessHashTable.h"

THashTable::THashTable(std::uint64_t AMegabytes)
{
  (void)AMegabytes;
}
