// A batch in the real window under Xvfb against the private cupsd, its jobs waiting in a paused
// queue: jobs cancelled there, or the queue deleted, stop the batch at once, and the notice says
// what became of every row; closing the window while the batch is sent asks first, and a stop
// names the rows that went.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/cups_testovaci.h"
#include "e2e/okno.h"
#include "e2e/proces.h"
#include "e2e/tlac_okna.h"
#include "tlac/davky.h"
#include "tlac/dozor_ulohy.h"

namespace {

using namespace okno_test;
using Cas = std::chrono::steady_clock::time_point;

// Every job of a queue with the moment the test first saw it, from Get-Jobs every 20 ms: a job
// made after a stop shows even when it is cancelled or gone again before the test looks.
class VznikUloh {
 public:
  VznikUloh(const CupsTestovaci& cups, std::string front)
      : vlakno_([this, &cups, front = std::move(front)](std::stop_token koniec) {
          while (!koniec.stop_requested()) {
            const auto ulohy = cups.ulohy_ipp(front, "all");
            const Cas teraz = std::chrono::steady_clock::now();
            {
              std::lock_guard z(zamok_);
              for (const UlohaCups& u : ulohy) videne_.try_emplace(u.id, teraz);
            }
            std::this_thread::sleep_for(20ms);
          }
        }) {}

  std::map<int, Cas> videne() const {
    std::lock_guard z(zamok_);
    return videne_;
  }

 private:
  mutable std::mutex zamok_;
  std::map<int, Cas> videne_;
  std::jthread vlakno_;  // last: stopped before what it writes goes
};

class TlacDavkaOkno : public DavkaVOkne {
 protected:
  // A raw batch of 240 rows of 100 × 60 mm at 300 dpi (thirteen raw jobs of about 19 rows),
  // printing and then asked to close a job in; the question whether to stop stands, the window
  // still open. The page takes keys mostly between requests, so the batch must outlast the
  // question by several.
  void zatvor_pocas_tlace(std::string& displej, std::unique_ptr<Proces>& drumvesta, std::string& okno) {
    priprav({.dpi = 300}, 100, 60, RIADKOV_RAW);
    ASSERT_NO_FATAL_FAILURE(spusti_tlac(displej, drumvesta, okno));
    ASSERT_TRUE(pockaj(60s, [&] { return !cups.ulohy_ipp("surova", "all").empty() || !drumvesta->bezi(); }))
        << "no job\n" << chyby();
    ASSERT_TRUE(zatvor_okno(displej, std::stoul(okno)));
    std::string text;
    ASSERT_TRUE(pockaj_na_text(displej, okno, *drumvesta, "Tlač práve beží", text, 60s))
        << (drumvesta->bezi() ? "no question\n" + koniec_textu(text) : "the window closed while its batch was sent\n" + chyby());
    EXPECT_TRUE(text.contains("Tlačiť ďalej") && text.contains("Zastaviť a zavrieť")) << koniec_textu(text);
    EXPECT_FALSE(okno_s_titulom(displej, "Drumvesta").empty());
  }

  static constexpr int RIADKOV_RAW = 240;
};

struct Zrusenie {
  const char* nazov;
  ProfilTlace profil;
  int sirka, vyska, riadkov;
  std::string priecinok;  // the queue's capture folder
  std::size_t pred;       // jobs waiting in the paused queue before the cancel
  int zrusit;             // the job cancelled; 0: all of the queue's (cancel -a)
  // The host's request held from before the cancel until after it: its next look at the
  // batch's jobs (Get-Jobs), which then finds the cancel; its next job (Create-Job), which is then
  // made after the cancel; or a job's document part-way.
  Zadrzanie drz;
  std::size_t novych;  // jobs the host makes after the cancel
  // Through the driver: the newest job cancelled is the one whose document the cancel met, and
  // whose request then failed: its row is named not sent.
  bool posledna_neposlana = false;
  long kopii = 1;  // labels a row
};

void PrintTo(const Zrusenie& z, std::ostream* os) { *os << z.nazov; }

class ZrusenieVSpooleri : public TlacDavkaOkno, public ::testing::WithParamInterface<Zrusenie> {};

// The queue paused, so that the jobs wait as they do at a slow label printer, and cancelled
// there once some wait, each long after it was closed: a look at a job only as it is closed
// finds it pending, and the batch would go on to its end as sent.
TEST_P(ZrusenieVSpooleri, ZastaviDavkuHnedAMenujeZruseneRiadky) {
  const Zrusenie& p = GetParam();
  const std::string& front = p.profil.tlaciaren;
  priprav(p.profil, p.sirka, p.vyska, p.riadkov, p.kopii);
  ASSERT_EQ(cups.nastroj({"cupsdisable", front}), "");
  VznikUloh vznik(cups, front);
  ReleCups& rele = rele_pred_cups();
  std::string displej, okno;
  std::unique_ptr<Proces> drumvesta;
  ASSERT_NO_FATAL_FAILURE(spusti_tlac(displej, drumvesta, okno));

  ASSERT_TRUE(pockaj(120s, [&] { return cakajuce(cups, front) >= p.pred || !drumvesta->bezi(); }))
      << "no jobs waiting\n" << chyby();
  const auto drz = rele.zadrz(p.drz);
  ASSERT_TRUE(drz->pockaj(60s)) << "no request held\n" << chyby();
  // The host waits for the request held: the jobs are counted exactly, then cancelled.
  const auto pri_zruseni = cisla(cups.ulohy_ipp(front, "all"));
  if (p.zrusit) {
    cups.zrus(front, p.zrusit);
  } else {
    ASSERT_EQ(cups.nastroj({"cancel", "-a", front}), "");
  }
  const Cas zrusene_o = std::chrono::steady_clock::now();
  ASSERT_FALSE(pri_zruseni.empty());
  const int posledna = *pri_zruseni.rbegin();
  // The host looks at the batch's jobs at most once an interval, and at a job being sent as
  // seldom: let go an interval after the cancel, the request held meets a look that sees it
  // before its job's document goes on (when a piece of it is still to come) and before any
  // further job.
  std::this_thread::sleep_until(zrusene_o + std::max(INTERVAL_DAVKY, INTERVAL_DOZORU));
  drz->pusti();

  std::string text;
  const OznamTlace o = pockaj_na_oznam(displej, okno, *drumvesta, text);
  const auto pri_oznamu = cups.ulohy_ipp(front, "all");
  EXPECT_FALSE(o.odoslane_etikiet) << "a batch whose job was cancelled was reported as sent\n" << koniec_textu(text);
  ASSERT_EQ(o.kod, 1288) << "no notice of the cancelled job\n" << koniec_textu(text);
  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
  EXPECT_EQ(cisla(cups.ulohy_ipp(front, "all")), cisla(pri_oznamu)) << "a job was made after the notice";

  // Only what was under way at the cancel, and nothing later than the host's next look.
  std::size_t novych = 0;
  for (const auto& [id, kedy] : vznik.videne()) {
    if (id <= posledna) continue;
    ++novych;
    EXPECT_LE(kedy - zrusene_o, 1500ms)
        << "job " << id << " was made "
        << std::chrono::duration_cast<std::chrono::milliseconds>(kedy - zrusene_o).count() << " ms after the cancel";
  }
  EXPECT_EQ(novych, p.novych);
  EXPECT_EQ(rele.pocet(IPP_OP_CREATE_JOB), static_cast<std::size_t>(posledna) + p.novych) << "jobs the host asked for";

  // Every row is named once, the cancelled ones among them and those never sent last; none is
  // unknown, and none printed: the queue is paused, so every row that went still waits there.
  kazdy_riadok_raz(o, p.riadkov, text);
  zastavena_pri_riadku(o, text);
  EXPECT_TRUE(o.vytlacene.empty()) << koniec_textu(text);
  EXPECT_FALSE(o.zrusene.empty()) << koniec_textu(text);
  EXPECT_TRUE(o.nezname.empty()) << koniec_textu(text);
  if (!p.zrusit) {
    // Every job there at the cancel was cancelled: the rows that went are those of the jobs made
    // after it, and follow the cancelled ones.
    EXPECT_TRUE(od_jedna(o.zrusene)) << koniec_textu(text);
    EXPECT_EQ(o.odoslane.empty(), p.novych == 0) << koniec_textu(text);
    if (!o.odoslane.empty()) {
      EXPECT_LT(*o.zrusene.rbegin(), *o.odoslane.begin()) << "a row after the cancel named cancelled\n" << koniec_textu(text);
    }
  }

  // Through the driver a row is a job, and the private cupsd numbers them from 1: the rows named
  // cancelled are the jobs cancelled (but one whose document was still coming in, whose request
  // failed: when the host does not name it, it is named not sent), the rows named waiting the jobs
  // it still holds.
  if (p.profil.jazyk == "ovladac") {
    std::set<int> zrusene, drzane;
    for (const UlohaCups& u : pri_oznamu) (u.stav == IPP_JSTATE_CANCELED ? zrusene : drzane).insert(u.id);
    EXPECT_EQ(o.cakajuce, drzane) << koniec_textu(text);
    ASSERT_FALSE(zrusene.empty());
    const std::set<int> nemenovane = p.posledna_neposlana ? std::set{*zrusene.rbegin()} : std::set<int>{};
    std::set<int> menovane, neposlane = nemenovane;
    std::ranges::set_difference(zrusene, nemenovane, std::inserter(menovane, menovane.end()));
    for (int r = posledna + static_cast<int>(p.novych) + 1; r <= p.riadkov; ++r) neposlane.insert(r);
    EXPECT_EQ(o.zrusene, menovane) << koniec_textu(text);
    EXPECT_EQ(o.neposlane, neposlane) << koniec_textu(text);
  }

  // Resumed, the queue prints the rows named waiting and no cancelled one.
  ASSERT_EQ(cups.nastroj({"cupsenable", front}), "");
  ASSERT_TRUE(pockaj(60s, [&] { return cups.ulohy_ipp(front, "not-completed").empty(); }));
  EXPECT_EQ(etikety_zpl(cups, p.priecinok), o.odoslane.size() * p.kopii);
}

INSTANTIATE_TEST_SUITE_P(
    Fronta, ZrusenieVSpooleri,
    ::testing::Values(
        // Through the driver a job a row, small labels: many jobs a second. The next job is made
        // after the cancel: it waits, and the look before the following one stops the batch.
        Zrusenie{"VsetkyCezOvladac", {.tlaciaren = "Zebra", .dpi = 203, .jazyk = "ovladac"}, 50, 30, 200, "zebra", 40, 0,
                 {.operacia = IPP_OP_CREATE_JOB}, 1},
        // The next look after the cancel: no job is made after it.
        Zrusenie{"VsetkyCezOvladacPriPohlade", {.tlaciaren = "Zebra", .dpi = 203, .jazyk = "ovladac"}, 50, 30, 200,
                 "zebra", 40, 0, {.operacia = IPP_OP_GET_JOBS}, 0},
        // The cancel meets a job's document, 14 KB of raster, after its first 4 KiB: the rest fits the
        // socket's buffers, no look comes before the document's end, and cupsd takes the rest of a
        // cancelled job's document and answers it as any: the job is named cancelled.
        Zrusenie{"VsetkyCezOvladacVDokumente", {.tlaciaren = "Zebra", .dpi = 203, .jazyk = "ovladac"}, 50, 30, 200,
                 "zebra", 40, 0, {.operacia = IPP_OP_SEND_DOCUMENT, .bod = BodZadrzania::v_dokumente, .po_bajtoch = 4096},
                 0},
        // The same with 60 labels a row, a document of some 800 KB, far more than the socket's
        // buffers hold (some 200 KB): the host is still writing it when the cancel comes, and its
        // look before the next page stops it; its request fails.
        Zrusenie{"VsetkyCezOvladacPocasDokumentu", {.tlaciaren = "Zebra", .dpi = 203, .jazyk = "ovladac"}, 50, 30, 100,
                 "zebra", 4, 0, {.operacia = IPP_OP_SEND_DOCUMENT, .bod = BodZadrzania::v_dokumente, .po_bajtoch = 4096},
                 0, true, 60},
        // Raw, about 19 rows a job of some 4 MiB: a request takes a while.
        Zrusenie{"VsetkyRaw", {.tlaciaren = "surova", .dpi = 300}, 100, 60, 120, "surova", 2, 0,
                 {.operacia = IPP_OP_CREATE_JOB}, 1},
        // One job of many, long after it was closed.
        Zrusenie{"JednaCezOvladac", {.tlaciaren = "Zebra", .dpi = 203, .jazyk = "ovladac"}, 50, 30, 60, "zebra", 8, 5,
                 {.operacia = IPP_OP_GET_JOBS}, 0}),
    [](const auto& info) { return std::string(info.param.nazov); });

struct Zmazanie {
  const char* nazov;
  // The host's request held while the queue is deleted, and let go then.
  Zadrzanie drz;
  // Jobs made before the deletion whose documents were still coming: the host hears of the
  // deletion from its look after the document failed, and names their rows not sent.
  std::size_t neprevzatych;
};

void PrintTo(const Zmazanie& z, std::ostream* os) { *os << z.nazov; }

class ZmazanaFrontaVDavke : public TlacDavkaOkno, public ::testing::WithParamInterface<Zmazanie> {};

// A queue deleted while its jobs wait takes them along: no row was sent, none is known to print.
TEST_P(ZmazanaFrontaVDavke, NemenujeOdoslaneRiadky) {
  const Zmazanie& p = GetParam();
  const std::string front = "Mazana";
  ASSERT_EQ(cups.nastroj({"lpadmin", "-p", front, "-E", "-v",
                          "capture:" + (cups.priecinok() / "cups" / "vystup" / "mazana").string(), "-m",
                          "drv:///sample.drv/zebra.ppd"}),
            "");
  ASSERT_EQ(cups.nastroj({"cupsdisable", front}), "");
  constexpr int RIADKOV = 60;
  priprav({.tlaciaren = front, .dpi = 203, .jazyk = "ovladac"}, 50, 30, RIADKOV);
  ReleCups& rele = rele_pred_cups();
  std::string displej, okno;
  std::unique_ptr<Proces> drumvesta;
  ASSERT_NO_FATAL_FAILURE(spusti_tlac(displej, drumvesta, okno));

  ASSERT_TRUE(pockaj(120s, [&] { return cakajuce(cups, front) >= 8 || !drumvesta->bezi(); }))
      << "no jobs waiting\n" << chyby();
  const auto drz = rele.zadrz(p.drz);
  ASSERT_TRUE(drz->pockaj(60s)) << "no request held\n" << chyby();
  // The host waits for the request held: its jobs are counted exactly before they go.
  const std::size_t pred = cups.ulohy_ipp(front, "all").size();
  ASSERT_EQ(cups.nastroj({"lpadmin", "-x", front}), "");
  drz->pusti();

  std::string text;
  const OznamTlace o = pockaj_na_oznam(displej, okno, *drumvesta, text);
  EXPECT_FALSE(o.odoslane_etikiet) << koniec_textu(text);
  EXPECT_EQ(o.kod, 1030) << koniec_textu(text);
  EXPECT_TRUE(o.odoslane.empty()) << "rows named printed or waiting though their queue is gone\n" << koniec_textu(text);
  EXPECT_TRUE(o.zrusene.empty()) << koniec_textu(text);
  // A row a job: the jobs taken whole are not known to have printed, the rest were not sent.
  EXPECT_TRUE(od_jedna(o.nezname)) << koniec_textu(text);
  EXPECT_EQ(o.nezname.size(), pred - p.neprevzatych) << koniec_textu(text);
  EXPECT_EQ(rele.pocet(IPP_OP_CREATE_JOB), pred + (p.drz.operacia == IPP_OP_CREATE_JOB ? 1 : 0)) << "jobs the host asked for";
  kazdy_riadok_raz(o, RIADKOV, text);
  zastavena_pri_riadku(o, text);
  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
}

INSTANTIATE_TEST_SUITE_P(
    Poziadavka, ZmazanaFrontaVDavke,
    ::testing::Values(
        // The next job asked for of a queue deleted: refused, no job made.
        Zmazanie{"Uloha", {.operacia = IPP_OP_CREATE_JOB}, 0},
        // A job's document part-way when its queue goes: cupsd refuses the rest.
        Zmazanie{"Dokument", {.operacia = IPP_OP_SEND_DOCUMENT, .bod = BodZadrzania::v_dokumente, .po_bajtoch = 4096},
                 1}),
    [](const auto& info) { return std::string(info.param.nazov); });

// Closing while the batch is sent, then stopping: the job under way ends, no further one is made,
// and the dialog names exactly the rows that print, and the rest as not sent.
TEST_F(TlacDavkaOkno, ZatvorenieZastaviTlacAMenujeOdoslaneRiadky) {
  std::string displej, okno;
  std::unique_ptr<Proces> drumvesta;
  ASSERT_NO_FATAL_FAILURE(zatvor_pocas_tlace(displej, drumvesta, okno));

  // The focus starts on Keep printing; the stop is the next button.
  ASSERT_TRUE(klavesy(displej, okno, {"Tab", "Return"}, 150ms));
  std::string text;
  ASSERT_TRUE(pockaj_na_text(displej, okno, *drumvesta, "Tlač zastavená", text, 60s))
      << (drumvesta->bezi() ? "no dialog of the stop\n" + koniec_textu(text)
                            : "the window closed before it named the rows sent\n" + chyby());
  const auto pri_zastaveni = cisla(cups.ulohy_ipp("surova", "all"));
  const OznamTlace o = oznam_tlace(text);
  EXPECT_FALSE(text.contains("Tlač práve beží")) << koniec_textu(text);
  // A job was under way when the window was asked to close: at least its rows went.
  EXPECT_TRUE(od_jedna(o.odoslane)) << koniec_textu(text);
  EXPECT_LT(o.odoslane.size(), static_cast<std::size_t>(RIADKOV_RAW)) << "the batch was not stopped";
  EXPECT_TRUE(o.zrusene.empty() && o.nezname.empty()) << koniec_textu(text);
  EXPECT_FALSE(o.neposlane.empty()) << koniec_textu(text);
  kazdy_riadok_raz(o, RIADKOV_RAW, text);

  ASSERT_TRUE(klavesy(displej, okno, {"Return"}, 150ms));
  EXPECT_EQ(drumvesta->pockaj_na_koniec(30s), 0) << chyby();
  ASSERT_TRUE(pockaj(60s, [&] { return cups.ulohy_ipp("surova", "not-completed").empty(); }));
  EXPECT_EQ(etikety_zpl(cups, "surova"), o.odoslane.size());
  EXPECT_EQ(cisla(cups.ulohy_ipp("surova", "all")), pri_zastaveni) << "a job was made after the stop";
}

// Keep printing, the default: the window stays and the batch goes on to its end.
TEST_F(TlacDavkaOkno, ZatvorenieATlacitDalejDotlaciDavku) {
  std::string displej, okno;
  std::unique_ptr<Proces> drumvesta;
  ASSERT_NO_FATAL_FAILURE(zatvor_pocas_tlace(displej, drumvesta, okno));

  ASSERT_TRUE(klavesy(displej, okno, {"Return"}, 150ms));
  std::string text;
  const OznamTlace o = pockaj_na_oznam(displej, okno, *drumvesta, text);
  ASSERT_TRUE(drumvesta->bezi()) << "the window closed\n" << chyby();
  EXPECT_EQ(o.odoslane_etikiet, RIADKOV_RAW) << koniec_textu(text);
  EXPECT_TRUE(text.contains("(surova).")) << koniec_textu(text);
  EXPECT_FALSE(text.contains("Tlač práve beží")) << koniec_textu(text);
  EXPECT_FALSE(okno_s_titulom(displej, "Drumvesta").empty());
  ASSERT_TRUE(pockaj(60s, [&] { return cups.ulohy_ipp("surova", "not-completed").empty(); }));
  EXPECT_EQ(etikety_zpl(cups, "surova"), static_cast<std::size_t>(RIADKOV_RAW));
  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
}

}  // namespace
