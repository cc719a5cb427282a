// This machine's spooler adapter in the process, as the window uses it,
// against servers that give no answer: the printer list, opening a queue, the
// look at a queue's jobs and a job's start each end within the bound with the
// server named; a server that stops reading a job's document mid-way, or
// leaves the job's look unanswered, stops it within the bound too, and its
// cancel within one more.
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

#include "e2e/server_prerusenia.h"
#include "e2e/tichy_server.h"
#include "platforma/dokument_cups.h"
#include "platforma/spojenie_cups.h"
#include "platforma/tlaciarne_cups.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Hodiny = std::chrono::steady_clock;

// A server that answers the first connection's Create-Job and takes the
// headers of its Send-Document. Of the document it reads nothing, and answers
// the job's looks (the job printing, its queue accepting jobs), so that the
// document's own write is what meets the silence; or, with `do_pohladu`, it
// reads the document slowly until the job's look comes and then reads and
// answers nothing more: that look is sure to come, however fast the machine,
// as the document outlasts the look's interval many times over. Every other
// request (the cancel) it reads and never answers.
class ServerBezDokumentu {
 public:
  static constexpr int ID_ULOHY = 7;
  struct Ziadost {
    int operacia;
    int id_ulohy;  // its job-id, 0 without one
    bool operator==(const Ziadost&) const = default;
    friend void PrintTo(const Ziadost& z, std::ostream* os) {
      *os << ippOpString(static_cast<ipp_op_t>(z.operacia)) << " " << z.id_ulohy;
    }
  };

  ServerBezDokumentu(const fs::path& cesta, bool do_pohladu)
      : do_pohladu_(do_pohladu), server_(cesta, [this](int klient, bool prve) { obsluz(klient, prve); }) {}
  bool bezi() const { return server_.bezi(); }
  // Every request read, in order.
  std::vector<Ziadost> ziadosti() {
    std::lock_guard z(zamok_);
    return ziadosti_;
  }
  bool dokument_zacal() const { return dokument_zacal_; }

 private:
  // Waits for the client's bytes; false when the test ends or the client goes.
  bool citaj(int klient, char* kam, std::size_t dlzka) {
    for (std::size_t hotovo = 0; hotovo < dlzka;) {
      if (!server_.pockaj_na(klient)) return false;
      const ssize_t n = ::read(klient, kam + hotovo, dlzka - hotovo);
      if (n <= 0) return false;
      hotovo += static_cast<std::size_t>(n);
    }
    return true;
  }

  // A request's headers, with "100 Continue" sent after them as cupsd does.
  std::optional<std::string> hlavicky(int klient) {
    std::string text;
    for (char bajt; text.find("\r\n\r\n") == std::string::npos; text += bajt)
      if (!citaj(klient, &bajt, 1)) return std::nullopt;
    posli(klient, "HTTP/1.1 100 Continue\r\n\r\n");
    return text;
  }

  static void posli(int klient, const std::string& text) {
    [[maybe_unused]] const auto n = ::write(klient, text.data(), text.size());
  }

  // Reads one IPP request of a known length and keeps what it asks for.
  ipp_t* ziadost(int klient) {
    const auto h = hlavicky(klient);
    const auto dlzka = h ? h->find("Content-Length: ") : std::string::npos;
    if (dlzka == std::string::npos) return nullptr;
    std::string telo(std::stoul(h->substr(dlzka + 16)), '\0');
    if (!citaj(klient, telo.data(), telo.size())) return nullptr;
    struct Citanie {
      const std::string& telo;
      std::size_t pozicia = 0;
    } citanie{telo};
    ipp_t* z = ippNew();
    ippReadIO(
        &citanie,
        [](void* c, ipp_uchar_t* buf, size_t n) -> ssize_t {
          auto* ci = static_cast<Citanie*>(c);
          n = std::min(n, ci->telo.size() - ci->pozicia);
          std::memcpy(buf, ci->telo.data() + ci->pozicia, n);
          ci->pozicia += n;
          return static_cast<ssize_t>(n);
        },
        1, nullptr, z);
    std::lock_guard zamok(zamok_);
    ziadosti_.push_back({ippGetOperation(z), ippGetInteger(ippFindAttribute(z, "job-id", IPP_TAG_INTEGER), 0)});
    return z;
  }

  // The document 4 KiB at a time, 2 ms at least between reads (2 MB/s at
  // most), until the look comes or the client goes.
  void citaj_do_pohladu(int klient) {
    char kus[4096];
    while (!pohlad_ && server_.pockaj_na(klient)) {
      if (::read(klient, kus, sizeof kus) <= 0) return;
      std::this_thread::sleep_for(2ms);
    }
  }

  static void odpovedz(int klient, ipp_t* odpoved) {
    const std::string ipp = ipp_bajty(odpoved);
    ippDelete(odpoved);
    posli(klient, "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
                      std::to_string(ipp.size()) + "\r\n\r\n" + ipp);
  }

  void obsluz(int klient, bool prve) {
    if (prve) {
      if (ipp_t* z = ziadost(klient)) {
        ipp_t* o = ippNewResponse(z);
        ippDelete(z);
        ippAddInteger(o, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", ID_ULOHY);
        odpovedz(klient, o);
        // Send-Document: its headers taken, and then nothing, or the document until the look.
        if (hlavicky(klient)) {
          dokument_zacal_ = true;
          if (do_pohladu_) citaj_do_pohladu(klient);
        }
      }
    } else {
      while (ipp_t* z = ziadost(klient)) {
        const int operacia = ippGetOperation(z);
        const bool pohlad = operacia == IPP_OP_GET_JOB_ATTRIBUTES || operacia == IPP_OP_GET_PRINTER_ATTRIBUTES;
        if (pohlad) pohlad_ = true;
        if (!pohlad || do_pohladu_) {
          ippDelete(z);
          break;
        }
        ipp_t* o = ippNewResponse(z);
        ippDelete(z);
        if (operacia == IPP_OP_GET_JOB_ATTRIBUTES)
          ippAddInteger(o, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_PROCESSING);
        else
          ippAddBoolean(o, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
        odpovedz(klient, o);
      }
    }
    server_.pockaj_na_koniec();
  }

  std::mutex zamok_;
  std::vector<Ziadost> ziadosti_;
  std::atomic<bool> dokument_zacal_{false};
  std::atomic<bool> pohlad_{false};  // the job's look came
  const bool do_pohladu_;
  ServerNaSokete server_;  // last: its connections end before what they write goes
};

// The code and words, and the job a failure says may still be on the server.
std::string s_dovodom(const KodSpoolera& k) {
  return std::to_string(k.kod) + ": " + k.dovod +
         (k.nejasna_uloha ? " [nejasna " + std::to_string(*k.nejasna_uloha) + "]" : "");
}

TEST(TlaciarneCupsBezOdpovede, KazdaOperaciaSkonciVLimite) {
  const fs::path priecinok = fs::temp_directory_path() / ("drumvesta-bez-odpovede-" + std::to_string(::getpid()));
  fs::remove_all(priecinok);
  fs::create_directories(priecinok);
  TichyServer tichy(priecinok / "tichy.sock");
  ASSERT_TRUE(tichy.bezi());
  PlnyPort plny;
  ASSERT_NE(plny.port(), 0);
  // Two jobs whose document the server stops reading: one at once, the other
  // once the job's look has come.
  ServerBezDokumentu bez_dokumentu(priecinok / "bez-dokumentu.sock", false);
  ASSERT_TRUE(bez_dokumentu.bezi());
  ServerBezDokumentu do_pohladu(priecinok / "do-pohladu.sock", true);
  ASSERT_TRUE(do_pohladu.bezi());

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
    int limity = 1;  // how many bounds it may wait out
  };
  std::vector<Beh> behy;
  for (const auto& o : operacie)
    for (const std::string& s : servery) {
      // A job asked for on a connection the server took may have been made; one never connected was not.
      const bool nejasna = std::string_view(o.popis) == "zaciatok ulohy" && s == servery[0];
      behy.push_back({std::string(o.popis) + " @ " + s, bez_odpovede(s) + (nejasna ? " [nejasna 0]" : ""), {}});
    }
  // The first job waits out the bound in its write, the second in its look;
  // either gives up, and its cancel has one try more: within twice the bound.
  const std::string dokumenty[] = {(priecinok / "bez-dokumentu.sock").string(),
                                   (priecinok / "do-pohladu.sock").string()};
  for (const std::string& s : dokumenty)
    behy.push_back({"dokument @ " + s,
                    "zapisane menej: " + bez_odpovede(s) + " [nejasna " + std::to_string(ServerBezDokumentu::ID_ULOHY) + "]",
                    {},
                    {},
                    2});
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
    for (const std::string& s : dokumenty)
      vlakna.emplace_back([&beh = behy[i++], &uri, s] {
        cupsSetServer(s.c_str());
        const auto zaciatok = Hodiny::now();
        {
          auto d = DokumentCups::zacni(uri, "Drumvesta", CUPS_FORMAT_RAW);
          if (!d) {
            beh.vysledok = "zaciatok: " + s_dovodom(d.error());
          } else {
            // Far more than the socket's buffers hold, and than the server reads before the look.
            const std::vector<std::uint8_t> data(16 << 20, 'x');
            std::uint64_t zapisane = 0;
            auto z = (*d)->zapis(data.data(), data.size(), &zapisane);
            const std::string kolko = zapisane < data.size() ? "zapisane menej: " : "zapisane: ";
            beh.vysledok = z ? "zapisane vsetko" : kolko + s_dovodom(z.error());
          }
        }  // the dropped job is cancelled, or given up
        beh.trvanie = Hodiny::now() - zaciatok;
      });
  }
  for (const Beh& b : behy) {
    SCOPED_TRACE(b.popis);
    EXPECT_EQ(b.vysledok, b.ocakavane);
    // Beyond its bounds, its connection's second and room for a loaded machine, but never a wait
    // of the bound more.
    EXPECT_LT(b.trvanie, b.limity * LIMIT_CUPS + 8s);
  }
  EXPECT_GE(tichy.prijate(), static_cast<int>(std::size(operacie))) << "every operation reached the silent server";
  EXPECT_TRUE(bez_dokumentu.dokument_zacal()) << "the job never began its document";
  EXPECT_TRUE(do_pohladu.dokument_zacal()) << "the job never began its document";

  using Z = ServerBezDokumentu::Ziadost;
  const Z vytvorenie{IPP_OP_CREATE_JOB, 0}, pohlad{IPP_OP_GET_JOB_ATTRIBUTES, ServerBezDokumentu::ID_ULOHY},
      zrusenie{IPP_OP_CANCEL_JOB, ServerBezDokumentu::ID_ULOHY};
  // The look's first request, about the job, gets no answer. That silence is
  // the job's, shared by all its connections: the look asks nothing of the
  // queue and finds no reason, the document's next piece fails at once with
  // the silence instead of waiting the bound again, and only the cancel, on a
  // new connection with a try of its own, reaches the server.
  EXPECT_EQ(do_pohladu.ziadosti(), (std::vector<Z>{vytvorenie, pohlad, zrusenie}));
  // The document's own write met the silence: the job made, looked at (the
  // job, then its queue) as often as the machine's speed let the look's
  // interval pass before the write filled the socket's buffers, none of it a
  // reason to stop, then cancelled.
  const std::vector<Z> ziadosti = bez_dokumentu.ziadosti();
  std::vector<Z> ocakavane{vytvorenie};
  for (std::ptrdiff_t i = 1; i < std::ssize(ziadosti) / 2; ++i) {
    ocakavane.push_back(pohlad);
    ocakavane.push_back({IPP_OP_GET_PRINTER_ATTRIBUTES, 0});
  }
  ocakavane.push_back(zrusenie);
  EXPECT_EQ(ziadosti, ocakavane);
  fs::remove_all(priecinok);
}

}  // namespace
