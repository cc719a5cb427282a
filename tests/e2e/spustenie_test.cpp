// The real executable: mode choice, the output line on standard output and in
// the log, the data folder beside a copied executable, a printer list with no
// server to ask.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "e2e/cups_testovaci.h"
#include "e2e/proces.h"
#include "platforma/tlaciarne_cups.h"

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
    sockaddr_un adresa{};
    adresa.sun_family = AF_UNIX;
    std::strncpy(adresa.sun_path, mrtvy.c_str(), sizeof adresa.sun_path - 1);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&adresa), sizeof adresa), 0);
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

// A server that takes every connection on its socket and never answers: a
// thread accepts them and holds them open until the server goes.
class TichyServer {
 public:
  explicit TichyServer(const fs::path& cesta) {
    sockaddr_un adresa{};
    adresa.sun_family = AF_UNIX;
    std::strncpy(adresa.sun_path, cesta.c_str(), sizeof adresa.sun_path - 1);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&adresa), sizeof adresa) != 0 || ::listen(fd_, 16) != 0 ||
        ::pipe2(koniec_, O_CLOEXEC) != 0)
      return;
    vlakno_ = std::thread([this] {
      std::vector<int> spojenia;
      pollfd p[2] = {{fd_, POLLIN, 0}, {koniec_[0], POLLIN, 0}};
      while (p[1].revents == 0) {
        if (::poll(p, 2, -1) <= 0 || !(p[0].revents & POLLIN)) continue;
        if (const int s = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC); s >= 0) {
          spojenia.push_back(s);
          ++prijate_;
        }
      }
      for (const int s : spojenia) ::close(s);
    });
  }
  ~TichyServer() {
    if (vlakno_.joinable()) {
      [[maybe_unused]] const auto n = ::write(koniec_[1], "x", 1);
      vlakno_.join();
    }
    for (const int fd : {fd_, koniec_[0], koniec_[1]})
      if (fd >= 0) ::close(fd);
  }
  bool bezi() const { return vlakno_.joinable(); }
  int prijate() const { return prijate_; }

 private:
  int fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int koniec_[2] = {-1, -1};
  std::atomic<int> prijate_{0};
  std::thread vlakno_;
};

// A loopback port whose queue of connections is full: the kernel drops every
// further connection's first packet, so connecting never completes.
class PlnyPort {
 public:
  PlnyPort() {
    sockaddr_in adresa{};
    adresa.sin_family = AF_INET;
    adresa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t dlzka = sizeof adresa;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&adresa), dlzka) != 0 || ::listen(fd_, 0) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&adresa), &dlzka) != 0 ||
        ::connect(klient_, reinterpret_cast<sockaddr*>(&adresa), dlzka) != 0)
      return;
    port_ = ntohs(adresa.sin_port);
  }
  ~PlnyPort() {
    ::close(klient_);
    ::close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int klient_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);  // fills the queue, never accepted
  int port_ = 0;
};

// A server that never answers, or never takes the connection, does not hold
// the list: it ends within its bound with the server's address and why.
TEST_F(Spustenie, ZoznamTlaciarniServerBezOdpovede) {
  const fs::path tichy_socket = koren / "tichy.sock";
  TichyServer tichy(tichy_socket);
  ASSERT_TRUE(tichy.bezi());
  PlnyPort plny;
  ASSERT_NE(plny.port(), 0);
  const std::string plny_server = "127.0.0.1:" + std::to_string(plny.port());
  for (const std::string& server : {tichy_socket.string(), plny_server}) {
    SCOPED_TRACE(server);
    const auto zaciatok = std::chrono::steady_clock::now();
    const auto v = spusti({"--zoznam-tlaciarni"}, std::nullopt, server);
    const auto trvanie = std::chrono::steady_clock::now() - zaciatok;
    EXPECT_EQ(v.kod, 1) << v.chyby;
    EXPECT_EQ(v.vystup, "CHYBA: Zoznam tlačiarní sa nedá zistiť (chyba 1282: server " + server +
                            " neodpovedal do " + std::to_string(LIMIT_ZOZNAMU.count()) + " s)\n");
    EXPECT_LT(trvanie, LIMIT_ZOZNAMU + std::chrono::seconds(5));
  }
  EXPECT_GT(tichy.prijate(), 0) << "the program never reached the silent server";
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

  // A reader that went away: no SIGPIPE death, the line still reaches the log.
  auto pretrhnuty = spusti_proces(
      {"/bin/bash", "-c", "{ sleep 0.3; \"$0\" --raw \"$1\"; echo \"kod=$?\" >&2; } | true", program.string(), chybajuci},
      {{"CUPS_SERVER", (koren / "ziadny.sock").string()}});
  EXPECT_NE(pretrhnuty.chyby.find("kod=1"), std::string::npos) << pretrhnuty.chyby;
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

}  // namespace
