#pragma once
// Following the jobs a print has handed over until the print is over. A label
// printer prints far slower than jobs are made, so a batch's jobs wait in the
// spooler while later ones are still being made, and that is where an operator
// cancels them. A job is looked at once more after it is closed: alone (the
// command line, a page call outside a batch) right then; in a page's batch
// together with all the batch's other jobs, in one request, before the next
// job is made and once more at the batch's end.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tlac/spooler.h"
#include "tlac/tlac.h"

// How often a batch's jobs are looked at while it sends: a job cancelled or
// aborted stops the batch well within a second.
inline constexpr std::chrono::milliseconds INTERVAL_DAVKY{250};
// Batches kept at once; a page that never ended one leaves it behind.
inline constexpr std::size_t NAJVIAC_DAVOK = 64;

// What became of a job the spooler took whole, as the page is told.
enum class OsudUlohy {
  caka,       // the spooler holds it: pending, held, printing, its queue paused
  vytlacena,  // completed
  zrusena,    // cancelled there
  prerusena,  // aborted by the spooler
  nezname,    // last seen waiting (or never seen), now unknown to the spooler: purged, or gone with its queue
};

const char* nazov_osudu(OsudUlohy osud);

// The look at one job just closed: why it will not print (cancelled or
// aborted there, or its queue gone), or none. A job the spooler no longer
// knows counts as printed: a finished job purged at once answers the same,
// and CUPS keeps a cancelled job's record. A look that fails for another
// reason stops nothing.
std::optional<KodSpoolera> nevytlaci_sa(Tlaciarne& tlaciarne, const std::string& tlaciaren, int id);

// A job the spooler took whole: handed to `prevzata`, or else looked at once
// more here; the text of a job that will not print, or none. A job written
// into a file (id 0) is not followed.
std::optional<std::string> po_prevzati(Tlaciarne& tlaciarne, const std::string& tlaciaren, int id,
                                       const Prevzatie& prevzata);

// A failed job that may still be on the server, handed to `prevzata`.
void po_zlyhani(const KodSpoolera& kod, const Prevzatie& prevzata);

struct StavDavky {
  // Why the batch stopped ("Úloha dávky sa nevytlačí (chyba …)"), or none.
  std::optional<std::string> zastavena;
  // Every job taken, by the page's number for it, in the order taken.
  std::vector<std::pair<std::uint32_t, OsudUlohy>> ulohy;
};

// The page's batches by the page's own name for each. Thread-safe.
class Davky {
 public:
  // The spooler's answer of Tlaciarne::stavy_uloh.
  using Stavy = std::function<OdpovedSpoolera<std::map<int, StavUlohy>>(const std::string& tlaciaren, int od_id,
                                                                        bool len_skoncene)>;
  using Hodiny = std::function<std::chrono::steady_clock::time_point()>;

  explicit Davky(Stavy stavy, std::chrono::milliseconds interval = INTERVAL_DAVKY,
                 Hodiny hodiny = [] { return std::chrono::steady_clock::now(); });

  // Before a job of `davka` is made: why the batch stopped, or none. Its jobs
  // are looked at when the interval has passed since the last look, asking
  // only for those that ended: a paused queue's hundreds of waiting jobs
  // would make every look, and the server's work for it, grow with the
  // batch. Once a batch stopped it stays stopped: no job is made after that.
  std::optional<std::string> pred_ulohou(const std::string& davka);

  // The spooler took a job of `davka` whole: the page's request `poradie`,
  // job `id` on queue `tlaciaren`. Not `cela`: the request failed, yet its
  // job may still be on the server (id 0 when never named); it is not known
  // to have printed unless a later look finds it.
  void prevzata(const std::string& davka, std::uint32_t poradie, const std::string& tlaciaren, int id,
                bool cela = true);

  // Looks at the batch's jobs now; with `koniec` the batch is then
  // forgotten. A batch not known gives no jobs.
  StavDavky pozri(const std::string& davka, bool koniec);

 private:
  struct Uloha {
    std::uint32_t poradie;
    std::string tlaciaren;
    int id;
    OsudUlohy osud = OsudUlohy::caka;
  };
  struct Davka {
    std::mutex zamok;  // one look at a time; held while the spooler is asked
    std::vector<Uloha> ulohy;
    std::optional<std::string> zastavena;
    std::chrono::steady_clock::time_point naposledy{};  // the last look, or the start
    std::chrono::steady_clock::time_point pouzita{};    // the last call, for the bound
  };

  std::shared_ptr<Davka> davka(const std::string& meno, bool vytvor);
  // With `vsetky` every job's state, else only what ended; a job not in the
  // answer then keeps the state it had.
  void pozri_teraz(Davka& d, bool vsetky);

  Stavy stavy_;
  std::chrono::milliseconds interval_;
  Hodiny hodiny_;
  std::mutex zamok_;
  std::map<std::string, std::shared_ptr<Davka>> davky_;
};
