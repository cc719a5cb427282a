#pragma once
// One job's document on a connection of its own to the CUPS server, watched
// while it is sent (tlac/dozor_ulohy.h): a job cancelled there, its queue
// deleted or no longer accepting jobs, or a server with no room for it stops
// the sending at once, and the job is cancelled so nothing of it prints. Each
// wait on the server ends within LIMIT_CUPS (platforma/spojenie_cups.h); once
// one ran out, the job's watch and document give up at once with the same
// reason, and its cancel has one try of its own: a job waits the limit at
// most twice. A failure after which the job may still be on the server (its
// Create-Job got no answer, or its cancel was not confirmed) says so in
// `nejasna_uloha`.
#include <cups/cups.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platforma/spojenie_cups.h"
#include "tlac/dozor_ulohy.h"
#include "tlac/spooler.h"

// A job's IPP job-state as the spooler port names it.
StavUlohy stav_ulohy(int job_state);

class DokumentCups {
 public:
  // Creates a job on the queue at `uri` (its printer-uri) and starts its one
  // document of `format`.
  static OdpovedSpoolera<std::unique_ptr<DokumentCups>> zacni(const std::string& uri, const std::string& nazov,
                                                             const char* format);
  // A document dropped unfinished: its job is cancelled.
  ~DokumentCups();
  DokumentCups(const DokumentCups&) = delete;
  DokumentCups& operator=(const DokumentCups&) = delete;

  // Sends the bytes piece by piece, the job watched between the pieces, never
  // while one waits: cupsd, single-threaded, reads a piece to its end and
  // then waits for the rest, so a look at the job in the middle of a piece
  // would be answered only once cupsd gave up on the piece and took the
  // document for ended. A piece that waits is bounded by the limit.
  // `zapisane` counts the bytes the server took. Once stopped, every later
  // call gives the same code.
  OdpovedSpoolera<void> zapis(const void* data, std::size_t dlzka, std::uint64_t* zapisane = nullptr);

  // Ends the document; only now does the server accept or refuse the job. A
  // refused job is cancelled.
  OdpovedSpoolera<void> dokonci();

  int id() const { return id_; }

 private:
  DokumentCups(std::unique_ptr<SpojenieCups> spojenie, std::string uri, std::string zdroj, int id);
  OdpovedSpoolera<void> zastav(KodSpoolera kod);  // stops the sending; the job goes
  std::optional<KodSpoolera> odpoved_po_chybe();
  // The connection of the watch and the cancel, opened when first needed: a
  // short job never asks.
  SpojenieCups& dozorne();
  bool zrus_ulohu();  // whether the server confirmed the cancel

  std::unique_ptr<SpojenieCups> spojenie_;  // the document's
  std::unique_ptr<SpojenieCups> dozorne_;  // sharing the document's silence
  std::string uri_;
  std::string zdroj_;  // the HTTP resource of the queue
  int id_;
  DozorUlohy dozor_;
  std::optional<KodSpoolera> chyba_;
  bool dokonceny_ = false;
};
