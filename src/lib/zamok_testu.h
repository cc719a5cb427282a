#pragma once
// Tests of the data folder's lock: what another process finds on a folder.
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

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
