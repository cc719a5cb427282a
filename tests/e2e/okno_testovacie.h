#pragma once
// The real window under a private Xvfb, driven and looked at like a user
// would: the X server, the program's environment, finding a window by its
// title, the tools that click and type, closing it as a window manager does,
// and screenshots read back as pixels.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/proces.h"

// The tools the tests look at the window with.
inline VysledokProcesu nastroj(std::vector<std::string> argumenty, const std::string& displej) {
  return spusti_proces(argumenty, {{"DISPLAY", displej}}, std::chrono::seconds(10));
}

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

// A private X server on a display number it picks itself; its output goes to
// `vystup` + ".out"/".err". Stopped with the object.
class XvfbTestovaci {
 public:
  explicit XvfbTestovaci(const std::filesystem::path& vystup) {
    int rura[2];
    if (::pipe2(rura, O_CLOEXEC) != 0) return;
    proces_ = std::make_unique<Proces>(
        std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten",
                                 "tcp", "-nolisten", "unix-abstract"},
        prostredie_so_zmenami({}), vystup, rura[1]);
    ::close(rura[1]);
    const std::string cislo = citaj_rura(rura[0], std::chrono::seconds(15), [](const std::string& s) { return s.contains('\n'); });
    if (const auto koniec = cislo.find('\n'); koniec != std::string::npos) displej_ = ":" + cislo.substr(0, koniec);
  }
  // Empty when the server did not start.
  const std::string& displej() const { return displej_; }

 private:
  std::unique_ptr<Proces> proces_;
  std::string displej_;
};

// The program's environment for a window test: the display (none for
// std::nullopt), a home, data, configuration, cache and runtime folders under
// `koren`, no session bus, no printing system.
inline std::vector<std::string> prostredie_okna(const std::filesystem::path& koren, std::optional<std::string> displej) {
  return prostredie_so_zmenami({{"DISPLAY", displej},
                                {"WAYLAND_DISPLAY", std::nullopt},
                                {"HOME", (koren / "domov").string()},
                                {"XDG_DATA_HOME", (koren / "domov" / "data").string()},
                                {"XDG_CONFIG_HOME", (koren / "domov" / "nastavenia").string()},
                                {"XDG_CACHE_HOME", (koren / "domov" / "cache").string()},
                                {"XDG_RUNTIME_DIR", (koren / "beh").string()},
                                {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
                                {"NO_AT_BRIDGE", "1"},
                                {"CUPS_SERVER", (koren / "ziadny-cups.sock").string()},
                                {"TABRINO_SERVIS", std::nullopt}});
}

// The id of the visible window titled exactly `titul`; empty when none.
// (GTK also gives an unmapped client-leader window the same title.)
inline std::string najdi_okno(const std::string& displej, const std::string& titul) {
  auto v = nastroj({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^" + titul + "$"}, displej);
  return v.kod == 0 ? v.vystup.substr(0, v.vystup.find('\n')) : "";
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

// A screenshot of one window as 8-bit RGB pixels, row by row.
struct Snimka {
  int sirka = 0, vyska = 0;
  std::string rgb;

  std::uint32_t pixel(int x, int y) const {
    const auto* p = reinterpret_cast<const unsigned char*>(rgb.data()) + 3 * (static_cast<std::size_t>(y) * sirka + x);
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }
};

// Takes it with ImageMagick's `import` as a binary PPM; empty on failure.
inline Snimka odfot_okno(const std::string& displej, const std::string& okno) {
  auto v = nastroj({"/usr/bin/import", "-window", okno, "-depth", "8", "ppm:-"}, displej);
  Snimka s;
  if (v.kod != 0) return s;
  // "P6", width, height, maximum value, each after blanks, then one blank and the pixels.
  std::size_t poz = 0;
  auto cislo = [&]() -> long {
    while (poz < v.vystup.size() && std::isspace(static_cast<unsigned char>(v.vystup[poz]))) ++poz;
    long n = 0;
    bool je = false;
    for (; poz < v.vystup.size() && std::isdigit(static_cast<unsigned char>(v.vystup[poz])); ++poz, je = true)
      n = n * 10 + (v.vystup[poz] - '0');
    return je ? n : -1;
  };
  if (!v.vystup.starts_with("P6")) return s;
  poz = 2;
  const long sirka = cislo(), vyska = cislo(), maximum = cislo();
  if (sirka <= 0 || vyska <= 0 || maximum != 255 || poz >= v.vystup.size()) return s;
  ++poz;
  const std::size_t dlzka = static_cast<std::size_t>(sirka) * static_cast<std::size_t>(vyska) * 3;
  if (v.vystup.size() - poz != dlzka) return s;
  s.sirka = static_cast<int>(sirka);
  s.vyska = static_cast<int>(vyska);
  s.rgb = v.vystup.substr(poz);
  return s;
}
