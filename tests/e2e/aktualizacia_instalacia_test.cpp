// An installed copy in a temporary folder (the marker uninstall.exe beside the
// executable, aktualizacie.json pointing at a loopback HTTPS server with this
// run's certificate and key) checks, downloads, verifies, installs the new
// release in place of itself and is restarted as the new program. The copy's
// executable is the page stand-in ovladac_aktualizacie on the real services.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "aktualizacia/podpisy_testu.h"
#include "e2e/https_testovaci.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class InstalovanaKopia : public testing::Test {
 protected:
  void SetUp() override {
    koren = podpisy.priecinok() / "test";
    kopia = koren / "kopia";
    fs::create_directories(kopia);
    kluc = podpisy.novy_kluc("kluc");
    ASSERT_FALSE(kluc.sukromny.empty());
    server = std::make_unique<HttpsTestovaci>(koren / "server");
    ASSERT_FALSE(server->adresa().empty());
    nova = precitaj(DRUMVESTA_NOVA_VERZIA);
    stara = precitaj(DRUMVESTA_OVLADAC_AKTUALIZACIE);
  }
  void TearDown() override {
    server.reset();
    if (pripojene) ::umount2(kopia.c_str(), MNT_DETACH);
  }

  // The copy's files; `adresa`: the endpoint's server.
  void nainstaluj(bool s_markerom = true, std::string adresa = "") {
    fs::copy_file(DRUMVESTA_OVLADAC_AKTUALIZACIE, kopia / "drumvesta", fs::copy_options::overwrite_existing);
    fs::permissions(kopia / "drumvesta", static_cast<fs::perms>(0755), fs::perm_options::replace);
    if (s_markerom) std::ofstream(kopia / "uninstall.exe") << "";
    fs::copy_file(server->certifikat(), kopia / "ca.pem", fs::copy_options::overwrite_existing);
    if (adresa.empty()) adresa = server->adresa();
    std::ofstream(kopia / "aktualizacie.json")
        << nlohmann::json{{"adresa", adresa + "/tabrino/aktualizacia?kanal=stabilny&ciel={{target}}-{{arch}}&verzia={{current_version}}"},
                          {"verejnyKluc", kluc.verejny_base64},
                          {"autority", "ca.pem"}}
               .dump();
  }

  void vydaj() {
    server->nastav(DOTAZ_AKTUALIZACIE, {.telo = nlohmann::json{{"verzia", "0.3.0"},
                                                               {"ciel", "linux-x86_64"},
                                                               {"adresa", server->adresa() + "/drumvesta-0.3.0"},
                                                               {"velkost", nova.size()},
                                                               {"podpis", podpisy.podpis(kluc, nova, "verzia=0.3.0 ciel=linux-x86_64")}}
                                                    .dump()});
    server->nastav("/drumvesta-0.3.0", {.telo = nova});
    server->spusti();
  }

  VysledokProcesu spusti(std::vector<std::string> prikazy) {
    prikazy.insert(prikazy.begin(), (kopia / "drumvesta").string());
    return spusti_proces(prikazy,
                         {{"HOME", (koren / "domov").string()},
                          {"XDG_DATA_HOME", (koren / "domov" / "data").string()},
                          {"CUPS_SERVER", (koren / "ziadny-cups.sock").string()}},
                         90s);
  }

  // A small tmpfs on the copy's folder; false when mounting is not allowed.
  bool pripoj(const std::string& volby) {
    if (::mount("tmpfs", kopia.c_str(), "tmpfs", 0, volby.c_str()) != 0) return false;
    pripojene = true;
    return true;
  }

  std::vector<std::string> subory() {
    std::vector<std::string> mena;
    for (const auto& p : fs::directory_iterator(kopia)) mena.push_back(p.path().filename());
    std::sort(mena.begin(), mena.end());
    return mena;
  }

  PodpisyTestu podpisy;
  PodpisyTestu::Kluc kluc;
  fs::path koren, kopia;
  std::unique_ptr<HttpsTestovaci> server;
  std::string nova, stara;
  bool pripojene = false;
};

TEST_F(InstalovanaKopia, NajdeOveriNainstalujeARestartuje) {
  nainstaluj();
  vydaj();
  auto v = spusti({"aktualizacia_instalovana", "aktualizacia_skontroluj", "aktualizacia_skontroluj", "aktualizacia_instaluj"});
  EXPECT_EQ(v.vystup,
            "odpoved: true\n"
            "odpoved: \"0.3.0\"\n"
            "odpoved: \"0.3.0\"\n"
            "nova verzia: aktualizacia_instalovana aktualizacia_skontroluj aktualizacia_skontroluj aktualizacia_instaluj\n")
      << v.chyby;
  EXPECT_EQ(v.kod, 0);
  // The second check answered from memory.
  EXPECT_EQ(server->ziadosti(), (std::vector<std::string>{DOTAZ_AKTUALIZACIE, "/drumvesta-0.3.0"}));
  EXPECT_EQ(precitaj(kopia / "drumvesta"), nova);
  EXPECT_EQ(static_cast<unsigned>(fs::status(kopia / "drumvesta").permissions()), 0755u);
  EXPECT_EQ(subory(), (std::vector<std::string>{"aktualizacie.json", "ca.pem", "drumvesta", "uninstall.exe"}));
}

TEST_F(InstalovanaKopia, NeinstalovanaNeziadaNic) {
  nainstaluj(false);
  vydaj();
  auto v = spusti({"aktualizacia_instalovana", "aktualizacia_skontroluj", "aktualizacia_instaluj"});
  EXPECT_EQ(v.vystup, "odpoved: false\nodpoved: null\nodmietnutie: Aktualizácia nie je pripravená\n") << v.chyby;
  EXPECT_TRUE(server->ziadosti().empty());
  EXPECT_EQ(precitaj(kopia / "drumvesta"), stara);
}

TEST_F(InstalovanaKopia, OfflineJeOdmietnutie) {
  const std::string adresa = server->adresa();
  nainstaluj(true, adresa);
  server.reset();  // nothing listens on its port any more
  auto v = spusti({"aktualizacia_skontroluj", "aktualizacia_instaluj"});
  EXPECT_TRUE(v.vystup.starts_with("odmietnutie: Failed to connect to 127.0.0.1 port")) << v.vystup << v.chyby;
  EXPECT_TRUE(v.vystup.ends_with("\nodmietnutie: Aktualizácia nie je pripravená\n")) << v.vystup;
}

// A full file system: the install fails with the system's reason, the old
// executable stays whole, no temporary file is left, the slot is empty.
TEST_F(InstalovanaKopia, PlnyDiskNechaStaryProgram) {
  if (!pripoj("size=" + std::to_string(stara.size() + (1 << 20)))) GTEST_SKIP() << "mounting tmpfs is not allowed: " << std::strerror(errno);
  nainstaluj();
  {
    std::ofstream vypln(kopia / "vypln", std::ios::binary);
    const std::string kus(4096, 'x');
    while (vypln.write(kus.data(), kus.size()) && vypln.flush()) {
    }
  }
  vydaj();
  auto v = spusti({"aktualizacia_skontroluj", "aktualizacia_instaluj", "aktualizacia_instaluj"});
  EXPECT_EQ(v.vystup,
            "odpoved: \"0.3.0\"\n"
            "odmietnutie: Aktualizáciu sa nepodarilo nainštalovať: No space left on device (os error 28)\n"
            "odmietnutie: Aktualizácia nie je pripravená\n")
      << v.chyby;
  EXPECT_EQ(precitaj(kopia / "drumvesta"), stara);
  EXPECT_EQ(subory(), (std::vector<std::string>{"aktualizacie.json", "ca.pem", "drumvesta", "uninstall.exe", "vypln"}));
}

// A copy whose folder cannot be written (here: mounted read-only) checks
// nothing and says so: never null, which the page shows as "latest".
TEST_F(InstalovanaKopia, NezapisovatelnyPriecinokNeziadaNic) {
  if (!pripoj("size=" + std::to_string(stara.size() + (1 << 20)))) GTEST_SKIP() << "mounting tmpfs is not allowed: " << std::strerror(errno);
  nainstaluj();
  ASSERT_EQ(::mount("tmpfs", kopia.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
  vydaj();
  auto v = spusti({"aktualizacia_instalovana", "aktualizacia_skontroluj"});
  EXPECT_EQ(v.vystup,
            "odpoved: true\n"
            "odmietnutie: Aktualizácie sa nehľadajú: do priečinka programu sa nedá zapisovať\n")
      << v.chyby;
  EXPECT_TRUE(server->ziadosti().empty());
}

}  // namespace
