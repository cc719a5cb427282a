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

// The last look, once the document is closed, asks whatever the interval:
// a short job is never looked at while it is sent. Only what means the job
// will not print stops it then.
TEST(DozorUlohy, PoslednyPohladPoDokonceni) {
  struct Pripad {
    const char* popis;
    std::optional<KodSpoolera> odpoved;
    bool zastavi;
  };
  const Pripad pripady[] = {
      {"all well (pending, held, printing, done)", std::nullopt, false},
      {"cancelled", KodSpoolera{.kod = 1288, .prerusenie = Prerusenie::zrusena}, true},
      {"aborted", KodSpoolera{.kod = 1288, .prerusenie = Prerusenie::prerusena}, true},
      {"queue deleted", KodSpoolera{.kod = 1030, .prerusenie = Prerusenie::fronta_zmizla}, true},
      // Finished and purged looks the same; CUPS keeps a cancelled job's record.
      {"job no longer known", KodSpoolera{.kod = 1030, .prerusenie = Prerusenie::uloha_zmizla}, false},
      // The queue still prints the jobs it holds.
      {"queue stopped accepting", KodSpoolera{.kod = 1286, .prerusenie = Prerusenie::fronta_neprijima}, false},
  };
  for (const Pripad& p : pripady) {
    const Cas teraz{};
    int otazok = 0;
    DozorUlohy dozor([&] { return ++otazok, p.odpoved; }, 250ms, [&] { return teraz; });
    EXPECT_FALSE(dozor.skontroluj()) << p.popis << ": within the interval nothing is asked";
    EXPECT_EQ(otazok, 0) << p.popis;
    EXPECT_EQ(dozor.posledny_pohlad().has_value(), p.zastavi) << p.popis;
    EXPECT_EQ(otazok, 1) << p.popis;
    if (p.zastavi) {
      EXPECT_EQ(dozor.prerusenie()->prerusenie, p.odpoved->prerusenie) << p.popis;
    }
  }

  // A reason found while sending stays, and is not asked about again.
  int otazok = 0;
  const KodSpoolera neprijima{.kod = 1286, .prerusenie = Prerusenie::fronta_neprijima};
  DozorUlohy dozor([&] { return ++otazok, std::optional<KodSpoolera>(neprijima); }, 0ms);
  ASSERT_TRUE(dozor.skontroluj());
  ASSERT_TRUE(dozor.posledny_pohlad());
  EXPECT_EQ(dozor.posledny_pohlad()->prerusenie, Prerusenie::fronta_neprijima);
  EXPECT_EQ(otazok, 1);
}

}  // namespace
