#include "lib/volby.h"

#include <gtest/gtest.h>

namespace {

struct PripadRezimu {
  const char* popis;
  Argumenty argumenty;
  std::optional<std::string> servis;
  Rezim rezim;
  std::string subor;
};

TEST(ZvolRezim, PrvePravidloKtoreSediVyhrava) {
  const std::string p = "/opt/drumvesta/drumvesta";
  const PripadRezimu pripady[] = {
      {"bez argumentov okno", {p}, {}, Rezim::okno, ""},
      {"zoznam", {p, "--zoznam-tlaciarni"}, {}, Rezim::zoznam_tlaciarni, ""},
      {"zoznam po tlac-png", {p, "--tlac-png", "a.png", "--zoznam-tlaciarni"}, "1", Rezim::zoznam_tlaciarni, ""},
      {"zoznam po raw", {p, "--raw", "b.zpl", "--zoznam-tlaciarni"}, {}, Rezim::zoznam_tlaciarni, ""},
      {"zoznam ako hodnota inej volby", {p, "--tlaciaren", "--zoznam-tlaciarni"}, {}, Rezim::zoznam_tlaciarni, ""},
      {"png so servisom", {p, "--tlac-png", "a.png"}, "1", Rezim::skuska_png, "a.png"},
      {"png bez servisu", {p, "--tlac-png", "a.png"}, {}, Rezim::okno, ""},
      {"png servis prazdny", {p, "--tlac-png", "a.png"}, "", Rezim::okno, ""},
      {"png servis 0", {p, "--tlac-png", "a.png"}, "0", Rezim::okno, ""},
      {"png servis 1 s medzerou", {p, "--tlac-png", "a.png"}, "1 ", Rezim::okno, ""},
      {"png servis 01", {p, "--tlac-png", "a.png"}, "01", Rezim::okno, ""},
      {"png servis true", {p, "--tlac-png", "a.png"}, "true", Rezim::okno, ""},
      {"png bez servisu s raw", {p, "--tlac-png", "a.png", "--raw", "b.zpl"}, "true", Rezim::skuska_raw, "b.zpl"},
      {"png vyhrava nad raw", {p, "--tlac-png", "a.png", "--raw", "b.zpl"}, "1", Rezim::skuska_png, "a.png"},
      {"png posledne bez hodnoty", {p, "--raw", "b.zpl", "--tlac-png"}, "1", Rezim::skuska_raw, "b.zpl"},
      {"raw bez servisu", {p, "--raw", "b.zpl"}, {}, Rezim::skuska_raw, "b.zpl"},
      {"raw posledne", {p, "--raw"}, {}, Rezim::okno, ""},
      {"raw berie nasledujuci argument", {p, "--raw", "--tlaciaren"}, {}, Rezim::skuska_raw, "--tlaciaren"},
      {"raw prazdna hodnota", {p, "--raw", ""}, {}, Rezim::skuska_raw, ""},
      {"velke pismena", {p, "--RAW", "x.zpl"}, {}, Rezim::okno, ""},
      {"rovna sa", {p, "--raw=x.zpl"}, {}, Rezim::okno, ""},
      {"program sam je volba", {"--raw", "x.zpl"}, {}, Rezim::skuska_raw, "x.zpl"},
      {"prve vyskytnutie", {p, "--raw", "a", "--raw", "b"}, {}, Rezim::skuska_raw, "a"},
      {"neplatne UTF-8 v ceste", {p, "--raw", "\xff\xfe.zpl"}, {}, Rezim::skuska_raw, "\xff\xfe.zpl"},
  };
  for (const auto& pr : pripady) {
    VolbaRezimu v = zvol_rezim(pr.argumenty, pr.servis);
    EXPECT_EQ(v.rezim, pr.rezim) << pr.popis;
    EXPECT_EQ(v.subor, pr.subor) << pr.popis;
  }
}

TEST(HodnotaVolby, PrvyVyskytAPoslednyBezHodnoty) {
  const Argumenty a = {"prog", "--tlaciaren", "A", "--tlaciaren", "B", "--kopie"};
  EXPECT_EQ(hodnota_volby(a, "--tlaciaren"), "A");
  EXPECT_EQ(hodnota_volby(a, "--kopie"), std::nullopt);
  EXPECT_EQ(hodnota_volby(a, "--vystup"), std::nullopt);
  EXPECT_EQ(hodnota_volby({"prog", "--raw", "--tlaciaren"}, "--tlaciaren"), std::nullopt);
}

TEST(MaVolbu, KdekolvekAjAkoCestaProgramu) {
  EXPECT_TRUE(ma_volbu({"prog", "--raw", "--papier"}));
  EXPECT_TRUE(ma_volbu({"--papier"}));
  EXPECT_FALSE(ma_volbu({"prog", "--Papier", "--papier=1"}));
}

TEST(PocetKopii, LenCeleCisloBezZnamienka) {
  const struct {
    std::optional<std::string> text;
    std::optional<std::uint32_t> pocet;
  } pripady[] = {
      {std::nullopt, std::nullopt}, {"3", 3u},          {"+3", 3u},
      {"007", 7u},                  {"0", 0u},          {"4294967295", 4294967295u},
      {"4294967296", std::nullopt}, {"-1", std::nullopt}, {"-0", std::nullopt},
      {"", std::nullopt},           {"+", std::nullopt},  {"-", std::nullopt},
      {"3.0", std::nullopt},        {"3,0", std::nullopt}, {" 3", std::nullopt},
      {"3 ", std::nullopt},         {"++3", std::nullopt}, {"99999999999999999999", std::nullopt},
  };
  for (const auto& p : pripady) EXPECT_EQ(pocet_kopii(p.text), p.pocet) << p.text.value_or("<none>");
}

}  // namespace
