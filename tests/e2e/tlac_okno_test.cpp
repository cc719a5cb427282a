// The print view in the real window under Xvfb, driven from the keyboard like a user, against
// the private cupsd: the first run's sample batch printed through CUPS's ZPL label driver and as
// a raw ZPL job, and the page image and the raw file saved into export/.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "e2e/cups_testovaci.h"
#include "e2e/proces.h"
#include "e2e/zpl_grafika.h"
#include "tlac/png_na_bity.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

VysledokProcesu nastroj(std::vector<std::string> argumenty, const std::string& displej) {
  return spusti_proces(argumenty, {{"DISPLAY", displej}}, 20s);
}

std::string dnes() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// Two profiles at 203 dpi: the label driver's queue and the raw queue.
constexpr std::string_view NASTAVENIA = R"({"jazyk": "sk", "aktivnyProfil": "pd", "profily": [
 {"id": "pd", "nazov": "Ovládač", "vyrobca": "zebra", "tlaciaren": "Zebra", "dpi": 203, "maxSirka": 104,
  "posunX": 0, "posunY": 0, "tmavost": 15, "otocit": false, "jazyk": "ovladac", "nastavitPapier": true},
 {"id": "pr", "nazov": "RAW", "vyrobca": "zebra", "tlaciaren": "surova", "dpi": 203, "maxSirka": 104,
  "posunX": 0, "posunY": 0, "tmavost": 15, "otocit": false, "jazyk": "zpl", "nastavitPapier": true}]})";

class TlacOkno : public ::testing::Test {
 protected:
  void SetUp() override {
    koren = fs::temp_directory_path() / ("drumvesta-tlacokno-" + std::to_string(::getpid()));
    fs::remove_all(koren);
    for (const char* p : {"program", "domov", "beh"}) fs::create_directories(koren / p);
    fs::permissions(koren / "beh", fs::perms::owner_all, fs::perm_options::replace);
    program = koren / "program" / "drumvesta";
    fs::copy_file(DRUMVESTA_PROGRAM, program);
    data = koren / "program" / "Tabrino-data";
    fs::create_directories(data);
    std::ofstream(data / "nastavenia.json") << NASTAVENIA;
    ASSERT_EQ(cups.spusti("drumvesta-tlacokno"), "");
  }
  void TearDown() override {
    xvfb.reset();
    cups.zastav();
    fs::remove_all(koren);
  }

  std::string spusti_xvfb() {
    int rura[2];
    if (::pipe2(rura, O_CLOEXEC) != 0) return "";
    xvfb = std::make_unique<Proces>(
        std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                                 "-nolisten", "unix-abstract"},
        prostredie_so_zmenami({}), koren / "xvfb", rura[1]);
    ::close(rura[1]);
    std::string cislo;
    pollfd p{rura[0], POLLIN, 0};
    const auto koniec = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < koniec && !cislo.contains('\n')) {
      if (::poll(&p, 1, 200) <= 0) continue;
      char buf[64];
      const ssize_t n = ::read(rura[0], buf, sizeof buf);
      if (n <= 0) break;
      cislo.append(buf, static_cast<std::size_t>(n));
    }
    ::close(rura[0]);
    const auto k = cislo.find('\n');
    return k == std::string::npos ? "" : ":" + cislo.substr(0, k);
  }

  std::vector<std::string> prostredie(const std::string& displej) {
    return prostredie_so_zmenami({{"DISPLAY", displej},
                                  {"WAYLAND_DISPLAY", std::nullopt},
                                  {"HOME", (koren / "domov").string()},
                                  {"XDG_DATA_HOME", (koren / "domov" / "data").string()},
                                  {"XDG_CONFIG_HOME", (koren / "domov" / "nastavenia").string()},
                                  {"XDG_CACHE_HOME", (koren / "domov" / "cache").string()},
                                  {"XDG_RUNTIME_DIR", (koren / "beh").string()},
                                  {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
                                  {"NO_AT_BRIDGE", "1"},
                                  {"CUPS_SERVER", cups.server().string()},
                                  {"TABRINO_SERVIS", std::nullopt}});
  }

  // The window's id once it shows and the first run's templates are saved.
  std::string pockaj_na_okno(const std::string& displej, Proces& drumvesta) {
    std::string okno;
    pockaj(60s, [&] {
      auto v = nastroj({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^Drumvesta$"}, displej);
      okno = v.vystup.substr(0, v.vystup.find('\n'));
      return (v.kod == 0 && !okno.empty()) || !drumvesta.bezi();
    });
    std::error_code e;
    pockaj(30s, [&] { return fs::exists(data / "sablony" / "", e) && !fs::is_empty(data / "sablony", e); });
    std::this_thread::sleep_for(1500ms);
    return okno;
  }

  // Keys as a user types them into the focused window.
  void klavesy(const std::string& displej, const std::string& okno, std::vector<std::string> mena) {
    std::vector<std::string> a{"/usr/bin/xdotool", "windowfocus", "--sync", okno, "key", "--delay", "150"};
    a.insert(a.end(), mena.begin(), mena.end());
    nastroj(a, displej);
    std::this_thread::sleep_for(400ms);
  }

  // The print tab, then a click beside the preview (below every control) so that Shift+Tab
  // counts back from the page's last control: the export buttons, the print button before them.
  void do_tlace(const std::string& displej, const std::string& okno) {
    klavesy(displej, okno, {"Tab", "Tab", "space"});
    std::this_thread::sleep_for(1500ms);
  }
  void stlac_od_konca(const std::string& displej, const std::string& okno, int krokov) {
    nastroj({"/usr/bin/xdotool", "mousemove", "--window", okno, "1200", "760", "click", "1"}, displej);
    std::vector<std::string> k(static_cast<std::size_t>(krokov), "shift+Tab");
    k.push_back("space");
    klavesy(displej, okno, k);
  }

  void zatvor(const std::string& displej, const std::string& okno, Proces& drumvesta) {
    nastroj({"/usr/bin/xdotool", "windowclose", okno}, displej);
    if (drumvesta.pockaj_na_koniec(30s) == -1) nastroj({"/usr/bin/xdotool", "windowkill", okno}, displej);
    drumvesta.pockaj_na_koniec(10s);
  }

  CupsTestovaci cups;
  fs::path koren, program, data;
  std::unique_ptr<Proces> xvfb;
};

TEST_F(TlacOkno, VzorovaDavkaCezOvladacAjRawAExporty) {
  const std::string displej = spusti_xvfb();
  ASSERT_FALSE(displej.empty());
  const std::string datum = dnes();
  auto chyby = [&] { return precitaj(koren / "drumvesta.err"); };

  // The driver profile: print, then the page image.
  {
    Proces drumvesta({program.string()}, prostredie(displej), koren / "drumvesta");
    const std::string okno = pockaj_na_okno(displej, drumvesta);
    ASSERT_FALSE(okno.empty()) << chyby();
    do_tlace(displej, okno);
    nastroj({"/usr/bin/import", "-window", okno, (koren / "tlac.png").string()}, displej);
    if (const char* docs = std::getenv("DRUMVESTA_SNIMKA")) fs::copy_file(koren / "tlac.png", docs, fs::copy_options::overwrite_existing);

    const int pred = cups.posledna("zebra");
    stlac_od_konca(displej, okno, 2);
    const auto uloha = cups.pockaj_na_ulohu("zebra", pred);
    ASSERT_TRUE(uloha) << "no job at the driver queue\n" << chyby();
    EXPECT_EQ(cups.nazov_poslednej("zebra"), "Drumvesta – Tlačenka");

    stlac_od_konca(displej, okno, 1);
    const fs::path png = data / "export" / ("Tlačenka-203dpi-" + datum + ".png");
    ASSERT_TRUE(pockaj(20s, [&] { return fs::exists(png); })) << "no page image " << png;
    std::this_thread::sleep_for(500ms);

    // The driver's graphics hold the page image's dots, the rest of the label white.
    const auto obrazok = dekoduj_png(png.string());
    ASSERT_TRUE(obrazok) << obrazok.error();
    const auto bity = png_na_bity(*obrazok);
    const std::size_t w = obrazok->sirka, h = obrazok->vyska, s = (w + 7) / 8;
    std::size_t cierne = 0;
    const auto grafiky = dekoduj_zpl(*uloha);
    ASSERT_FALSE(grafiky.empty());
    const auto& g = grafiky.front();
    ASSERT_GE(g.riadky.size(), h);
    for (std::size_t y = 0; y < g.riadky.size(); ++y) {
      std::string ocakavany;
      for (std::size_t x = 0; x < g.riadky[y].size(); ++x) {
        const bool cierny = y < h && x < w && (bity[y * s + x / 8] >> (7 - x % 8)) & 1;
        cierne += cierny;
        ocakavany += cierny ? '#' : '.';
      }
      ASSERT_EQ(g.riadky[y], ocakavany) << "row " << y;
    }
    EXPECT_GT(cierne, 500u);
    zatvor(displej, okno, drumvesta);
  }

  // The raw profile: print, then the raw file; both are the same bytes.
  {
    std::string nast = precitaj(data / "nastavenia.json");
    nast = std::regex_replace(nast, std::regex(R"("aktivnyProfil":\s*"pd")"), R"("aktivnyProfil": "pr")");
    std::ofstream(data / "nastavenia.json", std::ios::trunc) << nast;
    Proces drumvesta({program.string()}, prostredie(displej), koren / "drumvesta");
    const std::string okno = pockaj_na_okno(displej, drumvesta);
    ASSERT_FALSE(okno.empty()) << chyby();
    do_tlace(displej, okno);
    const int pred = cups.posledna("surova");
    stlac_od_konca(displej, okno, 3);
    const auto uloha = cups.pockaj_na_ulohu("surova", pred);
    ASSERT_TRUE(uloha) << "no job at the raw queue\n" << chyby();
    EXPECT_EQ(cups.nazov_poslednej("surova"), "Drumvesta");

    stlac_od_konca(displej, okno, 1);
    const fs::path raw = data / "export" / ("tabrino-" + datum + ".zpl");
    ASSERT_TRUE(pockaj(20s, [&] { return fs::exists(raw) && fs::file_size(raw) > 0; })) << "no raw file " << raw;
    std::this_thread::sleep_for(500ms);
    const std::string subor = precitaj(raw);
    EXPECT_EQ(*uloha, subor);
    EXPECT_TRUE(subor.starts_with("~SD15\n^XA\n^CI28\n^PW")) << subor.substr(0, 40);
    EXPECT_NE(subor.find("^PQ10,0,1,Y\n^XZ\n"), std::string::npos);
    zatvor(displej, okno, drumvesta);
  }
}

}  // namespace
