#include "platforma/spojenie_cups.h"

#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "tlac/chyby_tlace.h"

namespace {

using Hodiny = std::chrono::steady_clock;

// A silent connection's step, for the rest of the libcups call that found it silent.
constexpr double KROK_PO_TICHU_S = 0.01;

std::string kluc_servera() { return std::string(cupsServer()) + ":" + std::to_string(ippPort()); }

// Whether libcups would connect again before the next request: the last one
// failed or was cut short, the server said it closes, or it already has. A
// connection kept between requests is looked at as libcups looks at its
// shared one (a peek that finds the end of the stream).
bool treba_znova(http_t* http) {
  const int fd = httpGetFd(http);
  if (fd < 0 || httpGetState(http) != HTTP_STATE_WAITING) return true;
  const http_status_t stav = httpGetStatus(http);
  if (stav == HTTP_STATUS_ERROR || stav >= HTTP_STATUS_BAD_REQUEST) return true;
  if (const char* c = httpGetField(http, HTTP_FIELD_CONNECTION); c && ::strcasecmp(c, "close") == 0) return true;
  char bajt;
  const ssize_t n = ::recv(fd, &bajt, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// Whether a failed call lost its connection rather than got the server's
// answer: a server that answered left its HTTP status (200 with an IPP error,
// or an HTTP error); a connection that ended leaves an error status, or the
// "100 Continue" of a document cut short, or none at all once libcups's own
// reconnect after it failed.
bool spojenie_skoncilo(http_t* http) {
  const http_status_t stav = httpGetStatus(http);
  return httpGetFd(http) < 0 || (stav != HTTP_STATUS_OK && stav < HTTP_STATUS_BAD_REQUEST);
}

// The last call's status on this thread with the server's words for it.
KodSpoolera posledna_chyba_cups() {
  const char* slova = cupsLastErrorString();
  return {.kod = static_cast<std::uint32_t>(cupsLastError()), .dovod = slova ? slova : ""};
}

// The server as the user would name it: a socket's path, else host:port.
std::string adresa_servera() {
  const std::string server = cupsServer();
  if (server.starts_with('/')) return server;
  return server + ":" + std::to_string(ippPort());
}

}  // namespace

SpojenieCups::SpojenieCups(std::shared_ptr<bool> ticho) : ticho_(std::move(ticho)), server_(kluc_servera()) {}

SpojenieCups::~SpojenieCups() { httpClose(http_); }

void SpojenieCups::zavri() {
  httpClose(http_);
  http_ = nullptr;
}

void SpojenieCups::nastav_limit() { koniec_ = Hodiny::now() + LIMIT_CUPS; }

bool SpojenieCups::priprav() {
  if (http_ && !treba_znova(http_)) return true;
  const auto zostava = std::chrono::duration_cast<std::chrono::milliseconds>(koniec_ - Hodiny::now());
  const int ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(zostava.count(), 1));
  if (!http_) {
    http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, ms, nullptr);
    if (http_)
      httpSetTimeout(http_, std::chrono::duration<double>(LIMIT_CUPS).count(), &SpojenieCups::pri_cakani, this);
  } else if (httpReconnect2(http_, ms, nullptr) == 0) {
    // The last answer's fields stay otherwise, "Connection: close" with them.
    httpClearFields(http_);
  } else {
    zavri();
  }
  if (http_) return true;
  // Connecting that ran out of time is a server that does not answer; one
  // that failed before is no server there.
  if (Hodiny::now() >= koniec_)
    *ticho_ = true;
  else
    odmietnute_ = true;
  return false;
}

bool SpojenieCups::vykonaj(const std::function<bool(http_t*)>& volanie) {
  poslane_ = true;
  if (volanie(http_)) return true;
  // The body of an answer is read with no call back: a failure once the
  // limit ran out is a server that stopped answering too.
  if (Hodiny::now() >= koniec_) *ticho_ = true;
  if (!tiche()) stratene_ = spojenie_skoncilo(http_);
  return false;
}

bool SpojenieCups::zacni(const std::function<bool(http_t*)>& volanie) {
  poslane_ = false;
  stratene_ = false;
  if (!pouzitelne()) return false;
  nastav_limit();
  if (!priprav()) return false;
  return vykonaj(volanie);
}

bool SpojenieCups::pokracuj(const std::function<bool(http_t*)>& volanie) {
  poslane_ = false;
  stratene_ = false;
  if (tiche() || !http_) return false;
  nastav_limit();
  return vykonaj(volanie);
}

ipp_t* SpojenieCups::poziadaj(ipp_t* ziadost, const char* zdroj) {
  ipp_t* odpoved = nullptr;
  bool poslana = false;
  zacni([&](http_t* http) {
    poslana = true;
    odpoved = cupsDoRequest(http, ziadost, zdroj);
    return odpoved != nullptr;
  });
  if (!poslana) ippDelete(ziadost);
  return odpoved;
}

ipp_status_t SpojenieCups::stav() const {
  if (!poslane_ || tiche() || stratene_) return IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
  return cupsLastError();
}

KodSpoolera SpojenieCups::chyba() const {
  if (tiche())
    return {.kod = IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, .dovod = text_bez_odpovede(adresa_servera(), LIMIT_CUPS)};
  if (stratene_) return {.kod = IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, .dovod = text_strateneho_spojenia(adresa_servera())};
  // A server out of reach comes with the words of a later call ("Bad file
  // descriptor"), or none: the status's own name and the server's say more.
  if (stav() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
    return {.kod = IPP_STATUS_ERROR_SERVICE_UNAVAILABLE,
            .dovod = std::string(ippErrorString(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)) + " – " + cupsServer()};
  return posledna_chyba_cups();
}

int SpojenieCups::pri_cakani(http_t* http, void* spojenie) {
  auto* s = static_cast<SpojenieCups*>(spojenie);
  if (Hodiny::now() >= s->koniec_) *s->ticho_ = true;
  if (!s->tiche()) return 1;
  // What libcups still asks within the same call (it reconnects and asks
  // again on its own) gives up after a moment, not after another step.
  httpSetTimeout(http, KROK_PO_TICHU_S, &SpojenieCups::pri_cakani, s);
  return 0;
}

SpojenieCups& spojenie_vlakna() {
  thread_local std::unique_ptr<SpojenieCups> spojenie;
  if (!spojenie || !spojenie->pouzitelne() || spojenie->server() != kluc_servera())
    spojenie = std::make_unique<SpojenieCups>();
  return *spojenie;
}
