#pragma once
// For tests: minisign key pairs and signatures made per run with Debian's
// `minisign`, in a temporary folder removed with the object. Private keys
// never leave that folder.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib/base64.h"

class PodpisyTestu {
 public:
  struct Kluc {
    std::filesystem::path sukromny;
    std::string verejny_base64;  // Base64 of the public key file, as configured
  };

  PodpisyTestu() {
    char vzor[] = "/tmp/drumvesta-podpisy-XXXXXX";
    priecinok_ = ::mkdtemp(vzor) ? vzor : "";
  }
  ~PodpisyTestu() {
    std::error_code e;
    std::filesystem::remove_all(priecinok_, e);
  }
  PodpisyTestu(const PodpisyTestu&) = delete;
  PodpisyTestu& operator=(const PodpisyTestu&) = delete;

  // An empty private key on failure.
  Kluc novy_kluc(const std::string& meno) {
    const auto verejny = priecinok_ / (meno + ".pub"), sukromny = priecinok_ / (meno + ".sec");
    if (!spusti({"minisign", "-G", "-W", "-f", "-p", verejny, "-s", sukromny})) return {};
    const std::string text = precitaj(verejny);
    return {sukromny, base64_koduj(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())};
  }

  // The .minisig text of `data` with the trusted comment; "Ed" (legacy) when
  // `stary` is set, else "ED" (prehashed). Empty on failure.
  std::string podpis(const Kluc& kluc, std::string_view data, const std::string& komentar, bool stary = false) {
    const auto subor = priecinok_ / ("data-" + std::to_string(poradie_++));
    std::ofstream(subor, std::ios::binary) << data;
    std::vector<std::string> argumenty = {"minisign", "-S", "-s", kluc.sukromny, "-m", subor, "-t", komentar,
                                          "-x", subor.string() + ".minisig"};
    if (stary) argumenty.push_back("-l");
    if (!spusti(argumenty)) return "";
    return precitaj(subor.string() + ".minisig");
  }

  const std::filesystem::path& priecinok() const { return priecinok_; }

 private:
  static std::string precitaj(const std::filesystem::path& cesta) {
    std::ifstream f(cesta, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  static bool spusti(std::vector<std::string> argumenty) {
    std::vector<char*> argv;
    for (auto& a : argumenty) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t akcie;
    posix_spawn_file_actions_init(&akcie);
    for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&akcie, fd, "/dev/null", O_RDWR, 0);
    pid_t pid;
    const int rc = ::posix_spawnp(&pid, argv[0], &akcie, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&akcie);
    int stav = 0;
    return rc == 0 && ::waitpid(pid, &stav, 0) == pid && WIFEXITED(stav) && WEXITSTATUS(stav) == 0;
  }

  std::filesystem::path priecinok_;
  int poradie_ = 0;
};
