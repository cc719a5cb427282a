// The real window under a private Xvfb: the page served from the stored
// files calls the host through the bridge and shows the reply; the window as
// configured; closing it ends the program with 0; without a display window
// mode fails. And the shell itself, showing a page of the test's own: what
// a frame, a navigation, an inline script and a bad message can reach, and
// how closing waits for the page's pending saves.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>
#include <thread>

#include <nlohmann/json.hpp>

#include "e2e/okno.h"
#include "e2e/proces.h"
#include "e2e/slucka.h"
#include "lib/kontext.h"
#include "platforma/okno.h"

namespace {

using namespace okno_test;

TEST_F(Okno, StrankaVolaHostitelaAZobraziOdpoved) {
  const std::string displej = spusti_xvfb();
  ASSERT_FALSE(displej.empty()) << hlasenie_xvfb(xvfb.get(), koren);

  Proces drumvesta({program.string()},
                   prostredie_programu(displej, {{"LANG", "C.UTF-8"}, {"LANGUAGE", std::nullopt}, {"LC_ALL", std::nullopt}}),
                   koren / "drumvesta");
  ASSERT_TRUE(drumvesta.spusteny());

  // The page's start asks for the data folder: only that call chooses and
  // creates it in window mode.
  ASSERT_TRUE(pockaj(60s, [&] { return fs::is_directory(data) || !drumvesta.bezi(); }));
  ASSERT_TRUE(drumvesta.bezi()) << chyby();
  ASSERT_TRUE(fs::is_directory(data));

  const std::string okno = najdi_okno(displej);
  ASSERT_FALSE(okno.empty()) << chyby();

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

  // The replies came back: the first-run samples are saved only after the data folder's, the
  // settings' and the template list's replies. Their files in `sablony` show it; the design view
  // is drawn by then.
  ASSERT_FALSE(subor_sablony("Tlačenka", 30s).empty()) << chyby();

  // The page shows the path the host answered where it shows it, in the settings view: the
  // third tab from the page's start, pressed from the keyboard alone. Its text is read the way a
  // user would copy it.
  klavesy(displej, okno, {"Tab", "Tab", "Tab", "space"});
  const std::string ocakavany = "\nData folder\n" + data.string() + "\nTemplates and settings are JSON files";
  std::string text;
  EXPECT_TRUE(pockaj(30s, [&] { return (text = text_stranky(displej, okno)).contains(ocakavany); }))
      << "page text: " << text << "\nexpected in it: " << ocakavany;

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

// The environments of the web processes started by the program `rodic` (directly or through the
// sandbox's launcher), each as its variables by name. A process that ends while it is read is left
// out: its environment can no longer be read whole.
std::vector<std::map<std::string, std::string>> prostredia_webovych_procesov(pid_t rodic) {
  std::map<pid_t, pid_t> rodicia;
  std::map<pid_t, std::string> mena;
  std::error_code ec;
  // Any process of the machine may end while its files are read: it is then simply not there.
  auto precitaj_proc = [](const fs::path& subor) {
    try {
      return precitaj(subor);
    } catch (const std::exception&) {
      return std::string();
    }
  };
  for (const auto& p : fs::directory_iterator("/proc", ec)) {
    const std::string meno = p.path().filename();
    if (meno.empty() || !std::isdigit(static_cast<unsigned char>(meno[0]))) continue;
    const std::string stat = precitaj_proc(p.path() / "stat");
    const auto koniec_mena = stat.rfind(')');
    if (koniec_mena == std::string::npos) continue;
    pid_t ppid = 0;
    if (std::sscanf(stat.c_str() + koniec_mena + 1, " %*c %d", &ppid) != 1) continue;
    const pid_t pid = std::stoi(meno);
    rodicia[pid] = ppid;
    mena[pid] = stat.substr(stat.find('(') + 1, koniec_mena - stat.find('(') - 1);
  }
  std::vector<std::map<std::string, std::string>> prostredia;
  for (const auto& [pid, meno] : mena) {
    if (!meno.starts_with("WebKitWebProces")) continue;
    pid_t predok = rodicia[pid];
    while (predok > 1 && predok != rodic) predok = rodicia.contains(predok) ? rodicia[predok] : 0;
    if (predok != rodic) continue;
    // A running web process has the program's environment, never an empty one: an empty read
    // is one that has ended.
    const std::string text = precitaj_proc(fs::path("/proc") / std::to_string(pid) / "environ");
    if (text.empty()) continue;
    std::map<std::string, std::string> prostredie;
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t j = std::min(text.find('\0', i), text.size());
      const std::string_view zaznam(text.data() + i, j - i);
      if (const auto rovna = zaznam.find('='); rovna != std::string_view::npos)
        prostredie.emplace(zaznam.substr(0, rovna), zaznam.substr(rovna + 1));
      i = j + 1;
    }
    prostredia.push_back(std::move(prostredie));
  }
  return prostredia;
}

// Under Xvfb the only OpenGL is Mesa's llvmpipe: the window has WebKit rasterize on the CPU
// and draw without its compositor, each unless the user set the engine's own switch for it,
// whose value then stays as it was ("" is a variable the web process does not have).
TEST_F(Okno, SoSoftverovymGlKresliStrojNaProcesoreBezKompozicie) {
  const struct {
    const char* nazov;
    std::map<std::string, std::optional<std::string>> nastavene;
    std::string cpu, bez_kompozicie, s_kompoziciou;
  } pripady[] = {
      {"nenastavene", {}, "1", "1", ""},
      {"pouzivatel nastavil rasterizer 0", {{"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "0"}}, "0", "1", ""},
      {"pouzivatel chce kompozitor", {{"WEBKIT_FORCE_COMPOSITING_MODE", "1"}}, "1", "", "1"},
      {"pouzivatel nastavil kompoziciu 0", {{"WEBKIT_DISABLE_COMPOSITING_MODE", "0"}}, "1", "0", ""},
  };
  const std::string displej = spusti_xvfb();
  ASSERT_FALSE(displej.empty()) << hlasenie_xvfb(xvfb.get(), koren);
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.nazov);
    fs::remove_all(data);
    std::map<std::string, std::optional<std::string>> prostredie{{"WEBKIT_SKIA_ENABLE_CPU_RENDERING", std::nullopt},
                                                                 {"WEBKIT_DISABLE_COMPOSITING_MODE", std::nullopt},
                                                                 {"WEBKIT_FORCE_COMPOSITING_MODE", std::nullopt}};
    for (const auto& [k, v] : p.nastavene) prostredie[k] = v;
    auto drumvesta = spusti_program(displej, prostredie);
    ASSERT_TRUE(drumvesta->spusteny());
    // The web processes' environments as read once they are there, every variable from the same
    // reading: a process that ends meanwhile cannot leave a variable unchecked.
    std::vector<std::map<std::string, std::string>> prostredia;
    ASSERT_TRUE(pockaj(60s, [&] {
      prostredia = prostredia_webovych_procesov(drumvesta->pid());
      return !prostredia.empty() || !drumvesta->bezi();
    })) << chyby();
    ASSERT_TRUE(drumvesta->bezi()) << chyby();
    for (const auto& prostredie : prostredia)
      for (const auto& [premenna, ocakavana] : {std::pair{"WEBKIT_SKIA_ENABLE_CPU_RENDERING", p.cpu},
                                                std::pair{"WEBKIT_DISABLE_COMPOSITING_MODE", p.bez_kompozicie},
                                                std::pair{"WEBKIT_FORCE_COMPOSITING_MODE", p.s_kompoziciou}}) {
        const auto h = prostredie.find(premenna);
        EXPECT_EQ(h == prostredie.end() ? "" : h->second, ocakavana) << premenna;
      }
    const std::string okno = najdi_okno(displej);
    ASSERT_FALSE(okno.empty()) << chyby();
    ASSERT_TRUE(zatvor_okno(displej, std::stoul(okno)));
    EXPECT_EQ(drumvesta->pockaj_na_koniec(30s), 0) << chyby();
  }
}

// The share of the window that is pure white, sampled every 4th pixel; -1 without a shot.
double podiel_bielej(const Snimka& s) {
  if (s.sirka < 100) return -1;
  int biele = 0, vsetky = 0;
  for (int y = 0; y < s.vyska; y += 4)
    for (int x = 0; x < s.sirka; x += 4, ++vsetky) biele += s.pixel(x, y) == 0xFFFFFF;
  return static_cast<double>(biele) / vsetky;
}

// Switching to the glass look from the keyboard: every shot of the window from the key until the
// look is saved and the window stands still shows the page, never a blank white frame (the
// engine's compositor used to rebuild its layers on llvmpipe for up to a second and a half).
TEST_F(Okno, PrepnutieNaSkloBezPrazdnehoSnimku) {
  const std::string displej = spusti_xvfb();
  ASSERT_FALSE(displej.empty()) << hlasenie_xvfb(xvfb.get(), koren);
  auto drumvesta = spusti_program(displej, {{"LANG", "C.UTF-8"}, {"LANGUAGE", std::nullopt}, {"LC_ALL", std::nullopt}});
  const std::string okno = najdi_okno(displej, 60s, drumvesta.get());
  ASSERT_FALSE(okno.empty()) << chyby();
  ASSERT_FALSE(subor_sablony("Tlačenka").empty()) << chyby();
  auto vzhlad = [&] {
    const auto j = nlohmann::json::parse(precitaj(data / "nastavenia.json"), nullptr, false);
    return j.is_object() ? j.value("vzhlad", "") : "";
  };
  ASSERT_NE(vzhlad(), "sklo");
  const double pred = podiel_bielej(odfot_okno(displej, okno));
  ASSERT_GE(pred, 0);
  ASSERT_LT(pred, 0.9) << "the classic look is already mostly white";

  // From the page's start the fifth stop is the glass button (after the three tabs and Classic):
  // pressed once, from the keyboard alone, so no pointer event can come between the keys.
  auto k = tab(5);
  k.push_back("space");
  ASSERT_TRUE(klavesy(displej, okno, k));
  std::vector<double> biele;
  std::string posledna;
  int rovnakych = 0;
  const bool ustalene = pockaj(30s, [&] {
    const Snimka s = odfot_okno(displej, okno);
    biele.push_back(podiel_bielej(s));
    rovnakych = s.rgb == posledna ? rovnakych + 1 : 0;
    posledna = s.rgb;
    return vzhlad() == "sklo" && rovnakych >= 3;
  });
  ASSERT_TRUE(ustalene) << "look: " << vzhlad() << "\n" << chyby();
  for (std::size_t i = 0; i < biele.size(); ++i) EXPECT_LT(biele[i], 0.9) << "shot " << i << " of " << biele.size();
  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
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

// A page of the test's own in the real shell, served like the program's
// stored files (with their content security policy). Each line it gets
// through to the handler is written to a pipe; the handler answers "ok".
class ShellSoStrankou : public Okno {
 protected:
  using Subory = std::vector<std::pair<std::string, std::string>>;  // path, text; sorted by path

  // Runs the shell in a child on `subory`; reads its lines until `hotovo`,
  // calling `priebezne` with what came so far. The child writes "navrat {code}"
  // when the shell returns.
  std::string spusti(const Subory& subory, std::chrono::seconds limit,
                     const std::function<bool(const std::string&)>& hotovo,
                     const std::function<void(const std::string&)>& priebezne = {}) {
    const std::string displej = spusti_xvfb();
    if (displej.empty()) return "(no Xvfb)" + hlasenie_xvfb(xvfb.get(), koren);
    displej_ = displej;
    const SuboryStranky stranka(subory);
    if (!stranka.ok()) return "(brotli failed)";
    auto kontext = kontext_aplikacie();
    if (!kontext) return "(no context) " + kontext.error();
    kontext->subory = stranka.tabulka();

    int rura[2];
    if (::pipe2(rura, O_CLOEXEC) != 0) return "(no pipe)";
    const pid_t dieta = ::fork();
    if (dieta < 0) return "(no fork)";
    if (dieta == 0) {
      prostredie_dietata(prostredie_programu(displej), koren / "shell.err");
      const int zapis = rura[1];
      auto obsluha = [zapis](PoziadavkaStranky& p) {
        if (p.prikaz != "zapis") return false;
        const std::string riadok = p.argumenty.value("riadok", "?") + "\n";
        if (::write(zapis, riadok.data(), riadok.size()) < 0) ::_exit(3);
        if (riadok == "koniec\n") ::_exit(0);
        p.kanal->odpovedz("ok");
        return true;
      };
      auto kod = spusti_okno(*kontext, obsluha);
      // On standard error too, as the program says it: chyby() adds the X server's output to it.
      if (!kod) std::fprintf(stderr, "Drumvesta sa nepodarilo spustiť: %s\n", kod.error().c_str());
      const std::string navrat = "navrat " + (kod ? std::to_string(*kod) : kod.error()) + "\n";
      [[maybe_unused]] auto n = ::write(zapis, navrat.data(), navrat.size());
      ::_exit(kod ? 0 : 2);
    }
    ::close(rura[1]);
    const std::string riadky = citaj_rura(rura[0], limit, [&](const std::string& s) {
      if (priebezne) priebezne(s);
      return hotovo(s);
    });
    ::kill(dieta, SIGKILL);
    ::waitpid(dieta, nullptr, 0);
    return riadky;
  }

  // A page whose script `telo` has `zapis` at hand and writes "pripravena" once loaded. As its
  // lines come, close requests are sent until there are `ziadosti(lines)` of them. Answers the
  // lines and the time from the first request to the shell's return.
  std::pair<std::string, std::chrono::steady_clock::duration> zatvaraj(
      const std::string& telo, const std::function<int(const std::string&)>& ziadosti, std::chrono::seconds limit) {
    const std::string skript = "const zapis = (riadok) => __DRUMVESTA__.invoke('zapis', { riadok });" + telo +
                               "onload = () => zapis('pripravena');";
    std::chrono::steady_clock::time_point zaciatok{};
    int poslane = 0;
    const std::string riadky = spusti(
        {{"index.html", "<!DOCTYPE html><title>Drumvesta</title><script src=\"s.js\"></script>"}, {"s.js", skript}},
        limit, [](const std::string& s) { return s.contains("navrat"); },
        [&](const std::string& s) {
          if (poslane >= ziadosti(s)) return;
          const std::string okno = najdi_okno(displej_, 30s);
          if (okno.empty() || !zatvor_okno(displej_, std::stoul(okno))) return;
          if (poslane++ == 0) zaciatok = std::chrono::steady_clock::now();
        });
    return {riadky, std::chrono::steady_clock::now() - zaciatok};
  }

  std::string displej_;
};

// The page tries what no page may do: run an inline script, call from a
// frame (sandboxed or not) without the command object, leave for another
// address, send text that is not JSON.
constexpr std::string_view SKRIPT_SKUSKY = R"(
const zapis = (riadok) => __DRUMVESTA__.invoke("zapis", { riadok });
const text = (e) => (typeof e === "string" ? "text " + e : "objekt " + e);
// The policy lets no frame load: a frame's own script never runs, so nothing
// in a frame can call the host, whatever it was given. The frame's message, or
// the policy's report that it refused the frame's address, ends the wait.
const ramec = (sandbox) => {
  const r = document.createElement("iframe");
  if (sandbox) r.sandbox = "allow-scripts";
  const sprava = new Promise((ok) => {
    onmessage = (m) => ok(m.data);
    document.addEventListener("securitypolicyviolation", (e) => {
      if (e.blockedURI.endsWith("/ramec.html")) ok("zablokovany");
    });
  });
  r.src = "ramec.html";
  document.body.append(r);
  return sprava;
};
onload = async () => {
  await zapis("start " + (await zapis("x")));
  await zapis("inline " + typeof window.vlozeny);
  await __DRUMVESTA__.invoke("neznamy", {}).catch((e) => zapis("neznamy: " + text(e)));
  await __DRUMVESTA__.invoke("zapis", { riadok: "\ud800" }).catch((e) => zapis("surogat: " + text(e).split(":")[0]));
  await zapis("ramec: " + (await ramec(false)));
  await zapis("ramec v piesocnici: " + (await ramec(true)));
  location.href = "@CUDZIA@";
  // The navigation asks the shell before a task queued after it runs, and the shell answers in
  // order: once a call made from that task is answered, the navigation has been decided.
  await new Promise((ok) => setTimeout(ok));
  await __DRUMVESTA__.invoke("neznamy", {}).catch(() => {});
  await zapis("ostala " + location.href);
  zapis("koniec");
};
)";

// A frame: whatever it finds of the shell's message handler, it uses.
constexpr std::string_view SKRIPT_RAMCA = R"(
const h = typeof webkit === "object" ? webkit?.messageHandlers?.drumvesta : undefined;
const sprava = JSON.stringify({ znacka: "", prikaz: "zapis", argumenty: { riadok: "z ramca" } });
(h ? h.postMessage(sprava) : Promise.resolve("bez spojenia")).then((o) =>
  parent.postMessage(typeof __DRUMVESTA__ + " " + o, "*"));
)";

TEST_F(ShellSoStrankou, OdmietaRamceNavigaciuInlineSkriptAZlyText) {
  CudziaStranka cudzia;
  ASSERT_FALSE(cudzia.adresa().empty());
  std::string skript(SKRIPT_SKUSKY);
  skript.replace(skript.find("@CUDZIA@"), 8, cudzia.adresa());
  cudzia.obsluhuj();
  const std::string riadky = spusti(
      {{"index.html",
        "<!DOCTYPE html><meta charset=\"utf-8\"><title>Drumvesta</title>"
        "<script>window.vlozeny = 1;</script><script src=\"skuska.js\"></script>"},
       {"ramec.html", "<!DOCTYPE html><script src=\"ramec.js\"></script>"},
       {"ramec.js", std::string(SKRIPT_RAMCA)},
       {"skuska.js", skript}},
      30s, [](const std::string& s) { return s.ends_with("koniec\n"); });

  EXPECT_EQ(riadky,
            "x\n"
            "start ok\n"
            "inline undefined\n"
            "neznamy: text Command neznamy not found\n"
            "surogat: text Správa stránky nie je platný JSON\n"
            "ramec: zablokovany\n"
            "ramec v piesocnici: zablokovany\n"
            "ostala drumvesta://app/index.html\n"
            "koniec\n")
      << chyby("shell");
  // The shell refused the navigation, and said so, before it answered the page's next call; a
  // refused navigation never reaches the network.
  EXPECT_TRUE(precitaj(koren / "shell.err")
                  .contains("Drumvesta: stránka nesmie odísť na " + cudzia.adresa() + ", navigácia odmietnutá\n"))
      << chyby("shell");
  EXPECT_EQ(cudzia.ziadosti(), 0) << "the navigation reached the other page";
}

// Closing the window asks the page to write its pending saves and waits for
// them, but never longer than the bound (5 s): the window always closes, with 0.
// A close that followed the page's answer ends before the bound would, whatever
// a loaded machine adds; one that waited out the bound, well within 10 s more.
TEST_F(ShellSoStrankou, ZatvorenieCakaNaUlozenieNajviacChvilu) {
  const struct {
    const char* popis;
    const char* ulozenie;  // the page's window.__ulozCakajuce, or nothing
    std::string riadky;
    std::chrono::milliseconds najmenej, najviac;
  } pripady[] = {
      {"stranka ulozi",
       "window.__ulozCakajuce = async () => { await zapis('uklada'); "
       "await new Promise((ok) => setTimeout(ok, 700)); await zapis('ulozene'); return true; };",
       "pripravena\nuklada\nulozene\nnavrat 0\n", 600ms, 4800ms},
      {"stranka visi",
       "window.__ulozCakajuce = async () => { await zapis('uklada'); return new Promise(() => {}); };",
       "pripravena\nuklada\nnavrat 0\n", 4500ms, 15000ms},
      {"stranka bez ukladania", "", "pripravena\nnavrat 0\n", 0ms, 4800ms},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.popis);
    const auto [riadky, trvanie] =
        zatvaraj(p.ulozenie, [](const std::string& s) { return s.contains("pripravena\n") ? 1 : 0; }, 30s);
    EXPECT_EQ(riadky, p.riadky) << chyby("shell");
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(trvanie).count();
    EXPECT_GE(trvanie, p.najmenej) << ms << " ms";
    EXPECT_LE(trvanie, p.najviac) << ms << " ms";
    xvfb.reset();
  }
}

// When the page says its saves could not all be written, the window asks it to ask the user and
// waits for the answer however long it takes, stays open when the answer is no, and still closes
// when the page stops answering meanwhile.
TEST_F(ShellSoStrankou, ZatvorenieSNeulozenymiZmenamiCakaNaOdpoved) {
  const struct {
    const char* popis;
    const char* otazka;  // the page's window.__otazkaZatvorenia
    std::string riadky;
    std::chrono::milliseconds najmenej, najviac;  // from the first close request to the end
  } pripady[] = {
      {"odpoved po dlhsom case ako limit ukladania",
       "window.__otazkaZatvorenia = async () => { await zapis('otazka'); "
       "await new Promise((ok) => setTimeout(ok, 7000)); return true; };",
       "pripravena\notazka\nnavrat 0\n", 6500ms, 20000ms},
      {"nechat otvorene, potom zavriet",
       "let n = 0; window.__otazkaZatvorenia = async () => { n++; await zapis('otazka ' + n); "
       "if (n === 1) setTimeout(() => zapis('zostalo'), 300); return n > 1; };",
       "pripravena\notazka 1\nzostalo\notazka 2\nnavrat 0\n", 0ms, 8000ms},
      {"stranka visi pocas otazky",
       "window.__otazkaZatvorenia = async () => { await zapis('otazka'); "
       "setTimeout(() => { for (;;) {} }, 100); return new Promise(() => {}); };",
       "pripravena\notazka\nnavrat 0\n", 4500ms, 15000ms},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.popis);
    // A close request once the page is ready, and one more once it stayed open.
    const auto [riadky, trvanie] = zatvaraj(
        std::string("window.__ulozCakajuce = async () => false;") + p.otazka,
        [](const std::string& s) { return s.contains("zostalo\n") ? 2 : s.contains("pripravena\n") ? 1 : 0; }, 40s);
    EXPECT_EQ(riadky, p.riadky) << chyby("shell");
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(trvanie).count();
    EXPECT_GE(trvanie, p.najmenej) << ms << " ms";
    EXPECT_LE(trvanie, p.najviac) << ms << " ms";
    xvfb.reset();
  }
}

}  // namespace
