/*
 * Rounds and clamps millimetre values into the integer ranges the spooler side takes, with NaN
 * mapped to 0 before any cast.
 */
#include "tlac/rozmery.h"

#include <cmath>
#include <limits>

std::int32_t zaokruhli_na_int32(double hodnota) {
  if (std::isnan(hodnota)) return 0;
  const double r = std::round(hodnota);
  // Out-of-range values are clamped before the cast, because converting a double outside int32's
  // range is undefined behaviour.
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

// For example, 104 mm at 203 dpi gives 104 / 25.4 × 203 = 831.18, which rounds to 831 dots.
std::int32_t mm_na_body(double mm, std::int32_t dpi) { return zaokruhli_na_int32(mm / 25.4 * dpi); }

std::uint32_t desatiny_mm_papiera(double mm) {
  const double desatiny = mm * 10;
  if (std::isnan(desatiny)) return 0;
  const double r = std::round(desatiny);
  // Any value below 1 mm, including −infinity, becomes 10 tenths.
  if (r < 10) return 10;
  if (r > 32000) return 32000;
  return static_cast<std::uint32_t>(r);
}
