/*
 * Table tests of the option parsing: zvol_rezim's order of rules and its reading of the service
 * switch, hodnota_volby's first-occurrence and missing-value rules, the exact match of the
 * --papier flag, and the forms the copy-count parser accepts. Each case carries a description that
 * goes into the failure message, so a failing row can be found.
 */
#include "lib/volby.h"

#include <gtest/gtest.h>

namespace {

// One zvol_rezim case: the arguments with the program path, the TABRINO_SERVIS value or none, and
// the expected mode with its file or error. An empty expected file stands for a mode that carries
// no file.
struct PripadRezimu {
  const char* popis;
  Argumenty argumenty;
  std::optional<std::string> servis;
  Rezim rezim;
  Vysledok<std::string> subor;
};

// Builds the exact error that hodnota_volby returns, so the cases compare whole error texts and
// not just failure.
const auto bez_hodnoty = [](const char* volba) { return chyba(std::string("chýba hodnota ") + volba); };

TEST(ZvolRezim, PrvePravidloKtoreSediVyhrava) {
  const std::string p = "/opt/drumvesta/drumvesta";
  // Rows follow the rule order: the list flag first, then PNG under the service switch, then RAW,
  // then window mode. For example, "png bez servisu s raw" has servis "true", which is not "1", so
  // PNG is skipped and RAW wins with "b.zpl".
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
      // A value left out before another option: that print's error, not a file named like the option.
      {"raw pred inou volbou", {p, "--raw", "--tlaciaren", "Zebra"}, {}, Rezim::skuska_raw, bez_hodnoty("--raw")},
      {"raw pred priznakom", {p, "--raw", "--papier"}, {}, Rezim::skuska_raw, bez_hodnoty("--raw")},
      {"raw pred sebou", {p, "--raw", "--raw", "b.zpl"}, {}, Rezim::skuska_raw, bez_hodnoty("--raw")},
      {"raw pred zoznamom", {p, "--raw", "--zoznam-tlaciarni"}, {}, Rezim::zoznam_tlaciarni, ""},
      {"png pred inou volbou", {p, "--tlac-png", "--tlaciaren", "Zebra"}, "1", Rezim::skuska_png,
       bez_hodnoty("--tlac-png")},
      {"png pred raw so servisom", {p, "--tlac-png", "--raw", "b.zpl"}, "1", Rezim::skuska_png,
       bez_hodnoty("--tlac-png")},
      {"png bez hodnoty bez servisu", {p, "--tlac-png", "--raw", "b.zpl"}, {}, Rezim::skuska_raw, "b.zpl"},
      {"png bez hodnoty bez servisu ani raw", {p, "--tlac-png", "--tlaciaren", "Zebra"}, {}, Rezim::okno, ""},
      // Only the program's own names, byte for byte, are options.
      {"hodnota podobna volbe", {p, "--raw", "--tlaciaren2"}, {}, Rezim::skuska_raw, "--tlaciaren2"},
      {"hodnota velkymi", {p, "--raw", "--RAW"}, {}, Rezim::skuska_raw, "--RAW"},
      {"hodnota dve pomlcky", {p, "--raw", "--"}, {}, Rezim::skuska_raw, "--"},
      {"hodnota pomlcka", {p, "--raw", "-"}, {}, Rezim::skuska_raw, "-"},
      {"prve vyskytnutie s hodnotou", {p, "--raw", "a", "--raw", "--kopie"}, {}, Rezim::skuska_raw, "a"},
      {"raw prazdna hodnota", {p, "--raw", ""}, {}, Rezim::skuska_raw, ""},
      {"velke pismena", {p, "--RAW", "x.zpl"}, {}, Rezim::okno, ""},
      {"rovna sa", {p, "--raw=x.zpl"}, {}, Rezim::okno, ""},
      {"program sam je volba", {"--raw", "x.zpl"}, {}, Rezim::skuska_raw, "x.zpl"},
      {"prve vyskytnutie", {p, "--raw", "a", "--raw", "b"}, {}, Rezim::skuska_raw, "a"},
      {"neplatne UTF-8 v ceste", {p, "--raw", "\xff\xfe.zpl"}, {}, Rezim::skuska_raw, "\xff\xfe.zpl"},
  };
  // The mode and the file or error are both checked for every row, since a right mode with a wrong
  // file would otherwise pass.
  for (const auto& pr : pripady) {
    VolbaRezimu v = zvol_rezim(pr.argumenty, pr.servis);
    EXPECT_EQ(v.rezim, pr.rezim) << pr.popis;
    EXPECT_EQ(v.subor, pr.subor) << pr.popis;
  }
}

TEST(HodnotaVolby, PrvyVyskytAPoslednyBezHodnoty) {
  // Two --tlaciaren occurrences and a trailing --kopie test first-occurrence and last-position
  // handling in one vector.
  const Argumenty a = {"prog", "--tlaciaren", "A", "--tlaciaren", "B", "--kopie"};
  EXPECT_EQ(hodnota_volby(a, "--tlaciaren"), "A");
  EXPECT_EQ(hodnota_volby(a, "--kopie"), std::nullopt);
  EXPECT_EQ(hodnota_volby(a, "--vystup"), std::nullopt);
  // --tlaciaren as the last argument has no value at all, which is none even though it follows
  // --raw.
  EXPECT_EQ(hodnota_volby({"prog", "--raw", "--tlaciaren"}, "--tlaciaren"), std::nullopt);
  // An empty string is a value, not a missing one.
  EXPECT_EQ(hodnota_volby({"prog", "--kopie", ""}, "--kopie"), "");
}

// Every name of the program's options, flags included, after an option that
// takes a value is that value left out.
TEST(HodnotaVolby, VolbaProgramuNieJeHodnota) {
  // Pairs every known name, flags included, with each option that takes a value. The trailing "x"
  // shows that the value is never taken from further along.
  for (const char* dalsia : {"--zoznam-tlaciarni", "--tlac-png", "--raw", "--tlaciaren", "--sirka-mm", "--vyska-mm",
                             "--kopie", "--vystup", "--papier"}) {
    for (const char* volba : {"--tlac-png", "--raw", "--tlaciaren", "--sirka-mm", "--vyska-mm", "--kopie", "--vystup"}) {
      EXPECT_EQ(hodnota_volby({"prog", volba, dalsia, "x"}, volba), bez_hodnoty(volba)) << volba << " " << dalsia;
    }
  }
}

TEST(MaVolbu, KdekolvekAjAkoCestaProgramu) {
  EXPECT_TRUE(ma_volbu({"prog", "--raw", "--papier"}));
  EXPECT_TRUE(ma_volbu({"--papier"}));
  // Matching is exact: a different case or an attached "=1" is not the flag.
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
