// tools/instaluj-kopiu and the uninstaller it places as uninstall.exe: an
// installed copy under a temporary home, recognised as installed by the real
// services; removal of the copy and its desktop entry, never of the data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "e2e/proces.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class InstalaciaKopie : public testing::Test {
 protected:
  void SetUp() override {
    char vzor[] = "/tmp/drumvesta-kopia-XXXXXX";
    ASSERT_TRUE(::mkdtemp(vzor));
    domov = vzor;
    domov /= "domov s medzerou";
    fs::create_directories(domov);
  }
  void TearDown() override { fs::remove_all(domov.parent_path()); }

  VysledokProcesu spusti(std::vector<std::string> argumenty) {
    return spusti_proces(argumenty, {{"HOME", domov.string()}, {"XDG_DATA_HOME", std::nullopt},
                                     {"CUPS_SERVER", (domov / "ziadny.sock").string()}}, 60s);
  }

  fs::path domov;
};

TEST_F(InstalaciaKopie, NainstalujeAOdinstalujeBezDat) {
  const fs::path kopia = domov / ".local/opt/drumvesta";
  const fs::path zaznam = domov / ".local/share/applications/drumvesta.desktop";
  auto v = spusti({std::string(DRUMVESTA_ZDROJE) + "/tools/instaluj-kopiu", "--program", DRUMVESTA_OVLADAC_AKTUALIZACIE});
  ASSERT_EQ(v.kod, 0) << v.vystup << v.chyby;
  EXPECT_EQ(precitaj(kopia / "drumvesta"), precitaj(DRUMVESTA_OVLADAC_AKTUALIZACIE));
  EXPECT_EQ(static_cast<unsigned>(fs::status(kopia / "drumvesta").permissions()), 0755u);
  EXPECT_EQ(precitaj(kopia / "ikona.svg"), precitaj(std::string(DRUMVESTA_ZDROJE) + "/ui/ikona.svg"));
  const std::string desktop = precitaj(zaznam);
  EXPECT_NE(desktop.find("\nExec=\"" + (kopia / "drumvesta").string() + "\"\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("\nIcon=" + (kopia / "ikona.svg").string() + "\n"), std::string::npos) << desktop;
  if (fs::exists("/usr/bin/desktop-file-validate")) {
    auto platny = spusti({"/usr/bin/desktop-file-validate", zaznam.string()});
    EXPECT_EQ(platny.kod, 0) << platny.vystup;
  }

  // The copy counts as installed, and so never writes data beside itself.
  v = spusti({(kopia / "drumvesta").string(), "aktualizacia_instalovana"});
  EXPECT_EQ(v.vystup, "odpoved: true\n") << v.chyby;

  // Data of both places the data folder may be.
  const fs::path data = domov / ".local/share/BELMIK/Tabrino";
  fs::create_directories(data / "sablony");
  std::ofstream(data / "sablony" / "a.json") << "{}";
  fs::create_directories(kopia / "Tabrino-data");
  std::ofstream(kopia / "Tabrino-data" / "nastavenia.json") << "{}";

  v = spusti({(kopia / "uninstall.exe").string()});
  ASSERT_EQ(v.kod, 0) << v.vystup << v.chyby;
  EXPECT_FALSE(fs::exists(zaznam));
  EXPECT_FALSE(fs::exists(kopia / "drumvesta"));
  EXPECT_FALSE(fs::exists(kopia / "uninstall.exe"));
  EXPECT_FALSE(fs::exists(kopia / "ikona.svg"));
  EXPECT_EQ(precitaj(data / "sablony" / "a.json"), "{}");
  EXPECT_EQ(precitaj(kopia / "Tabrino-data" / "nastavenia.json"), "{}");

  // A folder without a copy is refused, and nothing in it is touched.
  v = spusti({std::string(DRUMVESTA_ZDROJE) + "/tools/odinstaluj-kopiu", "--priecinok", kopia.string()});
  EXPECT_NE(v.kod, 0);
  EXPECT_TRUE(fs::exists(kopia / "Tabrino-data" / "nastavenia.json"));
}

}  // namespace
