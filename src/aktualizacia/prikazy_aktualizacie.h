#pragma once
// The update commands and the one slot that holds a prepared update between
// the check and the install.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "aktualizacia/aktualizator.h"
#include "lib/beh_uloh.h"
#include "lib/poziadavka_stranky.h"
#include "lib/vysledok.h"

struct PripravenaAktualizacia {
  Vydanie vydanie;
  std::string balik;  // the verified package, held in memory only
};

// Empty, or one prepared update. Its mutex is held only to copy the version,
// store an update or take it out: never across the network or an install.
class SlotAktualizacie {
 public:
  std::optional<std::string> verzia() const;
  // Replaces whatever the slot held.
  void uloz(PripravenaAktualizacia aktualizacia);
  // Takes the content out, leaving the slot empty.
  std::optional<PripravenaAktualizacia> vezmi();

 private:
  mutable std::mutex zamok_;
  std::optional<PripravenaAktualizacia> obsah_;
};

// The process's slot: empty at start, lives until the process ends.
extern SlotAktualizacie PRIPRAVENA_AKTUALIZACIA;

// What the update commands use; the process wires the real ones
// (platforma/aktualizacie_procesu.h), tests their own.
struct SluzbyAktualizacii {
  SlotAktualizacie& slot;
  std::optional<std::filesystem::path> program;  // the running executable
  std::function<bool()> je_instalovana;
  std::function<bool()> da_sa_zapisat;  // into the executable's folder
  std::function<Vysledok<Aktualizator>()> vytvor;
  std::function<std::size_t()> beziace_tlace;
  std::function<Vysledok<void>()> restartuj;  // returns only when it failed
};

// True when the user may create files in the folder of `program`.
bool priecinok_programu_zapisovatelny(const std::optional<std::filesystem::path>& program);

inline constexpr std::string_view NIE_JE_PRIPRAVENA = "Aktualizácia nie je pripravená";
inline constexpr std::string_view POCAS_TLACE = "Aktualizáciu nemožno inštalovať, kým prebieha tlač";
inline constexpr std::string_view NEZAPISOVATELNA =
    "Aktualizácie sa nehľadajú: do priečinka programu sa nedá zapisovať";

// aktualizacia_skontroluj: a task on `beh` that answers null for a copy that
// is not installed (or without services) and after a check that found nothing
// newer; else the prepared version, or a rejection: the updater's text, or,
// for an installed copy whose folder cannot be written, why it checks nothing,
// sent without a request.
void naplanuj_kontrolu(PoziadavkaStranky poziadavka, BehUloh& beh, std::shared_ptr<SluzbyAktualizacii> sluzby);

// aktualizacia_instaluj: returns only when no restart happened: a rejection
// text (nothing prepared, a print running, a failed install, or a restart
// that failed after the new program was installed).
Vysledok<void> instaluj_aktualizaciu(SluzbyAktualizacii* sluzby);
