/*
 * Gives this process its update services. The executable path is read once, and callbacks capture
 * a copy. On each call, vytvor builds an Aktualizator from the application configuration, an
 * optional settings file beside the executable, and libcurl HTTPS.
 */
#include "platforma/aktualizacie_procesu.h"

#include "aktualizacia/nastavenia.h"
#include "lib/datovy_priecinok.h"
#include "lib/subory_os.h"
#include "platforma/https.h"
#include "platforma/okno.h"
#include "tlac/prikazy_tlace.h"

namespace {

// Built anew for every check and install, so the settings file is read then.
Vysledok<Aktualizator> vytvor_aktualizator(const std::optional<std::filesystem::path>& program) {
  // Any configuration error is passed on unchanged as the result.
  auto kontext = kontext_z_konfiguracie(konfiguracia_aplikacie(), {});
  if (!kontext) return chyba(std::move(kontext.error()));
  std::optional<std::string> prepis;
  std::filesystem::path priecinok;
  // A path without a parent reads no settings file, leaving prepis unset and priecinok empty.
  if (program && program->has_parent_path()) {
    priecinok = program->parent_path();
    // Any failure reading the settings file ends creation with its error text.
    auto text = precitaj_subor(priecinok / SUBOR_NASTAVENI);
    if (!text) return chyba(std::move(text.error()));
    prepis = std::move(*text);
  }
  auto n = nastavenia_aktualizatora(kontext->aktualizacie, prepis, priecinok);
  if (!n) return chyba(std::move(n.error()));
  // The target is derived from the configured version; a given authorities file replaces the
  // system ones for HTTPS.
  return Aktualizator::vytvor(n->aktualizacie, ciel_tohto_programu(kontext->identita.verzia),
                              https_curl(n->autority));
}

}  // namespace

std::shared_ptr<SluzbyAktualizacii> aktualizacie_procesu() {
  // Read once here; every callback below sees this same path.
  const auto program = prostredie_procesu().cesta_programu;
  return std::make_shared<SluzbyAktualizacii>(SluzbyAktualizacii{
      .slot = PRIPRAVENA_AKTUALIZACIA,
      .program = program,
      .je_instalovana = [] { return je_instalovana(); },
      .da_sa_zapisat = [program] { return priecinok_programu_zapisovatelny(program); },
      .vytvor = [program] { return vytvor_aktualizator(program); },
      .beziace_tlace = beziace_tlace,
      .restartuj = restartuj,
  });
}
