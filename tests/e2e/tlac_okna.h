#pragma once
// A print batch in the real window against the private cupsd: the template, profile and batch a
// test prepares, the print started as a user starts it, and what the page then says of the rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/cups_testovaci.h"
#include "e2e/okno.h"
#include "e2e/proces.h"
#include "e2e/rele_cups.h"

namespace okno_test {

// A template `id` of w × h mm holding one text.
inline std::string sablona_s_textom(const std::string& id, int w, int h) {
  return R"({"id": ")" + id + R"(", "nazov": ")" + id + R"(", "sirka": )" + std::to_string(w) + R"(, "vyska": )" +
         std::to_string(h) +
         R"(, "stlpce": 1, "prvky": [{"id": "t", "typ": "text", "x": 5, "y": 5, "w": 90, "text": "Drumvesta", "velkost": 40}]})";
}

// The batch's one profile: its queue, resolution and language ("ovladac": through the queue's driver).
struct ProfilTlace {
  std::string tlaciaren = "surova";
  int dpi = 203;
  std::string jazyk = "zpl";
};

// Settings with profile `p` active and a batch of `riadkov` rows of template `sablona`, each of
// `pocet` labels.
inline std::string nastavenia_davky(const ProfilTlace& p, const std::string& sablona, int riadkov, long pocet = 1) {
  std::string davka;
  for (int i = 0; i < riadkov; ++i)
    davka += std::string(i ? "," : "") + R"({"sablonaId": ")" + sablona + R"(", "pocet": )" + std::to_string(pocet) + "}";
  return R"({"jazyk": "sk", "aktivnyProfil": "pr", "poslednaSablona": ")" + sablona + R"(", "profily": [
 {"id": "pr", "nazov": "Tlač", "vyrobca": "zebra", "tlaciaren": ")" + p.tlaciaren + R"(", "dpi": )" +
         std::to_string(p.dpi) + R"(, "maxSirka": 999,
  "posunX": 0, "posunY": 0, "tmavost": 15, "otocit": false, "jazyk": ")" + p.jazyk + R"(", "nastavitPapier": true}],
 "davka": [)" + davka + "]}";
}

// The row numbers of "1–3, 5".
inline std::set<int> riadky_z_textu(const std::string& text) {
  std::set<int> r;
  const std::regex cast(R"((\d+)(?:–(\d+))?)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), cast); it != std::sregex_iterator(); ++it) {
    const int od = std::stoi((*it)[1]), po = (*it)[2].matched ? std::stoi((*it)[2]) : od;
    for (int i = od; i <= po; ++i) r.insert(i);
  }
  return r;
}

// Labels in one job's ZPL: a format (^XA) each, but for the one with which CUPS's driver ends
// each page to delete its graphic again (^ID).
inline std::size_t etikety_v_zpl(const std::string& zpl) {
  const auto pocet = [&](std::string_view co) {
    std::size_t n = 0;
    for (std::size_t i = zpl.find(co); i != std::string::npos; i = zpl.find(co, i + 1)) ++n;
    return n;
  };
  return pocet("^XA") - pocet("^ID");
}

// Labels in the jobs captured so far in a queue's folder.
inline std::size_t etikety_zpl(const CupsTestovaci& cups, const std::string& priecinok) {
  std::size_t n = 0;
  for (const auto& [id, cesta] : cups.ulohy(priecinok)) n += etikety_v_zpl(precitaj(cesta));
  return n;
}

// What the page's text says of a print that ended: sent whole, or stopped with a code, and the
// rows by the sentence that names them (the notice and the stop's dialog use the same ones): printed,
// still waiting in the queue, cancelled or aborted there, not known to have printed, not sent.
struct OznamTlace {
  std::optional<int> odoslane_etikiet;  // "Odoslané do tlačiarne: N etikiet"
  std::optional<int> kod;               // a stop's "(chyba N: …)"
  std::optional<int> zastavena_pri;     // "Tlač sa zastavila pri riadku N: …", rows having gone before
  bool neiste = false;                  // sent without a stop, but not every row is sure to print
  std::set<int> vytlacene, cakajuce, zrusene, nezname, neposlane;
  std::set<int> odoslane;  // printed or waiting: every row that went to the printer
};

inline OznamTlace oznam_tlace(const std::string& text) {
  OznamTlace o;
  std::smatch m;
  if (std::regex_search(text, m, std::regex(R"(Odoslané do tlačiarne: (\d+) etikiet)"))) o.odoslane_etikiet = std::stoi(m[1]);
  if (std::regex_search(text, m, std::regex(R"(\(chyba (\d+)[:)])"))) o.kod = std::stoi(m[1]);
  if (std::regex_search(text, m, std::regex(R"(Tlač sa zastavila pri riadku (\d+):)")))
    o.zastavena_pri = std::stoi(m[1]);
  o.neiste = text.contains("no nie všetky riadky sa isto vytlačia");
  const auto riadky = [&](const char* veta) {
    return std::regex_search(text, m, std::regex(veta)) ? riadky_z_textu(m[1].str()) : std::set<int>{};
  };
  o.vytlacene = riadky(R"(Riad(?:ky|ok) ([0-9–, ]+) sa už vytlačil)");
  o.cakajuce = riadky(R"(Riad(?:ky|ok) ([0-9–, ]+) ešte čak)");
  o.zrusene = riadky(R"(Riad(?:ky|ok) ([0-9–, ]+) v spooleri zrušili alebo prerušili)");
  o.nezname = riadky(R"(O riadk(?:och|u) ([0-9–, ]+) nie je známe, či sa vytlačil)");
  o.neposlane = riadky(R"(Riad(?:ky|ok) ([0-9–, ]+) sa do tlačiarne neposlal)");
  o.odoslane = o.vytlacene;
  o.odoslane.insert(o.cakajuce.begin(), o.cakajuce.end());
  return o;
}

inline std::set<int> cisla(const std::vector<UlohaCups>& ulohy) {
  std::set<int> r;
  for (const UlohaCups& u : ulohy) r.insert(u.id);
  return r;
}

// Jobs whole in the queue and not yet printed (a paused queue's are pending).
inline std::size_t cakajuce(const CupsTestovaci& cups, const std::string& front) {
  const auto ulohy = cups.ulohy_ipp(front, "not-completed");
  return static_cast<std::size_t>(std::ranges::count_if(ulohy, [](const UlohaCups& u) { return !u.prichadza; }));
}

// Rows od to po; none when po < od.
inline std::set<int> riadky(int od, int po) {
  std::set<int> r;
  for (int i = od; i <= po; ++i) r.insert(i);
  return r;
}

// Rows 1 to n, each once.
inline bool od_jedna(const std::set<int>& riadky) {
  return !riadky.empty() && *riadky.begin() == 1 && *riadky.rbegin() == static_cast<int>(riadky.size());
}

// The end of the page's text, where the notices stand, for a failure's message.
inline std::string koniec_textu(const std::string& text) {
  return text.substr(text.size() > 1500 ? text.size() - 1500 : 0);
}

// Every row of a batch of `riadkov` (each making a job) named exactly once, whatever it is named;
// the rows not sent are the batch's last, as its requests go in the order of the rows.
inline void kazdy_riadok_raz(const OznamTlace& o, int riadkov, const std::string& text) {
  std::size_t spolu = 0;
  std::set<int> vsetky, ine;
  for (const std::set<int>* s : {&o.vytlacene, &o.cakajuce, &o.zrusene, &o.nezname, &o.neposlane}) {
    spolu += s->size();
    vsetky.insert(s->begin(), s->end());
    if (s != &o.neposlane) ine.insert(s->begin(), s->end());
  }
  EXPECT_EQ(spolu, vsetky.size()) << "a row named twice\n" << koniec_textu(text);
  EXPECT_TRUE(od_jedna(vsetky) && vsetky.size() == static_cast<std::size_t>(riadkov))
      << "not every row of " << riadkov << " named\n" << koniec_textu(text);
  if (!o.neposlane.empty() && !ine.empty()) {
    EXPECT_GT(*o.neposlane.begin(), *ine.rbegin()) << "a row not sent before one that went\n" << koniec_textu(text);
  }
}

// A batch stopped after its first jobs were taken opens with the first row named neither printed
// nor waiting: the failing job's first row (refused, cancelled or aborted, or gone), or the first
// row not sent when the program itself stopped.
inline void zastavena_pri_riadku(const OznamTlace& o, const std::string& text) {
  std::set<int> nevyriesene = o.zrusene;
  nevyriesene.insert(o.nezname.begin(), o.nezname.end());
  nevyriesene.insert(o.neposlane.begin(), o.neposlane.end());
  if (o.neiste || nevyriesene.empty()) {
    EXPECT_FALSE(o.zastavena_pri) << koniec_textu(text);
    return;
  }
  // A row printed, waiting, cancelled or not known is a job the spooler took. (Not known is also
  // said of the rows of a batch's first request when it failed with a job the server may have
  // made; nothing was taken then, and no row is named as the stop: no test here meets that.)
  if (o.odoslane.empty() && o.zrusene.empty() && o.nezname.empty() && !o.zastavena_pri) return;
  ASSERT_TRUE(o.zastavena_pri) << "no row the batch stopped at\n" << koniec_textu(text);
  EXPECT_EQ(*o.zastavena_pri, *nevyriesene.begin()) << koniec_textu(text);
}

// The window with a private cupsd and the data a test prepares for one batch.
class DavkaVOkne : public Okno {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Okno::SetUp());
    fs::create_directories(data / "sablony");
    ASSERT_EQ(cups.spusti("drumvesta-davka"), "");
  }
  void TearDown() override {
    xvfb.reset();
    rele.reset();
    cups.zastav();
    Okno::TearDown();
  }

  // The batch of `riadkov` rows of `kopii` labels of a template of w × h mm, through profile `p`.
  void priprav(const ProfilTlace& p, int sirka, int vyska, int riadkov, long kopii = 1) {
    std::ofstream(data / "sablony" / "etiketa.json") << sablona_s_textom("etiketa", sirka, vyska);
    std::ofstream(data / "nastavenia.json") << nastavenia_davky(p, "etiketa", riadkov, kopii);
  }

  // A relay in front of this test's cupsd, for the program started after it (spusti_tlac).
  ReleCups& rele_pred_cups() {
    rele = std::make_unique<ReleCups>(cups.priecinok() / "rele.sock", cups.server());
    return *rele;
  }

  // Starts the program on the prepared data and this test's cupsd (through the relay, if there
  // is one), opens the print view once it shows its batch, and presses Print.
  void spusti_tlac(std::string& displej, std::unique_ptr<Proces>& drumvesta, std::string& okno) {
    const std::filesystem::path server = rele ? rele->cesta() : cups.server();
    ASSERT_NO_FATAL_FAILURE(spusti_na_pripravenych_datach(displej, drumvesta, okno, {{"CUPS_SERVER", server.string()}}));
    klavesy(displej, okno, {"Tab", "Tab", "space"}, 150ms);
    std::string text;
    ASSERT_TRUE(pockaj_na_text(displej, okno, *drumvesta, "Dávka na tlač", text, 60s)) << "no print view\n" << chyby();
    ASSERT_NO_FATAL_FAILURE(stlac_v_stlpci_tlace(displej, okno, 2));
  }

  // Whether the page's text came to hold `co` within the limit (and the program still ran); the
  // text last read in `text`.
  bool pockaj_na_text(const std::string& displej, const std::string& okno, Proces& drumvesta, std::string_view co,
                      std::string& text, std::chrono::milliseconds limit) {
    pockaj(limit, [&] {
      text = text_stranky(displej, okno);
      return text.contains(co) || !drumvesta.bezi();
    });
    return text.contains(co) && drumvesta.bezi();
  }

  // The print's notice once it shows (or the program ended first), with the page's text then.
  OznamTlace pockaj_na_oznam(const std::string& displej, const std::string& okno, Proces& drumvesta,
                             std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    OznamTlace o;
    pockaj(limit, [&] {
      text = text_stranky(displej, okno);
      o = oznam_tlace(text);
      return o.kod || o.odoslane_etikiet || o.neiste || !drumvesta.bezi();
    });
    return o;
  }

  CupsTestovaci cups;
  std::unique_ptr<ReleCups> rele;
};

}  // namespace okno_test
