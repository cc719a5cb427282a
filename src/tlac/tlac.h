#pragma once
// Printer queries, driver page printing and raw printing: the operations the
// page's print commands and the command-line modes share.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib/vysledok.h"

class Tlaciarne;

struct ZoznamTlaciarni {
  std::vector<std::string> zoznam;        // sorted by full Unicode lower-case form, stable
  std::optional<std::string> predvolena;  // the default printer, as the spooler names it
  // Why the spooler could not be asked: "Zoznam tlačiarní sa nedá zistiť
  // (chyba {code}: …)". The page's list goes on without it; the command line says it.
  std::optional<std::string> chyba = {};
};

struct InfoTlaciarne {
  std::int32_t dpiX = 0;
  std::int32_t dpiY = 0;
  double sirkaMm = 0;
  double vyskaMm = 0;
};

// One page of an image print request: a one-bit page bitmap in Base64.
struct Strana {
  std::uint32_t sirkaPx = 0;
  std::uint32_t vyskaPx = 0;
  std::string dataB64;
  std::uint32_t pocet = 0;  // copies; 0 prints one
};

struct PoziadavkaObraz {
  std::string tlaciaren;
  std::string nazovUlohy;
  double sirkaMm = 0;
  double vyskaMm = 0;
  double posunXMm = 0;
  double posunYMm = 0;
  bool nastavitPapier = false;
  std::vector<Strana> strany;
  std::optional<std::string> vystup;  // print into this file instead of the printer
};

// The most copies of one page, as the page itself allows.
inline constexpr std::uint32_t NAJVIAC_KOPII = 99'999'999;

// Hears the spooler's id of a job it took whole (`cela`); following the job
// is then the caller's (tlac/davky.h). Without it the job is looked at once
// more at once: one cancelled or aborted there, or gone with its queue, is an
// error. Also hears, not `cela`, a job whose print failed yet which may still
// be on the server (the connection went before its cancel was confirmed; id 0
// when the server never named it), so its rows are not taken for unsent.
using Prevzatie = std::function<void(int id, bool cela)>;

ZoznamTlaciarni zoznam_tlaciarni(Tlaciarne& tlaciarne);
Vysledok<InfoTlaciarne> info_tlaciarne(Tlaciarne& tlaciarne, const std::string& meno);

// Driver path: the number of physical pages printed. Every page, the label
// size and the copies are checked before the printer is opened; a request
// without pages opens nothing. A queue that reports no page (no driver) and a
// label that covers no dot of the page are refused before a job starts.
Vysledok<std::uint32_t> vytlac_obrazy(Tlaciarne& tlaciarne, const PoziadavkaObraz& poziadavka,
                                      const Prevzatie& prevzata = {});

// Raw path of a file: the size is checked first (at most `najviac` bytes; an
// empty file is refused), then the bytes go to one job chunk by chunk as they
// are read, so memory stays small whatever the file. A file without a size
// (a device, a pipe) that goes past `najviac` is refused and its job
// cancelled.
Vysledok<std::uint32_t> vytlac_surovo_zo_suboru(Tlaciarne& tlaciarne, const std::string& tlaciaren,
                                                const std::string& nazovUlohy, int fd,
                                                std::uint64_t najviac = UINT32_MAX, const Prevzatie& prevzata = {});

// Raw path: the number of bytes the printer accepted (one job, one write).
Vysledok<std::uint32_t> vytlac_surovo(Tlaciarne& tlaciarne, const std::string& tlaciaren,
                                      const std::string& nazovUlohy, std::span<const std::uint8_t> data,
                                      const Prevzatie& prevzata = {});
