#pragma once
// The one data folder of the process: settings, templates, exports, trash and
// the command-line log. Chosen on first use, never changed afterwards.
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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

// Creates the folder with its parents, then creates a new file of its own
// there (".skuska-zapisu.{16 hex digits}.tmp", exclusively), writes it and
// deletes it: none when that worked, else the system's text of the step that
// failed. Nothing that stood in the folder before is opened or touched.
std::optional<std::string> chyba_zapisu(const fs::path& priecinok);
bool skus_zapis(const fs::path& priecinok);

// A preferred folder the rule passed over, with the write test's reason.
struct PreskocenyPriecinok {
  fs::path priecinok;
  std::string dovod;
  bool operator==(const PreskocenyPriecinok&) const = default;
};

// The rule's outcome: the folder chosen and, in the rule's order, the
// preferred folders that failed their write test before it. When the last
// folder of the rule fails its test too, no folder can be written: it is
// chosen all the same, with the test's reason.
struct VyberPriecinka {
  fs::path cesta;
  std::vector<PreskocenyPriecinok> preskocene;
  std::optional<std::string> nezapisovatelny;
};

// The folder rule, applied once; creates the chosen folder where it can.
VyberPriecinka vyber_datovy_priecinok(const ProstredieDat& prostredie);
fs::path urci_datovy_priecinok(const ProstredieDat& prostredie);

// A choice made by `urci` on the first call, under a once-only
// initialisation: threads asking at once wait for one choice and all receive
// the same one, which never changes afterwards.
class JedenVyber {
 public:
  explicit JedenVyber(std::function<VyberPriecinka()> urci) : urci_(std::move(urci)) {}
  fs::path operator()() { return vyber().cesta; }
  const VyberPriecinka& vyber();

 private:
  std::function<VyberPriecinka()> urci_;
  std::once_flag raz_;
  VyberPriecinka vyber_;
};

// The process-wide data folder, a JedenVyber of the process's environment.
fs::path datovy_priecinok();
// The same choice with the folders it passed over.
const VyberPriecinka& vyber_datoveho_priecinka();

// A path as text for the page: UTF-8 with invalid sequences replaced by U+FFFD.
std::string cesta_na_text(const fs::path& cesta);
