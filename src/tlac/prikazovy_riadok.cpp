#include "tlac/prikazovy_riadok.h"

#include "lib/vypis.h"

// Printing is not wired yet: every mode says so and fails.
int vypis_tlaciarni(Tlaciarne&) { return 0; }

int skuska_png(Tlaciarne&, const Argumenty&, const std::string&) {
  vypis_riadok("CHYBA: tlač z príkazového riadka ešte nie je dostupná");
  return 1;
}

int skuska_raw(Tlaciarne&, const Argumenty&, const std::string&) {
  vypis_riadok("CHYBA: tlač z príkazového riadka ešte nie je dostupná");
  return 1;
}
