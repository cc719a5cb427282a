// The designer in the real window under Xvfb, driven with the keyboard as a user does: a new
// text element and the typed text reach the template's file by themselves; a move made just
// before the window closes is on disk after it closed; Enter in the delete question presses the
// focused button; after typing into a field, a click on a box gives the keys to the element; the
// grid follows a new label height at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/okno.h"
#include "e2e/proces.h"
#include "lib/beh_uloh.h"
#include "lib/kontext.h"
#include "lib/subory_stranky.h"
#include "platforma/okno.h"
#include "platforma/spustac.h"
#include "platforma/tlaciarne_cups.h"
#include "program/obsluha_prikazov.h"

namespace {

using namespace okno_test;

class NavrhOkno : public Okno {
 protected:
  void klavesy(const std::vector<std::string>& mena) { okno_test::klavesy(displej, okno, mena); }
  void tab(int n) { klavesy(okno_test::tab(n)); }

  // Starts the program on a fresh data folder and waits for its window and first-run samples.
  void spusti(std::unique_ptr<Proces>& drumvesta) {
    displej = spusti_xvfb();
    ASSERT_FALSE(displej.empty()) << hlasenie_xvfb(xvfb.get(), koren);
    drumvesta = spusti_program(displej);
    ASSERT_TRUE(drumvesta->spusteny());
    tlacenka = subor_sablony("Tlačenka");
    ASSERT_FALSE(tlacenka.empty()) << chyby();
    okno = najdi_okno(displej);
    ASSERT_FALSE(okno.empty()) << chyby();
    // The page has drawn the design view once the samples are saved; give its first frame a moment.
    std::this_thread::sleep_for(500ms);
  }

  // From the page's start, Tab reaches: 3 tabs, 2 appearance and 2 language buttons, "+ New",
  // 3 buttons per template entry (2 samples), then the add button "Text".
  static constexpr int TAB_NA_TEXT = 3 + 2 + 2 + 1 + 3 * 2 + 1;
  // From "Text" to the new text element's text area: 4 more add buttons, undo, redo, 4 zoom
  // buttons, 2 check boxes, the panel's back button, X, Y and width.
  static constexpr int TAB_NA_TEXTAREU = 4 + 2 + 4 + 2 + 1 + 3 + 1;

  // With nothing selected the panel is the label's: after the toolbar's last check box come its
  // name, the size list, width, height, labels across, the gap across and the gap between labels.
  static constexpr int TAB_NA_MEDZERU_Y = TAB_NA_TEXT + 4 + 2 + 4 + 2 + 7;

  std::string displej, okno;
  fs::path tlacenka;
};

// A template's save follows its last edit by itself: with no further edit and before the window
// closes. How soon (the page waits 500 ms) is bench/ulozenie_okna's to measure; here the bound
// only ends the wait, with room for a machine busy with other windows.
constexpr auto NA_DISKU = 30s;

TEST_F(NavrhOkno, NovyTextSaPisanimUlozNaDiskHned) {
  std::unique_ptr<Proces> drumvesta;
  ASSERT_NO_FATAL_FAILURE(spusti(drumvesta));
  const std::string povodny = precitaj(tlacenka);

  tab(TAB_NA_TEXT);
  klavesy({"space"});
  EXPECT_TRUE(pockaj(NA_DISKU, [&] { return precitaj(tlacenka).contains("\"text\": \"New text\""); }))
      << precitaj(tlacenka).substr(0, 400);

  tab(TAB_NA_TEXTAREU);
  klavesy({"ctrl+a"});
  napis(displej, okno, "Okno zapisuje");
  EXPECT_TRUE(pockaj(NA_DISKU, [&] { return precitaj(tlacenka).contains("\"text\": \"Okno zapisuje\""); }))
      << precitaj(tlacenka).substr(0, 400);
  EXPECT_NE(precitaj(tlacenka), povodny);

  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
}

// WebKitGTK's number input would drop a decimal comma; the panel's number fields are text fields
// that read the first comma as the point, so "12,5" typed by a user is the number 12.5 on disk.
TEST_F(NavrhOkno, DesatinnaCiarkaVPoliEtiketyJeCisloNaDisku) {
  std::unique_ptr<Proces> drumvesta;
  ASSERT_NO_FATAL_FAILURE(spusti(drumvesta));
  auto medzera_y = [&] {
    const auto j = nlohmann::json::parse(precitaj(tlacenka), nullptr, false);
    return j.is_object() && j.contains("medzeraY") ? j["medzeraY"] : nlohmann::json();
  };
  ASSERT_EQ(medzera_y(), 3) << precitaj(tlacenka);

  tab(TAB_NA_MEDZERU_Y);
  klavesy({"ctrl+a"});
  napis(displej, okno, "12,5");
  klavesy({"Tab"});
  EXPECT_TRUE(pockaj(30s, [&] { return medzera_y() == 12.5; })) << precitaj(tlacenka);
  EXPECT_TRUE(medzera_y().is_number()) << "stored as typed, not as a number: " << medzera_y().dump();

  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
}

// The question before deleting a template opens with the focus on "No": Enter presses it and
// the template stays. Tab to yes and Enter delete the other template; once its file is in the
// bin, whatever the first answer did has long reached the disk.
TEST_F(NavrhOkno, EnterVOtazkePredZmazanimStlaciTlacidloSFokusom) {
  std::unique_ptr<Proces> drumvesta;
  ASSERT_NO_FATAL_FAILURE(spusti(drumvesta));
  const fs::path stitok = subor_sablony("Štítok 50×30");
  ASSERT_FALSE(stitok.empty());
  const fs::path kos = data / "kos";

  // From the page's start: 3 tabs, 2 appearance and 2 language buttons, "+ New", then each
  // entry's pick, duplicate and delete buttons ("Štítok 50×30" sorts first).
  constexpr int TAB_NA_ZMAZ_PRVEJ = 3 + 2 + 2 + 1 + 3;
  tab(TAB_NA_ZMAZ_PRVEJ);
  klavesy({"space", "Return"});
  // The dialog gone, the focus starts again at the page's start.
  tab(TAB_NA_ZMAZ_PRVEJ + 3);
  klavesy({"space", "Tab", "Return"});
  EXPECT_TRUE(pockaj(30s, [&] { return fs::exists(kos / tlacenka.filename()); })) << "Tab and Enter did not delete\n" << chyby();
  EXPECT_FALSE(fs::exists(tlacenka));
  EXPECT_TRUE(fs::exists(stitok)) << "Enter on No deleted the template";
  EXPECT_FALSE(fs::exists(kos / stitok.filename()));

  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
}

// The design view in the real shell, with the program's own command handler on the test's data
// folder and the program's own page, served with one change: a template's save waits an hour
// after its last edit instead of 500 ms. An edit then reaches the disk only through the flush
// before the window closes, however slowly the test goes. The shell runs in a child process: it
// takes a process's GTK and WebKit for good.
class NavrhSOdlozenymUlozenim : public NavrhOkno {
 protected:
  static constexpr std::string_view ODKLAD = "const ODKLAD_SABLONY = 500;";
  static constexpr std::string_view HODINA = "const ODKLAD_SABLONY = 3_600_000;";

  void TearDown() override {
    if (dieta_ > 0 && !skoncilo_) {
      ::kill(dieta_, SIGKILL);
      ::waitpid(dieta_, nullptr, 0);
    }
    NavrhOkno::TearDown();
  }

  // Starts the shell on the first run's data folder and waits for its window and samples.
  void spusti() {
    std::vector<std::pair<std::string, std::string>> subory;
    bool odlozene = false;
    for (const UlozenySubor& u : ulozene_subory()) {
      auto subor = nacitaj_subor_stranky(ulozene_subory(), u.cesta);
      ASSERT_TRUE(subor) << u.cesta << ": " << subor.error();
      if (u.cesta == "js/ukladanie.js" && subor->obsah.contains(ODKLAD)) {
        subor->obsah.replace(subor->obsah.find(ODKLAD), ODKLAD.size(), HODINA);
        odlozene = true;
      }
      subory.emplace_back(u.cesta, std::move(subor->obsah));
    }
    ASSERT_TRUE(odlozene) << "js/ukladanie.js no longer says " << ODKLAD;
    stranka_ = std::make_unique<SuboryStranky>(subory);
    ASSERT_TRUE(stranka_->ok());
    auto kontext = kontext_aplikacie();
    ASSERT_TRUE(kontext) << kontext.error();
    kontext->subory = stranka_->tabulka();

    displej = spusti_xvfb();
    ASSERT_FALSE(displej.empty()) << hlasenie_xvfb(xvfb.get(), koren);
    const auto prostredie =
        prostredie_programu(displej, {{"LANG", "C.UTF-8"}, {"LANGUAGE", std::nullopt}, {"LC_ALL", std::nullopt}});
    const fs::path chyby_programu = koren / "drumvesta.err";
    const fs::path priecinok = data;
    dieta_ = ::fork();
    ASSERT_GE(dieta_, 0);
    if (dieta_ == 0) {
      prostredie_dietata(prostredie, chyby_programu);
      // The services the program's own handler gets, but for the data folder: the test's.
      static auto tlaciarne = cups_tlaciarne();
      static auto spravca = spravca_suborov_desktopu();
      static SluzbyHostitela sluzby{.datovy_priecinok = [priecinok] { return priecinok; },
                                    .tlac = operacie_tlace(*tlaciarne),
                                    .spravca_suborov = *spravca,
                                    .beh = beh_procesu};
      auto kod = spusti_okno(*kontext, [](PoziadavkaStranky& p) { return obsluha_prikazov_obal(p, sluzby); });
      if (!kod) std::fprintf(stderr, "Drumvesta sa nepodarilo spustiť: %s\n", kod.error().c_str());
      ::_exit(kod ? *kod : 2);
    }
    tlacenka = subor_sablony("Tlačenka");
    ASSERT_FALSE(tlacenka.empty()) << chyby();
    okno = najdi_okno(displej);
    ASSERT_FALSE(okno.empty()) << chyby();
  }

  // Closes the window as a window manager does: the shell's exit code, -1 when it did not end
  // by itself within the limit.
  int zatvor(std::chrono::milliseconds limit = 30s) {
    if (!zatvor_okno(displej, std::stoul(okno))) return -1;
    int stav = 0;
    if (!pockaj(limit, [&] { return ::waitpid(dieta_, &stav, WNOHANG) == dieta_; })) return -1;
    skoncilo_ = true;
    return WIFEXITED(stav) ? WEXITSTATUS(stav) : -1;
  }

  // The label area between the side panels, below the toolbar, on a shot of the window.
  static std::string platno(const Snimka& s) {
    std::string v;
    if (s.sirka < 700) return v;
    for (int y = 190; y < s.vyska - 40; ++y) v.append(s.rgb, 3 * (static_cast<std::size_t>(y) * s.sirka + 270), 3 * (s.sirka - 640));
    return v;
  }

  // Presses keys and waits until the label area shows their effect and stands still: keys still
  // queued in WebKit could be overtaken by a close, which comes by another way.
  bool klavesy_s_ucinkom(const std::vector<std::string>& mena) {
    const std::string pred = platno(odfot_okno(displej, okno));
    if (pred.empty() || !okno_test::klavesy(displej, okno, mena)) return false;
    return pockaj_na_ustalenu_zmenu(pred, [&] { return platno(odfot_okno(displej, okno)); });
  }

  pid_t dieta_ = -1;
  bool skoncilo_ = false;
  std::unique_ptr<SuboryStranky> stranka_;
};

// Needs the shell to flush the page's pending saves before the window closes (the page offers
// __ulozCakajuce for it): the new element and its move, each shown on the label, are on disk
// after the window closed, and nothing of them before.
TEST_F(NavrhSOdlozenymUlozenim, PosunTesnePredZatvorenimJeNaDisku) {
  ASSERT_NO_FATAL_FAILURE(spusti());

  // From the page's start, a new text element; it is selected and the focus is on a button, so
  // Shift+Right moves it 5 mm.
  ASSERT_TRUE(klavesy_s_ucinkom([] {
    auto k = okno_test::tab(TAB_NA_TEXT);
    k.push_back("space");
    return k;
  }())) << "no new element on the label\n" << chyby();
  ASSERT_TRUE(klavesy_s_ucinkom({"shift+Right"})) << "the element did not move\n" << chyby();
  ASSERT_FALSE(precitaj(tlacenka).contains("\"text\": \"New text\"")) << "saved before the close";

  EXPECT_EQ(zatvor(), 0) << chyby();
  const std::string ulozene = precitaj(tlacenka);
  const auto novy = ulozene.find("\"text\": \"New text\"");
  ASSERT_NE(novy, std::string::npos) << ulozene.substr(0, 400);
  // The new element's members come in order: id, x 3 → 8 after the move.
  const auto zaciatok = ulozene.rfind("\"id\"", novy);
  EXPECT_NE(ulozene.substr(zaciatok, novy - zaciatok).find("\"x\": 8,"), std::string::npos)
      << ulozene.substr(zaciatok, novy - zaciatok);
}

// A label of two big black texts, A above B, with the grid off: their ink is the only neutral
// dark grey of the window, so a screenshot finds them.
class DvaTextyOkno : public Okno {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Okno::SetUp());
    auto text = [](const char* id, double y, const char* obsah) {
      return nlohmann::json{{"id", id}, {"typ", "text"}, {"x", 5}, {"y", y}, {"w", 60}, {"pismo", "Arial"},
                            {"velkost", 36}, {"tucne", true}, {"kurziva", false}, {"zarovnanie", "vlavo"},
                            {"riadkovanie", 1.15}, {"zmestit", false}, {"text", obsah}};
    };
    const nlohmann::json sablona = {{"id", "dva"}, {"nazov", "Dva texty"}, {"sirka", 100}, {"vyska", 50},
                                    {"stlpce", 1}, {"medzeraX", 2}, {"medzeraY", 3}, {"ukazka", nlohmann::json::object()},
                                    {"prvky", {text("a", 5, "AAAA"), text("b", 28, "BBBB")}}};
    const nlohmann::json nastavenia = {
        {"jazyk", "sk"}, {"mriezka", false}, {"aktivnyProfil", "p"}, {"poslednaSablona", "dva"},
        {"profily", {{{"id", "p"}, {"nazov", "Ovládač"}, {"tlaciaren", ""}, {"dpi", 203}, {"maxSirka", 104},
                      {"jazyk", "ovladac"}}}}};
    fs::create_directories(data / "sablony");
    std::ofstream(data / "sablony" / "dva.json") << sablona.dump(1);
    std::ofstream(data / "nastavenia.json") << nastavenia.dump(1);
  }

  // The centres of the ink's bands from top to bottom, left of the panel and below the toolbar.
  static std::vector<std::pair<int, int>> stredy_atramentu(const Snimka& s) {
    std::vector<std::pair<int, int>> stredy;
    int zaciatok = -1, x0 = s.sirka, x1 = -1;
    for (int y = 190; y < s.vyska - 60; ++y) {
      bool riadok = false;
      for (int x = 280; x < std::min(s.sirka - 380, s.sirka); ++x) {
        const std::uint32_t p = s.pixel(x, y);
        const int r = p >> 16, g = p >> 8 & 0xFF, b = p & 0xFF;
        if (r == g && g == b && r < 128) {
          riadok = true;
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
        }
      }
      if (riadok && zaciatok < 0) zaciatok = y;
      if (!riadok && zaciatok >= 0) {
        stredy.push_back({(x0 + x1) / 2, (zaciatok + y) / 2});
        zaciatok = -1, x0 = s.sirka, x1 = -1;
      }
    }
    return stredy;
  }

  // The right-hand panel's pixels (the rightmost 380 columns below the top bar).
  static std::string panel(const Snimka& s) {
    std::string v;
    if (s.sirka < 400) return v;
    for (int y = 80; y < s.vyska; ++y) v.append(s.rgb, 3 * (static_cast<std::size_t>(y) * s.sirka + s.sirka - 380), 3 * 380);
    return v;
  }

  // Clicks a box and waits until the panel shows another element and stands still: the page
  // redraws the panel after the click, and keys sent before that would land in the old one.
  bool klikni_na_box(const std::string& displej, const std::string& okno, int x, int y) {
    const std::string pred = panel(odfot_okno(displej, okno));
    klikni(displej, okno, x, y);
    return pockaj_na_ustalenu_zmenu(pred, [&] { return panel(odfot_okno(displej, okno)); });
  }

  // The saved template's elements as id → text and x; empty until the file reads.
  std::vector<std::tuple<std::string, std::string, double>> prvky() const {
    std::vector<std::tuple<std::string, std::string, double>> v;
    const auto j = nlohmann::json::parse(precitaj(data / "sablony" / "dva.json"), nullptr, false);
    if (!j.is_object() || !j.contains("prvky")) return v;
    for (const auto& p : j["prvky"]) v.emplace_back(p.value("id", ""), p.value("text", ""), p.value("x", 0.0));
    return v;
  }
};

using Prvky = std::vector<std::tuple<std::string, std::string, double>>;

// After typing into A's text, a click on B's box selects B and takes the focus out of the panel:
// Delete deletes B (it used to delete B's first letter, the focus having moved into B's text),
// one Ctrl+Z brings B back and leaves the typing; an arrow moves B.
TEST_F(DvaTextyOkno, KlikNaBoxPoPisaniDaKlavesyPrvku) {
  std::string displej, okno;
  std::unique_ptr<Proces> drumvesta;
  ASSERT_NO_FATAL_FAILURE(spusti_na_pripravenych_datach(displej, drumvesta, okno));
  std::vector<std::pair<int, int>> stredy;
  ASSERT_TRUE(pockaj(30s, [&] { return (stredy = stredy_atramentu(odfot_okno(displej, okno))).size() == 2; }))
      << stredy.size() << " bands of ink\n" << chyby();
  const auto [ax, ay] = stredy[0];
  const auto [bx, by] = stredy[1];

  // Each step: type into A's text at the caret's start, click B's box, press the keys; then
  // the file as it must end up.
  const struct {
    const char* pismeno;
    std::vector<std::string> klavesy;
    Prvky potom;
  } kroky[] = {
      {"X", {"Delete"}, {{"a", "XAAAA", 5}}},
      {"", {"ctrl+z"}, {{"a", "XAAAA", 5}, {"b", "BBBB", 5}}},
      {"Y", {"Right"}, {{"a", "YXAAAA", 5}, {"b", "BBBB", 5.5}}},
  };
  for (const auto& k : kroky) {
    SCOPED_TRACE(k.klavesy[0]);
    if (*k.pismeno) {
      // A click on A's box puts the keyboard's starting point there: the panel's back button,
      // X, Y, the width, then the text.
      ASSERT_TRUE(klikni_na_box(displej, okno, ax, ay)) << "A's panel did not show";
      okno_test::klavesy(displej, okno, tab(5));
      napis(displej, okno, k.pismeno);
      // WebKit queues keys apart from the pointer: on a loaded machine a click sent now could
      // overtake the letter. The letter is in A's text once the template saved it.
      const std::string text_a = std::get<1>(k.potom.front());
      ASSERT_TRUE(pockaj(30s, [&] {
        const auto v = prvky();
        return !v.empty() && std::get<1>(v.front()) == text_a;
      })) << "the letter did not reach A's text\n" << precitaj(data / "sablony" / "dva.json");
      ASSERT_TRUE(klikni_na_box(displej, okno, bx, by)) << "B's panel did not show";
    }
    okno_test::klavesy(displej, okno, k.klavesy);
    EXPECT_TRUE(pockaj(30s, [&] { return prvky() == k.potom; })) << precitaj(data / "sablony" / "dva.json");
  }
  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
}

// An empty 100 × 50 mm label with the grid on.
class MriezkaOkno : public Okno {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Okno::SetUp());
    const nlohmann::json sablona = {{"id", "prazdna"}, {"nazov", "Prázdna"}, {"sirka", 100}, {"vyska", 50},
                                    {"stlpce", 1}, {"medzeraX", 2}, {"medzeraY", 3},
                                    {"ukazka", nlohmann::json::object()}, {"prvky", nlohmann::json::array()}};
    const nlohmann::json nastavenia = {{"jazyk", "sk"}, {"mriezka", true}, {"poslednaSablona", "prazdna"}};
    fs::create_directories(data / "sablony");
    std::ofstream(data / "sablony" / "prazdna.json") << sablona.dump(1);
    std::ofstream(data / "nastavenia.json") << nastavenia.dump(1);
  }

  struct Etiketa {
    int hore = -1, dole = -1;     // the label's first and last row on the screen
    int vlavo = -1, vpravo = -1;  // its first and last column
    int posledna_ciara = -1;      // the last row the grid draws a line across
  };

  // The label in the middle column of the canvas area: white or grid blue, never the area's
  // green-grey; a grid row is one tinted blue across nearly the whole label.
  static Etiketa etiketa(const Snimka& s, int stlpec) {
    Etiketa e;
    auto ako_etiketa = [&](int x, int y) {
      const std::uint32_t p = s.pixel(x, y);
      const int r = p >> 16, g = p >> 8 & 0xFF, b = p & 0xFF;
      return r >= 100 && g >= r && b >= g;
    };
    for (int y = 190; y < s.vyska - 40; ++y) {
      if (ako_etiketa(stlpec, y)) {
        if (e.hore < 0) e.hore = y;
        e.dole = y;
      } else if (e.hore >= 0) {
        break;
      }
    }
    if (e.hore < 0) return e;
    e.vlavo = e.vpravo = stlpec;
    while (e.vlavo > 0 && ako_etiketa(e.vlavo - 1, e.hore + 1)) --e.vlavo;
    while (e.vpravo < s.sirka - 1 && ako_etiketa(e.vpravo + 1, e.hore + 1)) ++e.vpravo;
    for (int y = e.hore; y <= e.dole; ++y) {
      int modre = 0;
      for (int x = e.vlavo; x <= e.vpravo; ++x) {
        const std::uint32_t p = s.pixel(x, y);
        modre += static_cast<int>(p & 0xFF) > static_cast<int>(p >> 16) + 12;
      }
      if (modre * 10 > (e.vpravo - e.vlavo + 1) * 8) e.posledna_ciara = y;
    }
    return e;
  }
};

// WebKitGTK kept the grid at the old height when only the label grew: after typing 60 mm the
// grid's last line must lie within 2 mm of the label's bottom edge, as it does at 50 mm.
TEST_F(MriezkaOkno, MriezkaSledujeNovuVyskuHned) {
  std::string displej, okno;
  std::unique_ptr<Proces> drumvesta;
  ASSERT_NO_FATAL_FAILURE(spusti_na_pripravenych_datach(displej, drumvesta, okno));
  const auto [sirka, vyska] = rozmer_okna(displej, okno);
  ASSERT_GT(sirka, 0);
  // The canvas area is the middle column, between 262 px on the left and 352 px on the right.
  const int stlpec = (262 + sirka - 352) / 2;
  auto skontroluj = [&](double mm) {
    Etiketa e;
    const bool ok = pockaj(30s, [&] {
      e = etiketa(odfot_okno(displej, okno), stlpec);
      if (e.hore < 0 || e.posledna_ciara < 0) return false;
      // The label shows its new proportions (100 mm wide), and the grid reaches its bottom.
      const double px_na_mm = (e.vpravo - e.vlavo + 1) / 100.0;
      return std::abs((e.dole - e.hore + 1) / px_na_mm - mm) < 1.5 && e.dole - e.posledna_ciara <= 2 * px_na_mm;
    });
    EXPECT_TRUE(ok) << mm << " mm: label rows " << e.hore << "–" << e.dole << ", columns " << e.vlavo << "–" << e.vpravo
                    << ", last grid line at " << e.posledna_ciara;
  };
  skontroluj(50);
  // From the page's start: 3 tabs, 2 appearance and 2 language buttons, "+ Nová", the entry's 3
  // buttons, 5 add buttons, undo and redo, 4 zoom buttons, 2 check boxes, then the label panel's
  // name, size list, width and height.
  okno_test::klavesy(displej, okno, tab(3 + 2 + 2 + 1 + 3 + 5 + 2 + 4 + 2 + 4));
  okno_test::klavesy(displej, okno, {"ctrl+a"});
  napis(displej, okno, "60");
  skontroluj(60);
  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
}

}  // namespace
