/*
 * Exercises the command handler through the entry the shell calls, using fakes. A recording
 * channel stores each answer with its thread, a file manager records opened folders, and a spooler
 * fake records jobs and can hold them until several run together. Each test starts from a fresh
 * temporary root named by process id and calls commands with JSON text. It compares one answer
 * string, "odpoved: <json>" or "odmietnutie: <text>", with the expected one. Print tasks run on a
 * real BehUloh, and dokonci_beh destroys it so every started job has ended before the fakes are
 * examined. Batch tests swap in the FalosneTlaciarne spooler and a Davky tracker with no delay.
 */
#include "program/obsluha_prikazov.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <fstream>
#include <numeric>
#include <optional>
#include <regex>
#include <thread>

#include "tlac/falosne_tlaciarne.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// Everything a call's channel received, with the thread it came from.
struct Odpovede {
  // Guards texty and vlakna: answers from tasks arrive on worker threads while the test thread
  // reads them.
  std::mutex zamok;
  std::condition_variable prisla;
  // Both vectors grow together, so vlakna[i] is the thread that gave texty[i].
  std::vector<std::string> texty;  // "odpoved: <json>" or "odmietnutie: <text>"
  std::vector<std::thread::id> vlakna;

  // Records one answer. A second answer for the same call is a test failure, since each request
  // must be answered once.
  void pridaj(std::string text) {
    {
      std::lock_guard z(zamok);
      if (!texty.empty()) ADD_FAILURE() << "a second answer: " << text << " after " << texty[0];
      texty.push_back(std::move(text));
      vlakna.push_back(std::this_thread::get_id());
    }
    // Notifies after the lock is released, so a waiter in jedina wakes to a free mutex.
    prisla.notify_all();
  }
  // The one answer, waiting for it when a task gives it.
  std::string jedina(std::chrono::milliseconds limit = 10s) {
    std::unique_lock z(zamok);
    prisla.wait_for(z, limit, [&] { return !texty.empty(); });
    if (texty.size() != 1) return "(" + std::to_string(texty.size()) + " odpovedi)";
    return texty[0];
  }
};

// Holds the record through a shared pointer: the handler moves the channel away and may destroy it
// on a worker, while the test still reads the record.
class SkusobnyKanal final : public KanalOdpovede {
 public:
  explicit SkusobnyKanal(std::shared_ptr<Odpovede> o) : o_(std::move(o)) {}
  // The value is dumped compactly, which is the exact format the expected strings use, such as
  // {"zoznam":[...],"predvolena":...}.
  void odpovedz(nlohmann::ordered_json hodnota) override { o_->pridaj("odpoved: " + hodnota.dump()); }
  void odmietni(std::string text) override { o_->pridaj("odmietnutie: " + text); }

 private:
  std::shared_ptr<Odpovede> o_;
};

// Opening always succeeds and only remembers the folder, so a test can assert which folders were
// opened and how many times.
class SkusobnySpravca final : public SpravcaSuborov {
 public:
  Vysledok<void> otvor(const fs::path& priecinok) override {
    otvorene.push_back(priecinok);
    return {};
  }
  std::vector<fs::path> otvorene;
};

// What the fake spooler was asked, and its answers.
struct FalosnaTlac {
  std::mutex zamok;
  std::condition_variable zmena;
  std::vector<PoziadavkaObraz> obrazy;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> surove;
  // One entry for each job that reached the spooler, in the order of arrival; a test compares it
  // with the thread that answered.
  std::vector<std::thread::id> vlakna_prace;
  // When set, every image or raw job fails with this text after being recorded, to test that
  // spooler errors reach the page unchanged.
  std::optional<std::string> chyba_tlace;
  int cakat_na_sucasnych = 0;  // a job waits until this many jobs run together
  // Counts the jobs that have reached stretni_sa and is never lowered. Once the target count has
  // arrived, every later job passes at once.
  int beziacich = 0;

  // A job that, when asked, waits for the others to be running at the same time.
  Vysledok<void> stretni_sa() {
    std::unique_lock z(zamok);
    vlakna_prace.push_back(std::this_thread::get_id());
    ++beziacich;
    zmena.notify_all();
    if (!zmena.wait_for(z, 10s, [&] { return beziacich >= cakat_na_sucasnych; }))
      return chyba(std::string("ulohy nebezali naraz"));
    return {};
  }

  // Captures this, so the fixture's FalosnaTlac must outlive every job that uses these operations;
  // the fixture's member order sees to that.
  OperacieTlace operacie() {
    return {
        .zoznam =
            [] {
              // A fixed list; the tlaciarne command must pass it through unchanged, including the
              // default printer.
              return ZoznamTlaciarni{.zoznam = {"Datamax", "Zebra ZD421"}, .predvolena = "Zebra ZD421"};
            },
        .info = [](const std::string& meno) -> Vysledok<InfoTlaciarne> {
          // Only one name is known, so any other name gets this refusal, which tlaciaren_info must
          // pass through unchanged.
          if (meno != "Zebra ZD421") return chyba("Tlačiareň sa nedá otvoriť (chyba 1801)");
          return InfoTlaciarne{.dpiX = 203, .dpiY = 203, .sirkaMm = 104, .vyskaMm = 60.5};
        },
        .obrazy = [this](const PoziadavkaObraz& p, const Prevzatie&) -> Vysledok<std::uint32_t> {
          // The meeting comes before the record's lock is taken, so jobs can wait for each other
          // without blocking one another's bookkeeping.
          if (auto v = stretni_sa(); !v) return chyba(v.error());
          std::lock_guard z(zamok);
          obrazy.push_back(p);
          if (chyba_tlace) return chyba(*chyba_tlace);
          // Counts each page max(pocet, 1) times. In DOBRA_POZIADAVKA, pages with pocet 3 and
          // pocet 0 give 3 + 1 = 4, the answer the tests expect.
          return std::accumulate(p.strany.begin(), p.strany.end(), 0u,
                                 [](std::uint32_t s, const Strana& st) { return s + std::max(st.pocet, 1u); });
        },
        .surovo = [this](const std::string& t, const std::string&, std::span<const std::uint8_t> d,
                         const Prevzatie&) -> Vysledok<std::uint32_t> {
          if (auto v = stretni_sa(); !v) return chyba(v.error());
          std::lock_guard z(zamok);
          surove.emplace_back(t, std::vector<std::uint8_t>(d.begin(), d.end()));
          if (chyba_tlace) return chyba(*chyba_tlace);
          // Answers the decoded byte count: the six-byte payload in TlacSurovo gives 6, and an
          // empty dataB64 gives 0.
          return static_cast<std::uint32_t>(d.size());
        },
    };
  }
};

// Every test gets a new fixture, so its data folder, fakes and runtime start empty.
class Obsluha : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel test processes apart. Whatever an earlier crashed run left
    // there is removed first.
    koren_ = fs::temp_directory_path() / ("drumvesta-obsluha-" + std::to_string(::getpid()));
    fs::remove_all(koren_);
    fs::create_directories(koren_);
    // Deliberately not created: several tests assert that a command left it absent.
    datovy_ = koren_ / "data";
  }
  void TearDown() override { fs::remove_all(koren_); }

  // Keeps what the handler returned and the request as it was left, so a test can tell whether the
  // channel was taken.
  struct Volanie {
    bool prevzate;
    std::shared_ptr<Odpovede> odpovede;
    PoziadavkaStranky poziadavka;  // as the handler left it
  };

  // Arguments are parsed from text, so a test can send null, arrays or odd key orders exactly as a
  // page might. Text that is not JSON throws here, before the handler runs.
  Volanie volaj(std::string prikaz, const std::string& argumenty) {
    auto odpovede = std::make_shared<Odpovede>();
    PoziadavkaStranky p{std::move(prikaz), json::parse(argumenty), std::make_unique<SkusobnyKanal>(odpovede)};
    const bool prevzate = obsluha_prikazov_obal(p, sluzby_);
    return {prevzate, odpovede, std::move(p)};
  }

  // Separates the two ways a call can go unanswered on its channel, as readable strings. Otherwise
  // it waits for the single answer.
  std::string odpoved(std::string prikaz, const std::string& argumenty) {
    auto v = volaj(std::move(prikaz), argumenty);
    if (!v.prevzate) return "(neprevzate)";
    // A taken request must not keep its channel; if it did, the answer would never come through
    // the recording channel.
    if (v.poziadavka.kanal) return "(kanal ostal obsluhe okna)";
    return v.odpovede->jedina();
  }

  fs::path koren_, datovy_;
  SkusobnySpravca spravca_;
  FalosnaTlac tlac_;
  // Ends the runtime, which waits for every task and job started: what the fakes were asked is
  // then all they will be asked, late spooler calls after an answer included.
  void dokonci_beh() { beh_.reset(); }

  // Destroyed first: every task has answered before the fakes go.
  std::optional<BehUloh> beh_{std::in_place, 2};
  // Counts calls to the runtime accessor, so a test can show that synchronous commands never asked
  // for the runtime.
  int ziadosti_o_beh_ = 0;
  // The first four services are given in member order. The rest keep their defaults: the real
  // installed check, no update services, no skipped folders, no unwritable reason and no
  // background failures.
  SluzbyHostitela sluzby_{[this] { return datovy_; }, tlac_.operacie(), spravca_,
                          [this]() -> BehUloh& {
                            ++ziadosti_o_beh_;
                            return beh_.value();
                          }};
};

// A command or print job that throws rejects its own call with a text; the
// handler and the runtime go on answering.
TEST_F(Obsluha, VynimkaOdmietneLenSvojeVolanie) {
  // The folder function throws inside a synchronous command. The handler's catch turns this into
  // "Príkaz zoznam zlyhal: …".
  sluzby_.datovy_priecinok = []() -> fs::path { throw std::runtime_error("priečinok sa nedá zistiť"); };
  EXPECT_EQ(odpoved("zoznam", R"({"druh":""})"), "odmietnutie: Príkaz zoznam zlyhal: priečinok sa nedá zistiť");
  // A print job that throws is refused by the print task with its own "Tlač zlyhala" text, not by
  // the handler, since the job runs after the handler has returned.
  sluzby_.tlac.surovo = [](const std::string&, const std::string&, std::span<const std::uint8_t>,
                           const Prevzatie&) -> Vysledok<std::uint32_t> {
    throw std::bad_alloc();
  };
  EXPECT_EQ(odpoved("tlac_surovo", R"({"tlaciaren":"Z","nazovUlohy":"D","dataB64":"QUJD"})"),
            "odmietnutie: Tlač zlyhala: std::bad_alloc");
  // After both failures a plain command still answers, so neither the handler nor the runtime was
  // left broken.
  EXPECT_EQ(odpoved("tlaciarne", "{}"), R"(odpoved: {"zoznam":["Datamax","Zebra ZD421"],"predvolena":"Zebra ZD421"})");
}

TEST_F(Obsluha, NeznameMenaOstavajuOknu) {
  // These names differ from real ones only in case, spaces, diacritics, a prefix or a trailing
  // space, or are empty. Each must be refused by the handler.
  for (const char* meno : {"Uloz", "uloz ", " uloz", "", "ulož", "tlac", "Aktualizacia_instalovana",
                           "aktualizacia_skontroluj ", "Aktualizacia_instaluj", "TLACIARNE"}) {
    // Sends arguments a real uloz would accept, so an unintended match would create the data
    // folder, which the check below the loop would catch.
    auto v = volaj(meno, R"({"druh":"","meno":"a.json","obsah":"x"})");
    EXPECT_FALSE(v.prevzate) << meno;
    EXPECT_NE(v.poziadavka.kanal, nullptr) << meno;
    EXPECT_EQ(v.poziadavka.prikaz, meno);
    EXPECT_EQ(v.poziadavka.argumenty, json::parse(R"({"druh":"","meno":"a.json","obsah":"x"})"));
    EXPECT_TRUE(v.odpovede->texty.empty()) << meno;
  }
  EXPECT_FALSE(fs::exists(datovy_));
}

TEST_F(Obsluha, InstalovanaKopiaBezArgumentov) {
  for (bool instalovana : {false, true}) {
    sluzby_.je_instalovana = [instalovana] { return instalovana; };
    // Extra keys and even a null argument are accepted, because this command reads no arguments.
    for (const char* argumenty : {"{}", R"({"navyse":1})", "null"}) {
      EXPECT_EQ(odpoved("aktualizacia_instalovana", argumenty), instalovana ? "odpoved: true" : "odpoved: false")
          << argumenty;
    }
  }
}

// Each row breaks one argument. The refusal names the key, the command and the reason. When
// several keys are bad, the one named is the first in the command's read order.
TEST_F(Obsluha, ChybneArgumentySynchronnychPrikazov) {
  struct {
    const char* prikaz;
    const char* argumenty;
    const char* text;
  } pripady[] = {
      {"uloz", R"({"druh":"","obsah":"x"})",
       "invalid args `meno` for command `uloz`: command uloz missing required key meno"},
      {"uloz", R"({"meno":"a","obsah":"x"})",
       "invalid args `druh` for command `uloz`: command uloz missing required key druh"},
      {"uloz", R"({"druh":"","meno":"a"})",
       "invalid args `obsah` for command `uloz`: command uloz missing required key obsah"},
      {"uloz", R"({"druh":"","meno":"a","obsah":{"a":1}})",
       "invalid args `obsah` for command `uloz`: invalid type: map, expected a string"},
      {"uloz", R"({"druh":5,"meno":null})",
       "invalid args `druh` for command `uloz`: invalid type: integer `5`, expected a string"},
      {"nacitaj", R"({"druh":"","meno":5,"navyse":1})",
       "invalid args `meno` for command `nacitaj`: invalid type: integer `5`, expected a string"},
      {"nacitaj", R"({"druh":"","meno":null})",
       "invalid args `meno` for command `nacitaj`: invalid type: null, expected a string"},
      {"zoznam", "{}", "invalid args `druh` for command `zoznam`: command zoznam missing required key druh"},
      {"zoznam", R"({"druh":false})",
       "invalid args `druh` for command `zoznam`: invalid type: boolean `false`, expected a string"},
      {"zmaz", R"({"druh":"sablony"})",
       "invalid args `meno` for command `zmaz`: command zmaz missing required key meno"},
      {"zmaz", R"({"druh":["sablony"],"meno":"a"})",
       "invalid args `druh` for command `zmaz`: invalid type: sequence, expected a string"},
      {"uloz_export", R"({"meno":"a.png"})",
       "invalid args `dataB64` for command `uloz_export`: command uloz_export missing required key dataB64"},
      {"uloz_export", R"({"meno":1.5,"dataB64":""})",
       "invalid args `meno` for command `uloz_export`: invalid type: floating point `1.5`, expected a string"},
      {"export_zacni", "{}", "invalid args `meno` for command `export_zacni`: command export_zacni missing required key meno"},
      {"export_pridaj", R"({"subor":".a.0123456789abcdef.tmp","dataB64":""})",
       "invalid args `od` for command `export_pridaj`: command export_pridaj missing required key od"},
      {"export_pridaj", R"({"subor":".a.0123456789abcdef.tmp","od":-1,"dataB64":""})",
       "invalid args `od` for command `export_pridaj`: invalid value: integer `-1`, expected u64"},
      {"export_pridaj", R"({"subor":".a.0123456789abcdef.tmp","od":1.5,"dataB64":""})",
       "invalid args `od` for command `export_pridaj`: invalid type: floating point `1.5`, expected u64"},
      {"export_pridaj", R"({"subor":".a.0123456789abcdef.tmp","od":"0","dataB64":""})",
       "invalid args `od` for command `export_pridaj`: invalid type: string \"0\", expected u64"},
      {"export_pridaj", R"({"subor":".a.0123456789abcdef.tmp","od":0})",
       "invalid args `dataB64` for command `export_pridaj`: command export_pridaj missing required key dataB64"},
      {"export_dokonci", R"({"subor":".a.0123456789abcdef.tmp"})",
       "invalid args `dlzka` for command `export_dokonci`: command export_dokonci missing required key dlzka"},
      {"export_dokonci", R"({"subor":null,"dlzka":0})",
       "invalid args `subor` for command `export_dokonci`: invalid type: null, expected a string"},
      {"export_zrus", "{}", "invalid args `subor` for command `export_zrus`: command export_zrus missing required key subor"},
      {"otvor_priecinok", R"({"Druh":""})",
       "invalid args `druh` for command `otvor_priecinok`: command otvor_priecinok missing required key druh"},
      {"tlaciaren_info", R"({"meno":-1})",
       "invalid args `meno` for command `tlaciaren_info`: invalid type: integer `-1`, expected a string"},
      {"tlaciaren_info", "[]",
       "invalid args `meno` for command `tlaciaren_info`: command tlaciaren_info missing required key meno"},
  };
  // Every call here is refused on the window's thread before any work is done.
  for (const auto& p : pripady)
    EXPECT_EQ(odpoved(p.prikaz, p.argumenty), std::string("odmietnutie: ") + p.text) << p.argumenty;
  // Arguments are read before any work: nothing was created, nothing opened.
  EXPECT_FALSE(fs::exists(datovy_));
  EXPECT_TRUE(spravca_.otvorene.empty());
}

TEST_F(Obsluha, OdpovedeSynchronnychPrikazov) {
  // The expected path is built the way the handler writes it: the native path as a JSON string.
  const std::string data = json(datovy_.native()).dump();
  struct {
    const char* prikaz;
    const char* argumenty;
    std::string odpoved;
  } pripady[] = {
      {"data_cesta", "{}", "odpoved: " + data},
      {"data_cesta", R"({"ine":[1,2]})", "odpoved: " + data},
      {"tlaciarne", R"({"x":null})", R"(odpoved: {"zoznam":["Datamax","Zebra ZD421"],"predvolena":"Zebra ZD421"})"},
      {"tlaciaren_info", R"({"meno":"Zebra ZD421"})",
       R"(odpoved: {"dpiX":203,"dpiY":203,"sirkaMm":104.0,"vyskaMm":60.5})"},
      {"tlaciaren_info", R"({"meno":"Nič"})", "odmietnutie: Tlačiareň sa nedá otvoriť (chyba 1801)"},
      {"nacitaj", R"({"druh":"sablony","meno":"s-1.json"})", "odpoved: null"},
      {"uloz", R"({"obsah":"{\n \"id\": \"s-1\"\n}","meno":"s-1.json","druh":"sablony","navyse":true})",
       "odpoved: null"},
      {"nacitaj", R"({"druh":"sablony","meno":"s-1.json"})", R"(odpoved: "{\n \"id\": \"s-1\"\n}")"},
      {"uloz", R"({"druh":"sablony","meno":"B.json","obsah":""})", "odpoved: null"},
      {"zoznam", R"({"druh":"sablony"})", R"(odpoved: ["B.json","s-1.json"])"},
      {"zmaz", R"({"druh":"sablony","meno":"B.json"})", "odpoved: null"},
      {"zmaz", R"({"druh":"export","meno":"B.json"})", "odmietnutie: Mazať sa dajú len šablóny"},
      {"zoznam", R"({"druh":"sablony"})", R"(odpoved: ["s-1.json"])"},
      {"zoznam", R"({"druh":"kos"})", "odmietnutie: Neznámy priečinok"},
      {"uloz_export", R"({"meno":"štítok.png","dataB64":"iVBORw=="})",
       "odpoved: " + json((datovy_ / "export" / "štítok.png").native()).dump()},
      {"uloz_export", R"({"meno":"a.png","dataB64":"iVBORw="})", "odmietnutie: Invalid padding"},
      {"otvor_priecinok", R"({"druh":"export"})", "odpoved: null"},
      {"odloz_nastavenia", "{}", "odpoved: null"},
      {"uloz", R"({"druh":"","meno":"nastavenia.json","obsah":"{"})", "odpoved: null"},
      {"odloz_nastavenia", "{}", R"(odpoved: "nastavenia.poskodene.json")"},
      {"odloz_nastavenia", "{}", R"(odpoved: "nastavenia.poskodene (2).json")"},
  };
  // The command and its arguments are streamed on failure, because the same command appears in
  // several rows.
  for (const auto& p : pripady) EXPECT_EQ(odpoved(p.prikaz, p.argumenty), p.odpoved) << p.prikaz << " " << p.argumenty;
  // Only otvor_priecinok opened anything, and only once: the export folder.
  EXPECT_EQ(spravca_.otvorene, std::vector<fs::path>{datovy_ / "export"});
  // The deleted template is found under kos, so zmaz moves the file there instead of only removing
  // it.
  EXPECT_TRUE(fs::exists(datovy_ / "kos" / "B.json"));
  EXPECT_EQ(ziadosti_o_beh_, 0) << "synchronous commands need no runtime";
}

// How the data folder was chosen: null when no preferred folder was passed over; else each one
// passed over with the write test's reason (paths as text, bad UTF-8 as U+FFFD) and the folder in
// use. Arguments are ignored, nothing is created, and data_cesta answers as before.
TEST_F(Obsluha, VyberDatovehoPriecinka) {
  // With the fixture's defaults nothing was skipped and the folder is writable, so the answer is
  // null.
  EXPECT_EQ(odpoved("data_priecinok_vyber", "{}"), "odpoved: null");
  // The second skipped path holds a 0xFF byte that is not valid UTF-8, to check how paths become
  // text.
  sluzby_.preskocene_priecinky = [this] {
    return std::vector<PreskocenyPriecinok>{
        {koren_ / "xdg" / "BELMIK" / "Tabrino", "Read-only file system (os error 30)"},
        {koren_ / "program\xff" / "Tabrino-data", "No space left on device (os error 28)"},
    };
  };
  const std::string k = koren_.native(), d = datovy_.native();
  // Built by joining strings because the root holds the process id. The bad byte is expected as EF
  // BF BD, the UTF-8 form of U+FFFD.
  const std::string ocakavana = R"j(odpoved: {"preskocene":[{"priecinok":")j" + k +
                                R"j(/xdg/BELMIK/Tabrino","dovod":"Read-only file system (os error 30)"},)j" +
                                R"j({"priecinok":")j" + k + "/program\xEF\xBF\xBD" +
                                R"j(/Tabrino-data","dovod":"No space left on device (os error 28)"}],"pouzity":")j" + d +
                                R"j("})j";
  // Any arguments, including null, give the same answer.
  for (const char* argumenty : {"{}", R"({"navyse":[1]})", "null"})
    EXPECT_EQ(odpoved("data_priecinok_vyber", argumenty), ocakavana) << argumenty;
  EXPECT_EQ(odpoved("data_cesta", "{}"), "odpoved: " + json(d).dump());
  EXPECT_FALSE(fs::exists(datovy_));
}

// An export folder with a file at its name: the page's notice names the path
// and what stands there, and the file stays.
TEST_F(Obsluha, ExportDoObsadenehoPriecinka) {
  // A regular file takes the name the export folder needs, so the folder cannot be made.
  fs::create_directories(datovy_);
  std::ofstream(datovy_ / "export") << "x";
  EXPECT_EQ(odpoved("uloz_export", R"({"meno":"a.png","dataB64":"QQ=="})"),
            "odmietnutie: Priečinok „" + (datovy_ / "export").native() + "“ sa nedá vytvoriť: stojí tam súbor");
  // The refusal leaves the file in place; nothing was replaced to make room for the folder.
  EXPECT_TRUE(fs::is_regular_file(datovy_ / "export"));
}

// No folder could be written: the folder in use comes with its own reason, also when the rule
// passed none over before it.
TEST_F(Obsluha, VyberBezZapisovatelnehoPriecinka) {
  // With no skipped folders, only the unwritable reason makes the answer non-null.
  sluzby_.nezapisovatelny_priecinok = [] { return std::optional<std::string>("Read-only file system (os error 30)"); };
  const std::string d = json(datovy_.native()).dump();
  // preskocene is present as an empty array, so the page can always read the same shape.
  EXPECT_EQ(odpoved("data_priecinok_vyber", "{}"),
            R"j(odpoved: {"preskocene":[],"pouzity":)j" + d + R"j(,"dovodPouziteho":"Read-only file system (os error 30)"})j");
  sluzby_.preskocene_priecinky = [this] {
    return std::vector<PreskocenyPriecinok>{{koren_ / "program" / "Tabrino-data", "Not a directory (os error 20)"}};
  };
  EXPECT_EQ(odpoved("data_priecinok_vyber", "{}"),
            R"j(odpoved: {"preskocene":[{"priecinok":)j" + json((koren_ / "program" / "Tabrino-data").native()).dump() +
                R"j(,"dovod":"Not a directory (os error 20)"}],"pouzity":)j" + d +
                R"j(,"dovodPouziteho":"Read-only file system (os error 30)"})j");
}

// A save the system refuses names the file it was writing, so the page's notice says which; a
// kind or a name the rule refuses keeps the rule's own text.
TEST_F(Obsluha, NeulozenySuborMaCestu) {
  // A regular file named subor, so nothing can be created under subor/data. A folder at
  // data/nastavenia.json, so that file cannot be written as a file.
  std::ofstream(koren_ / "subor") << "";
  fs::create_directories(koren_ / "data" / "nastavenia.json");
  // Expected paths come from the root, which differs in each run.
  const std::string pod_suborom = (koren_ / "subor" / "data").native(), data = (koren_ / "data").native();
  const struct {
    const char* datovy;  // relative to the root
    const char* argumenty;
    std::string odpoved;
  } pripady[] = {
      {"subor/data", R"({"druh":"","meno":"nastavenia.json","obsah":"{}"})",
       "odmietnutie: " + pod_suborom + "/nastavenia.json: Not a directory (os error 20)"},
      {"subor/data", R"({"druh":"sablony","meno":"../s-1.json","obsah":"{}"})",
       "odmietnutie: " + pod_suborom + "/sablony/_s-1.json: Not a directory (os error 20)"},
      {"data", R"({"druh":"","meno":"nastavenia.json","obsah":"{}"})",
       "odmietnutie: " + data + "/nastavenia.json: Is a directory (os error 21)"},
      {"data", R"({"druh":"Sablony","meno":"s-1.json","obsah":"{}"})", "odmietnutie: Neznámy priečinok"},
      {"data", R"({"druh":"sablony","meno":"..","obsah":"{}"})", "odmietnutie: Neplatné meno súboru"},
  };
  // datovy_ is reassigned for each row. The fixture's folder function captures this, so it reads
  // the new value on each call.
  for (const auto& p : pripady) {
    datovy_ = koren_ / p.datovy;
    EXPECT_EQ(odpoved("uloz", p.argumenty), p.odpoved) << p.datovy << " " << p.argumenty;
  }
}

// A large export through the commands as the page sends it: the parts join
// in order into one file under the first free name.
TEST_F(Obsluha, ExportPoCastiach) {
  // A file a.zpl is made first, so the chunked export of the same name must land on the first free
  // one, "a (2).zpl".
  ASSERT_EQ(odpoved("uloz_export", R"({"meno":"a.zpl","dataB64":"QQ=="})"),
            "odpoved: " + json((datovy_ / "export" / "a.zpl").native()).dump());
  const std::string zaciatok = odpoved("export_zacni", R"({"meno":"a.zpl"})");
  ASSERT_TRUE(zaciatok.starts_with("odpoved: ")) << zaciatok;
  // substr(9) removes "odpoved: ", which is nine characters, leaving the JSON string with the
  // temporary name.
  const std::string subor = json::parse(zaciatok.substr(9)).get<std::string>();
  // The temporary name is hidden (it starts with a dot), keeps the target's name and has 16 hex
  // digits before .tmp.
  EXPECT_TRUE(std::regex_match(subor, std::regex(R"(\.a\.zpl\.[0-9a-f]{16}\.tmp)"))) << subor;
  const std::string s = json(subor).dump();
  // Each chunk states the offset where it starts. The answer is the length so far: 3, then 3 + 2 =
  // 5.
  EXPECT_EQ(odpoved("export_pridaj", R"({"subor":)" + s + R"(,"od":0,"dataB64":"QUJD"})"), "odpoved: 3");
  EXPECT_EQ(odpoved("export_pridaj", R"({"subor":)" + s + R"(,"od":3,"dataB64":"REU="})"), "odpoved: 5");
  // dlzka matches the 5 bytes sent, and the finished file takes the free name.
  EXPECT_EQ(odpoved("export_dokonci", R"({"subor":)" + s + R"(,"dlzka":5})"),
            "odpoved: " + json((datovy_ / "export" / "a (2).zpl").native()).dump());
  std::ifstream f(datovy_ / "export" / "a (2).zpl", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "ABCDE");
  // Finishing removes the temporary file from the export folder.
  EXPECT_FALSE(fs::exists(datovy_ / "export" / subor));
  // Cancelling a temporary file that no longer exists still answers null.
  EXPECT_EQ(odpoved("export_zrus", R"({"subor":)" + s + "}"), "odpoved: null");
  // A name that climbs out of the export folder is refused before anything is removed.
  EXPECT_EQ(odpoved("export_zrus", R"({"subor":"../nastavenia.json"})"), "odmietnutie: Neplatné meno súboru");
}

TEST_F(Obsluha, SynchronnePrikazyOdpovedajuHnedNaVlakneOkna) {
  auto v = volaj("data_cesta", "{}");
  ASSERT_TRUE(v.prevzate);
  // The answer already exists when the call returns; the test does not wait for it.
  ASSERT_EQ(v.odpovede->texty.size(), 1u);
  EXPECT_EQ(v.odpovede->vlakna[0], std::this_thread::get_id());
}

// Pages come in both forms the decoder accepts: an object with names and a positional array. pocet
// 3 and 0 give the fake's total of 4.
constexpr const char* DOBRA_POZIADAVKA =
    R"({"poziadavka":{"tlaciaren":"Zebra ZD421","nazovUlohy":"Drumvesta – Syr","sirkaMm":104,"vyskaMm":60,
        "strany":[{"sirkaPx":8,"vyskaPx":1,"dataB64":"gA==","pocet":3},[8,1,"AA==",0]]}})";

TEST_F(Obsluha, TlacObrazovOdpovieZUlohy) {
  auto v = volaj("tlac_obrazy", DOBRA_POZIADAVKA);
  ASSERT_TRUE(v.prevzate);
  // A print call is a task: its channel is taken at once even though the answer comes later.
  EXPECT_EQ(v.poziadavka.kanal, nullptr);
  EXPECT_EQ(v.odpovede->jedina(), "odpoved: 4");
  dokonci_beh();
  // Read only after dokonci_beh, so the reply thread has certainly been recorded. The reply came
  // from a worker, not the test's thread.
  EXPECT_NE(v.odpovede->vlakna[0], std::this_thread::get_id());
  ASSERT_EQ(tlac_.obrazy.size(), 1u);
  const PoziadavkaObraz& p = tlac_.obrazy[0];
  EXPECT_EQ(p.tlaciaren, "Zebra ZD421");
  EXPECT_EQ(p.nazovUlohy, "Drumvesta – Syr");
  EXPECT_EQ(p.strany.size(), 2u);
  // The page sent no vystup, so the job has no output file.
  EXPECT_FALSE(p.vystup.has_value());
  // The spooler work ran on a worker of its own, not on the one that replied.
  EXPECT_NE(tlac_.vlakna_prace[0], v.odpovede->vlakna[0]);
  // A print with no output file never needs the data folder, so it is not created.
  EXPECT_FALSE(fs::exists(datovy_));
}

// Print requests the decoder or the name rule refuses are still taken over as tasks, and refused
// before any job reaches the spooler.
TEST_F(Obsluha, ChybyTlaceObrazovSaOdmietnuPredTlacou) {
  struct {
    const char* argumenty;
    const char* text;
  } pripady[] = {
      {"{}",
       "invalid args `poziadavka` for command `tlac_obrazy`: command tlac_obrazy missing required key poziadavka"},
      {R"({"Poziadavka":{}})",
       "invalid args `poziadavka` for command `tlac_obrazy`: command tlac_obrazy missing required key poziadavka"},
      {R"({"poziadavka":null})",
       "invalid args `poziadavka` for command `tlac_obrazy`: invalid type: null, expected struct PoziadavkaObraz"},
      {R"({"poziadavka":{"tlaciaren":"T","sirkaMm":1,"vyskaMm":1}})",
       "invalid args `poziadavka` for command `tlac_obrazy`: missing field `nazovUlohy`"},
      {R"({"poziadavka":["T","U",1,2,0,0,false,[[832.0,1,"",0]]]})",
       "invalid args `poziadavka` for command `tlac_obrazy`: invalid type: floating point `832.0`, expected u32"},
      {R"({"poziadavka":["T","U",1]})",
       "invalid args `poziadavka` for command `tlac_obrazy`: invalid length 3, expected struct PoziadavkaObraz with 9 "
       "elements"},
      {R"({"poziadavka":["T","U",1,2,0,0,false,[],"..",null]})",
       "invalid args `poziadavka` for command `tlac_obrazy`: invalid length 10, expected fewer elements in array"},
      // A file name the host's rule refuses.
      {R"({"poziadavka":["T","U",1,2,0,0,false,[],". . ."]})", "Neplatné meno súboru"},
  };
  for (const auto& p : pripady) {
    auto v = volaj("tlac_obrazy", p.argumenty);
    EXPECT_TRUE(v.prevzate);
    EXPECT_EQ(v.odpovede->jedina(), std::string("odmietnutie: ") + p.text) << p.argumenty;
  }
  // Ending the runtime first proves no late job was still on its way to the spooler.
  dokonci_beh();
  EXPECT_TRUE(tlac_.obrazy.empty());
  EXPECT_TRUE(tlac_.vlakna_prace.empty());
}

TEST_F(Obsluha, VystupStrankyJeLenMenoVExporte) {
  struct {
    const char* vystup;
    const char* subor;
  } pripady[] = {
      {"tlac.prn", "tlac.prn"}, {"/tmp/tlac.prn", "_tmp_tlac.prn"}, {"../../nastavenia.json", "_.._nastavenia.json"}};
  for (const auto& p : pripady) {
    auto v =
        volaj("tlac_obrazy",
              std::string(
                  R"({"poziadavka":{"tlaciaren":"T","nazovUlohy":"U","sirkaMm":1,"vyskaMm":1,"strany":[],"vystup":)") +
                  json(p.vystup).dump() + "}}");
    // With no pages the fake answers 0.
    EXPECT_EQ(v.odpovede->jedina(), "odpoved: 0");
  }
  dokonci_beh();
  ASSERT_EQ(tlac_.obrazy.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(tlac_.obrazy[i].vystup, (datovy_ / "export" / pripady[i].subor).native());
}

TEST_F(Obsluha, ChybaTlaceIdeNezmenena) {
  // Both print commands pass the spooler's error text unchanged, with no prefix.
  tlac_.chyba_tlace = "Poškodený obrázok strany";
  EXPECT_EQ(volaj("tlac_obrazy", DOBRA_POZIADAVKA).odpovede->jedina(), "odmietnutie: Poškodený obrázok strany");
  EXPECT_EQ(volaj("tlac_surovo", R"({"tlaciaren":"T","nazovUlohy":"Drumvesta","dataB64":""})").odpovede->jedina(),
            "odmietnutie: Poškodený obrázok strany");
}

TEST_F(Obsluha, TlacSurovo) {
  struct {
    const char* argumenty;
    const char* odpoved;
  } pripady[] = {
      {R"({"tlaciaren":"Zebra","nazovUlohy":"Drumvesta","dataB64":"XlhBXlha"})", "odpoved: 6"},
      {R"({"tlaciaren":"Zebra","nazovUlohy":"Drumvesta","dataB64":""})", "odpoved: 0"},
      {R"({"nazovUlohy":"Drumvesta","dataB64":""})",
       "odmietnutie: invalid args `tlaciaren` for command `tlac_surovo`: command tlac_surovo missing required key "
       "tlaciaren"},
      {R"({"tlaciaren":"Zebra","nazovUlohy":7,"dataB64":"*"})",
       "odmietnutie: invalid args `nazovUlohy` for command `tlac_surovo`: invalid type: integer `7`, expected a "
       "string"},
      {R"({"tlaciaren":"Zebra","nazovUlohy":"Drumvesta"})",
       "odmietnutie: invalid args `dataB64` for command `tlac_surovo`: command tlac_surovo missing required key "
       "dataB64"},
      {R"({"tlaciaren":"Zebra","nazovUlohy":"Drumvesta","dataB64":null})",
       "odmietnutie: invalid args `dataB64` for command `tlac_surovo`: invalid type: null, expected a string"},
      {R"({"tlaciaren":"Zebra","nazovUlohy":"Drumvesta","dataB64":"XlhBXg"})", "odmietnutie: Invalid padding"},
      {R"({"tlaciaren":"Zebra","nazovUlohy":"Drumvesta","dataB64":"Xlh\nBXg=="})",
       "odmietnutie: Invalid symbol 10, offset 3."},
  };
  for (const auto& p : pripady) {
    auto v = volaj("tlac_surovo", p.argumenty);
    EXPECT_TRUE(v.prevzate);
    EXPECT_EQ(v.odpovede->jedina(), p.odpoved) << p.argumenty;
  }
  dokonci_beh();
  // Refused calls made no job; only the two good calls reached the spooler.
  ASSERT_EQ(tlac_.surove.size(), 2u);  // only the two good calls reached the spooler
  EXPECT_EQ(tlac_.surove[0].first, "Zebra");
  // The first payload reached the spooler decoded, as the bytes "^XA^XZ".
  EXPECT_EQ(std::string(tlac_.surove[0].second.begin(), tlac_.surove[0].second.end()), "^XA^XZ");
  EXPECT_TRUE(tlac_.surove[1].second.empty());
}

TEST_F(Obsluha, TlacoveVolaniaBeziaNarazAOknoNecaka) {
  // Each job waits until all three run together: they would time out if the
  // calls were serialised or the handler waited for them.
  tlac_.cakat_na_sucasnych = 3;
  auto a = volaj("tlac_obrazy", DOBRA_POZIADAVKA);
  auto b = volaj("tlac_surovo", R"({"tlaciaren":"T","nazovUlohy":"Drumvesta","dataB64":"AA=="})");
  auto c = volaj("tlac_obrazy", DOBRA_POZIADAVKA);
  EXPECT_TRUE(a.prevzate && b.prevzate && c.prevzate);
  // Each answer is waited for by jedina, for up to 10 s.
  EXPECT_EQ(a.odpovede->jedina(), "odpoved: 4");
  EXPECT_EQ(b.odpovede->jedina(), "odpoved: 1");
  EXPECT_EQ(c.odpovede->jedina(), "odpoved: 4");
}

// A page's batch on the spooler: each job taken is followed with the batch's
// others, a job cancelled there stops the batch before its next job is made,
// and the batch's end names what became of every job. A job outside a batch
// is looked at alone as it is closed; a batch's job is not.
TEST_F(Obsluha, DavkaSaZastaviPredDalsouUlohouAKoniecMenujeUlohy) {
  FalosneTlaciarne spooler;
  // A richer fake spooler that numbers jobs and keeps their states, replacing the fixture's simple
  // one for this test.
  sluzby_.tlac = operacie_tlace(spooler);
  // Looked at before every job, so the test needs no clock.
  sluzby_.tlac.davky = std::make_shared<Davky>(
      [&](const std::string& t, int od, bool skoncene) { return spooler.stavy_uloh(t, od, skoncene); }, 0ms);
  // Sends a raw job of three bytes to a batch with a given order number within that batch.
  const auto surova = [&](const std::string& davka, int poradie) {
    return odpoved("tlac_surovo", R"({"tlaciaren":"Zebra","nazovUlohy":"Drumvesta","dataB64":"QUJD","davka":")" +
                                      davka + R"(","poradie":)" + std::to_string(poradie) + "}");
  };
  const std::string obrazy = R"({"poziadavka":{"tlaciaren":"Zebra","nazovUlohy":"D","sirkaMm":10,"vyskaMm":10,)"
                             R"("strany":[[8,1,"gA==",1]]},"davka":"d1","poradie":1})";
  // The batch's first job; no other job of the batch exists yet to be looked at.
  EXPECT_EQ(surova("d1", 0), "odpoved: 3");
  EXPECT_EQ(odpoved("tlac_obrazy", obrazy), "odpoved: 1");
  EXPECT_EQ(std::count_if(spooler.zaznam.begin(), spooler.zaznam.end(),
                          [](const std::string& k) { return k.starts_with("stavy"); }),
            1)
      << "a look before the second job, none as each job was closed";
  // koniec:false reports the batch without ending it: both jobs are still waiting.
  EXPECT_EQ(odpoved("tlac_davka", R"({"davka":"d1","koniec":false})"),
            R"(odpoved: {"zastavena":null,"ulohy":[{"poradie":0,"stav":"caka"},{"poradie":1,"stav":"caka"}]})");

  // The spooler's job numbers start at 1, so jobs 1 and 2 are the batch's orders 0 and 1.
  spooler.stavy[1] = StavUlohy::zrusena;
  spooler.stavy[2] = StavUlohy::vytlacena;
  // The look before order 2 finds order 0 cancelled, so the batch stops and no third job is made.
  EXPECT_EQ(surova("d1", 2), "odmietnutie: Úloha dávky sa nevytlačí (chyba 1288: úlohu v spooleri zrušili)");
  EXPECT_EQ(spooler.poslednaUloha, 2) << "no job is made after the stop";
  // Ending the batch gives the stop's text and the state of each job.
  EXPECT_EQ(odpoved("tlac_davka", R"({"davka":"d1"})"),
            R"x(odpoved: {"zastavena":"Úloha dávky sa nevytlačí (chyba 1288: úlohu v spooleri zrušili)",)x"
            R"("ulohy":[{"poradie":0,"stav":"zrusena"},{"poradie":1,"stav":"vytlacena"}]})");
  // Asking again after the end finds nothing: the ended batch was dropped.
  EXPECT_EQ(odpoved("tlac_davka", R"({"davka":"d1"})"), R"(odpoved: {"zastavena":null,"ulohy":[]})")
      << "an ended batch is forgotten";

  // Another batch is not stopped by the first one's job; outside a batch a
  // cancelled job is this call's error at once.
  EXPECT_EQ(surova("d2", 0), "odpoved: 3");
  // Job 4 is the next one, outside any batch. It is cancelled and checked on its own as it closes,
  // so the call fails at once.
  spooler.stavy[4] = StavUlohy::zrusena;
  EXPECT_EQ(odpoved("tlac_surovo", R"({"tlaciaren":"Zebra","nazovUlohy":"Drumvesta","dataB64":"QUJD"})"),
            "odmietnutie: Tlačiareň úlohu nevytlačí (chyba 1288: úlohu v spooleri zrušili)");
}

// A rejected job of a batch that may still be on the server (its connection
// went before its cancel was confirmed) is named at the batch's end by what
// became of it; one refused outright is not named: it made no job.
TEST_F(Obsluha, ZamietnutaUlohaKtoraMozeOstatJeVKonciDavky) {
  FalosneTlaciarne spooler;
  sluzby_.tlac = operacie_tlace(spooler);
  sluzby_.tlac.davky = std::make_shared<Davky>(
      [&](const std::string& t, int od, bool skoncene) { return spooler.stavy_uloh(t, od, skoncene); }, 0ms);
  const auto surova = [&](int poradie) {
    return odpoved("tlac_surovo", R"({"tlaciaren":"Zebra","nazovUlohy":"Drumvesta","dataB64":"QUJD","davka":"d",)"
                                  R"("poradie":)" + std::to_string(poradie) + "}");
  };
  // One connection-loss text, used for both simulated failures below.
  const std::string stratene = "spojenie so serverom /s sa prerušilo";
  // As the answers show, poradie in these entries counts calls of the spooler operation: the
  // second start fails, for order 1. The second close fails, for order 2, and leaves job 2
  // uncertain.
  spooler.zlyhania["zacni_surovu"] = {.poradie = 2, .kod = 1282, .dovod = stratene};
  spooler.zlyhania["dokonci"] = {.poradie = 2, .kod = 1282, .dovod = stratene, .nejasna_uloha = 2};
  EXPECT_EQ(surova(0), "odpoved: 3");
  EXPECT_EQ(surova(1), "odmietnutie: RAW tlač sa nedala začať (chyba 1282: " + stratene + ")");
  // The close of order 2 fails after its job was made, so that job may still exist on the server.
  EXPECT_EQ(surova(2), "odmietnutie: Tlačiareň úlohu neprevzala (chyba 1282: " + stratene + ")");
  // Order 0 became job 1 and is printed. Job 2, the uncertain one, is gone from the server.
  spooler.stavy[1] = StavUlohy::vytlacena;
  spooler.zmizle = {2};
  // Order 1 is missing because its start failed before any job existed. Order 2 is listed as
  // unknown, because its job may have existed.
  EXPECT_EQ(odpoved("tlac_davka", R"({"davka":"d"})"),
            R"(odpoved: {"zastavena":null,"ulohy":[{"poradie":0,"stav":"vytlacena"},{"poradie":2,"stav":"nezname"}]})");
}

// Batch arguments are read and refused like the others: a batch name without an order, wrong
// types, a negative order, and a missing or non-boolean koniec.
TEST_F(Obsluha, ChybneArgumentyDavky) {
  struct {
    const char* prikaz;
    const char* argumenty;
    const char* text;
  } pripady[] = {
      {"tlac_surovo", R"({"tlaciaren":"Z","nazovUlohy":"D","dataB64":"","davka":"d"})",
       "invalid args `poradie` for command `tlac_surovo`: command tlac_surovo missing required key poradie"},
      {"tlac_surovo", R"({"tlaciaren":"Z","nazovUlohy":"D","dataB64":"","davka":5,"poradie":0})",
       "invalid args `davka` for command `tlac_surovo`: invalid type: integer `5`, expected a string"},
      {"tlac_obrazy", R"({"poziadavka":["T","U",1,2,0,0,false,[]],"davka":"d","poradie":-1})",
       "invalid args `poradie` for command `tlac_obrazy`: invalid value: integer `-1`, expected u32"},
      {"tlac_davka", "{}", "invalid args `davka` for command `tlac_davka`: command tlac_davka missing required key davka"},
      {"tlac_davka", R"({"davka":"d","koniec":"ano"})",
       R"(invalid args `koniec` for command `tlac_davka`: invalid type: string "ano", expected a boolean)"},
  };
  for (const auto& p : pripady) EXPECT_EQ(odpoved(p.prikaz, p.argumenty), std::string("odmietnutie: ") + p.text) << p.argumenty;
  // Without batches to follow (a host that keeps none) a batch's end is empty.
  EXPECT_EQ(odpoved("tlac_davka", R"({"davka":"d"})"), R"(odpoved: {"zastavena":null,"ulohy":[]})");
  dokonci_beh();
  // None of the refused batch calls reached the spooler.
  EXPECT_TRUE(tlac_.surove.empty() && tlac_.obrazy.empty());
}

}  // namespace
