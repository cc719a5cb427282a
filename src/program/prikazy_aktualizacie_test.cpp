// The update commands through the page's dispatcher, with the network, the
// installed-copy test and the restart as fakes and a real temporary program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <future>
#include <optional>
#include <nlohmann/json.hpp>

#include "aktualizacia/falosny_server.h"
#include "aktualizacia/kanal_testu.h"
#include "aktualizacia/podpisy_testu.h"
#include "aktualizacia/prikazy_aktualizacie.h"
#include "program/obsluha_prikazov.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* DOTAZ = "https://akt.test/?v=0.2.1";
constexpr const char* BALIK = "https://akt.test/balik";

std::string precitaj(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}


// Notes the size of standard error (a file while it is captured) as the answer comes, then
// hands the answer on.
class KanalSoStavomChyb final : public KanalOdpovede {
 public:
  KanalSoStavomChyb(std::unique_ptr<KanalOdpovede> dalej, off_t& velkost) : dalej_(std::move(dalej)), velkost_(velkost) {}
  void odpovedz(nlohmann::ordered_json h) override {
    zmeraj();
    dalej_->odpovedz(std::move(h));
  }
  void odmietni(std::string t) override {
    zmeraj();
    dalej_->odmietni(std::move(t));
  }

 private:
  void zmeraj() {
    struct stat st {};
    velkost_ = ::fstat(STDERR_FILENO, &st) == 0 ? st.st_size : -1;
  }
  std::unique_ptr<KanalOdpovede> dalej_;
  off_t& velkost_;
};

class NicNeotvara final : public SpravcaSuborov {
  Vysledok<void> otvor(const fs::path&) override { return chyba("nie"); }
};

class PrikazyAktualizacie : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    podpisy = new PodpisyTestu;
    kluc = podpisy->novy_kluc("kluc");
    balik = precitaj("/bin/true");
    podpis = podpisy->podpis(kluc, balik, "verzia=0.3.0 ciel=linux-x86_64");
  }
  static void TearDownTestSuite() { delete podpisy; }

  void SetUp() override {
    char vzor[] = "/tmp/drumvesta-prikazy-akt-XXXXXX";
    ASSERT_TRUE(::mkdtemp(vzor));
    koren = vzor;
    program = koren / "drumvesta";
    std::ofstream(program) << "stary program";
    fs::permissions(program, static_cast<fs::perms>(0755), fs::perm_options::replace);
    server.odpovede[DOTAZ] = OdpovedHttps{
        200, nlohmann::json{{"verzia", "0.3.0"}, {"ciel", "linux-x86_64"}, {"adresa", BALIK},
                            {"velkost", balik.size()}, {"podpis", podpis}}.dump()};
    server.odpovede[BALIK] = OdpovedHttps{200, balik};
    sluzby.aktualizacie = std::make_shared<SluzbyAktualizacii>(SluzbyAktualizacii{
        .slot = slot,
        .program = program,
        .je_instalovana = [this] { return instalovana; },
        .da_sa_zapisat = [this] { return zapisovatelny; },
        .vytvor = [this] {
          ++vytvorene;
          return Aktualizator::vytvor({.adresy = {"https://akt.test/?v={{current_version}}"},
                                       .verejny_kluc = kluc.verejny_base64, .rezim_instalacie = ""},
                                      ciel_tohto_programu("0.2.1"), server.ziskaj());
        },
        .beziace_tlace = beziace_tlace,
        .restartuj = [this]() -> Vysledok<void> {
          restart_program = precitaj(program);
          return chyba("execv zlyhal");
        },
    });
  }
  void TearDown() override { fs::remove_all(koren); }

  // With `chyby_pri_odpovedi`: how many bytes standard error held as the answer came.
  std::string volaj(const std::string& prikaz, off_t* chyby_pri_odpovedi = nullptr) {
    std::promise<std::string> odpoved;
    auto buduca = odpoved.get_future();
    std::unique_ptr<KanalOdpovede> kanal = std::make_unique<KanalSlubu>(odpoved);
    if (chyby_pri_odpovedi) kanal = std::make_unique<KanalSoStavomChyb>(std::move(kanal), *chyby_pri_odpovedi);
    PoziadavkaStranky p{prikaz, nlohmann::json::object(), std::move(kanal)};
    if (!obsluha_prikazov(p, sluzby)) return "neznamy";
    if (buduca.wait_for(20s) != std::future_status::ready) return "bez odpovede";
    return buduca.get();
  }

  static inline PodpisyTestu* podpisy;
  static inline PodpisyTestu::Kluc kluc;
  static inline std::string balik, podpis;
  fs::path koren, program;
  FalosnyServer server;
  SlotAktualizacie slot;
  bool instalovana = true, zapisovatelny = true;
  int vytvorene = 0;
  std::optional<std::string> restart_program;
  NicNeotvara spravca;
  // Reset by a test that waits for every task's end (what a task does after its answer).
  std::optional<BehUloh> beh{std::in_place, 2};
  OperacieTlace tlac;
  SluzbyHostitela sluzby{.datovy_priecinok = [this] { return koren / "data"; },
                         .tlac = tlac,
                         .spravca_suborov = spravca,
                         .beh = [this]() -> BehUloh& { return beh.value(); }};
};

// A copy that is not installed answers null at once; an installed one whose
// folder cannot be written says why it checks nothing, never null ("nothing
// newer"). Neither builds an updater or sends a request.
TEST_F(PrikazyAktualizacie, NeinstalovanaANezapisovatelnaNicNeziadaju) {
  const struct {
    bool instalovana, zapisovatelny;
    std::string odpoved;
  } pripady[] = {
      {false, true, "odpoved: null"},
      {false, false, "odpoved: null"},
      {true, false, "odmietnutie: Aktualizácie sa nehľadajú: do priečinka programu sa nedá zapisovať"},
  };
  for (const auto& p : pripady) {
    instalovana = p.instalovana;
    zapisovatelny = p.zapisovatelny;
    EXPECT_EQ(volaj("aktualizacia_skontroluj"), p.odpoved);
  }
  EXPECT_EQ(vytvorene, 0);
  EXPECT_EQ(server.pocet(), 0u);
  EXPECT_FALSE(slot.verzia());
}

// Null only from a check that reached the endpoint and found nothing newer.
TEST_F(PrikazyAktualizacie, NullLenPoKontroleBezNovsej) {
  server.odpovede[DOTAZ] = OdpovedHttps{204, ""};
  EXPECT_EQ(volaj("aktualizacia_skontroluj"), "odpoved: null");
  EXPECT_EQ(server.ziadosti, (std::vector<std::string>{DOTAZ}));
  EXPECT_FALSE(slot.verzia());
}

// Found, verified and stored; the next check answers from the slot alone.
TEST_F(PrikazyAktualizacie, NovsiaZoSlotuBezSiete) {
  EXPECT_EQ(volaj("aktualizacia_skontroluj"), "odpoved: \"0.3.0\"");
  EXPECT_EQ(server.pocet(), 2u);
  EXPECT_EQ(volaj("aktualizacia_skontroluj"), "odpoved: \"0.3.0\"");
  EXPECT_EQ(server.pocet(), 2u);
  EXPECT_EQ(slot.verzia(), "0.3.0");
}

// A failed check stores nothing; the page is silent about it, standard error says why once the
// answer is on its way (a reader of the line knows the page hears the check before any later call).
TEST_F(PrikazyAktualizacie, ChybaKontrolyNicNeulozi) {
  server.odpovede[BALIK] = OdpovedHttps{503, ""};
  off_t chyby_pri_odpovedi = -1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(volaj("aktualizacia_skontroluj", &chyby_pri_odpovedi),
            "odmietnutie: Download request failed with status: 503");
  beh.reset();  // the task that answered has ended, its line written
  EXPECT_EQ(chyby_pri_odpovedi, 0) << "the reason was written before the answer";
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Kontrola aktualizácií zlyhala: Download request failed with status: 503\n");
  EXPECT_FALSE(slot.verzia());
  EXPECT_EQ(volaj("aktualizacia_instaluj"), "odmietnutie: Aktualizácia nie je pripravená");
}

// The package replaces the program, then the restart runs; when it fails the
// page is told the update is installed.
TEST_F(PrikazyAktualizacie, InstalaciaNahradiProgramARestartuje) {
  ASSERT_EQ(volaj("aktualizacia_skontroluj"), "odpoved: \"0.3.0\"");
  EXPECT_EQ(volaj("aktualizacia_instaluj"),
            "odmietnutie: Aktualizácia je nainštalovaná, ale program sa nepodarilo znova spustiť (execv zlyhal); "
            "spustite ho znova");
  EXPECT_EQ(restart_program, balik) << "the restart ran before the new program was in place";
  EXPECT_EQ(precitaj(program), balik);
  EXPECT_EQ(static_cast<unsigned>(fs::status(program).permissions()), 0755u);
  EXPECT_FALSE(slot.verzia());
}

// A package in the slot that no longer verifies (the key changed meanwhile)
// is not written; the slot is empty afterwards.
TEST_F(PrikazyAktualizacie, NeoverenyBalikSaNezapise) {
  ASSERT_EQ(volaj("aktualizacia_skontroluj"), "odpoved: \"0.3.0\"");
  auto pripravena = slot.vezmi();
  pripravena->balik[pripravena->balik.size() / 2] ^= 1;
  slot.uloz(std::move(*pripravena));
  EXPECT_EQ(volaj("aktualizacia_instaluj"), "odmietnutie: The signature verification failed");
  EXPECT_EQ(precitaj(program), "stary program");
  EXPECT_FALSE(restart_program);
  EXPECT_EQ(volaj("aktualizacia_instaluj"), "odmietnutie: Aktualizácia nie je pripravená");
}

// While a print task runs the install is refused and the update stays
// prepared; once the print has ended it installs.
TEST_F(PrikazyAktualizacie, PocasTlaceOdmietne) {
  ASSERT_EQ(volaj("aktualizacia_skontroluj"), "odpoved: \"0.3.0\"");
  std::promise<void> pust;
  std::shared_future<void> pusti = pust.get_future().share();
  sluzby.tlac.surovo = [pusti](const std::string&, const std::string&, std::span<const std::uint8_t>,
                                const Prevzatie&) {
    pusti.wait();
    return Vysledok<std::uint32_t>(7);
  };
  std::promise<std::string> tlac_odpoved;
  auto tlac_buduca = tlac_odpoved.get_future();
  PoziadavkaStranky tlac_p{"tlac_surovo", {{"tlaciaren", "T"}, {"nazovUlohy", "u"}, {"dataB64", "QUJD"}},
                           std::make_unique<KanalSlubu>(tlac_odpoved)};
  ASSERT_TRUE(obsluha_prikazov(tlac_p, sluzby));

  EXPECT_EQ(volaj("aktualizacia_instaluj"), "odmietnutie: Aktualizáciu nemožno inštalovať, kým prebieha tlač");
  EXPECT_EQ(slot.verzia(), "0.3.0");
  EXPECT_EQ(precitaj(program), "stary program");

  pust.set_value();
  ASSERT_EQ(tlac_buduca.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(tlac_buduca.get(), "odpoved: 7");
  // The task ends just after its answer.
  const auto koniec = std::chrono::steady_clock::now() + 10s;
  while (beziace_tlace() > 0 && std::chrono::steady_clock::now() < koniec) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(beziace_tlace(), 0u);
  EXPECT_NE(volaj("aktualizacia_instaluj"), "odmietnutie: Aktualizáciu nemožno inštalovať, kým prebieha tlač");
  EXPECT_EQ(precitaj(program), balik);
}

// Without update services (a host built without them) nothing is checked or prepared.
TEST_F(PrikazyAktualizacie, BezSluziebNicNiejePripravene) {
  sluzby.aktualizacie = nullptr;
  EXPECT_EQ(volaj("aktualizacia_skontroluj"), "odpoved: null");
  EXPECT_EQ(volaj("aktualizacia_instaluj"), "odmietnutie: Aktualizácia nie je pripravená");
}

}  // namespace
