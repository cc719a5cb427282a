/*
 * Checks that cislo_mm takes only one whole decimal number, written with a comma or a point, and
 * how it maps overflow and the inf and nan words.
 */
#include "tlac/cislo_mm.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(CisloMm, CeleCisloSDesatinnouCiarkouAleboBodkou) {
  struct Pripad {
    const char* text;
    std::optional<double> hodnota;
  };
  // The rejected rows cover padding, units, a thousands separator, hex, a bare sign or point, a
  // dangling exponent and nan with a payload.
  const Pripad pripady[] = {
      {"50,8", 50.8}, {"50.8", 50.8}, {"-50", -50}, {"+50", 50}, {"5e1", 50}, {"5E+1", 50}, {"5e-1", 0.5},
      {".5", 0.5},    {"5.", 5},      {",5", 0.5},  {"0", 0},    {"007", 7},  {"1e400", INFINITY},
      {"1,000.5", {}}, {" 50", {}}, {"50 ", {}}, {"50mm", {}}, {"", {}}, {"+", {}}, {".", {}}, {"e5", {}},
      {"5e", {}}, {"5e+", {}}, {"--5", {}}, {"0x10", {}}, {"nan(1)", {}}, {"in", {}}, {"1..2", {}},
  };
  for (const auto& p : pripady) EXPECT_EQ(cislo_mm(p.text), p.hodnota) << p.text;
}

TEST(CisloMm, NekonecnoANieCislo) {
  EXPECT_EQ(cislo_mm("inf"), INFINITY);
  EXPECT_EQ(cislo_mm("-Infinity"), -INFINITY);
  EXPECT_EQ(cislo_mm("INF"), INFINITY);
  ASSERT_TRUE(cislo_mm("NaN"));
  EXPECT_TRUE(std::isnan(*cislo_mm("NaN")));
  EXPECT_TRUE(std::isnan(*cislo_mm("-nan")));
  // Out-of-range values come from the strtod fallback: 1e-400 rounds to zero and 400 nines to
  // infinity.
  EXPECT_EQ(cislo_mm("1e-400"), 0.0);
  EXPECT_EQ(cislo_mm(std::string(400, '9')), INFINITY);
}

}  // namespace
