#pragma once
// Connections of this program's own to the CUPS server, every wait on them
// bounded. libcups's shared connection (CUPS_HTTP_DEFAULT) waits on a server
// that takes the connection and never answers for a minute or more a request,
// and what it then reports names another reason; here such a server is named
// and said to give no answer, within LIMIT_CUPS.
#include <cups/cups.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "tlac/spooler.h"

// How long one request waits on the server for its answer, connecting
// included (libcups's wait for "100 Continue" adds about a second); a
// document waits as long for each piece it writes and for its answer. It is
// also the connection's step: libcups calls back after a step without data,
// and reads an answer's body with no call back at all, failing it after one
// step without data, so a shorter step would fail a loaded server's answers.
inline constexpr std::chrono::seconds LIMIT_CUPS{10};

// IPP statuses below 0x0100 are successes (some with a note).
inline bool uspech_ipp(ipp_status_t stav) { return stav < IPP_STATUS_REDIRECTION_OTHER_SITE; }

// One connection to the server of cupsServer(), opened by its first request.
// Each request (or each further wait of one already started) may wait up to
// LIMIT_CUPS; a wait that runs out makes the connection silent: the server
// took it and gave no answer, what libcups still asks within the same call
// gives up after a moment, and every later request on it fails at once with
// that reason, as do those of the connections sharing its silence. A
// connection is used from one thread at a time: libcups keeps its last
// error per thread.
class SpojenieCups {
 public:
  // `ticho`: the silence of a job's connections, shared.
  explicit SpojenieCups(std::shared_ptr<bool> ticho = std::make_shared<bool>(false));
  ~SpojenieCups();
  SpojenieCups(const SpojenieCups&) = delete;
  SpojenieCups& operator=(const SpojenieCups&) = delete;

  const std::shared_ptr<bool>& ticho() const { return ticho_; }
  bool tiche() const { return *ticho_; }
  // Whether it still can serve: not silent, and not refused by the server.
  bool pouzitelne() const { return !tiche() && !odmietnute_; }
  // The server and port it is for.
  const std::string& server() const { return server_; }

  // Starts a new request: `volanie` makes it through libcups on the
  // connection (a call that makes several counts as one) and says whether it
  // succeeded; its failure once the limit ran out is the server's silence.
  // False, with nothing called, when the connection cannot serve.
  bool zacni(const std::function<bool(http_t*)>& volanie);
  // A further wait of the request under way (a piece of its document, its
  // answer), within a limit of its own.
  bool pokracuj(const std::function<bool(http_t*)>& volanie);
  // One whole request (cupsDoRequest): the answer, an IPP error's included,
  // or nullptr. The request is freed.
  ipp_t* poziadaj(ipp_t* ziadost, const char* zdroj);

  // The status of the last request: the server's, or service-unavailable
  // when it never reached it or got no answer.
  ipp_status_t stav() const;
  // Why the last request failed: "server … neodpovedal do 10 s" when silent,
  // "spojenie so serverom … sa prerušilo" when the connection ended under it,
  // the server out of reach (service-unavailable) with its name, else the
  // server's own words.
  KodSpoolera chyba() const;
  // Whether the last request's connection ended before its answer came: what
  // libcups then reports is an earlier call's status or an errno of 0.
  bool stratene() const { return stratene_; }
  // Whether the last request was handed to the server and no answer came
  // (silence or a connection that ended): the server may have done it.
  bool bez_odpovede() const { return poslane_ && (tiche() || stratene_); }

  // Closes it: a server drops a document whose connection goes mid-way.
  void zavri();

 private:
  // Connected and ready for a request, reconnecting within the limit when
  // libcups would (its own reconnects wait up to 30 s and call no one).
  bool priprav();
  void nastav_limit();
  bool vykonaj(const std::function<bool(http_t*)>& volanie);
  static int pri_cakani(http_t*, void* spojenie);

  std::shared_ptr<bool> ticho_;
  std::string server_;
  http_t* http_ = nullptr;
  bool odmietnute_ = false;   // connecting failed before the limit: no server there
  bool poslane_ = false;      // the last request reached libcups
  bool stratene_ = false;     // its connection ended before the answer
  std::chrono::steady_clock::time_point koniec_{};
};

// This thread's connection for the requests outside a job's document, kept
// from one request to the next. One that went silent, was refused or is for
// another server is replaced here: call it once an operation, so an operation
// that met a silent server gives up at once and the next one tries again.
SpojenieCups& spojenie_vlakna();
