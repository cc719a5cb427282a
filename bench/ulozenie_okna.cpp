// A template's save in the real window under a private Xvfb: from the keys that change a text to
// the template's file holding it, watched from outside. Not a test: it prints figures and a
// verdict per goal. Run it through tools/bench-ulozenie.
//
//   ulozenie_okna PROGRAM [rounds]     (10 rounds)
//
// The first run's samples, driven with the keyboard as the window tests do: "Text" adds an
// element to "Tlačenka", Tab reaches its text area; then each round selects the text and types a
// new one, timed from the moment xdotool has sent the last key until the file (read every 2 ms)
// holds that text. The page saves a template 500 ms after its last change.
// Goal: every save on disk within 2 s of its keys.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/ovladanie_okna.h"
#include "e2e/proces.h"
#include "e2e/xvfb.h"

namespace {

namespace fs = std::filesystem;
using namespace okno_test;
using Hodiny = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr double CIEL_MS = 2000;

// From the page's start, Tab reaches: 3 tabs, 2 appearance and 2 language buttons, "+ New",
// 3 buttons per template entry (2 samples), then the add button "Text".
constexpr int TAB_NA_TEXT = 3 + 2 + 2 + 1 + 3 * 2 + 1;
// From "Text" to the new text element's text area: 4 more add buttons, undo, redo, 4 zoom
// buttons, 2 check boxes, the panel's back button, X, Y and width.
constexpr int TAB_NA_TEXTAREU = 4 + 2 + 4 + 2 + 1 + 3 + 1;

double ms(Hodiny::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentil(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p / 100 * static_cast<double>(v.size())))];
}

// The first run's template file named `nazov` once both samples are written.
std::optional<fs::path> subor_sablony(const fs::path& data, const std::string& nazov) {
  std::error_code ec;
  std::optional<fs::path> najdeny;
  int pocet = 0;
  for (const auto& s : fs::directory_iterator(data / "sablony", ec)) {
    if (s.path().extension() != ".json") continue;
    ++pocet;
    if (precitaj(s.path()).contains("\"nazov\": \"" + nazov + "\"")) najdeny = s.path();
  }
  return pocet == 2 ? najdeny : std::nullopt;
}

// Waits until the file holds `co`: the time since `od`, nothing when it did not within 30 s.
std::optional<double> na_disku(const fs::path& subor, const std::string& co, Hodiny::time_point od) {
  while (Hodiny::now() - od < 30s) {
    if (precitaj(subor).contains(co)) return ms(Hodiny::now() - od);
    std::this_thread::sleep_for(2ms);
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ulozenie_okna PROGRAM [rounds]; run tools/bench-ulozenie\n");
    return 2;
  }
  const int kola = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  const auto [koren, program] = priprav_koren_okna("drumvesta-ulozenie-okna", argv[1]);
  const fs::path data = koren / "program" / "Tabrino-data";

  std::unique_ptr<Proces> xvfb;
  const std::string displej = spusti_xvfb(xvfb, koren);
  if (displej.empty()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  int kod = 0;
  std::vector<double> casy;
  {
    Proces p({program.string()}, prostredie_okna(koren, displej), koren / "drumvesta");
    std::optional<fs::path> sablona;
    std::string okno;
    pockaj(60s, [&] {
      sablona = subor_sablony(data, "Tlačenka");
      if (sablona && okno.empty()) okno = okno_s_titulom(displej, "Drumvesta");
      return (sablona && !okno.empty()) || !p.bezi();
    });
    // The page has drawn the design view once the samples are saved; its first frame a moment later.
    std::this_thread::sleep_for(500ms);
    if (!sablona || okno.empty() ||
        !klavesy(displej, okno, tab(TAB_NA_TEXT)) || !klavesy(displej, okno, {"space"}) ||
        !na_disku(*sablona, "\"text\": \"New text\"", Hodiny::now())) {
      std::fprintf(stderr, "the window did not add a text element\n%s", precitaj(koren / "drumvesta.err").c_str());
      kod = 1;
    } else {
      klavesy(displej, okno, tab(TAB_NA_TEXTAREU));
      for (int kolo = 0; kolo < kola; ++kolo) {
        const std::string text = "Kolo " + std::to_string(kolo + 1);
        klavesy(displej, okno, {"ctrl+a"});
        napis(displej, okno, text);
        const auto poslane = Hodiny::now();
        const auto cas = na_disku(*sablona, "\"text\": \"" + text + "\"", poslane);
        if (!cas) {
          std::fprintf(stderr, "round %d: \"%s\" not on disk within 30 s\n", kolo + 1, text.c_str());
          kod = 1;
          break;
        }
        casy.push_back(*cas);
      }
    }
    if (!okno.empty()) zatvor_okno(displej, std::stoul(okno));
    p.pockaj_na_koniec(30s);
  }
  xvfb.reset();
  fs::remove_all(koren);
  if (kod) return kod;

  const double najdlhsi = percentil(casy, 100);
  std::printf("Template save under Xvfb, %zu rounds (ms from the last key sent to the file holding the text)\n",
              casy.size());
  std::printf("  median %.0f   p90 %.0f   slowest %.0f   (the page saves 500 ms after the last change)\n",
              percentil(casy, 50), percentil(casy, 90), najdlhsi);
  std::printf("goal: every save on disk within %.0f ms of its keys: %s\n", CIEL_MS, najdlhsi < CIEL_MS ? "holds" : "FAILS");
  return 0;
}
