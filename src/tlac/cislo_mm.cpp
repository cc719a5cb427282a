#include "tlac/cislo_mm.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <limits>

namespace {

bool je_cislica(char c) { return c >= '0' && c <= '9'; }

bool rovnake_bez_velkosti(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == y;
         });
}

// Digits with at most one point and at least one digit, then an optional
// exponent with at least one digit.
bool je_desatinne(std::string_view t) {
  std::size_t i = 0, cislice = 0;
  bool bodka = false;
  for (; i < t.size(); ++i) {
    if (je_cislica(t[i])) ++cislice;
    else if (t[i] == '.' && !bodka) bodka = true;
    else break;
  }
  if (cislice == 0) return false;
  if (i == t.size()) return true;
  if (t[i] != 'e' && t[i] != 'E') return false;
  ++i;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  if (i == t.size()) return false;
  return std::all_of(t.begin() + static_cast<std::ptrdiff_t>(i), t.end(), je_cislica);
}

}  // namespace

std::optional<double> cislo_mm(std::string text) {
  std::replace(text.begin(), text.end(), ',', '.');
  std::string_view t = text;
  bool zaporne = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    zaporne = t[0] == '-';
    t.remove_prefix(1);
  }
  double hodnota;
  if (rovnake_bez_velkosti(t, "inf") || rovnake_bez_velkosti(t, "infinity")) {
    hodnota = std::numeric_limits<double>::infinity();
  } else if (rovnake_bez_velkosti(t, "nan")) {
    hodnota = std::numeric_limits<double>::quiet_NaN();
  } else {
    if (!je_desatinne(t)) return std::nullopt;
    const auto [koniec, chyba] = std::from_chars(t.data(), t.data() + t.size(), hodnota);
    // Out of range: from_chars leaves the value alone; strtod in the C
    // locale gives the rounded one, infinity or (nearly) zero.
    if (chyba == std::errc::result_out_of_range) {
      static const locale_t c_lokalita = newlocale(LC_ALL_MASK, "C", nullptr);
      hodnota = std::fabs(strtod_l(std::string(t).c_str(), nullptr, c_lokalita));
    } else if (chyba != std::errc() || koniec != t.data() + t.size()) {
      return std::nullopt;
    }
  }
  return zaporne ? -hodnota : hodnota;
}
