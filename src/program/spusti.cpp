// Process entry and the program's wiring: chooses the mode and builds the
// services each mode uses (the CUPS spooler, the desktop's file manager, the
// task runtime, the data folder, the window module). The only place where the
// core meets the platform adapters.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "lib/datovy_priecinok.h"
#include "lib/jedno_okno.h"
#include "lib/kontext.h"
#include "program/obsluha_prikazov.h"
#include "lib/ulozisko.h"
#include "lib/vlakno.h"
#include "lib/volby.h"
#include "lib/vypis.h"
#include "program/obsluha_procesu.h"
#include "platforma/okno.h"
#include "platforma/tlaciarne_cups.h"
#include "tlac/prikazovy_riadok.h"

namespace {

constexpr int ZLYHANIE_SPUSTENIA = 101;

// Buffers from this size up are mapped each of its own and returned when
// freed. The page's print and export commands pass texts of megabytes through
// several threads; glibc's threshold would otherwise climb after the first
// and leave each later one in a thread's heap, kept for good.
constexpr int PRAH_MAPOVANIA = 1 << 20;

[[noreturn]] void skonci(int kod) {
  std::fflush(stdout);
  std::_Exit(kod);
}

// One window per data folder: the window's process holds the folder's lock.
// Only then are temporary files older than this process leftovers of saves
// cut short, which no one writes any more.
JedinecnostOkna zaujmi_priecinok(const std::string& identifikator, std::chrono::system_clock::time_point zaciatok) {
  const fs::path datovy = datovy_priecinok();
  const StavZamku zamok = zamkni_okno_procesu(datovy);
  if (zamok != StavZamku::obsadeny) odstran_nedokoncene_zapisy(datovy, zaciatok);
  return {.id = id_aplikacie(identifikator, datovy),
          .zamok = zamok,
          .prevzaty = zamok_procesu_prevzaty(),
          .priecinok = cesta_na_text(datovy)};
}

[[noreturn]] void rezim_okna(std::chrono::system_clock::time_point zaciatok) {
  mallopt(M_MMAP_THRESHOLD, PRAH_MAPOVANIA);
  std::optional<Vysledok<KontextAplikacie>> kontext;
  auto vlakno_kontextu = [&] { kontext = kontext_aplikacie(); };
  if (!spusti_na_vlakne(ZASOBNIK_SPUSTENIA, "kontext-aplikacie", vlakno_kontextu)) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    skonci(ZLYHANIE_SPUSTENIA);
  }
  if (!kontext->has_value()) {
    std::fprintf(stderr, "%s\n", kontext->error().c_str());
    skonci(ZLYHANIE_SPUSTENIA);
  }
  const std::string identifikator = (*kontext)->identita.identifikator;
  Vysledok<int> kod = spusti_okno(**kontext, obsluha_procesu(),
                                  [&] { return zaujmi_priecinok(identifikator, zaciatok); });
  if (!kod) {
    std::fprintf(stderr, "Drumvesta sa nepodarilo spustiť: %s\n", kod.error().c_str());
    skonci(ZLYHANIE_SPUSTENIA);
  }
  skonci(*kod);
}

[[noreturn]] void spusti(int argc, char** argv) {
  const auto zaciatok = std::chrono::system_clock::now();
  zabezpec_standardne_vystupy();
  const Argumenty argumenty(argv, argv + argc);
  std::optional<std::string> servis;
  if (const char* h = std::getenv("TABRINO_SERVIS")) servis = h;

  VolbaRezimu volba = zvol_rezim(argumenty, servis);
  switch (volba.rezim) {
    case Rezim::zoznam_tlaciarni: skonci(vypis_tlaciarni(*cups_tlaciarne()));
    case Rezim::skuska_png: skonci(skuska_png(*cups_tlaciarne(), argumenty, volba.subor));
    case Rezim::skuska_raw: skonci(skuska_raw(*cups_tlaciarne(), argumenty, volba.subor));
    case Rezim::okno: rezim_okna(zaciatok);
  }
  std::abort();
}

}  // namespace

int main(int argc, char** argv) { spusti(argc, argv); }
