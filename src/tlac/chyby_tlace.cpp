#include "tlac/chyby_tlace.h"

#include "lib/subory_os.h"

std::string s_kodom(std::string_view text, KodSpoolera kod) {
  if (kod.zo_systemu) return std::string(text) + ": " + text_chyby_os(static_cast<int>(kod.kod));
  return std::string(text) + " (chyba " + std::to_string(kod.kod) + ")";
}

std::string text_neotvorenej(const std::string& meno, KodSpoolera kod) {
  return s_kodom("Tlačiareň „" + meno + "“ sa nedá otvoriť", kod);
}

std::string text_odmietnutej(KodSpoolera kod) { return s_kodom("Tlačiareň úlohu odmietla", kod); }
