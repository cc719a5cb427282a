// The page's print commands through the command handler, with this machine's
// spooler adapter, against a private cupsd: raw bytes reach the queue
// unchanged, an image job reaches CUPS's ZPL driver, a page's output file is
// kept inside the data folder's export, and argument errors print nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "e2e/proces.h"
#include "lib/base64.h"
#include "lib/obsluha_prikazov.h"
#include "platforma/tlaciarne.h"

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

fs::path& priecinok_cups() {
  static fs::path p;
  return p;
}

class PrikazyTlaceCups : public testing::Test {
 protected:
  static std::string skript() { return std::string(DRUMVESTA_ZDROJE) + "/tools/cups-testovaci"; }

  static void SetUpTestSuite() {
    char vzor[] = "/tmp/drumvesta-prikazy-XXXXXX";
    ASSERT_TRUE(::mkdtemp(vzor));
    priecinok_cups() = vzor;
    // cupsd's filters run as lp and must reach the folder.
    fs::permissions(priecinok_cups(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
    const auto b = spusti_proces(
        {"/bin/bash", skript(), "start", (priecinok_cups() / "cups").string(), std::to_string(::getpid())}, {}, 120s);
    ASSERT_EQ(b.kod, 0) << b.vystup << b.chyby;
    // libcups reads the server when a thread first talks to it; the runtime's
    // threads start after this.
    ::setenv("CUPS_SERVER", (priecinok_cups() / "cups/cups.sock").c_str(), 1);
  }

  static void TearDownTestSuite() {
    if (priecinok_cups().empty()) return;
    spusti_proces({"/bin/bash", skript(), "stop", (priecinok_cups() / "cups").string()}, {}, 60s);
    ::unsetenv("CUPS_SERVER");
    std::error_code e;
    fs::remove_all(priecinok_cups(), e);
  }

  void SetUp() override {
    ASSERT_FALSE(priecinok_cups().empty());
    datovy_ = priecinok_cups() / ("data-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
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

  static std::map<int, fs::path> ulohy(const std::string& front) {
    std::map<int, fs::path> r;
    std::error_code e;
    for (const auto& s : fs::directory_iterator(priecinok_cups() / "cups/vystup" / front, e)) {
      const std::string meno = s.path().filename().string();
      if (meno.rfind("uloha-", 0) == 0) r[std::stoi(meno.substr(6))] = s.path();
    }
    return r;
  }
  static int posledna(const std::string& front) {
    auto u = ulohy(front);
    return u.empty() ? 0 : u.rbegin()->first;
  }
  static std::optional<std::string> pockaj_na_ulohu(const std::string& front, int po) {
    const auto koniec = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < koniec) {
      auto u = ulohy(front);
      if (!u.empty() && u.rbegin()->first > po) {
        // The backend may still be copying; wait until the size settles.
        std::string a = precitaj(u.rbegin()->second);
        std::this_thread::sleep_for(300ms);
        std::string b = precitaj(u.rbegin()->second);
        if (a == b && !b.empty()) return b;
        continue;
      }
      std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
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
  const int pred = posledna("surova");
  const auto* d = reinterpret_cast<const std::uint8_t*>(zpl.data());
  EXPECT_EQ(volaj("tlac_surovo",
                  {{"tlaciaren", "surova"}, {"nazovUlohy", "Drumvesta"}, {"dataB64", base64_koduj(d, zpl.size())}}),
            "odpoved: " + std::to_string(zpl.size()));
  EXPECT_EQ(pockaj_na_ulohu("surova", pred), zpl);
}

TEST_F(PrikazyTlaceCups, ObrazyCezOvladacZpl) {
  const int pred = posledna("zebra");
  EXPECT_EQ(volaj("tlac_obrazy", {{"poziadavka", poziadavka(2)}}), "odpoved: 2");
  const auto uloha = pockaj_na_ulohu("zebra", pred);
  ASSERT_TRUE(uloha) << "no job captured";
  EXPECT_EQ(vyskyty(*uloha, "~DG"), 2u) << "one graphic per copy";
}

TEST_F(PrikazyTlaceCups, VystupStrankyOstaneVExporte) {
  const int pred = posledna("zebra");
  json p = poziadavka(1);
  p["vystup"] = "../../uloha.ras";
  EXPECT_EQ(volaj("tlac_obrazy", {{"poziadavka", p}}), "odpoved: 1");
  const std::string raster = precitaj(datovy_ / "export" / "_.._uloha.ras");
  // A CUPS raster stream: sync word, one page header, 120 rows of 20 bytes.
  EXPECT_EQ(raster.size(), 4u + 1796u + 120u * 20u);
  EXPECT_FALSE(fs::exists(priecinok_cups() / "uloha.ras"));
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(posledna("zebra"), pred) << "nothing may reach the queue";
}

TEST_F(PrikazyTlaceCups, ChybyArgumentovNictNevytlacia) {
  const std::size_t surova = ulohy("surova").size(), zebra = ulohy("zebra").size();
  json zla = poziadavka(1);
  zla["strany"][0]["pocet"] = -1;
  EXPECT_EQ(
      volaj("tlac_obrazy", {{"poziadavka", zla}}),
      "odmietnutie: invalid args `poziadavka` for command `tlac_obrazy`: invalid value: integer `-1`, expected u32");
  EXPECT_EQ(volaj("tlac_surovo", {{"tlaciaren", "surova"}, {"nazovUlohy", "Drumvesta"}, {"dataB64", "XlhB"}, {"x", 1}}),
            "odpoved: 3");
  EXPECT_EQ(volaj("tlac_surovo", {{"tlaciaren", "surova"}, {"nazovUlohy", "Drumvesta"}, {"dataB64", "XlhBX"}}),
            "odmietnutie: Invalid input length: 5");
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(ulohy("zebra").size(), zebra);
  EXPECT_EQ(ulohy("surova").size(), surova + 1) << "only the one good raw job";
}

}  // namespace
