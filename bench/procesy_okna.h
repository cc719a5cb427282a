#pragma once
// The program's processes as /proc shows them, for the window benchmarks: the tree under a
// process, and the CPU time its processes and threads have used.
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/proces.h"

inline std::string citaj_odkaz(const std::filesystem::path& p) {
  std::error_code e;
  const auto c = std::filesystem::read_symlink(p, e);
  return e ? "" : c.string();
}

// The fields of a stat file after its "(name)": [0] the state, [1] the parent, [11] utime,
// [12] stime; empty when the process is gone.
inline std::vector<std::string> polia_statu(const std::string& stat) {
  std::vector<std::string> polia;
  const auto z = stat.rfind(')');
  if (z == std::string::npos) return polia;
  std::string pole;
  for (std::size_t i = z + 2; i < stat.size(); ++i) {
    if (stat[i] == ' ' || stat[i] == '\n') {
      polia.push_back(pole);
      pole.clear();
    } else {
      pole += stat[i];
    }
  }
  if (!pole.empty()) polia.push_back(pole);
  return polia;
}

inline pid_t rodic(pid_t pid) {
  const auto p = polia_statu(precitaj("/proc/" + std::to_string(pid) + "/stat"));
  return p.size() > 1 ? static_cast<pid_t>(std::atoi(p[1].c_str())) : 0;
}

inline std::vector<pid_t> vsetky_procesy() {
  std::vector<pid_t> vsetky;
  std::error_code e;
  for (const auto& s : std::filesystem::directory_iterator("/proc", e)) {
    const std::string meno = s.path().filename().string();
    if (!meno.empty() && std::all_of(meno.begin(), meno.end(), ::isdigit)) vsetky.push_back(std::atoi(meno.c_str()));
  }
  return vsetky;
}

// The process and every process under it.
inline std::vector<pid_t> strom(pid_t koren) {
  const std::vector<pid_t> vsetky = vsetky_procesy();
  std::vector<pid_t> v{koren};
  for (std::size_t i = 0; i < v.size(); ++i)
    for (pid_t pid : vsetky)
      if (rodic(pid) == v[i]) v.push_back(pid);
  return v;
}

// User and system time of a stat file, in clock ticks; 0 when it is gone.
inline long long tiky_statu(const std::filesystem::path& stat) {
  const auto p = polia_statu(precitaj(stat));
  return p.size() > 12 ? std::atoll(p[11].c_str()) + std::atoll(p[12].c_str()) : 0;
}

inline double sekundy_tikov(long long tiky) { return static_cast<double>(tiky) / static_cast<double>(::sysconf(_SC_CLK_TCK)); }

// CPU time the processes have used, in clock ticks (their own, not that of children they reaped).
inline long long tiky_stromu(const std::vector<pid_t>& procesy) {
  long long spolu = 0;
  for (pid_t pid : procesy) spolu += tiky_statu("/proc/" + std::to_string(pid) + "/stat");
  return spolu;
}

// Each thread of the processes by "process: thread" name, its CPU time in clock ticks (threads
// of one name summed).
inline std::map<std::string, long long> tiky_vlakien(const std::vector<pid_t>& procesy) {
  std::map<std::string, long long> vlakna;
  for (pid_t pid : procesy) {
    const std::filesystem::path koren = "/proc/" + std::to_string(pid);
    std::string proces = precitaj(koren / "comm");
    if (!proces.empty() && proces.back() == '\n') proces.pop_back();
    std::error_code e;
    for (const auto& t : std::filesystem::directory_iterator(koren / "task", e)) {
      std::string vlakno = precitaj(t.path() / "comm");
      if (!vlakno.empty() && vlakno.back() == '\n') vlakno.pop_back();
      vlakna[proces + ": " + vlakno] += tiky_statu(t.path() / "stat");
    }
  }
  return vlakna;
}
