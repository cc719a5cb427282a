#pragma once
// The application context: the configuration compiled into the program
// (identity, the one window, what the page may call, the updater's settings)
// and the stored page files. Built once in window mode, then only read.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/subory_stranky.h"
#include "lib/vysledok.h"

struct SemantickaVerzia {
  std::uint64_t hlavna = 0, vedlajsia = 0, oprava = 0;
  std::string predbezna;   // after "-", empty when none
  std::string zostavenie;  // after "+", empty when none
};

// major.minor.patch[-pre-release][+build], as semantic versioning 2.0 defines it.
Vysledok<SemantickaVerzia> citaj_semanticku_verziu(std::string_view text);

struct IdentitaAplikacie {
  std::string produkt;        // also the window title and the brand name
  std::string verzia;         // equals the page's VERZIA
  std::string identifikator;  // reverse-domain form
  std::string balik;
  std::string popis;
  std::string vyrobca;
};

struct NastaveniaOkna {
  std::string oznacenie;  // "main"
  std::string stranka;    // start page, one of the stored files
  std::string titul;
  int sirka = 0, vyska = 0;          // inner size, logical pixels
  int min_sirka = 0, min_vyska = 0;  // no maximum
  bool centrovat = false;
};

// The shell's own permission sets granted to the listed windows. The page
// calls only the program's commands, which need no entry here.
struct PovoleniaStranky {
  std::vector<std::string> okna;
  std::vector<std::string> sady;
};

struct NastaveniaAktualizacii {
  std::vector<std::string> adresy;  // HTTPS, with {{target}}, {{arch}}, {{current_version}}
  std::string verejny_kluc;         // Base64 of a minisign public key file
  std::string rezim_instalacie;
};

struct KontextAplikacie {
  IdentitaAplikacie identita;
  SemantickaVerzia verzia;
  NastaveniaOkna okno;
  PovoleniaStranky povolenia;
  NastaveniaAktualizacii aktualizacie;
  std::span<const UlozenySubor> subory;
};

// The configuration text compiled in from src/konfiguracia.json (generated).
std::string_view konfiguracia_aplikacie();

// Builds the context from a configuration text and a page table; fails when
// the text is not a complete configuration or its version is not semantic.
Vysledok<KontextAplikacie> kontext_z_konfiguracie(std::string_view json,
                                                  std::span<const UlozenySubor> subory);

// The program's own context: the compiled configuration and page files.
Vysledok<KontextAplikacie> kontext_aplikacie();
