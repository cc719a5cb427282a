// otvor_priecinok with the desktop adapter: the file manager is started with
// the folder as its only argument, without a shell, not waited for, and
// reaped when it ends. Stand-in programs on PATH record what they were given.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e/proces.h"
#include "lib/obsluha_prikazov.h"
#include "platforma/spustac.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Zombie children of this process.
int zombie_deti() {
  int n = 0;
  const std::string ja = std::to_string(::getpid());
  std::error_code e;
  for (fs::directory_iterator p("/proc", e); !e && p != fs::directory_iterator(); p.increment(e)) {
    const std::string meno = p->path().filename().native();
    if (meno.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = precitaj(p->path() / "stat");
    const auto koniec_mena = stat.rfind(')');
    if (koniec_mena == std::string::npos) continue;
    std::istringstream zvysok(stat.substr(koniec_mena + 2));
    std::string stav, rodic;
    zvysok >> stav >> rodic;
    if (rodic == ja && stav == "Z") ++n;
  }
  return n;
}

class SpravcaDesktopu : public testing::Test {
 protected:
  void SetUp() override {
    koren_ = fs::temp_directory_path() / ("drumvesta-spravca-" + std::to_string(::getpid()));
    fs::remove_all(koren_);
    fs::create_directories(koren_ / "bin");
    if (const char* p = std::getenv("PATH")) povodna_cesta_ = p;
    ::setenv("PATH", (koren_ / "bin").c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", povodna_cesta_.c_str(), 1);
    fs::remove_all(koren_);
  }

  // A stand-in that writes its arguments, one a line, then lingers.
  void program(const std::string& meno) {
    const fs::path cesta = koren_ / "bin" / meno;
    const std::string zaznam = (koren_ / (meno + ".args")).native();
    std::ofstream(cesta) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << zaznam
                         << ".tmp'\n/bin/mv '" << zaznam << ".tmp' '" << zaznam << "'\n/bin/sleep 2\n";
    fs::permissions(cesta, fs::perms::owner_all);
  }

  std::string pockaj_na_argumenty(const std::string& meno) {
    const fs::path subor = koren_ / (meno + ".args");
    pockaj(10s, [&] { return fs::exists(subor); });
    return precitaj(subor);
  }

  fs::path koren_;
  std::string povodna_cesta_;
};

TEST_F(SpravcaDesktopu, XdgOpenDostaneLenPriecinok) {
  program("xdg-open");
  program("gio");
  auto spravca = spravca_suborov_desktopu();
  const fs::path priecinok = koren_ / "dáta s medzerou; $(nie)";
  const auto zaciatok = std::chrono::steady_clock::now();
  ASSERT_TRUE(spravca->otvor(priecinok).has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - zaciatok, 1500ms) << "the file manager must not be waited for";
  EXPECT_EQ(pockaj_na_argumenty("xdg-open"), priecinok.native() + "\n");
  EXPECT_FALSE(fs::exists(koren_ / "gio.args"));
  // The stand-in ends 2 s after it wrote; then nothing of it may stay.
  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(zombie_deti(), 0);
}

TEST_F(SpravcaDesktopu, BezXdgOpenPouzijeGio) {
  program("gio");
  ASSERT_TRUE(spravca_suborov_desktopu()->otvor("/tmp/x").has_value());
  EXPECT_EQ(pockaj_na_argumenty("gio"), "open\n/tmp/x\n");
}

TEST_F(SpravcaDesktopu, BezSpravcuJeChybaSystemu) {
  auto v = spravca_suborov_desktopu()->otvor("/tmp");
  EXPECT_EQ(v ? "null" : v.error(), "No such file or directory (os error 2)");
}

TEST_F(SpravcaDesktopu, PrikazOtvorPriecinokCezObsluhu) {
  program("xdg-open");
  auto spravca = spravca_suborov_desktopu();
  const fs::path datovy = koren_ / "data";
  SluzbyHostitela sluzby{[&] { return datovy; }, OperacieTlace{}, *spravca,
                         []() -> BehUloh& {
                           ADD_FAILURE() << "no task for a synchronous command";
                           static BehUloh beh(1);
                           return beh;
                         }};

  struct Kanal final : KanalOdpovede {
    std::string* ciel;
    explicit Kanal(std::string* c) : ciel(c) {}
    void odpovedz(nlohmann::ordered_json h) override { *ciel += "odpoved: " + h.dump(); }
    void odmietni(std::string t) override { *ciel += "odmietnutie: " + t; }
  };
  std::string odpoved;
  PoziadavkaStranky p{"otvor_priecinok", nlohmann::json{{"druh", "export"}}, std::make_unique<Kanal>(&odpoved)};
  ASSERT_TRUE(obsluha_prikazov_obal(p, sluzby));
  EXPECT_EQ(odpoved, "odpoved: null");
  EXPECT_TRUE(fs::is_directory(datovy / "export"));
  EXPECT_EQ(pockaj_na_argumenty("xdg-open"), (datovy / "export").native() + "\n");
}

}  // namespace
