#pragma once
// The page's print commands: the printer operations they call (injected), the
// reading of PoziadavkaObraz and Strana from the call's JSON, the replies of
// the printer queries, and the two tasks that print.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <span>
#include <string>

#include "lib/beh_uloh.h"
#include "lib/poziadavka_stranky.h"
#include "lib/vysledok.h"
#include "tlac/davky.h"
#include "tlac/tlac.h"

struct OperacieTlace {
  std::function<ZoznamTlaciarni()> zoznam;
  std::function<Vysledok<InfoTlaciarne>(const std::string& meno)> info;
  std::function<Vysledok<std::uint32_t>(const PoziadavkaObraz& poziadavka, const Prevzatie& prevzata)> obrazy;
  std::function<Vysledok<std::uint32_t>(const std::string& tlaciaren, const std::string& nazovUlohy,
                                        std::span<const std::uint8_t> data, const Prevzatie& prevzata)>
      surovo;
  // The page's batches on the same spooler; none: a call's `davka` is not
  // followed, and each job is looked at once at its end.
  std::shared_ptr<Davky> davky = nullptr;
};

// The four operations of tlac.h on one spooler, with its batches.
OperacieTlace operacie_tlace(Tlaciarne& tlaciarne);

// The request, with the JSON reader's reasons ("missing field `strany`",
// "invalid length 2, expected struct Strana with 4 elements", ...). An object
// is read by key, an array by position; so are its pages.
Vysledok<PoziadavkaObraz> citaj_poziadavku(const nlohmann::json& hodnota);

// A page may name only a file of the data folder's `export`, never a path:
// `vystup` is cleaned by the file-name rule and placed there (the folder is
// created).
Vysledok<void> umiestni_vystup(PoziadavkaObraz& poziadavka, const std::filesystem::path& datovy);

nlohmann::ordered_json na_json(const ZoznamTlaciarni& zoznam);
nlohmann::ordered_json na_json(const InfoTlaciarne& info);

// Hand-over of the two print commands: the call goes unread into a task of
// `beh`, which reads and checks the arguments, runs the spooler work on a
// blocking worker and answers the call's channel once. A call may name the
// page's batch (`davka`, a text) and its place in it (`poradie`, a count):
// a batch found stopped makes no job, and the job made is followed with the
// batch's others.
void naplanuj_tlac_obrazy(PoziadavkaStranky poziadavka, BehUloh& beh, OperacieTlace tlac,
                          std::function<std::filesystem::path()> datovy_priecinok);
void naplanuj_tlac_surovo(PoziadavkaStranky poziadavka, BehUloh& beh, OperacieTlace tlac);

// `tlac_davka`: how the jobs of batch `davka` stand now, looked at in one
// request on a blocking worker: { "zastavena": text or null, "ulohy": [{
// "poradie": n, "stav": "caka" | "vytlacena" | "zrusena" | "prerusena" |
// "nezname" }] }. With `koniec` (default true) the batch is then forgotten.
void naplanuj_tlac_davka(PoziadavkaStranky poziadavka, BehUloh& beh, OperacieTlace tlac);
nlohmann::ordered_json na_json(const StavDavky& stav);

// Print tasks of this process handed over and not yet ended.
std::size_t beziace_tlace();
