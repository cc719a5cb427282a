// Start of the window: from starting the executable to the shell drawn and ready, in the real
// window under a private Xvfb, with 0 and with 500 stored templates. Not a test: it prints
// figures. Run it through tools/bench-start-okna.
//
//   start_okna PROGRAM [rounds]
//
// The program is watched from outside only, with no hook of its own:
// - mapped: the X server reports its top-level window "Drumvesta" mapped (MapNotify);
// - ready: the page saves its settings 300 ms after the start-up's last step before drawing
//   (the settings save is scheduled, then the shell is drawn and marked ready), so the moment
//   the settings file is renamed into place, less those 300 ms, is when the page was ready
//   (within the few ms its first drawing takes).
#include <sys/inotify.h>
#include <sys/wait.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "e2e/proces.h"
#include "e2e/xvfb.h"

namespace {

namespace fs = std::filesystem;
using Hodiny = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr double ODKLAD_NASTAVENI_MS = 300;

double ms(Hodiny::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void zapis(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << text;
}

constexpr const char* NASTAVENIA = R"({
 "jazyk": "sk",
 "vzhlad": "klasika",
 "profily": [
  {
   "id": "tl-bench",
   "nazov": "Datamax-O'Neil / Honeywell",
   "vyrobca": "datamax",
   "tlaciaren": "",
   "dpi": 203,
   "maxSirka": 104,
   "posunX": 0,
   "posunY": 0,
   "tmavost": 15,
   "otocit": false,
   "jazyk": "ovladac",
   "nastavitPapier": true
  }
 ],
 "aktivnyProfil": "tl-bench",
 "poslednaSablona": null,
 "davka": [],
 "mriezka": true,
 "prichytit": true,
 "krok": 0.5
})";

// A template of the size users keep: a small embedded image, texts, a date and a bar code.
std::string sablona(int i) {
  const std::string id = "s-bench" + std::to_string(i);
  std::string obrazok = "data:image/png;base64,";
  obrazok.append(2000, 'A');
  return R"({
 "id": ")" + id + R"(",
 "nazov": "Etiketa )" + std::to_string(i) + R"(",
 "sirka": 100,
 "vyska": 60,
 "stlpce": 1,
 "medzeraX": 2,
 "medzeraY": 3,
 "prvky": [
  {"id": "p1", "typ": "obrazok", "x": 3, "y": 3, "w": 18, "h": 18, "src": ")" + obrazok + R"(", "rezim": "rozptyl", "prah": 128, "inverz": false, "zachovatPomer": true},
  {"id": "p2", "typ": "text", "x": 24, "y": 3, "w": 73, "text": "TLAČENKA", "pismo": "Arial", "velkost": 22, "tucne": true, "kurziva": false, "zarovnanie": "vlavo", "riadkovanie": 1.15, "zmestit": true},
  {"id": "p3", "typ": "text", "x": 3, "y": 23, "w": 94, "text": "Zloženie: bravčové mäso, voda, soľ, korenie.", "pismo": "Arial", "velkost": 8, "tucne": false, "kurziva": false, "zarovnanie": "vlavo", "riadkovanie": 1.15, "zmestit": true},
  {"id": "p4", "typ": "datum", "x": 3, "y": 34, "w": 54, "predpona": "Spotrebujte do: ", "dni": 7, "format": "DD.MM.YYYY", "pripona": "", "pismo": "Arial", "velkost": 11, "tucne": true, "kurziva": false, "zarovnanie": "vlavo", "riadkovanie": 1.15, "zmestit": true},
  {"id": "p5", "typ": "kod", "kod": "ean13", "x": 58, "y": 35, "w": 39, "h": 21, "hodnota": "858123456789", "textPod": true, "velkostTextu": 8}
 ],
 "ukazka": {"hmotnost": "0,250 kg"}
})";
}

bool ma_meno(Display* d, Window w, const char* meno) {
  XTextProperty p;
  if (!::XGetWMName(d, w, &p) || !p.value) return false;
  const bool rovnake = std::string(reinterpret_cast<char*>(p.value), p.nitems) == meno;
  ::XFree(p.value);
  return rovnake;
}

struct Beh {
  std::optional<double> zobrazene;  // window mapped, ms from the start
  std::optional<double> pripravene;  // page ready, ms from the start
};

// One start of the program in `priecinok` (its data folder beside it, prepared).
Beh jeden_start(const std::string& displej, const fs::path& program, const fs::path& data, const fs::path& koren) {
  Beh beh;
  Display* d = ::XOpenDisplay(displej.c_str());
  if (!d) return beh;
  ::XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  ::XSync(d, False);
  const int in = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ::inotify_add_watch(in, data.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);

  const auto t0 = Hodiny::now();
  Proces p({program.string()},
           prostredie_okna(koren, displej, {{"LANG", "C.UTF-8"}}),
           koren / "drumvesta");
  Window okno = 0;
  const auto koniec = t0 + 60s;
  while ((!beh.zobrazene || !beh.pripravene) && Hodiny::now() < koniec && p.bezi()) {
    pollfd f[2] = {{ConnectionNumber(d), POLLIN, 0}, {in, POLLIN, 0}};
    ::poll(f, 2, 50);
    const auto teraz = Hodiny::now();
    while (::XPending(d)) {
      XEvent e;
      ::XNextEvent(d, &e);
      if (e.type == MapNotify && !beh.zobrazene && ma_meno(d, e.xmap.window, "Drumvesta")) {
        beh.zobrazene = ms(teraz - t0);
        okno = e.xmap.window;
      }
    }
    alignas(inotify_event) char buf[4096];
    ssize_t n;
    while ((n = ::read(in, buf, sizeof buf)) > 0) {
      for (char* c = buf; c < buf + n;) {
        auto* e = reinterpret_cast<inotify_event*>(c);
        if (e->len && std::string(e->name) == "nastavenia.json" && !beh.pripravene)
          beh.pripravene = ms(teraz - t0) - ODKLAD_NASTAVENI_MS;
        c += sizeof(inotify_event) + e->len;
      }
    }
  }
  ::close(in);
  ::XCloseDisplay(d);
  // Closed as a window manager would; the program then ends by itself.
  if (okno) zatvor_okno(displej, okno);
  p.pockaj_na_koniec(20s);
  return beh;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: start_okna PROGRAM [rounds]; run tools/bench-start-okna\n");
    return 2;
  }
  const int kola = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  const auto [koren, program] = priprav_koren_okna("drumvesta-start-okna", argv[1]);
  const fs::path data = koren / "program" / "Tabrino-data";

  std::unique_ptr<Proces> xvfb;
  const std::string displej = spusti_xvfb(xvfb, koren);
  if (displej.empty()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }

  // [count of templates] → times of each round; one unmeasured round first warms the caches.
  std::vector<double> zobrazene[2], pripravene[2];
  const int pocty[2] = {0, 500};
  bool chyba = false;
  for (int kolo = -1; kolo < kola && !chyba; ++kolo) {
    for (int i = 0; i < 2; ++i) {
      fs::remove_all(data);
      fs::create_directories(data / "sablony");
      zapis(data / "nastavenia.json", NASTAVENIA);
      for (int s = 0; s < pocty[i]; ++s) zapis(data / "sablony" / ("s-bench" + std::to_string(s) + ".json"), sablona(s));
      const Beh b = jeden_start(displej, program, data, koren);
      if (!b.zobrazene || !b.pripravene) {
        std::fprintf(stderr, "%d templates: the window %s\n%s", pocty[i], b.zobrazene ? "never got ready" : "never showed",
                     precitaj(koren / "drumvesta.err").c_str());
        chyba = true;
        break;
      }
      if (kolo < 0) continue;
      zobrazene[i].push_back(*b.zobrazene);
      pripravene[i].push_back(*b.pripravene);
    }
  }
  xvfb.reset();
  fs::remove_all(koren);
  if (chyba) return 1;

  std::printf("Window start under Xvfb, median of %d rounds (ms from starting the executable)\n", kola);
  for (int i = 0; i < 2; ++i)
    std::printf("  %3d templates: window mapped %7.1f   shell ready %7.1f\n", pocty[i], median(zobrazene[i]),
                median(pripravene[i]));
  const double pridane = median(pripravene[1]) - median(pripravene[0]);
  std::printf("goal: 500 templates add under 500 ms: +%.1f ms: %s\n", pridane, pridane < 500 ? "holds" : "FAILS");
  const char* vzor = std::getenv("START_OKNA_POROVNANIE_MS");
  if (vzor && *vzor) {
    const double porovnanie = std::atof(vzor);
    std::printf("goal: ready faster than the peer program's window (%.1f ms, given): %s\n", porovnanie,
                median(pripravene[0]) < porovnanie ? "holds" : "FAILS");
  } else {
    std::printf("goal: ready faster than the peer program's window: not measured (no peer time given)\n");
  }
  return 0;
}
