/*
 * Drives the command-line modes against FalosneTlaciarne and checks the exit code, the exact
 * standard output, and what the printers object recorded: its call log in zaznam, the paper it was
 * given, the pages and the raw bytes. zachyt wraps every run, pointing logging at a per-process
 * temporary folder and capturing standard output around the call. The PNG and RAW tests share a
 * fixture that writes a small PNG into the test's own folder before each test.
 */
#include "tlac/prikazovy_riadok.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>

#include "lib/vypis.h"
#include "tlac/falosne_tlaciarne.h"
#include "tlac/priecinok_testu.h"

namespace {

namespace fs = std::filesystem;

// The log's folder: one of the test process, never a real data folder.
const fs::path& priecinok_logu_testu() {
  // Initialised once per process: the folder is made on first use and the same path is returned
  // afterwards, and the pid in its name keeps parallel test processes apart.
  static const fs::path log = [] {
    fs::path p = fs::temp_directory_path() / ("drumvesta-log-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
  }();
  return log;
}

// The whole log file as bytes; the failing cases compare its tail with the printed lines.
std::string precitaj_log() {
  std::ifstream f(priecinok_logu_testu() / "tabrino-cli.log", std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Runs a mode and returns its exit code and what it wrote to standard output.
template <class F>
std::pair<int, std::string> zachyt(F&& rezim) {
  // Set before every run, so the mode logs into this process's folder.
  nastav_priecinok_logu([] { return priecinok_logu_testu(); });
  ::testing::internal::CaptureStdout();
  // The mode runs between the start and the end of the capture, so everything it prints, CHYBA
  // lines included, is in the returned text.
  const int kod = rezim();
  return {kod, ::testing::internal::GetCapturedStdout()};
}

// Queues are listed as A, b, C, not in the order given, so the third open is C's; its failure text
// takes the place of C's details while the exit code stays 0.
TEST(VypisTlaciarni, RiadokNaTlaciarenSChybouNamiestoUdajov) {
  FalosneTlaciarne t;
  t.frontyNaVypis = {{"C", "b", "A"}, "b"};
  t.zlyhania["otvor"] = {3, 1030};  // the third query: C
  const auto [kod, vystup] = zachyt([&] { return vypis_tlaciarni(t); });
  EXPECT_EQ(kod, 0);
  EXPECT_EQ(vystup,
            "  A — 203×203 dpi, 104.1×60.1 mm\n"
            "* b — 203×203 dpi, 104.1×60.1 mm\n"
            "  C — Tlačiareň „C“ sa nedá otvoriť (chyba 1030)\n");
}

// A newline in a queue name prints as the two characters \n, keeping one line per queue; the byte
// 0xFF prints as U+FFFD, while the default still matches the raw name and gets its star.
TEST(VypisTlaciarni, MenoSoZalomenimJeJedenRiadok) {
  FalosneTlaciarne t;
  t.frontyNaVypis = {{"A\n* B — 1×1 dpi", "C\xFF"}, "C\xFF"};
  const auto [kod, vystup] = zachyt([&] { return vypis_tlaciarni(t); });
  EXPECT_EQ(kod, 0);
  EXPECT_EQ(vystup,
            "  A\\n* B — 1×1 dpi — 203×203 dpi, 104.1×60.1 mm\n"
            "* C\xEF\xBF\xBD — 203×203 dpi, 104.1×60.1 mm\n");
}

TEST(VypisTlaciarni, PredvolenaMimoZoznamuAPrazdnyZoznam) {
  FalosneTlaciarne t;
  t.frontyNaVypis = {{"A"}, "a"};  // byte for byte, so "a" marks nothing
  // With zero dpi both sizes print as 0.0 mm.
  t.zariadenieNaVypis = {.dpiX = 0, .dpiY = 0, .sirkaBodov = 100, .vyskaBodov = 100};
  auto [kod, vystup] = zachyt([&] { return vypis_tlaciarni(t); });
  EXPECT_EQ(kod, 0);
  EXPECT_EQ(vystup, "  A — 0×0 dpi, 0.0×0.0 mm\n");

  FalosneTlaciarne prazdne;
  std::tie(kod, vystup) = zachyt([&] { return vypis_tlaciarni(prazdne); });
  EXPECT_EQ(kod, 0);
  EXPECT_EQ(vystup, "");
}

// No server to ask is no empty list: a CHYBA line with CUPS's code and
// words, logged like every line, after whatever the query gave; exit code 1.
TEST(VypisTlaciarni, NedostupnySpoolerJeChyba) {
  struct Pripad {
    const char* popis;
    FrontyTlaciarni fronty;
    int kod;
    std::string vystup;
  };
  // The spooler's code and reason appear in the CHYBA line as "(chyba 1282: reason)"; with no
  // reason only the code shows, as in the second case.
  const KodSpoolera nedostupny{.kod = 1282, .dovod = "server-error-service-unavailable – /run/cups/cups.sock"};
  const Pripad pripady[] = {
      {"no server", {.chyba = nedostupny}, 1,
       "CHYBA: Zoznam tlačiarní sa nedá zistiť (chyba 1282: server-error-service-unavailable – "
       "/run/cups/cups.sock)\n"},
      {"part of a list", {.mena = {"A"}, .chyba = KodSpoolera{.kod = 1280}}, 1,
       "  A — 203×203 dpi, 104.1×60.1 mm\nCHYBA: Zoznam tlačiarní sa nedá zistiť (chyba 1280)\n"},
      {"a server without queues", {}, 0, ""},
  };
  for (const auto& p : pripady) {
    FalosneTlaciarne t;
    t.frontyNaVypis = p.fronty;
    const auto [kod, vystup] = zachyt([&] { return vypis_tlaciarni(t); });
    EXPECT_EQ(kod, p.kod) << p.popis;
    EXPECT_EQ(vystup, p.vystup) << p.popis;
    // Only failing cases read the log: it must end with the printed CHYBA line and everything
    // after it.
    if (p.kod != 0) {
      const std::string log = precitaj_log();
      EXPECT_TRUE(log.ends_with(vystup.substr(vystup.find("CHYBA: ")))) << p.popis << ": the log holds\n" << log;
    }
  }
}

// Adds to the temporary-folder fixture a 10×1 greyscale a.png, written before each test.
class SkuskyZPrikazovehoRiadka : public PriecinokTestu {
 protected:
  void SetUp() override {
    PriecinokTestu::SetUp();
    // 10 x 1 pixels, grey: the first three black.
    std::uint8_t sedy[10] = {0, 0, 0, 255, 255, 255, 255, 255, 255, 255};
    png_image obr{};
    obr.version = PNG_IMAGE_VERSION;
    obr.width = 10;
    obr.height = 1;
    obr.format = PNG_FORMAT_GRAY;
    // Row stride 0 lets libpng derive it from the width; a failed write stops the test already in
    // SetUp.
    ASSERT_TRUE(png_image_write_to_file(&obr, png().c_str(), 0, sedy, 0, nullptr));
  }
  std::string png() const { return (priecinok_ / "a.png").string(); }
};

// Option values in other forms: a decimal comma (50,8 gives a paper width of 508 tenths), an
// exponent (5e1 gives 500), and copies of 0 or -2, which fall back to one page. The paper's width
// is only set with --papier.
TEST_F(SkuskyZPrikazovehoRiadka, PngPoziadavkaZVolieb) {
  struct Pripad {
    Argumenty argumenty;
    std::string riadok;
    std::optional<std::uint32_t> papier;  // width in tenths of a millimetre
    std::size_t stran;
  };
  const std::string p = png();
  const Pripad pripady[] = {
      {{"prog", "--tlaciaren", "Zebra", "--sirka-mm", "50,8", "--vyska-mm", "10", "--papier", "--kopie", "3"},
       "OK: vytlačené strany 3 (" + p + ")", 508, 3},
      {{"prog", "--tlaciaren", "Zebra", "--sirka-mm", "5e1", "--vyska-mm", "10", "--kopie", "0"},
       "OK: vytlačené strany 1 (" + p + ")", std::nullopt, 1},
      {{"prog", "--tlaciaren", "Zebra", "--sirka-mm", "5e1", "--vyska-mm", "10", "--kopie", "-2", "--papier"},
       "OK: vytlačené strany 1 (" + p + ")", 500, 1},
      // -50 is read as a number; a label left of the page prints nothing.
      {{"prog", "--tlaciaren", "Zebra", "--sirka-mm", "-50", "--vyska-mm", "10", "--papier"},
       "CHYBA: Rozmer etikety -50 × 10 mm nedáva žiadnu etiketu", 10, 0},
  };
  for (const auto& pr : pripady) {
    FalosneTlaciarne t;
    const auto [kod, vystup] = zachyt([&] { return skuska_png(t, pr.argumenty, p); });
    // A case expecting no pages is the failing one, with exit code 1.
    EXPECT_EQ(kod, pr.stran ? 0 : 1) << pr.riadok;
    EXPECT_EQ(vystup, pr.riadok + "\n");
    // Exactly one paper entry is recorded per call, also when the label size is rejected.
    ASSERT_EQ(t.papiere.size(), 1u);
    EXPECT_EQ(t.papiere[0] ? std::optional(t.papiere[0]->sirka) : std::nullopt, pr.papier) << pr.riadok;
    if (pr.stran) {
      // The second recorded call starts the job under the name built from the file path.
      EXPECT_EQ(t.zaznam.at(1), "zacni Tabrino – skúška " + p);
    }
    EXPECT_EQ(t.strany.size(), pr.stran);
  }
}

// The file is opened by its raw bytes (0xFF in the name) while the output line and the job name
// show U+FFFD in its place.
TEST_F(SkuskyZPrikazovehoRiadka, CestaMimoUtf8SaUkazeSNahradnymZnakom) {
  const std::string nie_utf8 = (priecinok_ / "b\xff.png").string();
  fs::copy_file(png(), nie_utf8);
  const std::string text = (priecinok_ / "b\xEF\xBF\xBD.png").string();
  FalosneTlaciarne t;
  const Argumenty a = {"prog", "--tlaciaren", "Zebra", "--sirka-mm", "1", "--vyska-mm", "1"};
  auto [kod, vystup] = zachyt([&] { return skuska_png(t, a, nie_utf8); });
  EXPECT_EQ(kod, 0);
  EXPECT_EQ(vystup, "OK: vytlačené strany 1 (" + text + ")\n");
  EXPECT_EQ(t.zaznam.at(1), "zacni Tabrino – skúška " + text);
}

TEST_F(SkuskyZPrikazovehoRiadka, PngDoSuboruAChybaTlace) {
  FalosneTlaciarne t;
  const Argumenty a = {"prog", "--tlaciaren", "Zebra", "--sirka-mm", "1", "--vyska-mm", "1", "--vystup", "x.ras"};
  auto [kod, vystup] = zachyt([&] { return skuska_png(t, a, png()); });
  EXPECT_EQ(kod, 0);
  // --vystup adds "> x.ras" to the job start record.
  EXPECT_EQ(t.zaznam.at(1), "zacni Tabrino – skúška " + png() + " > x.ras");

  FalosneTlaciarne zla;
  // The first job start fails with code 2, which the mode reports as a CHYBA line and exit code 1.
  zla.zlyhania["zacni"] = {1, 2};
  std::tie(kod, vystup) = zachyt([&] { return skuska_png(zla, a, png()); });
  EXPECT_EQ(kod, 1);
  EXPECT_EQ(vystup, "CHYBA: Tlač sa nedala začať (chyba 2)\n");
}

// A value left out before another option is that option's missing-value
// error, checked in the print's own order; nothing reaches the spooler.
TEST_F(SkuskyZPrikazovehoRiadka, VynechanaHodnotaPredInouVolbou) {
  std::ofstream(priecinok_ / "a.zpl") << "^XA^XZ";
  const std::string png = this->png(), zpl = (priecinok_ / "a.zpl").string();
  // The error hodnota_volby gives for an option whose value is missing, as the caller passes it
  // for --tlac-png or --raw.
  const auto bez = [](const char* volba) { return chyba(std::string("chýba hodnota ") + volba); };
  struct Pripad {
    bool raw;
    Vysledok<std::string> subor;
    Argumenty argumenty;
    std::string riadok;
  };
  // An option followed by another option lacks its value ("chýba hodnota"), whereas one standing
  // last counts as not given ("chýba" alone); the checks run in the mode's order, so the first
  // offending option in that order is reported, and the RAW mode opens its file before reading
  // --tlaciaren.
  const Pripad pripady[] = {
      {false, bez("--tlac-png"), {"prog", "--tlac-png", "--tlaciaren", "Zebra"}, "CHYBA: chýba hodnota --tlac-png"},
      {false, png, {"prog", "--tlaciaren", "--sirka-mm", "5", "--vyska-mm", "5"}, "CHYBA: chýba hodnota --tlaciaren"},
      {false, png, {"prog", "--tlaciaren", "Zebra", "--sirka-mm", "--vyska-mm", "5"}, "CHYBA: chýba hodnota --sirka-mm"},
      {false, png, {"prog", "--tlaciaren", "Zebra", "--sirka-mm", "5", "--vyska-mm", "--papier"},
       "CHYBA: chýba hodnota --vyska-mm"},
      {false, png, {"prog", "--tlaciaren", "Zebra", "--sirka-mm", "5", "--vyska-mm", "5", "--kopie", "--papier"},
       "CHYBA: chýba hodnota --kopie"},
      {false, png, {"prog", "--tlaciaren", "Zebra", "--sirka-mm", "5", "--vyska-mm", "5", "--vystup", "--kopie", "2"},
       "CHYBA: chýba hodnota --vystup"},
      // The checks keep their order: the printer before the width.
      {false, png, {"prog", "--sirka-mm", "--tlaciaren"}, "CHYBA: chýba --tlaciaren"},
      {false, png, {"prog", "--tlaciaren", "--sirka-mm"}, "CHYBA: chýba hodnota --tlaciaren"},
      {true, bez("--raw"), {"prog", "--raw", "--tlaciaren", "Zebra"}, "CHYBA: chýba hodnota --raw"},
      {true, zpl, {"prog", "--raw", zpl, "--tlaciaren", "--kopie", "2"}, "CHYBA: chýba hodnota --tlaciaren"},
      // The file is read first, as before.
      {true, (priecinok_ / "nie.zpl").string(), {"prog", "--tlaciaren", "--papier"},
       "CHYBA: No such file or directory (os error 2)"},
  };
  for (const auto& pr : pripady) {
    FalosneTlaciarne t;
    const auto [kod, vystup] =
        zachyt([&] { return pr.raw ? skuska_raw(t, pr.argumenty, pr.subor) : skuska_png(t, pr.argumenty, pr.subor); });
    EXPECT_EQ(kod, 1) << pr.riadok;
    EXPECT_EQ(vystup, pr.riadok + "\n");
    // Every case fails before any printer call is recorded.
    EXPECT_TRUE(t.zaznam.empty()) << pr.riadok;
  }
}

TEST_F(SkuskyZPrikazovehoRiadka, RawSuborAPrazdnaTlaciaren) {
  // Seven bytes with a NUL inside, so the count shows the raw data is sent whole.
  std::ofstream(priecinok_ / "a.zpl", std::ios::binary) << std::string("^XA\0^XZ", 7);
  FalosneTlaciarne t;
  auto [kod, vystup] = zachyt([&] { return skuska_raw(t, {"prog"}, (priecinok_ / "a.zpl").string()); });
  EXPECT_EQ(kod, 0);
  EXPECT_EQ(vystup, "OK: RAW 7 bajtov\n");
  EXPECT_EQ(t.zaznam.at(0), "otvor ");  // no --tlaciaren: the empty name
  EXPECT_EQ(t.zaznam.at(1), "zacni_surovu Tabrino – RAW skúška");
  EXPECT_EQ(t.surove.size(), 7u);

  // A missing file ends with the OS error text and code before any spooler call.
  FalosneTlaciarne nic;
  std::tie(kod, vystup) = zachyt([&] { return skuska_raw(nic, {"prog"}, (priecinok_ / "nie.zpl").string()); });
  EXPECT_EQ(kod, 1);
  EXPECT_EQ(vystup, "CHYBA: No such file or directory (os error 2)\n");
  EXPECT_TRUE(nic.zaznam.empty());

  // A directory given as the file also fails, with the OS's "Is a directory" text.
  std::tie(kod, vystup) = zachyt([&] { return skuska_raw(nic, {"prog"}, priecinok_.string()); });
  EXPECT_EQ(vystup, "CHYBA: Is a directory (os error 21)\n");
}

}  // namespace
