// The real window under a private Xvfb: the page served from the stored
// files calls the host through the bridge and shows the reply; the window as
// configured; closing it ends the program with 0; without a display window
// mode fails. And the shell itself, showing a page of the test's own: what
// a frame, a navigation and a bad message can reach.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <brotli/encode.h>

#include "e2e/okno_testovacie.h"
#include "e2e/proces.h"
#include "e2e/slucka.h"
#include "lib/kontext.h"
#include "platforma/okno.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class Okno : public ::testing::Test {
 protected:
  void SetUp() override {
    koren = fs::temp_directory_path() / ("drumvesta-okno-" + std::to_string(::getpid()));
    fs::remove_all(koren);
    for (const char* p : {"program", "domov", "beh"}) fs::create_directories(koren / p);
    fs::permissions(koren / "beh", fs::perms::owner_all, fs::perm_options::replace);
    // A copy of its own, so the data folder beside it is new.
    program = koren / "program" / "drumvesta";
    fs::copy_file(DRUMVESTA_PROGRAM, program);
    data = koren / "program" / "Tabrino-data";
  }
  void TearDown() override {
    xvfb.reset();
    fs::remove_all(koren);
  }

  std::string spusti_xvfb() {
    xvfb = std::make_unique<XvfbTestovaci>(koren / "xvfb");
    return xvfb->displej();
  }
  std::vector<std::string> prostredie_programu(std::optional<std::string> displej) { return prostredie_okna(koren, displej); }

  fs::path koren, program, data;
  std::unique_ptr<XvfbTestovaci> xvfb;
};

TEST_F(Okno, StrankaVolaHostitelaAZobraziOdpoved) {
  const std::string displej = spusti_xvfb();
  ASSERT_FALSE(displej.empty()) << precitaj(koren / "xvfb.err");

  Proces drumvesta({program.string()}, prostredie_programu(displej), koren / "drumvesta");
  ASSERT_TRUE(drumvesta.spusteny());
  auto chyby = [&] { return precitaj(koren / "drumvesta.err"); };

  // The page's start asks for the data folder: only that call chooses and
  // creates it in window mode.
  ASSERT_TRUE(pockaj(60s, [&] { return fs::is_directory(data) || !drumvesta.bezi(); }));
  ASSERT_TRUE(drumvesta.bezi()) << chyby();
  ASSERT_TRUE(fs::is_directory(data));

  std::string okno;
  ASSERT_TRUE(pockaj(20s, [&] { return !(okno = najdi_okno(displej, "Drumvesta")).empty(); })) << chyby();

  // The window as configured: inner size, centred on the 1600 × 1000 screen,
  // its minimum, its class and an icon drawn from ikona.svg.
  auto info = nastroj({"/usr/bin/xwininfo", "-id", okno}, displej).vystup;
  EXPECT_NE(info.find("Width: 1380\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Height: 880\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Absolute upper-left X:  110\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Absolute upper-left Y:  60\n"), std::string::npos) << info;
  auto vlastnosti =
      nastroj({"/usr/bin/xprop", "-len", "1000000", "-id", okno, "WM_NORMAL_HINTS", "WM_CLASS", "_NET_WM_ICON"}, displej).vystup;
  EXPECT_NE(vlastnosti.find("program specified minimum size: 1100 by 680"), std::string::npos) << vlastnosti;
  EXPECT_NE(vlastnosti.find("\"sk.belmik.tabrino\""), std::string::npos) << vlastnosti;
  EXPECT_NE(vlastnosti.find("Icon (16 x 16)"), std::string::npos);
  EXPECT_NE(vlastnosti.find("Icon (256 x 256)"), std::string::npos);

  // The reply came back. While the page's start shows the path the host
  // answered, its text is read the way a user would copy it; once the start
  // goes on to the first-run samples, their files in `sablony` prove the same
  // (they are saved only after the data folder's, the settings' and the
  // template list's replies came back).
  const std::string ocakavany = "Drumvesta\n" + data.string();
  std::string text;
  auto ulozene_sablony = [&] {
    std::error_code ec;
    for (const auto& s : fs::directory_iterator(data / "sablony", ec))
      if (s.path().extension() == ".json") return true;
    return false;
  };
  const bool odpoved = pockaj(30s, [&] {
    if (ulozene_sablony()) return true;
    nastroj({"/usr/bin/xdotool", "windowfocus", "--sync", okno, "key", "ctrl+a", "key", "ctrl+c"}, displej);
    text = nastroj({"/usr/bin/xclip", "-o", "-selection", "clipboard"}, displej).vystup;
    return text == ocakavany;
  });
  EXPECT_TRUE(odpoved) << "page text: " << text << "\nexpected: " << ocakavany;

  ASSERT_TRUE(zatvor_okno(displej, std::stoul(okno)));
  EXPECT_EQ(drumvesta.pockaj_na_koniec(30s), 0) << chyby();
}

TEST_F(Okno, BezDisplejaSkonciSChybou) {
  Proces drumvesta({program.string()}, prostredie_programu(std::nullopt), koren / "drumvesta");
  ASSERT_TRUE(drumvesta.spusteny());
  const int kod = drumvesta.pockaj_na_koniec(60s);
  EXPECT_NE(kod, 0);
  EXPECT_NE(kod, -1) << "ended by itself";
  EXPECT_EQ(precitaj(koren / "drumvesta.err"),
            "Drumvesta sa nepodarilo spustiť: nepodarilo sa pripojiť k displeju\n");
  EXPECT_EQ(precitaj(koren / "drumvesta.out"), "");
  EXPECT_FALSE(fs::exists(data));
}

// A page elsewhere, on loopback: where a navigation would get to if the shell
// let it. The listening socket is made before the fork, its thread after.
class CudziaStranka {
 public:
  CudziaStranka() {
    std::uint16_t port = 0;
    fd_ = pocuvaj_na_slucke(port);
    if (fd_ < 0) return;
    adresa_ = "http://127.0.0.1:" + std::to_string(port) + "/";
  }
  ~CudziaStranka() {
    if (vlakno_.joinable()) {
      vlakno_.request_stop();
      vlakno_.join();
    }
    ::close(fd_);
  }
  const std::string& adresa() const { return adresa_; }
  int ziadosti() const { return ziadosti_; }
  void obsluhuj() {
    vlakno_ = std::jthread([this](std::stop_token stop) {
      constexpr std::string_view ODPOVED =
          "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<title>cudzia</title><script>"
          "webkit.messageHandlers.drumvesta.postMessage(JSON.stringify("
          "{znacka: '', prikaz: 'zapis', argumenty: {riadok: 'z cudzej'}}))</script>";
      while (!stop.stop_requested()) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const int spojenie = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (spojenie < 0) continue;
        ++ziadosti_;
        char buf[4096];
        [[maybe_unused]] auto precitane = ::read(spojenie, buf, sizeof buf);
        [[maybe_unused]] auto zapisane = ::write(spojenie, ODPOVED.data(), ODPOVED.size());
        ::close(spojenie);
      }
    });
  }

 private:
  int fd_ = -1;
  std::string adresa_;
  std::atomic<int> ziadosti_ = 0;
  std::jthread vlakno_;
};

// A page of the test's own in the real shell. Each line it gets through to
// the handler is written to a pipe; the handler answers "ok". The page tries
// what no page may do: call from a frame without the command object, leave
// for another address, send text that is not JSON.
constexpr std::string_view STRANKA_SKUSKY = R"(<!DOCTYPE html>
<meta charset="utf-8"><title>Drumvesta</title>
<script>
const zapis = (riadok) => __DRUMVESTA__.invoke("zapis", { riadok });
const text = (e) => (typeof e === "string" ? "text " + e : "objekt " + e);
onload = async () => {
  await zapis("start " + (await zapis("x")));
  await __DRUMVESTA__.invoke("neznamy", {}).catch((e) => zapis("neznamy: " + text(e)));
  await __DRUMVESTA__.invoke("zapis", { riadok: "\ud800" }).catch((e) => zapis("surogat: " + text(e).split(":")[0]));
  const ramec = document.createElement("iframe");
  const z_ramca = new Promise((ok) => (onmessage = (m) => ok(m.data)));
  ramec.srcdoc = `<script>
    webkit.messageHandlers.drumvesta
      .postMessage(JSON.stringify({ znacka: "", prikaz: "zapis", argumenty: { riadok: "z ramca" } }))
      .then((o) => parent.postMessage(typeof __DRUMVESTA__ + " " + o, "*"));
  <\/script>`;
  document.body.append(ramec);
  await zapis("ramec: " + (await z_ramca));
  location.href = "@CUDZIA@";
  setTimeout(() => zapis("ostala " + location.href).then(() => zapis("koniec")), 1500);
};
</script>)";

TEST_F(Okno, ShellOdmietaRamceNavigaciuAZlyText) {
  const std::string displej = spusti_xvfb();
  ASSERT_FALSE(displej.empty()) << precitaj(koren / "xvfb.err");

  CudziaStranka cudzia;
  ASSERT_FALSE(cudzia.adresa().empty());
  std::string stranka(STRANKA_SKUSKY);
  stranka.replace(stranka.find("@CUDZIA@"), 8, cudzia.adresa());
  std::string zkomprimovana(BrotliEncoderMaxCompressedSize(stranka.size()), '\0');
  std::size_t dlzka = zkomprimovana.size();
  ASSERT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, stranka.size(),
                                    reinterpret_cast<const std::uint8_t*>(stranka.data()), &dlzka,
                                    reinterpret_cast<std::uint8_t*>(zkomprimovana.data())));
  const UlozenySubor tabulka[] = {
      {"index.html", reinterpret_cast<const std::uint8_t*>(zkomprimovana.data()), dlzka, stranka.size()}};
  auto kontext = kontext_aplikacie();
  ASSERT_TRUE(kontext) << kontext.error();
  kontext->subory = tabulka;

  int rura[2];
  ASSERT_EQ(::pipe2(rura, O_CLOEXEC), 0);
  const pid_t dieta = ::fork();
  ASSERT_GE(dieta, 0);
  if (dieta == 0) {
    const auto prostredie = prostredie_programu(displej);
    ::clearenv();
    for (const auto& premenna : prostredie) ::putenv(::strdup(premenna.c_str()));
    const int fd = ::open((koren / "shell.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 2);
    auto obsluha = [zapis = rura[1]](PoziadavkaStranky& p) {
      if (p.prikaz != "zapis") return false;
      const std::string riadok = p.argumenty.value("riadok", "?") + "\n";
      if (::write(zapis, riadok.data(), riadok.size()) < 0) ::_exit(3);
      if (riadok == "koniec\n") ::_exit(0);
      p.kanal->odpovedz("ok");
      return true;
    };
    auto kod = spusti_okno(*kontext, obsluha);
    ::_exit(kod ? 1 : 2);
  }
  ::close(rura[1]);
  cudzia.obsluhuj();
  const std::string riadky = citaj_rura(rura[0], 30s, [](const std::string& s) { return s.ends_with("koniec\n"); });
  ::kill(dieta, SIGKILL);
  ::waitpid(dieta, nullptr, 0);

  EXPECT_EQ(riadky,
            "x\n"
            "start ok\n"
            "neznamy: text Command neznamy not found\n"
            "surogat: text Správa stránky nie je platný JSON\n"
            "ramec: undefined {\"chyba\":\"Príkazy prijíma len stránka programu\"}\n"
            "ostala drumvesta://app/index.html\n"
            "koniec\n")
      << precitaj(koren / "shell.err");
  EXPECT_EQ(cudzia.ziadosti(), 0) << "the navigation reached the other page";
}

}  // namespace
