#pragma once
// The real window under a private Xvfb: a fixture that copies the program beside a fresh data
// folder, starts the X server and gives the program an environment of its own, and the tools
// the tests look at and drive the window with.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/proces.h"

namespace okno_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The tools the test looks at the window with.
inline VysledokProcesu nastroj(std::vector<std::string> argumenty, const std::string& displej) {
  return spusti_proces(argumenty, {{"DISPLAY", displej}}, 10s);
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

  // A private X server on a display number it picks itself.
  std::string spusti_xvfb() {
    int rura[2];
    if (::pipe2(rura, O_CLOEXEC) != 0) return "";
    xvfb = std::make_unique<Proces>(
        std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24",
                                 "-nolisten", "tcp", "-nolisten", "unix-abstract"},
        prostredie_so_zmenami({}), koren / "xvfb", rura[1]);
    ::close(rura[1]);
    const std::string cislo = citaj_rura(rura[0], 15s, [](const std::string& s) { return s.contains('\n'); });
    const auto koniec = cislo.find('\n');
    if (koniec == std::string::npos) return "";
    return ":" + cislo.substr(0, koniec);
  }

  std::vector<std::string> prostredie_programu(std::optional<std::string> displej) {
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

  fs::path koren, program, data;
  std::unique_ptr<Proces> xvfb;
};

// The window of the program: its X id once it is shown, empty when it did not show in time.
inline std::string najdi_okno(const std::string& displej, std::chrono::milliseconds limit = 20s) {
  std::string okno;
  pockaj(limit, [&] {
    auto v = nastroj({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^Drumvesta$"}, displej);
    okno = v.vystup.substr(0, v.vystup.find('\n'));
    return v.kod == 0 && !okno.empty();
  });
  return okno;
}

}  // namespace okno_test
