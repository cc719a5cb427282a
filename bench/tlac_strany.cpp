// Host side of printing one page: Base64 decode -> check -> stretch to the
// device -> raster -> spool, for a 104 × 150 mm page at 203, 300 and 600 dpi,
// against the spooler's own hand-over of the same bytes (`lp -o raw` of the
// finished job file). Not a test: it prints figures. Run it through
// tools/bench-tlac, which starts a private cupsd with the queues it needs.
//
//   CUPS_SERVER=... tlac_strany [rounds]
//
// Queues: Lavka203, Lavka300, Lavka600 (the ZPL label driver at that
// resolution, stopped so that no filter runs while measuring).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "e2e/proces.h"
#include "lib/base64.h"
#include "platforma/tlaciarne_cups.h"
#include "tlac/tlac.h"

namespace {

namespace fs = std::filesystem;
using Hodiny = std::chrono::steady_clock;

double ms(Hodiny::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A label-like page at the printer's resolution: bars, blocks and noise.
std::string strana_b64(std::uint32_t sirka, std::uint32_t vyska) {
  const std::size_t riadok = (sirka + 7) / 8;
  std::vector<std::uint8_t> bity(riadok * vyska, 0);
  std::mt19937 nahoda(7);
  for (std::uint32_t y = 0; y < vyska; ++y)
    for (std::size_t b = 0; b < riadok; ++b) {
      std::uint8_t v = 0;
      if (y < vyska / 4) v = (b / 3) % 2 ? 0xFF : 0x00;                       // bar code
      else if (y < vyska / 2) v = static_cast<std::uint8_t>(nahoda() & 0x81);  // text-like
      else if ((y / 40 + b / 10) % 2) v = 0xFF;                                // blocks
      bity[y * riadok + b] = v;
    }
  return base64_koduj(bity.data(), bity.size());
}

// The side of the page in dots at the printer's resolution.
std::uint32_t body(double mm, int dpi) { return static_cast<std::uint32_t>(std::lround(mm / 25.4 * dpi)); }

// One resolution, in a child process so that its peak memory is its own.
int meraj(int dpi, int kola) {
  auto tlaciarne = cups_tlaciarne();
  const std::string front = "Lavka" + std::to_string(dpi);
  const std::uint32_t sirka = body(104, dpi), vyska = body(150, dpi);
  PoziadavkaObraz p;
  p.tlaciaren = front;
  p.nazovUlohy = "bench";
  p.sirkaMm = 104;
  p.vyskaMm = 150;
  p.nastavitPapier = true;
  p.strany.push_back({sirka, vyska, strana_b64(sirka, vyska), 1});
  const fs::path subor = fs::temp_directory_path() / ("tlac-strany-" + std::to_string(getpid()) + ".ras");

  // One print, timed; false once its error is printed.
  const auto vytlac = [&](std::optional<std::string> vystup, std::vector<double>& casy) {
    p.vystup = std::move(vystup);
    const auto t0 = Hodiny::now();
    const auto r = vytlac_obrazy(*tlaciarne, p);
    casy.push_back(ms(Hodiny::now() - t0));
    if (!r) std::fprintf(stderr, "%s: %s\n", front.c_str(), r.error().c_str());
    return r.has_value();
  };

  std::vector<double> vlastna, spolu, lp;
  for (int k = 0; k < kola; ++k) {
    // The program's own work: everything but the hand-over (into a file).
    if (!vytlac(subor.string(), vlastna)) return 1;
    // The whole print into the queue.
    if (!vytlac(std::nullopt, spolu)) return 1;
    // The spooler's hand-over of the finished job's bytes.
    const auto t0 = Hodiny::now();
    const VysledokProcesu b = spusti_proces({"/usr/bin/lp", "-d", front, "-o", "raw", subor.string()});
    lp.push_back(ms(Hodiny::now() - t0));
    if (b.kod != 0) {
      std::fprintf(stderr, "lp failed: %s\n", b.chyby.c_str());
      return 1;
    }
  }
  const auto bajtov = fs::file_size(subor);
  fs::remove(subor);
  const double v = median(vlastna), s = median(spolu), l = median(lp);
  std::printf("%4d dpi  %5u×%-5u  job %8.1f KiB  own %7.2f ms  print %7.2f ms  lp -o raw %7.2f ms  own/lp %5.2f",
              dpi, sirka, vyska, bajtov / 1024.0, v, s, l, v / l);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int kola = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  if (!std::getenv("CUPS_SERVER")) {
    std::fprintf(stderr, "CUPS_SERVER is not set; run tools/bench-tlac\n");
    return 2;
  }
  std::printf("104 × 150 mm page, median of %d rounds; own = decode, check, stretch, raster; "
              "print = own + spooling into the queue\n",
              kola);
  int vysledok = 0;
  for (int dpi : {203, 300, 600}) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) std::_Exit(meraj(dpi, kola));
    int stav = 0;
    rusage vyuzitie{};
    wait4(pid, &stav, 0, &vyuzitie);
    const std::uint64_t strana = static_cast<std::uint64_t>((body(104, dpi) + 7) / 8) * body(150, dpi);
    std::printf("  peak %6.1f MiB (page bitmap %.2f MiB)\n", vyuzitie.ru_maxrss / 1024.0, strana / 1048576.0);
    if (!WIFEXITED(stav) || WEXITSTATUS(stav) != 0) vysledok = 1;
  }
  return vysledok;
}
