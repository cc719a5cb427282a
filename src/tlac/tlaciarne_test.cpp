/*
 * Checks the printer queries against the fake spooler: the stable lower-case order of the queue
 * list and its untouched default, millimetres derived from dots and resolution, the text of a
 * queue that will not open, and the one-decimal rounding of the printer description.
 */
#include <gtest/gtest.h>

#include "tlac/falosne_tlaciarne.h"
#include "tlac/prikazovy_riadok.h"
#include "tlac/tlac.h"

namespace {

TEST(ZoznamTlaciarni, StabilnePodlaMalychPismenPoKodovychBodoch) {
  struct Pripad {
    const char* popis;
    std::vector<std::string> vstup;
    std::vector<std::string> vystup;
  };
  const Pripad pripady[] = {
      {"Č za Z", {"Čiarové", "Zebra", "alfa"}, {"alfa", "Zebra", "Čiarové"}},
      {"predpona prva bez ohladu na velkost", {"ZEBRA-2", "zebra"}, {"zebra", "ZEBRA-2"}},
      {"rovnake kluce drzia poradie", {"Zebra", "zebra", "ZEBRA", "a"}, {"a", "Zebra", "zebra", "ZEBRA"}},
      {"rovnake kluce opacne", {"ZEBRA", "zebra"}, {"ZEBRA", "zebra"}},
      {"prazdne meno prve", {"b", "", "A"}, {"", "A", "b"}},
      {"akcenty za ASCII", {"Éčko", "Ezop", "édé"}, {"Ezop", "édé", "Éčko"}},
      {"velke I s bodkou ma plny tvar", {"İb", "ia", "i̇a"}, {"ia", "i̇a", "İb"}},
      {"koncova sigma", {"ΟΔΟΣ", "οδοσ", "οδος"}, {"ΟΔΟΣ", "οδος", "οδοσ"}},
      {"jeden", {"X"}, {"X"}},
      {"ziadny", {}, {}},
  };
  for (const auto& p : pripady) {
    FalosneTlaciarne t;
    t.frontyNaVypis.mena = p.vstup;
    // The default is a name that is not in the list, and it comes back as given, so the default is
    // never matched against the list.
    t.frontyNaVypis.predvolena = "Mimo zoznamu";
    const ZoznamTlaciarni z = zoznam_tlaciarni(t);
    EXPECT_EQ(z.zoznam, p.vystup) << p.popis;
    EXPECT_EQ(z.predvolena, "Mimo zoznamu") << p.popis;
  }
}

TEST(InfoTlaciarne, MilimetreZBodovARozlisenia) {
  FalosneTlaciarne t;
  auto i = info_tlaciarne(t, "Zebra");
  ASSERT_TRUE(i);
  EXPECT_EQ(i->dpiX, 203);
  EXPECT_EQ(i->dpiY, 203);
  // At 203 dpi, 832 dots give 832 × 25.4 / 203 ≈ 104.1024 mm. Exact equality holds because
  // info_tlaciarne divides in the same order.
  EXPECT_EQ(i->sirkaMm, 832 * 25.4 / 203);
  EXPECT_EQ(i->vyskaMm, 480 * 25.4 / 203);
  EXPECT_NEAR(i->sirkaMm, 104.1024, 1e-4);
  EXPECT_EQ(popis_tlaciarne(*i), "203×203 dpi, 104.1×60.1 mm");
  // The info query opens the queue without a paper, so the first paper the fake records is empty.
  EXPECT_EQ(t.papiere.at(0), std::nullopt);

  // A resolution of zero or below gives 0 mm and no division by it, while the dpi values are still
  // reported as they are.
  t.zariadenieNaVypis = {.dpiX = 0, .dpiY = -1, .sirkaBodov = 832, .vyskaBodov = 480};
  i = info_tlaciarne(t, "Zebra");
  ASSERT_TRUE(i);
  EXPECT_EQ(i->sirkaMm, 0);
  EXPECT_EQ(i->vyskaMm, 0);
  EXPECT_EQ(popis_tlaciarne(*i), "0×-1 dpi, 0.0×0.0 mm");
}

TEST(InfoTlaciarne, NeznamaTlaciaren) {
  FalosneTlaciarne t;
  // The first open fails with code 1030, which the message carries in parentheses after the quoted
  // queue name.
  t.zlyhania["otvor"] = {1, 1030};
  auto i = info_tlaciarne(t, "Nikde");
  ASSERT_FALSE(i);
  EXPECT_EQ(i.error(), "Tlačiareň „Nikde“ sa nedá otvoriť (chyba 1030)");
}

TEST(PopisTlaciarne, JednoDesatinneMiestoPolovicaKParnej) {
  struct Pripad {
    double mm;
    const char* text;
  };
  // 0.25 and 0.75 are exact binary values: ties go to the even tenth; 0.35
  // is stored a little below the tie.
  const Pripad pripady[] = {{0.25, "0.2"}, {0.75, "0.8"}, {0.35, "0.3"}, {101.6, "101.6"}, {127.0, "127.0"}};
  for (const auto& p : pripady) {
    InfoTlaciarne i{300, 300, p.mm, p.mm};
    EXPECT_EQ(popis_tlaciarne(i), std::string("300×300 dpi, ") + p.text + "×" + p.text + " mm") << p.mm;
  }
}

}  // namespace
