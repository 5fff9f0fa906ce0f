/*
 * Checks how numbers and percentages become text, first with separators fixed by the test, then
 * with those of a locale. The fixture sets comma and point before each of its tests, so the
 * expected texts do not depend on the user's settings. The locale tests do without the fixture and
 * set the environment in a child process before its first formatting call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <locale.h>
#include <string>

#include "platform/NumberFormat.h"

using platform::FormatNumber;
using platform::FormatPercent;
using platform::SetNumberSeparatorsForTesting;

namespace {

class NumberFormat : public ::testing::Test
{
protected:
  void SetUp() override { SetNumberSeparatorsForTesting(",", "."); }
  void TearDown() override { SetNumberSeparatorsForTesting("", ""); }
};

struct FormatCase
{
  double value;
  int decimals;
  const char* text;
};

// Ties go to the even neighbour: 0.5 gives 0, 1.5 gives 2, 2.5 gives 2. Rounding precedes
// grouping, so 999.5 becomes 1000 and gains a separator. A negative value that rounds to zero
// loses its sign, as -0.4 does. The ties with one decimal use 0.25 and 0.75 because binary
// floating point holds them exactly.
constexpr FormatCase kFormats[] = {
    {0, 0, "0"},
    {0.4, 0, "0"},
    {0.5, 0, "0"},
    {1.5, 0, "2"},
    {2.5, 0, "2"},
    {3.5, 0, "4"},
    {999, 0, "999"},
    {999.5, 0, "1,000"},
    {1000, 0, "1,000"},
    {8902, 0, "8,902"},
    {197281, 0, "197,281"},
    {1234567.0, 0, "1,234,567"},
    {119060324, 0, "119,060,324"},
    {-1234.0, 0, "-1,234"},
    {-0.4, 0, "0"},
    {-2.5, 0, "-2"},
    {18446744073709551616.0, 0, "18,446,744,073,709,551,616"},
    {0, 1, "0.0"},
    {12, 1, "12.0"},
    {0.25, 1, "0.2"},
    {0.75, 1, "0.8"},
    {1234.25, 1, "1,234.2"},
    {999999.96, 1, "1,000,000.0"},
    {-0.04, 1, "0.0"},
    {NAN, 0, "NAN"},
    {INFINITY, 1, "INF"},
    {-INFINITY, 0, "-INF"},
};

} // namespace

TEST_F(NumberFormat, GroupsAndRoundsHalfToEven)
{
  for (const FormatCase& c : kFormats)
    EXPECT_EQ(FormatNumber(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
}

// The value is already in percent and is not scaled. What counts is the rounded number: 0.4 rounds
// to 0 and leaves the bare sign, while 2.5 rounds to 2.
TEST_F(NumberFormat, PercentHasNoDigitForZero)
{
  EXPECT_EQ(FormatPercent(50), "50%");
  EXPECT_EQ(FormatPercent(200), "200%");
  EXPECT_EQ(FormatPercent(0), "%");
  EXPECT_EQ(FormatPercent(0.4), "%");
  EXPECT_EQ(FormatPercent(2.5), "2%");
  EXPECT_EQ(FormatPercent(1234), "1,234%");
}

TEST_F(NumberFormat, UsesGivenSeparators)
{
  SetNumberSeparatorsForTesting(".", ",");
  EXPECT_EQ(FormatNumber(1234567, 0), "1.234.567");
  EXPECT_EQ(FormatNumber(1234.5, 1), "1.234,5");
  EXPECT_EQ(FormatNumber(0, 1), "0,0");
  // This narrow space takes three bytes in UTF-8, so a separator has to be handled as a string,
  // not as a single char.
  SetNumberSeparatorsForTesting("\u202f", ",");
  EXPECT_EQ(FormatNumber(8902, 0), "8\u202f902");
}

// The separators are read once per process, so each locale gets a fresh process.
TEST(NumberFormatLocaleDeathTest, CLocaleFallsBackToCommaAndPoint)
{
  // This style starts the test binary anew for the child. A plain fork would inherit separators
  // that an earlier test had already caused to be read.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("LC_ALL", "C", 1);
        const bool ok = FormatNumber(8902, 0) == "8,902" && FormatNumber(0, 1) == "0.0";
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A German locale, generated for the test when the machine has none installed.
TEST(NumberFormatLocaleDeathTest, UserLocaleSeparators)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The death test's child runs this body again; it finds the folder made by its parent.
  const char* made = std::getenv("QUILL_TEST_LOCPATH");
  std::string folder = made != nullptr ? made : "";
  // Only probes whether the locale is installed; the object itself is not used.
  locale_t german = ::newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
  if (german != static_cast<locale_t>(0))
  {
    ::freelocale(german);
  }
  else if (folder.empty())
  {
    if (!std::filesystem::exists("/usr/share/i18n/locales/de_DE"))
      GTEST_SKIP() << "no de_DE locale and no locale sources";
    char pattern[] = "/tmp/quill-locale-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
    const std::string command = "localedef -i de_DE -f UTF-8 " + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
    [[maybe_unused]] const int rc = std::system(command.c_str());
    // The generated file decides, not the exit status of localedef, which can be nonzero for mere
    // warnings.
    if (!std::filesystem::exists(folder + "/de_DE.UTF-8/LC_NUMERIC"))
    {
      std::filesystem::remove_all(folder);
      GTEST_SKIP() << "could not generate de_DE.UTF-8";
    }
    ::setenv("QUILL_TEST_LOCPATH", folder.c_str(), 1);
  }
  // LOCPATH leads the C library to the generated locale, and LC_ALL has to go because it overrides
  // LC_NUMERIC. Were the process locale German too, atof("1.5") would stop at the point and give
  // 1.
  EXPECT_EXIT(
      {
        if (!folder.empty())
          ::setenv("LOCPATH", folder.c_str(), 1);
        ::unsetenv("LC_ALL");
        ::setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
        const bool ok = FormatNumber(1234567, 0) == "1.234.567" && FormatNumber(1234.5, 1) == "1.234,5" &&
                        FormatNumber(0, 1) == "0,0";
        // The process's own locale stays "C": nothing else reads numbers differently.
        const bool untouched = std::atof("1.5") == 1.5;
        std::_Exit(ok && untouched ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // Only the process that made the folder removes it; in the child, made is set. With an installed
  // locale, folder is empty and there is nothing to delete.
  if (made == nullptr && !folder.empty())
  {
    ::unsetenv("QUILL_TEST_LOCPATH");
    std::filesystem::remove_all(folder);
  }
}
