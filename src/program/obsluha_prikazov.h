#pragma once
// The handler of the page's commands: matches the name, reads the arguments
// by key, runs the synchronous commands at once and hands the print commands
// to the asynchronous runtime. It joins the storage commands of lib/, the
// print commands of tlac/ and the update commands of aktualizacia/, so it
// lives above all three; every service it uses is injected.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "aktualizacia/prikazy_aktualizacie.h"
#include "lib/beh_uloh.h"
#include "lib/chyby_v_pozadi.h"
#include "lib/datovy_priecinok.h"
#include "lib/poziadavka_stranky.h"
#include "lib/spravca_suborov.h"
#include "tlac/prikazy_tlace.h"

struct SluzbyHostitela {
  std::function<std::filesystem::path()> datovy_priecinok;  // production: ::datovy_priecinok
  OperacieTlace tlac;
  SpravcaSuborov& spravca_suborov;
  std::function<BehUloh&()> beh;  // the runtime, created by the first task that needs it
  std::function<bool()> je_instalovana = [] { return ::je_instalovana(); };
  std::shared_ptr<SluzbyAktualizacii> aktualizacie = nullptr;  // none: nothing is ever prepared
  // The preferred data folders the choice passed over (production: ::vyber_datoveho_priecinka).
  std::function<std::vector<PreskocenyPriecinok>()> preskocene_priecinky = [] {
    return std::vector<PreskocenyPriecinok>();
  };
  // The write test's reason when the data folder in use cannot be written either (no folder
  // could); none when it can.
  std::function<std::optional<std::string>()> nezapisovatelny_priecinok = [] { return std::optional<std::string>(); };
  // Failures of work that went on after its command answered; none: nothing does.
  std::shared_ptr<ChybyVPozadi> chyby_v_pozadi = nullptr;
};

// True: the name is one of the host's commands and the request was taken over
// (its channel answered now, or by a task later). False: unknown name, the
// request is left untouched for the shell to refuse.
bool obsluha_prikazov(PoziadavkaStranky& poziadavka, SluzbyHostitela& sluzby);

// The entry the shell calls: passes the request on unchanged.
bool obsluha_prikazov_obal(PoziadavkaStranky& poziadavka, SluzbyHostitela& sluzby);
