#pragma once
// The one data folder of the process: settings, templates, exports, trash and
// the command-line log. Chosen on first use, never changed afterwards.
#include <filesystem>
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

// The process-wide data folder, chosen on the first call under a once-only
// initialisation; every thread receives the same path.
fs::path datovy_priecinok();

// A path as text for the page: UTF-8 with invalid sequences replaced by U+FFFD.
std::string cesta_na_text(const fs::path& cesta);
