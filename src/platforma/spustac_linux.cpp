// The desktop's file manager through xdg-open, else gio open: started without
// a shell, not waited for; a detached thread reaps it so no zombie stays.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "lib/subory_os.h"
#include "platforma/spustac.h"

extern char** environ;

namespace {

// Programs tried in order; a missing program moves on to the next.
const std::vector<std::vector<std::string>> OTVARACE = {{"xdg-open"}, {"gio", "open"}};

class SpravcaDesktopu final : public SpravcaSuborov {
 public:
  Vysledok<void> otvor(const std::filesystem::path& priecinok) override {
    int posledna = ENOENT;
    for (const auto& prikaz : OTVARACE) {
      std::vector<std::string> argumenty = prikaz;
      argumenty.push_back(priecinok.native());
      std::vector<char*> argv;
      for (auto& a : argumenty) argv.push_back(a.data());
      argv.push_back(nullptr);
      pid_t pid;
      const int rc = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
      if (rc == 0) {
        std::thread([pid] {
          int stav;
          while (::waitpid(pid, &stav, 0) < 0 && errno == EINTR) {
          }
        }).detach();
        return {};
      }
      posledna = rc;
      if (rc != ENOENT) break;
    }
    return chyba(text_chyby_os(posledna));
  }
};

}  // namespace

std::unique_ptr<SpravcaSuborov> spravca_suborov_desktopu() { return std::make_unique<SpravcaDesktopu>(); }
