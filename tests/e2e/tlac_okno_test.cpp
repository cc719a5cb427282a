// The print view in the real window under Xvfb, driven from the keyboard like a user, against
// the private cupsd: the first run's sample batch printed through CUPS's ZPL label driver and as
// a raw ZPL job, and the page image and the raw file saved into export/; the question before a
// print of many labels; a raw file of several requests joined whole, and a second one beside it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <thread>

#include "e2e/cups_testovaci.h"
#include "e2e/okno.h"
#include "e2e/proces.h"
#include "e2e/tlac_okna.h"
#include "e2e/zpl_grafika.h"
#include "tlac/png_na_bity.h"

namespace {

using namespace okno_test;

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

class TlacOkno : public Okno {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Okno::SetUp());
    fs::create_directories(data);
    std::ofstream(data / "nastavenia.json") << NASTAVENIA;
    ASSERT_EQ(cups.spusti("drumvesta-tlacokno"), "");
  }
  void TearDown() override {
    xvfb.reset();
    cups.zastav();
    Okno::TearDown();
  }

  // The program's own environment: this test's cupsd.
  std::map<std::string, std::optional<std::string>> na_cupse() const { return {{"CUPS_SERVER", cups.server().string()}}; }

  std::unique_ptr<Proces> spusti(const std::string& displej) {
    std::error_code e;
    nastavenia_pred_ = fs::last_write_time(data / "nastavenia.json", e);
    return spusti_program(displej, na_cupse());
  }

  // The window's id once it shows, the first run's templates are saved and the page has saved its
  // settings again, as every start does once its view is drawn: a later start finds the
  // templates at once, and keys sent before the page is ready are lost.
  std::string pockaj_na_okno(const std::string& displej, Proces& drumvesta) {
    const std::string okno = najdi_okno(displej, 60s, &drumvesta);
    pockaj(60s, [&] {
      std::error_code e;
      return (vzory_zapisane() && fs::last_write_time(data / "nastavenia.json", e) != nastavenia_pred_) ||
             !drumvesta.bezi();
    });
    return okno;
  }

  // Keys as a user types them into the window, with a pause for the page to answer.
  void klavesy(const std::string& displej, const std::string& okno, const std::vector<std::string>& mena) {
    okno_test::klavesy(displej, okno, mena, 150ms);
    std::this_thread::sleep_for(400ms);
  }

  // From the page's start, Tab reaches the design tab, then the print tab; back once it shows.
  void do_tlace(const std::string& displej, const std::string& okno) {
    klavesy(displej, okno, {"Tab", "Tab", "space"});
    pockaj(30s, [&] { return text_stranky(displej, okno).contains("Dávka na tlač"); });
  }

  // Once a print's job is in the queue, the page may still be sending: its print button,
  // disabled meanwhile, is no Tab stop, so a control further down the column is counted from it
  // only once the button shows its own caption again instead of the print's phase.
  bool pockaj_na_koniec_tlace(const std::string& displej, const std::string& okno) {
    return pockaj(60s, [&] {
      const std::string text = text_stranky(displej, okno);
      return !text.empty() && !text.contains("Pripravujem…") && !text.contains("Posielam do tlačiarne…");
    });
  }

  void stlac_v_stlpci(const std::string& displej, const std::string& okno, int kolkaty) {
    ASSERT_NO_FATAL_FAILURE(stlac_v_stlpci_tlace(displej, okno, kolkaty));
    std::this_thread::sleep_for(400ms);
  }

  // How many of the window's corners are darker on `s` than on `bez`, a shot without a question:
  // a question's veil washes the whole page dark, and the toasts keep to the bottom's middle.
  // -1 when a shot failed or the window changed size.
  static int zatemnene_rohy(const Snimka& s, const Snimka& bez) {
    if (s.sirka < 10 || s.vyska < 10 || s.sirka != bez.sirka || s.vyska != bez.vyska) return -1;
    auto jas = [](std::uint32_t p) { return int(p >> 16) + int(p >> 8 & 0xFF) + int(p & 0xFF); };
    int n = 0;
    for (const auto& [x, y] : {std::pair{4, 4}, std::pair{s.sirka - 5, 4}, std::pair{4, s.vyska - 5},
                               std::pair{s.sirka - 5, s.vyska - 5}})
      n += jas(s.pixel(x, y)) < jas(bez.pixel(x, y)) - 40;
    return n;
  }

  // Presses print on a batch that asks first and, once the question's veil shows, answers it with
  // `odpoved`. The veil must then go: a key the page never got would leave the question open.
  void odpovedz(const std::string& displej, const std::string& okno, const std::vector<std::string>& odpoved) {
    const Snimka bez = odfot_okno(displej, okno);
    ASSERT_GT(bez.sirka, 0) << "no shot of window " << okno;
    ASSERT_NO_FATAL_FAILURE(stlac_v_stlpci_tlace(displej, okno, 2));
    ASSERT_TRUE(pockaj(30s, [&] { return zatemnene_rohy(odfot_okno(displej, okno), bez) == 4; }))
        << "no question\n" << chyby();
    ASSERT_TRUE(okno_test::klavesy(displej, okno, odpoved, 150ms));
    ASSERT_TRUE(pockaj(30s, [&] { return zatemnene_rohy(odfot_okno(displej, okno), bez) == 0; }))
        << "the question stayed after " << odpoved.back();
  }

  CupsTestovaci cups;
  fs::file_time_type nastavenia_pred_{};  // the settings file as the last start found it
};

TEST_F(TlacOkno, VzorovaDavkaCezOvladacAjRawAExporty) {
  const std::string displej = spusti_xvfb();
  ASSERT_FALSE(displej.empty());
  const std::string datum = dnes();

  // The driver profile: print, then the page image.
  {
    auto drumvesta = spusti(displej);
    const std::string okno = pockaj_na_okno(displej, *drumvesta);
    ASSERT_FALSE(okno.empty()) << chyby();
    do_tlace(displej, okno);

    const int pred = cups.posledna("zebra");
    ASSERT_NO_FATAL_FAILURE(stlac_v_stlpci(displej, okno, 2));
    const auto uloha = cups.pockaj_na_ulohu("zebra", pred);
    ASSERT_TRUE(uloha) << "no job at the driver queue\n" << chyby();
    EXPECT_EQ(cups.nazov_poslednej("zebra"), "Drumvesta – Tlačenka");
    ASSERT_TRUE(pockaj_na_koniec_tlace(displej, okno)) << "the print did not end\n" << chyby();

    ASSERT_NO_FATAL_FAILURE(stlac_v_stlpci(displej, okno, 3));
    const fs::path png = data / "export" / ("Tlačenka-203dpi-" + datum + ".png");
    ASSERT_TRUE(pockaj(60s, [&] { return fs::exists(png); })) << "no page image " << png;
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
    EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
  }

  // The raw profile: print, then the raw file; both are the same bytes.
  {
    std::string nast = precitaj(data / "nastavenia.json");
    nast = std::regex_replace(nast, std::regex(R"("aktivnyProfil":\s*"pd")"), R"("aktivnyProfil": "pr")");
    std::ofstream(data / "nastavenia.json", std::ios::trunc) << nast;
    auto drumvesta = spusti(displej);
    const std::string okno = pockaj_na_okno(displej, *drumvesta);
    ASSERT_FALSE(okno.empty()) << chyby();
    do_tlace(displej, okno);
    const int pred = cups.posledna("surova");
    ASSERT_NO_FATAL_FAILURE(stlac_v_stlpci(displej, okno, 2));
    const auto uloha = cups.pockaj_na_ulohu("surova", pred);
    ASSERT_TRUE(uloha) << "no job at the raw queue\n" << chyby();
    EXPECT_EQ(cups.nazov_poslednej("surova"), "Drumvesta");
    ASSERT_TRUE(pockaj_na_koniec_tlace(displej, okno)) << "the print did not end\n" << chyby();

    ASSERT_NO_FATAL_FAILURE(stlac_v_stlpci(displej, okno, 4));
    const fs::path raw = data / "export" / ("tabrino-" + datum + ".zpl");
    ASSERT_TRUE(pockaj(60s, [&] { return fs::exists(raw) && fs::file_size(raw) > 0; })) << "no raw file " << raw;
    std::this_thread::sleep_for(500ms);
    const std::string subor = precitaj(raw);
    EXPECT_EQ(*uloha, subor);
    EXPECT_TRUE(subor.starts_with("~SD15\n^XA\n^CI28\n^PW")) << subor.substr(0, 40);
    EXPECT_NE(subor.find("^PQ10,0,1,Y\n^XZ\n"), std::string::npos);
    EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
  }
}

}  // namespace

// More than 10,000 labels: the print asks first. Escape and Enter (the focus on No, where the
// question puts it) print nothing; a raw export made afterwards is the sign that the page has
// handled both; Yes prints the whole count. A second raw export takes the next free name.
TEST_F(TlacOkno, VelaEtiketSaPytaAEnterNetlaci) {
  fs::create_directories(data / "sablony");
  std::ofstream(data / "sablony" / "velka.json") << sablona_s_textom("velka", 50, 30);
  std::ofstream(data / "nastavenia.json", std::ios::trunc) << nastavenia_davky({.dpi = 203}, "velka", 1, 10001);
  std::string displej, okno;
  std::unique_ptr<Proces> drumvesta;
  ASSERT_NO_FATAL_FAILURE(spusti_na_pripravenych_datach(displej, drumvesta, okno, na_cupse()));
  do_tlace(displej, okno);

  const std::size_t pred = cups.pocet_uloh("surova");
  for (const char* odpoved : {"Escape", "Return"}) ASSERT_NO_FATAL_FAILURE(odpovedz(displej, okno, {odpoved}));
  ASSERT_NO_FATAL_FAILURE(stlac_v_stlpci(displej, okno, 4));
  const fs::path raw = data / "export" / ("tabrino-" + dnes() + ".zpl");
  ASSERT_TRUE(pockaj(60s, [&] { return fs::exists(raw); })) << "no raw file " << raw << "\n" << chyby();
  EXPECT_EQ(cups.pocet_uloh("surova"), pred) << "Escape or Enter printed";
  EXPECT_NE(precitaj(raw).find("^PQ10001,0,1,Y\n"), std::string::npos);

  // Tab from No to Yes, Space: printed, every label.
  const int posledna = cups.posledna("surova");
  ASSERT_NO_FATAL_FAILURE(odpovedz(displej, okno, {"Tab", "space"}));
  const auto uloha = cups.pockaj_na_ulohu("surova", posledna);
  ASSERT_TRUE(uloha) << "no job after Yes\n" << chyby();
  EXPECT_EQ(*uloha, precitaj(raw));
  ASSERT_TRUE(pockaj_na_koniec_tlace(displej, okno)) << "the print did not end\n" << chyby();

  ASSERT_NO_FATAL_FAILURE(stlac_v_stlpci(displej, okno, 4));
  const fs::path druhy = data / "export" / ("tabrino-" + dnes() + " (2).zpl");
  ASSERT_TRUE(pockaj(60s, [&] { return fs::exists(druhy); })) << "no second raw file\n" << chyby();
  EXPECT_EQ(precitaj(druhy), precitaj(raw));
  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
}

// A raw file of several requests (9 labels of 200 × 150 mm at 600 dpi, 4.2 MB of ZPL each,
// 38 MB in all): the host joins the parts into a file that appears only whole, every label's
// block in it; nothing temporary stays.
TEST_F(TlacOkno, VelkyRawSuborCely) {
  constexpr int RIADKOV = 9;
  fs::create_directories(data / "sablony");
  std::ofstream(data / "sablony" / "velka.json") << sablona_s_textom("velka", 200, 150);
  std::ofstream(data / "nastavenia.json", std::ios::trunc) << nastavenia_davky({.dpi = 600}, "velka", RIADKOV);
  std::string displej, okno;
  std::unique_ptr<Proces> drumvesta;
  ASSERT_NO_FATAL_FAILURE(spusti_na_pripravenych_datach(displej, drumvesta, okno, na_cupse()));
  do_tlace(displej, okno);

  const fs::path raw = data / "export" / ("tabrino-" + dnes() + ".zpl");
  ASSERT_NO_FATAL_FAILURE(stlac_v_stlpci(displej, okno, 4));
  ASSERT_TRUE(pockaj(120s, [&] { return fs::exists(raw) || !drumvesta->bezi(); })) << "no raw file\n" << chyby();

  const std::string subor = precitaj(raw);
  ASSERT_GT(subor.size(), 2u * 16 * 1024 * 1024);  // three parts at least
  // One label's block: the darkness line, one format with its graphic field, one copy.
  const std::size_t blok = subor.find("^XZ\n") + 4;
  ASSERT_EQ(subor.size(), blok * RIADKOV);
  const std::string prvy = subor.substr(0, blok);
  EXPECT_TRUE(prvy.starts_with("~SD15\n^XA\n^CI28\n^PW4724\n")) << prvy.substr(0, 60);
  EXPECT_NE(prvy.find("^PQ1,0,1,Y\n"), std::string::npos);
  EXPECT_NE(prvy.find_first_not_of("0", prvy.find("^GFA")), std::string::npos);
  for (int i = 1; i < RIADKOV; ++i) ASSERT_EQ(subor.compare(i * blok, blok, prvy), 0) << "block " << i;
  std::vector<std::string> zvysky;
  for (const auto& s : fs::directory_iterator(data / "export"))
    if (s.path() != raw) zvysky.push_back(s.path().filename().string());
  EXPECT_EQ(zvysky, std::vector<std::string>{});
  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
}
