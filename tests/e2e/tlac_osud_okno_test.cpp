// What the notice says of each row once a batch in the real window has ended, against the private
// cupsd when CUPS does to the batch's jobs what it does in a shop: a printer that fails and aborts
// the jobs that wait for it, a queue deleted and made again under its name, a job history of 500
// jobs, cupsd killed. A row is named printed only when its job completed, waiting when CUPS still holds it, and
// not known when its job is gone though it was only ever seen waiting; every row is named once,
// those never sent too.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "e2e/cups_testovaci.h"
#include "e2e/okno.h"
#include "e2e/proces.h"
#include "e2e/tlac_okna.h"

namespace {

using namespace okno_test;

// Through the driver a row is a job, and each test's cupsd numbers its jobs from 1: the job
// captured as uloha-N printed row N.
std::set<int> vytlacene_riadky(const CupsTestovaci& cups, const std::string& priecinok) {
  std::set<int> r;
  for (const auto& [id, cesta] : cups.ulohy(priecinok)) r.insert(id);
  return r;
}

std::set<int> rozdiel(const std::set<int>& a, const std::set<int>& b) {
  std::set<int> r;
  std::ranges::set_difference(a, b, std::inserter(r, r.end()));
  return r;
}

class OsudRiadkovOkno : public DavkaVOkne {};

// What the failing printer did with the job it was printing: failed it before a label came out,
// or after.
struct ZlyhanieTlaciarne {
  const char* nazov;
  const char* slovo;     // the fourth job's word at the printer's gate
  std::set<int> neskor;  // rows that printed though the notice could not name them printed
};

void PrintTo(const ZlyhanieTlaciarne& z, std::ostream* os) { *os << z.nazov; }

class ZlyhanaTlaciaren : public OsudRiadkovOkno, public testing::WithParamInterface<ZlyhanieTlaciarne> {};

// The printer fails mid-batch and its queue aborts each job that fails: the batch stops at the
// first abort, and the jobs still waiting at the last look are named waiting, never printed. What
// printed is exactly what the notice calls printed, but for a job the printer failed after its
// label came out: CUPS aborted it, and the notice names it so.
TEST_P(ZlyhanaTlaciaren, NevolaCakajuceVytlacenymi) {
  const ZlyhanieTlaciarne& p = GetParam();
  constexpr int RIADKOV = 300;
  priprav({.tlaciaren = "Zebra", .dpi = 203, .jazyk = "ovladac"}, 50, 30, RIADKOV);
  // The printer passes three labels and fails the fourth; the fifth and later wait at its gate.
  ASSERT_EQ(cups.nastroj({"lpadmin", "-p", "Zebra", "-v", cups.brana("zebra"), "-o", "printer-error-policy=abort-job"}),
            "");
  for (int id : {1, 2, 3}) cups.povedz_brane("zebra", id, "vytlac");
  cups.povedz_brane("zebra", 4, p.slovo);
  std::string displej, okno;
  std::unique_ptr<Proces> drumvesta;
  ASSERT_NO_FATAL_FAILURE(spusti_tlac(displej, drumvesta, okno));

  std::string text;
  const OznamTlace o = pockaj_na_oznam(displej, okno, *drumvesta, text, 120s);
  EXPECT_FALSE(o.odoslane_etikiet) << koniec_textu(text);
  ASSERT_EQ(o.kod, 1288) << "no stop for the aborted job\n" << koniec_textu(text);
  EXPECT_EQ(o.vytlacene, (std::set<int>{1, 2, 3})) << koniec_textu(text);
  EXPECT_EQ(o.zrusene, std::set<int>{4}) << koniec_textu(text);
  EXPECT_TRUE(o.nezname.empty()) << koniec_textu(text);
  kazdy_riadok_raz(o, RIADKOV, text);
  zastavena_pri_riadku(o, text);

  // Every job left ends, cancelled here at the gate: only the failed job can have printed beside
  // the rows named printed, and it is named aborted.
  ASSERT_EQ(cups.nastroj({"cancel", "-a", "Zebra"}), "");
  ASSERT_TRUE(pockaj(120s, [&] { return cups.ulohy_ipp("Zebra", "not-completed").empty(); }));
  const std::set<int> vytlacene = vytlacene_riadky(cups, "zebra");
  EXPECT_TRUE(rozdiel(o.vytlacene, vytlacene).empty()) << "rows named printed that never printed\n" << koniec_textu(text);
  const std::set<int> neskor = rozdiel(vytlacene, o.vytlacene);
  EXPECT_EQ(neskor, p.neskor) << koniec_textu(text);
  EXPECT_TRUE(rozdiel(neskor, o.zrusene).empty()) << koniec_textu(text);
  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
}

INSTANTIATE_TEST_SUITE_P(Tlaciaren, ZlyhanaTlaciaren,
                         testing::Values(ZlyhanieTlaciarne{"PredEtiketou", "zlyhaj", {}},
                                         ZlyhanieTlaciarne{"PoEtikete", "vytlac-zlyhaj", {4}}),
                         [](const auto& info) { return std::string(info.param.nazov); });

// The queue is deleted and made again under the same name while its jobs wait, as an operator
// re-making a printer does: the jobs made before are gone with the old queue. The batch is never
// plainly "Sent": those rows are not known to have printed, and the rows of the new queue wait
// in it and print once it resumes.
TEST_F(OsudRiadkovOkno, FrontaZnovaVytvorenaNieJeOdoslane) {
  const std::string zachyt = (cups.priecinok() / "cups" / "vystup" / "surova").string();
  constexpr int RIADKOV = 240;
  priprav({.tlaciaren = "surova", .dpi = 300}, 100, 60, RIADKOV);
  ASSERT_EQ(cups.nastroj({"cupsdisable", "surova"}), "");
  std::string displej, okno;
  std::unique_ptr<Proces> drumvesta;
  ASSERT_NO_FATAL_FAILURE(spusti_tlac(displej, drumvesta, okno));
  ASSERT_TRUE(pockaj(120s, [&] { return cakajuce(cups, "surova") >= 3 || !drumvesta->bezi(); }))
      << "no jobs waiting\n" << chyby();
  const std::size_t pred = cups.ulohy_ipp("surova", "all").size();
  ASSERT_EQ(cups.nastroj({"lpadmin", "-x", "surova"}), "");
  ASSERT_EQ(cups.nastroj({"lpadmin", "-p", "surova", "-E", "-v", "capture:" + zachyt}), "");
  ASSERT_EQ(cups.nastroj({"cupsdisable", "surova"}), "");

  std::string text;
  const OznamTlace o = pockaj_na_oznam(displej, okno, *drumvesta, text, 120s);
  EXPECT_FALSE(o.odoslane_etikiet) << "a batch whose jobs vanished was reported as sent\n" << koniec_textu(text);
  EXPECT_TRUE(o.kod || o.neiste) << koniec_textu(text);
  EXPECT_TRUE(o.vytlacene.empty()) << "the queue never printed\n" << koniec_textu(text);
  EXPECT_TRUE(od_jedna(o.nezname)) << koniec_textu(text);
  EXPECT_GE(o.nezname.size(), pred) << "every row of the jobs gone is named\n" << koniec_textu(text);
  kazdy_riadok_raz(o, RIADKOV, text);
  zastavena_pri_riadku(o, text);

  ASSERT_EQ(cups.nastroj({"cupsenable", "surova"}), "");
  ASSERT_TRUE(pockaj(120s, [&] { return cups.ulohy_ipp("surova", "not-completed").empty(); }));
  EXPECT_EQ(etikety_zpl(cups, "surova"), o.cakajuce.size()) << "the rows named waiting are what printed";
  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
}

// CUPS keeps 500 jobs by default and purges the oldest that ended: rows whose jobs a look saw
// completed stay printed after their records are gone, when a late cancel stops the batch.
TEST_F(OsudRiadkovOkno, HistoriaPiatichStovkyNezabudneVytlacene) {
  constexpr int RIADKOV = 650;
  cups.zastav();
  ASSERT_EQ(cups.spusti("drumvesta-davka", "", 500), "");
  priprav({.tlaciaren = "Zebra", .dpi = 203, .jazyk = "ovladac"}, 50, 30, RIADKOV);
  std::string displej, okno;
  std::unique_ptr<Proces> drumvesta;
  ASSERT_NO_FATAL_FAILURE(spusti_tlac(displej, drumvesta, okno));
  // The newest job once more than the history keeps were made; the oldest have been purged.
  const auto najnovsia = [&] {
    const auto ulohy = cups.ulohy_ipp("Zebra", "all");
    return ulohy.empty() ? 0 : std::ranges::max(ulohy, {}, &UlohaCups::id).id;
  };
  ASSERT_TRUE(pockaj(180s, [&] { return najnovsia() >= 560 || !drumvesta->bezi(); })) << "too few jobs\n" << chyby();
  ASSERT_EQ(cups.nastroj({"cancel", "-a", "Zebra"}), "");

  std::string text;
  const OznamTlace o = pockaj_na_oznam(displej, okno, *drumvesta, text, 120s);
  EXPECT_FALSE(o.odoslane_etikiet) << koniec_textu(text);
  // The cancel stops the batch (1288); on a loaded machine CUPS's filters can fall so far behind
  // that it refuses a job first, its 500 jobs all still to print ("Too many active jobs", 1028).
  ASSERT_TRUE(o.kod == 1288 || o.kod == 1028) << koniec_textu(text);
  EXPECT_TRUE(o.nezname.empty()) << "rows named not known though they printed\n" << koniec_textu(text);
  kazdy_riadok_raz(o, RIADKOV, text);
  zastavena_pri_riadku(o, text);

  ASSERT_TRUE(pockaj(120s, [&] { return cups.ulohy_ipp("Zebra", "not-completed").empty(); }));
  const auto zostali = cups.ulohy_ipp("Zebra", "all");
  ASSERT_FALSE(zostali.empty());
  const int najstarsia = std::ranges::min(zostali, {}, &UlohaCups::id).id;
  EXPECT_GT(najstarsia, 1) << "CUPS purged nothing: the case is not reached";
  const std::set<int> vytlacene = vytlacene_riadky(cups, "zebra");
  EXPECT_TRUE(rozdiel(o.vytlacene, vytlacene).empty()) << koniec_textu(text);
  // Only the job printing at the cancel may have printed and still be named cancelled: its
  // backend had delivered the label when CUPS took the job for cancelled. It is the batch's first
  // cancelled row, as CUPS prints a queue's jobs in order.
  const std::set<int> inak = rozdiel(vytlacene, o.odoslane);
  EXPECT_TRUE(inak.empty() || (inak.size() == 1 && !o.zrusene.empty() && *inak.begin() == *o.zrusene.begin()))
      << "a row that printed named otherwise: " << testing::PrintToString(inak) << "\n" << koniec_textu(text);
  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
}

// cupsd is killed mid-batch, as a crash or an operator's kill -9 does: the batch stops at the row
// under way, its reason names the server, lost under the request or out of reach when the next
// one connects, never an IPP success or an errno of 0; every row is named once, the rows never
// sent last, and nothing is called printed that did not print.
TEST_F(OsudRiadkovOkno, ZabityServerZastaviDavkuADovodMenujeServer) {
  constexpr int RIADKOV = 300;
  priprav({.tlaciaren = "Zebra", .dpi = 203, .jazyk = "ovladac"}, 50, 30, RIADKOV);
  std::string displej, okno;
  std::unique_ptr<Proces> drumvesta;
  ASSERT_NO_FATAL_FAILURE(spusti_tlac(displej, drumvesta, okno));
  ASSERT_TRUE(pockaj(120s, [&] { return cups.ulohy("zebra").size() >= 20 || !drumvesta->bezi(); }))
      << "nothing printed\n" << chyby();
  const std::string server = cups.server().string();
  const int pid = std::stoi(precitaj(cups.server().parent_path() / "cupsd.pid"));
  ASSERT_EQ(::kill(pid, SIGKILL), 0);

  std::string text;
  const OznamTlace o = pockaj_na_oznam(displej, okno, *drumvesta, text, 120s);
  EXPECT_FALSE(o.odoslane_etikiet) << koniec_textu(text);
  ASSERT_EQ(o.kod, 1282) << koniec_textu(text);
  EXPECT_TRUE(text.contains("(chyba 1282: spojenie so serverom " + server + " sa prerušilo)") ||
              text.contains("(chyba 1282: server-error-service-unavailable – " + server + ")"))
      << koniec_textu(text);
  for (const char* uspech : {"successful-ok", "Success)", "(chyba 0"}) EXPECT_FALSE(text.contains(uspech)) << koniec_textu(text);
  EXPECT_FALSE(o.neposlane.empty()) << koniec_textu(text);
  kazdy_riadok_raz(o, RIADKOV, text);
  zastavena_pri_riadku(o, text);
  // A job completed once its backend wrote it whole: a row named printed was captured.
  EXPECT_TRUE(rozdiel(o.vytlacene, vytlacene_riadky(cups, "zebra")).empty())
      << "rows named printed that never printed\n" << koniec_textu(text);
  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
}

}  // namespace
