#include "lib/subory_os.h"
#include "lib/ulozisko.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <utility>

#include "platforma/spustac.h"

namespace {

namespace fs = std::filesystem;

// What reached the disk, in order, while a test looks; `zlyhat_fsync`
// makes the next fsync fail as a dying disk would.
std::vector<std::string>* zaznam_disku = nullptr;
bool zlyhat_fsync = false;

std::string cesta_deskriptora(int fd) {
  std::error_code ec;
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).native();
}

}  // namespace

// Stand-ins for the two calls of a safe save; they pass straight on.
extern "C" int fsync(int fd) {
  static const auto skutocny = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
  if (zaznam_disku) zaznam_disku->push_back("fsync " + cesta_deskriptora(fd));
  if (std::exchange(zlyhat_fsync, false)) {
    errno = EIO;
    return -1;
  }
  return skutocny(fd);
}

extern "C" int rename(const char* z, const char* na) noexcept {
  static const auto skutocny = reinterpret_cast<int (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "rename"));
  if (zaznam_disku) zaznam_disku->push_back(std::string("rename ") + z + " " + na);
  return skutocny(z, na);
}

namespace {

TEST(CisteMenoSuboru, Pravidlo) {
  struct {
    const char* nazov;
    std::string meno;
    const char* ciste;  // nullptr: refused
  } pripady[] = {
      {"slovenske slova ostavaju", "Šablóna 12 (kópia) ľ.json", "Šablóna 12 (kópia) ľ.json"},
      {"kazdy zakazany znak je jeden _", "a/b\\c:d*e?f\"g\th😀i", "a_b_c_d_e_f_g_h_i"},
      {"cesta nahor", "..\\..\\x", "_.._x"},
      {"cesta s lomkami", "../../etc/passwd", "_.._etc_passwd"},
      {"medzery okolo", "  meno  ", "meno"},
      {"len pripona", ".json", "json"},
      {"bodky na oboch koncoch", "...a.json..", "a.json"},
      {"odkryta medzera ostava", ". a .", " a "},
      {"bodky a medzery", " . . ", nullptr},
      {"bodky a medzery s bodkou v strede", ". . .", nullptr},
      {"len bodky", "...", nullptr},
      {"prazdne", "", nullptr},
      {"samostatny dlzen", "e\xCC\x81", "e_"},
      {"cislice inych pisiem a rimske cisla", "٣²Ⅻ中文", "٣²Ⅻ中文"},
      {"nezlomitelna medzera a riadiace znaky", "\xC2\xA0x\x01\x7F", "_x__"},
      {"neplatne UTF-8 po bajtoch", "a\xFF\xFE", "a__"},
      {"trojbodka", "a…", "a_"},
      {"120 bajtov", std::string(120, 'a'), "="},
      {"121 bajtov", std::string(121, 'a'), nullptr},
      {"60 krat s s mackom",
       [] {
         std::string s;
         for (int i = 0; i < 60; ++i) s += "š";
         return s;
       }(),
       "="},
      {"61 krat s s mackom",
       [] {
         std::string s;
         for (int i = 0; i < 61; ++i) s += "š";
         return s;
       }(),
       nullptr},
      {"dlzka sa rata po uprave", std::string(10, ' ') + std::string(120, 'b') + std::string(10, '.'), "+"},
  };
  for (const auto& p : pripady) {
    auto v = ciste_meno_suboru(p.meno);
    if (!p.ciste) {
      EXPECT_EQ(v ? "(prijate: " + *v + ")" : v.error(), "Neplatné meno súboru") << p.nazov;
      continue;
    }
    std::string ocakavane = p.ciste;
    if (ocakavane == "=") ocakavane = p.meno;
    if (ocakavane == "+") ocakavane = std::string(120, 'b');
    EXPECT_EQ(v ? *v : "(chyba: " + v.error() + ")", ocakavane) << p.nazov;
  }
}

TEST(DruhPriecinka, PresneMena) {
  EXPECT_EQ(druh_priecinka(""), DruhPriecinka::koren);
  EXPECT_EQ(druh_priecinka("export"), DruhPriecinka::export_);
  EXPECT_EQ(druh_priecinka("sablony"), DruhPriecinka::sablony);
  for (const char* zly : {"Export", "sablony ", "kos", ".", "sablony/..", "/"})
    EXPECT_EQ(druh_priecinka(zly).error(), "Neznámy priečinok") << zly;
}

TEST(TextChybyOs, SpravaSystemuACislo) {
  EXPECT_EQ(text_chyby_os(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(text_chyby_os(ENOTDIR), "Not a directory (os error 20)");
}

// A file-manager opener that only remembers what it was asked.
class ZaznamovySpravca final : public SpravcaSuborov {
 public:
  Vysledok<void> otvor(const fs::path& priecinok) override {
    otvorene.push_back(priecinok);
    if (chyba_) return chyba(*chyba_);
    return {};
  }
  std::vector<fs::path> otvorene;
  std::optional<std::string> chyba_;
};

// What a command gave, as one comparable text.
std::string opis(const Vysledok<void>& v) { return v ? "null" : "CHYBA: " + v.error(); }
std::string opis(const Vysledok<std::string>& v) { return v ? *v : "CHYBA: " + v.error(); }
std::string opis(const Vysledok<std::optional<std::string>>& v) {
  if (!v) return "CHYBA: " + v.error();
  return *v ? "\"" + **v + "\"" : "null";
}
std::string opis(const Vysledok<std::vector<std::string>>& v) {
  if (!v) return "CHYBA: " + v.error();
  std::string text = "[";
  for (const auto& m : *v) text += (text.size() > 1 ? "," : "") + m;
  return text + "]";
}

// A file with its content, or a folder (no content). Paths are relative to
// the test's root; the data folder is "data" in it unless the case says else.
struct Polozka {
  std::string cesta;
  std::optional<std::string> obsah;
};

Polozka subor(std::string cesta, std::string obsah) { return {std::move(cesta), std::move(obsah)}; }
Polozka priecinok(std::string cesta) { return {std::move(cesta), std::nullopt}; }

struct PripadUloziska {
  const char* nazov;
  std::vector<Polozka> pred = {};
  std::function<std::string(const fs::path& datovy)> prikaz;
  std::string vysledok;                  // "{data}" stands for the data folder's path
  std::vector<Polozka> po = {};          // exist afterwards, files with this content
  std::vector<std::string> nie_su = {};  // do not exist afterwards
  const char* datovy = "data";
};

std::string precitaj(const fs::path& cesta) {
  std::ifstream f(cesta, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void PrintTo(const PripadUloziska& p, std::ostream* os) { *os << p.nazov; }

class Ulozisko : public testing::TestWithParam<PripadUloziska> {
 protected:
  void SetUp() override {
    koren_ = fs::temp_directory_path() / ("drumvesta-ulozisko-" + std::to_string(::getpid()));
    fs::remove_all(koren_);
    fs::create_directories(koren_);
  }
  void TearDown() override { fs::remove_all(koren_); }
  fs::path koren_;
};

TEST_P(Ulozisko, Pripad) {
  const auto& p = GetParam();
  for (const auto& polozka : p.pred) {
    const fs::path cesta = koren_ / polozka.cesta;
    fs::create_directories(polozka.obsah ? cesta.parent_path() : cesta);
    if (polozka.obsah) std::ofstream(cesta, std::ios::binary) << *polozka.obsah;
  }
  const fs::path datovy = koren_ / p.datovy;
  std::string ocakavane = p.vysledok;
  if (auto i = ocakavane.find("{data}"); i != std::string::npos) ocakavane.replace(i, 6, datovy.native());
  EXPECT_EQ(p.prikaz(datovy), ocakavane);
  for (const auto& polozka : p.po) {
    const fs::path cesta = koren_ / polozka.cesta;
    if (polozka.obsah) {
      EXPECT_TRUE(fs::is_regular_file(cesta)) << polozka.cesta;
      EXPECT_EQ(precitaj(cesta), *polozka.obsah) << polozka.cesta;
    } else {
      EXPECT_TRUE(fs::is_directory(cesta)) << polozka.cesta;
    }
  }
  for (const auto& cesta : p.nie_su) EXPECT_FALSE(fs::exists(koren_ / cesta)) << cesta;
}

const std::string BOM = "\xEF\xBB\xBF";

const PripadUloziska PRIPADY_ULOZISKA[] = {
    // uloz
    {.nazov = "uloz do korena",
     .prikaz = [](const fs::path& d) { return opis(uloz(d, "", "nastavenia.json", BOM + "{\r\n \"a\": 1\r\n}")); },
     .vysledok = "null",
     .po = {subor("data/nastavenia.json", BOM + "{\r\n \"a\": 1\r\n}")},
     .nie_su = {"data/.nastavenia.json.tmp"}},
    {.nazov = "uloz nahradi subor aj stary docasny",
     .pred = {subor("data/sablony/a.json", "stare"), subor("data/sablony/.a.json.tmp", "zvysok po chybe")},
     .prikaz = [](const fs::path& d) { return opis(uloz(d, "sablony", "a.json", "nove")); },
     .vysledok = "null",
     .po = {subor("data/sablony/a.json", "nove")},
     .nie_su = {"data/sablony/.a.json.tmp"}},
    {.nazov = "uloz neznamy druh nic nevytvori",
     .prikaz = [](const fs::path& d) { return opis(uloz(d, "Sablony", "a.json", "x")); },
     .vysledok = "CHYBA: Neznámy priečinok",
     .nie_su = {"data"}},
    {.nazov = "uloz prazdne meno po vytvoreni priecinka",
     .prikaz = [](const fs::path& d) { return opis(uloz(d, "sablony", "", "x")); },
     .vysledok = "CHYBA: Neplatné meno súboru",
     .po = {priecinok("data/sablony")}},
    {.nazov = "uloz zostane v priecinku druhu",
     .prikaz = [](const fs::path& d) { return opis(uloz(d, "sablony", "../nastavenia.json", "x")); },
     .vysledok = "null",
     .po = {subor("data/sablony/_nastavenia.json", "x")},
     .nie_su = {"data/nastavenia.json"}},
    {.nazov = "uloz ked docasny subor neide zapisat",
     .pred = {subor("data/a.json", "stare"), priecinok("data/.a.json.tmp")},
     .prikaz = [](const fs::path& d) { return opis(uloz(d, "", "a.json", "nove")); },
     .vysledok = "CHYBA: Is a directory (os error 21)",
     .po = {subor("data/a.json", "stare")}},
    {.nazov = "uloz ked premenovanie zlyha ostava docasny",
     .pred = {subor("data/a.json/vnutri", "")},
     .prikaz = [](const fs::path& d) { return opis(uloz(d, "", "a.json", "nove")); },
     .vysledok = "CHYBA: Is a directory (os error 21)",
     .po = {subor("data/.a.json.tmp", "nove"), subor("data/a.json/vnutri", "")}},
    {.nazov = "uloz pod suborom",
     .pred = {subor("subor", "")},
     .prikaz = [](const fs::path& d) { return opis(uloz(d, "sablony", "a.json", "x")); },
     .vysledok = "CHYBA: Not a directory (os error 20)",
     .datovy = "subor/data"},
    {.nazov = "uloz ked druh je subor",
     .pred = {subor("data/sablony", "")},
     .prikaz = [](const fs::path& d) { return opis(uloz(d, "sablony", "a.json", "x")); },
     .vysledok = "CHYBA: File exists (os error 17)"},
    // nacitaj
    {.nazov = "nacitaj chybajuci je null",
     .prikaz = [](const fs::path& d) { return opis(nacitaj(d, "sablony", "a.json")); },
     .vysledok = "null",
     .po = {priecinok("data/sablony")}},
    {.nazov = "nacitaj vrati text presne",
     .pred = {subor("data/nastavenia.json", BOM + "{\"š\":\r\n1}")},
     .prikaz = [](const fs::path& d) { return opis(nacitaj(d, "", "nastavenia.json")); },
     .vysledok = "\"" + BOM + "{\"š\":\r\n1}\""},
    {.nazov = "nacitaj prazdny subor",
     .pred = {subor("data/a.json", "")},
     .prikaz = [](const fs::path& d) { return opis(nacitaj(d, "", "a.json")); },
     .vysledok = "\"\""},
    {.nazov = "nacitaj podpriecinok",
     .pred = {priecinok("data/sablony/x.json")},
     .prikaz = [](const fs::path& d) { return opis(nacitaj(d, "sablony", "x.json")); },
     .vysledok = "CHYBA: Is a directory (os error 21)"},
    {.nazov = "nacitaj windows-1250",
     .pred = {subor("data/a.json", "\"\x9A\xE1\"")},
     .prikaz = [](const fs::path& d) { return opis(nacitaj(d, "", "a.json")); },
     .vysledok = "CHYBA: stream did not contain valid UTF-8"},
    {.nazov = "nacitaj zakodovany surrogat",
     .pred = {subor("data/a.json", "\xED\xA0\x80")},
     .prikaz = [](const fs::path& d) { return opis(nacitaj(d, "", "a.json")); },
     .vysledok = "CHYBA: stream did not contain valid UTF-8"},
    {.nazov = "nacitaj useknuty znak na konci",
     .pred = {subor("data/a.json", "a\xC5")},
     .prikaz = [](const fs::path& d) { return opis(nacitaj(d, "", "a.json")); },
     .vysledok = "CHYBA: stream did not contain valid UTF-8"},
    {.nazov = "nacitaj hlada upravene meno",
     .pred = {subor("data/sablony/a+b.json", "x")},
     .prikaz = [](const fs::path& d) { return opis(nacitaj(d, "sablony", "a+b.json")); },
     .vysledok = "null"},
    {.nazov = "nacitaj neznamy druh",
     .prikaz = [](const fs::path& d) { return opis(nacitaj(d, "kos", "a.json")); },
     .vysledok = "CHYBA: Neznámy priečinok",
     .nie_su = {"data"}},
    // zoznam
    {.nazov = "zoznam noveho priecinka",
     .prikaz = [](const fs::path& d) { return opis(zoznam(d, "sablony")); },
     .vysledok = "[]",
     .po = {priecinok("data/sablony")}},
    {.nazov = "zoznam filtruje a triedi po bajtoch",
     .pred = {subor("data/sablony/b.json", ""), subor("data/sablony/B.json", ""), subor("data/sablony/a.json", ""),
              subor("data/sablony/é.json", ""), subor("data/sablony/c.JSON", ""),
              subor("data/sablony/.skryty.json", ""), subor("data/sablony/.a.json.tmp", ""),
              subor("data/sablony/x.txt", ""), subor("data/sablony/a+b.json", ""),
              priecinok("data/sablony/priecinok.json")},
     .prikaz = [](const fs::path& d) { return opis(zoznam(d, "sablony")); },
     .vysledok = "[B.json,a+b.json,a.json,b.json,priecinok.json,é.json]"},
    {.nazov = "zoznam ked druh je subor",
     .pred = {subor("data/export", "")},
     .prikaz = [](const fs::path& d) { return opis(zoznam(d, "export")); },
     .vysledok = "CHYBA: File exists (os error 17)"},
    // zmaz
    {.nazov = "zmaz presunie do kosa",
     .pred = {subor("data/sablony/s-1.json", "sablona")},
     .prikaz = [](const fs::path& d) { return opis(zmaz(d, "sablony", "s-1.json")); },
     .vysledok = "null",
     .po = {subor("data/kos/s-1.json", "sablona")},
     .nie_su = {"data/sablony/s-1.json", "data/sablony/kos"}},
    {.nazov = "zmaz nahradi starsi v kosi",
     .pred = {subor("data/sablony/s-1.json", "neskorsia"), subor("data/kos/s-1.json", "skorsia")},
     .prikaz = [](const fs::path& d) { return opis(zmaz(d, "sablony", "s-1.json")); },
     .vysledok = "null",
     .po = {subor("data/kos/s-1.json", "neskorsia")}},
    {.nazov = "zmaz z exportu",
     .prikaz = [](const fs::path& d) { return opis(zmaz(d, "export", "a.png")); },
     .vysledok = "CHYBA: Mazať sa dajú len šablóny",
     .nie_su = {"data"}},
    {.nazov = "zmaz neznamy druh",
     .prikaz = [](const fs::path& d) { return opis(zmaz(d, "nieco", "a.json")); },
     .vysledok = "CHYBA: Mazať sa dajú len šablóny",
     .nie_su = {"data"}},
    {.nazov = "zmaz chybajuci",
     .prikaz = [](const fs::path& d) { return opis(zmaz(d, "sablony", "nie.json")); },
     .vysledok = "CHYBA: No such file or directory (os error 2)",
     .po = {priecinok("data/sablony"), priecinok("data/kos")}},
    {.nazov = "zmaz zle meno",
     .prikaz = [](const fs::path& d) { return opis(zmaz(d, "sablony", "..")); },
     .vysledok = "CHYBA: Neplatné meno súboru",
     .po = {priecinok("data/sablony")},
     .nie_su = {"data/kos"}},
    // uloz_export
    {.nazov = "export prazdny",
     .prikaz = [](const fs::path& d) { return opis(uloz_export(d, "prazdny.zpl", "")); },
     .vysledok = "{data}/export/prazdny.zpl",
     .po = {subor("data/export/prazdny.zpl", "")}},
    {.nazov = "export zapise bajty pod upravenym menom",
     .pred = {subor("data/export/a_b.png", "dlhsi stary obsah")},
     .prikaz = [](const fs::path& d) { return opis(uloz_export(d, "a/b.png", "AP9i")); },
     .vysledok = "{data}/export/a_b.png",
     .po = {subor("data/export/a_b.png", std::string("\x00\xFF\x62", 3))}},
    {.nazov = "export bez vyplne",
     .prikaz = [](const fs::path& d) { return opis(uloz_export(d, "a.png", "QQ")); },
     .vysledok = "CHYBA: Invalid padding",
     .nie_su = {"data"}},
    {.nazov = "export so zalomenim riadka",
     .prikaz = [](const fs::path& d) { return opis(uloz_export(d, "a.png", "QQ\n=")); },
     .vysledok = "CHYBA: Invalid symbol 10, offset 2.",
     .nie_su = {"data"}},
    {.nazov = "export s nekanonickym koncom",
     .prikaz = [](const fs::path& d) { return opis(uloz_export(d, "a.png", "QR==")); },
     .vysledok = "CHYBA: Invalid last symbol 82, offset 1.",
     .nie_su = {"data"}},
    {.nazov = "export zlej dlzky",
     .prikaz = [](const fs::path& d) { return opis(uloz_export(d, "a.png", "QUJDR")); },
     .vysledok = "CHYBA: Invalid input length: 5",
     .nie_su = {"data"}},
    {.nazov = "export zle base64 pred zlym menom",
     .prikaz = [](const fs::path& d) { return opis(uloz_export(d, "", "*")); },
     .vysledok = "CHYBA: Invalid symbol 42, offset 0.",
     .nie_su = {"data"}},
    {.nazov = "export zle meno po vytvoreni priecinka",
     .prikaz = [](const fs::path& d) { return opis(uloz_export(d, " . ", "")); },
     .vysledok = "CHYBA: Neplatné meno súboru",
     .po = {priecinok("data/export")}},
    {.nazov = "export pod suborom",
     .pred = {subor("subor", "")},
     .prikaz = [](const fs::path& d) { return opis(uloz_export(d, "a.png", "")); },
     .vysledok = "CHYBA: Not a directory (os error 20)",
     .datovy = "subor/data"},
    {.nazov = "export na miesto priecinka",
     .pred = {priecinok("data/export/a.png")},
     .prikaz = [](const fs::path& d) { return opis(uloz_export(d, "a.png", "")); },
     .vysledok = "CHYBA: Is a directory (os error 21)"},
    // otvor_priecinok and data_cesta
    {.nazov = "otvor export ho vytvori",
     .prikaz =
         [](const fs::path& d) {
           ZaznamovySpravca spravca;
           std::string v = opis(otvor_priecinok(d, "export", spravca));
           for (const auto& p : spravca.otvorene) v += " " + p.native();
           return v;
         },
     .vysledok = "null {data}/export",
     .po = {priecinok("data/export")}},
    {.nazov = "otvor neznamy druh",
     .prikaz =
         [](const fs::path& d) {
           ZaznamovySpravca spravca;
           return opis(otvor_priecinok(d, "Export", spravca)) + " " + std::to_string(spravca.otvorene.size());
         },
     .vysledok = "CHYBA: Neznámy priečinok 0",
     .nie_su = {"data"}},
    {.nazov = "otvor ked spravca zlyha",
     .prikaz =
         [](const fs::path& d) {
           ZaznamovySpravca spravca;
           spravca.chyba_ = "No such file or directory (os error 2)";
           return opis(otvor_priecinok(d, "", spravca));
         },
     .vysledok = "CHYBA: No such file or directory (os error 2)",
     .po = {priecinok("data")}},
    {.nazov = "data cesta nic nevytvori",
     .prikaz = [](const fs::path& d) { return data_cesta(d); },
     .vysledok = "{data}",
     .nie_su = {"data"}},
    {.nazov = "data cesta s neplatnym UTF-8",
     .prikaz = [](const fs::path& d) { return data_cesta(d / "a\xFF"); },
     .vysledok = "{data}/a\xEF\xBF\xBD"},
};

// A power cut must leave the old file or the whole new one: the text is on the
// disk before the rename, and the rename is on it before the reply.
TEST(UlozNaDisk, ObsahPredPremenovanimPriecinokPoNom) {
  const fs::path koren = fs::temp_directory_path() / ("drumvesta-disk-" + std::to_string(::getpid()));
  fs::remove_all(koren);
  fs::create_directories(koren / "sablony");
  const std::string s = fs::canonical(koren / "sablony").native();
  std::ofstream(s + "/a.json") << "stare";

  std::vector<std::string> volania;
  zaznam_disku = &volania;
  const std::string vysledok = opis(uloz(koren, "sablony", "a.json", "nove"));
  zlyhat_fsync = true;
  const std::string po_chybe_disku = opis(uloz(koren, "sablony", "a.json", "novsie"));
  zaznam_disku = nullptr;

  EXPECT_EQ(vysledok, "null");
  EXPECT_EQ(po_chybe_disku, "CHYBA: Input/output error (os error 5)");
  EXPECT_EQ(precitaj(s + "/a.json"), "nove") << "a save the disk refused does not replace the file";
  EXPECT_EQ(volania, (std::vector<std::string>{
                         "fsync " + s + "/.a.json.tmp",
                         "rename " + s + "/.a.json.tmp " + s + "/a.json",
                         "fsync " + s,
                         "fsync " + s + "/.a.json.tmp",
                     }));
  fs::remove_all(koren);
}

INSTANTIATE_TEST_SUITE_P(Prikazy, Ulozisko, testing::ValuesIn(PRIPADY_ULOZISKA), [](const auto& info) {
  std::string meno;
  for (char c : std::string(info.param.nazov)) meno += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return meno;
});

}  // namespace
