#include "lib/datovy_priecinok.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <set>

namespace {

// A temporary root with a "program" folder for the executable.
class DatovyPriecinok : public ::testing::Test {
 protected:
  void SetUp() override {
    koren = fs::temp_directory_path() /
            ("drumvesta-dp-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(koren);
    fs::create_directories(koren / "program");
    program = koren / "program" / "drumvesta";
    std::ofstream(program) << "x";
  }
  void TearDown() override { fs::remove_all(koren); }

  void instaluj() { std::ofstream(koren / "program" / "uninstall.exe") << ""; }
  // Writing below a regular file fails with ENOTDIR, even as root.
  fs::path nezapisovatelny(const char* meno) {
    std::ofstream(koren / meno) << "subor";
    return koren / meno;
  }

  fs::path koren, program;
};

TEST_F(DatovyPriecinok, InstalovanaKopiaPouzijeAplikacneData) {
  instaluj();
  ProstredieDat p{program, koren / "data", koren / "domov"};
  EXPECT_EQ(urci_datovy_priecinok(p), koren / "data" / "BELMIK" / "Tabrino");
  EXPECT_TRUE(fs::is_directory(koren / "data" / "BELMIK" / "Tabrino"));
  EXPECT_FALSE(fs::exists(koren / "program" / "Tabrino-data"));
  EXPECT_FALSE(fs::exists(koren / "data" / "BELMIK" / "Tabrino" / ".skuska-zapisu"));
}

TEST_F(DatovyPriecinok, PoradiePravidiel) {
  const struct {
    const char* popis;
    bool instalovana;
    bool data_zapisovatelne;  // the application-data folder
    bool program_zapisovatelny;
    bool ma_data, ma_domov;
    const char* ocakavany;  // relative to the root, or a bare relative path
  } pripady[] = {
      {"neinstalovana v zapisovatelnom", false, true, true, true, true, "program/Tabrino-data"},
      {"instalovana bez dat", true, true, true, false, true, "program/Tabrino-data"},
      {"instalovana, data zlyhaju", true, false, true, true, true, "program/Tabrino-data"},
      {"instalovana, vsetko zlyha", true, false, false, true, true, "zlom-data/Tabrino"},
      {"neinstalovana, program len na citanie", false, true, false, true, true, "data/Tabrino"},
      {"bez dat, domov", false, true, false, false, true, "domov/.tabrino"},
      {"nic", false, true, false, false, false, "@Tabrino-data"},
  };
  for (const auto& pr : pripady) {
    SCOPED_TRACE(pr.popis);
    fs::remove_all(koren);
    fs::create_directories(koren);
    fs::path priecinok_programu = pr.program_zapisovatelny ? koren / "program" : nezapisovatelny("subor-program");
    fs::path exe = priecinok_programu / "drumvesta";
    if (pr.program_zapisovatelny) std::ofstream(exe) << "x";
    if (pr.instalovana && pr.program_zapisovatelny) std::ofstream(priecinok_programu / "uninstall.exe") << "";
    ProstredieDat p;
    p.cesta_programu = exe;
    if (pr.ma_data) p.aplikacne_data = pr.data_zapisovatelne ? koren / "data" : nezapisovatelny("zlom-data");
    if (pr.ma_domov) p.domov = koren / "domov";
    std::string o = pr.ocakavany;
    fs::path ocakavany = o[0] == '@' ? fs::path(o.substr(1)) : koren / o;
    if (pr.instalovana && !pr.program_zapisovatelny) continue;  // no marker possible in a file
    // A relative choice lands in the working folder: the test's own root.
    const fs::path predtym = fs::current_path();
    fs::current_path(koren);
    EXPECT_EQ(urci_datovy_priecinok(p), ocakavany);
    EXPECT_TRUE(fs::is_directory(ocakavany.is_absolute() ? ocakavany : koren / ocakavany));
    fs::current_path(predtym);
  }
}

TEST_F(DatovyPriecinok, NeinstalovanaNepozeraNaAplikacneData) {
  ProstredieDat p{program, koren / "data", std::nullopt};
  EXPECT_EQ(urci_datovy_priecinok(p), koren / "program" / "Tabrino-data");
  EXPECT_FALSE(fs::exists(koren / "data"));
}

TEST_F(DatovyPriecinok, ZlyhanyKandidatOstanePrazdny) {
  instaluj();
  fs::create_directories(koren / "data" / "BELMIK" / "Tabrino" / ".skuska-zapisu");
  ProstredieDat p{program, koren / "data", std::nullopt};
  EXPECT_EQ(urci_datovy_priecinok(p), koren / "program" / "Tabrino-data");
  EXPECT_TRUE(fs::is_directory(koren / "data" / "BELMIK" / "Tabrino" / ".skuska-zapisu"));
}

TEST_F(DatovyPriecinok, InstalovanaKopia) {
  EXPECT_FALSE(je_instalovana(program));
  EXPECT_FALSE(je_instalovana(std::nullopt));
  EXPECT_FALSE(je_instalovana(fs::path("drumvesta")));
  fs::create_symlink(koren / "nikde", koren / "program" / "uninstall.exe");
  EXPECT_FALSE(je_instalovana(program)) << "a dangling link does not count";
  fs::remove(koren / "program" / "uninstall.exe");
  fs::create_directory(koren / "program" / "uninstall.exe");
  EXPECT_TRUE(je_instalovana(program)) << "a folder counts";
}

TEST_F(DatovyPriecinok, SkuskaZapisu) {
  fs::path p = koren / "a" / "b";
  std::ofstream(koren / "x") << "";
  fs::create_directories(p);
  std::ofstream(p / ".skuska-zapisu") << "stary obsah";
  EXPECT_TRUE(skus_zapis(p));
  EXPECT_FALSE(fs::exists(p / ".skuska-zapisu")) << "a leftover test file is overwritten and deleted";
  EXPECT_FALSE(skus_zapis(koren / "x" / "y"));
  fs::create_directory(koren / "c");
  fs::create_directory(koren / "c" / ".skuska-zapisu");
  EXPECT_FALSE(skus_zapis(koren / "c"));
}

// The once-only choice on the test's own environment: the test removes only
// the folder it made, never the folder a real run would pick.
TEST_F(DatovyPriecinok, JedenVyberPreVsetkyVlakna) {
  std::atomic<int> volania{0};
  JedenVyber vyber([&] {
    ++volania;
    return urci_datovy_priecinok(ProstredieDat{program, koren / "data", koren / "domov"});
  });
  std::vector<std::future<fs::path>> vysledky;
  for (int i = 0; i < 8; ++i) vysledky.push_back(std::async(std::launch::async, [&] { return vyber(); }));
  std::set<fs::path> cesty;
  for (auto& v : vysledky) cesty.insert(v.get());
  EXPECT_EQ(cesty.size(), 1u);
  EXPECT_EQ(volania, 1);
  const fs::path prvy = *cesty.begin();
  EXPECT_EQ(prvy, koren / "program" / "Tabrino-data");
  fs::remove_all(prvy);
  EXPECT_EQ(vyber(), prvy) << "the choice is never revised";
  EXPECT_EQ(volania, 1);
}

TEST(ProstredieZ, XdgLenAbsolutny) {
  const struct {
    std::optional<fs::path> domov, xdg, data;
  } pripady[] = {
      {"/h", "/x", "/x"},
      {"/h", "", "/h/.local/share"},
      {"/h", "relativny/data", "/h/.local/share"},
      {"/h", std::nullopt, "/h/.local/share"},
      {std::nullopt, "relativny", std::nullopt},
  };
  for (const auto& p : pripady) EXPECT_EQ(prostredie_z(std::nullopt, p.domov, p.xdg).aplikacne_data, p.data);
}

TEST(CestaNaText, NeplatneUtf8NahradeneZnakom) {
  EXPECT_EQ(cesta_na_text("/tmp/ok/š"), "/tmp/ok/š");
  EXPECT_EQ(cesta_na_text("/tmp/\xff" "a"), "/tmp/\xEF\xBF\xBD" "a");
}

}  // namespace
