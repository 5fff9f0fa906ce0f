/*
 * Checks the front end's text helpers on literal strings, without an engine or thread pool: case
 * folding stops at ASCII letters, and trimming strips control codes as well as blanks, but only at
 * the ends.
 */
#include <gtest/gtest.h>

#include "uci/uChessUCI.h"

TEST(UciText, SameTextFoldsOnlyAsciiLetters)
{
  EXPECT_TRUE(SameText("IsReady", "isready"));
  EXPECT_TRUE(SameText("uciNewGame", "UCINEWGAME"));
  EXPECT_FALSE(SameText("isready", "isready "));
  EXPECT_FALSE(SameText("\xC4", "\xE4")); // Latin-1 letters are not folded
  EXPECT_FALSE(SameText("[", "{"));
}

TEST(UciText, TrimRemovesControlCodesAndSpaces)
{
  EXPECT_EQ(TrimLine(" \t\r\x01go\x1f "), "go");
  EXPECT_EQ(TrimLine("\r\n\t "), "");
  EXPECT_EQ(TrimLine("a b"), "a b");
}

TEST(UciText, WordsSplitAtSingleSpaces)
{
  EXPECT_EQ(SplitWords("go  depth 5"), (TWordList{"go", "", "depth", "5"}));
  EXPECT_EQ(SplitWords("stop"), (TWordList{"stop"}));
  EXPECT_EQ(SplitWords("go "), (TWordList{"go", ""}));
}
