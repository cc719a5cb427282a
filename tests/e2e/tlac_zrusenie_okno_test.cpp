// A raw batch in the real window under Xvfb, its jobs cancelled in the private cupsd while they
// are sent: the window stops with an error notice, names as already sent only the rows of jobs
// that printed, and sends nothing after the stop.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/cups_testovaci.h"
#include "e2e/okno.h"
#include "e2e/proces.h"

namespace {

using namespace okno_test;

// 120 rows of one label of 100 × 60 mm at 300 dpi on the raw queue: about 210 KB of ZPL a label,
// so the batch goes as six raw jobs of about 19 rows each.
constexpr int RIADKOV = 120;

std::string nastavenia() {
  std::string davka;
  for (int i = 0; i < RIADKOV; ++i) davka += std::string(i ? "," : "") + R"({"sablonaId": "velka", "pocet": 1})";
  return R"({"jazyk": "sk", "aktivnyProfil": "pr", "poslednaSablona": "velka", "profily": [
 {"id": "pr", "nazov": "RAW", "vyrobca": "zebra", "tlaciaren": "surova", "dpi": 300, "maxSirka": 999,
  "posunX": 0, "posunY": 0, "tmavost": 15, "otocit": false, "jazyk": "zpl", "nastavitPapier": true}],
 "davka": [)" + davka + "]}";
}

constexpr std::string_view SABLONA = R"({"id": "velka", "nazov": "Veľká", "sirka": 100, "vyska": 60, "stlpce": 1,
 "prvky": [{"id": "t", "typ": "text", "x": 5, "y": 5, "w": 90, "text": "Drumvesta", "velkost": 40}]})";

struct UlohaCups {
  int id = 0;
  ipp_jstate_t stav = IPP_JSTATE_PENDING;
  bool prichadza = false;  // its document is still being received
};

// The raw queue's jobs as CUPS keeps them (`ktore`: "all" or "not-completed"), on the calling
// thread's connection to `server`.
std::vector<UlohaCups> ulohy_cups(const std::string& server, const char* ktore) {
  cupsSetServer(server.c_str());
  static const char* const ATRIBUTY[] = {"job-id", "job-state", "job-state-reasons"};
  ipp_t* z = ippNewRequest(IPP_OP_GET_JOBS);
  ippAddString(z, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/printers/surova");
  ippAddString(z, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(z, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, ktore);
  ippAddStrings(z, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, ATRIBUTY);
  ipp_t* o = cupsDoRequest(CUPS_HTTP_DEFAULT, z, "/");
  std::vector<UlohaCups> ulohy;
  for (ipp_attribute_t* a = ippFirstAttribute(o); a; a = ippNextAttribute(o)) {
    if (ippGetGroupTag(a) != IPP_TAG_JOB || !ippGetName(a)) continue;
    const std::string meno = ippGetName(a);
    if (meno == "job-id") ulohy.push_back({.id = ippGetInteger(a, 0)});
    if (ulohy.empty()) continue;
    if (meno == "job-state") ulohy.back().stav = static_cast<ipp_jstate_t>(ippGetInteger(a, 0));
    if (meno == "job-state-reasons")
      for (int i = 0; i < ippGetCount(a); ++i)
        if (const char* d = ippGetString(a, i, nullptr); d && std::string_view(d) == "job-incoming")
          ulohy.back().prichadza = true;
  }
  ippDelete(o);
  return ulohy;
}

void zrus(const std::string& server, int id) {
  cupsSetServer(server.c_str());
  ipp_t* z = ippNewRequest(IPP_OP_CANCEL_JOB);
  ippAddString(z, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/printers/surova");
  ippAddInteger(z, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
  ippAddString(z, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, z, "/jobs/"));
}

// The row numbers of "1–3, 5".
std::set<int> riadky_z_textu(const std::string& text) {
  std::set<int> r;
  const std::regex cast(R"((\d+)(?:–(\d+))?)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), cast); it != std::sregex_iterator(); ++it) {
    const int od = std::stoi((*it)[1]), po = (*it)[2].matched ? std::stoi((*it)[2]) : od;
    for (int i = od; i <= po; ++i) r.insert(i);
  }
  return r;
}

class TlacZrusenieOkno : public Okno {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Okno::SetUp());
    fs::create_directories(data / "sablony");
    std::ofstream(data / "sablony" / "velka.json") << SABLONA;
    std::ofstream(data / "nastavenia.json") << nastavenia();
    ASSERT_EQ(cups.spusti("drumvesta-zrusenie"), "");
  }
  void TearDown() override {
    xvfb.reset();
    cups.zastav();
    Okno::TearDown();
  }

  // The page's whole text, copied like a user would (select all, copy), read from the clipboard.
  std::string text_stranky(const std::string& displej, const std::string& okno) {
    okno_test::klavesy(displej, okno, {"ctrl+a", "ctrl+c"}, 50ms);
    return nastroj({"/usr/bin/xclip", "-selection", "clipboard", "-o"}, displej, 5s).vystup;
  }

  CupsTestovaci cups;
};

// Jobs cancelled in CUPS while their document is on its way: a job that short is sent whole
// before the sender's first look at it, so only the look after closing it can tell.
TEST_F(TlacZrusenieOkno, ZrusenaUlohaZastaviDavkuAMenujeLenVytlacene) {
  std::string displej, okno;
  std::unique_ptr<Proces> drumvesta;
  ASSERT_NO_FATAL_FAILURE(
      spusti_na_pripravenych_datach(displej, drumvesta, okno, {{"CUPS_SERVER", cups.server().string()}}));
  // The print view, once it shows its batch; then Print.
  okno_test::klavesy(displej, okno, {"Tab", "Tab", "space"}, 150ms);
  ASSERT_TRUE(pockaj(60s, [&] { return text_stranky(displej, okno).find("Dávka na tlač") != std::string::npos; }))
      << "no print view\n" << chyby();
  ASSERT_NO_FATAL_FAILURE(stlac_v_stlpci_tlace(displej, okno, 2));

  // A few jobs print first, so that the notice has rows to name; then every job whose document
  // is still coming in is cancelled, until the window has stopped.
  const std::string server = cups.server().string();
  ASSERT_TRUE(pockaj(120s, [&] { return cups.ulohy("surova").size() >= 2 || !drumvesta->bezi(); }))
      << "no jobs printed\n" << chyby();
  std::atomic<bool> dost{false};
  std::set<int> zrusene;
  std::thread rusenie([&] {
    while (!dost) {
      for (const UlohaCups& u : ulohy_cups(server, "not-completed"))
        if (u.stav == IPP_JSTATE_HELD && u.prichadza && zrusene.insert(u.id).second) zrus(server, u.id);
      std::this_thread::sleep_for(5ms);
    }
  });
  const std::regex chyba(R"(úlohu v spooleri zrušili\)\s*Do tlačiarne už odišli riadky ([0-9–, ]+) – tie znova netlačte)");
  std::smatch m;
  std::string text;
  const bool zastavena = pockaj(120s, [&] {
    text = text_stranky(displej, okno);
    return std::regex_search(text, m, chyba) || text.find("Odoslané do tlačiarne:") != std::string::npos ||
           !drumvesta->bezi();
  });
  dost = true;
  rusenie.join();
  ASSERT_TRUE(zastavena) << "no notice\n" << text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
  ASSERT_TRUE(std::regex_search(text, m, chyba)) << "the batch went on after its jobs were cancelled: "
                                                 << zrusene.size() << " cancelled\n"
                                                 << text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
  const std::set<int> menovane = riadky_z_textu(m[1].str());
  const std::string riadky = m[1].str();

  // Every job left ends; what was captured is what printed: one label format a label.
  ASSERT_TRUE(pockaj(60s, [&] { return ulohy_cups(server, "not-completed").empty(); }));
  std::size_t etikiet = 0;
  for (const auto& [id, cesta] : cups.ulohy("surova")) {
    const std::string uloha = precitaj(cesta);
    for (std::size_t i = uloha.find("^XA"); i != std::string::npos; i = uloha.find("^XA", i + 1)) ++etikiet;
  }
  EXPECT_EQ(menovane.size(), etikiet) << "rows named " << riadky;
  ASSERT_FALSE(menovane.empty());
  EXPECT_EQ(*menovane.begin(), 1);
  EXPECT_EQ(static_cast<std::size_t>(*menovane.rbegin()), menovane.size()) << "the rows named run from 1: " << riadky;

  // Nothing was sent after the stop: the newest job is one cancelled, every other one printed.
  const auto vsetky = ulohy_cups(server, "all");
  ASSERT_FALSE(vsetky.empty());
  int najnovsia = 0;
  for (const UlohaCups& u : vsetky) najnovsia = std::max(najnovsia, u.id);
  EXPECT_TRUE(zrusene.contains(najnovsia)) << "job " << najnovsia << " was created after the stop";
  for (const UlohaCups& u : vsetky) {
    if (!zrusene.contains(u.id)) {
      EXPECT_EQ(u.stav, IPP_JSTATE_COMPLETED) << "job " << u.id;
    }
  }
  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
}

}  // namespace
