#include "tlac/chyby_tlace.h"

#include <cstring>

std::string text_neotvorenej(const std::string& meno, KodSpoolera kod) {
  return "Tlačiareň „" + meno + "“ sa nedá otvoriť (chyba " + std::to_string(kod.kod) + ")";
}

std::string text_odmietnutej(KodSpoolera kod) {
  return "Tlačiareň úlohu odmietla (chyba " + std::to_string(kod.kod) + ")";
}

std::string text_systemu(int errno_kod) {
  char buf[256];
  // GNU strerror_r may return a static text instead of filling buf.
  const char* text = strerror_r(errno_kod, buf, sizeof buf);
  return std::string(text) + " (os error " + std::to_string(errno_kod) + ")";
}
