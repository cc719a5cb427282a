// The real executable: mode choice, the output line on standard output and in
// the log, the data folder beside a copied executable, a printer list or a
// test print with no server to ask, none that answers, or one whose connection
// ends under a request.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <thread>

#include "e2e/cups_testovaci.h"
#include "e2e/proces.h"
#include "e2e/server_prerusenia.h"
#include "e2e/tichy_server.h"
#include "e2e/unix_soket.h"
#include "platforma/spojenie_cups.h"

namespace fs = std::filesystem;

namespace {

class Spustenie : public ::testing::Test {
 protected:
  void SetUp() override {
    koren = fs::temp_directory_path() / ("drumvesta-spustenie-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(koren);
    fs::create_directories(koren / "program");
    fs::create_directories(koren / "domov");
    program = koren / "program" / "drumvesta";
    fs::copy_file(DRUMVESTA_PROGRAM, program);
    data = koren / "program" / "Tabrino-data";
  }
  void TearDown() override { fs::remove_all(koren); }

  // With `server` the program's CUPS server; else a socket that does not exist.
  VysledokProcesu spusti(std::vector<std::string> argumenty, std::optional<std::string> servis = std::nullopt,
                         std::optional<fs::path> server = std::nullopt) {
    argumenty.insert(argumenty.begin(), program.string());
    return spusti_proces(argumenty, {{"HOME", (koren / "domov").string()},
                                     {"XDG_DATA_HOME", std::nullopt},
                                     {"DISPLAY", std::nullopt},
                                     {"WAYLAND_DISPLAY", std::nullopt},
                                     {"CUPS_SERVER", server.value_or(koren / "ziadny-server.sock").string()},
                                     {"TABRINO_SERVIS", servis}});
  }

  fs::path koren, program, data;
};

// Runs a program whose standard output is a pipe whose reader is already closed, so its first
// write there fails with EPIPE, and whose SIGPIPE has the default action (death) whatever this
// process does with it: only the program's own handling keeps it alive. Its wait status, none when
// it did not end within the limit (it is killed then).
std::optional<int> spusti_bez_citatela(std::vector<std::string> argumenty, std::vector<std::string> prostredie) {
  int rura[2];
  if (::pipe2(rura, O_CLOEXEC) != 0) return std::nullopt;
  ::close(rura[0]);
  posix_spawn_file_actions_t akcie;
  posix_spawn_file_actions_init(&akcie);
  posix_spawn_file_actions_addopen(&akcie, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&akcie, rura[1], 1);
  posix_spawn_file_actions_addopen(&akcie, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t vlastnosti;
  posix_spawnattr_init(&vlastnosti);
  sigset_t predvolene, ziadne;
  sigemptyset(&predvolene);
  sigaddset(&predvolene, SIGPIPE);
  sigemptyset(&ziadne);
  posix_spawnattr_setsigdefault(&vlastnosti, &predvolene);
  posix_spawnattr_setsigmask(&vlastnosti, &ziadne);
  posix_spawnattr_setflags(&vlastnosti, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  const pid_t pid = spusti_s_akciami(std::move(argumenty), std::move(prostredie), akcie, &vlastnosti);
  posix_spawnattr_destroy(&vlastnosti);
  posix_spawn_file_actions_destroy(&akcie);
  ::close(rura[1]);
  if (pid < 0) return std::nullopt;
  int stav = 0;
  if (pockaj(std::chrono::seconds(60), [&] { return ::waitpid(pid, &stav, WNOHANG) == pid; })) return stav;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return std::nullopt;
}

TEST_F(Spustenie, RiadokIdeNaVystupAjDoLoguAPripajaSa) {
  const std::string chybajuci = (koren / "neexistuje.zpl").string();
  auto prvy = spusti({"--raw", chybajuci, "--tlaciaren", "Q"});
  EXPECT_EQ(prvy.kod, 1);
  ASSERT_EQ(prvy.vystup.rfind("CHYBA: ", 0), 0u) << prvy.vystup;
  EXPECT_EQ(std::count(prvy.vystup.begin(), prvy.vystup.end(), '\n'), 1);
  EXPECT_EQ(prvy.vystup.back(), '\n');
  EXPECT_EQ(precitaj(data / "tabrino-cli.log"), prvy.vystup) << "the log holds the same bytes";

  auto druhy = spusti({"--raw", chybajuci});
  EXPECT_EQ(druhy.kod, 1);
  EXPECT_EQ(precitaj(data / "tabrino-cli.log"), prvy.vystup + druhy.vystup) << "appended, never truncated";
}

TEST_F(Spustenie, VolbaRezimuSkutocnymProgramom) {
  const std::string subor = (koren / "neexistuje.png").string();
  const struct {
    const char* popis;
    std::vector<std::string> argumenty;
    std::optional<std::string> servis;
    const char* zaciatok_vystupu;  // nullptr: nothing on standard output
    bool okno;                     // window mode: fails here, there is no display
  } pripady[] = {
      {"png so servisom", {"--tlac-png", subor, "--raw", subor}, "1", "CHYBA: ", false},
      {"png bez servisu, raw", {"--tlac-png", subor, "--raw", subor}, "true", "CHYBA: ", false},
      {"png bez servisu", {"--tlac-png", subor}, std::nullopt, nullptr, true},
      {"raw posledne", {"--raw"}, std::nullopt, nullptr, true},
      // A value left out before another option: the missing-value error, never a file of that name.
      {"png pred inou volbou", {"--tlac-png", "--tlaciaren", "Zebra"}, "1", "CHYBA: chýba hodnota --tlac-png\n", false},
      {"raw pred inou volbou", {"--raw", "--tlaciaren", "Zebra"}, std::nullopt, "CHYBA: chýba hodnota --raw\n", false},
      {"png pred inou volbou bez servisu", {"--tlac-png", "--tlaciaren", "Zebra"}, std::nullopt, nullptr, true},
      {"rovna sa", {"--raw=" + subor}, std::nullopt, nullptr, true},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.popis);
    auto v = spusti(p.argumenty, p.servis);
    if (p.okno) {
      EXPECT_NE(v.kod, 0);
      EXPECT_NE(v.chyby.find("Drumvesta sa nepodarilo spustiť: "), std::string::npos) << v.chyby;
      EXPECT_EQ(v.vystup, "");
    } else {
      EXPECT_EQ(v.kod, 1);
      EXPECT_EQ(v.vystup.rfind(p.zaciatok_vystupu, 0), 0u) << v.vystup;
    }
  }
}

// A server with no queues lists nothing: no line, so no data folder either. No
// server to reach is no empty list: a CHYBA line with CUPS's code, on standard
// output and in the log, and exit code 1.
TEST_F(Spustenie, ZoznamTlaciarniBezServeraJeChyba) {
  CupsTestovaci cups;
  ASSERT_EQ(cups.spusti("drumvesta-bez-front"), "");
  for (const char* front : {"surova", "Zebra", "Čakáreň", "Zastavena"}) ASSERT_EQ(cups.nastroj({"lpadmin", "-x", front}), "");
  auto prazdny = spusti({"--zoznam-tlaciarni"}, std::nullopt, cups.server());
  cups.zastav();
  EXPECT_EQ(prazdny.kod, 0) << prazdny.chyby;
  EXPECT_EQ(prazdny.vystup, "");
  EXPECT_FALSE(fs::exists(data));
  EXPECT_FALSE(fs::exists(koren / "domov" / ".tabrino"));

  // A socket nobody listens on: a server that is down.
  const fs::path mrtvy = koren / "mrtvy.sock";
  {
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un adresa = adresa_unix(mrtvy);
    ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&adresa), sizeof adresa), 0);
    ::close(s);
  }
  std::string log;
  for (const fs::path& server : {koren / "ziadny-server.sock", mrtvy}) {
    auto v = spusti({"--zoznam-tlaciarni"}, std::nullopt, server);
    EXPECT_EQ(v.kod, 1) << server;
    EXPECT_EQ(v.vystup, "CHYBA: Zoznam tlačiarní sa nedá zistiť (chyba 1282: server-error-service-unavailable – " +
                            server.string() + ")\n");
    log += v.vystup;
    EXPECT_EQ(precitaj(data / "tabrino-cli.log"), log) << "the line is logged";
  }
}

// A server that never answers, or never takes the connection, holds neither
// the list nor a test print: each ends within its bound with the server's
// address and why, and nothing is reported as printed. The cases run at once,
// so the test takes one bound.
TEST_F(Spustenie, ServerBezOdpovedeZoznamATlac) {
  const fs::path tichy_socket = koren / "tichy.sock";
  TichyServer tichy(tichy_socket);
  ASSERT_TRUE(tichy.bezi());
  PlnyPort plny;
  ASSERT_NE(plny.port(), 0);
  const std::string raw = (koren / "etiketa.zpl").string();
  std::ofstream(raw) << "^XA^FDx^FS^XZ\n";
  const std::string png = (koren / "etiketa.png").string();
  {
    const std::vector<std::uint8_t> sive(8 * 8, 0);
    png_image obr{};
    obr.version = PNG_IMAGE_VERSION;
    obr.width = obr.height = 8;
    obr.format = PNG_FORMAT_GRAY;
    ASSERT_NE(png_image_write_to_file(&obr, png.c_str(), 0, sive.data(), 0, nullptr), 0);
  }
  const struct {
    const char* popis;
    std::vector<std::string> argumenty;
    std::optional<std::string> servis;
    std::string pred_dovodom;  // the line up to the code's words
  } pripady[] = {
      {"zoznam", {"--zoznam-tlaciarni"}, std::nullopt, "CHYBA: Zoznam tlačiarní sa nedá zistiť"},
      {"raw", {"--raw", raw, "--tlaciaren", "surova"}, std::nullopt, "CHYBA: Tlačiareň „surova“ sa nedá otvoriť"},
      {"png cez ovladac",
       {"--tlac-png", png, "--tlaciaren", "Zebra", "--sirka-mm", "20", "--vyska-mm", "10"},
       "1",
       "CHYBA: Tlačiareň „Zebra“ sa nedá otvoriť"},
  };
  const std::string servery[] = {tichy_socket.string(), "127.0.0.1:" + std::to_string(plny.port())};

  struct Beh {
    VysledokProcesu v;
    std::chrono::steady_clock::duration trvanie{};
  };
  std::vector<Beh> behy(std::size(pripady) * std::size(servery));
  {
    std::vector<std::jthread> vlakna;
    for (std::size_t p = 0; p < std::size(pripady); ++p)
      for (std::size_t s = 0; s < std::size(servery); ++s)
        vlakna.emplace_back([&, p, s, &beh = behy[p * std::size(servery) + s]] {
          const auto zaciatok = std::chrono::steady_clock::now();
          beh.v = spusti(pripady[p].argumenty, pripady[p].servis, servery[s]);
          beh.trvanie = std::chrono::steady_clock::now() - zaciatok;
        });
  }
  for (std::size_t p = 0; p < std::size(pripady); ++p)
    for (std::size_t s = 0; s < std::size(servery); ++s) {
      SCOPED_TRACE(std::string(pripady[p].popis) + " @ " + servery[s]);
      const Beh& beh = behy[p * std::size(servery) + s];
      EXPECT_EQ(beh.v.kod, 1) << beh.v.chyby;
      EXPECT_EQ(beh.v.vystup, pripady[p].pred_dovodom + " (chyba 1282: server " + servery[s] + " neodpovedal do " +
                                  std::to_string(LIMIT_CUPS.count()) + " s)\n");
      // One wait of the bound, its connection's second more and room for a loaded machine: never
      // the bound twice over, nor libcups's own minutes.
      EXPECT_LT(beh.trvanie, LIMIT_CUPS + std::chrono::seconds(8));
    }
  // Each connection was made (its program waited for the answer), but the server's thread may take
  // it from the queue later than the program ended.
  EXPECT_TRUE(pockaj(std::chrono::seconds(30), [&] { return tichy.prijate() >= static_cast<int>(std::size(pripady)); }))
      << "every program reached the silent server: " << tichy.prijate() << " connections";
}

TEST_F(Spustenie, ZatvorenyAleboPretrhnutyVystup) {
  const std::string chybajuci = (koren / "neexistuje.zpl").string();
  // Standard output closed: the log must not take descriptor 1 and get the line twice.
  auto zatvoreny = spusti_proces({"/bin/bash", "-c", "\"$0\" --raw \"$1\" 1>&-; echo \"kod=$?\" >&2",
                                  program.string(), chybajuci},
                                 {{"CUPS_SERVER", (koren / "ziadny.sock").string()}});
  EXPECT_NE(zatvoreny.chyby.find("kod=1"), std::string::npos) << zatvoreny.chyby;
  std::string log = precitaj(data / "tabrino-cli.log");
  EXPECT_EQ(log.rfind("CHYBA: ", 0), 0u);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;

  // A reader that went away before the program wrote: its line meets a pipe with no reader, yet
  // the program ends by itself with its own code (no SIGPIPE death) and the line reaches the log.
  const auto pretrhnuty = spusti_bez_citatela({program.string(), "--raw", chybajuci},
                                              prostredie_so_zmenami({{"CUPS_SERVER", (koren / "ziadny.sock").string()}}));
  ASSERT_TRUE(pretrhnuty) << "it did not end within the limit";
  EXPECT_FALSE(WIFSIGNALED(*pretrhnuty)) << "killed by signal " << WTERMSIG(*pretrhnuty);
  EXPECT_TRUE(WIFEXITED(*pretrhnuty) && WEXITSTATUS(*pretrhnuty) == 1) << "wait status " << *pretrhnuty;
  log = precitaj(data / "tabrino-cli.log");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
}

// The command-line modes start without the window's libraries: the program
// itself needs neither GTK nor WebKit (its window module carries them and is
// loaded only in window mode), and it is one file: the window tests run a
// lone copy of it.
TEST_F(Spustenie, PrikazovyRiadokBezKniznicOkna) {
  const VysledokProcesu b = spusti_proces({program.string()}, {{"LD_TRACE_LOADED_OBJECTS", "1"}});
  EXPECT_EQ(b.kod, 0) << b.chyby;
  EXPECT_NE(b.vystup.find("libcups.so"), std::string::npos) << b.vystup;
  for (const char* kniznica : {"libgtk", "libgdk", "libwebkit", "libjavascriptcore", "libsoup"})
    EXPECT_EQ(b.vystup.find(kniznica), std::string::npos) << kniznica << "\n" << b.vystup;
  std::size_t suborov = 0;
  for ([[maybe_unused]] const auto& s : fs::directory_iterator(koren / "program")) ++suborov;
  EXPECT_EQ(suborov, 1u) << "the program is the executable alone";
}

// A server whose connection ends under a request (killed mid-print): the list and a raw print
// name the lost connection and the server, never an IPP success or an errno of 0.
TEST_F(Spustenie, PreruseneSpojenieMenujeServer) {
  const std::string raw = (koren / "etiketa.zpl").string();
  std::ofstream(raw) << "^XA^FDx^FS^XZ\n";
  const struct {
    const char* popis;
    std::vector<std::string> argumenty;
    Bod bod;
    int operacia;
    std::string pred_dovodom;  // the line up to the code's words
  } pripady[] = {
      {"zoznam", {"--zoznam-tlaciarni"}, Bod::v_odpovedi, IPP_OP_CUPS_GET_PRINTERS, "CHYBA: Zoznam tlačiarní sa nedá zistiť"},
      {"raw, the job", {"--raw", raw, "--tlaciaren", "surova"}, Bod::pred_odpovedou, IPP_OP_CREATE_JOB,
       "CHYBA: RAW tlač sa nedala začať"},
      {"raw, its end", {"--raw", raw, "--tlaciaren", "surova"}, Bod::pred_odpovedou, IPP_OP_SEND_DOCUMENT,
       "CHYBA: Tlačiareň úlohu neprevzala"},
  };
  for (std::size_t i = 0; i < std::size(pripady); ++i) {
    const auto& p = pripady[i];
    SCOPED_TRACE(p.popis);
    const fs::path socket = koren / ("s" + std::to_string(i) + ".sock");
    ServerPrerusenia server(socket, p.bod, p.operacia);
    ASSERT_TRUE(server.bezi());
    const VysledokProcesu v = spusti(p.argumenty, std::nullopt, socket);
    EXPECT_EQ(v.kod, 1) << v.chyby;
    EXPECT_EQ(v.vystup, p.pred_dovodom + " (chyba 1282: spojenie so serverom " + socket.string() + " sa prerušilo)\n");
    EXPECT_TRUE(server.padol());
  }
}

}  // namespace
