// The page's print commands through the command handler, with this machine's
// spooler adapter, against a private cupsd: raw bytes reach the queue
// unchanged, an image job reaches CUPS's ZPL driver, a page's output file is
// kept inside the data folder's export, and argument errors print nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "e2e/cups_testovaci.h"
#include "e2e/proces.h"
#include "lib/base64.h"
#include "program/obsluha_prikazov.h"
#include "platforma/tlaciarne_cups.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

std::size_t vyskyty(const std::string& text, const std::string& co) {
  std::size_t n = 0;
  for (std::size_t i = text.find(co); i != std::string::npos; i = text.find(co, i + 1)) ++n;
  return n;
}

class JednaOdpoved final : public KanalOdpovede {
 public:
  struct Stav {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> texty;
  };
  explicit JednaOdpoved(std::shared_ptr<Stav> s) : s_(std::move(s)) {}
  void odpovedz(nlohmann::ordered_json h) override { pridaj("odpoved: " + h.dump()); }
  void odmietni(std::string t) override { pridaj("odmietnutie: " + t); }

 private:
  void pridaj(std::string t) {
    std::lock_guard z(s_->m);
    s_->texty.push_back(std::move(t));
    s_->cv.notify_all();
  }
  std::shared_ptr<Stav> s_;
};

class BezSpravcu final : public SpravcaSuborov {
 public:
  Vysledok<void> otvor(const fs::path&) override { return {}; }
};

class PrikazyTlaceCups : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string chyba = cups().spusti("drumvesta-prikazy");
    ASSERT_EQ(chyba, "");
    // libcups reads the server when a thread first talks to it; the runtime's
    // threads start after this.
    ::setenv("CUPS_SERVER", cups().server().c_str(), 1);
  }

  static void TearDownTestSuite() {
    cups().zastav();
    ::unsetenv("CUPS_SERVER");
  }

  void SetUp() override {
    ASSERT_TRUE(cups().bezi()) << "the private cupsd did not start";
    datovy_ = cups().priecinok() / ("data-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
  }

  // Calls the command and waits (bounded) for its one answer.
  std::string volaj(const std::string& prikaz, const json& argumenty) {
    auto stav = std::make_shared<JednaOdpoved::Stav>();
    PoziadavkaStranky p{prikaz, argumenty, std::make_unique<JednaOdpoved>(stav)};
    if (!obsluha_prikazov_obal(p, sluzby_)) return "(neprevzate)";
    std::unique_lock z(stav->m);
    stav->cv.wait_for(z, 60s, [&] { return !stav->texty.empty(); });
    return stav->texty.empty() ? "(bez odpovede)" : stav->texty.front();
  }

  // A page of 160 × 120 dots, every dot black: 20 × 15 mm at 203 dpi.
  static json poziadavka(std::uint32_t pocet) {
    const std::vector<std::uint8_t> bity(20 * 120, 0xFF);
    return json{{"tlaciaren", "Zebra"},
                {"nazovUlohy", "Drumvesta – skúška"},
                {"sirkaMm", 20},
                {"vyskaMm", 15},
                {"nastavitPapier", true},
                {"strany", json::array({json{{"sirkaPx", 160},
                                             {"vyskaPx", 120},
                                             {"dataB64", base64_koduj(bity.data(), bity.size())},
                                             {"pocet", pocet}}})}};
  }

  fs::path datovy_;
  std::unique_ptr<Tlaciarne> tlaciarne_ = cups_tlaciarne();
  BezSpravcu spravca_;
  BehUloh beh_{2};
  SluzbyHostitela sluzby_{[this] { return datovy_; }, operacie_tlace(*tlaciarne_), spravca_,
                          [this]() -> BehUloh& { return beh_; }};
};

TEST_F(PrikazyTlaceCups, SurovaTlacPosleBajtyPresne) {
  const std::string zpl = "^XA^FO20,20^A0N,30,30^FDčau – 1^FS^XZ\n";
  const int pred = cups().posledna("surova");
  const auto* d = reinterpret_cast<const std::uint8_t*>(zpl.data());
  EXPECT_EQ(volaj("tlac_surovo",
                  {{"tlaciaren", "surova"}, {"nazovUlohy", "Drumvesta"}, {"dataB64", base64_koduj(d, zpl.size())}}),
            "odpoved: " + std::to_string(zpl.size()));
  EXPECT_EQ(cups().pockaj_na_ulohu("surova", pred), zpl);
}

TEST_F(PrikazyTlaceCups, ObrazyCezOvladacZpl) {
  const int pred = cups().posledna("zebra");
  EXPECT_EQ(volaj("tlac_obrazy", {{"poziadavka", poziadavka(2)}}), "odpoved: 2");
  const auto uloha = cups().pockaj_na_ulohu("zebra", pred);
  ASSERT_TRUE(uloha) << "no job captured";
  EXPECT_EQ(vyskyty(*uloha, "~DG"), 2u) << "one graphic per copy";
}

TEST_F(PrikazyTlaceCups, VystupStrankyOstaneVExporte) {
  const std::size_t pred = cups().pocet_uloh("Zebra");
  json p = poziadavka(1);
  p["vystup"] = "../../uloha.ras";
  EXPECT_EQ(volaj("tlac_obrazy", {{"poziadavka", p}}), "odpoved: 1");
  const std::string raster = precitaj(datovy_ / "export" / "_.._uloha.ras");
  // A CUPS raster stream: sync word, one page header, 120 rows of 20 bytes.
  EXPECT_EQ(raster.size(), 4u + 1796u + 120u * 20u);
  EXPECT_FALSE(fs::exists(cups().priecinok() / "uloha.ras"));
  EXPECT_EQ(cups().pocet_uloh("Zebra"), pred) << "nothing may reach the queue";
}

TEST_F(PrikazyTlaceCups, OdmietnutaUlohaNieJeUspech) {
  // CUPS refuses an empty document only when it is finished.
  EXPECT_EQ(volaj("tlac_surovo", {{"tlaciaren", "surova"}, {"nazovUlohy", "Drumvesta"}, {"dataB64", ""}}),
            "odmietnutie: Tlačiareň úlohu odmietla (chyba 1024: No file in print request.)");
  // The refused job is cancelled, not left queued waiting for its document.
  const VysledokProcesu fronta = cups().lpstat_uloh("surova", "not-completed");
  EXPECT_EQ(fronta.kod, 0) << fronta.chyby;
  EXPECT_EQ(fronta.vystup, "");
}

// A page's call whose job the spooler stops while it is sent gets the host's
// text, which the page shows with the rows already sent.
TEST_F(PrikazyTlaceCups, ZastavenaUlohaOdmietneVolanie) {
  ASSERT_EQ(cups().nastroj({"lpadmin", "-p", "Dlha", "-E", "-v", "capture:" + (cups().priecinok() / "dlha").string(),
                            "-m", "drv:///sample.drv/zebra.ppd"}),
            "");
  json p = poziadavka(99'999'999);
  p["tlaciaren"] = "Dlha";
  const std::size_t pred = cups().pocet_uloh("Dlha");
  auto odpoved = std::async(std::launch::async, [&] { return volaj("tlac_obrazy", {{"poziadavka", p}}); });
  ASSERT_TRUE(pockaj(30s, [&] { return cups().pocet_uloh("Dlha") > pred; })) << "the job never started";
  ASSERT_EQ(cups().nastroj({"cupsreject", "-r", "Došli etikety", "Dlha"}), "");
  ASSERT_EQ(odpoved.wait_for(5s), std::future_status::ready) << "the call goes on after its queue stopped";
  EXPECT_EQ(odpoved.get(),
            "odmietnutie: Obrázok sa nedal poslať tlačiarni (chyba 1286: fronta prestala prijímať úlohy – Došli "
            "etikety)");
  EXPECT_EQ(cups().pocet_uloh("Dlha", "not-completed"), 0u) << "nothing of the stopped job may print later";
  EXPECT_EQ(cups().nastroj({"lpadmin", "-x", "Dlha"}), "");
}

TEST_F(PrikazyTlaceCups, ChybyArgumentovNictNevytlacia) {
  const std::size_t surova = cups().pocet_uloh("surova"), zebra = cups().pocet_uloh("Zebra");
  json zla = poziadavka(1);
  zla["strany"][0]["pocet"] = -1;
  EXPECT_EQ(
      volaj("tlac_obrazy", {{"poziadavka", zla}}),
      "odmietnutie: invalid args `poziadavka` for command `tlac_obrazy`: invalid value: integer `-1`, expected u32");
  EXPECT_EQ(volaj("tlac_surovo", {{"tlaciaren", "surova"}, {"nazovUlohy", "Drumvesta"}, {"dataB64", "XlhB"}, {"x", 1}}),
            "odpoved: 3");
  EXPECT_EQ(volaj("tlac_surovo", {{"tlaciaren", "surova"}, {"nazovUlohy", "Drumvesta"}, {"dataB64", "XlhBX"}}),
            "odmietnutie: Invalid input length: 5");
  // A page print to a raw queue, or of a size that makes no label: refused.
  json na_surovu = poziadavka(1);
  na_surovu["tlaciaren"] = "surova";
  EXPECT_EQ(volaj("tlac_obrazy", {{"poziadavka", na_surovu}}),
            "odmietnutie: Tlačiareň „surova“ nemá ovládač s rozlíšením a veľkosťou strany (surová fronta); tlačte "
            "na ňu surovými údajmi (RAW)");
  json bez_rozmeru = poziadavka(1);
  bez_rozmeru["vyskaMm"] = -0.0;
  EXPECT_EQ(volaj("tlac_obrazy", {{"poziadavka", bez_rozmeru}}),
            "odmietnutie: Rozmer etikety 20 × -0 mm nedáva žiadnu etiketu");
  EXPECT_EQ(cups().pocet_uloh("Zebra"), zebra);
  EXPECT_EQ(cups().pocet_uloh("surova"), surova + 1) << "only the one good raw job";
}

}  // namespace
