#include "platform/NumberFormat.h"

#include <cmath>
#include <cstdio>
#include <langinfo.h>
#include <locale.h>
#include <mutex>

namespace platform {

namespace {

struct TSeparators
{
  std::string Thousands;
  std::string Decimal;
};

// Asks the user's locale without setlocale(), which would change how the rest of the program reads
// numbers. The C locale has no thousands separator; "," is what the engine's output expects there.
TSeparators LocaleSeparators()
{
  TSeparators result{",", "."};
  locale_t numeric = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (numeric == static_cast<locale_t>(0))
    return result;
  const char* thousands = ::nl_langinfo_l(THOUSEP, numeric);
  const char* decimal = ::nl_langinfo_l(RADIXCHAR, numeric);
  if (thousands != nullptr && *thousands != '\0')
    result.Thousands = thousands;
  if (decimal != nullptr && *decimal != '\0')
    result.Decimal = decimal;
  ::freelocale(numeric);
  return result;
}

std::mutex gOverrideLock;
bool gOverridden = false;
TSeparators gOverride;

TSeparators Separators()
{
  {
    std::lock_guard<std::mutex> guard(gOverrideLock);
    if (gOverridden)
      return gOverride;
  }
  static const TSeparators fromLocale = LocaleSeparators();
  return fromLocale;
}

// Digits of value * 10^decimals rounded half to even, without sign; "" for an exact 0 when
// dropZero. The default rounding mode is round-to-nearest-even, which nearbyint follows.
std::string Format(double value, int decimals, bool dropZero)
{
  if (std::isnan(value))
    return "NAN";
  if (std::isinf(value))
    return value < 0 ? "-INF" : "INF";
  if (decimals < 0)
    decimals = 0;
  if (decimals > 9)
    decimals = 9;
  const double scaled = std::nearbyint(value * std::pow(10.0, decimals));
  if (std::isinf(scaled))
    return scaled < 0 ? "-INF" : "INF";

  char digits[400];
  std::snprintf(digits, sizeof digits, "%.0f", std::fabs(scaled));
  std::string text(digits);
  if (dropZero && scaled == 0)
    return {};
  // Room for the leading "0" of "0.5" and the like.
  if (text.size() <= static_cast<std::size_t>(decimals))
    text.insert(0, static_cast<std::size_t>(decimals) + 1 - text.size(), '0');

  const TSeparators separators = Separators();
  const std::size_t integerDigits = text.size() - static_cast<std::size_t>(decimals);
  std::string result;
  // A value that rounds to zero shows no minus sign.
  if (scaled < 0)
    result += '-';
  for (std::size_t i = 0; i < integerDigits; ++i)
  {
    if (i > 0 && (integerDigits - i) % 3 == 0)
      result += separators.Thousands;
    result += text[i];
  }
  if (decimals > 0)
  {
    result += separators.Decimal;
    result.append(text, integerDigits, std::string::npos);
  }
  return result;
}

} // namespace

std::string FormatNumber(double value, int decimals)
{
  return Format(value, decimals, false);
}

std::string FormatPercent(double value)
{
  return Format(value, 0, true) + "%";
}

void SetNumberSeparatorsForTesting(std::string thousands, std::string decimal)
{
  std::lock_guard<std::mutex> guard(gOverrideLock);
  gOverridden = !thousands.empty() || !decimal.empty();
  gOverride = {std::move(thousands), std::move(decimal)};
}

} // namespace platform
