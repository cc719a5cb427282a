// Typing in the real window under a private Xvfb (software OpenGL: Mesa's llvmpipe), watched
// from outside: a keystroke to the field's pixels changed on screen, the CPU the window uses
// while it waits with a field focused, and a switch of views. Not a test: it prints figures and
// a verdict per goal. Run it through tools/bench-pisanie.
//
//   pisanie_okna PROGRAM FLOOR [keystrokes]     (FLOOR: bench/pisanie_podlaha; 40 keystrokes)
//
// Everything runs twice: with WebKit's rendering as the program chooses it, and with the
// engine's compositor forced (WEBKIT_FORCE_COMPOSITING_MODE=1) for comparison. Each time:
// - the floor: one plain <input> in a bare WebKitWebView of the window's size, started with the
//   same environment and choosing its rasterizer as the window does (bench/pisanie_podlaha);
// - the window with a batch of 1,000 rows of a 100 × 60 mm template with three variables, and
//   with the first run's sample template in 3 rows (one variable);
// - in both, the print tab, a click on row 1's number cell, Tab to row 2's first variable
//   field (found on screen as the change the focus makes), a click in the field to select its
//   row as a user would, End: the caret at the end of the text;
// - keystrokes: a wide letter, then BackSpace, in turn; each sent with XTest right after the clock
//   is read, its time the first read of the field's pixels (XGetImage, every half millisecond)
//   that differs in 4 columns or more (the caret's blink changes one or two), and the window
//   left to settle (no change and the process tree nearly idle for 0.5 s) before the next;
// - with the 1,000 rows: the CPU of the program and every process under it over 5 s with the
//   field focused, once settled; then a click on Design, Settings and Print in turn, each one's
//   CPU from the click until the window settles, and when its pixels last changed.
// Goals: keystroke median under 30 ms, p90 under 50 ms, median and p90 within 2× the floor's;
// idle under 5 % of one CPU; each switch under 0.5 CPU-seconds.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/proces.h"
#include "e2e/xvfb.h"
#include "data_davky.h"
#include "procesy_okna.h"

namespace {

namespace fs = std::filesystem;
using Hodiny = std::chrono::steady_clock;
using namespace std::chrono_literals;
using json = nlohmann::json;

constexpr double CIEL_MEDIAN_MS = 30;
constexpr double CIEL_P90_MS = 50;
constexpr double CIEL_NASOBOK_PODLAHY = 2;
constexpr double CIEL_NECINNOST = 0.05;  // of one CPU
constexpr double CIEL_PREPNUTIE_S = 0.5;

constexpr auto TICHO = 500ms;          // no change and the tree nearly idle this long: settled
constexpr double TICHO_CPU = 0.25;     // "nearly idle": of one CPU over that time
constexpr auto KROK_POKOJA = 50ms;     // how often the whole window is looked at while settling
constexpr auto KROK_UDERU = 500us;     // how often the field is read after a keystroke
constexpr int STLPCE_ZMENY = 4;        // changed columns that are more than the caret's blink
constexpr auto NECINNOST = 5s;
// Letters wide enough that typing or erasing one changes more columns than the caret's blink.
constexpr std::string_view PISMENA = "mwoaenuhdbpqgkxzcvs";
constexpr int RIADKOV = 1000;

// Where the page's controls are, in the window of 1380 × 880 the program opens: the top bar's
// tabs from the window's centre, and row 1's number cell in the print view.
constexpr int Y_KARIET = 38;
constexpr int X_NAVRH = -144, X_TLAC = -66, X_NASTAVENIA = 30;
constexpr int X_CISLA_RIADKU_1 = 46, Y_CISLA_RIADKU_1 = 248;
// The floor's input (CSS pixels of bench/pisanie_podlaha's page).
constexpr int X_PODLAHY = 20, Y_PODLAHY = 20, SIRKA_PODLAHY = 150;

double ms(Hodiny::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void zapis(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << text;
}

const char* verdikt(bool plati) { return plati ? "HOLDS" : "FAILS"; }

// ---- Data --------------------------------------------------------------------------------------

const json SABLONA = json::parse(SABLONA_DAVKY);

// One line, so the page's own save (indented) tells that it is ready.
std::string nastavenia_davky(int riadkov) {
  json davka = json::array();
  for (int i = 0; i < riadkov; ++i)
    davka.push_back({{"sablonaId", "b"},
                     {"pocet", 1},
                     {"premenne", {{"nazov", "Výrobok " + std::to_string(i)}, {"sarza", "S" + std::to_string(i)}, {"ean", ean(i)}}}});
  json profil = {{"id", "p"},         {"nazov", "Bench"},  {"vyrobca", "zebra"}, {"tlaciaren", "surova"},
                 {"dpi", 203},        {"maxSirka", 104},   {"posunX", 0},        {"posunY", 0},
                 {"tmavost", 15},     {"otocit", false},   {"jazyk", "zpl"},     {"nastavitPapier", true}};
  return json{{"jazyk", "sk"},        {"vzhlad", "klasika"}, {"profily", json::array({profil})},
              {"aktivnyProfil", "p"}, {"poslednaSablona", "b"}, {"davka", davka}}
      .dump();
}

// The distinct {names} a template's elements use, in the order the print view lists them for a row.
std::vector<std::string> premenne(const json& sablona) {
  std::vector<std::string> mena;
  for (const auto& p : sablona.value("prvky", json::array()))
    for (const char* pole : {"text", "predpona", "pripona", "hodnota"})
      if (p.contains(pole) && p[pole].is_string()) {
        const std::string text = p[pole];
        // A name is what stands between "{" and the next "}" with no brace in between.
        for (auto od = text.find('{'); od != std::string::npos; od = text.find('{', od)) {
          const auto po = text.find_first_of("{}", od + 1);
          if (po == std::string::npos) break;
          if (text[po] == '}' && po > od + 1) {
            const std::string meno = text.substr(od + 1, po - od - 1);
            if (std::find(mena.begin(), mena.end(), meno) == mena.end()) mena.push_back(meno);
          }
          od = text[po] == '}' ? po + 1 : po;
        }
      }
  return mena;
}

// A data folder's files: path under the folder → content.
using Subory = std::map<std::string, std::string>;

void napln(const fs::path& data, const Subory& subory) {
  fs::remove_all(data);
  fs::create_directories(data / "sablony");
  for (const auto& [cesta, obsah] : subory) zapis(data / cesta, obsah);
}

// ---- The window's pixels -----------------------------------------------------------------------

struct Oblast {
  int x = 0, y = 0, w = 0, h = 0;
};

struct Obraz {
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
};

std::optional<Obraz> zachyt(Display* d, Window okno, Oblast o) {
  XImage* im = ::XGetImage(d, okno, o.x, o.y, static_cast<unsigned>(o.w), static_cast<unsigned>(o.h), AllPlanes, ZPixmap);
  if (!im) return std::nullopt;
  Obraz obraz{o.w, o.h, std::vector<std::uint32_t>(static_cast<std::size_t>(o.w) * o.h)};
  if (im->bits_per_pixel == 32) {
    for (int y = 0; y < o.h; ++y) {
      const auto* riadok = reinterpret_cast<const std::uint32_t*>(im->data + static_cast<std::ptrdiff_t>(y) * im->bytes_per_line);
      for (int x = 0; x < o.w; ++x) obraz.px[static_cast<std::size_t>(y) * o.w + x] = riadok[x] & 0xffffff;
    }
  } else {
    for (int y = 0; y < o.h; ++y)
      for (int x = 0; x < o.w; ++x) obraz.px[static_cast<std::size_t>(y) * o.w + x] = XGetPixel(im, x, y) & 0xffffff;
  }
  XDestroyImage(im);
  return obraz;
}

// In how many columns two images of one place differ.
int zmenene_stlpce(const Obraz& a, const Obraz& b) {
  if (a.w != b.w || a.h != b.h) return a.w;
  int n = 0;
  for (int x = 0; x < a.w; ++x)
    for (int y = 0; y < a.h; ++y)
      if (a.px[static_cast<std::size_t>(y) * a.w + x] != b.px[static_cast<std::size_t>(y) * a.w + x]) {
        ++n;
        break;
      }
  return n;
}

double podiel_zmeny(const Obraz& a, const Obraz& b) {
  if (a.px.size() != b.px.size() || a.px.empty()) return 1;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.px.size(); ++i) n += a.px[i] != b.px[i];
  return static_cast<double>(n) / static_cast<double>(a.px.size());
}

// The bounding box of the largest connected patch of change (blocks of 4 × 4 px, touching at
// edges or corners): the ring and selection a focused field gains, apart from a scroll bar
// showing or a corner redrawn elsewhere.
std::optional<Oblast> najvacsia_zmena(const Obraz& a, const Obraz& b) {
  constexpr int B = 4;
  const int bw = (a.w + B - 1) / B, bh = (a.h + B - 1) / B;
  std::vector<int> pocet(static_cast<std::size_t>(bw) * bh, 0);
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x)
      if (a.px[static_cast<std::size_t>(y) * a.w + x] != b.px[static_cast<std::size_t>(y) * a.w + x])
        ++pocet[static_cast<std::size_t>(y / B) * bw + x / B];
  std::vector<char> videne(pocet.size(), 0);
  std::optional<Oblast> najvacsia;
  int najviac = 0;
  for (std::size_t s = 0; s < pocet.size(); ++s) {
    if (!pocet[s] || videne[s]) continue;
    int spolu = 0, x0 = bw, y0 = bh, x1 = -1, y1 = -1;
    std::vector<std::size_t> zasobnik{s};
    videne[s] = 1;
    while (!zasobnik.empty()) {
      const std::size_t i = zasobnik.back();
      zasobnik.pop_back();
      const int x = static_cast<int>(i) % bw, y = static_cast<int>(i) / bw;
      spolu += pocet[i];
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= bw || ny >= bh) continue;
          const std::size_t j = static_cast<std::size_t>(ny) * bw + nx;
          if (pocet[j] && !videne[j]) {
            videne[j] = 1;
            zasobnik.push_back(j);
          }
        }
    }
    if (spolu > najviac) {
      najviac = spolu;
      najvacsia = Oblast{x0 * B, y0 * B, std::min(a.w, (x1 + 1) * B) - x0 * B, std::min(a.h, (y1 + 1) * B) - y0 * B};
    }
  }
  return najvacsia;
}

// ---- Figures -----------------------------------------------------------------------------------

struct Rozdelenie {
  double median = 0, p90 = 0, max = 0;
};

Rozdelenie rozdelenie(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  const auto p90 = static_cast<std::size_t>(std::ceil(0.9 * static_cast<double>(v.size()))) - 1;
  return {v[v.size() / 2], v[p90], v.back()};
}

struct Pisanie {
  std::string nazov;
  std::vector<double> uderov;  // ms each
  Rozdelenie r() const { return rozdelenie(uderov); }
};

struct Prepnutie {
  std::string kam;
  double cpu_s = 0, posledna_zmena_ms = 0;
};

struct Rezim {
  std::string nazov;
  std::map<std::string, std::optional<std::string>> prostredie;
  std::string prostredie_okna, prostredie_podlahy;  // the web process's rendering switches, as seen
  Pisanie podlaha, davka, vzorky;
  double necinnost = -1;  // of one CPU
  std::vector<std::pair<std::string, double>> vlakna;  // the idle window's busiest threads, CPU-s
  std::vector<Prepnutie> prepnutia;
};

// ---- Driving one window ------------------------------------------------------------------------

// What a settled window cost and when it last changed.
struct Pokoj {
  bool dosiahnuty = false;
  bool zmenene = false;                  // anything beyond the caret changed meanwhile
  Hodiny::time_point posledna_zmena;     // or the start
  long long tiky = 0;                    // the tree's CPU ticks when the stillness began
};

class Ovladac {
 public:
  Ovladac(std::string displej, Proces& proces) : displej_(std::move(displej)), proces_(proces) {}
  ~Ovladac() {
    if (d_) ::XCloseDisplay(d_);
  }

  // Finds the visible window titled `titul`; "" or what went wrong.
  std::string najdi(const std::string& titul, std::chrono::milliseconds limit = 60s) {
    std::string id;
    if (!pockaj(limit, [&] {
          const auto v = xdotool({"search", "--onlyvisible", "--name", "^" + titul + "$"});
          if (v.kod == 0) id = v.vystup.substr(0, v.vystup.find('\n'));
          return !id.empty() || !proces_.bezi();
        }) ||
        id.empty())
      return "the window \"" + titul + "\" never showed";
    okno_ = std::stoul(id);
    d_ = ::XOpenDisplay(displej_.c_str());
    if (!d_) return "no X display";
    XWindowAttributes a{};
    if (!::XGetWindowAttributes(d_, okno_, &a)) return "the window cannot be read";
    sirka_ = a.width;
    vyska_ = a.height;
    return "";
  }

  int sirka() const { return sirka_; }
  unsigned long okno() const { return okno_; }
  std::optional<Obraz> cele() { return zachyt(d_, okno_, {0, 0, sirka_, vyska_}); }
  std::optional<Obraz> cast(Oblast o) { return zachyt(d_, okno_, o); }

  // The program and every process under it now (WebKit starts its processes as the page loads).
  std::vector<pid_t> strom() const { return ::strom(proces_.pid()); }

  VysledokProcesu xdotool(std::vector<std::string> a) {
    a.insert(a.begin(), "/usr/bin/xdotool");
    return spusti_proces(a, {{"DISPLAY", displej_}}, 20s);
  }
  void klik(int x, int y) {
    xdotool({"mousemove", "--window", std::to_string(okno_), std::to_string(x), std::to_string(y), "click", "1"});
  }
  void klavesy(std::vector<std::string> k) {
    std::vector<std::string> a{"windowfocus", "--sync", std::to_string(okno_), "key", "--delay", "60"};
    a.insert(a.end(), k.begin(), k.end());
    xdotool(a);
  }

  // Waits until the window has not changed beyond the caret's blink, and the tree has stayed
  // nearly idle, for TICHO.
  // `pred`: the window as it was before what it waits for (a switch may be drawn before the
  // first look here); without it, the window as it is now.
  Pokoj pockaj_na_pokoj(const std::vector<pid_t>& procesy, std::chrono::milliseconds limit = 60s,
                        std::optional<Obraz> pred = std::nullopt) {
    Pokoj p;
    struct Vzorka {
      Hodiny::time_point t;
      long long tiky;
    };
    std::vector<Vzorka> vzorky;
    const auto zaciatok = Hodiny::now();
    p.posledna_zmena = zaciatok;
    if (!pred) pred = cele();
    const long long tiky_ticha = static_cast<long long>(TICHO_CPU * std::chrono::duration<double>(TICHO).count() *
                                                        static_cast<double>(::sysconf(_SC_CLK_TCK)));
    while (Hodiny::now() - zaciatok < limit) {
      std::this_thread::sleep_for(KROK_POKOJA);
      const auto teraz = Hodiny::now();
      const long long tiky = tiky_stromu(procesy);
      auto obraz = cele();
      if (!obraz || !pred) return p;
      if (zmenene_stlpce(*pred, *obraz) >= STLPCE_ZMENY) {
        p.posledna_zmena = teraz;
        p.zmenene = true;
      }
      pred = std::move(obraz);
      vzorky.push_back({teraz, tiky});
      if (teraz - p.posledna_zmena < TICHO) continue;
      // The sample at the stillness' start.
      const auto od = std::find_if(vzorky.begin(), vzorky.end(), [&](const Vzorka& v) { return teraz - v.t <= TICHO; });
      if (od == vzorky.end() || tiky - od->tiky > tiky_ticha) continue;
      p.dosiahnuty = true;
      p.tiky = od->tiky;
      return p;
    }
    return p;
  }

  // One key through XTest: ms from sending it to the first read of `pole` that differs beyond
  // the caret's blink; none when nothing showed within 5 s.
  std::optional<double> uder(KeySym klaves, Oblast pole) {
    const KeyCode kod = ::XKeysymToKeycode(d_, klaves);
    const auto pred = cast(pole);
    if (!pred || !kod) return std::nullopt;
    const auto t0 = Hodiny::now();
    ::XTestFakeKeyEvent(d_, kod, True, CurrentTime);
    ::XTestFakeKeyEvent(d_, kod, False, CurrentTime);
    ::XFlush(d_);
    while (Hodiny::now() - t0 < 5s) {
      const auto obraz = cast(pole);
      const auto teraz = Hodiny::now();
      if (obraz && zmenene_stlpce(*pred, *obraz) >= STLPCE_ZMENY) return ms(teraz - t0);
      std::this_thread::sleep_for(KROK_UDERU);
    }
    return std::nullopt;
  }

  // `kolko` keystrokes into the focused field, a letter and BackSpace in turn, each from a
  // settled window; "" or what went wrong.
  std::string pis(Pisanie& p, Oblast pole, int kolko) {
    for (int i = 0; i < kolko; ++i) {
      const auto procesy = strom();
      if (!pockaj_na_pokoj(procesy).dosiahnuty) return "the window never settled before keystroke " + std::to_string(i + 1);
      const KeySym k = i % 2 ? XK_BackSpace : static_cast<KeySym>(PISMENA[(i / 2) % PISMENA.size()]);
      const auto t = uder(k, pole);
      if (!t) return "keystroke " + std::to_string(i + 1) + " never showed in the field";
      p.uderov.push_back(*t);
    }
    return "";
  }

 private:
  std::string displej_;
  Proces& proces_;
  Display* d_ = nullptr;
  unsigned long okno_ = 0;
  int sirka_ = 0, vyska_ = 0;
};

// The rendering switches the page's web process runs with, as its environment shows them.
std::string prepinace_stranky(const std::vector<pid_t>& procesy) {
  for (pid_t pid : procesy) {
    const std::string cesta = "/proc/" + std::to_string(pid);
    if (!citaj_odkaz(cesta + "/exe").ends_with("/WebKitWebProcess")) continue;
    const std::string env = precitaj(cesta + "/environ");
    std::string prepinace;
    for (std::size_t od = 0, po; od < env.size(); od = po + 1) {
      po = env.find('\0', od);
      if (po == std::string::npos) po = env.size();
      const std::string p = env.substr(od, po - od);
      if (p.starts_with("WEBKIT_") || p.starts_with("LIBGL_") || p.starts_with("GALLIUM_"))
        prepinace += (prepinace.empty() ? "" : " ") + p;
    }
    return prepinace.empty() ? "no WEBKIT_ switches" : prepinace;
  }
  return "no web process found";
}

class Beh {
 public:
  Beh(fs::path koren, fs::path program, fs::path podlaha, std::string displej, int uderov)
      : koren_(std::move(koren)), program_(std::move(program)), podlaha_(std::move(podlaha)),
        data_(program_.parent_path() / "Tabrino-data"), displej_(std::move(displej)), uderov_(uderov) {}

  // The first run's files: its sample templates, its batch row made three. "" or what went wrong.
  std::string priprav_vzorky() {
    fs::remove_all(data_);
    Proces p({program_.string()}, prostredie({}), koren_ / "drumvesta");
    Ovladac o(displej_, p);
    if (auto e = o.najdi("Drumvesta"); !e.empty()) return "first run: " + e;
    const fs::path nast = data_ / "nastavenia.json";
    const auto sablony = [&] {
      std::error_code e;
      int n = 0;
      for (const auto& s : fs::directory_iterator(data_ / "sablony", e)) n += s.path().extension() == ".json";
      return n;
    };
    if (!pockaj(60s, [&] { return sablony() >= 2 && fs::exists(nast); })) return "the first run wrote no samples";
    o.pockaj_na_pokoj(o.strom());
    zatvor_okno(displej_, o.okno());
    if (p.pockaj_na_koniec(30s) != 0) return "the first run did not end";

    json n = json::parse(precitaj(nast), nullptr, false);
    if (n.is_discarded() || !n.contains("davka") || n["davka"].empty()) return "the first run's settings hold no batch row";
    const json riadok = n["davka"][0];
    n["davka"] = json::array({riadok, riadok, riadok});
    vzorky_.clear();
    vzorky_["nastavenia.json"] = n.dump();
    for (const auto& s : fs::directory_iterator(data_ / "sablony"))
      vzorky_["sablony/" + s.path().filename().string()] = precitaj(s.path());
    const std::string id = riadok.value("sablonaId", "");
    const json sablona = json::parse(vzorky_["sablony/" + id + ".json"], nullptr, false);
    if (sablona.is_discarded()) return "the first run's batch row names no template it wrote";
    premenne_vzorky_ = premenne(sablona);
    nazov_vzorky_ = sablona.value("nazov", id);
    return premenne_vzorky_.empty() ? "the sample template has no variable to type into" : "";
  }

  // "" or what went wrong.
  std::string spusti(Rezim& r) {
    rezim_ = &r;
    if (auto e = davka(r); !e.empty()) return "1,000 rows: " + e;
    if (auto e = vzorky(r); !e.empty()) return "3 sample rows: " + e;
    if (auto e = podlaha(r); !e.empty()) return "floor: " + e;
    return "";
  }

 private:
  std::vector<std::string> prostredie(const std::map<std::string, std::optional<std::string>>& rezim) {
    std::map<std::string, std::optional<std::string>> ine{
        {"LANG", "C.UTF-8"},
        {"GSETTINGS_BACKEND", "memory"},
        // The run's own choice only: none of the engine's switches from the caller's shell.
        {"WEBKIT_FORCE_COMPOSITING_MODE", std::nullopt},
        {"WEBKIT_DISABLE_COMPOSITING_MODE", std::nullopt},
        {"WEBKIT_SKIA_ENABLE_CPU_RENDERING", std::nullopt}};
    for (const auto& [k, v] : rezim) ine[k] = v;
    return prostredie_okna(koren_, displej_, ine);
  }

  // Starts the program on `subory`, opens the print view and focuses row 2's first variable
  // field, its caret at the end; then `dalej`. "" or what went wrong.
  template <typename F>
  std::string v_okne(const Subory& subory, std::size_t premennych_riadku, Pisanie& pisanie, F dalej) {
    napln(data_, subory);
    Proces p({program_.string()}, prostredie(rezim_->prostredie), koren_ / "drumvesta");
    Ovladac o(displej_, p);
    std::string chyba = o.najdi("Drumvesta");
    if (chyba.empty()) chyba = pripravene_pole(o, subory, premennych_riadku, pisanie);
    if (chyba.empty()) chyba = dalej(o);
    if (!chyba.empty()) {
      // What the screen showed when it went wrong, kept for a look.
      const fs::path snimka = fs::temp_directory_path() / "pisanie-okna.png";
      spusti_proces({"/usr/bin/import", "-window", "root", snimka.string()}, {{"DISPLAY", displej_}}, 20s);
      chyba += " (screen: " + snimka.string() + ")\n" + precitaj(koren_ / "drumvesta.err");
    }
    if (o.okno()) zatvor_okno(displej_, o.okno());
    p.pockaj_na_koniec(30s);
    return chyba;
  }

  std::string pripravene_pole(Ovladac& o, const Subory& subory, std::size_t premennych_riadku, Pisanie& pisanie) {
    const fs::path nast = data_ / "nastavenia.json";
    if (!pockaj(60s, [&] { return precitaj(nast) != subory.at("nastavenia.json"); })) return "the page never got ready";
    if (!o.pockaj_na_pokoj(o.strom()).dosiahnuty) return "the window never settled after its start";
    rezim_->prostredie_okna = prepinace_stranky(o.strom());

    const auto pred = o.cele();
    o.klik(o.sirka() / 2 + X_TLAC, Y_KARIET);
    if (!o.pockaj_na_pokoj(o.strom()).dosiahnuty) return "the print view never settled";
    const auto tlac = o.cele();
    if (!pred || !tlac || podiel_zmeny(*pred, *tlac) < 0.2) return "the print tab is no longer where the benchmark clicks";

    // Row 1's number cell takes no focus, so Tab starts from there: row 1's template, count,
    // variables and remove button, then row 2's template, count and first variable.
    o.klik(X_CISLA_RIADKU_1, Y_CISLA_RIADKU_1);
    o.pockaj_na_pokoj(o.strom());
    const auto bez_fokusu = o.cele();
    o.klavesy(std::vector<std::string>(premennych_riadku + 6, "Tab"));
    o.pockaj_na_pokoj(o.strom());
    const auto s_fokusom = o.cele();
    if (!bez_fokusu || !s_fokusom) return "the window cannot be read";
    const auto pole = najvacsia_zmena(*bez_fokusu, *s_fokusom);
    if (!pole || pole->w < 80 || pole->w > 400 || pole->h < 20 || pole->h > 80)
      return "row 2's variable field is no longer where Tab from row 1's number cell reaches";
    // A user's click selects the row; the caret goes to the end.
    o.klik(pole->x + pole->w - 10, pole->y + pole->h / 2);
    o.klavesy({"End"});
    return o.pis(pisanie, *pole, uderov_);
  }

  std::string davka(Rezim& r) {
    r.davka.nazov = "1,000-row batch, row 2's {nazov}";
    const Subory subory{{"nastavenia.json", nastavenia_davky(RIADKOV)}, {"sablony/b.json", SABLONA.dump()}};
    return v_okne(subory, premenne(SABLONA).size(), r.davka, [&](Ovladac& o) -> std::string {
      // Idle with the field focused.
      auto procesy = o.strom();
      if (!o.pockaj_na_pokoj(procesy).dosiahnuty) return "the window never settled after typing";
      const long long t0 = tiky_stromu(procesy);
      const auto v0 = tiky_vlakien(procesy);
      const auto h0 = Hodiny::now();
      std::this_thread::sleep_for(NECINNOST);
      const long long t1 = tiky_stromu(procesy);
      const auto v1 = tiky_vlakien(procesy);
      r.necinnost = sekundy_tikov(t1 - t0) / std::chrono::duration<double>(Hodiny::now() - h0).count();
      for (const auto& [meno, tiky] : v1) {
        const auto pred = v0.find(meno);
        const long long rozdiel = tiky - (pred == v0.end() ? 0 : pred->second);
        if (rozdiel > 0) r.vlakna.push_back({meno, sekundy_tikov(rozdiel)});
      }
      std::sort(r.vlakna.begin(), r.vlakna.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
      if (r.vlakna.size() > 4) r.vlakna.resize(4);

      // The views in turn, each from a settled window.
      constexpr std::pair<const char*, int> KARTY[] = {{"Design", X_NAVRH}, {"Settings", X_NASTAVENIA}, {"Print", X_TLAC}};
      for (const auto& [kam, x] : KARTY) {
        procesy = o.strom();
        const long long pred = tiky_stromu(procesy);
        auto obraz = o.cele();
        const auto klik = Hodiny::now();
        o.klik(o.sirka() / 2 + x, Y_KARIET);
        const Pokoj p = o.pockaj_na_pokoj(procesy, 60s, std::move(obraz));
        if (!p.dosiahnuty) return std::string("the switch to ") + kam + " never settled";
        if (!p.zmenene) return std::string("the ") + kam + " tab is no longer where the benchmark clicks";
        r.prepnutia.push_back({kam, sekundy_tikov(p.tiky - pred), ms(p.posledna_zmena - klik)});
      }
      return "";
    });
  }

  std::string vzorky(Rezim& r) {
    r.vzorky.nazov = "3 rows of the sample \"" + nazov_vzorky_ + "\", row 2's {" + premenne_vzorky_.front() + "}";
    return v_okne(vzorky_, premenne_vzorky_.size(), r.vzorky, [](Ovladac&) { return std::string(); });
  }

  // The floor, in a window of the program's size.
  std::string podlaha(Rezim& r) {
    r.podlaha.nazov = "floor: one <input> in a bare WebKitWebView";
    Proces p({podlaha_.string(), "1380", "880"}, prostredie(rezim_->prostredie), koren_ / "podlaha");
    Ovladac o(displej_, p);
    std::string chyba = o.najdi("Drumvesta floor");
    if (chyba.empty() && !o.pockaj_na_pokoj(o.strom()).dosiahnuty) chyba = "the window never settled after its start";
    if (chyba.empty()) {
      r.prostredie_podlahy = prepinace_stranky(o.strom());
      o.klik(X_PODLAHY + SIRKA_PODLAHY - 10, Y_PODLAHY + 8);
      o.klavesy({"End"});
      // The input with room for its focus ring.
      chyba = o.pis(r.podlaha, {X_PODLAHY - 6, Y_PODLAHY - 6, SIRKA_PODLAHY + 12, 40}, uderov_);
    }
    if (!chyba.empty()) chyba += "\n" + precitaj(koren_ / "podlaha.err");
    if (o.okno()) zatvor_okno(displej_, o.okno());
    p.pockaj_na_koniec(30s);
    return chyba;
  }

  fs::path koren_, program_, podlaha_, data_;
  std::string displej_;
  int uderov_;
  Rezim* rezim_ = nullptr;
  Subory vzorky_;
  std::vector<std::string> premenne_vzorky_;
  std::string nazov_vzorky_;
};

void vypis_pisanie(const Pisanie& p, const Pisanie* podlaha) {
  const Rozdelenie r = p.r();
  std::printf("  %s: keystroke to pixels median %.1f ms, p90 %.1f ms, max %.1f ms (%zu keystrokes)\n", p.nazov.c_str(),
              r.median, r.p90, r.max, p.uderov.size());
  if (!podlaha) return;
  const Rozdelenie f = podlaha->r();
  std::printf("    goal median < %.0f ms: %s\n", CIEL_MEDIAN_MS, verdikt(r.median < CIEL_MEDIAN_MS));
  std::printf("    goal p90 < %.0f ms: %s\n", CIEL_P90_MS, verdikt(r.p90 < CIEL_P90_MS));
  const bool plati = r.median <= CIEL_NASOBOK_PODLAHY * f.median && r.p90 <= CIEL_NASOBOK_PODLAHY * f.p90;
  std::printf("    goal within %.0f x the floor (median %.1f x, p90 %.1f x): %s\n", CIEL_NASOBOK_PODLAHY,
              f.median > 0 ? r.median / f.median : 0, f.p90 > 0 ? r.p90 / f.p90 : 0, verdikt(plati));
}

void vypis(const Rezim& r) {
  std::printf("\n%s\n", r.nazov.c_str());
  std::printf("  the window's web process: %s\n  the floor's web process:  %s%s\n", r.prostredie_okna.c_str(),
              r.prostredie_podlahy.c_str(),
              r.prostredie_okna == r.prostredie_podlahy ? "" : "  (NOT the same: the floor does not compare like with like)");
  vypis_pisanie(r.podlaha, nullptr);
  vypis_pisanie(r.davka, &r.podlaha);
  vypis_pisanie(r.vzorky, &r.podlaha);
  std::printf("  idle with row 2's field focused in the 1,000-row batch: %.1f %% of one CPU over %.0f s; busiest threads:",
              100 * r.necinnost, std::chrono::duration<double>(NECINNOST).count());
  for (const auto& [meno, s] : r.vlakna) std::printf(" %s %.2f s;", meno.c_str(), s);
  std::printf("\n    goal < %.0f %% of one CPU: %s\n", 100 * CIEL_NECINNOST, verdikt(r.necinnost < CIEL_NECINNOST));
  for (const auto& p : r.prepnutia) {
    std::printf("  switch to %s: %.2f CPU-s, pixels last changed %.0f ms after the click\n", p.kam.c_str(), p.cpu_s,
                p.posledna_zmena_ms);
    std::printf("    goal < %.1f CPU-s: %s\n", CIEL_PREPNUTIE_S, verdikt(p.cpu_s < CIEL_PREPNUTIE_S));
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: pisanie_okna PROGRAM FLOOR [keystrokes]; run tools/bench-pisanie\n");
    return 2;
  }
  const int uderov = argc > 3 ? std::max(2, std::atoi(argv[3])) : 40;
  const auto [koren, program] = priprav_koren_okna("drumvesta-pisanie-okna", argv[1]);
  std::unique_ptr<Proces> xvfb;
  const std::string displej = spusti_xvfb(xvfb, koren);
  if (displej.empty()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  std::printf("Typing in the real window (WebKitGTK under Xvfb, software OpenGL), watched from outside: XTest key to the "
              "field's pixels changed (XGetImage), %d keystrokes a case, a letter and BackSpace in turn\n",
              uderov);
  std::fflush(stdout);

  Beh beh(koren, program, argv[2], displej, uderov);
  std::vector<Rezim> rezimy(2);
  rezimy[0].nazov = "As the program chooses";
  rezimy[1].nazov = "The engine's compositor (WEBKIT_FORCE_COMPOSITING_MODE=1), for comparison";
  rezimy[1].prostredie = {{"WEBKIT_FORCE_COMPOSITING_MODE", "1"}};
  int kod = 0;
  if (const std::string e = beh.priprav_vzorky(); !e.empty()) {
    std::fprintf(stderr, "%s\n", e.c_str());
    kod = 1;
  }
  for (auto& r : rezimy) {
    if (kod) break;
    if (const std::string e = beh.spusti(r); !e.empty()) {
      std::fprintf(stderr, "%s: %s\n", r.nazov.c_str(), e.c_str());
      kod = 1;
      break;
    }
    vypis(r);
  }
  xvfb.reset();
  fs::remove_all(koren);
  return kod;
}
