#include "platforma/okno.h"

Vysledok<int> spusti_okno(const KontextAplikacie&, ObsluhaPrikazov) {
  return chyba("okno ešte nie je k dispozícii");
}
