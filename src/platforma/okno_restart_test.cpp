#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "lib/jedno_okno.h"
#include "lib/zamok_testu.h"
#include "platforma/okno.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* ZAZNAM = "DRUMVESTA_SKUSKA_RESTARTU";
constexpr const char* DESKRIPTOR = "DRUMVESTA_SKUSKA_RESTARTU_FD";
constexpr const char* PRIECINOK = "DRUMVESTA_SKUSKA_RESTARTU_DATA";

// Whether another process finds the folder locked.
bool cudzi_najde_zamknuty(const std::string& priecinok) { return skus_cudzi_zamok(priecinok) == CUDZI_ZAMKNUTY; }

// This test binary started again by restartuj: it records what it was started
// with and ends before any test runs.
const bool restartovany = [] {
  const char* zaznam = std::getenv(ZAZNAM);
  if (zaznam == nullptr) return false;
  // Before anything opens a file that could take the same number.
  const bool otvoreny = ::fcntl(std::atoi(std::getenv(DESKRIPTOR)), F_GETFD) != -1;
  const fs::path datovy = std::getenv(PRIECINOK);
  // The data folder's locks came along (no gap in which another start could
  // take them): the one on the folder, now moved aside, and the one on the
  // path, where a new folder stands; the new program takes them over.
  const bool zamknuty = cudzi_najde_zamknuty(datovy.string() + ".old");
  const bool cesta_obsadena = druhy_start_najde(datovy) == static_cast<int>(StavZamku::obsadeny);
  const StavZamku stav = zamkni_okno_procesu(datovy);
  std::ofstream von(zaznam);
  von << ::getpid() << '\n';
  std::ifstream riadok("/proc/self/cmdline", std::ios::binary);
  von << std::string(std::istreambuf_iterator<char>(riadok), {}) << '\n';
  von << (otvoreny ? "otvoreny" : "zatvoreny") << '\n';
  von << (zamknuty ? "zamknuty" : "odomknuty") << ' ' << (cesta_obsadena ? "obsadena" : "volna") << ' '
      << (stav == StavZamku::drzi ? "drzi" : "nedrzi") << ' ' << (zamok_procesu_prevzaty() ? "prevzaty" : "novy")
      << '\n';
  von.close();
  std::_Exit(0);
}();

TEST(Restart, SpustiTenIstyProgramSTymiIstymiArgumentmiBezCudzichDeskriptorov) {
  const fs::path zaznam = fs::temp_directory_path() / ("drumvesta-restart-" + std::to_string(::getpid()));
  const fs::path datovy = fs::temp_directory_path() / ("drumvesta-restart-data-" + std::to_string(::getpid()));
  fs::remove(zaznam);
  fs::remove_all(datovy);
  fs::remove_all(datovy.string() + ".old");
  fs::create_directories(datovy);
  std::ifstream riadok("/proc/self/cmdline", std::ios::binary);
  const std::string argumenty(std::istreambuf_iterator<char>(riadok), {});

  const pid_t dieta = ::fork();
  ASSERT_NE(dieta, -1);
  if (dieta == 0) {
    // The window's process holds its data folder.
    if (zamkni_okno_procesu(datovy) != StavZamku::drzi || zamok_procesu_prevzaty()) std::_Exit(4);
    // The folder is moved aside and made again meanwhile, as restoring a backup does.
    fs::rename(datovy, datovy.string() + ".old");
    fs::create_directory(datovy);
    int rura[2];
    if (::pipe(rura) != 0) std::_Exit(2);  // inheritable, as a careless library leaves them
    ::setenv(ZAZNAM, zaznam.c_str(), 1);
    ::setenv(DESKRIPTOR, std::to_string(rura[0]).c_str(), 1);
    ::setenv(PRIECINOK, datovy.c_str(), 1);
    auto v = restartuj();
    std::fprintf(stderr, "%s\n", v ? "returned" : v.error().c_str());
    std::_Exit(3);
  }
  int stav = 0;
  const auto koniec = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (::waitpid(dieta, &stav, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > koniec) {
      ::kill(dieta, SIGKILL);
      ::waitpid(dieta, &stav, 0);
      FAIL() << "the restarted program did not end";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(WIFEXITED(stav));
  ASSERT_EQ(WEXITSTATUS(stav), 0) << "restartuj returned";

  std::ifstream vstup(zaznam, std::ios::binary);
  std::stringstream obsah;
  obsah << vstup.rdbuf();
  fs::remove(zaznam);
  EXPECT_EQ(obsah.str(), std::to_string(dieta) + "\n" + argumenty + "\nzatvoreny\nzamknuty obsadena drzi prevzaty\n");
  // Gone with the new program.
  EXPECT_FALSE(cudzi_najde_zamknuty(datovy));
  EXPECT_FALSE(cudzi_najde_zamknuty(datovy.string() + ".old"));
  EXPECT_EQ(druhy_start_najde(datovy), static_cast<int>(StavZamku::drzi));
  fs::remove_all(datovy);
  fs::remove_all(datovy.string() + ".old");
}

}  // namespace
