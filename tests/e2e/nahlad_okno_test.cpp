// The design preview in the real window (WebKitGTK under Xvfb) below one screen pixel per printer
// dot: a 100 × 200 mm label of one-dot strokes at the fit zoom of a 1100 × 900 window (about
// 2.6 px/mm, a third of a pixel per dot at 203 dpi). The engine's own shrinking skipped whole dot
// rows and columns there; every stroke must show on the screen, wherever it falls between the
// pixels (each screen pixel holding at least half a dot is at most 213 grey).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/okno.h"
#include "e2e/proces.h"

namespace {

using namespace okno_test;
using Json = nlohmann::json;

constexpr int CIAR = 12;
// Vertical strokes 40 mm tall, 7.1 mm apart, and horizontal strokes 80 mm long, 4.1 mm apart:
// neither step is a whole number of screen pixels, so the strokes fall at every phase.
constexpr double ZVISLE_X = 8, ZVISLE_KROK = 7.1, ZVISLE_Y = 10, ZVISLE_DLZKA = 40;
constexpr double VODOROVNE_Y = 5, VODOROVNE_KROK = 4.1, VODOROVNE_X = 5, VODOROVNE_DLZKA = 80;

class NahladOkno : public Okno {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Okno::SetUp());
    Json prvky = Json::array();
    for (int i = 0; i < CIAR; ++i) {
      // a filled shape one dot wide (any width below a dot draws one dot), and a one-dot line
      prvky.push_back({{"id", "z" + std::to_string(i)}, {"typ", "tvar"}, {"tvar", "ramcek"}, {"vypln", true},
                       {"x", ZVISLE_X + ZVISLE_KROK * i}, {"y", ZVISLE_Y}, {"w", 0.01}, {"h", ZVISLE_DLZKA},
                       {"hrubka", 0.01}});
      prvky.push_back({{"id", "v" + std::to_string(i)}, {"typ", "tvar"}, {"tvar", "ciara"},
                       {"x", VODOROVNE_X}, {"y", VODOROVNE_Y + VODOROVNE_KROK * i}, {"w", VODOROVNE_DLZKA},
                       {"h", 0.01}, {"hrubka", 0.01}});
    }
    const Json sablona = {{"id", "ciary"}, {"nazov", "Čiary"}, {"sirka", 100}, {"vyska", 200},
                          {"stlpce", 1},   {"medzeraX", 2},    {"medzeraY", 3}, {"prvky", prvky},
                          {"ukazka", Json::object()}};
    const Json nastavenia = {
        {"jazyk", "sk"},
        {"mriezka", false},
        {"aktivnyProfil", "p"},
        {"poslednaSablona", "ciary"},
        {"profily",
         {{{"id", "p"}, {"nazov", "Ovládač"}, {"tlaciaren", ""}, {"dpi", 203}, {"maxSirka", 104},
           {"jazyk", "ovladac"}}}}};
    fs::create_directories(data / "sablony");
    std::ofstream(data / "sablony" / "ciary.json") << sablona.dump(1);
    std::ofstream(data / "nastavenia.json") << nastavenia.dump(1);
  }
};

// Ink on the label: a neutral grey darker than white (the page around the label is tinted).
bool atrament(const Snimka& s, int x, int y) {
  const std::uint32_t p = s.pixel(x, y);
  const std::uint32_t r = p >> 16, g = (p >> 8) & 0xff, b = p & 0xff;
  return r == g && g == b && r < 250;
}

// The strokes of the shot along one direction: groups of neighbouring columns (rows) holding an
// unbroken run of ink at least `dlzka` pixels long; answers each group's first column (row).
std::vector<int> tahy(const Snimka& s, bool zvisle, int dlzka) {
  const int n = zvisle ? s.sirka : s.vyska, m = zvisle ? s.vyska : s.sirka;
  std::vector<int> zaciatky;
  int predosly = -2;
  for (int i = 0; i < n; ++i) {
    int beh = 0, najdlhsi = 0;
    for (int j = 0; j < m; ++j) {
      beh = (zvisle ? atrament(s, i, j) : atrament(s, j, i)) ? beh + 1 : 0;
      najdlhsi = std::max(najdlhsi, beh);
    }
    if (najdlhsi < dlzka) continue;
    if (i != predosly + 1) zaciatky.push_back(i);
    predosly = i;
  }
  return zaciatky;
}

// The zoom read-out of the design view's toolbar ("70 %", alone on its line of the page's text);
// empty when the text holds none.
std::string zoom_stranky(const std::string& text) {
  std::smatch m;
  return std::regex_search(text, m, std::regex(R"((?:^|\n)(\d+ %)\n)")) ? m[1].str() : "";
}

std::string zoznam(const std::vector<int>& v) {
  std::string t;
  for (int x : v) t += std::to_string(x) + " ";
  return t;
}

TEST_F(NahladOkno, JednobodoveTahyOstavajuViditelnePodJednymPixelomNaBod) {
  std::string displej, okno;
  std::unique_ptr<Proces> drumvesta;
  ASSERT_NO_FATAL_FAILURE(spusti_na_pripravenych_datach(displej, drumvesta, okno));
  // The zoom at the window's first size; the preview is redrawn at the new size's fit zoom once the
  // read-out, written with the drawing, shows another.
  std::string zoom;
  ASSERT_TRUE(pockaj(30s, [&] { return !(zoom = zoom_stranky(text_stranky(displej, okno))).empty(); })) << chyby();
  ASSERT_EQ(nastroj({"/usr/bin/xdotool", "windowmove", "--sync", okno, "0", "0", "windowsize", "--sync", okno, "1100",
                     "900"},
                    displej)
                .kod,
            0);
  std::string novy_zoom;
  ASSERT_TRUE(pockaj(30s, [&] {
    novy_zoom = zoom_stranky(text_stranky(displej, okno));
    return !novy_zoom.empty() && novy_zoom != zoom;
  })) << "the zoom read " << novy_zoom << " after " << zoom << " at the first size\n" << chyby();
  // A press on the template column's empty part ends the selection the copying made (it tints
  // the label), and leaves the pointer away from the label: no box shows its hover outline. A shot
  // without the tint was painted after the press, so after the redraw.
  klikni(displej, okno, 120, 600);

  // Strokes of 40 mm are about 105 px on the screen, those of 80 mm about 210 px.
  std::vector<int> zvisle, vodorovne;
  const bool vsetky = pockaj(30s, [&] {
    const Snimka s = odfot_okno(displej, okno);
    if (s.sirka != 1100) return false;
    zvisle = tahy(s, true, 80);
    vodorovne = tahy(s, false, 150);
    return zvisle.size() == CIAR && vodorovne.size() == CIAR;
  });
  EXPECT_TRUE(vsetky) << "vertical strokes at x " << zoznam(zvisle) << "\nhorizontal strokes at y " << zoznam(vodorovne)
                      << "\n" << chyby();
  // Drawn at the zoom the read-out shows: the first and last strokes lie 11 steps apart at it, give
  // or take half a percent of that (the read-out is a whole percentage), a pixel (where each
  // stroke's first column falls) and a dot (strokes lie on dots): under 3 px. The first size's
  // zoom was 3 % more here, about 9 px more for the vertical strokes.
  if (vsetky) {
    const double px_na_mm = std::stoi(novy_zoom) / 100.0 * 96 / 25.4;
    EXPECT_NEAR(zvisle.back() - zvisle.front(), (CIAR - 1) * ZVISLE_KROK * px_na_mm, 3) << novy_zoom;
    EXPECT_NEAR(vodorovne.back() - vodorovne.front(), (CIAR - 1) * VODOROVNE_KROK * px_na_mm, 3) << novy_zoom;
  }
  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
}

}  // namespace
