/*
 * Checks the storage commands declared in ulozisko.h on real folders under the system temporary
 * directory, one root per test named after the process id. Most cases are table rows: what exists
 * before, a lambda running one or more commands on the data folder, the answer flattened to one
 * text by opis, and what must and must not exist afterwards; VKoreni creates and checks those
 * paths. The C library's fsync, readdir, rename and renameat2 are replaced in this binary by
 * functions that pass on to the library's own but can log calls or fail on demand through
 * file-scope flags, which a test sets right before a command and clears after it. Other tests race
 * two threads on one name, fill a small tmpfs, and put FIFOs, folders or links where a file or a
 * folder is expected.
 */
#include "lib/subory_os.h"
#include "lib/ulozisko.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <regex>
#include <set>
#include <thread>
#include <optional>
#include <sstream>
#include <utility>

#include "lib/base64.h"
#include "lib/spravca_suborov.h"

namespace {

namespace fs = std::filesystem;

// What reached the disk, in order, while a test looks; `zlyhat_fsync`
// makes the next fsync fail as a dying disk would.
std::vector<std::string>* zaznam_disku = nullptr;
// One-shot: the next fsync fails with EIO and clears this flag, so only one call of one save is
// hit.
bool zlyhat_fsync = false;
// Countdown of readdir calls in the whole process: n > 0 makes the n-th call from now fail, 0
// leaves every call alone.
int zlyhat_citanie_priecinka = 0;
// Read by the renameat2 replacement on whatever thread calls it, hence atomic; the export race
// fixture sets it in SetUp, before its threads start.
std::atomic<bool> bez_renameat2{false};  // a file system that cannot rename without replacing

// Names the file behind a descriptor by reading its /proc/self/fd link; with the error_code
// overload a failure yields an empty path, so the log entry is just the call's name.
std::string cesta_deskriptora(int fd) {
  std::error_code ec;
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).native();
}

}  // namespace

// Stand-ins for the two calls of a safe save; they pass straight on.
extern "C" int fsync(int fd) {
  // RTLD_NEXT finds the next definition after this one in lookup order, the C library's, and the
  // function-local static resolves it only once.
  static const auto skutocny = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
  // Logged before the injected failure, so a refused fsync still shows in the record, as the last
  // expected entry of the disk-order test requires.
  if (zaznam_disku) zaznam_disku->push_back("fsync " + cesta_deskriptora(fd));
  // std::exchange reads and clears the flag in one step; -1 with errno EIO is how fsync reports an
  // I/O error.
  if (std::exchange(zlyhat_fsync, false)) {
    errno = EIO;
    return -1;
  }
  return skutocny(fd);
}

// The listing's n-th entry (counted from 1) fails as a broken disk would.
extern "C" struct dirent* readdir(DIR* d) {
  static const auto skutocny = reinterpret_cast<dirent* (*)(DIR*)>(::dlsym(RTLD_NEXT, "readdir"));
  // Pre-decrement: with 2 the first call passes (2 to 1), the second fails (1 to 0) and every
  // later call passes. A null return with errno set is an error, while the null at the end of a
  // listing leaves errno alone, which is how callers tell the two apart.
  if (zlyhat_citanie_priecinka > 0 && --zlyhat_citanie_priecinka == 0) {
    errno = EIO;
    return nullptr;
  }
  return skutocny(d);
}

// Logs each rename with both paths as given, then performs it; the disk-order test expects the
// save's temporary file renamed onto the target name.
extern "C" int rename(const char* z, const char* na) noexcept {
  static const auto skutocny = reinterpret_cast<int (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "rename"));
  if (zaznam_disku) zaznam_disku->push_back(std::string("rename ") + z + " " + na);
  return skutocny(z, na);
}

// Not logged. With bez_renameat2 set every call fails with EINVAL, the answer of a file system
// that does not support the flags, so the export code has to reach its name another way.
extern "C" int renameat2(int zd, const char* z, int nd, const char* na, unsigned int priznaky) noexcept {
  static const auto skutocny =
      reinterpret_cast<int (*)(int, const char*, int, const char*, unsigned int)>(::dlsym(RTLD_NEXT, "renameat2"));
  if (bez_renameat2) {
    errno = EINVAL;
    return -1;
  }
  return skutocny(zd, z, nd, na, priznaky);
}

namespace {

// Each row: title, input name and cleaned result, where "=" means the input unchanged and "+"
// means 120 letters b. Traces: "../../etc/passwd" turns each slash into "_" and then loses its two
// leading dots, giving "_.._etc_passwd"; ". a ." loses only its dots, and the spaces they
// uncovered stay as " a ".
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
         // Each "š" is 2 bytes of UTF-8: 60 of them are exactly 120 bytes and accepted, 61 are 122
         // bytes and refused, so the limit counts bytes, not characters.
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
  // A name accepted where a refusal was expected shows up as "(prijate: …)", so the failure
  // message carries the accepted text instead of a bare mismatch.
  for (const auto& p : pripady) {
    auto v = ciste_meno_suboru(p.meno);
    if (!p.ciste) {
      EXPECT_EQ(v ? "(prijate: " + *v + ")" : v.error(), "Neplatné meno súboru") << p.nazov;
      continue;
    }
    // The last row starts with 10 spaces and ends with 10 full stops, 140 bytes in all; only after
    // trimming are 120 bytes left, so it passes and proves the length is checked after the
    // clean-up.
    std::string ocakavane = p.ciste;
    if (ocakavane == "=") ocakavane = p.meno;
    if (ocakavane == "+") ocakavane = std::string(120, 'b');
    EXPECT_EQ(v ? *v : "(chyba: " + v.error() + ")", ocakavane) << p.nazov;
  }
}

// Only exact, case-sensitive spellings are kinds: a capital letter, a trailing space, "kos", "."
// or a path are all refused.
TEST(DruhPriecinka, PresneMena) {
  EXPECT_EQ(druh_priecinka(""), DruhPriecinka::koren);
  EXPECT_EQ(druh_priecinka("export"), DruhPriecinka::export_);
  EXPECT_EQ(druh_priecinka("sablony"), DruhPriecinka::sablony);
  for (const char* zly : {"Export", "sablony ", "kos", ".", "sablony/..", "/"})
    EXPECT_EQ(druh_priecinka(zly).error(), "Neznámy priečinok") << zly;
}

// The OS error text is the system's message followed by "(os error N)", the format every
// errno-based CHYBA expectation below relies on.
TEST(TextChybyOs, SpravaSystemuACislo) {
  EXPECT_EQ(text_chyby_os(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(text_chyby_os(ENOTDIR), "Not a directory (os error 20)");
}

// A file-manager opener that only remembers what it was asked.
class ZaznamovySpravca final : public SpravcaSuborov {
 public:
  // Every call is recorded, failing ones included; setting chyba_ makes the opener answer with
  // that text as its error.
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
std::string opis(const Vysledok<std::uint64_t>& v) { return v ? std::to_string(*v) : "CHYBA: " + v.error(); }
std::string opis(const Vysledok<std::optional<std::string>>& v) {
  if (!v) return "CHYBA: " + v.error();
  // A found file is quoted and a missing one is null, so an empty file ("") stays distinct from no
  // file.
  return *v ? "\"" + **v + "\"" : "null";
}
std::string opis(const Vysledok<std::vector<std::string>>& v) {
  if (!v) return "CHYBA: " + v.error();
  std::string text = "[";
  // A comma goes before every name but the first: once anything follows "[", the text is longer
  // than one byte.
  for (const auto& m : *v) text += (text.size() > 1 ? "," : "") + m;
  return text + "]";
}

// The names in the folder that start with "." and end in ".tmp", joined by blanks.
std::string docasne(const fs::path& priecinok) {
  std::vector<std::string> mena;
  std::error_code ec;
  // The error_code overload turns a missing or unreadable folder into an empty result instead of
  // an exception; names are sorted so the joined text does not depend on directory order. Both the
  // fixed ".name.tmp" form and the per-save ".name.{hex}.tmp" form match.
  for (const auto& p : fs::directory_iterator(priecinok, ec)) {
    const std::string m = p.path().filename().native();
    if (m.starts_with('.') && m.ends_with(".tmp")) mena.push_back(m);
  }
  std::sort(mena.begin(), mena.end());
  std::string v;
  for (const auto& m : mena) v += (v.empty() ? "" : " ") + m;
  return v;
}

// A file with its content, or a folder (no content). Paths are relative to
// the test's root; the data folder is "data" in it unless the case says else.
struct Polozka {
  std::string cesta;
  // nullopt marks a folder; an empty string is an empty file.
  std::optional<std::string> obsah;
};

Polozka subor(std::string cesta, std::string obsah) { return {std::move(cesta), std::move(obsah)}; }
Polozka priecinok(std::string cesta) { return {std::move(cesta), std::nullopt}; }

// One row of the storage table: pred is built first, prikaz runs on the data folder, its text must
// equal vysledok, then po and nie_su are checked.
struct PripadUloziska {
  const char* nazov;
  std::vector<Polozka> pred = {};
  std::function<std::string(const fs::path& datovy)> prikaz;
  std::string vysledok;                  // "{data}" stands for the data folder's path
  std::vector<Polozka> po = {};          // exist afterwards, files with this content
  std::vector<std::string> nie_su = {};  // do not exist afterwards
  // Relative to the root; "subor/data" puts the data folder under a plain file, so creating it
  // fails with ENOTDIR.
  const char* datovy = "data";
};

// Reads the whole file as bytes; a missing file reads as an empty string, since nothing gets
// inserted into the stream.
std::string precitaj(const fs::path& cesta) {
  std::ifstream f(cesta, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Lets gtest name a failing row by its title instead of dumping the struct's bytes.
void PrintTo(const PripadUloziska& p, std::ostream* os) { *os << p.nazov; }

// A case's name as a test name: its title with "_" for what is not a letter or digit.
template <class Pripad>
std::string meno_pripadu(const testing::TestParamInfo<Pripad>& info) {
  std::string meno;
  // gtest accepts only letters, digits and "_" in parameter names; the cast to unsigned char keeps
  // isalnum defined for bytes above 127, and each non-ASCII byte becomes "_". Titles must stay
  // distinct after this mapping, or gtest rejects the duplicate name.
  for (char c : std::string(info.param.nazov)) meno += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return meno;
}

// A table's case in a fresh root folder of its own.
template <class Pripad>
class VKoreni : public testing::TestWithParam<Pripad> {
 protected:
  void SetUp() override {
    // The process id keeps concurrently running test binaries apart; rows of one process share the
    // path, so SetUp wipes whatever an earlier run left and TearDown removes it again.
    koren_ = fs::temp_directory_path() / ("drumvesta-ulozisko-" + std::to_string(::getpid()));
    fs::remove_all(koren_);
    fs::create_directories(koren_);
  }
  void TearDown() override { fs::remove_all(koren_); }
  // Creates the files and folders under the root.
  void vytvor(const std::vector<Polozka>& polozky) const {
    for (const auto& polozka : polozky) {
      const fs::path cesta = koren_ / polozka.cesta;
      // A file needs only its parent folders; a folder entry is created itself, parents included.
      fs::create_directories(polozka.obsah ? cesta.parent_path() : cesta);
      // The temporary stream writes and closes at the end of this statement, before the command
      // runs.
      if (polozka.obsah) std::ofstream(cesta, std::ios::binary) << *polozka.obsah;
    }
  }
  // The files (with their bytes) and folders that must be under the root, and the paths that must not.
  void over(const std::vector<Polozka>& po, const std::vector<std::string>& nie_su) const {
    for (const auto& polozka : po) {
      const fs::path cesta = koren_ / polozka.cesta;
      if (polozka.obsah) {
        // is_regular_file follows links, so a link to a regular file with the right bytes also
        // passes.
        EXPECT_TRUE(fs::is_regular_file(cesta)) << polozka.cesta;
        EXPECT_EQ(precitaj(cesta), *polozka.obsah) << polozka.cesta;
      } else {
        EXPECT_TRUE(fs::is_directory(cesta)) << polozka.cesta;
      }
    }
    // exists follows links, so a dangling link counts as absent here.
    for (const auto& cesta : nie_su) EXPECT_FALSE(fs::exists(koren_ / cesta)) << cesta;
  }
  fs::path koren_;
};

// The text with every `znacka` replaced by the path.
std::string s_korenom(std::string text, const fs::path& koren, std::string_view znacka = "{koren}") {
  // Searches from the start again after each replacement until no marker is left; i is assigned in
  // the condition before each use.
  for (std::size_t i; (i = text.find(znacka)) != std::string::npos;) text.replace(i, znacka.size(), koren.native());
  return text;
}

class Ulozisko : public VKoreni<PripadUloziska> {};

TEST_P(Ulozisko, Pripad) {
  const auto& p = GetParam();
  vytvor(p.pred);
  const fs::path datovy = koren_ / p.datovy;
  // "{data}" in the expected text becomes the data folder's path before comparing, since error
  // texts and export answers carry absolute paths.
  EXPECT_EQ(p.prikaz(datovy), s_korenom(p.vysledok, datovy, "{data}"));
  over(p.po, p.nie_su);
}

// UTF-8 byte order mark; the save and read rows expect it, and CRLF line ends, kept byte for byte.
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
    {.nazov = "uloz ma vlastny docasny subor",
     .pred = {subor("data/a.json", "stare"), priecinok("data/.a.json.tmp")},
     .prikaz = [](const fs::path& d) { return opis(uloz(d, "", "a.json", "nove")) + " " + docasne(d); },
     .vysledok = "null .a.json.tmp",
     .po = {subor("data/a.json", "nove")}},
    {.nazov = "uloz ked premenovanie zlyha docasny zmizne",
     .pred = {subor("data/a.json/vnutri", "")},
     .prikaz = [](const fs::path& d) { return opis(uloz(d, "", "a.json", "nove")) + " " + docasne(d); },
     .vysledok = "CHYBA: Is a directory (os error 21) ",
     .po = {subor("data/a.json/vnutri", "")}},
    {.nazov = "uloz v koreni meno podpriecinka",
     .prikaz =
         [](const fs::path& d) {
           // Names of sub-folders are refused in the root, " kos. " too because it cleans to
           // "kos"; in sablony "kos" is an ordinary name, while reading "kos" from the root is
           // refused like saving it. The refused root saves still leave the data folder created.
           std::string v;
           for (const char* m : {"sablony", "export", "kos", " kos. "}) v += opis(uloz(d, "", m, "x")) + "|";
           return v + opis(uloz(d, "sablony", "kos", "x")) + "|" + opis(nacitaj(d, "", "kos"));
         },
     .vysledok = "CHYBA: Neplatné meno súboru|CHYBA: Neplatné meno súboru|CHYBA: Neplatné meno súboru|"
                 "CHYBA: Neplatné meno súboru|null|CHYBA: Neplatné meno súboru",
     .po = {subor("data/sablony/kos", "x"), priecinok("data")},
     .nie_su = {"data/kos", "data/export"}},
    {.nazov = "uloz pod suborom",
     .pred = {subor("subor", "")},
     .prikaz = [](const fs::path& d) { return opis(uloz(d, "sablony", "a.json", "x")); },
     .vysledok = "CHYBA: Not a directory (os error 20)",
     .datovy = "subor/data"},
    {.nazov = "zapis do priecinka ktory je subor",
     .pred = {subor("data/subor", "")},
     .prikaz = [](const fs::path& d) { return opis(zapis_bezpecne(d / "subor", "a.json", "x")); },
     .vysledok = "CHYBA: Not a directory (os error 20)",
     .po = {subor("data/subor", "")}},
    {.nazov = "uloz ked druh je subor",
     .pred = {subor("data/sablony", "")},
     .prikaz = [](const fs::path& d) { return opis(uloz(d, "sablony", "a.json", "x")); },
     .vysledok = "CHYBA: Priečinok „{data}/sablony“ sa nedá vytvoriť: stojí tam súbor",
     .po = {subor("data/sablony", "")}},
    // odloz_nastavenia
    {.nazov = "odloz nastavenia bez suboru",
     .prikaz = [](const fs::path& d) { return opis(odloz_nastavenia(d)) + " " + docasne(d); },
     .vysledok = "null ",
     .nie_su = {"data/nastavenia.poskodene.json"}},
    {.nazov = "odloz nastavenia skopiruje bajty cele a subor necha",
     .pred = {subor("data/nastavenia.json", "{\"profily\": [{\"nazov\": \"Sklad \xE9\"}]")},
     .prikaz = [](const fs::path& d) { return opis(odloz_nastavenia(d)) + " " + docasne(d); },
     .vysledok = R"("nastavenia.poskodene.json" )",
     .po = {subor("data/nastavenia.poskodene.json", "{\"profily\": [{\"nazov\": \"Sklad \xE9\"}]"),
            subor("data/nastavenia.json", "{\"profily\": [{\"nazov\": \"Sklad \xE9\"}]")}},
    {.nazov = "odloz nastavenia nikdy neprepise staru kopiu",
     .pred = {subor("data/nastavenia.json", "tretie"), subor("data/nastavenia.poskodene.json", "prve"),
              subor("data/nastavenia.poskodene (2).json", "druhe"), subor("data/nastavenia.poskodene (4).json", "")},
     .prikaz =
         [](const fs::path& d) {
           // One after another: the operands of + are not sequenced.
           const std::string a = opis(odloz_nastavenia(d));
           // Trace: copies, (2) and (4) exist, so the first call takes the free (3), the second
           // skips the taken (4) for (5), the third takes (6); every copy holds the current
           // settings and no earlier copy changes.
           const std::string b = opis(odloz_nastavenia(d));
           return a + "|" + b + "|" + opis(odloz_nastavenia(d));
         },
     .vysledok = R"("nastavenia.poskodene (3).json"|"nastavenia.poskodene (5).json"|"nastavenia.poskodene (6).json")",
     .po = {subor("data/nastavenia.poskodene.json", "prve"), subor("data/nastavenia.poskodene (2).json", "druhe"),
            subor("data/nastavenia.poskodene (3).json", "tretie"), subor("data/nastavenia.poskodene (4).json", ""),
            subor("data/nastavenia.poskodene (5).json", "tretie"), subor("data/nastavenia.poskodene (6).json", "tretie")}},
    {.nazov = "odloz nastavenia ked je na ich mieste priecinok",
     .pred = {subor("data/nastavenia.json/vnutri", "x")},
     .prikaz = [](const fs::path& d) { return opis(odloz_nastavenia(d)) + " " + docasne(d); },
     .vysledok = "CHYBA: Is a directory (os error 21) ",
     .po = {subor("data/nastavenia.json/vnutri", "x")},
     .nie_su = {"data/nastavenia.poskodene.json"}},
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
    {.nazov = "zoznam prazdneho priecinka",
     .pred = {priecinok("data/sablony")},
     .prikaz = [](const fs::path& d) { return opis(zoznam(d, "sablony")); },
     .vysledok = "[]"},
    {.nazov = "zoznam chybajuceho priecinka nic nevytvori",
     .prikaz = [](const fs::path& d) { return opis(zoznam(d, "sablony")) + opis(zoznam(d, "")); },
     .vysledok = "[][]",
     .nie_su = {"data"}},
    {.nazov = "zoznam filtruje a triedi po bajtoch",
     .pred = {subor("data/sablony/b.json", ""), subor("data/sablony/B.json", ""), subor("data/sablony/a.json", ""),
              subor("data/sablony/é.json", ""), subor("data/sablony/c.JSON", ""),
              subor("data/sablony/.skryty.json", ""), subor("data/sablony/.a.json.tmp", ""),
              subor("data/sablony/x.txt", ""), priecinok("data/sablony/priecinok.json")},
     .prikaz = [](const fs::path& d) { return opis(zoznam(d, "sablony")); },
     .vysledok = "[B.json,a.json,b.json,priecinok.json,é.json]"},
    {.nazov = "zoznam len mena ktore pravidlo prijme",
     .pred = {subor("data/sablony/a+b.json", ""), subor("data/sablony/a:b.json", ""),
              subor("data/sablony/\xFF.json", ""), subor("data/sablony/ a.json", ""),
              subor("data/sablony/a\nb.json", ""), subor("data/sablony/ok (1).json", "")},
     .prikaz =
         [](const fs::path& d) {
           // Names the rule would change (a "+" or ":", an invalid byte, a leading space, a
           // newline) are left out, so every listed name reads back the same file; the one empty
           // file gives "\"\"". An unlisted "a+b.json" would be looked up as "a_b.json".
           auto mena = zoznam(d, "sablony");
           // As the listing row before this one shows, only names ending in lowercase ".json" that
           // do not start with "." are listed, a folder with such a name included, sorted by byte:
           // "B.json" precedes "a.json", and "é.json", whose first byte is above 127, comes last.
           std::string v = opis(mena);
           // Everything listed can be read back under its name.
           for (const auto& m : mena ? *mena : std::vector<std::string>()) v += " " + opis(nacitaj(d, "sablony", m));
           return v;
         },
     .vysledok = "[ok (1).json] \"\""},
    {.nazov = "zoznam ked druh je subor",
     .pred = {subor("data/export", "")},
     .prikaz = [](const fs::path& d) { return opis(zoznam(d, "export")); },
     .vysledok = "CHYBA: Not a directory (os error 20)"},
    {.nazov = "zoznam neznamy druh",
     .prikaz = [](const fs::path& d) { return opis(zoznam(d, "kos")); },
     .vysledok = "CHYBA: Neznámy priečinok",
     .nie_su = {"data"}},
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
     .prikaz = [](const fs::path& d) { return opis(uloz_export(d, "a/b.png", "AP9i")); },
     .vysledok = "{data}/export/a_b.png",
     .po = {subor("data/export/a_b.png", std::string("\x00\xFF\x62", 3))}},
    {.nazov = "export nenahradi skorsi export",
     .pred = {subor("data/export/a_b.png", "dlhsi stary obsah"), subor("data/export/a_b (2).png", "druhy")},
     .prikaz = [](const fs::path& d) { return opis(uloz_export(d, "a/b.png", "AP9i")) + " " + docasne(d / "export"); },
     .vysledok = "{data}/export/a_b (3).png ",
     .po = {subor("data/export/a_b.png", "dlhsi stary obsah"), subor("data/export/a_b (2).png", "druhy"),
            subor("data/export/a_b (3).png", std::string("\x00\xFF\x62", 3))}},
    {.nazov = "export tri razy pod jednym menom",
     .prikaz =
         [](const fs::path& d) {
           // Three exports under one name take the name, then " (2)" and " (3)" before the
           // extension; a name without extension gets the number at its very end.
           std::string v;
           for (const char* data : {"QQ==", "Qg==", "Qw=="}) v += opis(uloz_export(d, "tabrino-2025-03-07.zpl", data)) + "|";
           v += opis(uloz_export(d, "bez pripony", ""));
           return v + "|" + opis(uloz_export(d, "bez pripony", ""));
         },
     .vysledok = "{data}/export/tabrino-2025-03-07.zpl|{data}/export/tabrino-2025-03-07 (2).zpl|"
                 "{data}/export/tabrino-2025-03-07 (3).zpl|{data}/export/bez pripony|{data}/export/bez pripony (2)",
     .po = {subor("data/export/tabrino-2025-03-07.zpl", "A"), subor("data/export/tabrino-2025-03-07 (2).zpl", "B"),
            subor("data/export/tabrino-2025-03-07 (3).zpl", "C"), subor("data/export/bez pripony (2)", "")}},
    // The numbered name keeps within 120 bytes, cut before a whole character.
    {.nazov = "export s cislom v 120 bajtoch",
     .prikaz =
         [](const fs::path& d) {
           // a is 1 + 57 × 2 = 115 bytes, 119 with ".png". The second copy needs 4 more bytes for
           // " (2)": 123 is too long, and cutting 3 bytes would split a "š", so two whole ones (4
           // bytes) go, giving 119 bytes ending "šš (2).png". The 120-byte dlha_pripona, nearly
           // all extension, stays at 120 bytes with its x's shortened and " (2)" at the end.
           std::string a = "a", dlha_pripona = "a." + std::string(118, 'x');
           for (int i = 0; i < 57; ++i) a += "š";  // 115 bytes
           std::string v;
           for (const std::string& m : {a + ".png", a + ".png", dlha_pripona, dlha_pripona}) {
             auto cesta = uloz_export(d, m, "");
             if (!cesta) return "CHYBA: " + cesta.error();
             const std::string meno = fs::path(*cesta).filename().native();
             // The last 12 bytes show where the number went; every name here is longer than 12
             // bytes, so substr stays in range.
             v += std::to_string(meno.size()) + ":" + meno.substr(meno.size() - 12) + "|";
           }
           return v;
         },
     .vysledok = "119:šššš.png|119:šš (2).png|120:xxxxxxxxxxxx|120:xxxxxxxx (2)|"},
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
    {.nazov = "export vedla priecinka toho mena",
     .pred = {priecinok("data/export/a.png/x")},
     .prikaz = [](const fs::path& d) { return opis(uloz_export(d, "a.png", "")) + " " + docasne(d / "export"); },
     .vysledok = "{data}/export/a (2).png ",
     .po = {priecinok("data/export/a.png/x"), subor("data/export/a (2).png", "")}},
    // Exports too large for one call, in parts
    {.nazov = "export po castiach",
     .pred = {subor("data/export/velky.zpl", "starsi")},
     .prikaz =
         [](const fs::path& d) {
           // Trace: the temporary name is the cleaned name between "." and ".{16 hex}.tmp", the
           // hex masked as H. The first part at 0 gives length 3, an empty part at 3 keeps 3, the
           // next part at 3 reaches 7, and the final name does not exist until export_dokonci gets
           // that total. The older "velky.zpl" is a different name and stays.
           auto subor = export_zacni(d, "veľký/x.zpl");
           if (!subor) return "CHYBA: " + subor.error();
           const std::string t = std::regex_replace(*subor, std::regex("[0-9a-f]{16}"), "H");
           std::string v = t;
           v += " " + opis(export_pridaj(d, *subor, 0, "QUJD"));
           v += " " + opis(export_pridaj(d, *subor, 3, ""));
           v += " " + opis(export_pridaj(d, *subor, 3, "REVGRw=="));
           v += " " + std::to_string(fs::exists(d / "export" / "veľký_x.zpl"));
           v += " " + opis(export_dokonci(d, *subor, 7));
           return v + " " + docasne(d / "export");
         },
     .vysledok = ".veľký_x.zpl.H.tmp 3 3 7 0 {data}/export/veľký_x.zpl ",
     .po = {subor("data/export/veľký_x.zpl", "ABCDEFG"), subor("data/export/velky.zpl", "starsi")}},
    {.nazov = "export po castiach nenahradi subor",
     .pred = {subor("data/export/a.zpl", "stary")},
     .prikaz =
         [](const fs::path& d) {
           // The free-name rule holds for parts too: a.zpl exists, so the finished file becomes "a
           // (2).zpl".
           auto subor = export_zacni(d, "a.zpl");
           if (!subor) return "CHYBA: " + subor.error();
           std::string v = opis(export_pridaj(d, *subor, 0, "QUJD"));
           return v + " " + opis(export_dokonci(d, *subor, 3));
         },
     .vysledok = "3 {data}/export/a (2).zpl",
     .po = {subor("data/export/a.zpl", "stary"), subor("data/export/a (2).zpl", "ABC")}},
    // A part that does not start where the file ends (lost, repeated or out of
    // order) is refused and changes nothing; a wrong total saves nothing.
    {.nazov = "export casti mimo poradia",
     .prikaz =
         [](const fs::path& d) {
           // Trace: the first part gives 3; the same part again at 0 and a part at 4 are refused,
           // each error quoting the length 3 and the offset asked; a part at the right offset with
           // bad padding fails in decoding. The file still holds the first part, a total of 9
           // fails, and the empty temporary listing afterwards shows the failed finish removed the
           // temporary file.
           auto subor = export_zacni(d, "a.zpl");
           if (!subor) return "CHYBA: " + subor.error();
           std::string v;
           for (auto [od, data] : {std::pair{0, "QUJD"}, {0, "QUJD"}, {4, "QUJD"}, {3, "QQ"}})
             v += opis(export_pridaj(d, *subor, od, data)) + "|";
           v += precitaj(d / "export" / *subor);
           v += "|" + opis(export_dokonci(d, *subor, 9));
           return v + "|" + docasne(d / "export");
         },
     .vysledok = "3|CHYBA: Export je neúplný: súbor má 3 bajtov, očakávaných 0|"
                 "CHYBA: Export je neúplný: súbor má 3 bajtov, očakávaných 4|CHYBA: Invalid padding|ABC|"
                 "CHYBA: Export je neúplný: súbor má 3 bajtov, očakávaných 9|",
     .nie_su = {"data/export/a.zpl"}},
    // Parts reach only the temporary files that `export_zacni` names.
    {.nazov = "export casti len do docasneho suboru",
     .pred = {subor("data/export/a.zpl", "A"), subor("data/nastavenia.json", "{}"),
              subor("data/export/.a.zpl.0123456789abcdeg.tmp", ""), subor("data/export/.a_b.0123456789abcdef.tmp", "")},
     .prikaz =
         [](const fs::path& d) {
           // Eight names, each refused by all three commands: a plain name, a path, a non-hex
           // digit, a slash, a doubled leading dot, capital hex, no name before the hex, and the
           // empty name. Files named alike, such as ".a_b.{hex}.tmp", keep their content, so these
           // names are checked, not cleaned. A well-formed name never started gives ENOENT, so a
           // part never creates its file.
           std::string v;
           for (const char* s : {"a.zpl", "../nastavenia.json", ".a.zpl.0123456789abcdeg.tmp",
                                 ".a/b.0123456789abcdef.tmp", "..a.zpl.0123456789abcdef.tmp", ".a.zpl.0123456789ABCDEF.tmp",
                                 ".0123456789abcdef.tmp", ""})
             for (const auto& o : {opis(export_pridaj(d, s, 1, "QUJD")), opis(export_dokonci(d, s, 1)), opis(export_zrus(d, s))})
               v += o + "|";
           return v + opis(export_pridaj(d, ".a.zpl.0123456789abcdef.tmp", 0, "QUJD"));
         },
     .vysledok =
         [] {
           std::string v;
           // Eight names times three refusals, then the ENOENT of the well-formed name that was
           // never started.
           for (int i = 0; i < 8; ++i) v += "CHYBA: Neplatné meno súboru|CHYBA: Neplatné meno súboru|CHYBA: Neplatné meno súboru|";
           return v + "CHYBA: No such file or directory (os error 2)";
         }(),
     .po = {subor("data/export/a.zpl", "A"), subor("data/nastavenia.json", "{}"),
            subor("data/export/.a.zpl.0123456789abcdeg.tmp", ""), subor("data/export/.a_b.0123456789abcdef.tmp", "")}},
    {.nazov = "export zrus odstrani docasny subor",
     .prikaz =
         [](const fs::path& d) {
           // Cancelling twice succeeds both times, so cancelling an already removed part is no
           // error; finishing after it gives ENOENT and the folder holds no temporary file.
           auto subor = export_zacni(d, "a.zpl");
           if (!subor) return "CHYBA: " + subor.error();
           std::string v = opis(export_pridaj(d, *subor, 0, "QUJD"));
           v += " " + opis(export_zrus(d, *subor));
           v += " " + opis(export_zrus(d, *subor));
           v += " " + opis(export_dokonci(d, *subor, 3));
           return v + " [" + docasne(d / "export") + "]";
         },
     .vysledok = "3 null null CHYBA: No such file or directory (os error 2) []",
     .nie_su = {"data/export/a.zpl"}},
    {.nazov = "export zacni s neplatnym menom po vytvoreni priecinka",
     .prikaz = [](const fs::path& d) { return opis(export_zacni(d, " . ")); },
     .vysledok = "CHYBA: Neplatné meno súboru",
     .po = {priecinok("data/export")}},
    // otvor_priecinok and data_cesta
    {.nazov = "otvor export ho vytvori",
     .prikaz =
         [](const fs::path& d) {
           // The exports' folder is created before the opener is asked, and the opener receives
           // the absolute folder path.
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
           // An unknown kind is refused before the opener is called, so nothing is recorded and no
           // folder is made.
           ZaznamovySpravca spravca;
           return opis(otvor_priecinok(d, "Export", spravca)) + " " + std::to_string(spravca.otvorene.size());
         },
     .vysledok = "CHYBA: Neznámy priečinok 0",
     .nie_su = {"data"}},
    {.nazov = "otvor ked spravca zlyha",
     .prikaz =
         [](const fs::path& d) {
           // The opener's error text comes back unchanged, while the root folder was already
           // created.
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
  // The canonical path makes the logged paths, read back from /proc, comparable with s; a
  // temporary directory reached through a link would otherwise give different text.
  const fs::path koren = fs::temp_directory_path() / ("drumvesta-disk-" + std::to_string(::getpid()));
  fs::remove_all(koren);
  fs::create_directories(koren / "sablony");
  const std::string s = fs::canonical(koren / "sablony").native();
  std::ofstream(s + "/a.json") << "stare";

  std::vector<std::string> volania;
  zaznam_disku = &volania;
  const std::string vysledok = opis(uloz(koren, "sablony", "a.json", "nove"));
  // Set only after the first save, so that the second save's first fsync, the one on its temporary
  // file, fails.
  zlyhat_fsync = true;
  const std::string po_chybe_disku = opis(uloz(koren, "sablony", "a.json", "novsie"));
  // Cleared before the checks: the log points at a local vector, and saves in other tests must not
  // append to it.
  zaznam_disku = nullptr;

  EXPECT_EQ(vysledok, "null");
  EXPECT_EQ(po_chybe_disku, "CHYBA: Input/output error (os error 5)");
  EXPECT_EQ(precitaj(s + "/a.json"), "nove") << "a save the disk refused does not replace the file";
  EXPECT_EQ(docasne(s), "") << "the refused save's temporary file is gone";
  // Each save's own temporary name: ".a.json.{16 hex}.tmp".
  const std::regex docasny(R"(\.a\.json\.[0-9a-f]{16}\.tmp)");
  // Each save's temporary name has 16 random hex digits; masking them lets the exact order be
  // compared: data synced, renamed, folder synced, and for the refused save a failed sync with no
  // rename after it.
  for (auto& v : volania) v = std::regex_replace(v, docasny, ".a.json.T.tmp");
  EXPECT_EQ(volania, (std::vector<std::string>{
                         "fsync " + s + "/.a.json.T.tmp",
                         "rename " + s + "/.a.json.T.tmp " + s + "/a.json",
                         "fsync " + s,
                         "fsync " + s + "/.a.json.T.tmp",
                     }));
  fs::remove_all(koren);
}

// Two windows on one data folder save the same name at once: every save
// succeeds and the file is always one whole version, never a mix.
TEST(UlozNaDisk, DvajaPisatelia) {
  const fs::path koren = fs::temp_directory_path() / ("drumvesta-preteky-" + std::to_string(::getpid()));
  fs::remove_all(koren);
  // Two different sizes, so a torn or mixed file can equal neither version.
  const std::string a(200000, 'a'), b(150000, 'b');
  // The file exists before the reader starts, so a null read during the run means a moment without
  // the file.
  ASSERT_TRUE(uloz(koren, "sablony", "s.json", a));
  std::atomic<bool> koniec{false};
  std::atomic<int> zlyhania{0}, zle_citania{0};
  auto pisatel = [&](const std::string& obsah) {
    for (int i = 0; i < 150; ++i)
      if (!uloz(koren, "sablony", "s.json", obsah)) ++zlyhania;
  };
  std::thread citatel([&] {
    while (!koniec) {
      auto v = nacitaj(koren, "sablony", "s.json");
      // An error, a null (no file) or any other content counts as a bad read: a reader must always
      // see one whole version.
      if (!v || !*v || (**v != a && **v != b)) ++zle_citania;
    }
  });
  std::thread p1(pisatel, a), p2(pisatel, b);
  p1.join();
  p2.join();
  // The reader stops only after both writers are done, so it overlaps all 300 saves.
  koniec = true;
  citatel.join();
  EXPECT_EQ(zlyhania, 0);
  EXPECT_EQ(zle_citania, 0);
  const std::string konecny = precitaj(koren / "sablony" / "s.json");
  EXPECT_TRUE(konecny == a || konecny == b);
  EXPECT_EQ(docasne(koren / "sablony"), "");
  fs::remove_all(koren);
}

// Two windows export under one name at once: every export gets a name of its
// own and keeps its whole content; none replaces another. Also where the file
// system cannot rename without replacing (then a hard link takes the name).
class DvajaExportuju : public testing::TestWithParam<bool> {
 protected:
  // Set before the threads start and cleared after, so other tests get the library's renameat2.
  void SetUp() override { bez_renameat2 = GetParam(); }
  void TearDown() override { bez_renameat2 = false; }
};

// testing::Bool runs the test once with renameat2 working and once with it failing.
INSTANTIATE_TEST_SUITE_P(UlozNaDisk, DvajaExportuju, testing::Bool(),
                         [](const auto& info) { return info.param ? "BezRenameat2" : "SRenameat2"; });

TEST_P(DvajaExportuju, JednoMeno) {
  const fs::path koren = fs::temp_directory_path() / ("drumvesta-exporty-" + std::to_string(::getpid()));
  fs::remove_all(koren);
  // 60 exports per thread, 120 in all.
  constexpr int KOLKO = 60;
  std::vector<std::string> cesty[2];
  auto exportuj = [&](int kto) {
    for (int i = 0; i < KOLKO; ++i) {
      // Content "thread:index" is unique per export, so each returned path can be checked against
      // the exact bytes sent for it.
      const std::string obsah = std::to_string(kto) + ":" + std::to_string(i);
      auto cesta = uloz_export(koren, "tabrino.zpl",
                               base64_koduj(reinterpret_cast<const std::uint8_t*>(obsah.data()), obsah.size()));
      // Stored as "path=content", or as the error text; the loop below splits at the first "=".
      cesty[kto].push_back(cesta ? *cesta + "=" + obsah : "CHYBA: " + cesta.error());
    }
  };
  std::thread a(exportuj, 0), b(exportuj, 1);
  a.join();
  b.join();
  std::set<std::string> mena;
  for (const auto& zoznam : cesty) {
    for (const auto& c : zoznam) {
      const auto rovnasa = c.find('=');
      ASSERT_NE(rovnasa, std::string::npos) << c;
      const std::string cesta = c.substr(0, rovnasa);
      EXPECT_EQ(precitaj(cesta), c.substr(rovnasa + 1)) << cesta;
      mena.insert(fs::path(cesta).filename().native());
    }
  }
  // 120 distinct names: no export took another's name.
  EXPECT_EQ(mena.size(), 2u * KOLKO);
  // The base name plus (2) to (120) is exactly 120 names, so with 120 distinct names present the
  // numbers were taken without a gap even under the race.
  EXPECT_TRUE(mena.contains("tabrino.zpl") && mena.contains("tabrino (120).zpl"));
  EXPECT_EQ(docasne(koren / "export"), "");
  fs::remove_all(koren);
}

// A small file system of its own, filled up: a save that does not fit fails
// with the system's text, keeps the old file and leaves no temporary file
// behind, so the next save that fits succeeds. Exports behave alike.
TEST(UlozNaDisk, PlnyDisk) {
  const fs::path koren = fs::temp_directory_path() / ("drumvesta-plny-" + std::to_string(::getpid()));
  fs::remove_all(koren);
  fs::create_directories(koren);
  // Mounting needs privilege; without it the test is skipped with the system's text. The 256 KiB
  // file system cannot hold the 400 KiB text.
  if (::mount("tmpfs", koren.c_str(), "tmpfs", 0, "size=256k") != 0) {
    const int kod = errno;
    fs::remove_all(koren);
    GTEST_SKIP() << "a tmpfs cannot be mounted here: " << text_chyby_os(kod);
  }
  const std::string velky(400 * 1024, 'x');
  ASSERT_TRUE(uloz(koren, "", "nastavenia.json", "stare"));
  ASSERT_TRUE(uloz_export(koren, "a.zpl", "QUJD"));
  std::string vysledky;
  // Every failing attempt, the export included, must give the same ENOSPC text rather than some
  // later error.
  for (int i = 0; i < 3; ++i) vysledky += opis(uloz(koren, "", "nastavenia.json", velky)) + "|";
  vysledky += opis(uloz_export(koren, "a.zpl", base64_koduj(reinterpret_cast<const std::uint8_t*>(velky.data()),
                                                            velky.size())));
  EXPECT_EQ(vysledky,
            "CHYBA: No space left on device (os error 28)|CHYBA: No space left on device (os error 28)|"
            "CHYBA: No space left on device (os error 28)|CHYBA: No space left on device (os error 28)");
  EXPECT_EQ(precitaj(koren / "nastavenia.json"), "stare");
  // The failed export must not touch the earlier a.zpl written by the first export.
  EXPECT_EQ(precitaj(koren / "export" / "a.zpl"), "ABC") << "a failed export keeps the previous file";
  EXPECT_EQ(docasne(koren) + docasne(koren / "export"), "");
  // 100 KiB fits only if the failed attempts freed every block their temporary files took.
  EXPECT_EQ(opis(uloz(koren, "", "nastavenia.json", std::string(100 * 1024, 'y'))), "null")
      << "the failed saves kept no space";
  // Full to the last byte: the settings cannot be set aside, and the attempt keeps nothing.
  {
    // Writes 4 KiB blocks until a write or flush fails, leaving no free block; the stream closes
    // when the braces end.
    std::ofstream vypln(koren / "vypln", std::ios::binary);
    const std::string blok(4096, 'z');
    while (vypln.write(blok.data(), blok.size()) && vypln.flush()) {
    }
  }
  // The copy cannot be written, and the attempt must leave neither a temporary file nor a partial
  // copy.
  EXPECT_EQ(opis(odloz_nastavenia(koren)), "CHYBA: No space left on device (os error 28)");
  EXPECT_EQ(docasne(koren), "");
  EXPECT_FALSE(fs::exists(koren / "nastavenia.poskodene.json"));
  fs::remove(koren / "vypln");
  // With the filler removed the same call succeeds, and the copy holds the 100 KiB saved earlier.
  EXPECT_EQ(opis(odloz_nastavenia(koren)), R"("nastavenia.poskodene.json")");
  EXPECT_EQ(precitaj(koren / "nastavenia.poskodene.json"), std::string(100 * 1024, 'y'));
  ::umount2(koren.c_str(), MNT_DETACH);
  fs::remove_all(koren);
}

// A listing that breaks off is an error, never a shorter list.
TEST(Zoznam, ChybaVypisuJeChyba) {
  const fs::path koren = fs::temp_directory_path() / ("drumvesta-vypis-" + std::to_string(::getpid()));
  fs::remove_all(koren);
  for (const char* m : {"a.json", "b.json", "c.json"}) ASSERT_TRUE(uloz(koren, "sablony", m, "{}"));
  // The countdown hits the second readdir call of the listing; "." and ".." are read like other
  // entries, so the break falls inside the listing and must become an error, not a shorter list.
  zlyhat_citanie_priecinka = 2;
  EXPECT_EQ(opis(zoznam(koren, "sablony")), "CHYBA: Input/output error (os error 5)");
  zlyhat_citanie_priecinka = 0;
  // Cleared, the same folder lists all three names, sorted.
  EXPECT_EQ(opis(zoznam(koren, "sablony")), "[a.json,b.json,c.json]");
  fs::remove_all(koren);
}

// Test names come from the row titles through meno_pripadu.
INSTANTIATE_TEST_SUITE_P(Prikazy, Ulozisko, testing::ValuesIn(PRIPADY_ULOZISKA), meno_pripadu<PripadUloziska>);

}  // namespace

namespace {

// ---- Symbolic links at a saved name -----------------------------------------------------------

// A symbolic link in the test's root: its path and what it holds ("{koren}"
// stands for the root's path).
struct Odkaz {
  std::string cesta;
  // Stored as given: a relative target resolves from the link's own folder, and "{koren}" is
  // replaced by the root path when the link is made.
  std::string na;
};

struct PripadOdkazu {
  const char* nazov;
  std::vector<Odkaz> odkazy;
  std::vector<Polozka> pred = {};
  std::string druh;
  std::string meno;
  std::string vysledok;  // of saving "nove"; "{data}" stands for the data folder
  std::vector<Polozka> po = {};
  std::vector<std::string> nie_su = {};
};

void PrintTo(const PripadOdkazu& p, std::ostream* os) { *os << p.nazov; }

// Traces: "../zdielane/nastavenia.json" resolves from data to the root's zdielane folder; the
// chain a.json, b.json, "../../ciel/a.json" resolves from data/sablony up to the root. A dangling
// link, or one through a plain file, is refused with its target appended to the data path; a link
// to itself, two links naming each other, or two folder links on the path are refused as a loop.
const PripadOdkazu PRIPADY_ODKAZOV[] = {
    {.nazov = "relativny odkaz do ineho priecinka",
     .odkazy = {{"data/nastavenia.json", "../zdielane/nastavenia.json"}},
     .pred = {subor("zdielane/nastavenia.json", "stare")},
     .druh = "",
     .meno = "nastavenia.json",
     .vysledok = "null",
     .po = {subor("zdielane/nastavenia.json", "nove")}},
    {.nazov = "absolutny odkaz na sablonu",
     .odkazy = {{"data/sablony/s1.json", "{koren}/ine/s1.json"}},
     .pred = {subor("ine/s1.json", "stare")},
     .druh = "sablony",
     .meno = "s1.json",
     .vysledok = "null",
     .po = {subor("ine/s1.json", "nove")}},
    {.nazov = "retaz odkazov",
     .odkazy = {{"data/sablony/a.json", "b.json"}, {"data/sablony/b.json", "../../ciel/a.json"}},
     .pred = {subor("ciel/a.json", "stare")},
     .druh = "sablony",
     .meno = "a.json",
     .vysledok = "null",
     .po = {subor("ciel/a.json", "nove")}},
    {.nazov = "odkaz na neexistujuci subor",
     .odkazy = {{"data/nastavenia.json", "../nikde/nastavenia.json"}},
     .druh = "",
     .meno = "nastavenia.json",
     .vysledok = "CHYBA: Odkaz nastavenia.json vedie na neexistujúci súbor {data}/../nikde/nastavenia.json",
     .nie_su = {"nikde"}},
    {.nazov = "odkaz cez subor miesto priecinka",
     .odkazy = {{"data/nastavenia.json", "../subor/nastavenia.json"}},
     .pred = {subor("subor", "")},
     .druh = "",
     .meno = "nastavenia.json",
     .vysledok = "CHYBA: Odkaz nastavenia.json vedie na neexistujúci súbor {data}/../subor/nastavenia.json",
     .po = {subor("subor", "")}},
    {.nazov = "odkazy v slucke",
     .odkazy = {{"data/sablony/a.json", "b.json"}, {"data/sablony/b.json", "a.json"}},
     .druh = "sablony",
     .meno = "a.json",
     .vysledok = "CHYBA: Odkaz a.json tvorí slučku"},
    {.nazov = "odkaz sam na seba",
     .odkazy = {{"data/nastavenia.json", "nastavenia.json"}},
     .druh = "",
     .meno = "nastavenia.json",
     .vysledok = "CHYBA: Odkaz nastavenia.json tvorí slučku"},
    {.nazov = "slucka v priecinkoch cesty",
     .odkazy = {{"data/nastavenia.json", "../x/nastavenia.json"}, {"x", "y"}, {"y", "x"}},
     .druh = "",
     .meno = "nastavenia.json",
     .vysledok = "CHYBA: Odkaz nastavenia.json tvorí slučku"},
};

class UlozCezOdkaz : public VKoreni<PripadOdkazu> {};

// A link stays a link and its target gets the text, with no temporary file
// left anywhere; a link that leads nowhere is refused and changes nothing.
TEST_P(UlozCezOdkaz, Pripad) {
  const auto& p = GetParam();
  vytvor(p.pred);
  for (const auto& o : p.odkazy) {
    // Parent folders first, since some links sit in folders no row creates; links come after pred,
    // since some point at files it makes.
    fs::create_directories((koren_ / o.cesta).parent_path());
    fs::create_symlink(s_korenom(o.na, koren_), koren_ / o.cesta);
  }
  const fs::path datovy = koren_ / "data";
  // Every row saves the same text "nove", so po only has to name the target that must hold it.
  EXPECT_EQ(opis(uloz(datovy, p.druh, p.meno, "nove")), s_korenom(p.vysledok, datovy, "{data}"));

  for (const auto& o : p.odkazy) {
    std::error_code ec;
    // With error_code, a link replaced by a plain file reads as an empty path and fails this
    // check.
    EXPECT_EQ(fs::read_symlink(koren_ / o.cesta, ec).native(), s_korenom(o.na, koren_)) << o.cesta << " is no longer the link";
  }
  over(p.po, p.nie_su);
  // No temporary file anywhere under the root.
  for (auto it = fs::recursive_directory_iterator(koren_); it != fs::recursive_directory_iterator(); ++it) {
    EXPECT_FALSE(it->path().filename().native().ends_with(".tmp")) << it->path();
  }
  if (p.vysledok == "null") {
    // A successful save must also read back through the same link.
    EXPECT_EQ(opis(nacitaj(datovy, p.druh, p.meno)), "\"nove\"") << "read back through the link";
  }
}

INSTANTIATE_TEST_SUITE_P(Odkazy, UlozCezOdkaz, testing::ValuesIn(PRIPADY_ODKAZOV), meno_pripadu<PripadOdkazu>);

// ---- Temporary files of saves cut short ------------------------------------------------------

enum class Druh { subor, priecinok, odkaz };

struct Zvysok {
  const char* cesta;  // inside the data folder
  Druh druh = Druh::subor;
  // A leftover dated exactly at the start must stay, so only strictly earlier times count as old.
  bool stary = true;  // last written before the start; else exactly at it
  bool ostane = false;
};

// At start only the program's own temporary files older than the process go,
// in the data folder and its kinds' folders; nothing else is touched.
TEST(NedokonceneZapisy, LenVlastneStareDocasneSubory) {
  // Three entries go: old plain files in the data folder or its sablony or export folder, named
  // "." + name + "." + exactly 16 lowercase hex digits + ".tmp". The rest stay: new enough, no
  // hex, capital hex, 15 or 17 digits, no leading dot, text after ".tmp", nothing before the hex,
  // a folder or link with such a name, the kos folder, a deeper folder, and other files.
  const Zvysok zvysky[] = {
      {.cesta = ".nastavenia.json.0123456789abcdef.tmp"},
      {.cesta = "sablony/.s-lx2k4a1b.json.fedcba9876543210.tmp"},
      {.cesta = "export/.Tlačenka-203dpi-2024-05-01.png.0000000000000000.tmp"},
      {.cesta = "sablony/.b.json.1111111111111111.tmp", .stary = false, .ostane = true},
      {.cesta = ".nastavenia.json.tmp", .ostane = true},
      {.cesta = ".a.json.0123456789ABCDEF.tmp", .ostane = true},
      {.cesta = ".a.json.0123456789abcde.tmp", .ostane = true},
      {.cesta = ".a.json.0123456789abcdef0.tmp", .ostane = true},
      {.cesta = "a.json.0123456789abcdef.tmp", .ostane = true},
      {.cesta = ".a.json.0123456789abcdef.tmp.json", .ostane = true},
      {.cesta = "..0123456789abcdef.tmp", .ostane = true},
      {.cesta = ".c.json.0123456789abcdef.tmp", .druh = Druh::priecinok, .ostane = true},
      {.cesta = ".d.json.0123456789abcdef.tmp", .druh = Druh::odkaz, .ostane = true},
      {.cesta = "kos/.a.json.0123456789abcdef.tmp", .ostane = true},
      {.cesta = "sablony/vnutri/.a.json.0123456789abcdef.tmp", .ostane = true},
      {.cesta = ".skuska-zapisu", .ostane = true},
      {.cesta = "nastavenia.json", .ostane = true},
  };
  const fs::path koren = fs::temp_directory_path() / ("drumvesta-zvysky-" + std::to_string(::getpid()));
  fs::remove_all(koren);
  const fs::path datovy = koren / "data";
  fs::create_directories(datovy);
  std::ofstream(koren / "ciel") << "ciel odkazu";
  // Times are set explicitly around this instant instead of waiting for the clock to move.
  const auto start = std::chrono::system_clock::now();
  auto cas = [](std::chrono::system_clock::time_point t) {
    // Splits a time point into the seconds and nanoseconds utimensat takes; start minus 1 ns is
    // just old enough to count.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    return timespec{.tv_sec = static_cast<time_t>(ns / 1000000000), .tv_nsec = static_cast<long>(ns % 1000000000)};
  };
  for (const auto& z : zvysky) {
    const fs::path cesta = datovy / z.cesta;
    fs::create_directories(cesta.parent_path());
    if (z.druh == Druh::subor) std::ofstream(cesta) << "zvysok";
    if (z.druh == Druh::priecinok) fs::create_directories(cesta);
    if (z.druh == Druh::odkaz) fs::create_symlink(koren / "ciel", cesta);
    const timespec t = cas(z.stary ? start - std::chrono::nanoseconds(1) : start);
    const timespec casy[2] = {t, t};
    // AT_SYMLINK_NOFOLLOW dates the link itself, not its target, since the clean-up judges the
    // entry at the name.
    ASSERT_EQ(::utimensat(AT_FDCWD, cesta.c_str(), casy, AT_SYMLINK_NOFOLLOW), 0) << z.cesta;
  }

  // The cutoff is the start, as a process would pass its own start time.
  odstran_nedokoncene_zapisy(datovy, start);

  for (const auto& z : zvysky)
    EXPECT_EQ(fs::exists(fs::symlink_status(datovy / z.cesta)), z.ostane) << z.cesta;
  // The link's target keeps its content: the clean-up never reaches through a link.
  EXPECT_EQ(precitaj(koren / "ciel"), "ciel odkazu");
  fs::remove_all(koren);
}

}  // namespace

namespace {

// ---- What is not a regular file at a stored name ----------------------------------------------

using namespace std::chrono_literals;

// What stands at a file name in the test below: a FIFO, a folder, or a link to a FIFO outside the
// data folder.
enum class Nesubor { fifo, priecinok, odkaz_na_fifo };

// Runs `prikaz` on a thread of its own. When it has not answered within 10 s (it waits
// on a FIFO), each FIFO is opened at both ends for a moment, which lets a waiting open go on, so
// the test ends with a failure instead of hanging.
std::string bez_cakania(const std::vector<fs::path>& rury, std::function<std::string()> prikaz) {
  ::signal(SIGPIPE, SIG_IGN);  // a write released that way finds no reader
  // On a thread of its own, so a command blocked opening a FIFO can be released from this thread.
  auto vysledok = std::async(std::launch::async, std::move(prikaz));
  if (vysledok.wait_for(10s) == std::future_status::ready) return vysledok.get();
  while (vysledok.wait_for(100ms) != std::future_status::ready) {
    for (const auto& r : rury) {
      // On Linux, opening a FIFO read-write without blocking counts as both a reader and a writer,
      // so an open blocked on either end can go on; the descriptor is closed at once.
      const int fd = ::open(r.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    }
  }
  // The marker text makes the comparison fail, so a waiting command shows as a failure naming the
  // row.
  return "(čakalo na rúru: " + vysledok.get() + ")";
}

struct PripadNesuboru {
  const char* nazov;
  Nesubor druh;
  std::string cesta;  // in the data folder
  // Runs on the data folder and answers one text, like the storage table's rows.
  std::function<std::string(const fs::path& datovy)> prikaz;
  std::string vysledok;
};

// The settings' name and a template's name holding a FIFO, a folder or a link to a FIFO: every
// command answers at once, reads and writes nothing there, and leaves the entry as it was.
TEST(Nesubory, PrikazyOdpovedajuHnedANicNemenia) {
  // Factories: each returns a lambda holding its own copies of the kind and name, so every row
  // owns its arguments.
  const auto citaj = [](std::string druh, std::string meno) {
    return [=](const fs::path& d) { return opis(nacitaj(d, druh, meno)); };
  };
  const auto zapis = [](std::string druh, std::string meno) {
    return [=](const fs::path& d) { return opis(uloz(d, druh, meno, "nove")); };
  };
  const auto zoznam_druhu = [](std::string druh) { return [=](const fs::path& d) { return opis(zoznam(d, druh)); }; };
  const auto odloz = [](const fs::path& d) { return opis(odloz_nastavenia(d)); };
  // A FIFO or a link to one is refused as not a plain file, under the name the command was given;
  // a folder fails with the system's EISDIR text instead.
  const std::string NIE_NASTAVENIA = "CHYBA: nastavenia.json nie je obyčajný súbor";
  const std::string NIE_SABLONA = "CHYBA: x.json nie je obyčajný súbor";
  const std::string PRIECINOK = "CHYBA: Is a directory (os error 21)";
  // A listing lists a FIFO or folder at a template's name like a file; reading, saving or setting
  // aside such an entry is refused and must not wait.
  const PripadNesuboru pripady[] = {
      {"rura nastavenia citanie", Nesubor::fifo, "nastavenia.json", citaj("", "nastavenia.json"), NIE_NASTAVENIA},
      {"rura nastavenia zoznam", Nesubor::fifo, "nastavenia.json", zoznam_druhu(""), "[nastavenia.json]"},
      {"rura nastavenia odlozenie", Nesubor::fifo, "nastavenia.json", odloz, NIE_NASTAVENIA},
      {"rura nastavenia zapis", Nesubor::fifo, "nastavenia.json", zapis("", "nastavenia.json"), NIE_NASTAVENIA},
      {"odkaz na ruru citanie", Nesubor::odkaz_na_fifo, "nastavenia.json", citaj("", "nastavenia.json"), NIE_NASTAVENIA},
      {"odkaz na ruru odlozenie", Nesubor::odkaz_na_fifo, "nastavenia.json", odloz, NIE_NASTAVENIA},
      {"odkaz na ruru zapis", Nesubor::odkaz_na_fifo, "nastavenia.json", zapis("", "nastavenia.json"), NIE_NASTAVENIA},
      {"priecinok nastavenia citanie", Nesubor::priecinok, "nastavenia.json", citaj("", "nastavenia.json"), PRIECINOK},
      {"priecinok nastavenia odlozenie", Nesubor::priecinok, "nastavenia.json", odloz, PRIECINOK},
      {"priecinok nastavenia zapis", Nesubor::priecinok, "nastavenia.json", zapis("", "nastavenia.json"), PRIECINOK},
      {"rura sablona citanie", Nesubor::fifo, "sablony/x.json", citaj("sablony", "x.json"), NIE_SABLONA},
      // Listed, so the page names it among the templates it could not read.
      {"rura sablona zoznam", Nesubor::fifo, "sablony/x.json", zoznam_druhu("sablony"), "[x.json]"},
      {"rura sablona zapis", Nesubor::fifo, "sablony/x.json", zapis("sablony", "x.json"), NIE_SABLONA},
      {"priecinok sablona citanie", Nesubor::priecinok, "sablony/x.json", citaj("sablony", "x.json"), PRIECINOK},
      {"priecinok sablona zoznam", Nesubor::priecinok, "sablony/x.json", zoznam_druhu("sablony"), "[x.json]"},
      {"priecinok sablona zapis", Nesubor::priecinok, "sablony/x.json", zapis("sablony", "x.json"), PRIECINOK},
      // Exports take the next free name beside a FIFO; a FIFO at a part's temporary name is no export.
      {"rura na mene exportu", Nesubor::fifo, "export/a.png",
       [](const fs::path& d) { return opis(uloz_export(d, "a.png", "QQ==")); }, "{data}/export/a (2).png"},
      {"rura na docasnom mene exportu", Nesubor::fifo, "export/.a.zpl.0123456789abcdef.tmp",
       [](const fs::path& d) {
         // The temporary name is well formed, yet both commands refuse it because a FIFO stands
         // there, so no part is written into it.
         return opis(export_pridaj(d, ".a.zpl.0123456789abcdef.tmp", 0, "QQ==")) + "|" +
                opis(export_dokonci(d, ".a.zpl.0123456789abcdef.tmp", 0));
       },
       "CHYBA: Neplatné meno súboru|CHYBA: Neplatné meno súboru"},
      // The start's clean-up removes plain files only.
      {"rura s menom docasneho suboru", Nesubor::fifo, ".nastavenia.json.0123456789abcdef.tmp",
       [](const fs::path& d) {
         // A cutoff an hour ahead makes every entry old enough, so only its kind keeps the FIFO in
         // place.
         odstran_nedokoncene_zapisy(d, std::chrono::system_clock::now() + 1h);
         return std::string("hotovo");
       },
       "hotovo"},
  };
  const fs::path koren = fs::temp_directory_path() / ("drumvesta-nesubory-" + std::to_string(::getpid()));
  for (const auto& p : pripady) {
    // Rows share one root path, wiped at the top of each; SCOPED_TRACE names the row in any
    // failure.
    SCOPED_TRACE(p.nazov);
    fs::remove_all(koren);
    const fs::path datovy = koren / "data";
    const fs::path cesta = datovy / p.cesta;
    fs::create_directories(cesta.parent_path());
    std::vector<fs::path> rury;
    if (p.druh == Nesubor::priecinok) {
      fs::create_directories(cesta / "vnutri");
    } else {
      // For a link the FIFO sits outside the data folder at root/rura, and the name in the data
      // folder holds the link.
      const fs::path rura = p.druh == Nesubor::fifo ? cesta : koren / "rura";
      // Mode 0666 before the umask; on failure errno's text explains why.
      ASSERT_EQ(::mkfifo(rura.c_str(), 0666), 0) << std::strerror(errno);
      if (p.druh == Nesubor::odkaz_na_fifo) fs::create_symlink(rura, cesta);
      rury.push_back(rura);
    }
    EXPECT_EQ(bez_cakania(rury, [&] { return p.prikaz(datovy); }), s_korenom(p.vysledok, datovy, "{data}"));

    // The entry is as it was, nothing was set aside, and no temporary file is left.
    const auto stav = fs::symlink_status(cesta).type();
    // The entry's own type, links not followed, must be what was placed there.
    const auto ocakavany = p.druh == Nesubor::fifo        ? fs::file_type::fifo
                           : p.druh == Nesubor::priecinok ? fs::file_type::directory
                                                          : fs::file_type::symlink;
    EXPECT_EQ(stav, ocakavany);
    if (p.druh == Nesubor::odkaz_na_fifo) {
      EXPECT_TRUE(fs::is_fifo(koren / "rura"));
    }
    // No row may leave a set-aside copy of the settings.
    EXPECT_FALSE(fs::exists(datovy / "nastavenia.poskodene.json"));
    // The folder may hold no temporary file, except in the rows whose FIFO itself carries a
    // temporary name, where that FIFO is the only match.
    EXPECT_EQ(docasne(cesta.parent_path()), p.cesta.ends_with(".tmp") ? cesta.filename().native() : "");
  }
  fs::remove_all(koren);
}

// What stands where a folder is expected.
enum class Obsadenie { subor, fifo, odkaz_na_subor, odkaz_nikam, odkaz_na_priecinok };

// The data folder, the templates' or the exports' folder with something else at its name: the
// command names the path and what stands there, and leaves it as it was. A link to a folder is
// a folder (the commands work through it).
TEST(ObsadenyPriecinok, PrikazPomenujeCestuAJejObsah) {
  struct Priecinok {
    const char* cesta;  // in the root; the data folder is "data"
    std::function<std::string(const fs::path& datovy)> prikaz;
    std::string vysledok;  // when the link to a folder is followed
  };
  // The exports' folder, the templates' folder and the data folder itself, each with a command
  // that would create it, and its answer when a folder link is followed.
  const Priecinok priecinky[] = {
      {"data/export", [](const fs::path& d) { return opis(uloz_export(d, "a.png", "QQ==")); }, "{data}/export/a.png"},
      {"data/sablony", [](const fs::path& d) { return opis(uloz(d, "sablony", "a.json", "A")); }, "null"},
      {"data", [](const fs::path& d) { return opis(uloz(d, "", "a.json", "A")); }, "null"},
  };
  // Each kind with the word the error must use; a link to a folder is followed, so that row
  // expects the command's normal answer.
  const struct {
    Obsadenie druh;
    const char* co;  // what the text says stands there; nullptr: no error
  } obsadenia[] = {
      {Obsadenie::subor, "súbor"},
      {Obsadenie::fifo, "FIFO"},
      {Obsadenie::odkaz_na_subor, "odkaz na súbor"},
      {Obsadenie::odkaz_nikam, "odkaz, ktorý nikam nevedie"},
      {Obsadenie::odkaz_na_priecinok, nullptr},
  };
  const fs::path koren = fs::temp_directory_path() / ("drumvesta-obsadeny-" + std::to_string(::getpid()));
  for (const auto& p : priecinky) {
    for (const auto& o : obsadenia) {
      SCOPED_TRACE(std::string(p.cesta) + " " + (o.co ? o.co : "odkaz na priečinok"));
      fs::remove_all(koren);
      // Link targets outside the data folder: a folder, a file, and "nic", which is never created.
      fs::create_directories(koren / "ciele" / "priecinok");
      std::ofstream(koren / "ciele" / "subor") << "ciel";
      const fs::path cesta = koren / p.cesta;
      fs::create_directories(cesta.parent_path());
      std::vector<fs::path> rury;
      switch (o.druh) {
        case Obsadenie::subor: std::ofstream(cesta) << "obsah"; break;
        case Obsadenie::fifo:
          ASSERT_EQ(::mkfifo(cesta.c_str(), 0666), 0) << std::strerror(errno);
          rury.push_back(cesta);
          break;
        case Obsadenie::odkaz_na_subor: fs::create_symlink(koren / "ciele" / "subor", cesta); break;
        case Obsadenie::odkaz_nikam: fs::create_symlink(koren / "ciele" / "nic", cesta); break;
        case Obsadenie::odkaz_na_priecinok: fs::create_symlink(koren / "ciele" / "priecinok", cesta); break;
      }
      const fs::path datovy = koren / "data";
      // The error names the full path of the occupied folder and what stands there, between Slovak
      // quotation marks.
      const std::string ocakavany =
          o.co ? "CHYBA: Priečinok „" + cesta.native() + "“ sa nedá vytvoriť: stojí tam " + o.co
               : s_korenom(p.vysledok, datovy, "{data}");
      // A FIFO at a folder's place must not block either, hence the watchdog.
      EXPECT_EQ(bez_cakania(rury, [&] { return p.prikaz(datovy); }), ocakavany);

      // What stood there stands unchanged; nothing was made where a link leads.
      const auto stav = fs::symlink_status(cesta).type();
      switch (o.druh) {
        case Obsadenie::subor:
          EXPECT_EQ(stav, fs::file_type::regular);
          EXPECT_EQ(precitaj(cesta), "obsah");
          break;
        case Obsadenie::fifo: EXPECT_EQ(stav, fs::file_type::fifo); break;
        default: EXPECT_EQ(stav, fs::file_type::symlink); break;
      }
      // The file target keeps its text, the dangling target is still not created, and the target
      // folder holds exactly the one file saved through the link, nothing in the other rows.
      EXPECT_EQ(precitaj(koren / "ciele" / "subor"), "ciel");
      EXPECT_FALSE(fs::exists(fs::symlink_status(koren / "ciele" / "nic")));
      std::size_t v_priecinku = 0;
      for ([[maybe_unused]] const auto& polozka : fs::directory_iterator(koren / "ciele" / "priecinok")) ++v_priecinku;
      EXPECT_EQ(v_priecinku, o.co ? 0u : 1u) << "only a command through a link to a folder writes into it";
    }
  }
  fs::remove_all(koren);
}

}  // namespace
