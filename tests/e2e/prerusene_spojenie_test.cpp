// This machine's spooler adapter in the process against a server that drops
// the connection at each point of a request and is then gone, as a cupsd
// killed mid-print: every failure names the lost connection and the server,
// never an IPP success or an errno of 0, and a print whose job the server may
// have made hands that job on as not known, so its rows are not called unsent.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/server_prerusenia.h"
#include "platforma/tlaciarne_cups.h"
#include "tlac/tlac.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string s_dovodom(const KodSpoolera& k) { return std::to_string(k.kod) + ": " + k.dovod; }

TEST(PreruseneSpojenie, KazdyBodPoziadavkyMenujeStrateneSpojenieAServer) {
  ::signal(SIGPIPE, SIG_IGN);  // as the program does: a write to a dropped connection fails, not kills
  const fs::path priecinok = fs::temp_directory_path() / ("drumvesta-prerusene-" + std::to_string(::getpid()));
  fs::remove_all(priecinok);
  fs::create_directories(priecinok);

  using Hlasenia = std::vector<std::pair<int, bool>>;
  // A raw print of `dlzka` bytes through the adapter, as the window's batch makes it: its
  // result, and what the batch heard of its job.
  const auto tlac = [](std::size_t dlzka) {
    return [dlzka](Hlasenia& pocute) {
      const std::vector<std::uint8_t> data(dlzka, 'x');
      auto r = vytlac_surovo(*cups_tlaciarne(), "surova", "Drumvesta", data,
                             [&](int id, bool cela) { pocute.emplace_back(id, cela); });
      return r ? "vytlacene " + std::to_string(*r) : r.error();
    };
  };
  const struct {
    const char* popis;
    Bod bod;
    int operacia;
    std::function<std::string(Hlasenia&)> vykonaj;
    std::string ocakavane;  // {s}: the lost connection's words; N: the bytes the printer took
    Hlasenia pocute;
    std::size_t prijala_aspon = 0;  // N at least: what the server reads before its drop
  } pripady[] = {
      {"while connecting", Bod::pri_spojeni, 0, tlac(1000), "Tlačiareň „surova“ sa nedá otvoriť (chyba 1282: {s})", {}},
      {"the queue looked up", Bod::pred_odpovedou, IPP_OP_GET_PRINTER_ATTRIBUTES, tlac(1000),
       "Tlačiareň „surova“ sa nedá otvoriť (chyba 1282: {s})", {}},
      {"before the job's answer", Bod::pred_odpovedou, IPP_OP_CREATE_JOB, tlac(1000),
       "RAW tlač sa nedala začať (chyba 1282: {s})", {{0, false}}},
      {"mid-answer of the job", Bod::v_odpovedi, IPP_OP_CREATE_JOB, tlac(1000),
       "RAW tlač sa nedala začať (chyba 1282: {s})", {{0, false}}},
      {"mid-document", Bod::v_dokumente, IPP_OP_SEND_DOCUMENT, tlac(4 << 20),
       "Tlačiareň prijala N z 4194304 bajtov (chyba 1282: {s})", {{ServerPrerusenia::ID_ULOHY, false}}, 256 << 10},
      {"at the job's watch", Bod::pri_dozore, IPP_OP_SEND_DOCUMENT, tlac(64 << 20),
       "Tlačiareň prijala N z 67108864 bajtov (chyba 1282: {s})", {{ServerPrerusenia::ID_ULOHY, false}}},
      {"before the document's answer", Bod::pred_odpovedou, IPP_OP_SEND_DOCUMENT, tlac(1000),
       "Tlačiareň úlohu neprevzala (chyba 1282: {s})", {{ServerPrerusenia::ID_ULOHY, false}}},
      {"mid-answer of the document", Bod::v_odpovedi, IPP_OP_SEND_DOCUMENT, tlac(1000),
       "Tlačiareň úlohu neprevzala (chyba 1282: {s})", {{ServerPrerusenia::ID_ULOHY, false}}},
      {"the batch's look", Bod::pred_odpovedou, IPP_OP_GET_JOBS,
       [](Hlasenia&) {
         auto s = cups_tlaciarne()->stavy_uloh("surova", 1, true);
         return s ? std::string("stavy bez chyby") : s_dovodom(s.error());
       },
       "1282: {s}", {}},
      {"the printer list", Bod::v_odpovedi, IPP_OP_CUPS_GET_PRINTERS,
       [](Hlasenia&) {
         const FrontyTlaciarni f = cups_tlaciarne()->fronty();
         return f.chyba ? s_dovodom(*f.chyba) : "zoznam bez chyby";
       },
       "1282: {s}", {}},
  };

  struct Beh {
    std::string vysledok;
    Hlasenia pocute;
    bool padol = false;
    std::optional<ServerPrerusenia::Dokument> dokument;  // what the server read of it
  };
  std::vector<Beh> behy(std::size(pripady));
  {
    std::vector<std::jthread> vlakna;
    for (std::size_t i = 0; i < std::size(pripady); ++i)
      vlakna.emplace_back([&, i] {
        const fs::path socket = priecinok / ("s" + std::to_string(i) + ".sock");
        ServerPrerusenia server(socket, pripady[i].bod, pripady[i].operacia);
        if (!server.bezi()) return;
        cupsSetServer(socket.c_str());  // libcups keeps its server per thread
        behy[i].vysledok = pripady[i].vykonaj(behy[i].pocute);
        behy[i].padol = server.padol();
        if (pripady[i].ocakavane.contains("prijala N z")) behy[i].dokument = server.dokument(10s);
      });
  }
  for (std::size_t i = 0; i < std::size(pripady); ++i) {
    const auto& p = pripady[i];
    SCOPED_TRACE(p.popis);
    const std::string socket = (priecinok / ("s" + std::to_string(i) + ".sock")).string();
    const std::string stratene = "spojenie so serverom " + socket + " sa prerušilo";
    const std::string ocakavane = std::regex_replace(p.ocakavane, std::regex("\\{s\\}"), stratene);
    EXPECT_TRUE(behy[i].padol) << "the server never reached its drop point";
    EXPECT_EQ(std::regex_replace(behy[i].vysledok, std::regex("prijala [0-9]+ z"), "prijala N z"), ocakavane);
    EXPECT_EQ(behy[i].pocute, p.pocute);
    if (std::smatch m; std::regex_search(behy[i].vysledok, m, std::regex("prijala ([0-9]+) z"))) {
      // A chunk the server read to its end was a piece the program wrote whole; a piece written
      // whole went to the system, where the server read it or it still lay in the socket's buffers.
      const std::size_t prijala = std::stoul(m[1]);
      ASSERT_TRUE(behy[i].dokument) << "the server read no document";
      const auto& d = *behy[i].dokument;
      EXPECT_GE(prijala, std::max(d.v_celych_kusoch, p.prijala_aspon)) << "the server read " << d.bajty;
      EXPECT_LE(prijala, d.bajty + d.bufre) << "the server read " << d.bajty;
    }
  }
  fs::remove_all(priecinok);
}

}  // namespace
