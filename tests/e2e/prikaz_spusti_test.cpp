// tools/spusti, the start command of the README, run from a copy of the project's scripts whose
// build step puts the tested executable where a build would: the copy it installs keeps its data
// in the XDG data folder, so deleting the build tree loses no template, and data kept beside the
// build's executable by an earlier start leave the build tree without overwriting anything.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "e2e/cups_testovaci.h"
#include "e2e/okno.h"
#include "e2e/proces.h"

namespace {

using namespace okno_test;

void zapis(const fs::path& cesta, const std::string& text, fs::perms prava = fs::perms::owner_read | fs::perms::owner_write) {
  fs::create_directories(cesta.parent_path());
  std::ofstream(cesta, std::ios::binary | std::ios::trunc) << text;
  fs::permissions(cesta, prava);
}

class PrikazSpusti : public Okno {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Okno::SetUp());
    repo = koren / "repo";
    const fs::path zdroje = DRUMVESTA_ZDROJE;
    for (const char* skript : {"spusti", "instaluj-kopiu", "odinstaluj-kopiu"}) {
      fs::create_directories(repo / "tools");
      fs::copy_file(zdroje / "tools" / skript, repo / "tools" / skript);
    }
    fs::create_directories(repo / "ui");
    fs::copy_file(zdroje / "ui" / "ikona.svg", repo / "ui" / "ikona.svg");
    // The machine already has every package; the build is the tested executable put in place.
    zapis(repo / "tools" / "instaluj-balicky", "#!/bin/sh\nexit 0\n", fs::perms::owner_all);
    zapis(koren / "bin" / "cmake",
          "#!/bin/sh\n"
          "if [ \"$1\" = --build ]; then mkdir -p \"$2/src\" && cp '" + std::string(DRUMVESTA_PROGRAM) +
              "' \"$2/src/drumvesta\"; fi\n",
          fs::perms::owner_all);
    xdg = koren / "domov" / "data";  // XDG_DATA_HOME of prostredie_okna
    data = xdg / "BELMIK" / "Tabrino";
    stare = repo / "build" / "src" / "Tabrino-data";
  }
  void TearDown() override {
    cups.zastav();
    Okno::TearDown();
  }

  std::string cesta() const { return (koren / "bin").string() + ":" + std::getenv("PATH"); }

  // The command without a window, to its end.
  VysledokProcesu spusti_bez_okna(const std::vector<std::string>& argumenty, const fs::path& cups_server) {
    std::vector<std::string> a{"/bin/bash", (repo / "tools" / "spusti").string()};
    a.insert(a.end(), argumenty.begin(), argumenty.end());
    return spusti_proces(a, {{"HOME", (koren / "domov").string()}, {"XDG_DATA_HOME", xdg.string()},
                             {"PATH", cesta()}, {"CUPS_SERVER", cups_server.string()},
                             {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}},
                         120s);
  }

  // The command in the background on `displej`; it ends in the program, so this is the program.
  std::unique_ptr<Proces> spusti_s_oknom(const std::string& displej) {
    return std::make_unique<Proces>(std::vector<std::string>{"/bin/bash", (repo / "tools" / "spusti").string()},
                                    prostredie_programu(displej, {{"PATH", cesta()}}), koren / "spusti");
  }

  // Template files of the data folder: file name → the template's name.
  std::map<std::string, std::string> sablony() const {
    std::map<std::string, std::string> r;
    std::error_code ec;
    for (const auto& s : fs::directory_iterator(data / "sablony", ec)) {
      // As the program lists them: a save's temporary file, renamed into place once whole, is none.
      if (s.path().extension() != ".json") continue;
      const auto j = nlohmann::json::parse(precitaj(s.path()), nullptr, false);
      r[s.path().filename().string()] = j.is_object() && j["nazov"].is_string() ? j["nazov"].get<std::string>() : "";
    }
    return r;
  }

  fs::path repo, xdg, stare;
  CupsTestovaci cups;
};

// Where the data of the build's executable end up, for each state of the two folders, and what
// the command says of them: only what was there, and nothing of a folder holding only a log.
TEST_F(PrikazSpusti, DataZBuilduOdideBezPrepisania) {
  ASSERT_EQ(cups.spusti("drumvesta-spusti"), "");
  struct Pripad {
    const char* nazov;
    std::map<std::string, std::string> v_builde, v_datach;  // path inside the folder → text
    bool uz_odlozene;                                       // a Tabrino-data-z-buildu exists already
    std::map<std::string, std::string> data_po, odlozene_po;
    const char* odlozene;
    // The command's line on them, {stare}, {data} and {odlozene} standing for the folders; none
    // names the build's folder.
    const char* sprava;
  };
  const std::map<std::string, std::string> stare_subory{{"nastavenia.json", "{\"jazyk\": \"en\"}"},
                                                        {"sablony/s-stara.json", "{\"id\": \"s-stara\"}"},
                                                        {"export/a.png", "png"}};
  const std::map<std::string, std::string> nove_subory{{"nastavenia.json", "{\"jazyk\": \"sk\"}"},
                                                       {"sablony/s-nova.json", "{\"id\": \"s-nova\"}"}};
  const std::map<std::string, std::string> len_sablona{{"sablony/s-stara.json", "{\"id\": \"s-stara\"}"}};
  const std::map<std::string, std::string> len_nastavenia{{"nastavenia.json", "{\"jazyk\": \"en\"}"},
                                                          {"tabrino-cli.log", "stary riadok\n"}};
  const std::map<std::string, std::string> len_log{{"tabrino-cli.log", "stary riadok\n"}};
  const Pripad pripady[] = {
      {"nothing in the build", {}, {}, false, {}, {}, nullptr, nullptr},
      {"an empty data folder takes them", stare_subory, {}, false, stare_subory, {}, nullptr,
       "Templates and settings of {stare} moved to {data}\n"},
      {"a data folder in use keeps its own", stare_subory, nove_subory, false, nove_subory, stare_subory,
       "Tabrino-data-z-buildu",
       "{data} is already in use; the templates and settings of {stare} are kept apart in {odlozene} (to use a "
       "template of it, copy its file from {odlozene}/sablony into {data}/sablony)\n"},
      {"a second time beside it", stare_subory, nove_subory, true, nove_subory, stare_subory,
       "Tabrino-data-z-buildu-2",
       "{data} is already in use; the templates and settings of {stare} are kept apart in {odlozene} (to use a "
       "template of it, copy its file from {odlozene}/sablony into {data}/sablony)\n"},
      {"templates alone", len_sablona, {}, false, len_sablona, {}, nullptr, "Templates of {stare} moved to {data}\n"},
      {"settings and a log", len_nastavenia, {}, false, {{"nastavenia.json", "{\"jazyk\": \"en\"}"}}, {}, nullptr,
       "Settings of {stare} moved to {data}\n"},
      {"settings beside data in use", len_nastavenia, nove_subory, false, nove_subory, len_nastavenia,
       "Tabrino-data-z-buildu", "{data} is already in use; the settings of {stare} are kept apart in {odlozene}\n"},
      {"a log alone stays", len_log, {}, false, {}, {}, nullptr, nullptr},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.nazov);
    fs::remove_all(koren / "domov");
    fs::remove_all(repo / "build");
    for (const auto& [m, t] : p.v_builde) zapis(stare / m, t);
    for (const auto& [m, t] : p.v_datach) zapis(data / m, t);
    if (p.uz_odlozene) zapis(data.parent_path() / "Tabrino-data-z-buildu" / "x", "x");

    const auto v = spusti_bez_okna({"--zoznam-tlaciarni"}, cups.server());
    ASSERT_EQ(v.kod, 0) << v.vystup << v.chyby;
    EXPECT_NE(v.vystup.find("Data folder (templates, settings, exports): " + data.string() + "\n"), std::string::npos)
        << v.vystup;
    // The installed copy ran: its log is in the folder the command named, none in the build.
    EXPECT_NE(precitaj(data / "tabrino-cli.log").find("* Čakáreň — "), std::string::npos) << v.vystup << v.chyby;
    if (p.v_builde == len_log) {
      // Neither moved nor claimed: the build's folder keeps its log, the data folder has none of it.
      EXPECT_EQ(precitaj(stare / "tabrino-cli.log"), "stary riadok\n");
      EXPECT_EQ(precitaj(data / "tabrino-cli.log").find("stary riadok"), std::string::npos);
    } else {
      EXPECT_FALSE(fs::exists(stare));
    }
    EXPECT_TRUE(fs::exists(koren / "domov" / ".local/opt/drumvesta/uninstall.exe"));
    const fs::path odlozene = p.odlozene ? data.parent_path() / p.odlozene : fs::path();
    if (p.sprava) {
      std::string sprava = p.sprava;
      const std::pair<std::string, fs::path> znacky[] = {{"{stare}", stare}, {"{data}", data}, {"{odlozene}", odlozene}};
      for (const auto& [znacka, cesta] : znacky)
        for (auto i = sprava.find(znacka); i != std::string::npos; i = sprava.find(znacka))
          sprava.replace(i, znacka.size(), cesta.string());
      EXPECT_NE(v.vystup.find(sprava), std::string::npos) << v.vystup;
    } else {
      EXPECT_EQ(v.vystup.find(stare.string()), std::string::npos) << v.vystup;
    }

    for (const auto& [m, t] : p.data_po) EXPECT_EQ(precitaj(data / m), t) << m;
    for (const auto& [m, t] : stare_subory) {
      if (!p.data_po.contains(m)) {
        EXPECT_FALSE(fs::exists(data / m)) << m;
      }
    }
    if (p.odlozene) {
      for (const auto& [m, t] : p.odlozene_po) EXPECT_EQ(precitaj(odlozene / m), t) << m;
      EXPECT_NE(v.vystup.find(odlozene.string()), std::string::npos) << v.vystup;
    } else {
      EXPECT_FALSE(fs::exists(data.parent_path() / "Tabrino-data-z-buildu"));
    }
    // No temporary copy is left behind.
    std::error_code ec;
    for (const auto& s : fs::directory_iterator(data.parent_path(), ec)) {
      EXPECT_FALSE(s.path().filename().string().starts_with(".Tabrino-presun")) << s.path();
    }
  }
}

// Without a display the command names the command-line forms and the virtual display, with the
// packages that bring xvfb-run (only the tests install them), and opens nothing.
TEST_F(PrikazSpusti, BezDisplejaNapiseBalikyXvfb) {
  const auto v = spusti_bez_okna({}, koren / "ziadny-server.sock");
  ASSERT_EQ(v.kod, 0) << v.vystup << v.chyby;
  const std::string program = (koren / "domov" / ".local/opt/drumvesta/drumvesta").string();
  EXPECT_NE(v.vystup.find("  " + program + " --zoznam-tlaciarni\n"), std::string::npos) << v.vystup;
  EXPECT_NE(v.vystup.find("Under a virtual display: xvfb-run -a " + program + "\n"
                          "  (xvfb-run comes with the Debian packages xvfb and xauth; as root: apt-get install xvfb "
                          "xauth)\n"),
            std::string::npos)
      << v.vystup;
  EXPECT_FALSE(fs::exists(data / "tabrino-cli.log")) << "the program did not run";
}

// As a user: start, make a template, delete the build tree, start again; the template is there.
TEST_F(PrikazSpusti, SablonaPrezijeZmazanieBuildu) {
  const std::string displej = spusti_xvfb();
  ASSERT_FALSE(displej.empty()) << hlasenie_xvfb(xvfb.get(), koren);
  std::string id_novej;
  {
    auto drumvesta = spusti_s_oknom(displej);
    const std::string okno = najdi_okno(displej, 90s, drumvesta.get());
    ASSERT_FALSE(okno.empty()) << precitaj(koren / "spusti.out") << chyby("spusti");
    ASSERT_FALSE(subor_sablony("Tlačenka").empty()) << chyby("spusti");
    std::this_thread::sleep_for(500ms);
    // From the page's start, Tab reaches 3 tabs, 2 appearance and 2 language buttons, "+ New".
    klavesy(displej, okno, okno_test::tab(8), 60ms);
    klavesy(displej, okno, {"space"});
    std::this_thread::sleep_for(500ms);
    napis(displej, okno, "Moja etiketa");
    klavesy(displej, okno, {"Return"});
    ASSERT_TRUE(pockaj(30s, [&] { return sablony().size() == 3; })) << chyby("spusti");
    for (const auto& [subor, nazov] : sablony()) {
      if (nazov == "Moja etiketa") id_novej = subor.substr(0, subor.size() - 5);
    }
    ASSERT_FALSE(id_novej.empty());
    EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby("spusti");
    EXPECT_NE(precitaj(koren / "spusti.out").find("Data folder (templates, settings, exports): " + data.string()),
              std::string::npos);
    EXPECT_FALSE(fs::exists(stare));
  }

  const auto pred = sablony();
  const auto povodne = fs::last_write_time(data / "nastavenia.json");
  fs::remove_all(repo / "build");

  auto drumvesta = spusti_s_oknom(displej);
  const std::string okno = najdi_okno(displej, 90s, drumvesta.get());
  ASSERT_FALSE(okno.empty()) << chyby("spusti");
  // The start has finished once it has saved the settings again, naming the open template.
  const auto posledna = [&] {
    const auto j = nlohmann::json::parse(precitaj(data / "nastavenia.json"), nullptr, false);
    return j.is_object() && j["poslednaSablona"].is_string() ? j["poslednaSablona"].get<std::string>() : "";
  };
  EXPECT_TRUE(pockaj(30s, [&] { return fs::last_write_time(data / "nastavenia.json") != povodne; }));
  EXPECT_EQ(posledna(), id_novej);
  EXPECT_EQ(sablony(), pred) << "no template lost, no first-run samples made again";
  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby("spusti");
}

}  // namespace
