/*
 * Checks the rounding helpers of rozmery.h against hand-worked values, including infinities, NaN
 * and the int32 limits. It then checks `zdrojovy_bod` and `NatiahnutaStrana` from natiahnutie.h.
 * The last test compares every device dot of a stretched row with what the per-dot mapping
 * predicts, for several target rectangles.
 */
#include "tlac/rozmery.h"

#include <gtest/gtest.h>

#include <limits>

#include "tlac/natiahnutie.h"

namespace {

const double INF = std::numeric_limits<double>::infinity();
const double NAN_ = std::numeric_limits<double>::quiet_NaN();

TEST(Rozmery, PolovicaOdNuly) {
  struct Pripad {
    double hodnota;
    std::int32_t vysledok;
  };
  // `-2147483647 - 1` stands for int32's minimum, because the literal 2147483648 does not fit in
  // int.
  const Pripad pripady[] = {
      {0.5, 1}, {1.5, 2}, {2.5, 3}, {-0.5, -1}, {-2.5, -3}, {0.49, 0}, {-0.49, 0},
      {INF, 2147483647}, {-INF, -2147483647 - 1}, {NAN_, 0}, {3e9, 2147483647}, {-3e9, -2147483647 - 1},
  };
  for (const auto& p : pripady) EXPECT_EQ(zaokruhli_na_int32(p.hodnota), p.vysledok) << p.hodnota;
}

TEST(Rozmery, MilimetreNaBody) {
  EXPECT_EQ(mm_na_body(104, 203), 831);  // 831.18
  EXPECT_EQ(mm_na_body(1, 203), 8);
  EXPECT_EQ(mm_na_body(150, 600), 3543);
  EXPECT_EQ(mm_na_body(-104, 203), -831);
  EXPECT_EQ(mm_na_body(INF, 203), 2147483647);
  EXPECT_EQ(mm_na_body(NAN_, 203), 0);
}

TEST(Rozmery, DesatinyPapiera) {
  struct Pripad {
    double mm;
    std::uint32_t desatiny;
  };
  // 104.04 mm gives 1040 tenths and 104.05 mm gives 1041 (half away from zero). Sizes over 3.2 m,
  // and +infinity, clamp to 32000, and NaN gives 0.
  const Pripad pripady[] = {{104.04, 1040}, {104.05, 1041}, {0.5, 10}, {5000, 32000}, {3200, 32000},
                            {1, 10},        {INF, 32000},   {-INF, 10}, {-7, 10},    {NAN_, 0}};
  for (const auto& p : pripady) EXPECT_EQ(desatiny_mm_papiera(p.mm), p.desatiny) << p.mm;
}

TEST(Natiahnutie, BodPodStredom) {
  struct Pripad {
    std::int64_t d, zaciatok, rozmer;
    std::uint32_t zdroj;
    std::int64_t bod;
  };
  // A dot outside the target rectangle, or a rectangle with zero size or a zero source size, maps
  // to −1. A negative target size mirrors the mapping. The last case checks that int64 arithmetic
  // near the 32-bit limits gives 2147483653 without wrapping.
  const Pripad pripady[] = {
      {0, 0, 4, 2, 0},   {1, 0, 4, 2, 0},   {2, 0, 4, 2, 1},  {3, 0, 4, 2, 1}, {4, 0, 4, 2, -1},
      {-1, 0, 4, 2, -1}, {0, 0, 3, 2, 0},   {1, 0, 3, 2, 1},  {2, 0, 3, 2, 1},  // 3 dots over 2: centre rule
      {0, 0, 1, 5, 2},                                                          // shrink takes the middle
      {3, 4, -4, 2, 0},  {0, 4, -4, 2, 1},  {4, 4, -4, 2, -1},                  // mirrored
      {0, 0, 0, 2, -1},  {0, 0, 5, 0, -1},
      {5, -2147483648ll, 4294967295ll, 4294967295u, 2147483653ll},  // no overflow at the limits
  };
  for (const auto& p : pripady)
    EXPECT_EQ(zdrojovy_bod(p.d, p.zaciatok, p.rozmer, p.zdroj), p.bod) << p.d << " " << p.zaciatok << " " << p.rozmer;
}

}  // namespace

namespace {

// Every device dot against the centre rule, for rectangles that take the fast
// byte copy (same width, byte-aligned) and those that do not.
TEST(Natiahnutie, RiadkyZodpovedajuBoduPodStredom) {
  // A 21-dot-wide source page uses 3 bytes per row (24 bits), so 5 rows take 15 bytes.
  BitovaStrana strana{21, 5, {}};
  std::uint32_t stav = 12345;
  for (std::size_t i = 0; i < 3 * 5; ++i) {
    // A fixed-seed linear congruential step gives the same pseudo-random bits on every run. This
    // includes the 3 padding bits of each row, which must never reach the output.
    stav = stav * 1103515245 + 12345;
    strana.bity.push_back(static_cast<std::uint8_t>(stav >> 16));  // padding bits set on purpose
  }
  const std::int64_t sirkaStrany = 37, vyskaStrany = 9;
  // The targets mix offsets that are multiples of 8 at the source width with unaligned, scaled,
  // mirrored and partly off-page ones.
  const Obdlznik ciele[] = {{0, 0, 21, 5},  {8, 1, 21, 5},  {-8, -1, 21, 5}, {24, 2, 21, 5}, {32, 0, 21, 5},
                            {3, 0, 21, 5},  {0, 0, 42, 9},  {5, 2, -21, 5},  {30, 1, -30, -7}, {-3, 0, 10, 3}};
  for (const Obdlznik& c : ciele) {
    NatiahnutaStrana n(strana, c, sirkaStrany);
    // A device row of 37 dots takes (37 + 7) / 8 = 5 bytes.
    std::vector<std::uint8_t> riadok((sirkaStrany + 7) / 8);
    for (std::int64_t y = 0; y < vyskaStrany; ++y) {
      // The row is prefilled with 0x5A, which holds both 0 and 1 bits, so any bit the row drawing
      // leaves unwritten shows up as a mismatch.
      std::fill(riadok.begin(), riadok.end(), 0x5A);
      n.riadok(y, riadok);
      // Dots 37 to 39 lie past the page width in the last byte and must come out white.
      for (std::int64_t x = 0; x < 40; ++x) {
        const std::int64_t sx = zdrojovy_bod(x, c.x, c.sirka, strana.sirka);
        const std::int64_t sy = zdrojovy_bod(y, c.y, c.vyska, strana.vyska);
        // The source bit sits at byte `sy * 3 + sx / 8` (3 bytes per source row), with the most
        // significant bit leftmost.
        const bool cierny = x < sirkaStrany && sx >= 0 && sy >= 0 &&
                            (strana.bity[static_cast<std::size_t>(sy * 3 + sx / 8)] & (0x80 >> (sx % 8)));
        EXPECT_EQ(static_cast<bool>(riadok[static_cast<std::size_t>(x / 8)] & (0x80 >> (x % 8))), cierny)
            << "rect " << c.x << "," << c.y << " " << c.sirka << "x" << c.vyska << " dot " << x << "," << y;
      }
    }
  }
}

}  // namespace
