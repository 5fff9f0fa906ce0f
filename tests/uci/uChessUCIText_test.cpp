#include <gtest/gtest.h>

#include "uci/uChessUCIText.h"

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

// Controllers may put any run of spaces and tabs between words; an empty word would end a move list.
TEST(UciText, WordsSplitAtRunsOfSpacesAndTabs)
{
  EXPECT_EQ(SplitWords("go  depth 5"), (TWordList{"go", "depth", "5"}));
  EXPECT_EQ(SplitWords("position startpos moves e2e4\t\te7e5 \t g1f3"),
            (TWordList{"position", "startpos", "moves", "e2e4", "e7e5", "g1f3"}));
  EXPECT_EQ(SplitWords("stop"), (TWordList{"stop"}));
  EXPECT_EQ(SplitWords(" go \t"), (TWordList{"go"}));
  EXPECT_EQ(SplitWords(""), TWordList{});
  EXPECT_EQ(SplitWords("a\rb"), (TWordList{"a\rb"})) << "only spaces and tabs separate";
}

// A number or a name is the word after the first "value"; a book name is the rest of the line.
TEST(UciText, OptionValue)
{
  EXPECT_EQ(ValueWord(SplitWords("setoption name Hash value 64 trailing")), "64");
  EXPECT_EQ(ValueWord(SplitWords("setoption name X VALUE value 3")), "value");
  EXPECT_EQ(ValueWord(SplitWords("setoption name Hash value")), "");
  EXPECT_EQ(ValueWord(SplitWords("setoption name Hash")), "");
  EXPECT_EQ(ValueText("setoption name Opening Book value  my book.bin"), "my book.bin");
  EXPECT_EQ(ValueText("setoption name Opening Book Value\ta  b "), "a  b");
  EXPECT_EQ(ValueText("setoption name Opening Book value"), "");
  EXPECT_EQ(ValueText("setoption name Opening Book valued x"), "");
}
