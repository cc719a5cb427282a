#pragma once
// A private Xvfb and the environment the program runs with in it: shared by the window tests
// and the window benchmark.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <X11/Xlib.h>

#include "e2e/proces.h"

// Reads a pipe until what came satisfies `hotovo`, the pipe closes or the
// limit passes; closes it and answers what came.
inline std::string citaj_rura(int fd, std::chrono::milliseconds limit, const std::function<bool(const std::string&)>& hotovo) {
  std::string precitane;
  pollfd p{fd, POLLIN, 0};
  const auto koniec = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < koniec && !hotovo(precitane)) {
    if (::poll(&p, 1, 200) <= 0) continue;
    char buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    precitane.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return precitane;
}

// Starts a private X server on a display number it picks itself, with its output under
// `koren`/xvfb; answers the display name, "" when it did not start. The only place the tests and
// the window benchmarks start one. -noreset: an X server resets when its last client leaves and
// refuses whoever connects meanwhile, and the tests' short connections (finding the window,
// xdotool, xclip) often are the last; a program starting then could not reach the display.
inline std::string spusti_xvfb(std::unique_ptr<Proces>& xvfb, const std::filesystem::path& koren) {
  using namespace std::chrono_literals;
  int rura[2];
  if (::pipe2(rura, O_CLOEXEC) != 0) return "";
  xvfb = std::make_unique<Proces>(
      std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24",
                               "-nolisten", "tcp", "-nolisten", "unix-abstract", "-noreset"},
      prostredie_so_zmenami({}), koren / "xvfb", rura[1]);
  ::close(rura[1]);
  const std::string cislo = citaj_rura(rura[0], 60s, [](const std::string& s) { return s.contains('\n'); });
  const auto koniec = cislo.find('\n');
  if (koniec == std::string::npos) return "";
  return ":" + cislo.substr(0, koniec);
}

// What the X server spusti_xvfb started under `koren` wrote, and whether it still runs.
inline std::string hlasenie_xvfb(Proces* xvfb, const std::filesystem::path& koren) {
  if (!xvfb) return "\n--- no X server of the test runs\n";
  const std::string vystup = precitaj(koren / "xvfb.err") + precitaj(koren / "xvfb.out");
  return std::string("\n--- the X server ") + (xvfb->bezi() ? "still runs" : "has ended") +
         (vystup.empty() ? " and wrote nothing\n" : "; it wrote:\n" + vystup);
}

// A program's standard error `chyby`, followed by hlasenie_xvfb when the program could not reach
// its display or the server has ended: a window test's failure then tells what the server did.
inline std::string chyby_s_xvfb(std::string chyby, Proces* xvfb, const std::filesystem::path& koren) {
  if (chyby.contains("nepodarilo sa pripojiť k displeju") || (xvfb && !xvfb->bezi()))
    chyby += hlasenie_xvfb(xvfb, koren);
  return chyby;
}

// A session bus address that surely leads nowhere: a socket path in `koren` where nothing
// listens. Leaving the variable unset would not do: GLib then asks `dbus-launch` (Debian's
// dbus-x11, on most desktops) for a bus kept on the X display, which every program there shares
// and which outlives them. The path is escaped as D-Bus addresses want it.
inline std::string adresa_bez_zbernice(const std::filesystem::path& koren) {
  static constexpr std::string_view HEX = "0123456789abcdef";
  static constexpr std::string_view VOLNE =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_/.\\*";
  std::string adresa = "unix:path=";
  for (const char c : (koren / "ziadna-zbernica.sock").string()) {
    if (VOLNE.contains(c)) {
      adresa += c;
    } else {
      const auto b = static_cast<unsigned char>(c);
      adresa += {'%', HEX[b >> 4], HEX[b & 0xf]};
    }
  }
  return adresa;
}

// The program's environment under `koren`: a private home and data places, no session bus (see
// adresa_bez_zbernice), no printers, plus `ine` (a language, for one).
inline std::vector<std::string> prostredie_okna(const std::filesystem::path& koren, std::optional<std::string> displej,
                                                std::map<std::string, std::optional<std::string>> ine = {}) {
  std::map<std::string, std::optional<std::string>> zmeny{{"DISPLAY", displej},
                                                          {"WAYLAND_DISPLAY", std::nullopt},
                                                          {"HOME", (koren / "domov").string()},
                                                          {"XDG_DATA_HOME", (koren / "domov" / "data").string()},
                                                          {"XDG_CONFIG_HOME", (koren / "domov" / "nastavenia").string()},
                                                          {"XDG_CACHE_HOME", (koren / "domov" / "cache").string()},
                                                          {"XDG_RUNTIME_DIR", (koren / "beh").string()},
                                                          {"DBUS_SESSION_BUS_ADDRESS", adresa_bez_zbernice(koren)},
                                                          {"NO_AT_BRIDGE", "1"},
                                                          {"CUPS_SERVER", (koren / "ziadny-cups.sock").string()},
                                                          {"TABRINO_SERVIS", std::nullopt}};
  for (auto& [k, v] : ine) zmeny[k] = v;
  return prostredie_so_zmenami(zmeny);
}

// Asks the window to close as a window manager's close button does.
inline bool zatvor_okno(const std::string& displej, unsigned long okno) {
  Display* d = ::XOpenDisplay(displej.c_str());
  if (!d) return false;
  XEvent udalost{};
  udalost.xclient.type = ClientMessage;
  udalost.xclient.window = okno;
  udalost.xclient.message_type = ::XInternAtom(d, "WM_PROTOCOLS", False);
  udalost.xclient.format = 32;
  udalost.xclient.data.l[0] = static_cast<long>(::XInternAtom(d, "WM_DELETE_WINDOW", False));
  udalost.xclient.data.l[1] = CurrentTime;
  const bool poslane = ::XSendEvent(d, okno, False, NoEventMask, &udalost) != 0;
  ::XSync(d, False);
  ::XCloseDisplay(d);
  return poslane;
}

// A fresh folder /tmp/{predpona}-{pid} holding a copy of `zdroj` in program/ (its data folder
// beside it is new), a home and a private runtime folder: the window benchmarks' place.
struct KorenOkna {
  std::filesystem::path koren, program;
};
inline KorenOkna priprav_koren_okna(const std::string& predpona, const std::filesystem::path& zdroj) {
  namespace fs = std::filesystem;
  KorenOkna k;
  k.koren = fs::temp_directory_path() / (predpona + "-" + std::to_string(::getpid()));
  fs::remove_all(k.koren);
  for (const char* p : {"program", "domov", "beh"}) fs::create_directories(k.koren / p);
  fs::permissions(k.koren / "beh", fs::perms::owner_all, fs::perm_options::replace);
  k.program = k.koren / "program" / "drumvesta";
  fs::copy_file(zdroj, k.program);
  return k;
}
