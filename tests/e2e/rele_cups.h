#pragma once
// A relay on a unix socket in front of the tests' private cupsd, so that a test can choose the
// moment at which a request of the program reaches cupsd. The program's CUPS_SERVER names the
// relay; the test's own tools (lpadmin, cancel, lpstat, CupsTestovaci) still talk to cupsd. The
// relay passes every byte unchanged both ways, reading the requests only as far as to know each
// one's IPP operation, and holds the one a test asks for until the test lets it go:
//
//   ReleCups rele(cups.priecinok() / "rele.sock", cups.server());
//   // ... the program started with CUPS_SERVER=rele.cesta() ...
//   auto drz = rele.zadrz({.operacia = IPP_OP_CREATE_JOB});  // the next Create-Job
//   ASSERT_TRUE(drz->pockaj(60s));  // it came and waits: cupsd has its HTTP headers only
//   // ... cancel jobs, count them: the program waits for the answer ...
//   drz->pusti();                   // cupsd gets the rest
//
// Points of a hold (BodZadrzania): before the request's body goes on (its HTTP headers go at
// once: cupsd answers them with "100 Continue", which libcups otherwise waits a second for);
// inside a Send-Document once `po_bajtoch` bytes of its document went; or its answer, before it
// goes back. A hold let go, or its handle dropped, lets the request go on. zomri() cuts every
// connection and takes no more, as a killed cupsd. The program waits at most 10 s for each step
// of a request (LIMIT_CUPS): a test holds a request far shorter than that.
#include <cups/cups.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/sprava_http.h"
#include "e2e/unix_soket.h"

enum class BodZadrzania {
  pred_telom,   // the headers passed, the body (the IPP message and any document) not yet
  v_dokumente,  // a Send-Document's document after its first `po_bajtoch` bytes
  odpoved,      // the request passed whole, its answer not yet
};

// Which request to hold, and where.
struct Zadrzanie {
  int operacia = 0;  // IPP operation (ipp_op_t)
  BodZadrzania bod = BodZadrzania::pred_telom;
  std::size_t po_bajtoch = 0;  // v_dokumente: the bytes of the document that go first
  int preskoc = 0;             // requests of the operation let through before the one held
};

// A request as the relay saw it.
struct PoziadavkaRele {
  int spojenie = 0;   // the connection, numbered from 1 as the relay took them
  int operacia = 0;   // its IPP operation; 0 when its body is no IPP message
  std::string riadok;  // "POST /jobs/ HTTP/1.1"
  std::chrono::steady_clock::time_point prisla;  // its headers came
};

class ReleCups {
  struct Stav;

 public:
  using Cas = std::chrono::steady_clock::time_point;

  // One hold: the request it waits for, held, then let go.
  class Drzanie {
   public:
    Drzanie(std::shared_ptr<Stav> stav, Zadrzanie z) : stav_(std::move(stav)), z_(z) {}
    ~Drzanie() { pusti(); }
    Drzanie(const Drzanie&) = delete;
    Drzanie& operator=(const Drzanie&) = delete;

    // Whether the request came and is held, waiting up to `limit`.
    bool pockaj(std::chrono::milliseconds limit) {
      std::unique_lock z(stav_->zamok);
      return stav_->zmena.wait_for(z, limit, [&] { return drzi_ || pustene_; }) && drzi_;
    }
    // When it began to hold; the request held.
    Cas od() const {
      std::lock_guard z(stav_->zamok);
      return od_;
    }
    PoziadavkaRele poziadavka() const {
      std::lock_guard z(stav_->zamok);
      return poziadavka_;
    }
    // Lets the request go on; a hold not yet reached will hold nothing.
    void pusti() {
      {
        std::lock_guard z(stav_->zamok);
        pustene_ = true;
        drzi_ = false;
      }
      stav_->zmena.notify_all();
    }

   private:
    friend class ReleCups;
    std::shared_ptr<Stav> stav_;
    Zadrzanie z_;
    bool drzi_ = false;
    bool pustene_ = false;
    Cas od_{};
    PoziadavkaRele poziadavka_;
  };

  ReleCups(const std::filesystem::path& cesta, std::filesystem::path server)
      : cesta_(cesta), server_(std::move(server)), stav_(std::make_shared<Stav>()) {
    if (!pocuvaj_na(fd_, cesta, 64) || ::pipe2(koniec_, O_CLOEXEC) != 0) return;
    vlakno_ = std::thread([this] { prijimaj(); });
  }
  ~ReleCups() {
    zomri();
    if (vlakno_.joinable()) vlakno_.join();
    // Armed holds let go outside the lock, which their handles take as they go.
    std::list<std::shared_ptr<Drzanie>> nabite;
    {
      std::lock_guard z(stav_->zamok);
      nabite.swap(stav_->nabite);
    }
    for (const int fd : {fd_, koniec_[0], koniec_[1]})
      if (fd >= 0) ::close(fd);
  }
  ReleCups(const ReleCups&) = delete;
  ReleCups& operator=(const ReleCups&) = delete;

  bool bezi() const { return vlakno_.joinable(); }
  const std::filesystem::path& cesta() const { return cesta_; }

  // Arms a hold of the next request of `z.operacia` (after `z.preskoc` of them) at `z.bod`.
  std::shared_ptr<Drzanie> zadrz(Zadrzanie z) {
    auto d = std::make_shared<Drzanie>(stav_, z);
    std::lock_guard zamok(stav_->zamok);
    stav_->nabite.push_back(d);
    return d;
  }

  // Every request so far, in the order their headers came.
  std::vector<PoziadavkaRele> poziadavky() const {
    std::lock_guard z(stav_->zamok);
    return stav_->poziadavky;
  }
  // How many requests of operation `operacia` came so far.
  std::size_t pocet(int operacia) const {
    std::lock_guard z(stav_->zamok);
    return static_cast<std::size_t>(
        std::ranges::count_if(stav_->poziadavky, [&](const PoziadavkaRele& p) { return p.operacia == operacia; }));
  }

  // Gone, as a killed cupsd: every connection cut, a request held included, and the socket,
  // left as a file, refuses connections.
  void zomri() {
    {
      std::lock_guard z(stav_->zamok);
      if (stav_->mrtve) return;
      stav_->mrtve = true;
      // Listening ends first: a connection coming as the relay dies is refused, as at a killed
      // cupsd's socket, not taken into the queue and cut.
      ::shutdown(fd_, SHUT_RDWR);
      for (const auto& s : spojenia_) {
        ::shutdown(s->klient, SHUT_RDWR);
        ::shutdown(s->server, SHUT_RDWR);
      }
    }
    stav_->zmena.notify_all();
    if (koniec_[1] >= 0) [[maybe_unused]] const auto n = ::write(koniec_[1], "x", 1);
  }

 private:
  // What the relay's threads and the holds' handles share.
  struct Stav {
    std::mutex zamok;
    std::condition_variable zmena;
    std::list<std::shared_ptr<Drzanie>> nabite;  // armed, not yet reached
    std::vector<PoziadavkaRele> poziadavky;
    bool mrtve = false;
  };

  // A request passed on whose answer has not yet begun, with the hold of that answer.
  struct Otvorena {
    PoziadavkaRele poziadavka;
    std::shared_ptr<Drzanie> drzanie;
  };

  // A connection of the program's and the relay's own to cupsd.
  struct Spojenie {
    int cislo = 0;
    int klient = -1;
    int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::deque<std::shared_ptr<Otvorena>> otvorene;  // oldest first; under Stav::zamok
    std::atomic<int> skoncene{0};                     // its threads that ended
    std::thread k_serveru, ku_klientovi;
    ~Spojenie() {
      for (std::thread* v : {&k_serveru, &ku_klientovi})
        if (v->joinable()) v->join();
      ::close(klient);
      ::close(server);
    }
  };

  void prijimaj() {
    for (int cislo = 1; pockaj(fd_); ++cislo) {
      const int klient = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (klient < 0) continue;
      auto s = std::make_unique<Spojenie>();
      s->cislo = cislo;
      s->klient = klient;
      std::lock_guard z(stav_->zamok);
      // Connections that ended go, so that a batch of hundreds of jobs keeps no threads.
      std::erase_if(spojenia_, [](const auto& s) { return s->skoncene == 2; });
      // cupsd out of reach: the program's connection ends as it would at cupsd's socket.
      if (stav_->mrtve || !pripoj_na(s->server, server_)) continue;
      s->k_serveru = std::thread([this, p = s.get()] {
        k_serveru(*p);
        ++p->skoncene;
      });
      s->ku_klientovi = std::thread([this, p = s.get()] {
        ku_klientovi(*p);
        ++p->skoncene;
      });
      spojenia_.push_back(std::move(s));
    }
    // Gone: no one takes a connection any more. The threads end once their sockets are shut
    // (zomri), and their connections are joined here.
    ::close(fd_);
    fd_ = -1;
    std::vector<std::unique_ptr<Spojenie>> vsetky;
    {
      std::lock_guard z(stav_->zamok);
      vsetky.swap(spojenia_);
    }
    vsetky.clear();
  }

  // Waits until `fd` can be read; false once the relay is gone.
  bool pockaj(int fd) const { return pockaj_na_citanie(fd, koniec_[0]); }

  // A reader of one side that keeps what it read in `precitane`, to be passed on unchanged.
  CitanieBajtov citanie(int fd, std::string& precitane) const {
    return [this, fd, &precitane](char* kam, std::size_t n) -> std::size_t {
      if (!pockaj(fd)) return 0;
      const ssize_t r = ::read(fd, kam, n);
      if (r <= 0) return 0;
      precitane.append(kam, static_cast<std::size_t>(r));
      return static_cast<std::size_t>(r);
    };
  }

  static bool posli(int fd, std::string& text) {
    for (std::size_t hotovo = 0; hotovo < text.size();) {
      const ssize_t n = ::send(fd, text.data() + hotovo, text.size() - hotovo, MSG_NOSIGNAL);
      if (n <= 0) return false;
      hotovo += static_cast<std::size_t>(n);
    }
    text.clear();
    return true;
  }

  // Holds the request at `d` until it is let go or the relay is gone; false when gone.
  bool drz(const std::shared_ptr<Drzanie>& d, const PoziadavkaRele& p) {
    std::unique_lock z(stav_->zamok);
    if (!d->pustene_) {
      d->drzi_ = true;
      d->od_ = std::chrono::steady_clock::now();
      d->poziadavka_ = p;
      stav_->zmena.notify_all();
      stav_->zmena.wait(z, [&] { return d->pustene_ || stav_->mrtve; });
    }
    return !stav_->mrtve;
  }

  // The armed hold that request `operacia` reaches, taken off the armed ones; none when it
  // reaches none (or only counts it among those let through).
  std::shared_ptr<Drzanie> zadrzanie_pre(int operacia) {
    std::lock_guard z(stav_->zamok);
    for (auto it = stav_->nabite.begin(); it != stav_->nabite.end(); ++it) {
      Drzanie& d = **it;
      if (d.z_.operacia != operacia || d.pustene_) continue;
      if (d.z_.preskoc > 0) {
        --d.z_.preskoc;
        continue;
      }
      auto najdene = *it;
      stav_->nabite.erase(it);
      return najdene;
    }
    return nullptr;
  }

  // The program's requests, passed on as they come.
  void k_serveru(Spojenie& s) {
    std::string precitane;
    const CitanieBajtov citaj = citanie(s.klient, precitane);
    while (const auto hlavicky = citaj_hlavicky(citaj)) {
      PoziadavkaRele p{.spojenie = s.cislo,
                       .riadok = hlavicky->substr(0, hlavicky->find("\r\n")),
                       .prisla = std::chrono::steady_clock::now()};
      const auto otvorena = std::make_shared<Otvorena>();
      std::size_t poradie;
      {
        std::lock_guard z(stav_->zamok);
        poradie = stav_->poziadavky.size();
        stav_->poziadavky.push_back(p);
        s.otvorene.push_back(otvorena);
      }
      if (!posli(s.server, precitane)) break;
      Telo telo = Telo::z_hlaviciek(*hlavicky, citaj);
      // The operation is in the IPP message's header; the whole message is read so that a
      // Send-Document's document is told from it.
      if (hlavicka(*hlavicky, "Content-Type").value_or("").starts_with("application/ipp")) {
        ipp_t* ipp = ippNew();
        if (ippReadIO(&telo, &Telo::pre_ipp, 1, nullptr, ipp) == IPP_STATE_DATA) p.operacia = ippGetOperation(ipp);
        ippDelete(ipp);
      }
      {
        std::lock_guard z(stav_->zamok);
        stav_->poziadavky[poradie].operacia = p.operacia;
        otvorena->poziadavka = p;
      }
      std::shared_ptr<Drzanie> v_dokumente;
      if (const auto d = p.operacia ? zadrzanie_pre(p.operacia) : nullptr) {
        switch (d->z_.bod) {
          case BodZadrzania::pred_telom:
            if (!drz(d, p)) return;
            break;
          case BodZadrzania::v_dokumente: v_dokumente = d; break;
          case BodZadrzania::odpoved: {
            std::lock_guard z(stav_->zamok);
            otvorena->drzanie = d;
            break;
          }
        }
      }
      if (!posli(s.server, precitane)) break;
      std::size_t dokument = 0;
      char kus[16384];
      for (;;) {
        if (v_dokumente && dokument >= v_dokumente->z_.po_bajtoch) {
          if (!drz(v_dokumente, p)) return;
          v_dokumente = nullptr;
        }
        const std::size_t najviac = v_dokumente ? std::min(sizeof kus, v_dokumente->z_.po_bajtoch - dokument) : sizeof kus;
        const std::size_t n = telo.citaj(kus, najviac);
        dokument += n;
        if (!posli(s.server, precitane) || n == 0) break;
      }
      if (!telo.koniec) break;
    }
    ::shutdown(s.klient, SHUT_RDWR);
    ::shutdown(s.server, SHUT_RDWR);
  }

  // cupsd's answers, passed on as they come, but for one held.
  void ku_klientovi(Spojenie& s) {
    std::string precitane;
    const CitanieBajtov citaj = citanie(s.server, precitane);
    while (const auto hlavicky = citaj_hlavicky(citaj)) {
      // "HTTP/1.1 100 Continue": an interim answer, no body, the request's own still to come.
      const bool predbezna = hlavicky->size() > 9 && (*hlavicky)[9] == '1';
      if (!predbezna) {
        std::shared_ptr<Otvorena> o;
        {
          std::lock_guard z(stav_->zamok);
          if (!s.otvorene.empty()) {
            o = s.otvorene.front();
            s.otvorene.pop_front();
          }
        }
        if (o && o->drzanie && !drz(o->drzanie, o->poziadavka)) return;
      }
      if (!posli(s.klient, precitane)) break;
      if (predbezna) continue;
      Telo telo = Telo::z_hlaviciek(*hlavicky, citaj, true);
      char kus[16384];
      while (telo.citaj(kus, sizeof kus) > 0)
        if (!posli(s.klient, precitane)) break;
      if (!posli(s.klient, precitane) || !telo.koniec || telo.do_konca) break;
    }
    ::shutdown(s.klient, SHUT_RDWR);
    ::shutdown(s.server, SHUT_RDWR);
  }

  std::filesystem::path cesta_;
  std::filesystem::path server_;
  std::shared_ptr<Stav> stav_;
  std::vector<std::unique_ptr<Spojenie>> spojenia_;  // under stav_->zamok
  int fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int koniec_[2] = {-1, -1};
  std::thread vlakno_;  // last: it ends before what it uses goes
};
