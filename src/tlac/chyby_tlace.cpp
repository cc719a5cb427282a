#include "tlac/chyby_tlace.h"

std::string text_neotvorenej(const std::string& meno, KodSpoolera kod) {
  return "Tlačiareň „" + meno + "“ sa nedá otvoriť (chyba " + std::to_string(kod.kod) + ")";
}

std::string text_odmietnutej(KodSpoolera kod) {
  return "Tlačiareň úlohu odmietla (chyba " + std::to_string(kod.kod) + ")";
}
