#include "lib/datovy_priecinok.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <vector>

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

// Whatever stands at the name the write test once used is never opened, followed or removed, and
// never counts against the folder: the installed copy's own folder is still chosen, a file a link
// leads to keeps its bytes, and nothing of the test is left beside it.
TEST_F(DatovyPriecinok, CoStojiNaMeneSkuskyOstaneNedotknute) {
  const fs::path von = koren / "von.txt";  // outside the data folder
  const struct {
    const char* popis;
    std::function<int(const fs::path&)> vytvor;  // 0, or the errno
    fs::file_type druh;
  } pripady[] = {
      {"symbolicky odkaz na subor mimo", [&](const fs::path& m) { return ::symlink(von.c_str(), m.c_str()) ? errno : 0; },
       fs::file_type::symlink},
      {"pevny odkaz na subor mimo", [&](const fs::path& m) { return ::link(von.c_str(), m.c_str()) ? errno : 0; },
       fs::file_type::regular},
      {"rura", [](const fs::path& m) { return ::mkfifo(m.c_str(), 0666) ? errno : 0; }, fs::file_type::fifo},
      {"priecinok", [](const fs::path& m) { return ::mkdir(m.c_str(), 0777) ? errno : 0; }, fs::file_type::directory},
      {"zvysok suboru",
       [](const fs::path& m) {
         std::ofstream(m) << "stary obsah";
         return 0;
       },
       fs::file_type::regular},
      // A number no driver has: opened, it would fail; as root it would be written over.
      {"blokove zariadenie", [](const fs::path& m) { return ::mknod(m.c_str(), S_IFBLK | 0600, makedev(240, 0)) ? errno : 0; },
       fs::file_type::block},
  };
  for (const auto& pr : pripady) {
    SCOPED_TRACE(pr.popis);
    fs::remove_all(koren);
    fs::create_directories(koren / "program");
    std::ofstream(program) << "x";
    instaluj();
    std::ofstream(von) << "povodny obsah";
    const fs::path priecinok = koren / "data" / "BELMIK" / "Tabrino";
    fs::create_directories(priecinok);
    const fs::path meno = priecinok / ".skuska-zapisu";
    if (const int kod = pr.vytvor(meno)) {
      EXPECT_EQ(pr.druh, fs::file_type::block) << std::strerror(kod);
      continue;  // no device nodes without the right to make them
    }
    struct stat pred {};
    ASSERT_EQ(::lstat(meno.c_str(), &pred), 0);

    const VyberPriecinka v = vyber_datovy_priecinok(ProstredieDat{program, koren / "data", std::nullopt});
    EXPECT_EQ(v.cesta, priecinok);
    EXPECT_TRUE(v.preskocene.empty());
    EXPECT_EQ(chyba_zapisu(priecinok), std::nullopt);

    std::ifstream f(von);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "povodny obsah");
    struct stat po {};
    if (::lstat(meno.c_str(), &po) != 0) {
      ADD_FAILURE() << "it was removed";
      continue;
    }
    EXPECT_EQ(fs::symlink_status(meno).type(), pr.druh);
    EXPECT_EQ(po.st_ino, pred.st_ino);
    EXPECT_EQ(po.st_size, pred.st_size);
    EXPECT_EQ(po.st_nlink, pred.st_nlink);
    if (pr.druh == fs::file_type::regular && po.st_nlink == 1) {
      std::ifstream z(meno);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(z), {}), "stary obsah");
    }
    std::vector<std::string> polozky;
    for (const auto& p : fs::directory_iterator(priecinok)) polozky.push_back(p.path().filename().native());
    EXPECT_EQ(polozky, std::vector<std::string>{".skuska-zapisu"}) << "the test leaves nothing of its own";
  }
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

// Every preferred folder the rule passes over is recorded with the system's reason, in the
// rule's order; the folder chosen is the same as without the record. When the last folder cannot
// be written either, the choice says so with its reason.
TEST_F(DatovyPriecinok, PreskoceneSDovodom) {
  const std::string NIE_PRIECINOK = "Not a directory (os error 20)";
  const struct {
    const char* popis;
    bool instalovana, data_zapisovatelne, program_zapisovatelny;
    const char* ocakavany;
    std::vector<std::pair<const char*, std::string>> preskocene;  // folder relative to the root, reason
    std::optional<std::string> nezapisovatelny;
  } pripady[] = {
      {"instalovana, vsetko zapisovatelne", true, true, true, "data/BELMIK/Tabrino", {}, std::nullopt},
      {"neinstalovana v zapisovatelnom", false, true, true, "program/Tabrino-data", {}, std::nullopt},
      {"instalovana, data zlyhaju", true, false, true, "program/Tabrino-data",
       {{"zlom-data/BELMIK/Tabrino", NIE_PRIECINOK}}, std::nullopt},
      {"instalovana, vsetko zlyha", true, false, false, "zlom-data/Tabrino",
       {{"zlom-data/BELMIK/Tabrino", NIE_PRIECINOK}, {"program/Tabrino-data", NIE_PRIECINOK}}, NIE_PRIECINOK},
      {"neinstalovana, program len na citanie", false, true, false, "data/Tabrino",
       {{"program/Tabrino-data", NIE_PRIECINOK}}, std::nullopt},
      {"neinstalovana, vsetko zlyha", false, false, false, "zlom-data/Tabrino",
       {{"program/Tabrino-data", NIE_PRIECINOK}}, NIE_PRIECINOK},
  };
  for (const auto& pr : pripady) {
    SCOPED_TRACE(pr.popis);
    fs::remove_all(koren);
    fs::create_directories(koren / "program");
    std::ofstream(program) << "x";
    if (pr.instalovana) instaluj();
    // A folder that cannot be written: a regular file where it should be, which stops root too.
    if (!pr.program_zapisovatelny) std::ofstream(koren / "program" / "Tabrino-data") << "subor";
    ProstredieDat p{program, pr.data_zapisovatelne ? koren / "data" : nezapisovatelny("zlom-data"), koren / "domov"};
    const VyberPriecinka v = vyber_datovy_priecinok(p);
    EXPECT_EQ(v.cesta, koren / pr.ocakavany);
    EXPECT_EQ(urci_datovy_priecinok(p), v.cesta);
    std::vector<PreskocenyPriecinok> ocakavane;
    for (const auto& [priecinok, dovod] : pr.preskocene) ocakavane.push_back({koren / priecinok, dovod});
    EXPECT_EQ(v.preskocene.size(), ocakavane.size());
    for (std::size_t i = 0; i < std::min(v.preskocene.size(), ocakavane.size()); ++i) {
      EXPECT_EQ(v.preskocene[i].priecinok, ocakavane[i].priecinok) << i;
      EXPECT_EQ(v.preskocene[i].dovod, ocakavane[i].dovod) << i;
    }
    EXPECT_EQ(v.nezapisovatelny, pr.nezapisovatelny);
  }
}

// A read-only file system at the installed copy's folder: the reason is the system's own.
TEST_F(DatovyPriecinok, PriecinokLenNaCitanieMaDovod) {
  instaluj();
  const fs::path data = koren / "data";
  fs::create_directories(data / "BELMIK" / "Tabrino");
  if (::mount("tmpfs", data.c_str(), "tmpfs", MS_RDONLY, "size=1m") != 0)
    GTEST_SKIP() << "a tmpfs cannot be mounted here: " << std::strerror(errno);
  const VyberPriecinka v = vyber_datovy_priecinok(ProstredieDat{program, data, std::nullopt});
  ::umount2(data.c_str(), MNT_DETACH);
  EXPECT_EQ(v.cesta, koren / "program" / "Tabrino-data");
  ASSERT_EQ(v.preskocene.size(), 1u);
  EXPECT_EQ(v.preskocene[0].priecinok, data / "BELMIK" / "Tabrino");
  EXPECT_EQ(v.preskocene[0].dovod, "Read-only file system (os error 30)");
}

// A FIFO at the name the write test once used never holds the start: it is never opened.
TEST_F(DatovyPriecinok, RuraNaMieneSkuskyNecaka) {
  using namespace std::chrono_literals;
  const fs::path p = koren / "rura";
  fs::create_directories(p);
  const fs::path rura = p / ".skuska-zapisu";
  ASSERT_EQ(::mkfifo(rura.c_str(), 0666), 0) << std::strerror(errno);
  ::signal(SIGPIPE, SIG_IGN);
  auto vysledok = std::async(std::launch::async, [&] { return chyba_zapisu(p); });
  bool cakal = false;
  // Should it wait, the FIFO's other end releases it, so the test fails instead of hanging.
  for (std::chrono::milliseconds limit = 10s; vysledok.wait_for(limit) != std::future_status::ready; limit = 100ms) {
    cakal = true;
    const int fd = ::open(rura.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
  EXPECT_FALSE(cakal) << "the write test waited on the FIFO";
  EXPECT_EQ(vysledok.get(), std::nullopt);
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(rura))) << "the FIFO stays";
}

TEST_F(DatovyPriecinok, SkuskaZapisu) {
  fs::path p = koren / "a" / "b";
  std::ofstream(koren / "x") << "";
  fs::create_directories(p);
  std::ofstream(p / ".skuska-zapisu") << "stary obsah";
  EXPECT_TRUE(skus_zapis(p));
  std::ifstream f(p / ".skuska-zapisu");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "stary obsah") << "a file of that name is not the test's";
  EXPECT_FALSE(skus_zapis(koren / "x" / "y"));
  EXPECT_EQ(chyba_zapisu(koren / "x" / "y"), std::optional<std::string>("Not a directory (os error 20)"));
  EXPECT_TRUE(skus_zapis(koren / "c")) << "a folder that does not exist yet is made";
  EXPECT_TRUE(fs::is_empty(koren / "c"));
}

// The once-only choice on the test's own environment: the test removes only
// the folder it made, never the folder a real run would pick.
TEST_F(DatovyPriecinok, JedenVyberPreVsetkyVlakna) {
  std::atomic<int> volania{0};
  JedenVyber vyber([&] {
    ++volania;
    return vyber_datovy_priecinok(ProstredieDat{program, koren / "data", koren / "domov"});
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
