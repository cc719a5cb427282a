// The real program against a private cupsd: raw jobs byte for byte, PNG test
// prints through CUPS's ZPL label driver decoded back into dots, the printer
// list, refused or missing queues, and jobs stopped in the spooler.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <thread>

#include "e2e/cups_testovaci.h"
#include "e2e/proces.h"
#include "e2e/zpl_grafika.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program's environment on `c`: the spooler's own home and data folders, no locale of the
// caller's, and the service mode (TABRINO_SERVIS) when `servis`.
std::map<std::string, std::optional<std::string>> prostredie_na(const CupsTestovaci& c, bool servis = true) {
  return {
      {"CUPS_SERVER", c.server().string()},
      {"HOME", (c.priecinok() / "domov").string()},
      {"XDG_DATA_HOME", (c.priecinok() / "domov/data").string()},
      {"TABRINO_SERVIS", servis ? std::optional<std::string>("1") : std::nullopt},
      {"LC_ALL", std::nullopt},
  };
}

// A copy of the program in the spooler's folder: a program that is no installed copy keeps its
// data and command-line log beside itself, which for the build's own would be the build tree.
fs::path program_na(const CupsTestovaci& c) {
  const fs::path kopia = c.priecinok() / "program" / "drumvesta";
  if (!fs::exists(kopia)) {
    fs::create_directories(kopia.parent_path());
    fs::copy_file(DRUMVESTA_PROGRAM, kopia);
  }
  return kopia;
}

// Started once per test process, stopped when its tests end.
class TlacCups : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string chyba = cups().spusti("drumvesta-cups");
    ASSERT_EQ(chyba, "");
    // An lpoptions instance of a queue is no queue of its own.
    fs::create_directories(cups().priecinok() / "domov/.cups");
    std::ofstream(cups().priecinok() / "domov/.cups/lpoptions") << "Dest Zebra/kopia copies=2\n";
  }

  static void TearDownTestSuite() { cups().zastav(); }

  void SetUp() override {
    ASSERT_TRUE(cups().bezi()) << "the private cupsd did not start";
    pracovny_ = cups().priecinok() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(pracovny_);
  }

  VysledokProcesu program(std::vector<std::string> argumenty, bool servis = false) {
    argumenty.insert(argumenty.begin(), program_na(cups()));
    // Relative file names count from the test's own folder.
    return spusti_proces(argumenty, prostredie_na(cups(), servis), 60s, pracovny_);
  }

  fs::path pracovny_;
};

TEST(DekodujZpl, KompresiaRiadkov) {
  // 2 bytes per row: "HF" = FF, then "," = 00; ":" repeats; "!" = FFFF;
  // "gA"... 20 digits exceed one row, so use counts within rows.
  const auto g = dekoduj_zpl("~DGR:X.GRF,8,2,\nHF,:\n!I0F\n^XA");
  ASSERT_EQ(g.size(), 1u);
  const std::vector<std::string> ocakavane = {"########........", "########........", "################",
                                              "............####"};
  EXPECT_EQ(g[0].riadky, std::vector<std::string>(ocakavane.begin(), ocakavane.end()));
}

TEST_F(TlacCups, RawJePresneBajtySuboru) {
  std::string data;
  for (int k = 0; k < 3; ++k)
    for (int b = 0; b < 256; ++b) data += static_cast<char>(b);
  std::ofstream(pracovny_ / "etiketa.zpl", std::ios::binary) << data;
  const int pred = cups().posledna("surova");
  const VysledokProcesu b = program({"--raw", "etiketa.zpl", "--tlaciaren", "surova"});
  EXPECT_EQ(b.vystup, "OK: RAW 768 bajtov\n");
  EXPECT_EQ(b.kod, 0);
  const auto uloha = cups().pockaj_na_ulohu("surova", pred);
  ASSERT_TRUE(uloha) << "no job captured";
  EXPECT_EQ(*uloha, data);
  EXPECT_EQ(cups().nazov_poslednej("surova"), "Tabrino – RAW skúška");
}

// 40 x 20 pixels: a checkerboard of 5 x 4 squares in black and red (both
// print black) against white and green (both white).
bool cierny_bod(int x, int y) { return ((x / 5) + (y / 4)) % 2 == 0; }

void zapis_png(const fs::path& cesta) {
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool c = cierny_bod(x, y);
      const bool druhy = (x + y) % 3 == 0;
      const std::uint8_t farba[3] = {static_cast<std::uint8_t>(c ? (druhy ? 255 : 0) : (druhy ? 0 : 255)),
                                     static_cast<std::uint8_t>(c ? 0 : 255),
                                     static_cast<std::uint8_t>(c ? 0 : (druhy ? 0 : 255))};
      rgb.insert(rgb.end(), farba, farba + 3);
    }
  png_image obr{};
  obr.version = PNG_IMAGE_VERSION;
  obr.width = 40;
  obr.height = 20;
  obr.format = PNG_FORMAT_RGB;
  ASSERT_TRUE(png_image_write_to_file(&obr, cesta.c_str(), 0, rgb.data(), 0, nullptr));
}

TEST_F(TlacCups, PngCezOvladacZplNatiahnuteDvakrat) {
  zapis_png(pracovny_ / "obr.png");
  const int pred = cups().posledna("zebra");
  // 20 x 15 mm at the queue's 203 dpi: 160 x 120 dots (119.88 rounded).
  const VysledokProcesu b = program({"--tlac-png", "obr.png", "--tlaciaren", "Zebra", "--sirka-mm", "20", "--vyska-mm", "15,0",
                         "--kopie", "2", "--papier"},
                        true);
  EXPECT_EQ(b.vystup, "OK: vytlačené strany 2 (obr.png)\n");
  EXPECT_EQ(b.kod, 0);
  const auto uloha = cups().pockaj_na_ulohu("zebra", pred);
  ASSERT_TRUE(uloha) << "no job captured";
  EXPECT_EQ(cups().nazov_poslednej("zebra"), "Tabrino – skúška obr.png");
  const auto grafiky = dekoduj_zpl(*uloha);
  ASSERT_EQ(grafiky.size(), 2u) << "one graphic per copy";
  std::vector<std::string> ocakavane;
  for (int y = 0; y < 120; ++y) {
    std::string r;
    for (int x = 0; x < 160; ++x) r += cierny_bod((2 * x + 1) * 40 / 320, (2 * y + 1) * 20 / 240) ? '#' : '.';
    ocakavane.push_back(r);
  }
  for (const auto& g : grafiky) {
    EXPECT_EQ(g.bajtovNaRiadok, 20u);
    EXPECT_EQ(g.riadky, ocakavane);
  }
}

TEST_F(TlacCups, PngBezPapieraNaPredvolenomMediu) {
  zapis_png(pracovny_ / "obr.png");
  const int pred = cups().posledna("zebra");
  // The queue's own 4 x 5 in label at 203 dpi: 812 x 1015 dots (rows of 102
  // bytes, the last 4 bits white); the picture lands in its corner, x2.
  const VysledokProcesu b = program({"--tlac-png", "obr.png", "--tlaciaren", "Zebra", "--sirka-mm", "10.01", "--vyska-mm", "5.005"},
                        true);
  EXPECT_EQ(b.vystup, "OK: vytlačené strany 1 (obr.png)\n");
  const auto uloha = cups().pockaj_na_ulohu("zebra", pred);
  ASSERT_TRUE(uloha);
  const auto grafiky = dekoduj_zpl(*uloha);
  ASSERT_EQ(grafiky.size(), 1u);
  EXPECT_EQ(grafiky[0].bajtovNaRiadok, 102u);
  ASSERT_EQ(grafiky[0].riadky.size(), 1015u);
  for (int y = 0; y < 1015; ++y) {
    std::string r;
    for (int x = 0; x < 816; ++x) r += (x < 80 && y < 40 && cierny_bod(x / 2, y / 2)) ? '#' : '.';
    ASSERT_EQ(grafiky[0].riadky[static_cast<std::size_t>(y)], r) << "row " << y;
  }
}

TEST_F(TlacCups, ZoznamTlaciarniZOvladacovFrontov) {
  const VysledokProcesu b = program({"--zoznam-tlaciarni"});
  EXPECT_EQ(b.kod, 0);
  EXPECT_EQ(b.vystup,
            "  surova — 0×0 dpi, 0.0×0.0 mm\n"
            "  Zastavena — 0×0 dpi, 0.0×0.0 mm\n"
            "  Zebra — 203×203 dpi, 101.6×127.0 mm\n"
            "* Čakáreň — 0×0 dpi, 0.0×0.0 mm\n");
}

TEST_F(TlacCups, ZastavenaAleboChybajucaTlaciarenJeChyba) {
  zapis_png(pracovny_ / "obr.png");
  std::ofstream(pracovny_ / "etiketa.zpl") << "^XA^XZ";
  struct Pripad {
    std::vector<std::string> argumenty;
    bool servis;
    std::string riadok;
  };
  const Pripad pripady[] = {
      {{"--raw", "etiketa.zpl", "--tlaciaren", "Zastavena"}, false, "CHYBA: RAW tlač sa nedala začať (chyba 1286: Destination \"Zastavena\" is not accepting jobs.)\n"},
      {{"--raw", "etiketa.zpl", "--tlaciaren", "Nikde"}, false,
       "CHYBA: Tlačiareň „Nikde“ sa nedá otvoriť (chyba 1030: The printer or class does not exist.)\n"},
      // Never CUPS's default queue.
      {{"--raw", "etiketa.zpl"}, false,
       "CHYBA: Tlačiareň „“ sa nedá otvoriť (chyba 1030: The printer or class does not exist.)\n"},
      // A raw queue has no driver to print a page with.
      {{"--tlac-png", "obr.png", "--tlaciaren", "Zastavena", "--sirka-mm", "20", "--vyska-mm", "15"}, true,
       "CHYBA: Tlačiareň „Zastavena“ nemá ovládač s rozlíšením a veľkosťou strany (surová fronta); tlačte na ňu "
       "surovými údajmi (RAW)\n"},
      {{"--tlac-png", "obr.png", "--tlaciaren", "surova", "--sirka-mm", "20", "--vyska-mm", "15", "--kopie", "4"}, true,
       "CHYBA: Tlačiareň „surova“ nemá ovládač s rozlíšením a veľkosťou strany (surová fronta); tlačte na ňu "
       "surovými údajmi (RAW)\n"},
      // Sizes that make no label, and copies beyond the ceiling.
      {{"--tlac-png", "obr.png", "--tlaciaren", "Zebra", "--sirka-mm", "nan", "--vyska-mm", "15"}, true,
       "CHYBA: Rozmer etikety nan × 15 mm nedáva žiadnu etiketu\n"},
      {{"--tlac-png", "obr.png", "--tlaciaren", "Zebra", "--sirka-mm", "20", "--vyska-mm", "0,01"}, true,
       "CHYBA: Rozmer etikety 20 × 0.01 mm nedáva žiadnu etiketu\n"},
      {{"--tlac-png", "obr.png", "--tlaciaren", "Zebra", "--sirka-mm", "20", "--vyska-mm", "15", "--kopie",
        "4294967295"},
       true, "CHYBA: Počet kópií 4294967295 je nad najvyšší 99999999\n"},
      // An option that needs a value, standing last: nothing goes to the printer.
      {{"--tlac-png", "obr.png", "--tlaciaren", "Zebra", "--sirka-mm", "20", "--vyska-mm", "15", "--vystup"}, true,
       "CHYBA: chýba hodnota --vystup\n"},
      {{"--tlac-png", "obr.png", "--tlaciaren", "Nikde", "--sirka-mm", "20", "--vyska-mm", "15", "--papier"}, true,
       "CHYBA: Tlačiareň „Nikde“ sa nedá otvoriť (chyba 1030: The printer or class does not exist.)\n"},
      // An output file that takes nothing: the job cannot start (ENOSPC).
      {{"--tlac-png", "obr.png", "--tlaciaren", "Zebra", "--sirka-mm", "20", "--vyska-mm", "15", "--vystup", "/dev/full"},
       true, "CHYBA: Tlač sa nedala začať: No space left on device (os error 28)\n"},
  };
  const auto ulohy = [] {
    return std::array{cups().pocet_uloh("surova"), cups().pocet_uloh("Zebra"), cups().pocet_uloh("Čakáreň"),
                      cups().pocet_uloh("Zastavena")};
  };
  for (const auto& p : pripady) {
    const auto pred = ulohy();
    const VysledokProcesu b = program(p.argumenty, p.servis);
    EXPECT_EQ(b.vystup, p.riadok) << p.argumenty[3];
    EXPECT_EQ(b.kod, 1) << p.argumenty[3];
    EXPECT_TRUE(ulohy() == pred) << p.riadok << ": no job may be created";
  }
}

// A mistyped count: the most copies of a label a page may ask for, so the
// job's document would grow for hours. Whatever stops the job in the spooler
// stops the program within moments, with a line that says why, and nothing
// of the job stays in the spool.
TEST_F(TlacCups, BeziacaUlohaSaZastaviSoSpoolerom) {
  zapis_png(pracovny_ / "obr.png");
  struct Pripad {
    std::vector<std::vector<std::string>> zasah;  // CUPS's tools, run once the job is being sent
    std::string riadok;
  };
  const Pripad pripady[] = {
      {{{"lpadmin", "-x", "Dlha"}},
       "CHYBA: Obrázok sa nedal poslať tlačiarni (chyba 1030: fronta už neexistuje – The printer or class does "
       "not exist.)\n"},
      {{{"cupsreject", "-r", "Výmena etikiet", "Dlha"}},
       "CHYBA: Obrázok sa nedal poslať tlačiarni (chyba 1286: fronta prestala prijímať úlohy – Výmena etikiet)\n"},
      {{{"cupsdisable", "Dlha"}, {"cupsreject", "Dlha"}},
       "CHYBA: Obrázok sa nedal poslať tlačiarni (chyba 1286: fronta prestala prijímať úlohy – Rejecting Jobs)\n"},
      {{{"cancel", "-a", "Dlha"}},
       "CHYBA: Obrázok sa nedal poslať tlačiarni (chyba 1288: úlohu v spooleri zrušili)\n"},
  };
  for (const auto& p : pripady) {
    const std::string& prikaz = p.zasah.front().front();
    // A queue of the label driver of its own, made anew for each case.
    (void)cups().nastroj({"lpadmin", "-x", "Dlha"});
    ASSERT_EQ(cups().nastroj({"lpadmin", "-p", "Dlha", "-E", "-v", "capture:" + (pracovny_ / "dlha").string(), "-m",
                              "drv:///sample.drv/zebra.ppd"}),
              "");
    const std::size_t pred = cups().pocet_uloh("Dlha");
    Proces drumvesta({program_na(cups()), "--tlac-png", (pracovny_ / "obr.png").string(), "--tlaciaren", "Dlha", "--sirka-mm", "20",
                      "--vyska-mm", "15", "--kopie", "99999999", "--papier"},
                     prostredie_so_zmenami(prostredie_na(cups())),
                     pracovny_ / "dlha-tlac");
    // Sent from the moment its job exists.
    ASSERT_TRUE(pockaj(30s, [&] { return cups().pocet_uloh("Dlha") > pred || !drumvesta.bezi(); })) << prikaz;
    ASSERT_TRUE(drumvesta.bezi()) << prikaz << ": " << precitaj(pracovny_ / "dlha-tlac.out");
    for (const auto& n : p.zasah) ASSERT_EQ(cups().nastroj(n), "") << prikaz;
    const auto zasah = std::chrono::steady_clock::now();
    // A second, with room for a loaded machine; never the hours it would take.
    EXPECT_EQ(drumvesta.pockaj_na_koniec(30s), 1) << prikaz;
    const auto trvanie = std::chrono::steady_clock::now() - zasah;
    EXPECT_LT(trvanie, 3s) << prikaz << ": "
                           << std::chrono::duration_cast<std::chrono::milliseconds>(trvanie).count() << " ms";
    EXPECT_EQ(precitaj(pracovny_ / "dlha-tlac.out"), p.riadok);
    EXPECT_TRUE(pockaj(30s, [] { return cups().bajty_spoolu() < 1024 * 1024; }))
        << prikaz << ": the spool still holds " << cups().bajty_spoolu() << " bytes";
    if (prikaz != "lpadmin") {
      EXPECT_EQ(cups().pocet_uloh("Dlha", "not-completed"), 0u) << prikaz << ": the stopped job stays queued";
    }
  }
  (void)cups().nastroj({"lpadmin", "-x", "Dlha"});
}

// A job is looked at once more after its document is closed: a short one is
// never looked at while it is sent. The raw file is a pipe, so the job can be
// cancelled after its bytes went and before it is closed, with the program
// waiting for more. A cancelled job is an error; a queue that holds its jobs
// (paused, or holding new jobs) is not, and the job stays to print later.
TEST_F(TlacCups, UlohaZrusenaPredTlacouJeChyba) {
  struct Pripad {
    const char* popis;
    std::vector<std::vector<std::string>> pred;   // CUPS's tools, run on the fresh queue
    std::vector<std::vector<std::string>> zasah;  // run once the job exists, before it is closed
    std::string riadok;
    std::size_t cakajucich;                       // the queue's jobs not completed afterwards
  };
  const Pripad pripady[] = {
      {"cancelled", {}, {{"cancel", "-a", "Dozor"}},
       "CHYBA: Tlačiareň úlohu nevytlačí (chyba 1288: úlohu v spooleri zrušili)\n", 0},
      {"paused queue", {{"cupsdisable", "Dozor"}}, {}, "OK: RAW 14 bajtov\n", 1},
      {"queue holding its jobs", {{"lpadmin", "-p", "Dozor", "-o", "job-hold-until-default=indefinite"}}, {},
       "OK: RAW 14 bajtov\n", 1},
  };
  const fs::path rura = pracovny_ / "rura.zpl";
  for (const auto& p : pripady) {
    (void)cups().nastroj({"lpadmin", "-x", "Dozor"});
    ASSERT_EQ(cups().nastroj({"lpadmin", "-p", "Dozor", "-E", "-v", "capture:" + (pracovny_ / "dozor").string()}), "");
    for (const auto& n : p.pred) ASSERT_EQ(cups().nastroj(n), "") << p.popis;
    fs::remove(rura);
    ASSERT_EQ(::mkfifo(rura.c_str(), 0600), 0);
    const std::size_t pred = cups().pocet_uloh("Dozor");
    Proces drumvesta({program_na(cups()), "--raw", rura.string(), "--tlaciaren", "Dozor"},
                     prostredie_so_zmenami(prostredie_na(cups())), pracovny_ / "dozor-tlac");
    // The program reads the pipe: its first bytes make the job, then it waits for more.
    int zapis = -1;
    ASSERT_TRUE(pockaj(30s, [&] { return (zapis = ::open(rura.c_str(), O_WRONLY | O_NONBLOCK)) >= 0 || !drumvesta.bezi(); }))
        << p.popis;
    ASSERT_GE(zapis, 0) << p.popis << ": " << precitaj(pracovny_ / "dozor-tlac.out");
    ASSERT_EQ(::write(zapis, "^XA^FDa^FS^XZ\n", 14), 14);
    ASSERT_TRUE(pockaj(30s, [&] { return cups().pocet_uloh("Dozor") > pred || !drumvesta.bezi(); })) << p.popis;
    for (const auto& n : p.zasah) ASSERT_EQ(cups().nastroj(n), "") << p.popis;
    ::close(zapis);  // the end of the file: the program closes the document
    EXPECT_EQ(drumvesta.pockaj_na_koniec(30s), p.riadok.starts_with("OK") ? 0 : 1) << p.popis;
    EXPECT_EQ(precitaj(pracovny_ / "dozor-tlac.out"), p.riadok) << p.popis;
    EXPECT_EQ(cups().pocet_uloh("Dozor", "not-completed"), p.cakajucich) << p.popis;
  }
  (void)cups().nastroj({"lpadmin", "-x", "Dozor"});
}

// A spooler whose spool is a small file system of its own, to be filled.
class PlnySpool : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string chyba = cups_.spusti("drumvesta-plny-spool", "8m");
    if (chyba.starts_with(CupsTestovaci::NEPRIPOJENY)) GTEST_SKIP() << "no file system of its own for the spool: " << chyba;
    ASSERT_EQ(chyba, "");
    pracovny_ = cups_.priecinok() / "praca";
    fs::create_directories(pracovny_);
  }
  void TearDown() override { cups_.zastav(); }

  VysledokProcesu program(std::vector<std::string> argumenty) {
    argumenty.insert(argumenty.begin(), program_na(cups_));
    return spusti_proces(argumenty, prostredie_na(cups_), 60s, pracovny_);
  }

  CupsTestovaci cups_;
  fs::path pracovny_;
};

// The spooler keeps no job it has no room for: both paths end at once with a
// line that says so, and the spool is left empty.
TEST_F(PlnySpool, UlohaSaSkonciSChybouAPrazdnymSpoolom) {
  zapis_png(pracovny_ / "obr.png");
  std::ofstream(pracovny_ / "velky.zpl", std::ios::binary) << std::string(12 << 20, 'Z');
  struct Pripad {
    std::vector<std::string> argumenty;
    std::string front;
    std::regex riadok;
  };
  const Pripad pripady[] = {
      {{"--tlac-png", "obr.png", "--tlaciaren", "Zebra", "--sirka-mm", "20", "--vyska-mm", "15", "--kopie",
        "99999999", "--papier"},
       "Zebra",
       std::regex("CHYBA: Obrázok sa nedal poslať tlačiarni \\(chyba 1033: spooler nemá pre úlohu miesto – "
                  "Request Entity Too Large\\)\n")},
      {{"--raw", "velky.zpl", "--tlaciaren", "surova"},
       "surova",
       std::regex("CHYBA: Tlačiareň prijala [0-9]+ bajtov súboru \\(chyba 1033: spooler nemá pre úlohu miesto – "
                  "Request Entity Too Large\\)\n")},
  };
  for (const auto& p : pripady) {
    const VysledokProcesu b = program(p.argumenty);
    EXPECT_TRUE(std::regex_match(b.vystup, p.riadok)) << b.vystup;
    EXPECT_EQ(b.kod, 1) << p.front;
    EXPECT_TRUE(pockaj(30s, [&] { return cups_.bajty_spoolu() < 64 * 1024; }))
        << p.front << ": the spool still holds " << cups_.bajty_spoolu() << " bytes";
    EXPECT_EQ(cups_.pocet_uloh(p.front, "not-completed"), 0u) << p.front << ": the refused job stays queued";
  }
}

TEST_F(TlacCups, PrazdnySuborNejdeDoFronty) {
  std::ofstream(pracovny_ / "prazdny.zpl") << "";
  const std::size_t pred = cups().pocet_uloh("surova");
  const VysledokProcesu b = program({"--raw", "prazdny.zpl", "--tlaciaren", "surova"});
  EXPECT_EQ(b.vystup, "CHYBA: RAW súbor je prázdny, tlačiť nie je čo\n");
  EXPECT_EQ(b.kod, 1);
  EXPECT_EQ(cups().pocet_uloh("surova"), pred) << "refused before the spooler";
}

TEST_F(TlacCups, KontrolyPngSkuskyVPoradi) {
  zapis_png(pracovny_ / "obr.png");
  std::ofstream(pracovny_ / "zly.png") << "nie je PNG";
  struct Pripad {
    std::vector<std::string> argumenty;
    std::string riadok;
  };
  const Pripad pripady[] = {
      {{"--tlac-png", "chyba.png", "--tlaciaren", "Zebra"}, "CHYBA: No such file or directory (os error 2)\n"},
      {{"--tlac-png", "zly.png"}, "CHYBA: Not a PNG file\n"},
      {{"--tlac-png", "."}, "CHYBA: Is a directory (os error 21)\n"},
      {{"--tlac-png", "obr.png"}, "CHYBA: chýba --tlaciaren\n"},
      {{"--tlac-png", "obr.png", "--tlaciaren", "Zebra", "--vyska-mm", "5"}, "CHYBA: chýba --sirka-mm\n"},
      {{"--tlac-png", "obr.png", "--tlaciaren", "Zebra", "--sirka-mm", "1,000.5"}, "CHYBA: zlé --sirka-mm\n"},
      {{"--tlac-png", "obr.png", "--tlaciaren", "Zebra", "--sirka-mm", "5"}, "CHYBA: chýba --vyska-mm\n"},
      {{"--tlac-png", "obr.png", "--tlaciaren", "Zebra", "--sirka-mm", "5", "--vyska-mm", " 5"}, "CHYBA: zlé --vyska-mm\n"},
  };
  for (const auto& p : pripady) {
    const VysledokProcesu b = program(p.argumenty, true);
    EXPECT_EQ(b.vystup, p.riadok) << p.argumenty.back();
    EXPECT_EQ(b.kod, 1);
  }
}

TEST_F(TlacCups, VystupDoSuboruNamiestoTlaciarne) {
  zapis_png(pracovny_ / "obr.png");
  const std::size_t pred = cups().pocet_uloh("Zebra");
  const VysledokProcesu b = program({"--tlac-png", "obr.png", "--tlaciaren", "Zebra", "--sirka-mm", "20", "--vyska-mm", "15",
                         "--papier", "--vystup", "uloha.ras"},
                        true);
  EXPECT_EQ(b.vystup, "OK: vytlačené strany 1 (obr.png)\n");
  const std::string raster = precitaj(pracovny_ / "uloha.ras");
  // A CUPS raster stream: sync word, one 1800-byte page header, 120 rows of 20 bytes.
  ASSERT_EQ(raster.size(), 4u + 1796u + 120u * 20u);
  // The sync word in the writer's byte order.
  EXPECT_TRUE(raster.substr(0, 4) == "RaS3" || raster.substr(0, 4) == "3SaR") << raster.substr(0, 4);
  EXPECT_EQ(cups().pocet_uloh("Zebra"), pred) << "nothing may reach the queue";
}

}  // namespace
