// CSV import, summary and printing in the real window under a private Xvfb, against a private
// cupsd, driven like a user. Not a test: it prints figures and a verdict per goal. Run it
// through tools/bench-tlac-okna.
//
//   tlac_okna PROGRAM [rows ...]          (default 1000 3000 10000; then the driver path at 1000)
//
// For each size, a fresh data folder holds the one template of the browser benchmark
// (100 × 60 mm, two texts and an EAN-13 from each row's values), a raw ZPL profile at 203 dpi
// whose printer is the private cupsd's raw queue, and a batch of one row of count 0 (so the view
// adds nothing of its own). The driver run has a driver profile instead, whose queue has CUPS's
// ZPL label driver at 203 dpi and is paused (accepting jobs, printing none), so that its time is
// the program's and cupsd's taking of the jobs, not the filters'. Then, as a user would:
// - the print tab, the "Import CSV…" button, the file chooser (Ctrl+L, the path, Enter);
// - the page's dialog (seen as the window dimming under its veil), Enter: "Add to batch";
// - the print button (Tab from the side panel's empty lower part); the jobs arrive at the raw
//   queue's capture backend.
// Watched from outside only, with no hook in the program:
// - read: from Enter in the file chooser to the dialog shown;
// - added: from Enter in the dialog to the settings file holding the new rows, less the 300 ms
//   the page waits before saving;
// - summary: from Enter in the dialog to the side panel's last change (it then stays still);
// - print: from the click to the last label accepted by cupsd and handed to its backend (the
//   labels counted as ^XZ in the captured jobs); on the driver path to the last job's document
//   whole in the spool (one per row);
// - memory: the peak resident size of the page's process (WebKitWebProcess) and of the program,
//   the program's size at rest just before the click, and the whole process tree (the program
//   and every process under it) summed, sampled every 100 ms from the click to the end.
// Goals: the program's part (read + added or summary + print) under 5 % of the printer's own
// time for those labels at 152 mm/s; the page's peak with 10,000 rows within 2× that with 1,000;
// the program under 250 MiB above its rest and the tree under 1 GiB at its peak, for the largest
// size, and the program's growth flat in rows (the largest within 1.5× the smallest's); the
// driver path's program part under 2.5 % of the printer's time (10 ms a label).
#include <sys/stat.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/cups_testovaci.h"
#include "e2e/proces.h"
#include "e2e/xvfb.h"
#include "data_davky.h"
#include "procesy_okna.h"

namespace {

namespace fs = std::filesystem;
using Hodiny = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr double RYCHLOST_MM_S = 152;
constexpr double VYSKA_MM = 60;
constexpr double ODKLAD_NASTAVENI_MS = 300;
constexpr const char* FRONT = "surova";
constexpr const char* FRONT_OVLADACA = "Lavka";  // the ZPL label driver, paused

double ms(Hodiny::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void zapis(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << text;
}

// One line, so the page's own save (one-space indentation) is told apart from it. The raw
// profile, or the driver profile.
std::string nastavenia(bool ovladac) {
  const std::string tlaciaren = ovladac ? FRONT_OVLADACA : FRONT;
  const std::string jazyk = ovladac ? "ovladac" : "zpl";
  return R"({"jazyk":"sk","vzhlad":"klasika","profily":[{"id":"p","nazov":"Bench","vyrobca":"zebra",)"
         R"("tlaciaren":")" + tlaciaren + R"(","dpi":203,"maxSirka":104,"posunX":0,"posunY":0,"tmavost":15,)"
         R"("otocit":false,"jazyk":")" + jazyk + R"(","nastavitPapier":true}],"aktivnyProfil":"p",)"
         R"("poslednaSablona":"b","davka":[{"sablonaId":"b","pocet":0,"premenne":{}}]})";
}

// The same file as the browser benchmark's.
std::string csv(int n) {
  std::string t = "sablona;pocet;nazov;sarza;ean";
  for (int i = 0; i < n; ++i) t += "\r\nBench;1;Výrobok " + std::to_string(i) + ";S" + std::to_string(i) + ";" + ean(i);
  return t;
}

std::size_t vyskyty(const std::string& text, const std::string& co) {
  std::size_t n = 0;
  for (std::size_t i = text.find(co); i != std::string::npos; i = text.find(co, i + co.size())) ++n;
  return n;
}

VysledokProcesu xdotool(std::vector<std::string> a, const std::string& displej) {
  a.insert(a.begin(), "/usr/bin/xdotool");
  return spusti_proces(a, {{"DISPLAY", displej}}, 20s);
}

// The first visible window whose name matches, or "".
std::string okno_s_menom(const std::string& displej, const std::string& vzor) {
  const auto v = xdotool({"search", "--onlyvisible", "--name", vzor}, displej);
  return v.kod == 0 ? v.vystup.substr(0, v.vystup.find('\n')) : "";
}

// ---- Looking at the window -----------------------------------------------------------------

struct Oblast {
  int x, y, w, h;
};

// The window's pixels in a rectangle: their mean brightness (0–255) and a fingerprint.
struct Pohlad {
  double jas = 0;
  std::uint64_t odtlacok = 0;
};

std::optional<Pohlad> pozri(Display* d, Window w, Oblast o) {
  XImage* im = ::XGetImage(d, w, o.x, o.y, static_cast<unsigned>(o.w), static_cast<unsigned>(o.h), AllPlanes, ZPixmap);
  if (!im) return std::nullopt;
  Pohlad p;
  std::uint64_t h = 1469598103934665603ULL;
  double sucet = 0;
  for (int y = 0; y < o.h; ++y) {
    for (int x = 0; x < o.w; ++x) {
      const unsigned long px = XGetPixel(im, x, y);
      h = (h ^ px) * 1099511628211ULL;
      sucet += 0.299 * ((px >> 16) & 0xff) + 0.587 * ((px >> 8) & 0xff) + 0.114 * (px & 0xff);
    }
  }
  XDestroyImage(im);
  p.jas = sucet / (static_cast<double>(o.w) * o.h);
  p.odtlacok = h;
  return p;
}

// ---- Processes -----------------------------------------------------------------------------

// The process whose executable is `program` and its WebKitWebProcess child.
struct Procesy {
  pid_t program = 0, stranka = 0;
};

Procesy najdi_procesy(const fs::path& program) {
  Procesy p;
  const std::vector<pid_t> vsetky = vsetky_procesy();
  for (pid_t pid : vsetky)
    if (citaj_odkaz("/proc/" + std::to_string(pid) + "/exe") == program.string()) p.program = pid;
  if (!p.program) return p;
  for (pid_t pid : vsetky) {
    if (rodic(pid) != p.program) continue;
    if (citaj_odkaz("/proc/" + std::to_string(pid) + "/exe").ends_with("/WebKitWebProcess")) p.stranka = pid;
  }
  return p;
}

// A size from /proc/PID/status in MiB ("VmHWM:" the peak, "VmRSS:" now), 0 when unknown.
double pamat_mib(pid_t pid, const char* pole) {
  if (!pid) return 0;
  const std::string s = precitaj("/proc/" + std::to_string(pid) + "/status");
  const auto i = s.find(pole);
  return i == std::string::npos ? 0 : std::atof(s.c_str() + i + std::strlen(pole)) / 1024;
}
double spicka_mib(pid_t pid) { return pamat_mib(pid, "VmHWM:"); }

// The tree's resident size summed, in MiB.
double strom_mib(const std::vector<pid_t>& procesy) {
  double spolu = 0;
  for (pid_t pid : procesy) spolu += pamat_mib(pid, "VmRSS:");
  return spolu;
}

// ---- One size --------------------------------------------------------------------------------

struct Vysledok {
  int n = 0;
  bool ovladac = false;
  double citanie = 0, pridanie = 0, suhrn = 0, tlac = 0;  // ms
  double stranka_mib = 0, program_mib = 0, program_pokoj_mib = 0, strom_mib = 0;
  std::size_t etikiet = 0, uloh = 0, bajtov = 0;
  std::string chyba;
};

class Beh {
 public:
  Beh(const fs::path& koren, const fs::path& program, const std::string& displej, CupsTestovaci& cups)
      : koren_(koren), program_(program), data_(program.parent_path() / "Tabrino-data"), displej_(displej), cups_(cups) {}

  Vysledok spusti(int n, bool ovladac) {
    Vysledok v;
    v.n = n;
    v.ovladac = ovladac;
    nastavenia_ = nastavenia(ovladac);
    fs::remove_all(data_);
    fs::create_directories(data_ / "sablony");
    zapis(data_ / "nastavenia.json", nastavenia_);
    zapis(data_ / "sablony" / "b.json", SABLONA_DAVKY);
    const fs::path subor = koren_ / ("davka-" + std::to_string(n) + ".csv");
    zapis(subor, csv(n));
    for (const auto& [id, cesta] : cups_.ulohy(FRONT)) fs::remove(cesta);
    if (ovladac) cups_.nastroj({"cancel", "-a", "-x", FRONT_OVLADACA});

    Proces drumvesta({program_.string()},
                     prostredie_okna(koren_, displej_,
                                     {{"LANG", "C.UTF-8"},
                                      {"GSETTINGS_BACKEND", "memory"},  // the file chooser's settings: no dconf
                                      {"CUPS_SERVER", cups_.server().string()}}),
                     koren_ / "drumvesta");
    d_ = ::XOpenDisplay(displej_.c_str());
    if (!d_) return chyba(v, "no X display");
    v.chyba = jeden(v, n, subor, drumvesta);
    if (!v.chyba.empty()) {
      // What the screen showed when it went wrong, kept for a look.
      const fs::path snimka = fs::temp_directory_path() / ("tlac-okna-" + std::to_string(n) + ".png");
      spusti_proces({"/usr/bin/import", "-window", "root", snimka.string()}, {{"DISPLAY", displej_}}, 20s);
      v.chyba += " (screen: " + snimka.string() + ")";
    }
    const Procesy p = najdi_procesy(program_);
    v.stranka_mib = spicka_mib(p.stranka);
    v.program_mib = spicka_mib(p.program);
    ::XCloseDisplay(d_);
    d_ = nullptr;
    if (!okno_.empty()) zatvor_okno(displej_, std::stoul(okno_));
    drumvesta.pockaj_na_koniec(60s);
    if (!v.chyba.empty()) v.chyba += "\n" + precitaj(koren_ / "drumvesta.err");
    return v;
  }

 private:
  static Vysledok chyba(Vysledok v, std::string text) {
    v.chyba = std::move(text);
    return v;
  }

  void klavesy(std::vector<std::string> k) {
    std::vector<std::string> a{"windowfocus", "--sync", okno_, "key", "--delay", "120"};
    a.insert(a.end(), k.begin(), k.end());
    xdotool(a, displej_);
  }
  void klik(int x, int y) {
    xdotool({"mousemove", "--window", okno_, std::to_string(x), std::to_string(y), "click", "1"}, displej_);
  }
  std::optional<Pohlad> pozri(Oblast o) { return ::pozri(d_, std::stoul(okno_), o); }

  // Answers "" or what went wrong.
  std::string jeden(Vysledok& v, int n, const fs::path& subor, Proces& drumvesta) {
    const fs::path nastavenia = data_ / "nastavenia.json";
    if (!pockaj(60s, [&] { return !(okno_ = okno_s_menom(displej_, "^Drumvesta$")).empty() || !drumvesta.bezi(); }) ||
        okno_.empty())
      return "the window never showed";
    // Ready once the page has saved its settings after its start-up.
    if (!pockaj(60s, [&] { return precitaj(nastavenia) != nastavenia_; })) return "the page never got ready";
    std::this_thread::sleep_for(1s);

    // The print tab, then from the batch column's top edge: the date's three parts, the import button.
    klavesy({"Tab", "Tab", "space"});
    std::this_thread::sleep_for(1500ms);
    XWindowAttributes a{};
    if (!::XGetWindowAttributes(d_, std::stoul(okno_), &a)) return "the window cannot be read";
    const Oblast cele{0, 0, a.width, a.height};
    const auto pred = pozri(cele);
    if (!pred) return "the window cannot be read";
    klik(60, 110);
    klavesy({"Tab", "Tab", "Tab", "Tab", "space"});
    std::string vyber;
    if (!pockaj(10s, [&] { return !(vyber = okno_s_menom(displej_, "^Select File$")).empty(); }))
      return "the file chooser did not open (the import button is no longer where the keys reach it)";
    xdotool({"windowfocus", "--sync", vyber, "key", "ctrl+l"}, displej_);
    std::this_thread::sleep_for(300ms);
    xdotool({"type", "--delay", "5", subor.string()}, displej_);
    std::this_thread::sleep_for(500ms);

    const auto t0 = Hodiny::now();
    xdotool({"key", "Return"}, displej_);
    // The page's dialog, once the chooser is gone: its veil dims the whole window.
    if (!pockaj(120s, [&] {
          if (!okno_s_menom(displej_, "^Select File$").empty()) return false;
          const auto p = pozri(cele);
          return p && p->jas < 0.9 * pred->jas;
        }))
      return "the import dialog never showed";
    v.citanie = ms(Hodiny::now() - t0);

    const Oblast panel{a.width - 370, 100, 330, 380};  // inside the side panel: profile, summary, print button
    auto posledny = pozri(panel);
    // From "Zrušiť", where the dialog's focus starts, to "Pridať do dávky", which Enter presses.
    klavesy({"Tab", "Tab"});
    const auto t1 = Hodiny::now();
    klavesy({"Return"});
    auto zmena = t1;
    std::optional<Hodiny::time_point> ulozene;
    const std::string cakane = std::to_string(n + 1);
    // Until the rows are saved and the panel has stayed still for 2 s.
    while (Hodiny::now() - t1 < 300s) {
      const auto p = pozri(panel);
      const auto teraz = Hodiny::now();
      if (p && posledny && p->odtlacok != posledny->odtlacok) zmena = teraz;
      posledny = p;
      if (!ulozene && vyskyty(precitaj(nastavenia), "\"sablonaId\"") == static_cast<std::size_t>(n + 1)) ulozene = teraz;
      if (ulozene && teraz - zmena > 2s) break;
      std::this_thread::sleep_for(30ms);
    }
    if (!ulozene) return "the rows never reached the settings file";
    v.pridanie = ms(*ulozene - t1) - ODKLAD_NASTAVENI_MS;
    v.suhrn = ms(zmena - t1);

    // The print button: from the side panel's empty lower part (no preview: the selected row
    // prints nothing), the profile choice, then the button.
    klik(a.width - 180, a.height - 120);
    klavesy({"Tab", "Tab"});
    std::this_thread::sleep_for(500ms);
    const Procesy procesy = najdi_procesy(program_);
    const std::vector<pid_t> vsetky = strom(procesy.program);
    v.program_pokoj_mib = pamat_mib(procesy.program, "VmRSS:");
    const bool ovladac = v.ovladac;
    const std::size_t v_spoole = ovladac ? cups_.dokumenty_v_spoole() : 0;
    const auto t2 = Hodiny::now();
    klavesy({"space"});
    std::map<int, bool> videne;
    auto vzorka = t2;
    while (v.etikiet < static_cast<std::size_t>(n) && Hodiny::now() - t2 < 900s) {
      if (Hodiny::now() >= vzorka) {
        v.strom_mib = std::max(v.strom_mib, strom_mib(vsetky));
        vzorka += 100ms;
      }
      if (ovladac) {
        // One job a row, one label each: a job counts once its document is whole in the spool.
        v.uloh = cups_.dokumenty_v_spoole() - v_spoole;
        v.etikiet = v.uloh;
      } else {
        for (const auto& [id, cesta] : cups_.ulohy(FRONT)) {
          if (videne[id]) continue;
          videne[id] = true;
          const std::string uloha = precitaj(cesta);
          v.etikiet += vyskyty(uloha, "^XZ");
          v.bajtov += uloha.size();
          ++v.uloh;
          fs::remove(cesta);
        }
      }
      if (v.etikiet >= static_cast<std::size_t>(n)) break;
      std::this_thread::sleep_for(20ms);
    }
    v.tlac = ms(Hodiny::now() - t2);
    v.strom_mib = std::max(v.strom_mib, strom_mib(vsetky));
    if (v.etikiet != static_cast<std::size_t>(n))
      return "the printer got " + std::to_string(v.etikiet) + " labels of " + std::to_string(n);
    return "";
  }

  fs::path koren_, program_, data_;
  std::string nastavenia_;
  std::string displej_;
  CupsTestovaci& cups_;
  Display* d_ = nullptr;
  std::string okno_;
};

void vypis(const Vysledok& v) {
  const double program_s = (v.citanie + std::max(v.pridanie, v.suhrn) + v.tlac) / 1000;
  const double tlaciaren_s = v.n * VYSKA_MM / RYCHLOST_MM_S;
  if (v.ovladac) {
    std::printf("%6d rows, driver: read %.0f ms, added %.0f ms, summary %.0f ms, print (click to every job in the spool) "
                "%.1f s (%zu jobs); program %.1f s vs printer %.0f s (%.2f %%), %.1f ms a label (print alone %.1f ms)\n",
                v.n, v.citanie, v.pridanie, v.suhrn, v.tlac / 1000, v.uloh, program_s, tlaciaren_s,
                100 * program_s / tlaciaren_s, 1000 * program_s / v.n, v.tlac / v.n);
    std::printf("  goal driver path < 2.5 %% of the printer (10 ms a label): %s\n",
                program_s < 0.025 * tlaciaren_s ? "HOLDS" : "FAILS");
  } else {
    std::printf("%6d rows, raw: read %.0f ms, added %.0f ms, summary %.0f ms, print (click to jobs accepted) %.1f s "
                "(%zu jobs, %.0f MB ZPL); program %.1f s vs printer %.0f s (%.2f %%)\n",
                v.n, v.citanie, v.pridanie, v.suhrn, v.tlac / 1000, v.uloh, v.bajtov / 1e6, program_s, tlaciaren_s,
                100 * program_s / tlaciaren_s);
    std::printf("  goal program < 5 %% of the printer: %s\n", program_s < 0.05 * tlaciaren_s ? "HOLDS" : "FAILS");
  }
  std::printf("  memory: page peak %.0f MiB; program at rest %.0f MiB, peak %.0f MiB (+%.0f); whole tree peak %.0f MiB\n",
              v.stranka_mib, v.program_pokoj_mib, v.program_mib, v.program_mib - v.program_pokoj_mib, v.strom_mib);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tlac_okna PROGRAM [rows ...] [ovladac=ROWS]; run tools/bench-tlac-okna\n");
    return 2;
  }
  std::vector<int> velkosti;
  int ovladac = 1000;  // rows of the driver run; 0: none
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.starts_with("ovladac="))
      ovladac = std::max(0, std::atoi(a.c_str() + 8));
    else
      velkosti.push_back(std::max(1, std::atoi(a.c_str())));
  }
  if (velkosti.empty()) velkosti = {1000, 3000, 10000};

  const auto [koren, program] = priprav_koren_okna("drumvesta-tlac-okna", argv[1]);

  CupsTestovaci cups;
  if (const std::string e = cups.spusti("drumvesta-tlac-okna"); !e.empty()) {
    std::fprintf(stderr, "cupsd did not start: %s\n", e.c_str());
    return 1;
  }
  // The driver's queue, paused: it takes jobs and prints none meanwhile.
  std::string bez_lavky = cups.nastroj({"lpadmin", "-p", FRONT_OVLADACA, "-E", "-v", "capture:" + (koren / "lavka").string(),
                                        "-m", "drv:///sample.drv/zebra.ppd", "-o", "Resolution=203dpi"});
  if (bez_lavky.empty()) bez_lavky = cups.nastroj({"cupsdisable", FRONT_OVLADACA});
  if (!bez_lavky.empty()) {
    std::fprintf(stderr, "the driver's queue: %s\n", bez_lavky.c_str());
    cups.zastav();
    return 1;
  }
  std::unique_ptr<Proces> xvfb;
  const std::string displej = spusti_xvfb(xvfb, koren);
  if (displej.empty()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    cups.zastav();
    return 1;
  }

  std::printf("CSV import, summary and printing in the real window (WebKitGTK under Xvfb) to a private cupsd\n");
  std::fflush(stdout);
  Beh beh(koren, program, displej, cups);
  std::vector<Vysledok> vysledky;
  bool chyba = false;
  for (int n : velkosti) {
    const Vysledok v = beh.spusti(n, false);
    if (!v.chyba.empty()) {
      std::fprintf(stderr, "%d rows: %s\n", n, v.chyba.c_str());
      chyba = true;
      break;
    }
    vypis(v);
    vysledky.push_back(v);
  }
  if (!chyba && !vysledky.empty()) {
    const auto& prvy = vysledky.front();
    const auto& posledny = vysledky.back();
    const auto narast = [](const Vysledok& v) { return v.program_mib - v.program_pokoj_mib; };
    if (vysledky.size() >= 2) {
      std::printf("  goal page memory flat: %d rows within 2 x the peak of %d (%.0f vs %.0f MiB): %s\n", posledny.n,
                  prvy.n, posledny.stranka_mib, prvy.stranka_mib,
                  posledny.stranka_mib <= 2 * prvy.stranka_mib ? "HOLDS" : "FAILS");
      std::printf("  goal program's growth flat: %d rows within 1.5 x that of %d (+%.0f vs +%.0f MiB): %s\n",
                  posledny.n, prvy.n, narast(posledny), narast(prvy),
                  narast(posledny) <= 1.5 * std::max(narast(prvy), 1.0) ? "HOLDS" : "FAILS");
    }
    std::printf("  goal program < 250 MiB above its rest at %d rows (+%.0f MiB): %s\n", posledny.n, narast(posledny),
                narast(posledny) < 250 ? "HOLDS" : "FAILS");
    std::printf("  goal whole tree < 1 GiB at its peak at %d rows (%.0f MiB): %s\n", posledny.n, posledny.strom_mib,
                posledny.strom_mib < 1024 ? "HOLDS" : "FAILS");
  }
  if (!chyba && ovladac > 0) {
    const Vysledok v = beh.spusti(ovladac, true);
    if (!v.chyba.empty()) {
      std::fprintf(stderr, "%d rows, driver: %s\n", ovladac, v.chyba.c_str());
      chyba = true;
    } else {
      vypis(v);
    }
  }
  xvfb.reset();
  cups.zastav();
  fs::remove_all(koren);
  return chyba ? 1 : 0;
}
