// A queue deleted (lpadmin -x) while a print looks at it, between the look's
// requests: the reason is the queue's deletion whichever request saw it first,
// never a cancelled job.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "e2e/server_prerusenia.h"
#include "platforma/tlaciarne_cups.h"
#include "tlac/chyby_tlace.h"
#include "tlac/priecinok_testu.h"
#include "tlac/tlac.h"

namespace {

class ZmazanaFronta : public PriecinokTestu {};

TEST_F(ZmazanaFronta, PohladMenujeZmazanieKtorukolvekPoziadavkuStihne) {
  ::signal(SIGPIPE, SIG_IGN);  // as the program does: a write to a dropped connection fails, not kills
  using Hlasenia = std::vector<std::pair<int, bool>>;
  const struct {
    const char* popis;
    int operacia;  // the queue goes right after this request's answer (0: the job watch's first)
    std::function<std::string(Hlasenia&)> vykonaj;
    std::string ocakavane;  // N: the bytes the printer took
  } pripady[] = {
      // The job's look asks about the job and about its queue while the document comes.
      {"the job's look while its document is sent", 0,
       [](Hlasenia& pocute) {
         const std::vector<std::uint8_t> data(64 << 20, 'x');
         auto r = vytlac_surovo(*cups_tlaciarne(), "surova", "Drumvesta", data,
                                [&](int id, bool cela) { pocute.emplace_back(id, cela); });
         return r ? "vytlacene " + std::to_string(*r) : r.error();
       },
       "Tlačiareň prijala N z 67108864 bajtov (chyba 1030: fronta už neexistuje – The printer or class does not "
       "exist.)"},
      // The batch's look finds the queue by its name, then asks for its jobs.
      {"the batch's look", IPP_OP_GET_PRINTER_ATTRIBUTES,
       [](Hlasenia&) {
         auto s = cups_tlaciarne()->stavy_uloh("surova", ServerPrerusenia::ID_ULOHY, true);
         return s ? std::string("stavy bez chyby") : s_kodom("Pohľad", s.error());
       },
       "Pohľad (chyba 1030: fronta už neexistuje – The printer or class does not exist.)"},
  };
  for (std::size_t i = 0; i < std::size(pripady); ++i) {
    const auto& p = pripady[i];
    SCOPED_TRACE(p.popis);
    const std::filesystem::path socket = priecinok_ / ("s" + std::to_string(i) + ".sock");
    ServerPrerusenia server(socket, Bod::zmazanie_fronty, p.operacia);
    ASSERT_TRUE(server.bezi());
    cupsSetServer(socket.c_str());
    Hlasenia pocute;
    const std::string vysledok = p.vykonaj(pocute);
    EXPECT_TRUE(server.zmazana()) << "the queue was never deleted";
    EXPECT_EQ(std::regex_replace(vysledok, std::regex("prijala [0-9]+ z"), "prijala N z"), p.ocakavane);
    if (std::smatch m; std::regex_search(vysledok, m, std::regex("prijala ([0-9]+) z"))) {
      // The look stops the document between two writes, none of them cut short, and the server
      // reads to the end of what came: the bytes it read are the bytes the program wrote.
      const auto d = server.dokument(std::chrono::seconds(10));
      ASSERT_TRUE(d) << "the server read no document";
      EXPECT_EQ(std::stoull(m[1]), d->bajty);
      EXPECT_GT(d->bajty, 0u);
    }
    // Gone with its queue: no job is left that might still print.
    EXPECT_EQ(pocute, Hlasenia{});
  }
  cupsSetServer(nullptr);
}

}  // namespace
