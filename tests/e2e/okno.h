#pragma once
// The real window under a private Xvfb, for every window test: a fixture that copies the program
// beside a fresh data folder (the folder beside the copy is new), starts the X server, gives the
// program an environment of its own, and the tools that find, drive, look at and close the window.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <brotli/encode.h>

#include "e2e/ovladanie_okna.h"
#include "e2e/proces.h"
#include "e2e/xvfb.h"
#include "lib/subory_stranky.h"

namespace okno_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The page's whole text, copied like a user would (select all, copy), read from the clipboard.
inline std::string text_stranky(const std::string& displej, const std::string& okno) {
  klavesy(displej, okno, {"ctrl+a", "ctrl+c"}, 50ms);
  return nastroj({"/usr/bin/xclip", "-selection", "clipboard", "-o"}, displej, 20s).vystup;
}

// The window's inner width and height, {0, 0} when xwininfo does not say.
inline std::pair<int, int> rozmer_okna(const std::string& displej, const std::string& okno) {
  const auto info = nastroj({"/usr/bin/xwininfo", "-id", okno}, displej).vystup;
  std::smatch m;
  if (!std::regex_search(info, m, std::regex(R"(Width: (\d+)\n\s*Height: (\d+))"))) return {0, 0};
  return {std::stoi(m[1].str()), std::stoi(m[2].str())};
}

// Page files as the program stores them (each brotli-compressed, in a table sorted by path), for a
// shell that serves them in place of the program's own.
class SuboryStranky {
 public:
  // `subory`: each file's path and text, sorted by path; ok() false when one did not compress.
  explicit SuboryStranky(const std::vector<std::pair<std::string, std::string>>& subory) {
    for (const auto& [cesta, text] : subory) {
      std::string z(BrotliEncoderMaxCompressedSize(text.size()), '\0');
      std::size_t dlzka = z.size();
      if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                 reinterpret_cast<const std::uint8_t*>(text.data()), &dlzka,
                                 reinterpret_cast<std::uint8_t*>(z.data()))) {
        ok_ = false;
        return;
      }
      z.resize(dlzka);
      // A deque keeps every text where it is while more are added: the table points into them.
      const std::string& c = cesty_.emplace_back(cesta);
      const std::string& d = data_.emplace_back(std::move(z));
      tabulka_.push_back({c, reinterpret_cast<const std::uint8_t*>(d.data()), d.size(), text.size()});
    }
  }
  SuboryStranky(const SuboryStranky&) = delete;
  SuboryStranky& operator=(const SuboryStranky&) = delete;
  bool ok() const { return ok_; }
  std::span<const UlozenySubor> tabulka() const { return tabulka_; }

 private:
  bool ok_ = true;
  std::deque<std::string> cesty_, data_;
  std::vector<UlozenySubor> tabulka_;
};

// The print view's printer column holds, in this order: the profile list, the print button, the
// page image's export and the raw export (raw profiles only). A press in the column's own left
// padding puts the keyboard's starting point on the column whatever its content's height (the
// column is the last 390 px of the main area, which keeps 12 px from the window's edges); then
// Tab `kolkaty` times and Space press that control.
inline void stlac_v_stlpci_tlace(const std::string& displej, const std::string& okno, int kolkaty,
                                 std::chrono::milliseconds medzera = 150ms) {
  const auto [sirka, vyska] = rozmer_okna(displej, okno);
  ASSERT_GT(sirka, 0) << "no size of window " << okno;
  klikni(displej, okno, sirka - 12 - 390 + 6, vyska / 2);
  auto k = tab(kolkaty);
  k.push_back("space");
  klavesy(displej, okno, k, medzera);
}

// A screenshot of one window as 8-bit RGB pixels, row by row.
struct Snimka {
  int sirka = 0, vyska = 0;
  std::string rgb;

  std::uint32_t pixel(int x, int y) const {
    const auto* p = reinterpret_cast<const unsigned char*>(rgb.data()) + 3 * (static_cast<std::size_t>(y) * sirka + x);
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }
};

// Takes it with ImageMagick's `import` as a binary PPM; empty on failure.
inline Snimka odfot_okno(const std::string& displej, const std::string& okno) {
  auto v = nastroj({"/usr/bin/import", "-window", okno, "-depth", "8", "ppm:-"}, displej);
  Snimka s;
  if (v.kod != 0) return s;
  // "P6", width, height, maximum value, each after blanks, then one blank and the pixels.
  std::size_t poz = 0;
  auto cislo = [&]() -> long {
    while (poz < v.vystup.size() && std::isspace(static_cast<unsigned char>(v.vystup[poz]))) ++poz;
    long n = 0;
    bool je = false;
    for (; poz < v.vystup.size() && std::isdigit(static_cast<unsigned char>(v.vystup[poz])); ++poz, je = true)
      n = n * 10 + (v.vystup[poz] - '0');
    return je ? n : -1;
  };
  if (!v.vystup.starts_with("P6")) return s;
  poz = 2;
  const long sirka = cislo(), vyska = cislo(), maximum = cislo();
  if (sirka <= 0 || vyska <= 0 || maximum != 255 || poz >= v.vystup.size()) return s;
  ++poz;
  const std::size_t dlzka = static_cast<std::size_t>(sirka) * static_cast<std::size_t>(vyska) * 3;
  if (v.vystup.size() - poz != dlzka) return s;
  s.sirka = static_cast<int>(sirka);
  s.vyska = static_cast<int>(vyska);
  s.rgb = v.vystup.substr(poz);
  return s;
}

// The save indicator at the right of the top bar on a screenshot (classic look): true while it says
// "Saving…" (saves pending or in flight), false once "Saved", nothing when the bar is not drawn on
// the shot (its pressed appearance and language buttons are the dark pills there). "Saving…" is
// the only thing there in the accent colour (#B04E06); its smoothed text has pixels near it. (The
// icon's red at the bar's left end is near it too.)
inline std::optional<bool> uklada_sa(const Snimka& s) {
  int akcent = 0, tmave = 0;
  for (int y = 0; y < std::min(s.vyska, 70); ++y)
    for (int x = s.sirka / 2; x < s.sirka; ++x) {
      const std::uint32_t p = s.pixel(x, y);
      const int r = p >> 16, g = p >> 8 & 0xFF, b = p & 0xFF;
      akcent += std::abs(r - 0xB0) + std::abs(g - 0x4E) + std::abs(b - 0x06) < 40;
      tmave += r < 60 && g < 60 && b < 60;
    }
  if (tmave < 200) return std::nullopt;
  return akcent >= 10;
}

// A point inside the window, where a click goes.
struct MiestoKliku {
  int x = 0, y = 0;
};

// The top bar's two switches on a screenshot of the classic look: the centres of the buttons
// Classic, Glass, SK and EN, in this order; nothing when the bar is not drawn so on the shot (the
// glass look, a dialog's veil). Each switch is a pill of #E6EEEA on the bar's white holding its
// pressed button in #0E1A17, the only such dark blocks in the bar's right half; a row just
// inside the pressed buttons' top edge crosses both switches without their white captions.
inline std::optional<std::array<MiestoKliku, 4>> tlacidla_prepinacov(const Snimka& s) {
  constexpr std::uint32_t TMAVA = 0x0E1A17, PODKLAD = 0xE6EEEA, BIELA = 0xFFFFFF;
  int hore = -1, dole = -1;
  for (int y = 0; y < std::min(s.vyska, 90); ++y) {
    int tmave = 0;
    for (int x = s.sirka / 2; x < s.sirka; ++x) tmave += s.pixel(x, y) == TMAVA;
    if (tmave >= 30) {
      if (hore < 0) hore = y;
      dole = y;
    }
  }
  if (hore < 0 || dole - hore < 16) return std::nullopt;
  const int y = hore + 4, stred = (hore + dole) / 2;
  std::vector<MiestoKliku> body;
  for (int x = s.sirka / 2; x < s.sirka;) {
    if (s.pixel(x, y) == BIELA) {
      ++x;
      continue;
    }
    // A run of anything but the bar's white: a switch when it holds both of its colours.
    const int zaciatok = x;
    int tmava_od = -1, tmava_po = -1;
    bool podklad = false;
    for (; x < s.sirka && s.pixel(x, y) != BIELA; ++x) {
      if (s.pixel(x, y) == TMAVA) {
        if (tmava_od < 0) tmava_od = x;
        tmava_po = x;
      }
      podklad = podklad || s.pixel(x, y) == PODKLAD;
    }
    if (tmava_od < 0 || !podklad) continue;
    // The pressed button and the other one, on the side where the switch has room for it.
    const MiestoKliku stlacene{(tmava_od + tmava_po) / 2, stred};
    if (tmava_od - zaciatok > x - 1 - tmava_po) {
      body.push_back({(zaciatok + tmava_od) / 2, stred});
      body.push_back(stlacene);
    } else {
      body.push_back(stlacene);
      body.push_back({(tmava_po + x) / 2, stred});
    }
  }
  if (body.size() != 4) return std::nullopt;
  return std::array<MiestoKliku, 4>{body[0], body[1], body[2], body[3]};
}

// The buttons of the switches, in the order tlacidla_prepinacov gives them.
enum class Prepinac { klasika, sklo, sk, en };

// Presses one of them with the pointer alone, where shots of the window show it: the press is one
// stream of pointer events, with no key that WebKit could take apart from it and out of order. A
// page whose view is made may not be painted yet on a loaded machine: the switches are looked for
// until a shot shows them. False when none did within the limit.
inline bool stlac_prepinac(const std::string& displej, const std::string& okno, Prepinac p,
                           std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  std::optional<std::array<MiestoKliku, 4>> tlacidla;
  if (!pockaj(limit, [&] { return (tlacidla = tlacidla_prepinacov(odfot_okno(displej, okno))).has_value(); }))
    return false;
  const MiestoKliku b = (*tlacidla)[static_cast<std::size_t>(p)];
  klikni(displej, okno, b.x, b.y);
  return true;
}

// Waits until `oblast` (a part of a fresh shot of the window) differs from `pred` and reads the
// same twice in a row: what an action changed is drawn and stands still.
inline bool pockaj_na_ustalenu_zmenu(const std::string& pred, const std::function<std::string()>& oblast,
                                     std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  std::string posledna;
  return pockaj(limit, [&] {
    const std::string teraz = oblast();
    const bool ustalena = !teraz.empty() && teraz != pred && teraz == posledna;
    posledna = teraz;
    return ustalena;
  });
}

// In a child forked to run the shell: exactly `prostredie` as its environment, and its standard
// error in the file `chyby`.
inline void prostredie_dietata(const std::vector<std::string>& prostredie, const std::filesystem::path& chyby) {
  ::clearenv();
  for (const auto& premenna : prostredie) ::putenv(::strdup(premenna.c_str()));
  const int fd = ::open(chyby.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(fd, 2);
}

// Whether window `a` lies above window `b` (both children of the root, as without a window manager).
inline bool je_nad(const std::string& displej, const std::string& a, const std::string& b) {
  Display* d = ::XOpenDisplay(displej.c_str());
  if (!d) return false;
  ::Window koren, rodic, *deti = nullptr;
  unsigned int pocet = 0;
  int poz_a = -1, poz_b = -1;
  // The root's children from the bottom of the stack to its top.
  if (::XQueryTree(d, DefaultRootWindow(d), &koren, &rodic, &deti, &pocet)) {
    for (unsigned int i = 0; i < pocet; ++i) {
      if (deti[i] == std::stoul(a)) poz_a = static_cast<int>(i);
      if (deti[i] == std::stoul(b)) poz_b = static_cast<int>(i);
    }
    ::XFree(deti);
  }
  ::XCloseDisplay(d);
  return poz_a >= 0 && poz_b >= 0 && poz_a > poz_b;
}

// A private session bus: dbus-run-session keeps it while its child, a shell, waits for the file
// `zije`; the shell writes the bus's address into `adresa` first. Ended when the object goes.
// Its home and runtime folder are in `priecinok`, so what the bus starts for the program (the
// accessibility bus) keeps its sockets there and is known as the test's (procesy_zbernic).
class ZbernicaTestu {
 public:
  explicit ZbernicaTestu(const fs::path& priecinok) : zije_(priecinok / "zije") {
    for (const char* p : {"domov", "beh"}) fs::create_directories(priecinok / p);
    fs::permissions(priecinok / "beh", fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(zije_) << "";
    const fs::path adresa = priecinok / "adresa";
    proces_ = std::make_unique<Proces>(
        std::vector<std::string>{"/usr/bin/dbus-run-session", "--", "/bin/sh", "-c",
                                 R"(printf %s "$DBUS_SESSION_BUS_ADDRESS" > "$0.novy" && mv "$0.novy" "$0"
                                    while [ -e "$1" ]; do sleep 0.1; done)",
                                 adresa.string(), zije_.string()},
        prostredie_so_zmenami({{"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
                               {"HOME", (priecinok / "domov").string()},
                               {"XDG_RUNTIME_DIR", (priecinok / "beh").string()}}),
        priecinok / "dbus");
    pockaj(std::chrono::seconds(60), [&] { return fs::exists(adresa) || !proces_->bezi(); });
    adresa_ = precitaj(adresa);
  }
  ~ZbernicaTestu() {
    std::error_code ec;
    fs::remove(zije_, ec);
    proces_->pockaj_na_koniec(std::chrono::seconds(30));
  }
  ZbernicaTestu(const ZbernicaTestu&) = delete;
  ZbernicaTestu& operator=(const ZbernicaTestu&) = delete;
  // The address for DBUS_SESSION_BUS_ADDRESS; empty when the bus did not start.
  const std::string& adresa() const { return adresa_; }

 private:
  fs::path zije_;
  std::unique_ptr<Proces> proces_;
  std::string adresa_;
};

// The lines of a program's standard error that are GLib's warnings or criticals ("(prog:pid):
// GLib-GIO-WARNING **: …"), each with its line end; empty when there are none.
inline std::string varovania_glib(const std::string& chyby) {
  std::string varovania;
  for (std::size_t od = 0; od < chyby.size();) {
    const std::size_t koniec = std::min(chyby.find('\n', od), chyby.size());
    const std::string riadok = chyby.substr(od, koniec - od);
    if (riadok.contains("WARNING **") || riadok.contains("CRITICAL **")) varovania += riadok + "\n";
    od = koniec + 1;
  }
  return varovania;
}

// The session buses and their helpers (dbus-daemon, dbus-launch, dbus-run-session, the
// accessibility bus's at-spi-*) still running that were started under `koren`: those whose
// command line or environment names a place in it (the programs' home and runtime folder,
// ZbernicaTestu's), one "pid command" each.
inline std::vector<std::string> procesy_zbernic(const fs::path& koren) {
  const std::string miesto = koren.string() + "/";
  std::vector<std::string> procesy;
  std::error_code ec;
  for (const auto& p : fs::directory_iterator("/proc", ec)) {
    const std::string pid = p.path().filename();
    if (!std::all_of(pid.begin(), pid.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) continue;
    // A process that has ended (a zombie too) has no executable any more.
    std::error_code bez_programu;
    const std::string program = fs::read_symlink(p.path() / "exe", bez_programu).filename();
    if (bez_programu || !(program.starts_with("dbus-") || program.starts_with("at-spi"))) continue;
    std::string prikaz = precitaj(p.path() / "cmdline");
    if (!prikaz.contains(miesto) && !precitaj(p.path() / "environ").contains(miesto)) continue;
    std::replace(prikaz.begin(), prikaz.end(), '\0', ' ');
    procesy.push_back(pid + " " + prikaz);
  }
  return procesy;
}

// No session bus that a window test started outlives it, and none was launched behind its back:
// dbus-launch (Debian's dbus-x11) leaves the address of a bus it launched for a display in the
// home's .dbus folder. What ends with the test (ZbernicaTestu's bus, the accessibility bus it
// started) is given time to go.
inline void over_ziadne_zbernice(const fs::path& koren) {
  EXPECT_FALSE(fs::exists(koren / "domov" / ".dbus"))
      << "dbus-launch launched a session bus for the test's programs (" << (koren / "domov" / ".dbus") << ")";
  std::vector<std::string> procesy;
  EXPECT_TRUE(pockaj(20s, [&] { return (procesy = procesy_zbernic(koren)).empty(); }))
      << "session buses of the test outlive it:\n" << [&] {
           std::string r;
           for (const auto& p : procesy) r += p + "\n";
           return r;
         }();
}

class Okno : public ::testing::Test {
 protected:
  void SetUp() override {
    koren = fs::temp_directory_path() / ("drumvesta-okno-" + std::to_string(::getpid()));
    fs::remove_all(koren);
    for (const char* p : {"program", "domov", "beh"}) fs::create_directories(koren / p);
    fs::permissions(koren / "beh", fs::perms::owner_all, fs::perm_options::replace);
    // A copy of its own, so the data folder beside it is new.
    program = koren / "program" / "drumvesta";
    fs::copy_file(DRUMVESTA_PROGRAM, program);
    data = koren / "program" / "Tabrino-data";
  }
  void TearDown() override {
    xvfb.reset();
    over_ziadne_zbernice(koren);
    fs::remove_all(koren);
  }

  // A private X server on a display number it picks itself.
  std::string spusti_xvfb() { return ::spusti_xvfb(xvfb, koren); }

  // The program's environment (see prostredie_okna) plus the test's own `ine`.
  std::vector<std::string> prostredie_programu(std::optional<std::string> displej,
                                               std::map<std::string, std::optional<std::string>> ine = {}) {
    return prostredie_okna(koren, std::move(displej), std::move(ine));
  }

  // Starts the program on `displej` with its output in {vystup}.out and .err.
  std::unique_ptr<Proces> spusti_program(const std::string& displej,
                                         std::map<std::string, std::optional<std::string>> ine = {},
                                         const std::string& vystup = "drumvesta") {
    return std::make_unique<Proces>(std::vector<std::string>{program.string()},
                                    prostredie_programu(displej, std::move(ine)), koren / vystup);
  }

  // What the program started with output {vystup} said on its standard error; when it could not
  // reach the display or the X server has ended, what the server wrote after it.
  std::string chyby(const std::string& vystup = "drumvesta") {
    return chyby_s_xvfb(precitaj(koren / (vystup + ".err")), xvfb.get(), koren);
  }

  // Starts a private X server and the program (with the test's own `ine` in its environment) on
  // the data folder the test prepared, finds its window and waits until the start has saved the
  // settings again (once the shell is drawn). The prepared file's time is read before the start:
  // read later, a save before the window shows would be taken for the prepared file.
  void spusti_na_pripravenych_datach(std::string& displej, std::unique_ptr<Proces>& drumvesta, std::string& okno,
                                     std::map<std::string, std::optional<std::string>> ine = {}) {
    displej = spusti_xvfb();
    ASSERT_FALSE(displej.empty()) << hlasenie_xvfb(xvfb.get(), koren);
    const auto povodne = fs::last_write_time(data / "nastavenia.json");
    drumvesta = spusti_program(displej, std::move(ine));
    okno = najdi_okno(displej, 60s, drumvesta.get());
    ASSERT_FALSE(okno.empty()) << chyby();
    ASSERT_TRUE(pockaj(30s, [&] { return fs::last_write_time(data / "nastavenia.json") != povodne; })) << chyby();
  }

  // The first run's template files once both samples are written (the design view is drawn by then).
  bool vzory_zapisane() const {
    std::error_code ec;
    int pocet = 0;
    for (const auto& s : fs::directory_iterator(data / "sablony", ec)) pocet += s.path().extension() == ".json";
    return pocet == 2;
  }

  // The file of the first-run template named `nazov`, once both samples are written; empty when
  // they were not within the limit.
  fs::path subor_sablony(const std::string& nazov, std::chrono::milliseconds limit = 60s) const {
    fs::path najdeny;
    pockaj(limit, [&] {
      if (!vzory_zapisane()) return false;
      std::error_code ec;
      for (const auto& s : fs::directory_iterator(data / "sablony", ec))
        if (s.path().extension() == ".json" && precitaj(s.path()).contains("\"nazov\": \"" + nazov + "\""))
          najdeny = s.path();
      return !najdeny.empty();
    });
    return najdeny;
  }

  // Asks the window to close as a window manager's close button does, and answers the program's
  // exit code (-1 when it did not end by itself within the limit).
  int zatvor(Proces& drumvesta, const std::string& displej, const std::string& okno,
             std::chrono::milliseconds limit = 30s) {
    if (okno.empty() || !zatvor_okno(displej, std::stoul(okno))) return -1;
    return drumvesta.pockaj_na_koniec(limit);
  }

  fs::path koren, program, data;
  std::unique_ptr<Proces> xvfb;
};

}  // namespace okno_test
