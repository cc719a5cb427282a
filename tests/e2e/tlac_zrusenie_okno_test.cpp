// A raw batch in the real window under Xvfb, its jobs cancelled in the private cupsd while they
// are sent: the window stops with an error notice, names as already sent only the rows of jobs
// that printed, and sends nothing after the stop.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/cups_testovaci.h"
#include "e2e/okno.h"
#include "e2e/proces.h"
#include "e2e/tlac_okna.h"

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

// Jobs cancelled in CUPS while their document is on its way: a job that short is sent whole
// before the sender's first look at it, so only the look after closing it can tell.
TEST_F(TlacZrusenieOkno, ZrusenaUlohaZastaviDavkuAMenujeLenVytlacene) {
  std::string displej, okno;
  std::unique_ptr<Proces> drumvesta;
  ASSERT_NO_FATAL_FAILURE(spusti_tlac(displej, drumvesta, okno));

  // A few jobs print first, so that the notice has rows to name; then every job whose document
  // is still coming in is cancelled, until the window has stopped.
  ASSERT_TRUE(pockaj(120s, [&] { return cups.ulohy("surova").size() >= 2 || !drumvesta->bezi(); }))
      << "no jobs printed\n" << chyby();
  std::atomic<bool> dost{false};
  std::set<int> zrusene;
  std::thread rusenie([&] {
    while (!dost) {
      for (const UlohaCups& u : cups.ulohy_ipp("surova", "not-completed"))
        if (u.stav == IPP_JSTATE_HELD && u.prichadza && zrusene.insert(u.id).second) cups.zrus("surova", u.id);
      std::this_thread::sleep_for(5ms);
    }
  });
  std::string text;
  OznamTlace o;
  const bool zastavena = pockaj(120s, [&] {
    text = text_stranky(displej, okno);
    o = oznam_tlace(text);
    return o.kod || o.odoslane_etikiet || !drumvesta->bezi();
  });
  dost = true;
  rusenie.join();
  ASSERT_TRUE(zastavena) << "no notice\n" << text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
  ASSERT_EQ(o.kod, 1288) << "the batch went on after its jobs were cancelled: " << zrusene.size() << " cancelled\n"
                         << text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
  // Every row named once, the rows never sent after those that went.
  kazdy_riadok_raz(o, RIADKOV, text);
  zastavena_pri_riadku(o, text);
  // The rows that went: printed, or still waiting as the queue prints; never a cancelled one.
  const std::set<int> menovane = o.odoslane;
  const std::string riadky = text.substr(text.size() > 600 ? text.size() - 600 : 0);

  // Every job left ends; what was captured is what printed: one label format a label.
  ASSERT_TRUE(pockaj(60s, [&] { return cups.ulohy_ipp("surova", "not-completed").empty(); }));
  const std::size_t etikiet = etikety_zpl(cups, "surova");
  EXPECT_EQ(menovane.size(), etikiet) << "rows named " << riadky;
  ASSERT_FALSE(menovane.empty());
  EXPECT_EQ(*menovane.begin(), 1);
  EXPECT_EQ(static_cast<std::size_t>(*menovane.rbegin()), menovane.size()) << "the rows named run from 1: " << riadky;

  // Nothing was sent after the stop: the newest job is one cancelled, every other one printed.
  const auto vsetky = cups.ulohy_ipp("surova", "all");
  ASSERT_FALSE(vsetky.empty());
  int najnovsia = 0;
  for (const UlohaCups& u : vsetky) najnovsia = std::max(najnovsia, u.id);
  EXPECT_TRUE(zrusene.contains(najnovsia)) << "job " << najnovsia << " was created after the stop";
  for (const UlohaCups& u : vsetky) {
    if (!zrusene.contains(u.id)) {
      EXPECT_EQ(u.stav, IPP_JSTATE_COMPLETED) << "job " << u.id;
    }
  }
  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
}

}  // namespace
