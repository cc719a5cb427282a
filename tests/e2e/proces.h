#pragma once
// Runs the real executable (or any program) with a changed environment and a
// time limit, capturing standard output and error.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

struct VysledokProcesu {
  int kod = -1;  // exit code; -1 when killed by a signal or the limit
  std::string vystup;
  std::string chyby;
};

inline std::string precitaj(const std::filesystem::path& cesta) {
  std::ifstream f(cesta, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// This process's environment as "NAME=value" texts, with variables set or,
// for std::nullopt, removed.
inline std::vector<std::string> prostredie_so_zmenami(
    const std::map<std::string, std::optional<std::string>>& zmeny) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    if (auto rovna = s.find('='); rovna != std::string::npos) env[s.substr(0, rovna)] = s.substr(rovna + 1);
  }
  for (const auto& [k, v] : zmeny) {
    if (v) env[k] = *v;
    else env.erase(k);
  }
  std::vector<std::string> texty;
  for (const auto& [k, v] : env) texty.push_back(k + "=" + v);
  return texty;
}

// `prostredie`: variables to set; a value of std::nullopt removes the variable.
inline VysledokProcesu spusti_proces(const std::vector<std::string>& argumenty,
                                     const std::map<std::string, std::optional<std::string>>& prostredie = {},
                                     std::chrono::milliseconds limit = std::chrono::seconds(60),
                                     const std::filesystem::path& priecinok = {}) {
  std::vector<std::string> env_texty = prostredie_so_zmenami(prostredie);
  std::vector<char*> envp, argv;
  for (auto& s : env_texty) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> kopia = argumenty;
  for (auto& s : kopia) argv.push_back(s.data());
  argv.push_back(nullptr);

  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t akcie;
  posix_spawn_file_actions_init(&akcie);
  posix_spawn_file_actions_adddup2(&akcie, out[1], 1);
  posix_spawn_file_actions_adddup2(&akcie, err[1], 2);
  posix_spawn_file_actions_addopen(&akcie, 0, "/dev/null", O_RDONLY, 0);
  if (!priecinok.empty()) posix_spawn_file_actions_addchdir_np(&akcie, priecinok.c_str());
  pid_t pid;
  int rc = posix_spawn(&pid, argv[0], &akcie, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&akcie);
  ::close(out[1]);
  ::close(err[1]);
  VysledokProcesu v;
  if (rc != 0) {
    ::close(out[0]);
    ::close(err[0]);
    return v;
  }
  const auto koniec = std::chrono::steady_clock::now() + limit;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int otvorene = 2;
  bool vyprsalo = false;
  while (otvorene > 0) {
    auto zostava = std::chrono::duration_cast<std::chrono::milliseconds>(koniec - std::chrono::steady_clock::now());
    if (zostava.count() <= 0) {
      vyprsalo = true;
      break;
    }
    if (::poll(fds, 2, static_cast<int>(zostava.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? v.vystup : v.chyby).append(buf, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --otvorene;
      }
    }
  }
  if (vyprsalo) ::kill(pid, SIGKILL);
  for (auto& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  int stav = 0;
  ::waitpid(pid, &stav, 0);
  v.kod = (!vyprsalo && WIFEXITED(stav)) ? WEXITSTATUS(stav) : -1;
  return v;
}
