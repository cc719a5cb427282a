// A raw batch in the real window under Xvfb, a job of it cancelled in the private cupsd while the
// batch is sent: the window stops with an error notice, names as sent only the rows of jobs that
// print, and sends nothing after the stop.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "e2e/cups_testovaci.h"
#include "e2e/okno.h"
#include "e2e/proces.h"
#include "e2e/tlac_okna.h"
#include "tlac/davky.h"
#include "tlac/dozor_ulohy.h"

namespace {

using namespace okno_test;

// 120 rows of one label of 100 × 60 mm at 300 dpi on the raw queue: about 210 KB of ZPL a label,
// so the batch goes as six raw jobs of about 19 rows each.
constexpr int RIADKOV = 120;

class TlacZrusenieOkno : public DavkaVOkne {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DavkaVOkne::SetUp());
    priprav({.dpi = 300}, 100, 60, RIADKOV);
  }
};

class ZrusenaTretia : public TlacZrusenieOkno, public ::testing::WithParamInterface<bool> {};

// The batch's third job cancelled in CUPS while the first two wait there: after its request
// ended, while the host's next request, its look at the batch's jobs, is held (the job was taken
// whole, and that look finds it cancelled); or while its document is held part-way (the host's
// look between two pieces of it finds it cancelled, and its request fails). The window stops with
// an error notice, names as sent only the rows of jobs that then print, and sends nothing after
// the stop.
TEST_P(ZrusenaTretia, ZastaviDavkuAMenujeLenVytlacene) {
  const bool po_prevzati = GetParam();
  constexpr int TRETIA = 3;
  ASSERT_EQ(cups.nastroj({"cupsdisable", "surova"}), "");
  ReleCups& rele = rele_pred_cups();
  const auto dokument = rele.zadrz(
      po_prevzati ? Zadrzanie{.operacia = IPP_OP_SEND_DOCUMENT, .bod = BodZadrzania::odpoved, .preskoc = TRETIA - 1}
                  : Zadrzanie{.operacia = IPP_OP_SEND_DOCUMENT,
                              .bod = BodZadrzania::v_dokumente,
                              .po_bajtoch = 64 << 10,
                              .preskoc = TRETIA - 1});
  std::string displej, okno;
  std::unique_ptr<Proces> drumvesta;
  ASSERT_NO_FATAL_FAILURE(spusti_tlac(displej, drumvesta, okno));
  ASSERT_TRUE(dokument->pockaj(120s)) << "the third job's document never came\n" << chyby();
  if (po_prevzati) {
    // Its answer held an interval: the host's look at the batch's jobs is due before its next job.
    const auto pohlad = rele.zadrz({.operacia = IPP_OP_GET_JOBS});
    std::this_thread::sleep_until(dokument->od() + INTERVAL_DAVKY);
    dokument->pusti();
    ASSERT_TRUE(pohlad->pockaj(60s)) << "no look after the third job\n" << chyby();
    cups.zrus("surova", TRETIA);
    pohlad->pusti();
  } else {
    // Let go an interval after the cancel: the host's look before its next piece sees it.
    cups.zrus("surova", TRETIA);
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + INTERVAL_DOZORU);
    dokument->pusti();
  }

  std::string text;
  const OznamTlace o = pockaj_na_oznam(displej, okno, *drumvesta, text, 120s);
  ASSERT_EQ(o.kod, 1288) << "the batch went on after its job was cancelled\n" << koniec_textu(text);
  kazdy_riadok_raz(o, RIADKOV, text);
  zastavena_pri_riadku(o, text);
  // The first two jobs' rows wait; the third's (as many as in each of them: the labels are
  // alike) are named cancelled when it was taken whole, else not sent with every later row.
  const int r = static_cast<int>(o.cakajuce.size());
  const int po_tretej = po_prevzati ? r + r / 2 : r;
  EXPECT_TRUE(od_jedna(o.cakajuce) && r % 2 == 0) << koniec_textu(text);
  EXPECT_TRUE(o.vytlacene.empty() && o.nezname.empty()) << koniec_textu(text);
  EXPECT_EQ(o.zrusene, riadky(r + 1, po_tretej)) << koniec_textu(text);
  EXPECT_EQ(o.neposlane, riadky(po_tretej + 1, RIADKOV)) << koniec_textu(text);

  // Nothing was made after the cancel: the newest job is the one cancelled; the others print, and
  // what prints is what the notice named sent.
  EXPECT_EQ(rele.pocet(IPP_OP_CREATE_JOB), static_cast<std::size_t>(TRETIA)) << "jobs the host asked for";
  ASSERT_EQ(cups.nastroj({"cupsenable", "surova"}), "");
  ASSERT_TRUE(pockaj(60s, [&] { return cups.ulohy_ipp("surova", "not-completed").empty(); }));
  std::map<int, ipp_jstate_t> stavy;
  for (const UlohaCups& u : cups.ulohy_ipp("surova", "all")) stavy[u.id] = u.stav;
  EXPECT_EQ(stavy, (std::map<int, ipp_jstate_t>{
                       {1, IPP_JSTATE_COMPLETED}, {2, IPP_JSTATE_COMPLETED}, {TRETIA, IPP_JSTATE_CANCELED}}));
  EXPECT_EQ(etikety_zpl(cups, "surova"), o.odoslane.size()) << "what printed is what the notice named sent";
  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
}

INSTANTIATE_TEST_SUITE_P(Zrusenie, ZrusenaTretia, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "PoPrevzati" : "VDokumente"); });

}  // namespace
