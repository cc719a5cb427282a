#pragma once
// The command-line modes: printer list, PNG test print, RAW test print. Each
// writes its lines through vypis_riadok and returns the exit code.
#include <string>

#include "lib/volby.h"

class Tlaciarne;
struct InfoTlaciarne;

// "{dpiX}×{dpiY} dpi, {sirkaMm}×{vyskaMm} mm", millimetres with one decimal.
std::string popis_tlaciarne(const InfoTlaciarne& info);

// One line a queue, 0; a spooler that could not be asked adds a "CHYBA: " line, 1.
int vypis_tlaciarni(Tlaciarne& tlaciarne);
// `subor`: the value of --tlac-png or --raw, or its missing-value error.
int skuska_png(Tlaciarne& tlaciarne, const Argumenty& argumenty, const Vysledok<std::string>& subor);
int skuska_raw(Tlaciarne& tlaciarne, const Argumenty& argumenty, const Vysledok<std::string>& subor);
