#pragma once
// Runs the real executable (or any program) with a changed environment: to its
// end within a time limit, capturing standard output and error, or in the
// background.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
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

// Polls `podmienka` until it holds or the limit passes.
inline bool pockaj(std::chrono::milliseconds limit, const std::function<bool()>& podmienka) {
  const auto koniec = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < koniec) {
    if (podmienka()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return podmienka();
}

// Starts `argumenty[0]` with exactly the environment `prostredie` ("NAME=value"
// texts), its descriptors set up by `akcie` and, when given, its signals by
// `vlastnosti`; -1 when it could not start.
inline pid_t spusti_s_akciami(std::vector<std::string> argumenty, std::vector<std::string> prostredie,
                              const posix_spawn_file_actions_t& akcie,
                              const posix_spawnattr_t* vlastnosti = nullptr) {
  std::vector<char*> argv, envp;
  for (auto& a : argumenty) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : prostredie) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid;
  return posix_spawn(&pid, argv[0], &akcie, vlastnosti, argv.data(), envp.data()) == 0 ? pid : -1;
}

// `prostredie`: variables to set; a value of std::nullopt removes the variable.
inline VysledokProcesu spusti_proces(const std::vector<std::string>& argumenty,
                                     const std::map<std::string, std::optional<std::string>>& prostredie = {},
                                     std::chrono::milliseconds limit = std::chrono::seconds(60),
                                     const std::filesystem::path& priecinok = {}) {
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t akcie;
  posix_spawn_file_actions_init(&akcie);
  posix_spawn_file_actions_adddup2(&akcie, out[1], 1);
  posix_spawn_file_actions_adddup2(&akcie, err[1], 2);
  posix_spawn_file_actions_addopen(&akcie, 0, "/dev/null", O_RDONLY, 0);
  if (!priecinok.empty()) posix_spawn_file_actions_addchdir_np(&akcie, priecinok.c_str());
  const pid_t pid = spusti_s_akciami(argumenty, prostredie_so_zmenami(prostredie), akcie);
  posix_spawn_file_actions_destroy(&akcie);
  ::close(out[1]);
  ::close(err[1]);
  VysledokProcesu v;
  if (pid < 0) {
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

// A program running in the background; killed when the object goes. Its
// standard output and error go to `vystup` + ".out" and ".err".
class Proces {
 public:
  // `prostredie`: its whole environment; `fd3`: a descriptor the program
  // receives as its descriptor 3, or -1.
  Proces(std::vector<std::string> argumenty, std::vector<std::string> prostredie,
         const std::filesystem::path& vystup, int fd3 = -1) {
    posix_spawn_file_actions_t akcie;
    posix_spawn_file_actions_init(&akcie);
    posix_spawn_file_actions_addopen(&akcie, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&akcie, 1, (vystup.string() + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&akcie, 2, (vystup.string() + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd3 >= 0) posix_spawn_file_actions_adddup2(&akcie, fd3, 3);
    pid_ = spusti_s_akciami(std::move(argumenty), std::move(prostredie), akcie);
    posix_spawn_file_actions_destroy(&akcie);
  }
  Proces(const Proces&) = delete;
  Proces& operator=(const Proces&) = delete;
  ~Proces() {
    if (bezi()) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool spusteny() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  bool bezi() {
    if (pid_ <= 0 || stav_) return false;
    int s = 0;
    if (::waitpid(pid_, &s, WNOHANG) == pid_) stav_ = s;
    return !stav_;
  }
  // The exit code once it ended by itself within the limit; -1 otherwise.
  int pockaj_na_koniec(std::chrono::milliseconds limit) {
    pockaj(limit, [&] { return !bezi(); });
    return stav_ && WIFEXITED(*stav_) ? WEXITSTATUS(*stav_) : -1;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> stav_;
};
