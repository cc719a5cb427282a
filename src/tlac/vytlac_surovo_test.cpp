#include <gtest/gtest.h>

#include "tlac/falosne_tlaciarne.h"
#include "tlac/tlac.h"

namespace {

const std::vector<std::uint8_t> DATA = {'^', 'X', 'A', 0x00, 0xFF, '^', 'X', 'Z'};

TEST(VytlacSurovo, CelyBufferJednymZapisom) {
  FalosneTlaciarne t;
  auto r = vytlac_surovo(t, "surova", "Tabrino – RAW skúška", DATA);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, DATA.size());
  EXPECT_EQ(t.surove, DATA);
  EXPECT_EQ(t.zaznam, (std::vector<std::string>{"otvor surova", "zacni_surovu Tabrino – RAW skúška", "zapis", "dokonci"}));
  EXPECT_EQ(t.papiere.at(0), std::nullopt);
}

TEST(VytlacSurovo, PrazdnyBufferJeTiezUloha) {
  FalosneTlaciarne t;
  auto r = vytlac_surovo(t, "surova", "Drumvesta", {});
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 0u);
  EXPECT_EQ(t.zaznam.size(), 4u);
}

TEST(VytlacSurovo, KazdyKrokMozeZlyhatSoSvojimTextom) {
  struct Pripad {
    const char* krok;
    std::uint32_t kod;
    std::string chyba;
    std::vector<std::string> zaznam;
  };
  const Pripad pripady[] = {
      {"otvor", 1030, "Tlačiareň „surova“ sa nedá otvoriť (chyba 1030)", {"otvor"}},
      {"zacni_surovu", 1286, "RAW tlač sa nedala začať (chyba 1286)", {"otvor surova", "zacni_surovu"}},
      {"zapis", 1280, "Tlačiareň prijala 0 z 8 bajtov (chyba 1280)",
       {"otvor surova", "zacni_surovu Drumvesta", "zapis", "dokonci"}},
      {"dokonci", 1024, "Tlačiareň úlohu odmietla (chyba 1024)",
       {"otvor surova", "zacni_surovu Drumvesta", "zapis", "dokonci"}},
  };
  for (const auto& p : pripady) {
    FalosneTlaciarne t;
    t.zlyhania[p.krok] = {1, p.kod};
    auto r = vytlac_surovo(t, "surova", "Drumvesta", DATA);
    ASSERT_FALSE(r) << p.krok;
    EXPECT_EQ(r.error(), p.chyba) << p.krok;
    EXPECT_EQ(t.zaznam, p.zaznam) << p.krok;
  }
}

TEST(VytlacSurovo, CiastocnyZapisJeChyba) {
  FalosneTlaciarne t;
  t.zapisatNajviac = 512;
  const std::vector<std::uint8_t> data(1024, 'x');
  auto r = vytlac_surovo(t, "surova", "Drumvesta", data);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Tlačiareň prijala 512 z 1024 bajtov (chyba 0)");
}

TEST(VytlacSurovo, PrazdneMenoSaPosuvaBezZmeny) {
  FalosneTlaciarne t;
  t.zlyhania["otvor"] = {1, 1030};
  auto r = vytlac_surovo(t, "", "Drumvesta", DATA);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Tlačiareň „“ sa nedá otvoriť (chyba 1030)");
}

}  // namespace
