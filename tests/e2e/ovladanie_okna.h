#pragma once
// Finding and driving the program's window on a private X display as a user would, with
// xdotool: for the window tests and the window benchmarks alike.
#include <chrono>
#include <string>
#include <vector>

#include "e2e/proces.h"

namespace okno_test {

using namespace std::chrono_literals;

// The X tools that look at and drive the window, on `displej`.
inline VysledokProcesu nastroj(std::vector<std::string> argumenty, const std::string& displej,
                               std::chrono::milliseconds limit = 20s) {
  return spusti_proces(argumenty, {{"DISPLAY", displej}}, limit);
}

// The visible windows titled exactly `titul`, by their ids. (GTK also gives an unmapped
// client-leader window the same title, hence --onlyvisible.)
inline std::vector<std::string> okna_s_titulom(const std::string& displej, const std::string& titul) {
  auto v = nastroj({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^" + titul + "$"}, displej);
  std::vector<std::string> okna;
  for (std::size_t od = 0, koniec; (koniec = v.vystup.find('\n', od)) != std::string::npos; od = koniec + 1)
    okna.push_back(v.vystup.substr(od, koniec - od));
  return okna;
}

// The id of the visible window titled exactly `titul`; empty when none.
inline std::string okno_s_titulom(const std::string& displej, const std::string& titul) {
  const auto okna = okna_s_titulom(displej, titul);
  return okna.empty() ? "" : okna.front();
}

// The program's window: its X id once it shows; empty when it did not show within the limit or
// `program` (when given) ended first.
inline std::string najdi_okno(const std::string& displej, std::chrono::milliseconds limit = 60s,
                              Proces* program = nullptr) {
  std::string okno;
  pockaj(limit, [&] {
    okno = okno_s_titulom(displej, "Drumvesta");
    return !okno.empty() || (program && !program->bezi());
  });
  return okno;
}

// Keys as a user types them: the window gets the focus, then each key in turn, `medzera` apart.
// False when xdotool failed.
inline bool klavesy(const std::string& displej, const std::string& okno, const std::vector<std::string>& mena,
                    std::chrono::milliseconds medzera = 40ms) {
  std::vector<std::string> a{"/usr/bin/xdotool", "windowfocus", "--sync", okno, "key", "--delay",
                             std::to_string(medzera.count())};
  a.insert(a.end(), mena.begin(), mena.end());
  return nastroj(a, displej).kod == 0;
}

// Text typed into the focused control of the window.
inline void napis(const std::string& displej, const std::string& okno, const std::string& text) {
  nastroj({"/usr/bin/xdotool", "windowfocus", "--sync", okno, "type", "--delay", "30", text}, displej);
}

// `n` times Tab (Shift+Tab when `n` is negative).
inline std::vector<std::string> tab(int n) {
  return std::vector<std::string>(static_cast<std::size_t>(n < 0 ? -n : n), n < 0 ? "shift+Tab" : "Tab");
}

// A left click at `x`, `y` inside the window.
inline void klikni(const std::string& displej, const std::string& okno, int x, int y) {
  nastroj({"/usr/bin/xdotool", "mousemove", "--window", okno, std::to_string(x), std::to_string(y), "click", "1"},
          displej);
}

}  // namespace okno_test
