// The fonts the designer offers, printed by the real window's engine (WebKitGTK under Xvfb): a
// label with one row per offered family, each row a run of "I" and a run of "W", saved as the
// page image from the print view like a user does, then read dot by dot. Every family prints ink
// in real letter shapes (a run of W is much wider than a run of I, where missing glyphs would
// draw equal boxes or nothing), and the two monospaced families print as monospaced faces, so
// the engine took the installed face each family maps to rather than one fallback for all.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "e2e/okno.h"
#include "e2e/proces.h"
#include "tlac/png_na_bity.h"

namespace {

using namespace okno_test;
using Json = nlohmann::json;

struct Pismo {
  const char* meno;
  bool pevna_sirka;
};
// Every family of the designer's list (render.js PISMA).
constexpr std::array<Pismo, 12> PISMA{{{"Arial", false},
                                       {"Arial Narrow", false},
                                       {"Segoe UI", false},
                                       {"Calibri", false},
                                       {"Verdana", false},
                                       {"Tahoma", false},
                                       {"Trebuchet MS", false},
                                       {"Georgia", false},
                                       {"Times New Roman", false},
                                       {"Courier New", true},
                                       {"Consolas", true},
                                       {"Impact", false}}};

constexpr int DPI = 203;
constexpr double RIADOK_MM = 7, HORE_MM = 3, I_X_MM = 2, W_X_MM = 50, KONIEC_MM = 98;

Json text(const std::string& id, double x, double y, const std::string& pismo, const std::string& obsah) {
  return {{"id", id},       {"typ", "text"},     {"x", x},           {"y", y},
          {"w", 46},        {"text", obsah},     {"pismo", pismo},   {"velkost", 12},
          {"tucne", false}, {"kurziva", false},  {"zarovnanie", "vlavo"}, {"riadkovanie", 1.15},
          {"zmestit", false}};
}

class PismaOkno : public Okno {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Okno::SetUp());
    Json prvky = Json::array();
    for (std::size_t i = 0; i < PISMA.size(); ++i) {
      const double y = HORE_MM + RIADOK_MM * static_cast<double>(i);
      prvky.push_back(text("i" + std::to_string(i), I_X_MM, y, PISMA[i].meno, "IIIIIIII"));
      prvky.push_back(text("w" + std::to_string(i), W_X_MM, y, PISMA[i].meno, "WWWWWWWW"));
    }
    const Json sablona = {{"id", "pisma"}, {"nazov", "Pisma"}, {"sirka", 100}, {"vyska", 90},
                          {"stlpce", 1},   {"medzeraX", 2},    {"medzeraY", 3}, {"prvky", prvky},
                          {"ukazka", Json::object()}};
    const Json nastavenia = {
        {"jazyk", "sk"},
        {"aktivnyProfil", "p"},
        {"poslednaSablona", "pisma"},
        {"davka", {{{"sablonaId", "pisma"}, {"pocet", 1}, {"premenne", Json::object()}}}},
        {"profily",
         {{{"id", "p"}, {"nazov", "Ovládač"}, {"vyrobca", "zebra"}, {"tlaciaren", ""}, {"dpi", DPI},
           {"maxSirka", 104}, {"posunX", 0}, {"posunY", 0}, {"tmavost", 15}, {"otocit", false},
           {"jazyk", "ovladac"}, {"nastavitPapier", true}}}}};
    fs::create_directories(data / "sablony");
    std::ofstream(data / "sablony" / "pisma.json") << sablona.dump(1);
    std::ofstream(data / "nastavenia.json") << nastavenia.dump(1);
  }
};

// A rectangle of the page (in dots): the span from its first to its last column holding a black
// dot, and the number of black dots.
struct Atrament {
  int rozpatie = 0;
  std::size_t bodov = 0;
};
Atrament atrament(const std::vector<std::uint8_t>& bity, std::size_t sirka, int x0, int x1, int y0, int y1) {
  const std::size_t riadok = (sirka + 7) / 8;
  Atrament a;
  int prvy = -1, posledny = -1;
  for (int x = x0; x < x1; ++x) {
    bool cierny_stlpec = false;
    for (int y = y0; y < y1; ++y) {
      if ((bity[static_cast<std::size_t>(y) * riadok + static_cast<std::size_t>(x) / 8] >> (7 - x % 8)) & 1) {
        ++a.bodov;
        cierny_stlpec = true;
      }
    }
    if (!cierny_stlpec) continue;
    if (prvy < 0) prvy = x;
    posledny = x;
  }
  a.rozpatie = prvy < 0 ? 0 : posledny - prvy + 1;
  return a;
}

int bodov(double mm) { return static_cast<int>(mm * DPI / 25.4); }

TEST_F(PismaOkno, PonukanePismaTlaciaSkutocnymiTvarmi) {
  std::string displej, okno;
  std::unique_ptr<Proces> drumvesta;
  ASSERT_NO_FATAL_FAILURE(spusti_na_pripravenych_datach(displej, drumvesta, okno));
  std::this_thread::sleep_for(1s);

  // The print tab, then the page image of the batch's one row.
  klavesy(displej, okno, {"Tab", "Tab", "space"}, 150ms);
  ASSERT_TRUE(pockaj(60s, [&] { return text_stranky(displej, okno).contains("Dávka na tlač"); }))
      << "no print view\n" << chyby();
  ASSERT_NO_FATAL_FAILURE(stlac_v_stlpci_tlace(displej, okno, 3));
  fs::path png;
  ASSERT_TRUE(pockaj(60s, [&] {
    std::error_code e;
    for (const auto& s : fs::directory_iterator(data / "export", e))
      if (s.path().extension() == ".png" && s.path().filename().string().starts_with("Pisma-")) png = s.path();
    return !png.empty();
  })) << "no page image\n" << chyby();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();

  const auto obrazok = dekoduj_png(png.string());
  ASSERT_TRUE(obrazok) << obrazok.error();
  ASSERT_EQ(obrazok->sirka, static_cast<std::uint32_t>(bodov(100)));
  const auto bity = png_na_bity(*obrazok);
  for (std::size_t i = 0; i < PISMA.size(); ++i) {
    SCOPED_TRACE(PISMA[i].meno);
    const double y = HORE_MM + RIADOK_MM * static_cast<double>(i);
    const int y0 = bodov(y), y1 = bodov(y + RIADOK_MM - 0.5);
    const auto ii = atrament(bity, obrazok->sirka, bodov(I_X_MM), bodov(W_X_MM - 1), y0, y1);
    const auto ww = atrament(bity, obrazok->sirka, bodov(W_X_MM), bodov(KONIEC_MM), y0, y1);
    // Ink in both runs: the letters printed, not blank.
    EXPECT_GT(ii.bodov, 100u);
    EXPECT_GT(ww.bodov, 300u);
    // Real shapes: a W holds more ink than an I (a monospaced I has wide serifs; a proportional
    // one is a bare stem); eight equal boxes would not.
    EXPECT_GT(ww.bodov * 10, ii.bodov * (PISMA[i].pevna_sirka ? 13 : 20)) << ii.bodov << " vs " << ww.bodov;
    const double pomer = static_cast<double>(ii.rozpatie) / ww.rozpatie;
    if (PISMA[i].pevna_sirka) {
      EXPECT_GT(pomer, 0.8) << "a monospaced face: I as wide as W";
    } else {
      EXPECT_LT(pomer, 0.6) << "a proportional face: I narrower than W";
    }
  }
}

}  // namespace
