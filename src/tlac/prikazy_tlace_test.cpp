/*
 * Tests how a print request is read from JSON, where a page's output file is placed, and how the
 * printer-query replies are written. A table of cases drives one parameterized test that compares
 * the reader's reason text exactly, so a change in any message wording fails it. Cases are built
 * from one valid page and request, with a single member overridden. The output-placement tests use
 * a data folder below the test folder that does not exist at the start. This lets them check both
 * that `export` gets created and that nothing is created when there is no output. The reply tests
 * compare whole `dump()` texts, so key order and number formatting count.
 */
#include "tlac/prikazy_tlace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tlac/priecinok_testu.h"

namespace {

using nlohmann::json;

// A valid request; the cases change one member of it.
constexpr const char* STRANA = R"({"sirkaPx":8,"vyskaPx":1,"dataB64":"AA==","pocet":0})";

// A request whose pages are `strany`, then the members `zvysok`.
std::string so_stranou(const std::string& strany, const std::string& zvysok = "") {
  // Members passed in `zvysok` follow the fixed ones. With nlohmann::json's parser, a repeated key
  // keeps its last value, so `poziadavka(R"("tlaciaren":5)")` replaces the valid "T" with 5. Each
  // bad case therefore differs from a good request in just that member.
  return R"({"tlaciaren":"T","nazovUlohy":"U","sirkaMm":104,"vyskaMm":60,"strany":[)" + strany + "]" +
         (zvysok.empty() ? "" : "," + zvysok) + "}";
}

// One valid page (`STRANA`) plus the extra members, for cases that only change the request's own
// fields.
std::string poziadavka(const std::string& zvysok) { return so_stranou(STRANA, zvysok); }

// One reader case: its name is also the gtest name once sanitized, `vstup` is JSON text, and
// `chyba` is the exact expected reason.
struct PripadCitania {
  const char* nazov;
  std::string vstup;
  std::string chyba;  // the reader's reason; empty: the request is read
};

// Makes gtest show a failing case by its name rather than dumping the struct's bytes.
void PrintTo(const PripadCitania& p, std::ostream* os) { *os << p.nazov; }

class CitaniePoziadavky : public testing::TestWithParam<PripadCitania> {};

// A request expected to be read reports the reader's reason if it fails. One expected to fail
// turns an unexpected success into "(read)", so the mismatch shows as text.
TEST_P(CitaniePoziadavky, DovodJeTextCitaca) {
  const auto& p = GetParam();
  auto v = citaj_poziadavku(json::parse(p.vstup));
  if (p.chyba.empty())
    EXPECT_TRUE(v.has_value()) << v.error();
  else
    EXPECT_EQ(v.has_value() ? std::string("(read)") : v.error(), p.chyba);
}

// The "byte order" cases rest on nlohmann::json keeping object members in a sorted map. For
// example, "posunXMm" comes before "sirkaMm" ('p' < 's'), so its type error wins over the null
// `sirkaMm`. A wrong-typed member also wins over missing required ones.
const PripadCitania PRIPADY_CITANIA[] = {
    // Missing fields, named in declared order whatever the object holds.
    {"prazdny objekt", "{}", "missing field `tlaciaren`"},
    {"bez nazvu a stran", R"({"tlaciaren":"T","sirkaMm":1,"vyskaMm":1})", "missing field `nazovUlohy`"},
    {"bez sirky", R"({"tlaciaren":"T","nazovUlohy":"U","vyskaMm":1,"strany":[]})", "missing field `sirkaMm`"},
    {"bez vysky", R"({"tlaciaren":"T","nazovUlohy":"U","sirkaMm":1,"strany":[]})", "missing field `vyskaMm`"},
    {"bez stran", R"({"tlaciaren":"T","nazovUlohy":"U","sirkaMm":1,"vyskaMm":1})", "missing field `strany`"},
    {"kluc inym pismom sa nepocita", R"({"Tlaciaren":"T","nazovUlohy":"U","sirkaMm":1,"vyskaMm":1,"strany":[]})",
     "missing field `tlaciaren`"},
    {"strana bez sirky", so_stranou(R"({"vyskaPx":1,"dataB64":"","pocet":0})"), "missing field `sirkaPx`"},
    {"strana bez vysky", so_stranou(R"({"sirkaPx":1,"dataB64":"","pocet":0})"), "missing field `vyskaPx`"},
    {"strana bez dat", so_stranou(R"({"sirkaPx":1,"vyskaPx":1,"pocet":0})"), "missing field `dataB64`"},
    {"strana bez poctu", so_stranou(R"({"sirkaPx":1,"vyskaPx":1,"dataB64":""})"), "missing field `pocet`"},
    // Members are read in the byte order of their keys; the first failure wins.
    {"posunXMm pred sirkaMm", R"({"posunXMm":"x","sirkaMm":null})", R"(invalid type: string "x", expected f64)"},
    {"nazovUlohy pred tlaciaren", R"({"tlaciaren":5,"nazovUlohy":6})", "invalid type: integer `6`, expected a string"},
    {"chybny clen pred chybajucim", R"({"vyskaMm":true})", "invalid type: boolean `true`, expected f64"},
    // Every description of a value met.
    {"text z kladneho cisla", poziadavka(R"("tlaciaren":5)"), "invalid type: integer `5`, expected a string"},
    {"text zo zaporneho cisla", poziadavka(R"("tlaciaren":-5)"), "invalid type: integer `-5`, expected a string"},
    {"text z desatinneho", poziadavka(R"("tlaciaren":1.5)"), "invalid type: floating point `1.5`, expected a string"},
    {"text z null", poziadavka(R"("tlaciaren":null)"), "invalid type: null, expected a string"},
    {"text z false", poziadavka(R"("nazovUlohy":false)"), "invalid type: boolean `false`, expected a string"},
    {"text z pola", poziadavka(R"("tlaciaren":[])"), "invalid type: sequence, expected a string"},
    {"text z objektu", poziadavka(R"("tlaciaren":{})"), "invalid type: map, expected a string"},
    {"f64 z textu", poziadavka(R"("sirkaMm":"104")"), R"(invalid type: string "104", expected f64)"},
    {"f64 z null", poziadavka(R"("sirkaMm":null)"), "invalid type: null, expected f64"},
    {"boolean z cisla", poziadavka(R"("nastavitPapier":1)"), "invalid type: integer `1`, expected a boolean"},
    {"boolean z null", poziadavka(R"("nastavitPapier":null)"), "invalid type: null, expected a boolean"},
    {"vystup z cisla", poziadavka(R"("vystup":5)"), "invalid type: integer `5`, expected a string"},
    {"vystup z pravdy", poziadavka(R"("vystup":true)"), "invalid type: boolean `true`, expected a string"},
    // Texts in the reasons carry the reader's escapes.
    {"text s uvodzovkou a lomkou", poziadavka(R"("sirkaMm":"a\"b\\c")"),
     R"(invalid type: string "a\"b\\c", expected f64)"},
    {"text s riadkom a tabulatorom", poziadavka(R"("sirkaMm":"a\nb\tc\r")"),
     R"(invalid type: string "a\nb\tc\r", expected f64)"},
    {"text s riadiacim znakom", poziadavka(R"("sirkaMm":"\u0001\u007f")"),
     R"(invalid type: string "\u{1}\u{7f}", expected f64)"},
    {"text s diakritikou ostava", poziadavka(R"("sirkaMm":"šírka")"), R"(invalid type: string "šírka", expected f64)"},
    {"text so samostatnym dlznom", poziadavka(R"("sirkaMm":"e\u0301")"),
     R"(invalid type: string "e\u{301}", expected f64)"},
    // Unsigned 32-bit fields.
    {"u32 z desatinneho", so_stranou(R"({"sirkaPx":832.0,"vyskaPx":1,"dataB64":"","pocet":0})"),
     "invalid type: floating point `832.0`, expected u32"},
    {"u32 z exponentu", so_stranou(R"({"sirkaPx":8e2,"vyskaPx":1,"dataB64":"","pocet":0})"),
     "invalid type: floating point `800.0`, expected u32"},
    {"u32 z velkeho exponentu", so_stranou(R"({"sirkaPx":1e30,"vyskaPx":1,"dataB64":"","pocet":0})"),
     "invalid type: floating point `1000000000000000000000000000000.0`, expected u32"},
    {"u32 z maleho cisla", so_stranou(R"({"sirkaPx":1e-7,"vyskaPx":1,"dataB64":"","pocet":0})"),
     "invalid type: floating point `0.0000001`, expected u32"},
    {"u32 zo zaporneho", so_stranou(R"({"sirkaPx":1,"vyskaPx":1,"dataB64":"","pocet":-1})"),
     "invalid value: integer `-1`, expected u32"},
    {"u32 o jedna prilis velke", so_stranou(R"({"sirkaPx":1,"vyskaPx":1,"dataB64":"","pocet":4294967296})"),
     "invalid value: integer `4294967296`, expected u32"},
    {"u32 najvacsie", so_stranou(R"({"sirkaPx":1,"vyskaPx":1,"dataB64":"","pocet":4294967295})"), ""},
    {"u32 z textu", so_stranou(R"({"sirkaPx":1,"vyskaPx":"1","dataB64":"","pocet":0})"),
     R"(invalid type: string "1", expected u32)"},
    {"u32 z null", so_stranou(R"({"sirkaPx":null,"vyskaPx":1,"dataB64":"","pocet":0})"),
     "invalid type: null, expected u32"},
    {"data strany z cisla", so_stranou(R"({"sirkaPx":1,"vyskaPx":1,"dataB64":0,"pocet":0})"),
     "invalid type: integer `0`, expected a string"},
    // strany and its elements.
    {"strany z objektu", R"({"tlaciaren":"T","nazovUlohy":"U","sirkaMm":1,"vyskaMm":1,"strany":{}})",
     "invalid type: map, expected a sequence"},
    {"strany z null", R"({"tlaciaren":"T","nazovUlohy":"U","sirkaMm":1,"vyskaMm":1,"strany":null})",
     "invalid type: null, expected a sequence"},
    {"strana z textu", so_stranou(R"("x")"), R"(invalid type: string "x", expected struct Strana)"},
    {"strana z null", so_stranou("null"), "invalid type: null, expected struct Strana"},
    {"druha strana chybna", so_stranou(std::string(STRANA) + R"(,{"sirkaPx":true})"),
     "invalid type: boolean `true`, expected u32"},
    {"strana ako kratke pole", so_stranou(R"([8,1,"AA=="])"),
     "invalid length 3, expected struct Strana with 4 elements"},
    {"strana ako prazdne pole", so_stranou("[]"), "invalid length 0, expected struct Strana with 4 elements"},
    {"strana ako dlhe pole", so_stranou(R"([8,1,"AA==",0,0])"), "invalid length 5, expected fewer elements in array"},
    {"strana ako pole s chybou", so_stranou(R"([8,-1,"AA==",0])"), "invalid value: integer `-1`, expected u32"},
    // The request as an array of its values.
    {"prazdne pole", "[]", "invalid length 0, expected struct PoziadavkaObraz with 9 elements"},
    {"pole troch", R"(["T","U",1])", "invalid length 3, expected struct PoziadavkaObraz with 9 elements"},
    {"pole styroch", R"(["T","U",1,2])", "invalid length 7, expected struct PoziadavkaObraz with 9 elements"},
    {"pole siedmich", R"(["T","U",1,2,0,0,false])",
     "invalid length 7, expected struct PoziadavkaObraz with 9 elements"},
    {"pole osmich", R"(["T","U",1,2,0,0,false,[]])", ""},
    {"pole deviatich s null", R"(["T","U",1,2,0,0,false,[],null])", ""},
    {"pole desiatich", R"(["T","U",1,2,0,0,false,[],null,1])", "invalid length 10, expected fewer elements in array"},
    {"pole desiatich s chybou", R"(["T",2,1,2,0,0,false,[],null,1])", "invalid type: integer `2`, expected a string"},
    {"pole s null na posune", R"(["T","U",1,2,null,0,false,[]])", "invalid type: null, expected f64"},
    // Any other value for the record.
    {"poziadavka z textu", R"("x")", R"(invalid type: string "x", expected struct PoziadavkaObraz)"},
    {"poziadavka z null", "null", "invalid type: null, expected struct PoziadavkaObraz"},
    {"poziadavka z cisla", "7", "invalid type: integer `7`, expected struct PoziadavkaObraz"},
    {"poziadavka z pravdy", "true", "invalid type: boolean `true`, expected struct PoziadavkaObraz"},
    // What the reader lets through.
    {"cele cislo ako f64", poziadavka(""), ""},
    {"neznamy kluc s akoukolvek hodnotou", poziadavka(R"("ine":null,"zzz":[1])"), ""},
    {"prazdne strany", R"({"tlaciaren":"T","nazovUlohy":"U","sirkaMm":1,"vyskaMm":1,"strany":[]})", ""},
};

// gtest names may hold only letters, digits and '_'. Every other byte becomes '_', so "prazdny
// objekt" runs as "prazdny_objekt", and each byte of a multi-byte letter would become its own '_'.
INSTANTIATE_TEST_SUITE_P(Dovody, CitaniePoziadavky, testing::ValuesIn(PRIPADY_CITANIA), [](const auto& info) {
  std::string meno;
  for (char c : std::string(info.param.nazov)) meno += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return meno;
});

// The object lists its keys in reverse order and gives the page as an array. The array form gives
// the page as an object with shuffled keys. Both must yield the same values, including integer 104
// read as f64 104.0.
TEST(CitaniePoziadavky, PoleAObjektDavajuToIste) {
  auto z_objektu = citaj_poziadavku(json::parse(R"({"vystup":"v.prn","strany":[[8,2,"AAA=",3]],
      "nastavitPapier":true,"posunYMm":-1.5,"posunXMm":2,"vyskaMm":60.5,"sirkaMm":104,
      "nazovUlohy":"Úloha","tlaciaren":"Zebra"})"));
  auto z_pola = citaj_poziadavku(json::parse(
      R"(["Zebra","Úloha",104,60.5,2,-1.5,true,[{"pocet":3,"dataB64":"AAA=","vyskaPx":2,"sirkaPx":8}],"v.prn"])"));
  for (const auto* p : {&z_objektu, &z_pola}) {
    ASSERT_TRUE(p->has_value()) << p->error();
    const PoziadavkaObraz& r = **p;
    EXPECT_EQ(r.tlaciaren, "Zebra");
    EXPECT_EQ(r.nazovUlohy, "Úloha");
    EXPECT_EQ(r.sirkaMm, 104.0);
    EXPECT_EQ(r.vyskaMm, 60.5);
    EXPECT_EQ(r.posunXMm, 2.0);
    EXPECT_EQ(r.posunYMm, -1.5);
    EXPECT_TRUE(r.nastavitPapier);
    EXPECT_EQ(r.vystup, "v.prn");
    ASSERT_EQ(r.strany.size(), 1u);
    EXPECT_EQ(r.strany[0].sirkaPx, 8u);
    EXPECT_EQ(r.strany[0].vyskaPx, 2u);
    EXPECT_EQ(r.strany[0].dataB64, "AAA=");
    EXPECT_EQ(r.strany[0].pocet, 3u);
  }
}

// An explicit null `vystup`, and array forms of eight elements, leave `vystup` empty, even when
// the offsets and `nastavitPapier` are set (9, 9, true).
TEST(CitaniePoziadavky, ChybajuceNepovinnePolozkyMajuPredvolby) {
  for (const char* vstup : {R"({"tlaciaren":"T","nazovUlohy":"U","sirkaMm":1,"vyskaMm":2,"strany":[],"vystup":null})",
                            R"(["T","U",1,2,0,0,false,[]])", R"(["T","U",1,2,9,9,true,[]])"}) {
    auto p = citaj_poziadavku(json::parse(vstup));
    ASSERT_TRUE(p.has_value()) << p.error();
    EXPECT_FALSE(p->vystup.has_value()) << vstup;
    EXPECT_TRUE(p->strany.empty());
  }
  // Left out of an object, the offsets read as 0.0 and `nastavitPapier` as false.
  auto p = citaj_poziadavku(json::parse(R"({"tlaciaren":"T","nazovUlohy":"U","sirkaMm":1,"vyskaMm":2,"strany":[]})"));
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->posunXMm, 0.0);
  EXPECT_EQ(p->posunYMm, 0.0);
  EXPECT_FALSE(p->nastavitPapier);
}

// The data folder itself is not there yet.
class UmiestnenieVystupu : public PriecinokTestu {
 protected:
  // `datovy_` is only named, not created, so the tests can see what `umiestni_vystup` makes.
  void SetUp() override {
    PriecinokTestu::SetUp();
    datovy_ = priecinok_ / "data";
  }
  std::filesystem::path datovy_;
};

// Traversal and absolute paths are flattened into one file name inside `export`. Names that clean
// to nothing usable ("..", "") are refused with the fixed text "Neplatné meno súboru".
TEST_F(UmiestnenieVystupu, MenoIdeDoExportuCestaNie) {
  struct {
    const char* vystup;
    const char* subor;  // in export; empty: refused
  } pripady[] = {
      {"skuska.prn", "skuska.prn"},
      {"../../etc/passwd", "_.._etc_passwd"},
      {"/tmp/x.prn", "_tmp_x.prn"},
      {"..", ""},
      {"", ""},
  };
  for (const auto& p : pripady) {
    PoziadavkaObraz poziadavka;
    poziadavka.vystup = p.vystup;
    auto v = umiestni_vystup(poziadavka, datovy_);
    // An empty expected name means the case must be refused.
    if (*p.subor) {
      ASSERT_TRUE(v.has_value()) << p.vystup << ": " << v.error();
      // On success the request's `vystup` is overwritten with the full native path under
      // `datovy_/export`.
      EXPECT_EQ(*poziadavka.vystup, (datovy_ / "export" / p.subor).native());
    } else {
      EXPECT_EQ(v.has_value() ? "" : v.error(), "Neplatné meno súboru") << p.vystup;
    }
  }
  // The accepted cases must have created the `export` folder, together with the missing data
  // folder above it.
  EXPECT_TRUE(std::filesystem::is_directory(datovy_ / "export"));
}

// With no `vystup`, placement succeeds, leaves the field empty and touches nothing on disk: even
// the data folder stays absent.
TEST_F(UmiestnenieVystupu, BezVystupuSaNicNevytvara) {
  PoziadavkaObraz poziadavka;
  ASSERT_TRUE(umiestni_vystup(poziadavka, datovy_).has_value());
  EXPECT_FALSE(poziadavka.vystup.has_value());
  EXPECT_FALSE(std::filesystem::exists(datovy_));
}

// Replies are ordered_json, so keys follow the record's field order rather than sorted order.
// Doubles keep ".0" (104 → 104.0), and an empty list gives `predvolena` as null.
TEST(OdpovedeTlaciarni, KluceVPoradiZaznamu) {
  EXPECT_EQ(na_json(InfoTlaciarne{.dpiX = 203, .dpiY = 300, .sirkaMm = 104, .vyskaMm = 60.5}).dump(),
            R"({"dpiX":203,"dpiY":300,"sirkaMm":104.0,"vyskaMm":60.5})");
  EXPECT_EQ(na_json(ZoznamTlaciarni{.zoznam = {"A", "b"}, .predvolena = "b"}).dump(),
            R"({"zoznam":["A","b"],"predvolena":"b"})");
  EXPECT_EQ(na_json(ZoznamTlaciarni{}).dump(), R"({"zoznam":[],"predvolena":null})");
  // The page's list stays an empty one when the spooler could not be asked.
  ZoznamTlaciarni bez_servera;
  // A set `chyba` does not show in the reply: the page gets the same empty list as for no queues.
  bez_servera.chyba = "Zoznam tlačiarní sa nedá zistiť (chyba 1282)";
  EXPECT_EQ(na_json(bez_servera).dump(), R"({"zoznam":[],"predvolena":null})");
  // Queue names that are not UTF-8 reach the page with U+FFFD, never as a failed reply.
  EXPECT_EQ(na_json(ZoznamTlaciarni{.zoznam = {"A\xFF", "\xC5"}, .predvolena = "\xC5"}).dump(),
            "{\"zoznam\":[\"A\xEF\xBF\xBD\",\"\xEF\xBF\xBD\"],\"predvolena\":\"\xEF\xBF\xBD\"}");
}

}  // namespace
