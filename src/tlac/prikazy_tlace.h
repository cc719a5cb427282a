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
#include "tlac/tlac.h"

struct OperacieTlace {
  std::function<ZoznamTlaciarni()> zoznam;
  std::function<Vysledok<InfoTlaciarne>(const std::string& meno)> info;
  std::function<Vysledok<std::uint32_t>(const PoziadavkaObraz& poziadavka)> obrazy;
  std::function<Vysledok<std::uint32_t>(const std::string& tlaciaren, const std::string& nazovUlohy,
                                        std::span<const std::uint8_t> data)>
      surovo;
};

// The four operations of tlac.h on one spooler.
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
// blocking worker and answers the call's channel once.
void naplanuj_tlac_obrazy(PoziadavkaStranky poziadavka, BehUloh& beh, OperacieTlace tlac,
                          std::function<std::filesystem::path()> datovy_priecinok);
void naplanuj_tlac_surovo(PoziadavkaStranky poziadavka, BehUloh& beh, OperacieTlace tlac);

// Print tasks of this process handed over and not yet ended.
std::size_t beziace_tlace();
