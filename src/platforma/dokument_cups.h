#pragma once
// One job's document on a connection of its own to the CUPS server, watched
// while it is sent (tlac/dozor_ulohy.h): a job cancelled there, its queue
// deleted or no longer accepting jobs, or a server with no room for it stops
// the sending at once, and the job is cancelled so nothing of it prints.
#include <cups/cups.h>

#include <cstdint>
#include <memory>
#include <string>

#include "tlac/dozor_ulohy.h"
#include "tlac/spooler.h"

// The last call's status with the server's words for it.
KodSpoolera posledna_chyba_cups();

// A job's IPP job-state as the spooler port names it.
StavUlohy stav_ulohy(int job_state);

// IPP statuses below 0x0100 are successes (some with a note).
inline bool uspech_ipp(ipp_status_t stav) { return stav < IPP_STATUS_REDIRECTION_OTHER_SITE; }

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

  // Sends the bytes piece by piece, the job watched between the pieces and
  // while a piece waits; `zapisane` counts the bytes the server took. Once
  // stopped, every later call gives the same code.
  OdpovedSpoolera<void> zapis(const void* data, std::size_t dlzka, std::uint64_t* zapisane = nullptr);

  // Ends the document; only now does the server accept or refuse the job. A
  // refused job is cancelled.
  OdpovedSpoolera<void> dokonci();

  int id() const { return id_; }

 private:
  DokumentCups(http_t* http, std::string uri, std::string zdroj, int id);
  static int pri_cakani(http_t* http, void* dokument);
  OdpovedSpoolera<void> zastav(KodSpoolera kod);  // stops the sending; the job goes
  std::optional<KodSpoolera> odpoved_po_chybe();
  void zrus_ulohu() const;

  http_t* http_;
  std::string uri_;
  std::string zdroj_;  // the HTTP resource of the queue
  int id_;
  DozorUlohy dozor_;
  std::optional<KodSpoolera> chyba_;
  bool dokonceny_ = false;
};
