#include "aktualizacia/prikazy_aktualizacie.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>

SlotAktualizacie PRIPRAVENA_AKTUALIZACIA;

std::optional<std::string> SlotAktualizacie::verzia() const {
  std::lock_guard zamok(zamok_);
  if (!obsah_) return std::nullopt;
  return obsah_->vydanie.verzia;
}

void SlotAktualizacie::uloz(PripravenaAktualizacia aktualizacia) {
  std::optional<PripravenaAktualizacia> predosla(std::move(aktualizacia));
  {
    std::lock_guard zamok(zamok_);
    obsah_.swap(predosla);
  }
  // The replaced package (up to the size cap) is freed outside the lock.
}

std::optional<PripravenaAktualizacia> SlotAktualizacie::vezmi() {
  std::lock_guard zamok(zamok_);
  return std::exchange(obsah_, std::nullopt);
}

bool priecinok_programu_zapisovatelny(const std::optional<std::filesystem::path>& program) {
  if (!program || !program->has_parent_path()) return false;
  // Effective IDs, and a read-only mount counts as not writable even for root.
  return ::faccessat(AT_FDCWD, program->parent_path().c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

namespace {

using Odpoved = Vysledok<nlohmann::ordered_json>;

// The network part of a check: run on a blocking worker.
Odpoved skontroluj_a_stiahni(SluzbyAktualizacii& s) {
  auto aktualizator = s.vytvor();
  if (!aktualizator) return chyba(std::move(aktualizator.error()));
  auto vydanie = aktualizator->skontroluj();
  if (!vydanie) return chyba(std::move(vydanie.error()));
  if (!*vydanie) return nlohmann::ordered_json(nullptr);
  auto balik = aktualizator->stiahni(**vydanie);
  if (!balik) return chyba(std::move(balik.error()));
  std::string verzia = (*vydanie)->verzia;
  s.slot.uloz({std::move(**vydanie), std::move(*balik)});
  return nlohmann::ordered_json(std::move(verzia));
}

// A failed check's reason. The page keeps silent about it (its next check tries again), so it
// goes to standard error for whoever watches the process.
void ohlas_zlyhanie(const std::string& dovod) {
  std::fprintf(stderr, "Kontrola aktualizácií zlyhala: %s\n", dovod.c_str());
  std::fflush(stderr);
}

void odpovedz(KanalOdpovede& kanal, Odpoved odpoved) {
  if (odpoved)
    kanal.odpovedz(std::move(*odpoved));
  else
    kanal.odmietni(std::move(odpoved.error()));
}

}  // namespace

void naplanuj_kontrolu(PoziadavkaStranky poziadavka, BehUloh& beh, std::shared_ptr<SluzbyAktualizacii> sluzby) {
  std::shared_ptr<KanalOdpovede> kanal(std::move(poziadavka.kanal));
  beh.spusti([&beh, kanal, sluzby = std::move(sluzby)] {
    // Not installed: null at once, no lock, no network (the page never asks
    // then). Installed but not updatable here: said so, never null, which the
    // page takes for "nothing newer".
    if (!sluzby || !sluzby->je_instalovana()) return kanal->odpovedz(nlohmann::ordered_json(nullptr));
    if (!sluzby->da_sa_zapisat()) return kanal->odmietni(std::string(NEZAPISOVATELNA));
    if (auto verzia = sluzby->slot.verzia()) return kanal->odpovedz(std::move(*verzia));
    beh.blokujuco<Odpoved>([sluzby] { return skontroluj_a_stiahni(*sluzby); },
                           [kanal](Odpoved odpoved) {
                             // The reason goes out once the answer is on its way: whoever reads
                             // the line knows the page hears the check before any later call.
                             std::optional<std::string> dovod;
                             if (!odpoved) dovod = odpoved.error();
                             odpovedz(*kanal, std::move(odpoved));
                             if (dovod) ohlas_zlyhanie(*dovod);
                           });
  });
}

Vysledok<void> instaluj_aktualizaciu(SluzbyAktualizacii* s) {
  if (!s) return chyba(std::string(NIE_JE_PRIPRAVENA));
  // Refused before the slot is touched: the update stays prepared for later.
  if (s->beziace_tlace() > 0) return chyba(std::string(POCAS_TLACE));
  auto pripravena = s->slot.vezmi();
  if (!pripravena) return chyba(std::string(NIE_JE_PRIPRAVENA));
  if (!s->program) return chyba("Aktualizáciu sa nepodarilo nainštalovať: cesta k programu nie je známa");
  auto aktualizator = s->vytvor();
  if (!aktualizator) return chyba(std::move(aktualizator.error()));
  if (auto v = aktualizator->instaluj(pripravena->vydanie, pripravena->balik, *s->program); !v)
    return chyba(std::move(v.error()));
  pripravena.reset();
  auto restart = s->restartuj();
  return chyba("Aktualizácia je nainštalovaná, ale program sa nepodarilo znova spustiť (" +
               (restart ? std::string("restart sa vrátil") : restart.error()) + "); spustite ho znova");
}
