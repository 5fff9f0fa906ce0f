#pragma once

#include <string>

namespace platform {

// "#,##0" (decimals 0) and "#,##0.0" (decimals 1; more work the same way, up to 9): rounds halves to
// even, groups thousands. Separators come from the user's LC_NUMERIC locale, "," and "." in the
// C/POSIX locale: 8902 -> "8,902", 0 with one decimal -> "0.0". Not finite: "NAN", "INF", "-INF".
std::string FormatNumber(double value, int decimals);

// "#,##%": as "#,##0" but with no digit at all for a value that rounds to 0, and a plain percent
// sign after it; the value is not scaled: 50 -> "50%", 0 -> "%".
std::string FormatPercent(double value);

// Tests: use these separators instead of the locale's; empty strings go back to the locale.
void SetNumberSeparatorsForTesting(std::string thousands, std::string decimal);

} // namespace platform
