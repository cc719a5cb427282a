// This machine's spooler adapter in the process, as the window uses it,
// against servers that give no answer: the printer list, opening a queue, the
// look at a queue's jobs and a job's start each end within the bound with the
// server named; a server that stops reading a job's document mid-way stops
// it within the bound too, the job's watch and cancel included.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tichy_server.h"
#include "platforma/dokument_cups.h"
#include "platforma/spojenie_cups.h"
#include "platforma/tlaciarne_cups.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Hodiny = std::chrono::steady_clock;

// A server that answers the first connection's Create-Job, takes the headers
// of its Send-Document and then reads nothing more; every other connection it
// leaves unanswered.
class ServerBezDokumentu {
 public:
  static constexpr int ID_ULOHY = 7;

  explicit ServerBezDokumentu(const fs::path& cesta) {
    sockaddr_un adresa{};
    adresa.sun_family = AF_UNIX;
    std::strncpy(adresa.sun_path, cesta.c_str(), sizeof adresa.sun_path - 1);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&adresa), sizeof adresa) != 0 || ::listen(fd_, 16) != 0 ||
        ::pipe2(koniec_, O_CLOEXEC) != 0)
      return;
    vlakno_ = std::thread([this] { obsluz(); });
  }
  ~ServerBezDokumentu() {
    if (vlakno_.joinable()) {
      [[maybe_unused]] const auto n = ::write(koniec_[1], "x", 1);
      vlakno_.join();
    }
    for (const int fd : {fd_, klient_, koniec_[0], koniec_[1]})
      if (fd >= 0) ::close(fd);
  }
  bool bezi() const { return vlakno_.joinable(); }
  // The operations it was asked for, in order, and whether the document began.
  std::vector<int> operacie() {
    std::lock_guard z(zamok_);
    return operacie_;
  }
  bool dokument_zacal() const { return dokument_zacal_; }

 private:
  // The bytes up to the end of a request's headers, or none when the test ends first.
  std::optional<std::string> hlavicky() {
    std::string text;
    while (text.find("\r\n\r\n") == std::string::npos) {
      char bajt;
      pollfd p[2] = {{klient_, POLLIN, 0}, {koniec_[0], POLLIN, 0}};
      if (::poll(p, 2, -1) <= 0 || p[1].revents || ::read(klient_, &bajt, 1) != 1) return std::nullopt;
      text += bajt;
    }
    return text;
  }

  bool citaj(std::string& data, std::size_t dlzka) {
    data.resize(dlzka);
    for (std::size_t hotovo = 0; hotovo < dlzka;) {
      const ssize_t n = ::read(klient_, data.data() + hotovo, dlzka - hotovo);
      if (n <= 0) return false;
      hotovo += static_cast<std::size_t>(n);
    }
    return true;
  }

  void posli(const std::string& text) { [[maybe_unused]] const auto n = ::write(klient_, text.data(), text.size()); }

  void obsluz() {
    klient_ = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (klient_ < 0) return;
    // Create-Job: its IPP request read whole, answered with a job.
    auto h = hlavicky();
    if (!h) return;
    posli("HTTP/1.1 100 Continue\r\n\r\n");
    const auto dlzka = h->find("Content-Length: ");
    std::string telo;
    if (dlzka == std::string::npos || !citaj(telo, std::stoul(h->substr(dlzka + 16)))) return;
    struct Citanie {
      const std::string& telo;
      std::size_t pozicia = 0;
    } citanie{telo};
    ipp_t* ziadost = ippNew();
    ippReadIO(
        &citanie,
        [](void* c, ipp_uchar_t* buf, size_t n) -> ssize_t {
          auto* ci = static_cast<Citanie*>(c);
          n = std::min(n, ci->telo.size() - ci->pozicia);
          std::memcpy(buf, ci->telo.data() + ci->pozicia, n);
          ci->pozicia += n;
          return static_cast<ssize_t>(n);
        },
        1, nullptr, ziadost);
    {
      std::lock_guard z(zamok_);
      operacie_.push_back(ippGetOperation(ziadost));
    }
    ipp_t* odpoved = ippNewResponse(ziadost);
    ippDelete(ziadost);
    ippAddInteger(odpoved, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", ID_ULOHY);
    std::string ipp;
    ippWriteIO(
        &ipp,
        [](void* c, ipp_uchar_t* buf, size_t n) -> ssize_t {
          static_cast<std::string*>(c)->append(reinterpret_cast<const char*>(buf), n);
          return static_cast<ssize_t>(n);
        },
        1, nullptr, odpoved);
    ippDelete(odpoved);
    posli("HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " + std::to_string(ipp.size()) +
          "\r\n\r\n" + ipp);
    // Send-Document: its headers taken, and then nothing.
    if (!hlavicky()) return;
    posli("HTTP/1.1 100 Continue\r\n\r\n");
    dokument_zacal_ = true;
    pollfd p{koniec_[0], POLLIN, 0};
    ::poll(&p, 1, -1);
  }

  int fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int klient_ = -1;
  int koniec_[2] = {-1, -1};
  std::mutex zamok_;
  std::vector<int> operacie_;
  std::atomic<bool> dokument_zacal_{false};
  std::thread vlakno_;
};

std::string s_dovodom(const KodSpoolera& k) { return std::to_string(k.kod) + ": " + k.dovod; }

TEST(TlaciarneCupsBezOdpovede, KazdaOperaciaSkonciVLimite) {
  const fs::path priecinok = fs::temp_directory_path() / ("drumvesta-bez-odpovede-" + std::to_string(::getpid()));
  fs::remove_all(priecinok);
  fs::create_directories(priecinok);
  TichyServer tichy(priecinok / "tichy.sock");
  ASSERT_TRUE(tichy.bezi());
  PlnyPort plny;
  ASSERT_NE(plny.port(), 0);
  ServerBezDokumentu bez_dokumentu(priecinok / "bez-dokumentu.sock");
  ASSERT_TRUE(bez_dokumentu.bezi());

  const auto bez_odpovede = [](const std::string& server) {
    return "1282: server " + server + " neodpovedal do " + std::to_string(LIMIT_CUPS.count()) + " s";
  };
  const std::string uri = "ipp://localhost/printers/surova";
  // Each operation on a thread of its own (libcups keeps its server per
  // thread): why it failed, or a text that says it did not.
  const struct {
    const char* popis;
    std::function<std::string()> operacia;
  } operacie[] = {
      {"fronty",
       [] {
         const FrontyTlaciarni f = cups_tlaciarne()->fronty();
         return f.chyba ? s_dovodom(*f.chyba) : "zoznam bez chyby";
       }},
      {"otvor",
       [] {
         auto o = cups_tlaciarne()->otvor("surova", Papier{500, 300});
         return o ? "otvorena" : s_dovodom(o.error());
       }},
      {"stavy_uloh",
       [] {
         auto s = cups_tlaciarne()->stavy_uloh("surova", 1, true);
         if (s) return std::string("stavy bez chyby");
         return s.error().prerusenie ? "prerusenie pri " + s_dovodom(s.error()) : s_dovodom(s.error());
       }},
      {"zaciatok ulohy",
       [&uri] {
         auto d = DokumentCups::zacni(uri, "Drumvesta", CUPS_FORMAT_RAW);
         return d ? "uloha zacata" : s_dovodom(d.error());
       }},
  };
  const std::string servery[] = {(priecinok / "tichy.sock").string(), "127.0.0.1:" + std::to_string(plny.port())};

  struct Beh {
    std::string popis, ocakavane, vysledok;
    Hodiny::duration trvanie{};
  };
  std::vector<Beh> behy;
  for (const auto& o : operacie)
    for (const std::string& s : servery) behy.push_back({std::string(o.popis) + " @ " + s, bez_odpovede(s), {}});
  // A job whose document the server stops reading: the write waits, the
  // job's watch asks on a connection of its own and gets no answer either,
  // and the job, its cancel included, gives up within the bound.
  const std::string bez_dokumentu_server = (priecinok / "bez-dokumentu.sock").string();
  behy.push_back({"dokument @ " + bez_dokumentu_server, "zapisane menej: " + bez_odpovede(bez_dokumentu_server), {}});
  {
    std::vector<std::jthread> vlakna;
    std::size_t i = 0;
    for (const auto& o : operacie)
      for (const std::string& s : servery)
        vlakna.emplace_back([&beh = behy[i++], &o, s] {
          cupsSetServer(s.c_str());
          const auto zaciatok = Hodiny::now();
          beh.vysledok = o.operacia();
          beh.trvanie = Hodiny::now() - zaciatok;
        });
    vlakna.emplace_back([&beh = behy[i], &uri, &bez_dokumentu_server] {
      cupsSetServer(bez_dokumentu_server.c_str());
      const auto zaciatok = Hodiny::now();
      {
        auto d = DokumentCups::zacni(uri, "Drumvesta", CUPS_FORMAT_RAW);
        if (!d) {
          beh.vysledok = "zaciatok: " + s_dovodom(d.error());
        } else {
          // Far more than the socket's buffers hold.
          const std::vector<std::uint8_t> data(16 << 20, 'x');
          std::uint64_t zapisane = 0;
          auto z = (*d)->zapis(data.data(), data.size(), &zapisane);
          beh.vysledok = z ? "zapisane vsetko"
                           : std::string(zapisane < data.size() ? "zapisane menej: " : "zapisane: ") + s_dovodom(z.error());
        }
      }  // the dropped job is cancelled, or given up
      beh.trvanie = Hodiny::now() - zaciatok;
    });
  }
  for (const Beh& b : behy) {
    SCOPED_TRACE(b.popis);
    EXPECT_EQ(b.vysledok, b.ocakavane);
    EXPECT_LT(b.trvanie, LIMIT_CUPS + 5s);
  }
  EXPECT_GE(tichy.prijate(), static_cast<int>(std::size(operacie))) << "every operation reached the silent server";
  EXPECT_EQ(bez_dokumentu.operacie(), std::vector<int>{IPP_OP_CREATE_JOB});
  EXPECT_TRUE(bez_dokumentu.dokument_zacal()) << "the job never began its document";
  fs::remove_all(priecinok);
}

}  // namespace
