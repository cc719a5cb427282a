#pragma once
// The updater: asks the endpoint for the current release (a JSON manifest),
// compares its version with the running one, downloads the package into
// memory and verifies it, and installs a verified package in place of the
// running executable. The network is injected (platforma/https.h in the
// program, fakes or a loopback server in tests). Texts are English.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "aktualizacia/minisign.h"
#include "lib/kontext.h"
#include "lib/vysledok.h"

// Caps on what a request may bring: the manifest, and a package.
inline constexpr std::size_t NAJVIAC_MANIFEST = 1 << 20;
inline constexpr std::size_t NAJVIAC_BALIK = std::size_t{256} << 20;

struct OdpovedHttps {
  long stav = 0;  // HTTP status
  std::string telo;
};

// What one request may bring and take.
struct HranicePoziadavky {
  std::size_t najviac_bajtov = 0;  // of a success's body
  std::chrono::seconds cas{0};      // the whole transfer, redirects included
};

// One HTTPS GET. More than `najviac_bajtov` of a success's body (announced or
// received) fails with text_prilis_velke; a transfer still running after
// `cas` fails with text_prilis_dlho; transport failures with the transport's
// text. An error answer is its status alone: its body is never read.
using ZiskajHttps = std::function<Vysledok<OdpovedHttps>(const std::string& adresa, const HranicePoziadavky& hranice)>;

std::string text_prilis_velke(std::size_t najviac_bajtov);
std::string text_prilis_dlho(std::chrono::seconds cas);

// Time limits of the requests: the manifest's fixed; a package's from its
// announced size at the slowest rate still accepted, plus time to connect.
struct CasyAktualizacie {
  std::chrono::seconds manifest{60};
  std::chrono::seconds pripojenie{60};
  std::uint64_t najmensia_rychlost = 32 * 1024;  // bytes per second

  std::chrono::seconds balika(std::uint64_t velkost) const;
};

// What the running copy is: the values of the endpoint's {{target}},
// {{arch}} and {{current_version}}, and the ELF machine a package must be for.
struct CielAktualizacie {
  std::string system;  // "linux"
  std::string arch;    // "x86_64", "aarch64", …
  std::string verzia;  // the running version
  std::uint16_t stroj = 0;
  std::string ciel() const { return system + "-" + arch; }
};

// This build's own target, with the given running version.
CielAktualizacie ciel_tohto_programu(std::string verzia);

// One release as the manifest describes it.
struct Vydanie {
  std::string verzia;
  std::string ciel;
  std::string adresa;  // of the package, HTTPS
  std::uint64_t velkost = 0;
  std::string podpis;  // the package's .minisig text
};

// The manifest's reading; fails with "The update manifest is invalid: …".
Vysledok<Vydanie> citaj_manifest(std::string_view json);

// The endpoint address with its placeholders filled in.
std::string vypln_adresu(std::string adresa, const CielAktualizacie& ciel);

// Whether bytes are an ELF executable for `stroj` (64-bit, this byte order).
bool je_program_pre_stroj(std::string_view bajty, std::uint16_t stroj);

class Aktualizator {
 public:
  // Fails when an endpoint is not HTTPS, none is given, or the key is invalid.
  static Vysledok<Aktualizator> vytvor(const NastaveniaAktualizacii& nastavenia, CielAktualizacie ciel,
                                       ZiskajHttps ziskaj, CasyAktualizacie casy = {});

  // None when the endpoint offers nothing newer than the running version.
  Vysledok<std::optional<Vydanie>> skontroluj() const;
  // The package, verified (over()).
  Vysledok<std::string> stiahni(const Vydanie& vydanie) const;
  // The signature with the configured key, the version and target named in
  // its trusted comment against the release's, and the package's kind.
  Vysledok<void> over(const Vydanie& vydanie, std::string_view balik) const;
  // Verifies again, then replaces `program` with the package (nainstaluj_program).
  Vysledok<void> instaluj(const Vydanie& vydanie, std::string_view balik, const std::filesystem::path& program) const;

 private:
  Aktualizator(NastaveniaAktualizacii n, CielAktualizacie c, ZiskajHttps z, VerejnyKlucMinisign k, CasyAktualizacie t)
      : nastavenia_(std::move(n)), ciel_(std::move(c)), ziskaj_(std::move(z)), kluc_(k), casy_(t) {}
  Vysledok<std::string> ziskaj(const std::string& adresa, const HranicePoziadavky& hranice, bool prazdne_je_nic) const;

  NastaveniaAktualizacii nastavenia_;
  CielAktualizacie ciel_;
  ZiskajHttps ziskaj_;
  VerejnyKlucMinisign kluc_;
  CasyAktualizacie casy_;
};

// Writes `balik` beside `program` under a new temporary name (exclusive,
// no link followed, owner-only), syncs it, gives it the program's permission
// bits, renames it over `program` and syncs the folder. On any failure the
// temporary file is removed and `program` is untouched; the text is Slovak.
Vysledok<void> nainstaluj_program(std::string_view balik, const std::filesystem::path& program);
