#include "tlac/dozor_ulohy.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Cas = std::chrono::steady_clock::time_point;

// A job watched on a clock the test moves: the spooler is asked once an
// interval, at once when a write waits, and never again once it gave a reason.
TEST(DozorUlohy, PytaSaRazZaIntervalAPrvyDovodOstane) {
  Cas teraz{};
  int otazok = 0;
  std::optional<KodSpoolera> odpoved;
  DozorUlohy dozor([&] { return ++otazok, odpoved; }, 250ms, [&] { return teraz; });

  struct Krok {
    std::chrono::milliseconds posun;  // the clock moves by this first
    bool hned;
    int otazok;                       // asks made so far
  };
  const Krok kroky[] = {
      {0ms, false, 0},    // a job just started is not asked about
      {249ms, false, 0},  //
      {1ms, false, 1},    // the interval has passed
      {100ms, false, 1},  //
      {0ms, true, 2},     // a write waits: at once
      {249ms, false, 2},  // the interval counts from the last ask
      {1ms, false, 3},
  };
  for (const Krok& k : kroky) {
    teraz += k.posun;
    EXPECT_FALSE(dozor.skontroluj(k.hned));
    EXPECT_EQ(otazok, k.otazok);
  }

  odpoved = KodSpoolera{.kod = 1030, .prerusenie = Prerusenie::fronta_zmizla};
  teraz += 250ms;
  ASSERT_TRUE(dozor.skontroluj());
  EXPECT_EQ(dozor.prerusenie()->kod, 1030u);
  odpoved.reset();
  teraz += 1s;
  EXPECT_TRUE(dozor.skontroluj(true)) << "a reason to stop stays";
  EXPECT_EQ(otazok, 4) << "no asks after the reason";
}

}  // namespace
