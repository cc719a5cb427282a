#include "tlac/davky.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Cas = std::chrono::steady_clock::time_point;
using Stavy = std::map<int, StavUlohy>;

// A spooler's answers to the batch's looks, on a clock the test moves.
struct Spooler {
  Cas teraz{};
  OdpovedSpoolera<Stavy> odpoved = Stavy{};
  struct Otazka {
    std::string tlaciaren;
    int od;
    bool len_skoncene;
    bool operator==(const Otazka&) const = default;
  };
  std::vector<Otazka> otazky;
  Davky davky{[this](const std::string& t, int od, bool len_skoncene) {
                otazky.push_back({t, od, len_skoncene});
                return odpoved;
              },
              250ms, [this] { return teraz; }};
};

// Before each job: the batch is looked at once an interval has passed, never
// before its first job, and once it stopped it stays stopped without asking
// again. The look asks from the batch's first job on, only for jobs that
// ended; a job it does not name keeps what it was.
TEST(Davky, PredUlohouPozreRazZaIntervalAZastavenaOstane) {
  Spooler s;
  EXPECT_FALSE(s.davky.pred_ulohou("d"));
  s.teraz += 1s;
  EXPECT_FALSE(s.davky.pred_ulohou("d"));
  EXPECT_TRUE(s.otazky.empty()) << "no jobs, nothing to ask about";

  s.davky.prevzata("d", 0, "Zebra", 41);
  s.davky.prevzata("d", 1, "Zebra", 42);
  s.odpoved = Stavy{{41, StavUlohy::vytlacena}};
  EXPECT_FALSE(s.davky.pred_ulohou("d"));  // 1 s since the start: asked
  ASSERT_EQ(s.otazky.size(), 1u);
  EXPECT_EQ(s.otazky[0], (Spooler::Otazka{"Zebra", 41, true}));
  s.teraz += 249ms;
  EXPECT_FALSE(s.davky.pred_ulohou("d"));
  EXPECT_EQ(s.otazky.size(), 1u) << "within the interval";

  s.odpoved = Stavy{{41, StavUlohy::vytlacena}, {42, StavUlohy::zrusena}};
  s.teraz += 1ms;
  EXPECT_EQ(s.davky.pred_ulohou("d"), "Úloha dávky sa nevytlačí (chyba 1288: úlohu v spooleri zrušili)");
  s.odpoved = Stavy{{41, StavUlohy::vytlacena}, {42, StavUlohy::vytlacena}};
  s.teraz += 1s;
  EXPECT_TRUE(s.davky.pred_ulohou("d")) << "a stopped batch makes no more jobs";
  EXPECT_EQ(s.otazky.size(), 2u);
  EXPECT_FALSE(s.davky.pred_ulohou("ina")) << "batches are apart";

  // The end asks about every job; a waiting job its look does not name is then not known, a
  // cancelled one stays cancelled.
  s.davky.prevzata("d", 2, "Zebra", 43);
  s.odpoved = Stavy{{41, StavUlohy::vytlacena}};
  const StavDavky koniec = s.davky.pozri("d", true);
  EXPECT_EQ(s.otazky.back(), (Spooler::Otazka{"Zebra", 41, false}));
  EXPECT_EQ(koniec.ulohy, (std::vector<std::pair<std::uint32_t, OsudUlohy>>{
                              {0, OsudUlohy::vytlacena}, {1, OsudUlohy::zrusena}, {2, OsudUlohy::nezname}}));
}

// A look while sending names only what ended: the jobs still waiting keep
// what an earlier look found, and are not taken for gone.
TEST(Davky, PohladPocasTlaceNechaCakajuce) {
  Spooler s;
  s.davky.prevzata("d", 0, "Zebra", 1);
  s.davky.prevzata("d", 1, "Zebra", 2);
  s.odpoved = Stavy{{1, StavUlohy::vytlacena}};
  s.teraz += 1s;
  EXPECT_FALSE(s.davky.pred_ulohou("d"));
  s.odpoved = Stavy{{1, StavUlohy::vytlacena}, {2, StavUlohy::caka}};
  EXPECT_EQ(s.davky.pozri("d", false).ulohy,
            (std::vector<std::pair<std::uint32_t, OsudUlohy>>{{0, OsudUlohy::vytlacena}, {1, OsudUlohy::caka}}));
  s.odpoved = Stavy{};
  s.teraz += 1s;
  EXPECT_FALSE(s.davky.pred_ulohou("d"));
  EXPECT_EQ(s.otazky.back().len_skoncene, true);
  s.odpoved = std::unexpected(KodSpoolera{.kod = 1282});
  EXPECT_EQ(s.davky.pozri("d", true).ulohy,
            (std::vector<std::pair<std::uint32_t, OsudUlohy>>{{0, OsudUlohy::vytlacena}, {1, OsudUlohy::caka}}))
      << "an ended look found nothing; the failed end keeps what was known";
}

// What each job of a batch came to at the last look, and whether the batch
// stopped: the first job cancelled or aborted, or the queue gone, stops it; a
// purged job or a look that failed otherwise does not.
TEST(Davky, PoslednyPohladMenujeOsudKazdejUlohy) {
  using O = OsudUlohy;
  struct Pripad {
    const char* popis;
    OdpovedSpoolera<Stavy> odpoved;
    std::vector<O> osudy;  // of the jobs 10, 11, 12
    std::optional<std::string> zastavena;
  };
  const KodSpoolera zmazana{.kod = 1030, .dovod = "The printer or class does not exist.",
                            .prerusenie = Prerusenie::fronta_zmizla};
  const Pripad pripady[] = {
      {"waiting, printing, printed",
       Stavy{{10, StavUlohy::vytlacena}, {11, StavUlohy::caka}, {12, StavUlohy::caka}, {13, StavUlohy::zrusena}},
       {O::vytlacena, O::caka, O::caka}, std::nullopt},
      {"one cancelled", Stavy{{10, StavUlohy::vytlacena}, {11, StavUlohy::zrusena}, {12, StavUlohy::caka}},
       {O::vytlacena, O::zrusena, O::caka}, "Úloha dávky sa nevytlačí (chyba 1288: úlohu v spooleri zrušili)"},
      {"aborted before cancelled", Stavy{{10, StavUlohy::prerusena}, {11, StavUlohy::zrusena}, {12, StavUlohy::caka}},
       {O::prerusena, O::zrusena, O::caka}, "Úloha dávky sa nevytlačí (chyba 1288: spooler úlohu prerušil)"},
      {"one purged", Stavy{{10, StavUlohy::vytlacena}, {12, StavUlohy::caka}}, {O::vytlacena, O::nezname, O::caka},
       std::nullopt},
      {"queue deleted", std::unexpected(zmazana), {O::nezname, O::nezname, O::nezname},
       "Úloha dávky sa nevytlačí (chyba 1030: fronta už neexistuje – The printer or class does not exist.)"},
      {"no answer", std::unexpected(KodSpoolera{.kod = 1282}), {O::caka, O::caka, O::caka}, std::nullopt},
  };
  for (const Pripad& p : pripady) {
    Spooler s;
    for (int i = 0; i < 3; ++i) s.davky.prevzata("d", static_cast<std::uint32_t>(i), "Zebra", 10 + i);
    s.odpoved = p.odpoved;
    const StavDavky stav = s.davky.pozri("d", true);
    EXPECT_EQ(stav.zastavena, p.zastavena) << p.popis;
    ASSERT_EQ(stav.ulohy.size(), 3u) << p.popis;
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(stav.ulohy[i].first, i) << p.popis;
      EXPECT_EQ(stav.ulohy[i].second, p.osudy[i]) << p.popis << ", job " << i;
    }
    EXPECT_EQ(s.otazky.size(), 1u) << p.popis << ": the end looks whatever the interval";
    EXPECT_TRUE(s.davky.pozri("d", true).ulohy.empty()) << p.popis << ": an ended batch is forgotten";
  }
}

// A job seen at its end keeps it when the spooler then drops it from its
// history (CUPS keeps 500 jobs) or from a queue deleted and made again; only a
// job last seen waiting becomes not known.
TEST(Davky, KoniecUlohyOstaneAjKedUlohaZmizne) {
  using O = OsudUlohy;
  const KodSpoolera zmazana{.kod = 1030, .prerusenie = Prerusenie::fronta_zmizla};
  struct Pripad {
    const char* popis;
    OdpovedSpoolera<Stavy> koniec;  // the end's look, after a look found 10 printed, 11 cancelled, 12 and 13 waiting
    std::vector<O> osudy;           // of the jobs 10 to 13
  };
  const Pripad pripady[] = {
      {"history dropped the oldest", Stavy{{12, StavUlohy::vytlacena}, {13, StavUlohy::caka}},
       {O::vytlacena, O::zrusena, O::vytlacena, O::caka}},
      {"queue made again: none of them known", Stavy{{20, StavUlohy::caka}}, {O::vytlacena, O::zrusena, O::nezname, O::nezname}},
      {"queue deleted", std::unexpected(zmazana), {O::vytlacena, O::zrusena, O::nezname, O::nezname}},
      {"an ended job reported again otherwise", Stavy{{10, StavUlohy::zrusena}, {11, StavUlohy::vytlacena}},
       {O::vytlacena, O::zrusena, O::nezname, O::nezname}},
  };
  for (const Pripad& p : pripady) {
    Spooler s;
    for (int i = 0; i < 4; ++i) s.davky.prevzata("d", static_cast<std::uint32_t>(i), "Zebra", 10 + i);
    s.odpoved = Stavy{{10, StavUlohy::vytlacena}, {11, StavUlohy::zrusena}};
    s.teraz += 1s;
    ASSERT_TRUE(s.davky.pred_ulohou("d")) << p.popis << ": the cancel stops the batch";
    s.odpoved = p.koniec;
    const StavDavky stav = s.davky.pozri("d", true);
    ASSERT_EQ(stav.ulohy.size(), 4u) << p.popis;
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(stav.ulohy[i].second, p.osudy[i]) << p.popis << ", job " << i;
    EXPECT_EQ(stav.zastavena, "Úloha dávky sa nevytlačí (chyba 1288: úlohu v spooleri zrušili)")
        << p.popis << ": the first reason stands";
  }
}

// A failed request whose job may still be on the server is not known to have
// printed until a look finds it; one the server never named is never asked
// about, and neither stops the batch on its own.
TEST(Davky, NejasnaUlohaJeNeznamaKymJuPohladNenajde) {
  using O = OsudUlohy;
  struct Pripad {
    const char* popis;
    OdpovedSpoolera<Stavy> koniec;
    O osud;  // of job 11, the failed request's
  };
  const Pripad pripady[] = {
      {"the server is gone", std::unexpected(KodSpoolera{.kod = 1282}), O::nezname},
      {"the server holds it", Stavy{{10, StavUlohy::vytlacena}, {11, StavUlohy::caka}}, O::caka},
      {"it printed after all", Stavy{{10, StavUlohy::vytlacena}, {11, StavUlohy::vytlacena}}, O::vytlacena},
      {"its cancel took", Stavy{{10, StavUlohy::vytlacena}, {11, StavUlohy::zrusena}}, O::zrusena},
      {"the server knows it no more", Stavy{{10, StavUlohy::vytlacena}}, O::nezname},
  };
  for (const Pripad& p : pripady) {
    SCOPED_TRACE(p.popis);
    Spooler s;
    s.davky.prevzata("d", 0, "Zebra", 10);
    s.davky.prevzata("d", 1, "Zebra", 11, false);
    s.odpoved = p.koniec;
    const StavDavky stav = s.davky.pozri("d", true);
    EXPECT_EQ(stav.ulohy[1], (std::pair<std::uint32_t, O>{1, p.osud}));
    ASSERT_EQ(s.otazky.size(), 1u);
    EXPECT_EQ(s.otazky[0], (Spooler::Otazka{"Zebra", 10, false}));
  }

  Spooler s;
  s.davky.prevzata("d", 0, "Zebra", 0, false);
  s.teraz += 1s;
  EXPECT_FALSE(s.davky.pred_ulohou("d"));
  EXPECT_EQ(s.davky.pozri("d", true).ulohy, (std::vector<std::pair<std::uint32_t, O>>{{0, O::nezname}}));
  EXPECT_TRUE(s.otazky.empty()) << "a job never named is not asked about";
}

// A look without the end keeps the batch; what a look found stays known when
// a later one fails.
TEST(Davky, PohladBezKoncaDavkuNechaIPoZlyhanom) {
  Spooler s;
  s.davky.prevzata("d", 7, "Zebra", 5);
  s.odpoved = Stavy{{5, StavUlohy::vytlacena}};
  EXPECT_EQ(s.davky.pozri("d", false).ulohy, (std::vector<std::pair<std::uint32_t, OsudUlohy>>{{7, OsudUlohy::vytlacena}}));
  s.odpoved = std::unexpected(KodSpoolera{.kod = 1282});
  const StavDavky stav = s.davky.pozri("d", true);
  EXPECT_EQ(stav.ulohy, (std::vector<std::pair<std::uint32_t, OsudUlohy>>{{7, OsudUlohy::vytlacena}}));
  EXPECT_FALSE(stav.zastavena);
}

// Batches a page never ended do not pile up: past the bound the one used
// longest ago goes.
TEST(Davky, NajviacDavokNaraz) {
  Spooler s;
  for (std::size_t i = 0; i < NAJVIAC_DAVOK + 1; ++i) {
    s.teraz += 1ms;
    s.davky.prevzata("d" + std::to_string(i), 0, "Zebra", static_cast<int>(i) + 1);
  }
  EXPECT_TRUE(s.davky.pozri("d0", false).ulohy.empty()) << "the oldest went";
  EXPECT_EQ(s.davky.pozri("d1", false).ulohy.size(), 1u);
  EXPECT_EQ(s.davky.pozri(std::string("d") + std::to_string(NAJVIAC_DAVOK), false).ulohy.size(), 1u);
}

}  // namespace
