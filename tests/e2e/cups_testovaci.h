#pragma once
// The private cupsd of tools/cups-testovaci for the tests of one process: its
// temporary folder, its socket, and the jobs its capture queues keep.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "e2e/proces.h"

class CupsTestovaci {
 public:
  // Starts cupsd in a new folder /tmp/{predpona}-XXXXXX; an empty text, or
  // what the script and cupsd said. The script stops cupsd by itself should
  // this process die first.
  std::string spusti(const std::string& predpona) {
    std::string vzor = "/tmp/" + predpona + "-XXXXXX";
    if (!::mkdtemp(vzor.data())) return "mkdtemp failed";
    priecinok_ = vzor;
    // cupsd's helpers and filters run as lp and must reach the folder.
    namespace fs = std::filesystem;
    fs::permissions(priecinok_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    const VysledokProcesu b =
        spusti_proces({"/bin/bash", skript(), "start", cupsd().string(), std::to_string(::getpid())}, {},
                      std::chrono::seconds(120));
    if (b.kod != 0) return b.vystup + b.chyby + precitaj(cupsd() / "log/error_log");
    bezi_ = true;
    return {};
  }

  // Stops cupsd and removes the folder.
  void zastav() {
    if (priecinok_.empty()) return;
    spusti_proces({"/bin/bash", skript(), "stop", cupsd().string()});
    std::error_code e;
    std::filesystem::remove_all(priecinok_, e);
    priecinok_.clear();
    bezi_ = false;
  }

  bool bezi() const { return bezi_; }
  // The temporary folder; cupsd's own is its "cups".
  const std::filesystem::path& priecinok() const { return priecinok_; }
  std::filesystem::path server() const { return cupsd() / "cups.sock"; }

  // Jobs captured so far in a queue's folder, by job number.
  std::map<int, std::filesystem::path> ulohy(const std::string& front) const {
    std::map<int, std::filesystem::path> r;
    std::error_code e;
    for (const auto& s : std::filesystem::directory_iterator(cupsd() / "vystup" / front, e)) {
      const std::string meno = s.path().filename().string();
      if (meno.rfind("uloha-", 0) == 0) r[std::stoi(meno.substr(6))] = s.path();
    }
    return r;
  }

  // Every job the server has of a queue (by its CUPS name), finished or not.
  // A job exists from the moment it is created, so once a run has ended this
  // count is exact: no waiting is needed to see that nothing was printed.
  std::size_t pocet_uloh(const std::string& front) const {
    const VysledokProcesu b = spusti_proces({"/usr/bin/lpstat", "-W", "all", "-o", front},
                                            {{"CUPS_SERVER", server().string()}}, std::chrono::seconds(30));
    return static_cast<std::size_t>(std::count(b.vystup.begin(), b.vystup.end(), '\n'));
  }

  // The newest job's number; 0 before the first.
  int posledna(const std::string& front) const {
    auto u = ulohy(front);
    return u.empty() ? 0 : u.rbegin()->first;
  }

  // Waits (bounded) for a job newer than `po` and returns its bytes; the
  // backend renames a job into place only once it is whole.
  std::optional<std::string> pockaj_na_ulohu(const std::string& front, int po) const {
    using namespace std::chrono_literals;
    const auto koniec = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < koniec) {
      auto u = ulohy(front);
      if (!u.empty() && u.rbegin()->first > po) return precitaj(u.rbegin()->second);
      std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
  }

  // The title under which the newest job of a queue's folder was printed.
  std::string nazov_poslednej(const std::string& front) const {
    return precitaj(cupsd() / "vystup" / front / ("nazov-" + std::to_string(posledna(front))));
  }

 private:
  static std::string skript() { return std::string(DRUMVESTA_ZDROJE) + "/tools/cups-testovaci"; }
  std::filesystem::path cupsd() const { return priecinok_ / "cups"; }

  std::filesystem::path priecinok_;
  bool bezi_ = false;
};
