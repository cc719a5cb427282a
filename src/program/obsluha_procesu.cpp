#include "program/obsluha_procesu.h"

#include "lib/datovy_priecinok.h"
#include "platforma/aktualizacie_procesu.h"
#include "platforma/spustac.h"
#include "platforma/tlaciarne_cups.h"

// The page's command handler on this machine's services. Built once and kept
// for the life of the process, like the runtime: tasks still printing when
// the window closes keep using them.
ObsluhaPrikazov obsluha_procesu() {
  static Tlaciarne* tlaciarne = cups_tlaciarne().release();
  static const auto chyby_v_pozadi = std::make_shared<ChybyVPozadi>();
  static SpravcaSuborov* spravca =
      spravca_suborov_desktopu([](std::string text) { chyby_v_pozadi->oznam(std::move(text)); }).release();
  static SluzbyHostitela* sluzby = new SluzbyHostitela{
      .datovy_priecinok = datovy_priecinok,
      .tlac = operacie_tlace(*tlaciarne),
      .spravca_suborov = *spravca,
      .beh = beh_procesu,
      .aktualizacie = aktualizacie_procesu(),
      .preskocene_priecinky = [] { return vyber_datoveho_priecinka().preskocene; },
      .nezapisovatelny_priecinok = [] { return vyber_datoveho_priecinka().nezapisovatelny; },
      .chyby_v_pozadi = chyby_v_pozadi,
  };
  return [](PoziadavkaStranky& poziadavka) { return obsluha_prikazov_obal(poziadavka, *sluzby); };
}
