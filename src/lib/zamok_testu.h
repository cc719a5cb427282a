#pragma once
// Tests of the data folder's lock: what another process finds on a folder.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/jedno_okno.h"

extern char** environ;

// util-linux's flock ends so when someone else holds the folder's lock.
inline constexpr int CUDZI_ZAMKNUTY = 75;

// flock tried on the folder without waiting, in a process of its own: its exit
// code (CUDZI_ZAMKNUTY when the folder is held, 0 when it is free), -1 when it
// did not run to an end.
inline int skus_cudzi_zamok(const std::filesystem::path& priecinok) {
  const std::string kod = std::to_string(CUDZI_ZAMKNUTY);
  const std::string cesta = priecinok.string();
  const char* argv[] = {"/usr/bin/flock", "--nonblock", "--conflict-exit-code", kod.c_str(), cesta.c_str(),
                        "/bin/true", nullptr};
  pid_t pid;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
  int stav = 0;
  ::waitpid(pid, &stav, 0);
  return WIFEXITED(stav) ? WEXITSTATUS(stav) : -1;
}

inline constexpr const char* SKUSKA_ZAMKU = "DRUMVESTA_SKUSKA_ZAMKU";

// The test binary started again with SKUSKA_ZAMKU naming a folder: a second
// start of the program, which takes the folder's lock and ends with its state.
inline const bool druhy_start_zamku = [] {
  const char* priecinok = std::getenv(SKUSKA_ZAMKU);
  if (priecinok == nullptr) return false;
  std::_Exit(10 + static_cast<int>(ZamokOkna::zamkni(priecinok).stav()));
}();

// The state that a second start of this test binary finds on `datovy`: one of
// StavZamku, -1 when it did not run to an end. It inherits no descriptor of
// this process, so it finds only what a start from elsewhere would.
inline int druhy_start_najde(const std::filesystem::path& datovy) {
  std::vector<std::string> prostredie{std::string(SKUSKA_ZAMKU) + "=" + datovy.string()};
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  for (auto& e : prostredie) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = "/proc/self/exe";
  char* argv[] = {program.data(), nullptr};
  posix_spawn_file_actions_t akcie;
  ::posix_spawn_file_actions_init(&akcie);
  ::posix_spawn_file_actions_addclosefrom_np(&akcie, 3);
  pid_t pid;
  const int rc = ::posix_spawn(&pid, argv[0], &akcie, nullptr, argv, envp.data());
  ::posix_spawn_file_actions_destroy(&akcie);
  if (rc != 0) return -1;
  int stav = 0;
  ::waitpid(pid, &stav, 0);
  return WIFEXITED(stav) ? WEXITSTATUS(stav) - 10 : -1;
}
