#pragma once
// The one data folder of the process: settings, templates, exports, trash and
// the command-line log. Chosen on first use, never changed afterwards.
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace fs = std::filesystem;

// What the choice looks at; the process fills it from its own environment,
// tests inject their own.
struct ProstredieDat {
  std::optional<fs::path> cesta_programu;    // the running executable
  std::optional<fs::path> aplikacne_data;    // the per-user application-data folder
  std::optional<fs::path> domov;             // HOME
};

// The environment from the variables' values: the application-data folder is
// XDG_DATA_HOME when it is an absolute path (XDG ignores an empty or relative
// one), else HOME/.local/share.
ProstredieDat prostredie_z(std::optional<fs::path> cesta_programu, std::optional<fs::path> domov,
                           std::optional<fs::path> xdg_data_home);

// The process's own environment: the executable from /proc/self/exe (read once
// per process), the application-data folder from XDG_DATA_HOME or else
// HOME/.local/share, and HOME.
const ProstredieDat& prostredie_procesu();

// True when an entry named uninstall.exe (file or folder, links followed)
// stands beside the executable.
bool je_instalovana(const std::optional<fs::path>& cesta_programu);
bool je_instalovana();

// Creates the folder with its parents and writes and deletes ".skuska-zapisu".
bool skus_zapis(const fs::path& priecinok);

// The folder rule, applied once; creates the chosen folder.
fs::path urci_datovy_priecinok(const ProstredieDat& prostredie);

// A path chosen by `urci` on the first call, under a once-only
// initialisation: threads asking at once wait for one choice and all receive
// the same path, which never changes afterwards.
class JedenVyber {
 public:
  explicit JedenVyber(std::function<fs::path()> urci) : urci_(std::move(urci)) {}
  fs::path operator()();

 private:
  std::function<fs::path()> urci_;
  std::once_flag raz_;
  fs::path cesta_;
};

// The process-wide data folder, a JedenVyber of the process's environment.
fs::path datovy_priecinok();

// A path as text for the page: UTF-8 with invalid sequences replaced by U+FFFD.
std::string cesta_na_text(const fs::path& cesta);
