// The desktop's file manager through xdg-open, else gio open: started without
// a shell. The opener hands the folder to the file manager and ends; its
// failure (no file manager: xdg-open ends with 3) is an error with the last
// line it wrote. One still running after a short wait is answered as started
// and watched on: a detached thread reaps it and drains its error stream, so
// no zombie stays and no write of it ever blocks or fails, and when it then
// ends with a failure, that failure is reported through the callback.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "lib/subory_os.h"
#include "lib/znaky_utf8.h"
#include "platforma/spustac.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Programs tried in order; a missing program moves on to the next.
const std::vector<std::vector<std::string>> OTVARACE = {{"xdg-open"}, {"gio", "open"}};

// xdg-open and gio end within tens of milliseconds once the folder is handed over.
constexpr auto CAKANIE_NA_OTVARAC = 1000ms;
constexpr std::size_t NAJVIAC_VYSTUPU = 4096;  // bytes of the error stream kept

// Reads what the pipe holds now (it is non-blocking): false at its end.
bool citaj_dostupne(int fd, std::string& kam) {
  char buf[1024];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      if (kam.size() < NAJVIAC_VYSTUPU) kam.append(buf, std::min<std::size_t>(n, NAJVIAC_VYSTUPU - kam.size()));
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    return true;  // EAGAIN: open, nothing more now
  }
}

// The last line the opener wrote that holds more than white space.
std::string posledny_riadok(const std::string& vystup) {
  std::string riadok;
  std::size_t koniec = vystup.size();
  while (koniec > 0) {
    const std::size_t zaciatok = vystup.rfind('\n', koniec - 1);
    const std::size_t od = zaciatok == std::string::npos ? 0 : zaciatok + 1;
    riadok = vystup.substr(od, koniec - od);
    const auto prvy = riadok.find_first_not_of(" \t\r");
    if (prvy != std::string::npos) {
      riadok = riadok.substr(prvy, riadok.find_last_not_of(" \t\r") + 1 - prvy);
      for (char& z : riadok)
        if (static_cast<unsigned char>(z) < 0x20 || z == 0x7F) z = ' ';
      return s_nahradou(riadok);
    }
    if (zaciatok == std::string::npos) break;
    koniec = zaciatok;
  }
  return "";
}

std::string text_zlyhania(const std::string& program, int stav, const std::string& vystup) {
  std::string text = "Priečinok sa nepodarilo otvoriť (" + program + ", ";
  text += WIFEXITED(stav) ? "kód " + std::to_string(WEXITSTATUS(stav)) : "signál " + std::to_string(WTERMSIG(stav));
  text += ")";
  if (const std::string riadok = posledny_riadok(vystup); !riadok.empty()) text += ": " + riadok;
  return text;
}

using NeskoreZlyhanie = std::function<void(std::string)>;

// Reaps the process (unless done) and drains the pipe to its end, then closes
// it. When the process ends with a failure, `zlyhanie` gets its text, with
// the last line it wrote (`vystup`: what it wrote so far).
void dopracuj_v_pozadi(std::string program, pid_t pid, int fd, std::string vystup, NeskoreZlyhanie zlyhanie) {
  std::thread([program = std::move(program), pid, fd, vystup = std::move(vystup),
               zlyhanie = std::move(zlyhanie)]() mutable {
    bool ukonceny = pid <= 0;
    bool koniec_rury = fd < 0;
    while (!ukonceny || !koniec_rury) {
      if (!koniec_rury) {
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, ukonceny ? -1 : 200);
        koniec_rury = !citaj_dostupne(fd, vystup);
      }
      if (!ukonceny) {
        int stav = 0;
        const pid_t r = ::waitpid(pid, &stav, koniec_rury ? 0 : WNOHANG);
        if (r == pid) {
          ukonceny = true;
          // Its last words are in the pipe by now, unless a child of it still holds the pipe.
          if (!koniec_rury) koniec_rury = !citaj_dostupne(fd, vystup);
          if (!(WIFEXITED(stav) && WEXITSTATUS(stav) == 0) && zlyhanie)
            zlyhanie(text_zlyhania(program, stav, vystup));
        } else if (r < 0 && errno != EINTR) {
          ukonceny = true;
        }
      }
    }
    if (fd >= 0) ::close(fd);
  }).detach();
}

class SpravcaDesktopu final : public SpravcaSuborov {
 public:
  explicit SpravcaDesktopu(NeskoreZlyhanie neskore_zlyhanie) : neskore_zlyhanie_(std::move(neskore_zlyhanie)) {}

  Vysledok<void> otvor(const std::filesystem::path& priecinok) override {
    int posledna = ENOENT;
    for (const auto& prikaz : OTVARACE) {
      std::vector<std::string> argumenty = prikaz;
      argumenty.push_back(priecinok.native());
      std::vector<char*> argv;
      for (auto& a : argumenty) argv.push_back(a.data());
      argv.push_back(nullptr);

      int rura[2];
      if (::pipe2(rura, O_CLOEXEC) != 0) return chyba(text_chyby_os(errno));
      posix_spawn_file_actions_t akcie;
      ::posix_spawn_file_actions_init(&akcie);
      ::posix_spawn_file_actions_adddup2(&akcie, rura[1], STDERR_FILENO);
      pid_t pid;
      const int rc = ::posix_spawnp(&pid, argv[0], &akcie, nullptr, argv.data(), environ);
      ::posix_spawn_file_actions_destroy(&akcie);
      ::close(rura[1]);
      if (rc != 0) {
        ::close(rura[0]);
        posledna = rc;
        if (rc != ENOENT) break;
        continue;
      }
      return pockaj_na_otvarac(prikaz[0], pid, rura[0]);
    }
    return chyba(text_chyby_os(posledna));
  }

 private:
  Vysledok<void> pockaj_na_otvarac(const std::string& program, pid_t pid, int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::string vystup;
    bool koniec_rury = false;
    const auto limit = std::chrono::steady_clock::now() + CAKANIE_NA_OTVARAC;
    int stav = 0;
    for (;;) {
      const pid_t r = ::waitpid(pid, &stav, WNOHANG);
      if (r == pid) break;
      if (r < 0 && errno != EINTR) {
        stav = 0;  // reaped elsewhere: nothing to report
        break;
      }
      const auto zostava = std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now());
      if (zostava <= 0ms) {
        // Still running: the file manager itself, or an opener slow to fail (on a loaded
        // machine); answered as started, and watched until it ends.
        dopracuj_v_pozadi(program, pid, koniec_rury ? -1 : fd, std::move(vystup), neskore_zlyhanie_);
        if (koniec_rury) ::close(fd);
        return {};
      }
      if (koniec_rury) {
        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(zostava, 10ms));
      } else {
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::min<std::chrono::milliseconds>(zostava, 10ms).count()));
        koniec_rury = !citaj_dostupne(fd, vystup);
      }
    }
    if (!koniec_rury) koniec_rury = !citaj_dostupne(fd, vystup);
    // Whatever it started may still hold the pipe: drained until it lets go.
    if (koniec_rury)
      ::close(fd);
    else
      dopracuj_v_pozadi(program, 0, fd, {}, {});
    if (WIFEXITED(stav) && WEXITSTATUS(stav) == 0) return {};
    return chyba(text_zlyhania(program, stav, vystup));
  }

  NeskoreZlyhanie neskore_zlyhanie_;
};

}  // namespace

std::unique_ptr<SpravcaSuborov> spravca_suborov_desktopu(NeskoreZlyhanie neskore_zlyhanie) {
  return std::make_unique<SpravcaDesktopu>(std::move(neskore_zlyhanie));
}
