// What the notice says of each row once a batch in the real window has ended, against the private
// cupsd when CUPS does to the batch's jobs what it does in a shop: a printer that fails and aborts
// the jobs that wait for it, a queue deleted and made again under its name, a job history of 500
// jobs, cupsd killed. A row is named printed only when its job completed, waiting when CUPS still holds it, and
// not known when its job is gone though it was only ever seen waiting; every row is named once,
// those never sent too.
//
// Each case sets the moment itself: the printer is a gate (brana:) that prints, fails or holds
// each job on the test's word, and the program reaches cupsd through a relay that holds the
// request the test names until the test has done its part. What the notice says is then known
// row by row, on a quiet machine as on a loaded one.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/cups_testovaci.h"
#include "e2e/okno.h"
#include "e2e/proces.h"
#include "e2e/rele_cups.h"
#include "e2e/tlac_okna.h"
#include "platforma/spojenie_cups.h"
#include "tlac/davky.h"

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

class OsudRiadkovOkno : public DavkaVOkne {
 protected:
  // While a request is held the program waits for its answer, LIMIT_CUPS at most: what the test
  // waits for meanwhile must come well within that.
  static bool pockaj_pocas_drzania(const std::function<bool()>& podmienka) {
    return pockaj(LIMIT_CUPS - 2s, podmienka);
  }

  // Lets a held request go once the batch's look interval has passed since it was held. The
  // batch's last look was before that request went, so the look before its next row is then
  // due, however fast or slow the machine.
  static void pusti_po_intervale(ReleCups::Drzanie& d) {
    std::this_thread::sleep_until(d.od() + INTERVAL_DAVKY);
    d.pusti();
  }

  // Whether jobs od to po completed.
  bool vytlacene_ulohy(const std::string& front, int od, int po) const {
    for (int id = od; id <= po; ++id)
      if (cups.stav_ulohy(front, id) != IPP_JSTATE_COMPLETED) return false;
    return true;
  }
};

// What the failing printer did with the job it was printing: failed it before a label came out,
// or after.
struct ZlyhanieTlaciarne {
  const char* nazov;
  const char* slovo;     // the fourth job's word at the printer's gate
  std::set<int> neskor;  // rows that printed though the notice could not name them printed
};

void PrintTo(const ZlyhanieTlaciarne& z, std::ostream* os) { *os << z.nazov; }

class ZlyhanaTlaciaren : public OsudRiadkovOkno, public testing::WithParamInterface<ZlyhanieTlaciarne> {};

// The printer fails mid-batch and its queue aborts each job that fails: the batch stops at its
// first look after the abort, the jobs still waiting then are named waiting, never printed, and
// the rows after them not sent. What printed is exactly what the notice calls printed, but for a
// job the printer failed after its label came out: CUPS aborted it, and the notice names it so.
TEST_P(ZlyhanaTlaciaren, NevolaCakajuceVytlacenymi) {
  const ZlyhanieTlaciarne& p = GetParam();
  constexpr int RIADKOV = 300, ZADRZANA = 30;
  priprav({.tlaciaren = "Zebra", .dpi = 203, .jazyk = "ovladac"}, 50, 30, RIADKOV);
  // The printer passes three labels and fails the fourth; the fifth and later wait at its gate.
  ASSERT_EQ(cups.nastroj({"lpadmin", "-p", "Zebra", "-v", cups.brana("zebra"), "-o", "printer-error-policy=abort-job"}),
            "");
  for (int id : {1, 2, 3}) cups.povedz_brane("zebra", id, "vytlac");
  // The batch waits at its 30th job while the printer fails the fourth: no look can have seen the
  // abort before, and the look before the 31st row sees it.
  rele_pred_cups();
  const auto tridsiata = rele->zadrz({.operacia = IPP_OP_CREATE_JOB, .preskoc = ZADRZANA - 1});
  std::string displej, okno;
  std::unique_ptr<Proces> drumvesta;
  ASSERT_NO_FATAL_FAILURE(spusti_tlac(displej, drumvesta, okno));
  ASSERT_TRUE(tridsiata->pockaj(120s)) << "no job " << ZADRZANA << "\n" << chyby();
  cups.povedz_brane("zebra", 4, p.slovo);
  ASSERT_TRUE(pockaj_pocas_drzania([&] { return cups.stav_ulohy("Zebra", 4) == IPP_JSTATE_ABORTED; }))
      << "job 4 not aborted";
  pusti_po_intervale(*tridsiata);

  std::string text;
  const OznamTlace o = pockaj_na_oznam(displej, okno, *drumvesta, text, 120s);
  EXPECT_FALSE(o.odoslane_etikiet) << koniec_textu(text);
  ASSERT_EQ(o.kod, 1288) << "no stop for the aborted job\n" << koniec_textu(text);
  EXPECT_EQ(o.vytlacene, riadky(1, 3)) << koniec_textu(text);
  EXPECT_EQ(o.zrusene, std::set<int>{4}) << koniec_textu(text);
  EXPECT_EQ(o.cakajuce, riadky(5, ZADRZANA)) << koniec_textu(text);
  EXPECT_TRUE(o.nezname.empty()) << koniec_textu(text);
  EXPECT_EQ(o.neposlane, riadky(ZADRZANA + 1, RIADKOV)) << koniec_textu(text);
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

// How the batch meets the queue deleted and made again.
struct NovaFronta {
  const char* nazov;
  // A look of the batch falls between the deletion and the new queue: the batch stops there.
  // Otherwise the batch's next job goes to the new queue and the batch goes on in it.
  bool pohlad_medzi;
};

void PrintTo(const NovaFronta& n, std::ostream* os) { *os << n.nazov; }

class FrontaZnovaVytvorena : public OsudRiadkovOkno, public testing::WithParamInterface<NovaFronta> {};

// The queue is deleted and made again under the same name while its jobs wait, as an operator
// re-making a printer does: the jobs made before are gone with the old queue. The batch is never
// plainly "Sent": those rows are not known to have printed. A look that finds no queue stops the
// batch, the rows after it not sent; a batch that goes on in the new queue ends "sent, but not
// sure", and the rows of the new queue wait in it and print once it resumes.
TEST_P(FrontaZnovaVytvorena, NieJeOdoslane) {
  const NovaFronta& p = GetParam();
  const std::string zachyt = (cups.priecinok() / "cups" / "vystup" / "surova").string();
  // Raw, about 19 rows a job of some 4 MiB: thirteen jobs.
  constexpr int RIADKOV = 240;
  priprav({.tlaciaren = "surova", .dpi = 300}, 100, 60, RIADKOV);
  ASSERT_EQ(cups.nastroj({"cupsdisable", "surova"}), "");
  // Held before cupsd reads the request: the queue changes between the batch's jobs.
  rele_pred_cups();
  const auto tretia = rele->zadrz({.operacia = IPP_OP_CREATE_JOB, .preskoc = 2});
  std::string displej, okno;
  std::unique_ptr<Proces> drumvesta;
  ASSERT_NO_FATAL_FAILURE(spusti_tlac(displej, drumvesta, okno));
  ASSERT_TRUE(tretia->pockaj(120s)) << "no third job\n" << chyby();

  // The rows of the jobs made so far, read from their documents before the queue takes them along.
  const auto riadky_uloh = [&](int pocet) {
    std::size_t n = 0;
    for (int id = 1; id <= pocet; ++id) n += etikety_v_zpl(cups.dokument_v_spoole(id));
    return static_cast<int>(n);
  };
  int stare = 0;  // rows of the jobs gone with the old queue
  if (p.pohlad_medzi) {
    // The third job is made, and the look before the fourth is held while the queue is gone.
    const auto pohlad = rele->zadrz({.operacia = IPP_OP_GET_JOBS});
    pusti_po_intervale(*tretia);
    ASSERT_TRUE(pohlad->pockaj(120s)) << "no look\n" << chyby();
    stare = riadky_uloh(3);
    ASSERT_EQ(cups.nastroj({"lpadmin", "-x", "surova"}), "");
    pohlad->pusti();
  } else {
    stare = riadky_uloh(2);
    ASSERT_EQ(cups.nastroj({"lpadmin", "-x", "surova"}), "");
    ASSERT_EQ(cups.nastroj({"lpadmin", "-p", "surova", "-E", "-v", "capture:" + zachyt}), "");
    ASSERT_EQ(cups.nastroj({"cupsdisable", "surova"}), "");
    tretia->pusti();
  }
  ASSERT_GT(stare, 0);

  std::string text;
  const OznamTlace o = pockaj_na_oznam(displej, okno, *drumvesta, text, 120s);
  EXPECT_FALSE(o.odoslane_etikiet) << "a batch whose jobs vanished was reported as sent\n" << koniec_textu(text);
  EXPECT_TRUE(o.vytlacene.empty()) << "the queue never printed\n" << koniec_textu(text);
  EXPECT_TRUE(o.zrusene.empty()) << koniec_textu(text);
  EXPECT_EQ(o.nezname, riadky(1, stare)) << "every row of the jobs gone is named\n" << koniec_textu(text);
  if (p.pohlad_medzi) {
    EXPECT_EQ(o.kod, 1030) << koniec_textu(text);
    EXPECT_FALSE(o.neiste) << koniec_textu(text);
    EXPECT_TRUE(o.cakajuce.empty()) << koniec_textu(text);
    EXPECT_EQ(o.neposlane, riadky(stare + 1, RIADKOV)) << koniec_textu(text);
    // The queue made again once the batch ended: none of its rows is in it.
    ASSERT_EQ(cups.nastroj({"lpadmin", "-p", "surova", "-E", "-v", "capture:" + zachyt}), "");
  } else {
    EXPECT_FALSE(o.kod) << koniec_textu(text);
    EXPECT_TRUE(o.neiste) << koniec_textu(text);
    EXPECT_EQ(o.cakajuce, riadky(stare + 1, RIADKOV)) << koniec_textu(text);
    EXPECT_TRUE(o.neposlane.empty()) << koniec_textu(text);
  }
  kazdy_riadok_raz(o, RIADKOV, text);
  zastavena_pri_riadku(o, text);

  ASSERT_EQ(cups.nastroj({"cupsenable", "surova"}), "");
  ASSERT_TRUE(pockaj(120s, [&] { return cups.ulohy_ipp("surova", "not-completed").empty(); }));
  EXPECT_EQ(etikety_zpl(cups, "surova"), o.cakajuce.size()) << "the rows named waiting are what printed";
  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
}

INSTANTIATE_TEST_SUITE_P(Fronta, FrontaZnovaVytvorena,
                         testing::Values(NovaFronta{"PohladBezFronty", true}, NovaFronta{"DavkaVNovej", false}),
                         [](const auto& info) { return std::string(info.param.nazov); });

// How a batch longer than CUPS's history of 500 jobs ends.
struct KoniecHistorie {
  const char* nazov;
  // The operator cancels the queue's jobs past the history's end; without it CUPS refuses the job
  // that would make 500 of them active.
  bool zrusit;
  // The fourth job's word at the gate: none, it waits there; "vytlac-drz", its label comes out and
  // the job is still printing when it is cancelled.
  const char* stvrta;
  std::set<int> inak;  // rows that printed though named otherwise
};

void PrintTo(const KoniecHistorie& k, std::ostream* os) { *os << k.nazov; }

class HistoriaPiatichStovky : public OsudRiadkovOkno, public testing::WithParamInterface<KoniecHistorie> {};

// CUPS keeps 500 jobs by default and purges the oldest that ended: rows whose jobs a look saw
// completed stay printed after their records are gone, whether a late cancel stops the batch or
// CUPS refuses a job once 500 wait.
TEST_P(HistoriaPiatichStovky, NezabudneVytlacene) {
  const KoniecHistorie& p = GetParam();
  constexpr int RIADKOV = 650, HISTORIA = 500, PRESLO = 3;
  cups.zastav();
  ASSERT_EQ(cups.spusti("drumvesta-davka", "", HISTORIA), "");
  priprav({.tlaciaren = "Zebra", .dpi = 203, .jazyk = "ovladac"}, 50, 30, RIADKOV);
  // Three labels print; the fourth job and all later wait at the gate, so the jobs that ended are
  // exactly the first three, whatever CUPS's filters' speed.
  ASSERT_EQ(cups.nastroj({"lpadmin", "-p", "Zebra", "-v", cups.brana("zebra")}), "");
  for (int id = 1; id <= PRESLO; ++id) cups.povedz_brane("zebra", id, "vytlac");
  if (p.stvrta) cups.povedz_brane("zebra", PRESLO + 1, p.stvrta);
  // The 500th job, the last before CUPS purges: held until a look is due that sees the first
  // three completed.
  rele_pred_cups();
  const auto posledna_cela = rele->zadrz({.operacia = IPP_OP_CREATE_JOB, .preskoc = HISTORIA - 1});
  std::string displej, okno;
  std::unique_ptr<Proces> drumvesta;
  ASSERT_NO_FATAL_FAILURE(spusti_tlac(displej, drumvesta, okno));
  ASSERT_TRUE(posledna_cela->pockaj(180s)) << "too few jobs\n" << chyby();
  ASSERT_TRUE(pockaj_pocas_drzania([&] {
    return vytlacene_ulohy("Zebra", 1, PRESLO) && (!p.stvrta || cups.ulohy("zebra").contains(PRESLO + 1));
  })) << "the first labels did not print";

  // With the cancel the batch goes two jobs past the history, which purges the first two; the
  // look before its next row is held while the operator cancels the queue's jobs. Without it,
  // CUPS purges all three that ended and refuses the job after the 500 left waiting.
  const int poslane = p.zrusit ? HISTORIA + 2 : HISTORIA + PRESLO;
  if (p.zrusit) {
    const auto posledna = rele->zadrz({.operacia = IPP_OP_CREATE_JOB, .preskoc = poslane - HISTORIA - 1});
    pusti_po_intervale(*posledna_cela);
    ASSERT_TRUE(posledna->pockaj(60s)) << "no job " << poslane << "\n" << chyby();
    const auto pohlad = rele->zadrz({.operacia = IPP_OP_GET_JOBS});
    pusti_po_intervale(*posledna);
    ASSERT_TRUE(pohlad->pockaj(60s)) << "no look after job " << poslane << "\n" << chyby();
    ASSERT_EQ(cups.nastroj({"cancel", "-a", "Zebra"}), "");
    ASSERT_TRUE(pockaj_pocas_drzania([&] { return cups.ulohy_ipp("Zebra", "not-completed").empty(); }));
    pohlad->pusti();
  } else {
    pusti_po_intervale(*posledna_cela);
  }

  std::string text;
  const OznamTlace o = pockaj_na_oznam(displej, okno, *drumvesta, text, 120s);
  EXPECT_FALSE(o.odoslane_etikiet) << koniec_textu(text);
  ASSERT_EQ(o.kod, p.zrusit ? 1288 : 1028) << koniec_textu(text);
  EXPECT_EQ(o.vytlacene, riadky(1, PRESLO)) << "rows named otherwise though they printed\n" << koniec_textu(text);
  EXPECT_EQ(o.zrusene, p.zrusit ? riadky(PRESLO + 1, poslane) : std::set<int>{}) << koniec_textu(text);
  EXPECT_EQ(o.cakajuce, p.zrusit ? std::set<int>{} : riadky(PRESLO + 1, poslane)) << koniec_textu(text);
  EXPECT_TRUE(o.nezname.empty()) << "rows named not known though they printed\n" << koniec_textu(text);
  EXPECT_EQ(o.neposlane, riadky(poslane + 1, RIADKOV)) << koniec_textu(text);
  kazdy_riadok_raz(o, RIADKOV, text);
  zastavena_pri_riadku(o, text);

  if (!p.zrusit) {
    ASSERT_EQ(cups.nastroj({"cancel", "-a", "Zebra"}), "");
  }
  ASSERT_TRUE(pockaj(120s, [&] { return cups.ulohy_ipp("Zebra", "not-completed").empty(); }));
  const auto zostali = cups.ulohy_ipp("Zebra", "all");
  ASSERT_FALSE(zostali.empty());
  const int najstarsia = std::ranges::min(zostali, {}, &UlohaCups::id).id;
  EXPECT_GT(najstarsia, 1) << "CUPS purged nothing: the case is not reached";
  // CUPS kept the last 500 jobs: the rows of those it purged are among those named printed.
  EXPECT_EQ(najstarsia, poslane - HISTORIA + 1);
  const std::set<int> vytlacene = vytlacene_riadky(cups, "zebra");
  EXPECT_TRUE(rozdiel(o.vytlacene, vytlacene).empty()) << koniec_textu(text);
  // Only the job printing at the cancel may have printed and still be named cancelled: its label
  // came out before CUPS took the job for cancelled. It is the batch's first cancelled row, as
  // CUPS prints a queue's jobs in order.
  const std::set<int> inak = rozdiel(vytlacene, o.odoslane);
  EXPECT_EQ(inak, p.inak) << koniec_textu(text);
  EXPECT_TRUE(inak.empty() || (!o.zrusene.empty() && *inak.begin() == *o.zrusene.begin()))
      << "a row that printed named otherwise: " << testing::PrintToString(inak) << "\n" << koniec_textu(text);
  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
}

INSTANTIATE_TEST_SUITE_P(Historia, HistoriaPiatichStovky,
                         testing::Values(KoniecHistorie{"ZrusenieCakajucej", true, nullptr, {}},
                                         KoniecHistorie{"ZrusenieTlaciacej", true, "vytlac-drz", {4}},
                                         KoniecHistorie{"PrivelaAktivnych", false, nullptr, {}}),
                         [](const auto& info) { return std::string(info.param.nazov); });

// Where cupsd's death finds the batch.
struct SmrtServera {
  const char* nazov;
  // Under a job's document, cupsd holding part of it: that connection is lost. Otherwise while a
  // look's answer comes back: the look is lost, and the next job finds no server to connect to.
  bool v_dokumente;
};

void PrintTo(const SmrtServera& s, std::ostream* os) { *os << s.nazov; }

class ZabityServer : public OsudRiadkovOkno, public testing::WithParamInterface<SmrtServera> {};

// cupsd is killed mid-batch, as a crash or an operator's kill -9 does: the batch stops at the row
// under way, its reason names the server, lost under the request or out of reach when the next
// one connects, never an IPP success or an errno of 0; every row is named once, the rows never
// sent last, and nothing is called printed that did not print.
TEST_P(ZabityServer, ZastaviDavkuADovodMenujeServer) {
  const SmrtServera& p = GetParam();
  constexpr int RIADKOV = 300, PRESLO = 3, ZADRZANA = 20;
  priprav({.tlaciaren = "Zebra", .dpi = 203, .jazyk = "ovladac"}, 50, 30, RIADKOV);
  ASSERT_EQ(cups.nastroj({"lpadmin", "-p", "Zebra", "-v", cups.brana("zebra")}), "");
  for (int id = 1; id <= PRESLO; ++id) cups.povedz_brane("zebra", id, "vytlac");
  // The 20th job is held until the first three printed: the look before the next row sees them.
  rele_pred_cups();
  const auto dvadsiata = rele->zadrz({.operacia = IPP_OP_CREATE_JOB, .preskoc = ZADRZANA - 1});
  std::string displej, okno;
  std::unique_ptr<Proces> drumvesta;
  ASSERT_NO_FATAL_FAILURE(spusti_tlac(displej, drumvesta, okno));
  ASSERT_TRUE(dvadsiata->pockaj(120s)) << "no job " << ZADRZANA << "\n" << chyby();
  ASSERT_TRUE(pockaj_pocas_drzania([&] { return vytlacene_ulohy("Zebra", 1, PRESLO); }))
      << "the first labels did not print";

  // The request cupsd's death finds: the 21st job's document, part of it with cupsd; or the
  // answer to the look before the 22nd row, the 21st job made.
  std::shared_ptr<ReleCups::Drzanie> smrt;
  if (p.v_dokumente) {
    smrt = rele->zadrz(
        {.operacia = IPP_OP_SEND_DOCUMENT, .bod = BodZadrzania::v_dokumente, .po_bajtoch = 4096, .preskoc = 1});
    pusti_po_intervale(*dvadsiata);
  } else {
    const auto dalsia = rele->zadrz({.operacia = IPP_OP_CREATE_JOB});
    pusti_po_intervale(*dvadsiata);
    ASSERT_TRUE(dalsia->pockaj(60s)) << "no job " << ZADRZANA + 1 << "\n" << chyby();
    smrt = rele->zadrz({.operacia = IPP_OP_GET_JOBS, .bod = BodZadrzania::odpoved});
    pusti_po_intervale(*dalsia);
  }
  ASSERT_TRUE(smrt->pockaj(60s)) << chyby();
  const int pid = std::stoi(precitaj(cups.server().parent_path() / "cupsd.pid"));
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  // The program's next connection is refused, as at a dead cupsd's socket.
  const std::string server = rele->cesta().string();
  rele->zomri();
  // The job waiting at the gate outlives cupsd: it ends now.
  cups.povedz_brane("zebra", PRESLO + 1, "zlyhaj");

  std::string text;
  const OznamTlace o = pockaj_na_oznam(displej, okno, *drumvesta, text, 120s);
  EXPECT_FALSE(o.odoslane_etikiet) << koniec_textu(text);
  ASSERT_EQ(o.kod, 1282) << koniec_textu(text);
  EXPECT_TRUE(text.contains(p.v_dokumente ? "(chyba 1282: spojenie so serverom " + server + " sa prerušilo)"
                                          : "(chyba 1282: server-error-service-unavailable – " + server + ")"))
      << koniec_textu(text);
  for (const char* uspech : {"successful-ok", "Success)", "(chyba 0"}) EXPECT_FALSE(text.contains(uspech)) << koniec_textu(text);
  // A job completed once its backend wrote it whole: the rows named printed are those the last
  // look saw completed, and were captured. The job whose document was cut short may have been
  // made; the job after the lost look never was.
  EXPECT_EQ(o.vytlacene, riadky(1, PRESLO)) << koniec_textu(text);
  EXPECT_TRUE(rozdiel(o.vytlacene, vytlacene_riadky(cups, "zebra")).empty())
      << "rows named printed that never printed\n" << koniec_textu(text);
  EXPECT_TRUE(o.zrusene.empty()) << koniec_textu(text);
  const int posledna = ZADRZANA + 1;
  EXPECT_EQ(o.cakajuce, riadky(PRESLO + 1, p.v_dokumente ? posledna - 1 : posledna)) << koniec_textu(text);
  EXPECT_EQ(o.nezname, p.v_dokumente ? std::set<int>{posledna} : std::set<int>{}) << koniec_textu(text);
  EXPECT_EQ(o.neposlane, riadky(posledna + 1, RIADKOV)) << koniec_textu(text);
  kazdy_riadok_raz(o, RIADKOV, text);
  zastavena_pri_riadku(o, text);
  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
}

INSTANTIATE_TEST_SUITE_P(Server, ZabityServer,
                         testing::Values(SmrtServera{"VDokumente", true}, SmrtServera{"PoPohlade", false}),
                         [](const auto& info) { return std::string(info.param.nazov); });

}  // namespace
