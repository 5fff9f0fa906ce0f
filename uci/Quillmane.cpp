#include "board/uChessTables.h"

int main()
{
  InitChessTables();
  return 0;
}
