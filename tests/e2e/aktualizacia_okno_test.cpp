// An update through the real window under Xvfb, driven like a user. The copy
// is installed by tools/instaluj-kopiu into a temporary folder and pointed by
// aktualizacie.json at a loopback HTTPS server with this run's certificate
// and minisign key. 20 s after start the page's background check finds,
// downloads and verifies the newer release and the update button appears
// right of the version pill; a click on it and yes to the question install
// the release in place of the executable, and the same process comes back up
// as the new version (nova_verzia, whose window is titled with its version).
// With the real program as the release, its window and page come back after
// the restart. A package signed with another key shows no button and
// replaces nothing.
//
// With DRUMVESTA_SNIMKA_AKTUALIZACIE set to a file name, the window with the
// button is also saved there as a PNG (docs/aktualizacia.png is made so).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <nlohmann/json.hpp>

#include "aktualizacia/aktualizator.h"
#include "aktualizacia/minisign.h"
#include "aktualizacia/podpisy_testu.h"
#include "e2e/https_testovaci.h"
#include "e2e/okno.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using namespace okno_test;

const std::string CIEL = ciel_tohto_programu("0.2.1").ciel();
const std::string DOTAZ_KOPIE = "/aktualizacia?ciel=" + CIEL + "&verzia=0.2.1";
const std::string BALIK = "/drumvesta-0.3.0";

// Where the update button is on a screenshot of the window: the box of its
// background colour (#E4EEFA) in the top bar's brand block at the top left,
// with text of its colour (#134C8E) inside. Nothing when it is not visible
// (not drawn, or under the question's veil).
struct Box {
  int x0, y0, x1, y1;
};
std::optional<Box> tlacidlo_aktualizacie(const Snimka& s) {
  Box b{s.sirka, s.vyska, -1, -1};
  int pozadie = 0;
  for (int y = 0; y < std::min(s.vyska, 90); ++y)
    for (int x = 0; x < std::min(s.sirka, 600); ++x)
      if (s.pixel(x, y) == 0xE4EEFA) {
        ++pozadie;
        b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
      }
  if (pozadie < 200) return std::nullopt;
  int text = 0;
  for (int y = b.y0; y <= b.y1; ++y)
    for (int x = b.x0; x <= b.x1; ++x) {
      const auto p = s.pixel(x, y);
      if (std::abs(int(p >> 16) - 0x13) + std::abs(int(p >> 8 & 0xFF) - 0x4C) + std::abs(int(p & 0xFF) - 0x8E) < 60) ++text;
    }
  if (text < 20) return std::nullopt;
  return b;
}

// The commands of the processes whose parent is `rodic`, one a line.
std::string deti(pid_t rodic) {
  std::string mena;
  std::error_code ec;
  for (const auto& p : fs::directory_iterator("/proc", ec)) {
    if (!std::isdigit(static_cast<unsigned char>(p.path().filename().string()[0]))) continue;
    const std::string stat = precitaj(p.path() / "stat");
    // "pid (comm) state ppid …": comm may hold blanks, so read after its last ')'.
    const auto zatvorka = stat.rfind(')');
    if (zatvorka == std::string::npos) continue;
    std::istringstream zvysok(stat.substr(zatvorka + 1));
    std::string stav;
    pid_t ppid = 0;
    if (zvysok >> stav >> ppid && ppid == rodic && stav != "Z")
      mena += stat.substr(stat.find('(') + 1, zatvorka - stat.find('(') - 1) + "\n";
  }
  return mena;
}

class AktualizaciaVOkne : public testing::Test {
 protected:
  void SetUp() override {
    koren = podpisy.priecinok() / "okno";
    kopia = koren / "kopia";
    for (const char* p : {"domov", "beh"}) fs::create_directories(koren / p);
    fs::permissions(koren / "beh", fs::perms::owner_all, fs::perm_options::replace);
    displej = spusti_xvfb(xvfb, koren);
    ASSERT_FALSE(displej.empty()) << hlasenie_xvfb(xvfb.get(), koren);
    kluc = podpisy.novy_kluc("kluc");
    ASSERT_FALSE(kluc.sukromny.empty());
    server = std::make_unique<HttpsTestovaci>(koren / "server");
    ASSERT_FALSE(server->adresa().empty());
    nova = precitaj(DRUMVESTA_NOVA_VERZIA);
    stara = precitaj(DRUMVESTA_PROGRAM);

    // The installed copy as a user makes it, then this run's server and key.
    auto v = spusti_proces({std::string(DRUMVESTA_ZDROJE) + "/tools/instaluj-kopiu", "--program", DRUMVESTA_PROGRAM,
                            "--priecinok", kopia.string()},
                           {{"HOME", (koren / "domov").string()}, {"XDG_DATA_HOME", (koren / "domov" / "data").string()}},
                           60s);
    ASSERT_EQ(v.kod, 0) << v.vystup << v.chyby;
    fs::copy_file(server->certifikat(), kopia / "ca.pem");
    std::ofstream(kopia / "aktualizacie.json")
        << nlohmann::json{{"adresa", server->adresa() + "/aktualizacia?ciel={{target}}-{{arch}}&verzia={{current_version}}"},
                          {"verejnyKluc", kluc.verejny_base64},
                          {"autority", "ca.pem"}}
               .dump();
    subory_kopie = subory();
  }
  void TearDown() override {
    program.reset();
    server.reset();
    xvfb.reset();
    over_ziadne_zbernice(koren);
  }

  // Release `verzia` (0.3.0 unless told) of `balik`, signed with `podpisal`.
  void vydaj(const PodpisyTestu::Kluc& podpisal, const std::string& verzia = "0.3.0") {
    server->nastav(DOTAZ_KOPIE, {.telo = nlohmann::json{{"verzia", verzia},
                                                        {"ciel", CIEL},
                                                        {"adresa", server->adresa() + BALIK},
                                                        {"velkost", nova.size()},
                                                        {"podpis", podpisy.podpis(podpisal, nova, "verzia=" + verzia + " ciel=" + CIEL)}}
                                             .dump()});
    server->nastav(BALIK, {.telo = nova});
    server->spusti(10, 150s);
  }

  // Starts the copy and answers its window once the page's start has run
  // (the first-run templates are saved just before the page is drawn).
  std::string spusti_kopiu(std::map<std::string, std::optional<std::string>> ine = {}) {
    program = std::make_unique<Proces>(std::vector<std::string>{(kopia / "drumvesta").string()},
                                       prostredie_okna(koren, displej, std::move(ine)), koren / "drumvesta");
    if (!program->spusteny()) return "";
    std::string okno;
    if (!pockaj(60s, [&] { return !program->bezi() || !(okno = okno_s_titulom(displej, "Drumvesta")).empty(); })) return "";
    const fs::path sablony = koren / "domov" / "data" / "BELMIK" / "Tabrino" / "sablony";
    pockaj(30s, [&] {
      std::error_code ec;
      for (const auto& s : fs::directory_iterator(sablony, ec))
        if (s.path().extension() == ".json") return true;
      return false;
    });
    return okno;
  }

  // Waits for the background check 20 s after the start: both of its requests.
  bool pockaj_na_kontrolu() {
    return pockaj(60s, [&] { return server->ziadosti().size() >= 2; });
  }

  // The update button once the page's check has answered.
  std::optional<Box> pockaj_na_tlacidlo(const std::string& okno) {
    std::optional<Box> tlacidlo;
    if (!pockaj_na_kontrolu()) return std::nullopt;
    pockaj(30s, [&] { return (tlacidlo = tlacidlo_aktualizacie(odfot_okno(displej, okno))).has_value(); });
    return tlacidlo;
  }

  // Clicks the button like a user; true once the question's veil covers it.
  bool opytaj_sa(const std::string& okno, const Box& tlacidlo) {
    const int x = (tlacidlo.x0 + tlacidlo.x1) / 2, y = (tlacidlo.y0 + tlacidlo.y1) / 2;
    return nastroj({"/usr/bin/xdotool", "mousemove", "--window", okno, std::to_string(x), std::to_string(y), "click", "1"},
                   displej).kod == 0 &&
           pockaj(30s, [&] { return !tlacidlo_aktualizacie(odfot_okno(displej, okno)); });
  }
  bool stlac(const std::string& okno, const std::string& klaves) {
    return nastroj({"/usr/bin/xdotool", "windowfocus", "--sync", okno, "key", klaves}, displej).kod == 0;
  }

  std::vector<std::string> subory() {
    std::vector<std::string> mena;
    for (const auto& p : fs::directory_iterator(kopia)) mena.push_back(p.path().filename());
    std::sort(mena.begin(), mena.end());
    return mena;
  }
  // What the program started with output {vystup} said on its standard error; when it could not
  // reach the display or the X server has ended, what the server wrote after it.
  std::string chyby(const std::string& vystup = "drumvesta") {
    return chyby_s_xvfb(precitaj(koren / (vystup + ".err")), xvfb.get(), koren);
  }

  PodpisyTestu podpisy;
  PodpisyTestu::Kluc kluc;
  fs::path koren, kopia;
  std::unique_ptr<Proces> xvfb;
  std::string displej;
  std::unique_ptr<HttpsTestovaci> server;
  std::unique_ptr<Proces> program;
  std::string nova, stara;
  std::vector<std::string> subory_kopie;
};

TEST_F(AktualizaciaVOkne, TlacidloOtazkaInstalaciaANovaVerzia) {
  EXPECT_EQ(subory_kopie, (std::vector<std::string>{"aktualizacie.json", "ca.pem", "drumvesta", "ikona.svg", "uninstall.exe"}));
  vydaj(kluc);
  const std::string okno = spusti_kopiu();
  ASSERT_FALSE(okno.empty()) << chyby();

  const auto tlacidlo = pockaj_na_tlacidlo(okno);
  ASSERT_TRUE(tlacidlo) << "no update button in the top bar after the check\n" << chyby();
  // Right of the icon, the name and the version pill, within the top bar.
  EXPECT_GT(tlacidlo->x0, 120);
  EXPECT_LT(tlacidlo->y1, 70);
  EXPECT_GE(tlacidlo->y1 - tlacidlo->y0, 15);
  if (const char* cesta = std::getenv("DRUMVESTA_SNIMKA_AKTUALIZACIE")) {
    EXPECT_EQ(nastroj({"/usr/bin/import", "-window", okno, cesta}, displej).kod, 0);
  }

  const std::string web = deti(program->pid());
  EXPECT_NE(web.find("WebKit"), std::string::npos) << web;

  // A click opens the question (its veil covers the button); Escape says no,
  // the button stays and nothing is installed.
  ASSERT_TRUE(opytaj_sa(okno, *tlacidlo)) << "no question";
  ASSERT_TRUE(stlac(okno, "Escape"));
  EXPECT_TRUE(pockaj(30s, [&] { return tlacidlo_aktualizacie(odfot_okno(displej, okno)).has_value(); }))
      << "the question did not close or the button went";
  EXPECT_EQ(precitaj(kopia / "drumvesta"), stara) << "installed without a yes";

  // Asked again, Tab from "No" (where the focus starts) and Enter say yes: the
  // update still prepared in memory is installed, and the new version's window
  // comes up in the same process.
  ASSERT_TRUE(opytaj_sa(okno, *tlacidlo)) << "no question the second time";
  ASSERT_TRUE(stlac(okno, "Tab"));
  ASSERT_TRUE(stlac(okno, "Return"));
  std::string nove_okno;
  ASSERT_TRUE(pockaj(60s, [&] { return !(nove_okno = okno_s_titulom(displej, "Drumvesta 0.3.0")).empty(); }))
      << "the new version did not come up\n" << chyby() << precitaj(koren / "drumvesta.out");
  EXPECT_EQ(nastroj({"/usr/bin/xdotool", "getwindowpid", nove_okno}, displej).vystup, std::to_string(program->pid()) + "\n");
  EXPECT_TRUE(pockaj(30s, [&] { return okno_s_titulom(displej, "Drumvesta").empty(); })) << "the old window stayed";
  EXPECT_EQ(precitaj(koren / "drumvesta.out"), "nova verzia:\n");
  // The old window's web processes ended with it rather than outliving the restart.
  EXPECT_TRUE(pockaj(30s, [&] { return deti(program->pid()).empty(); })) << deti(program->pid());

  EXPECT_EQ(precitaj(kopia / "drumvesta"), nova);
  EXPECT_EQ(static_cast<unsigned>(fs::status(kopia / "drumvesta").permissions()), 0755u);
  EXPECT_EQ(subory(), subory_kopie) << "a temporary file was left";
  // Fetched once, ahead of the click; the install needed no network.
  EXPECT_EQ(server->ziadosti(), (std::vector<std::string>{DOTAZ_KOPIE, BALIK}));

  ASSERT_TRUE(zatvor_okno(displej, std::stoul(nove_okno)));
  EXPECT_EQ(program->pockaj_na_koniec(30s), 0);
}

// The real program as the release (this build with bytes appended, so it is
// another file): after yes the same process runs the installed file, and its
// window and page come back, the page fresh (the pill alone, no button). It
// is still the one window of its data folder: a second start brings it to the
// front over the session bus and ends.
TEST_F(AktualizaciaVOkne, SkutocnyProgramSaVratiPoRestarte) {
  ZbernicaTestu zbernica(koren / "zbernica");
  ASSERT_FALSE(zbernica.adresa().empty()) << precitaj(koren / "zbernica" / "dbus.err");
  const std::map<std::string, std::optional<std::string>> bus{{"DBUS_SESSION_BUS_ADDRESS", zbernica.adresa()}};
  nova = stara + "\n0.3.0\n";
  vydaj(kluc);
  const std::string okno = spusti_kopiu(bus);
  ASSERT_FALSE(okno.empty()) << chyby();
  const auto tlacidlo = pockaj_na_tlacidlo(okno);
  ASSERT_TRUE(tlacidlo) << chyby();
  ASSERT_TRUE(opytaj_sa(okno, *tlacidlo));
  ASSERT_TRUE(stlac(okno, "Tab"));
  ASSERT_TRUE(stlac(okno, "Return"));

  const pid_t pid = program->pid();
  // The file the process runs is the one now installed (before, the old one was).
  auto spusteny_subor = [&] {
    struct stat bezi, nainstalovany;
    return ::stat(("/proc/" + std::to_string(pid) + "/exe").c_str(), &bezi) == 0 &&
           ::stat((kopia / "drumvesta").c_str(), &nainstalovany) == 0 && bezi.st_ino == nainstalovany.st_ino &&
           bezi.st_dev == nainstalovany.st_dev;
  };
  ASSERT_TRUE(pockaj(30s, [&] { return !program->bezi() || (precitaj(kopia / "drumvesta").size() == nova.size() && spusteny_subor()); }))
      << "the process does not run the installed file\n" << chyby();
  EXPECT_EQ(precitaj(kopia / "drumvesta"), nova);

  // The version pill: the top bar's colour of it (#E6EEEA) left of where the button was.
  auto pilulka = [&](const Snimka& s) {
    int n = 0;
    for (int y = 0; y < std::min(s.vyska, 70); ++y)
      for (int x = 0; x < std::min(s.sirka, tlacidlo->x0); ++x) n += s.pixel(x, y) == 0xE6EEEA;
    return n >= 200;
  };
  std::string nove_okno;
  ASSERT_TRUE(pockaj(60s, [&] {
    if ((nove_okno = okno_s_titulom(displej, "Drumvesta")).empty()) return false;
    const auto s = odfot_okno(displej, nove_okno);
    return pilulka(s) && !tlacidlo_aktualizacie(s);
  })) << "the window did not come back with its page\n" << chyby();
  EXPECT_EQ(nastroj({"/usr/bin/xdotool", "getwindowpid", nove_okno}, displej).vystup, std::to_string(pid) + "\n");
  EXPECT_EQ(server->ziadosti(), (std::vector<std::string>{DOTAZ_KOPIE, BALIK}));

  Proces druhy({(kopia / "drumvesta").string()}, prostredie_okna(koren, displej, bus), koren / "druhy");
  EXPECT_EQ(druhy.pockaj_na_koniec(60s), 0) << chyby("druhy");
  EXPECT_EQ(okna_s_titulom(displej, "Drumvesta"), std::vector<std::string>{nove_okno});

  ASSERT_TRUE(zatvor_okno(displej, std::stoul(nove_okno)));
  EXPECT_EQ(program->pockaj_na_koniec(30s), 0) << chyby();
}

// The top bar along the row through the update button's middle (classic look: a white bar on
// the page's grey-green): the white run right after the button's colour (#E4EEFA) ends, and the
// white run at the bar's right end, after which nothing of the bar's parts (a switch's track
// #E6EEEA, a pressed dark button) may show. A part running under or over another leaves no
// white there: the tabs' track follows the button at once, or the switches spill past the bar.
struct RiadokListy {
  int koniec_tlacidla = -1, biela_za_tlacidlom = 0, biela_na_konci = 0;
  bool cela_lista = false;  // the bar ends inside the shot and nothing of it shows beyond
};
RiadokListy riadok_listy(const Snimka& s, int y) {
  RiadokListy r;
  int posledna_biela = -1;
  for (int x = 0; x < s.sirka; ++x) {
    if (s.pixel(x, y) == 0xE4EEFA) r.koniec_tlacidla = x;
    if (s.pixel(x, y) == 0xFFFFFF) posledna_biela = x;
  }
  // The button's rounded end may leave a pixel or two of blended colour before the white.
  int x = r.koniec_tlacidla + 1;
  for (int i = 0; i < 2 && x < s.sirka && s.pixel(x, y) != 0xFFFFFF; ++i) ++x;
  for (; x < s.sirka && s.pixel(x, y) == 0xFFFFFF; ++x) ++r.biela_za_tlacidlom;
  for (int i = posledna_biela; i >= 0 && s.pixel(i, y) == 0xFFFFFF; --i) ++r.biela_na_konci;
  r.cela_lista = posledna_biela >= 0 && posledna_biela < s.sirka - 1;
  for (int i = posledna_biela + 1; i < s.sirka; ++i) {
    const std::uint32_t p = s.pixel(i, y);
    if (p == 0xE6EEEA || (p >> 16) < 100) r.cela_lista = false;
  }
  return r;
}

// A long version in the button: from the window's minimum width up, in both languages, the
// button ends before the tabs and the switches end inside the bar (the button used to run
// under the tabs below about 1,175 px).
TEST_F(AktualizaciaVOkne, HornaListaBezPrekrytiaOdNajmensejSirky) {
  vydaj(kluc, "100.200.3000");
  const std::string okno = spusti_kopiu();
  ASSERT_FALSE(okno.empty()) << chyby();
  ASSERT_TRUE(pockaj_na_tlacidlo(okno)) << chyby();
  ASSERT_EQ(nastroj({"/usr/bin/xdotool", "windowmove", "--sync", okno, "0", "0"}, displej).kod, 0);
  // The page opens in English here; from its start Tab reaches the update button, the 3 tabs,
  // the 2 appearance buttons, then "SK".
  std::map<std::string, int> koniec_pri_1380;
  for (const std::string jazyk : {"en", "sk"}) {
    if (jazyk == "sk") {
      auto k = tab(7);
      k.push_back("space");
      ASSERT_TRUE(klavesy(displej, okno, k));
      // Switched once the (longer) Slovak caption shows.
      EXPECT_TRUE(pockaj(30s, [&] {
        const Snimka s = odfot_okno(displej, okno);
        const auto tlacidlo = tlacidlo_aktualizacie(s);
        return tlacidlo && riadok_listy(s, (tlacidlo->y0 + tlacidlo->y1) / 2).koniec_tlacidla > koniec_pri_1380["en"] + 20;
      })) << "the language did not switch";
    }
    for (const int sirka : {1100, 1180, 1181, 1380}) {
      SCOPED_TRACE(jazyk + " " + std::to_string(sirka));
      ASSERT_EQ(nastroj({"/usr/bin/xdotool", "windowsize", "--sync", okno, std::to_string(sirka), "880"}, displej).kod, 0);
      // The pointer away from the bar: no hover changes its colours.
      nastroj({"/usr/bin/xdotool", "mousemove", "--window", okno, "600", "600"}, displej);
      RiadokListy r;
      const bool ok = pockaj(30s, [&] {
        const Snimka s = odfot_okno(displej, okno);
        const auto tlacidlo = s.sirka == sirka ? tlacidlo_aktualizacie(s) : std::nullopt;
        if (!tlacidlo) return false;
        r = riadok_listy(s, (tlacidlo->y0 + tlacidlo->y1) / 2);
        return r.cela_lista && r.biela_za_tlacidlom >= 6 && r.biela_na_konci >= 6;
      });
      EXPECT_TRUE(ok) << "button ends at x " << r.koniec_tlacidla << (r.cela_lista ? "" : ", the bar is not whole in the shot")
                      << ", white before the tabs " << r.biela_za_tlacidlom
                      << " px, white after the switches " << r.biela_na_konci << " px\n" << chyby();
      if (sirka == 1380) koniec_pri_1380[jazyk] = r.koniec_tlacidla;
    }
  }
  ASSERT_TRUE(zatvor_okno(displej, std::stoul(okno)));
  EXPECT_EQ(program->pockaj_na_koniec(30s), 0) << chyby();
}

TEST_F(AktualizaciaVOkne, CudziKlucBezTlacidlaANicNenahradi) {
  PodpisyTestu::Kluc iny = podpisy.novy_kluc("iny");
  ASSERT_FALSE(iny.sukromny.empty());
  vydaj(iny);
  const std::string okno = spusti_kopiu();
  ASSERT_FALSE(okno.empty()) << chyby();
  ASSERT_TRUE(pockaj_na_kontrolu()) << chyby();

  // The process says why the check failed only once the check's answer is queued for the page, so
  // a later call's answer comes after it: the settings saved for a switch of the language (from
  // the page's start, Tab reaches the 3 tabs, the 2 appearance buttons, then "SK"), whose answer
  // brings the indicator back to "Saved".
  ASSERT_TRUE(pockaj(60s, [&] { return chyby().contains("Kontrola aktualizácií zlyhala: " + std::string(INY_KLUC) + "\n"); }))
      << chyby();
  const fs::path nastavenia = koren / "domov" / "data" / "BELMIK" / "Tabrino" / "nastavenia.json";
  const auto pred = fs::last_write_time(nastavenia);
  auto k = tab(6);
  k.push_back("space");
  ASSERT_TRUE(klavesy(displej, okno, k));
  Snimka s;
  EXPECT_TRUE(pockaj(30s, [&] {
    if (fs::last_write_time(nastavenia) == pred) return false;
    s = odfot_okno(displej, okno);  // taken after the write, so before its answer it says "Saving…"
    return uklada_sa(s) == false;
  })) << "the language switch was not saved\n" << chyby();
  ASSERT_GT(s.sirka, 0);
  EXPECT_FALSE(tlacidlo_aktualizacie(s)) << "an update button for a package signed with another key";
  EXPECT_TRUE(program->bezi());
  EXPECT_EQ(okno_s_titulom(displej, "Drumvesta"), okno);
  EXPECT_EQ(precitaj(kopia / "drumvesta"), stara);
  EXPECT_EQ(subory(), subory_kopie);
  EXPECT_EQ(server->ziadosti(), (std::vector<std::string>{DOTAZ_KOPIE, BALIK}));

  ASSERT_TRUE(zatvor_okno(displej, std::stoul(okno)));
  EXPECT_EQ(program->pockaj_na_koniec(30s), 0) << chyby();
}

}  // namespace
