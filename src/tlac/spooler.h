#pragma once
// The print spooler as the core sees it: queues, what a queue's driver reports,
// raw jobs and driver page jobs. Every step that can fail answers the
// spooler's own code (its status, or errno for files), read right after the
// failing call; the core turns codes into texts. A job is driven from the
// thread that started it, one call after the other. A port of the core: its
// adapter on CUPS is platforma/tlaciarne_cups.*; tests use fakes.
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Why the spooler stopped taking a job while it was being sent.
enum class Prerusenie {
  zrusena,           // the job was cancelled there
  prerusena,         // the spooler aborted the job
  uloha_zmizla,      // the spooler knows the job no more (cancelled, or finished, and purged)
  fronta_zmizla,     // its queue was deleted
  fronta_neprijima,  // its queue stopped accepting jobs
  plny_spool,        // the spooler had no room for the job
};

// A failure code of the spooler, written as an unsigned decimal, with the
// server's own words for it; or, for a job written into a file, the system's
// errno, written with its text.
struct KodSpoolera {
  std::uint32_t kod = 0;
  bool zo_systemu = false;
  std::string dovod = {};                 // the server's words, when it gave any
  std::optional<Prerusenie> prerusenie = {};  // set when a job was stopped for this
  // Set when the step failed yet its job may still be on the server: the
  // connection went (or the server fell silent) after the job was asked for,
  // and no cancel of it was confirmed. The job's id; 0 when the server never
  // named it.
  std::optional<int> nejasna_uloha = {};
};

// The spooler's status for a job it cancelled or aborted once it had it.
inline constexpr std::uint32_t KOD_ZRUSENEJ_ULOHY = 1288;
// The status for a server out of reach, or one that gave no answer in time.
inline constexpr std::uint32_t KOD_NEDOSTUPNEHO_SERVERA = 1282;

// How the spooler holds a job it took whole.
enum class StavUlohy {
  caka,       // pending, held, printing or stopped with its queue: it still has it
  vytlacena,  // completed
  zrusena,    // cancelled there
  prerusena,  // aborted by the spooler
};

template <class T>
using OdpovedSpoolera = std::expected<T, KodSpoolera>;

struct FrontyTlaciarni {
  std::vector<std::string> mena = {};          // in the spooler's order
  std::optional<std::string> predvolena = {};  // the user's default queue
  std::optional<KodSpoolera> chyba = {};       // the query failed (no server to reach): why
};

// What the queue's driver reports, unchecked: its resolution, its physical
// page in device dots (the custom paper when one was taken) and where the
// drawable area starts on that page.
struct Zariadenie {
  std::int32_t dpiX = 0;
  std::int32_t dpiY = 0;
  std::int64_t sirkaBodov = 0;
  std::int64_t vyskaBodov = 0;
  std::int32_t posunXBodov = 0;
  std::int32_t posunYBodov = 0;
};

// Paper in tenths of a millimetre.
struct Papier {
  std::uint32_t sirka = 0;
  std::uint32_t vyska = 0;
};

// A raw job that has been started. A job dropped before dokonci is cancelled.
class SurovaUloha {
 public:
  virtual ~SurovaUloha() = default;
  struct Zapis {
    std::uint64_t zapisane = 0;  // bytes the spooler took
    KodSpoolera kod;             // read right after the write, also on success
  };
  virtual Zapis zapis(std::span<const std::uint8_t> data) = 0;
  // Closes the document; the spooler accepts or refuses the job only here.
  virtual OdpovedSpoolera<void> dokonci() = 0;
  // The spooler's id of the job, by which stavy_uloh names it.
  virtual int id() const = 0;
};

// Draws row y (0 at the top) of a physical page of the device into `riadok`:
// (sirkaBodov + 7) / 8 bytes, most significant bit leftmost, a set bit black.
using KresliRiadok = std::function<void(std::int64_t y, std::span<std::uint8_t> riadok)>;

// A driver page job that has been started. Each page is a whole physical page
// of sirkaBodov × vyskaBodov dots, asked for row by row from the top. A job
// dropped before dokonci is cancelled.
class StrankovaUloha {
 public:
  virtual ~StrankovaUloha() = default;
  virtual OdpovedSpoolera<void> zacni_stranu() = 0;
  virtual OdpovedSpoolera<void> posli_stranu(const KresliRiadok& kresli) = 0;
  virtual OdpovedSpoolera<void> dokonci() = 0;
  // The spooler's id of the job; 0 for a job written into a file, which no one follows.
  virtual int id() const = 0;
};

// An open queue.
class OtvorenaTlaciaren {
 public:
  virtual ~OtvorenaTlaciaren() = default;
  virtual Zariadenie zariadenie() const = 0;
  // A driver page job; with `vystup` the job goes into that file instead.
  virtual OdpovedSpoolera<std::unique_ptr<StrankovaUloha>> zacni(
      const std::string& nazovUlohy, const std::optional<std::string>& vystup) = 0;
  // A raw job: the bytes reach the printer unchanged.
  virtual OdpovedSpoolera<std::unique_ptr<SurovaUloha>> zacni_surovu(const std::string& nazovUlohy) = 0;
};

class Tlaciarne {
 public:
  virtual ~Tlaciarne() = default;

  // Local and remote queues and the default; a failed query gives what it has
  // and why it failed. A server without queues is no failure.
  virtual FrontyTlaciarni fronty() = 0;

  // Opens a queue by its exact name (the empty name is no queue). With
  // `papier` the queue's own media is replaced by that custom size when the
  // queue takes it; a queue that does not is opened with its own, silently.
  virtual OdpovedSpoolera<std::unique_ptr<OtvorenaTlaciaren>> otvor(
      const std::string& meno, const std::optional<Papier>& papier) = 0;

  // How the jobs of queue `meno` from id `od_id` on stand, in one request: by
  // id, the jobs the spooler still knows (a purged job is absent); with
  // `len_skoncene` only those that ended (printed, cancelled or aborted), an
  // answer that stays small however many jobs wait. A queue that is gone
  // fails with the reason fronta_zmizla.
  virtual OdpovedSpoolera<std::map<int, StavUlohy>> stavy_uloh(const std::string& meno, int od_id,
                                                                bool len_skoncene = false) = 0;
};
