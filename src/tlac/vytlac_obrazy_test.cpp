/*
 * Drives vytlac_obrazy through the fake spooler and checks both the results and the calls the fake
 * records. The tests cover page decoding and validation before any queue is opened, copies counted
 * as physical pages, the text and closing steps of each failing call, paper sizes in tenths of a
 * millimetre, and the raster stretched at the device's resolution. The helpers build Base64 pages
 * and a 104 × 60 mm request to the queue Zebra, and kresba turns a recorded page back into rows of
 * dots so pictures can be compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lib/base64.h"
#include "tlac/falosne_tlaciarne.h"
#include "tlac/rozmery.h"
#include "tlac/tlac.h"

namespace {

std::string b64(const std::vector<std::uint8_t>& v) { return base64_koduj(v.data(), v.size()); }

// Every byte is 0xFF, so the byte count alone decides whether a page is long enough. For example,
// a 10-pixel row needs (10 + 7) / 8 = 2 bytes.
Strana strana(std::uint32_t sirka, std::uint32_t vyska, std::size_t bajtov, std::uint32_t pocet = 1) {
  return {sirka, vyska, b64(std::vector<std::uint8_t>(bajtov, 0xFF)), pocet};
}

PoziadavkaObraz poziadavka(std::vector<Strana> strany) {
  PoziadavkaObraz p;
  p.tlaciaren = "Zebra";
  p.nazovUlohy = "Drumvesta – Etiketa";
  p.sirkaMm = 104;
  p.vyskaMm = 60;
  p.strany = std::move(strany);
  return p;
}

const double INF = std::numeric_limits<double>::infinity();
const double NAN_ = std::numeric_limits<double>::quiet_NaN();

TEST(VytlacObrazy, StranySaKontrolujuPoradomAPredOtvorenim) {
  struct Pripad {
    const char* popis;
    std::vector<Strana> strany;
    std::string chyba;
  };
  // Pages are decoded in order and the first fault wins, in either direction. A 10 × 2 page needs
  // 2 × 2 = 4 bytes, so 3 fail. For 0xFFFFFFFF × 0xFFFFFFFF the need is about 2^61 bytes, computed
  // in 64 bits, so it cannot wrap to a count that 4 bytes would satisfy.
  const Pripad pripady[] = {
      {"prva kratka pred chybou Base64 druhej", {strana(10, 2, 3), {10, 2, "@@@@", 1}}, "Poškodený obrázok strany"},
      {"Base64 prvej pred kratkou druhou", {{10, 2, "A===", 1}, strana(10, 2, 3)}, base64_dekoduj("A===").error()},
      {"10x2 potrebuje 4 bajty", {strana(10, 2, 3)}, "Poškodený obrázok strany"},
      {"nulova sirka", {strana(0, 2, 4)}, "Poškodený obrázok strany"},
      {"nulova vyska", {strana(10, 0, 4)}, "Poškodený obrázok strany"},
      {"nekanonicky posledny znak", {{8, 1, "/x==", 1}}, "Invalid last symbol 120, offset 1."},
      {"velke rozmery bez pretecenia", {strana(0xFFFFFFFF, 0xFFFFFFFF, 4)}, "Poškodený obrázok strany"},
  };
  for (const auto& p : pripady) {
    FalosneTlaciarne t;
    auto r = vytlac_obrazy(t, poziadavka(p.strany));
    ASSERT_FALSE(r) << p.popis;
    EXPECT_EQ(r.error(), p.chyba) << p.popis;
    // Each case fails before the queue is opened, so the fake records nothing.
    EXPECT_TRUE(t.zaznam.empty()) << p.popis << ": nothing may be opened";
  }
}

TEST(VytlacObrazy, PrebytocneBajtySaIgnoruju) {
  FalosneTlaciarne t;
  // A 10 × 2 page needs 4 bytes; the fifth is dropped by the resize and the page prints once.
  auto r = vytlac_obrazy(t, poziadavka({strana(10, 2, 5)}));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, 1u);
}

TEST(VytlacObrazy, BezStranNeotvaraNic) {
  FalosneTlaciarne t;
  auto r = vytlac_obrazy(t, poziadavka({}));
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 0u);
  // An empty page list returns 0 before the size checks, so no queue is opened.
  EXPECT_TRUE(t.zaznam.empty());
}

TEST(VytlacObrazy, KopieSuFyzickeStrany) {
  FalosneTlaciarne t;
  // Copy counts 0, 2 and 3 give 1 + 2 + 3 = 6 physical pages, each one a zacni_stranu and
  // posli_stranu pair inside a single job.
  auto r = vytlac_obrazy(t, poziadavka({strana(8, 1, 1, 0), strana(8, 1, 1, 2), strana(8, 1, 1, 3)}));
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 6u);  // 0 copies print once
  EXPECT_EQ(t.strany.size(), 6u);
  const std::vector<std::string> ocakavane = {
      "otvor Zebra", "zacni Drumvesta – Etiketa",
      "zacni_stranu", "posli_stranu",  // page 1
      "zacni_stranu", "posli_stranu", "zacni_stranu", "posli_stranu",  // page 2
      "zacni_stranu", "posli_stranu", "zacni_stranu", "posli_stranu", "zacni_stranu", "posli_stranu",
      "dokonci", "stavy Zebra od 1 skoncene"};  // the job looked at once it is closed
  EXPECT_EQ(t.zaznam, ocakavane);
}

TEST(VytlacObrazy, KazdyKrokMozeZlyhatSoSvojimTextom) {
  struct Pripad {
    const char* krok;
    FalosneTlaciarne::Zlyhanie zlyhanie;
    std::string chyba;
    std::vector<std::string> zaznam;
  };
  // The first number picks which call of that step fails and the second is the code shown. Once
  // the job has started, a failure still ends with dokonci, so the pages already sent stay.
  const Pripad pripady[] = {
      {"otvor", {1, 1030}, "Tlačiareň „Zebra“ sa nedá otvoriť (chyba 1030)", {"otvor"}},
      {"zacni", {1, 1286}, "Tlač sa nedala začať (chyba 1286)", {"otvor Zebra", "zacni"}},
      {"zacni_stranu", {2, 5}, "Strana sa nedala začať (chyba 5)",
       {"otvor Zebra", "zacni Drumvesta – Etiketa", "zacni_stranu", "posli_stranu", "zacni_stranu", "dokonci"}},
      {"posli_stranu", {3, 1280}, "Obrázok sa nedal poslať tlačiarni (chyba 1280)",
       {"otvor Zebra", "zacni Drumvesta – Etiketa", "zacni_stranu", "posli_stranu", "zacni_stranu", "posli_stranu",
        "zacni_stranu", "posli_stranu", "dokonci"}},
      // Cancelled in the spooler during the second copy: nothing after it is sent.
      {"posli_stranu", {2, 1288, "job-canceled-by-user", Prerusenie::zrusena},
       "Obrázok sa nedal poslať tlačiarni (chyba 1288: úlohu v spooleri zrušili – job-canceled-by-user)",
       {"otvor Zebra", "zacni Drumvesta – Etiketa", "zacni_stranu", "posli_stranu", "zacni_stranu", "posli_stranu",
        "dokonci"}},
      // The server refuses the job only when its document is finished.
      {"dokonci", {1, 1024}, "Tlačiareň úlohu odmietla (chyba 1024)",
       {"otvor Zebra", "zacni Drumvesta – Etiketa", "zacni_stranu", "posli_stranu", "zacni_stranu", "posli_stranu",
        "zacni_stranu", "posli_stranu", "dokonci"}},
  };
  for (const auto& p : pripady) {
    FalosneTlaciarne t;
    t.zlyhania[p.krok] = p.zlyhanie;
    // One page with three copies lets the second or third call of a step be the one that fails.
    auto r = vytlac_obrazy(t, poziadavka({strana(8, 1, 1, 3)}));
    ASSERT_FALSE(r) << p.krok;
    EXPECT_EQ(r.error(), p.chyba) << p.krok;
    EXPECT_EQ(t.zaznam, p.zaznam) << p.krok;
  }
}

TEST(VytlacObrazy, PapierVDesatinachMilimetra) {
  struct Pripad {
    double sirka;
    std::uint32_t desatiny;
  };
  // Each width is given in millimetres with the tenths it must become. 104.04 gives 1040, 104.05
  // gives 1041, 0.5 and 0.94 both give 10, and 5000 is held at 32000, while the 60 mm height
  // always gives 600.
  const Pripad pripady[] = {{104.04, 1040}, {104.05, 1041}, {0.5, 10}, {5000, 32000}, {0.94, 10}};
  // Sizes that make no label never reach the paper; their conversion stands.
  EXPECT_EQ(desatiny_mm_papiera(INF), 32000u);
  EXPECT_EQ(desatiny_mm_papiera(-3), 10u);
  EXPECT_EQ(desatiny_mm_papiera(NAN_), 0u);
  for (const auto& p : pripady) {
    FalosneTlaciarne t;
    auto poz = poziadavka({strana(8, 1, 1)});
    poz.sirkaMm = p.sirka;
    poz.nastavitPapier = true;
    ASSERT_TRUE(vytlac_obrazy(t, poz));
    ASSERT_EQ(t.papiere.size(), 1u);
    ASSERT_TRUE(t.papiere[0]);
    EXPECT_EQ(t.papiere[0]->sirka, p.desatiny) << p.sirka;
    EXPECT_EQ(t.papiere[0]->vyska, 600u);
  }
  // Without nastavitPapier the queue is opened with no paper.
  FalosneTlaciarne bez;
  ASSERT_TRUE(vytlac_obrazy(bez, poziadavka({strana(8, 1, 1)})));
  EXPECT_FALSE(bez.papiere.at(0));
}

// A page of the fake's device as rows of '#' and '.'.
std::vector<std::string> kresba(const FalosneTlaciarne& t, std::size_t strana) {
  const auto& z = t.zariadenieNaVypis;
  // A row takes (width + 7) / 8 bytes and the leftmost dot is the byte's highest bit, the same
  // packing as the page bitmaps.
  const std::size_t riadok = static_cast<std::size_t>((z.sirkaBodov + 7) / 8);
  std::vector<std::string> r;
  for (std::int64_t y = 0; y < z.vyskaBodov; ++y) {
    std::string s;
    for (std::int64_t x = 0; x < z.sirkaBodov; ++x)
      s += (t.strany[strana][static_cast<std::size_t>(y) * riadok + static_cast<std::size_t>(x / 8)] & (0x80 >> (x % 8)))
               ? '#'
               : '.';
    r.push_back(s);
  }
  return r;
}

TEST(VytlacObrazy, NatiahnutieNaRozlisenieZariadenia) {
  // 25.4 dpi: one dot per millimetre, so the rectangle is easy to read.
  FalosneTlaciarne t;
  // At 25 dpi, 25.4 / 25 mm is exactly one dot, and the physical offset of one dot moves the
  // drawing one dot left.
  t.zariadenieNaVypis = {.dpiX = 25, .dpiY = 25, .sirkaBodov = 10, .vyskaBodov = 6, .posunXBodov = 1, .posunYBodov = 0};
  // 2x2 page: black top-left and bottom-right.
  auto poz = poziadavka({{2, 2, b64({0x80, 0x40}), 1}});
  poz.sirkaMm = 4 * 25.4 / 25;  // 4 dots
  poz.vyskaMm = 4 * 25.4 / 25;
  poz.posunXMm = 3 * 25.4 / 25;  // 3 dots, minus the physical offset 1
  poz.posunYMm = 1 * 25.4 / 25;
  // The target is x = 3 − 1 = 2, y = 1, at 4 × 4 dots, so each source pixel becomes a 2 × 2 block.
  // The top-left block covers columns 2–3 on rows 1–2, and the bottom-right block covers columns
  // 4–5 on rows 3–4.
  ASSERT_TRUE(vytlac_obrazy(t, poz));
  const std::vector<std::string> ocakavane = {
      "..........",
      "..##......",
      "..##......",
      "....##....",
      "....##....",
      "..........",
  };
  EXPECT_EQ(kresba(t, 0), ocakavane);

  // A negative width mirrors; a rectangle past the page is cut off.
  FalosneTlaciarne m;
  m.zariadenieNaVypis = t.zariadenieNaVypis;
  m.zariadenieNaVypis.posunXBodov = 0;
  poz.sirkaMm = -4 * 25.4 / 25;
  poz.posunXMm = 12 * 25.4 / 25;
  poz.posunYMm = 2 * 25.4 / 25;
  // A width of −4 dots from x = 12 spans columns 8–11, mirrored. Source column 1 lands on columns
  // 8–9 and column 0 falls past the 10-dot page, so only the bottom-right pixel is left, on rows
  // 4–5.
  ASSERT_TRUE(vytlac_obrazy(m, poz));
  const std::vector<std::string> ocakavane_zrkadlo = {
      "..........", "..........", "..........", "..........", "........##", "........##",
  };
  EXPECT_EQ(kresba(m, 0), ocakavane_zrkadlo);
}

TEST(VytlacObrazy, RozlisenieNulaPlatiAkoJedenBodNaPalec) {
  FalosneTlaciarne t;
  // Both dpi 0 and dpi −5 count as 1, so 25.4 × 3 mm is 3 dots wide and 25.4 mm is one dot high.
  // The single black pixel fills the first three dots of the top row.
  t.zariadenieNaVypis = {.dpiX = 0, .dpiY = -5, .sirkaBodov = 8, .vyskaBodov = 2};
  auto poz = poziadavka({{1, 1, b64({0x80}), 1}});
  poz.sirkaMm = 25.4 * 3;  // 3 dots at 1 dpi
  poz.vyskaMm = 25.4;
  ASSERT_TRUE(vytlac_obrazy(t, poz));
  EXPECT_EQ(kresba(t, 0), (std::vector<std::string>{"###.....", "........"}));
}

// Requests that would print a blank page, garbage or without end are refused
// with their own text; what the fake saw shows how far each got.
TEST(VytlacObrazy, OdmietnutePredTlacou) {
  const std::string SUROVA =
      "Tlačiareň „Zebra“ nemá ovládač s rozlíšením a veľkosťou strany (surová fronta); tlačte na ňu surovými "
      "údajmi (RAW)";
  struct Pripad {
    const char* popis;
    double sirka, vyska;
    std::uint32_t pocet;
    Zariadenie zariadenie;
    std::string chyba;
    std::vector<std::string> zaznam;  // "otvor Zebra" when the queue was opened
  };
  const Zariadenie bezne{.dpiX = 203, .dpiY = 203, .sirkaBodov = 832, .vyskaBodov = 480};
  const Zariadenie surova{};  // a raw queue: no resolution, no page
  // Non-finite or zero sizes and copy counts above the ceiling are refused before the queue is
  // opened. A negative width lying wholly left of the page, a size under one dot, and a queue
  // without a page size are refused only after the open, and each before a job starts.
  const Pripad pripady[] = {
      {"nan", NAN_, 60, 1, bezne, "Rozmer etikety nan × 60 mm nedáva žiadnu etiketu", {}},
      {"nekonecna vyska", 104, INF, 1, bezne, "Rozmer etikety 104 × inf mm nedáva žiadnu etiketu", {}},
      {"nula", 0, 60, 1, bezne, "Rozmer etikety 0 × 60 mm nedáva žiadnu etiketu", {}},
      {"zaporna mimo strany", -104, 60, 1, bezne, "Rozmer etikety -104 × 60 mm nedáva žiadnu etiketu",
       {"otvor Zebra"}},
      {"pod jeden bod", 0.06, 60, 1, bezne, "Rozmer etikety 0.06 × 60 mm nedáva žiadnu etiketu", {"otvor Zebra"}},
      {"kopie nad strop", 104, 60, 100'000'000, bezne, "Počet kópií 100000000 je nad najvyšší 99999999", {}},
      {"kopie u32 max", 104, 60, 4'294'967'295u, bezne, "Počet kópií 4294967295 je nad najvyšší 99999999", {}},
      {"surova fronta", 104, 60, 1, surova, SUROVA, {"otvor Zebra"}},
      {"fronta bez strany", 104, 60, 1, {.dpiX = 203, .dpiY = 203}, SUROVA, {"otvor Zebra"}},
  };
  for (const auto& p : pripady) {
    FalosneTlaciarne t;
    t.zariadenieNaVypis = p.zariadenie;
    auto poz = poziadavka({strana(8, 1, 1, p.pocet)});
    poz.sirkaMm = p.sirka;
    poz.vyskaMm = p.vyska;
    auto r = vytlac_obrazy(t, poz);
    EXPECT_EQ(r ? "OK " + std::to_string(*r) : r.error(), p.chyba) << p.popis;
    EXPECT_EQ(t.zaznam, p.zaznam) << p.popis << ": no job may start";
  }
  // The ceiling itself is allowed: 99999999 copies pass the checks.
  FalosneTlaciarne t;
  // The start fails on purpose, so the 99999999 copies are never drawn; reaching this error shows
  // every earlier check passed.
  t.zlyhania["zacni"] = {1, 1030};
  auto r = vytlac_obrazy(t, poziadavka({strana(8, 1, 1, NAJVIAC_KOPII)}));
  EXPECT_EQ(r ? "OK" : r.error(), "Tlač sa nedala začať (chyba 1030)");
}

}  // namespace
