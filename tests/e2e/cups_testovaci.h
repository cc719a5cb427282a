#pragma once
// The private cupsd of tools/cups-testovaci for the tests of one process: its
// temporary folder, its socket, and the jobs its capture queues keep.
#include <cups/cups.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "e2e/proces.h"

// A job as cupsd tells of it.
struct UlohaCups {
  int id = 0;
  ipp_jstate_t stav = IPP_JSTATE_PENDING;
  bool prichadza = false;  // its document is still being received
};

class CupsTestovaci {
 public:
  // Starts cupsd in a new folder /tmp/{predpona}-XXXXXX; an empty text, or
  // what the script and cupsd said. The script stops cupsd by itself should
  // this process die first. With `spool` ("8m") the spool is a file system of
  // that size of its own, so that a test can fill it; a system that refuses
  // the mount gives a text that begins with NEPRIPOJENY. With `max_uloh` cupsd keeps at most that
  // many jobs, purging the oldest that ended (CUPS's default is 500; 0, no limit, is this server's).
  static constexpr std::string_view NEPRIPOJENY = "mount refused: ";
  std::string spusti(const std::string& predpona, const std::string& spool = "", int max_uloh = 0) {
    std::string vzor = "/tmp/" + predpona + "-XXXXXX";
    if (!::mkdtemp(vzor.data())) return "mkdtemp failed";
    priecinok_ = vzor;
    // cupsd's helpers and filters run as lp and must reach the folder.
    namespace fs = std::filesystem;
    fs::permissions(priecinok_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    if (!spool.empty()) {
      fs::create_directories(cupsd() / "spool");
      if (::mount("tmpfs", (cupsd() / "spool").c_str(), "tmpfs", MS_NOSUID | MS_NODEV, ("size=" + spool).c_str()) != 0) {
        const std::string dovod = std::string(NEPRIPOJENY) + std::strerror(errno);
        zastav();
        return dovod;
      }
      pripojeny_spool_ = true;
    }
    const VysledokProcesu b =
        spusti_proces({"/bin/bash", skript(), "start", cupsd().string(), std::to_string(::getpid())},
                      {{"CUPS_TESTOVACI_MAX_ULOH", std::to_string(max_uloh)}}, std::chrono::seconds(120));
    if (b.kod != 0) return b.vystup + b.chyby + precitaj(cupsd() / "log/error_log");
    bezi_ = true;
    return {};
  }

  // Stops cupsd and removes the folder.
  void zastav() {
    if (priecinok_.empty()) return;
    spusti_proces({"/bin/bash", skript(), "stop", cupsd().string()});
    if (pripojeny_spool_) ::umount2((cupsd() / "spool").c_str(), MNT_DETACH);
    pripojeny_spool_ = false;
    std::error_code e;
    std::filesystem::remove_all(priecinok_, e);
    priecinok_.clear();
    bezi_ = false;
  }

  bool bezi() const { return bezi_; }

  // One of CUPS's own tools (lpadmin, cupsreject, cancel, …) run on this
  // server; "" or what it said when it failed.
  std::string nastroj(std::vector<std::string> argumenty) const {
    const std::filesystem::path sbin = "/usr/sbin/" + argumenty[0];
    argumenty[0] = std::filesystem::exists(sbin) ? sbin.string() : "/usr/bin/" + argumenty[0];
    const VysledokProcesu b = spusti_proces(argumenty, {{"CUPS_SERVER", server().string()}}, std::chrono::seconds(30));
    return b.kod == 0 ? "" : b.vystup + b.chyby;
  }

  // Bytes in the spool's files: the documents being received and the jobs'.
  std::uintmax_t bajty_spoolu() const {
    std::uintmax_t spolu = 0;
    std::error_code e;
    for (auto it = std::filesystem::recursive_directory_iterator(cupsd() / "spool", e);
         it != std::filesystem::recursive_directory_iterator(); it.increment(e))
      if (it->is_regular_file(e)) spolu += it->file_size(e);
    return spolu;
  }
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

  // lpstat's list of a queue's jobs (by its CUPS name), one a line: every job with `ktore`
  // "all", those still waiting or printing with "not-completed".
  VysledokProcesu lpstat_uloh(const std::string& front, const std::string& ktore) const {
    return spusti_proces({"/usr/bin/lpstat", "-W", ktore, "-o", front}, {{"CUPS_SERVER", server().string()}},
                         std::chrono::seconds(30));
  }

  // How many jobs lpstat lists (see lpstat_uloh). A job exists from the moment it is created, so
  // once a run has ended the count of all is exact: no waiting is needed to see that nothing
  // was printed.
  std::size_t pocet_uloh(const std::string& front, const std::string& ktore = "all") const {
    const VysledokProcesu b = lpstat_uloh(front, ktore);
    return static_cast<std::size_t>(std::count(b.vystup.begin(), b.vystup.end(), '\n'));
  }

  // Documents whole in the spool: cupsd keeps a job's file there once its
  // last byte came, until the job is purged.
  std::size_t dokumenty_v_spoole() const {
    std::size_t n = 0;
    std::error_code e;
    for (const auto& s : std::filesystem::directory_iterator(cupsd() / "spool", e))
      if (s.path().filename().string().starts_with("d")) ++n;
    return n;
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

  // A queue's jobs as cupsd keeps them (`ktore`: "all" or "not-completed"), asked over IPP on the
  // calling thread's own connection, so that threads may ask at once; none once the queue is gone.
  std::vector<UlohaCups> ulohy_ipp(const std::string& front, const char* ktore) const {
    cupsSetServer(server().c_str());
    static const char* const ATRIBUTY[] = {"job-id", "job-state", "job-state-reasons"};
    ipp_t* z = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(z, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri_fronty(front).c_str());
    ippAddString(z, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(z, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, ktore);
    ippAddStrings(z, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, ATRIBUTY);
    ipp_t* o = cupsDoRequest(CUPS_HTTP_DEFAULT, z, "/");
    std::vector<UlohaCups> ulohy;
    for (ipp_attribute_t* a = ippFirstAttribute(o); a; a = ippNextAttribute(o)) {
      if (ippGetGroupTag(a) != IPP_TAG_JOB || !ippGetName(a)) continue;
      const std::string meno = ippGetName(a);
      if (meno == "job-id") ulohy.push_back({.id = ippGetInteger(a, 0)});
      if (ulohy.empty()) continue;
      if (meno == "job-state") ulohy.back().stav = static_cast<ipp_jstate_t>(ippGetInteger(a, 0));
      if (meno == "job-state-reasons")
        for (int i = 0; i < ippGetCount(a); ++i)
          if (const char* d = ippGetString(a, i, nullptr); d && std::string_view(d) == "job-incoming")
            ulohy.back().prichadza = true;
    }
    ippDelete(o);
    return ulohy;
  }

  // Job `id` of queue `front` as cupsd keeps it; none once it is not there.
  std::optional<ipp_jstate_t> stav_ulohy(const std::string& front, int id) const {
    for (const UlohaCups& u : ulohy_ipp(front, "all"))
      if (u.id == id) return u.stav;
    return std::nullopt;
  }

  // The document of job `id` as cupsd keeps it in its spool until the job is purged.
  std::string dokument_v_spoole(int id) const {
    char meno[32];
    std::snprintf(meno, sizeof meno, "d%05d-001", id);
    return precitaj(cupsd() / "spool" / meno);
  }

  // Cancels job `id` of queue `front`, as an operator would.
  void zrus(const std::string& front, int id) const {
    cupsSetServer(server().c_str());
    ipp_t* z = ippNewRequest(IPP_OP_CANCEL_JOB);
    ippAddString(z, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri_fronty(front).c_str());
    ippAddInteger(z, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
    ippAddString(z, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, z, "/jobs/"));
  }

  // Device brana:FOLDER (tools/cups-testovaci) for a queue whose jobs land in `priecinok`, as
  // ulohy() reads them: each job waits there for the word the test gives it with povedz_brane.
  std::string brana(const std::string& priecinok) const {
    std::filesystem::create_directories(cupsd() / "vystup" / priecinok);
    return "brana:" + (cupsd() / "vystup" / priecinok).string();
  }
  // Tells job `id` at the gate what becomes of it: "vytlac", "zlyhaj", "vytlac-zlyhaj",
  // "vytlac-drz" (captured, then held until pusti_z_brany), or, for `id` 0, lets every job
  // through. Written whole under another name first: the backend reads what it finds.
  void povedz_brane(const std::string& priecinok, int id, std::string_view slovo) const {
    const std::filesystem::path ciel = cupsd() / "vystup" / priecinok / (id ? std::to_string(id) : "vsetky");
    const std::filesystem::path docasny = ciel.string() + ".novy";
    std::ofstream(docasny) << slovo;
    std::filesystem::rename(docasny, ciel);
  }
  // Ends the wait of a job told "vytlac-drz".
  void pusti_z_brany(const std::string& priecinok, int id) const {
    std::ofstream(cupsd() / "vystup" / priecinok / (std::to_string(id) + ".koniec"));
  }
  // Whether job `id` came to the gate: the printer started it.
  bool v_brane(const std::string& priecinok, int id) const {
    return std::filesystem::exists(cupsd() / "vystup" / priecinok / (std::to_string(id) + ".zacala"));
  }

  // The title under which the newest job of a queue's folder was printed.
  std::string nazov_poslednej(const std::string& front) const {
    return precitaj(cupsd() / "vystup" / front / ("nazov-" + std::to_string(posledna(front))));
  }

 private:
  static std::string skript() { return std::string(DRUMVESTA_ZDROJE) + "/tools/cups-testovaci"; }
  static std::string uri_fronty(const std::string& front) {
    char uri[1024];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s", front.c_str());
    return uri;
  }
  std::filesystem::path cupsd() const { return priecinok_ / "cups"; }

  std::filesystem::path priecinok_;
  bool bezi_ = false;
  bool pripojeny_spool_ = false;
};

// The private cupsd, shared by the tests of one process and stopped at its end.
inline CupsTestovaci& cups() {
  static CupsTestovaci c;
  return c;
}
