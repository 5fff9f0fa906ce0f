/*
 * Sets up the chess tables once, before the registered tests run.
 */
#include <gtest/gtest.h>

#include "board/uChessTables.h"

int main(int argc, char** argv)
{
  InitChessTables();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
