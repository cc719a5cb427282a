// Start-up of the command-line modes against CUPS's own tools in the same
// run: the RAW test print of a one-label file against `lp -o raw` of that
// file, and the printer list against `lp` of the same file (the spooler's
// cheapest whole command) and `lpstat -p -d`. Not a test: it prints figures
// and whether each goal holds (the program within 1.5 × lp). Run it through
// tools/bench-tlac, which starts a private cupsd with the queues it needs.
//
//   CUPS_SERVER=... spustenie PROGRAM [rounds]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/proces.h"

namespace {

namespace fs = std::filesystem;
using Hodiny = std::chrono::steady_clock;
constexpr double CIEL = 1.5;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The median wall time of a command in milliseconds; rounds interleave with
// the other commands' through `kolo`.
struct Meranie {
  explicit Meranie(std::vector<std::string> p) : prikaz(std::move(p)) {}
  std::vector<std::string> prikaz;
  std::vector<double> casy;
  bool zlyhal = false;
  void kolo() {
    const auto t0 = Hodiny::now();
    const VysledokProcesu b = spusti_proces(prikaz);
    casy.push_back(std::chrono::duration<double, std::milli>(Hodiny::now() - t0).count());
    if (b.kod != 0 && !zlyhal) {
      zlyhal = true;
      std::fprintf(stderr, "%s failed: %s%s\n", prikaz[0].c_str(), b.vystup.c_str(), b.chyby.c_str());
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: spustenie PROGRAM [rounds]\n");
    return 2;
  }
  const int kol = argc > 2 ? std::max(3, std::atoi(argv[2])) : 30;
  // A copy of its own, so its data folder and log lie beside it, in a
  // temporary folder.
  const fs::path priecinok = fs::temp_directory_path() / ("drumvesta-spustenie-" + std::to_string(::getpid()));
  fs::create_directories(priecinok);
  const fs::path program = priecinok / "drumvesta";
  fs::copy_file(argv[1], program, fs::copy_options::overwrite_existing);
  const fs::path etiketa = priecinok / "etiketa.zpl";
  std::ofstream(etiketa) << "^XA^FO50,50^A0N,40,40^FDDrumvesta^FS^BY2^FO50,120^BCN,80,Y,N,N^FD123456789^FS^XZ\n";

  Meranie raw({program.string(), "--raw", etiketa.string(), "--tlaciaren", "Lavka203"});
  Meranie lp({"/usr/bin/lp", "-d", "Lavka203", "-o", "raw", etiketa.string()});
  Meranie zoznam({program.string(), "--zoznam-tlaciarni"});
  Meranie lpstat({"/usr/bin/lpstat", "-p", "-d"});
  for (int i = 0; i < kol; ++i)
    for (Meranie* m : {&raw, &lp, &zoznam, &lpstat}) m->kolo();

  const double l = median(lp.casy);
  std::printf("lp -o raw (one label)   %7.2f ms\n", l);
  std::printf("lpstat -p -d            %7.2f ms\n", median(lpstat.casy));
  bool vsetky = !lp.zlyhal;
  for (const auto& [nazov, m] : {std::pair{"--raw (one label)", &raw}, std::pair{"--zoznam-tlaciarni", &zoznam}}) {
    const double p = median(m->casy);
    const bool plati = !m->zlyhal && p <= CIEL * l;
    vsetky = vsetky && plati;
    std::printf("%-23s %7.2f ms  / lp %5.2f  goal <= %.1f: %s\n", nazov, p, p / l, CIEL, plati ? "holds" : "MISSED");
  }
  fs::remove_all(priecinok);
  return vsetky ? 0 : 1;
}
