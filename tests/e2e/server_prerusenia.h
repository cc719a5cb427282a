#pragma once
// A CUPS server stand-in that drops a connection at a chosen point of a request
// and is then gone, as a cupsd killed mid-print; or that loses its queue at a
// chosen point, as lpadmin -x does mid-print.
#include <cups/cups.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/sprava_http.h"
#include "e2e/unix_soket.h"

// Where the server drops a connection.
enum class Bod {
  pri_spojeni,     // the first connection, as soon as it is taken
  pred_odpovedou,  // a request of the operation read whole, no answer
  v_odpovedi,      // its answer cut after the HTTP headers and part of the IPP
  v_dokumente,     // a Send-Document cut after part of its document
  pri_dozore,      // the first request of another connection while a document comes
  // No drop: the queue is deleted (with its job) right after the answer to the
  // first request of the operation; with operation 0, to the first request of
  // another connection while a document comes (between the two requests of
  // the job's first look, whichever it asks first).
  zmazanie_fronty,
};

// A CUPS server stand-in on a unix socket: it answers the few requests a print
// makes (a queue "surova", job 7) until its drop point, then it is gone: every
// connection is cut, and the socket, left as a file, takes no more (connecting
// is refused, as at a killed cupsd's socket). Once its queue is deleted, it
// answers what names the queue or the job "not found", in cupsd's words.
class ServerPrerusenia {
 public:
  static constexpr int ID_ULOHY = 7;

  ServerPrerusenia(const std::filesystem::path& cesta, Bod bod, int operacia) : bod_(bod), operacia_(operacia) {
    if (!pocuvaj_na(fd_, cesta, 16) || ::pipe2(padol_, O_CLOEXEC) != 0 || ::pipe2(koniec_, O_CLOEXEC) != 0) return;
    vlakno_ = std::thread([this] { prijimaj(); });
  }
  ~ServerPrerusenia() {
    if (vlakno_.joinable()) {
      [[maybe_unused]] const auto n = ::write(koniec_[1], "x", 1);
      vlakno_.join();
    }
    for (const int fd : {fd_, padol_[0], padol_[1], koniec_[0], koniec_[1]})
      if (fd >= 0) ::close(fd);
  }
  bool bezi() const { return vlakno_.joinable(); }
  bool padol() const { return padol_stav_; }
  bool zmazana() const { return zmazana_; }

  // What the server read of a Send-Document's document: every byte, those of the chunks read
  // through their end, and the sizes of the connection's socket buffers (its SO_SNDBUF and
  // SO_RCVBUF): a client may have handed that much more to the system than the server read.
  struct Dokument {
    std::size_t bajty = 0;
    std::size_t v_celych_kusoch = 0;
    std::size_t bufre = 0;
  };
  // The last document once its reading ended (its connection dropped, or its end came), waited
  // for up to `limit`; none when no document ended by then.
  std::optional<Dokument> dokument(std::chrono::milliseconds limit) const {
    std::unique_lock z(zamok_);
    zmena_.wait_for(z, limit, [&] { return dokument_hotovy_.has_value(); });
    return dokument_hotovy_;
  }

 private:
  // Waits for `fd`; false once the server is gone (or the test ends).
  bool pockaj(int fd, int ms = -1) const {
    for (;;) {
      pollfd p[3] = {{fd, POLLIN, 0}, {padol_[0], POLLIN, 0}, {koniec_[0], POLLIN, 0}};
      const int n = ::poll(p, 3, ms);
      if (n < 0) continue;
      if (p[1].revents || p[2].revents) return false;
      return n > 0;
    }
  }

  void padni() {
    if (!padol_stav_.exchange(true)) [[maybe_unused]] const auto n = ::write(padol_[1], "x", 1);
  }

  void prijimaj() {
    std::vector<std::thread> spojenia;
    while (pockaj(fd_))
      if (const int klient = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC); klient >= 0)
        spojenia.emplace_back([this, klient, prve = spojenia.empty()] {
          obsluz(klient, prve);
          ::close(klient);
        });
    // Gone: no one takes a connection any more.
    ::close(fd_);
    fd_ = -1;
    pollfd p{koniec_[0], POLLIN, 0};
    while (::poll(&p, 1, -1) <= 0) {
    }
    for (auto& v : spojenia) v.join();
  }

  // Up to `n` bytes of the client's, or 0 when it or the server is gone.
  std::size_t citaj(int klient, char* kam, std::size_t n) const {
    if (!pockaj(klient)) return 0;
    const ssize_t r = ::read(klient, kam, n);
    return r > 0 ? static_cast<std::size_t>(r) : 0;
  }
  static void posli(int klient, const std::string& text) {
    [[maybe_unused]] const auto n = ::send(klient, text.data(), text.size(), MSG_NOSIGNAL);
  }

  // A request's headers, answered with "100 Continue" as cupsd does, and its body; none when
  // the client went.
  static std::optional<Telo> hlavicky(int klient, const CitanieBajtov& citanie) {
    const auto text = citaj_hlavicky(citanie);
    if (!text) return std::nullopt;
    posli(klient, "HTTP/1.1 100 Continue\r\n\r\n");
    return Telo::z_hlaviciek(*text, citanie);
  }

  static std::size_t buffer(int fd, int ktory) {
    int velkost = 0;
    socklen_t dlzka = sizeof velkost;
    return ::getsockopt(fd, SOL_SOCKET, ktory, &velkost, &dlzka) == 0 ? static_cast<std::size_t>(velkost) : 0;
  }

  // The answer to a request: queue "surova" accepting jobs, job 7 printing;
  // or, once the queue is deleted, neither of them found.
  ipp_t* odpoved(ipp_t* z) const {
    ipp_t* o = ippNewResponse(z);
    const char* uri = "ipp://localhost/printers/surova";
    if (zmazana_) {
      const bool uloha = ippGetOperation(z) == IPP_OP_GET_JOB_ATTRIBUTES || ippGetOperation(z) == IPP_OP_CANCEL_JOB;
      ippSetStatusCode(o, IPP_STATUS_ERROR_NOT_FOUND);
      ippAddString(o, IPP_TAG_OPERATION, IPP_TAG_TEXT, "status-message", nullptr,
                   uloha ? ("Job #" + std::to_string(ID_ULOHY) + " does not exist.").c_str()
                         : "The printer or class does not exist.");
      return o;
    }
    switch (ippGetOperation(z)) {
      case IPP_OP_CUPS_GET_PRINTERS:
      case IPP_OP_GET_PRINTER_ATTRIBUTES:
        ippAddString(o, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, "surova");
        ippAddString(o, IPP_TAG_PRINTER, IPP_TAG_URI, "printer-uri-supported", nullptr, uri);
        ippAddBoolean(o, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
        ippAddInteger(o, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
        break;
      case IPP_OP_CREATE_JOB:
      case IPP_OP_GET_JOBS:
      case IPP_OP_GET_JOB_ATTRIBUTES:
        ippAddInteger(o, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", ID_ULOHY);
        ippAddInteger(o, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_PROCESSING);
        break;
      default: break;
    }
    return o;
  }

  void obsluz(int klient, bool prve) {
    if (bod_ == Bod::pri_spojeni && prve) return padni();
    const CitanieBajtov citanie = [&](char* kam, std::size_t n) { return citaj(klient, kam, n); };
    while (auto telo = hlavicky(klient, citanie)) {
      ipp_t* z = ippNew();
      const ipp_state_t stav = ippReadIO(&*telo, &Telo::pre_ipp, 1, nullptr, z);
      const int operacia = ippGetOperation(z);
      const bool ciel = operacia == operacia_;
      // The job's watch asks on a connection of its own while the document comes.
      const bool zmaz = bod_ == Bod::zmazanie_fronty && !zmazana_ &&
                        (operacia_ == 0 ? dokument_ && operacia != IPP_OP_SEND_DOCUMENT : ciel);
      if (stav != IPP_STATE_DATA || (bod_ == Bod::pri_dozore && dokument_ && !ciel) ||
          (bod_ == Bod::pred_odpovedou && ciel && operacia != IPP_OP_SEND_DOCUMENT)) {
        ippDelete(z);
        return padni();
      }
      if (operacia == IPP_OP_SEND_DOCUMENT) {
        dokument_ = true;
        const std::size_t atributy = telo->precitane;
        std::size_t prijate = 0;
        char kus[4096];
        for (std::size_t n; (n = telo->citaj(kus, sizeof kus)) > 0;) {
          prijate += n;
          if (ciel && bod_ == Bod::v_dokumente && prijate >= 256 * 1024) break;
          // Slow enough that the job's watch looks while the document comes.
          const bool pomaly = bod_ == Bod::pri_dozore || bod_ == Bod::zmazanie_fronty;
          if (pollfd p{padol_[0], POLLIN, 0}; pomaly && ::poll(&p, 1, 2) > 0) break;
        }
        dokument_ = false;
        {
          std::lock_guard zamok(zamok_);
          dokument_hotovy_ = Dokument{.bajty = prijate,
                                      .v_celych_kusoch = std::max(telo->v_celych_kusoch, atributy) - atributy,
                                      .bufre = buffer(klient, SO_SNDBUF) + buffer(klient, SO_RCVBUF)};
        }
        zmena_.notify_all();
        if (padol_stav_ || (ciel && (bod_ == Bod::pred_odpovedou || bod_ == Bod::v_dokumente))) {
          ippDelete(z);
          return padni();  // mid-document, or the document whole and no answer
        }
      }
      ipp_t* o = odpoved(z);
      ippDelete(z);
      const std::string ipp = ipp_bajty(o);
      ippDelete(o);
      const std::string hlava = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
                                std::to_string(ipp.size()) + "\r\n\r\n";
      if (ciel && bod_ == Bod::v_odpovedi) {
        posli(klient, hlava + ipp.substr(0, ipp.size() / 2));
        return padni();
      }
      posli(klient, hlava + ipp);
      if (zmaz) zmazana_ = true;
    }
  }

  Bod bod_;
  int operacia_;
  std::atomic<bool> padol_stav_{false};
  std::atomic<bool> dokument_{false};
  std::atomic<bool> zmazana_{false};
  mutable std::mutex zamok_;
  mutable std::condition_variable zmena_;
  std::optional<Dokument> dokument_hotovy_;
  int fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int padol_[2] = {-1, -1};
  int koniec_[2] = {-1, -1};
  std::thread vlakno_;  // last: it ends before what it uses goes
};
