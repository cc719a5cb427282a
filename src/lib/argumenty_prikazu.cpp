/*
 * Reads typed arguments from a command's JSON object and words each rejection as the shell and the
 * JSON reader do. Lookup goes through najdi_argument, which returns a pointer into the arguments
 * or the missing-key text. The text and u64 readers add a type check and wrap any reason in
 * chyba_argumentu. popis_hodnoty renders the value found, quoting strings through v_uvodzovkach
 * and writing floats in plain decimal through desatinne.
 */
#include "lib/argumenty_prikazu.h"

#include <unicode/uchar.h>

#include <charconv>
#include <cstdint>

#include "lib/znaky_utf8.h"

namespace {

using nlohmann::json;

void pridaj_unicode_unik(std::string& text, UChar32 znak) {
  char hex[8];
  auto [koniec, _] = std::to_chars(hex, hex + sizeof hex, static_cast<std::uint32_t>(znak), 16);
  text += "\\u{";
  text.append(hex, koniec);
  text += '}';
}

// A character the reader writes as \u{..} inside a quoted text: controls,
// formats, separators other than the space, unassigned and private ones, and
// marks that extend the previous character.
bool je_neviditelny(UChar32 znak) {
  // The space is tested first because it is a space separator but must stay literal.
  if (znak == ' ') return false;
  switch (u_charType(znak)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR: return true;
    // Any other class is escaped only when it extends a grapheme, such as a combining mark.
    default: return u_hasBinaryProperty(znak, UCHAR_GRAPHEME_EXTEND);
  }
}

// The text in double quotes with the reader's escapes.
std::string v_uvodzovkach(const std::string& text) {
  std::string vysledok = "\"";
  pre_kazdy_znak(text, [&](UChar32 znak, std::string_view bajty) {
    switch (znak) {
      case '\0': vysledok += "\\0"; return;
      case '\t': vysledok += "\\t"; return;
      case '\r': vysledok += "\\r"; return;
      case '\n': vysledok += "\\n"; return;
      case '\\': vysledok += "\\\\"; return;
      case '"': vysledok += "\\\""; return;
      default: break;
    }
    // A negative code point from pre_kazdy_znak is written as NAHRADNY_ZNAK rather than as its
    // bytes.
    if (znak < 0)
      vysledok += NAHRADNY_ZNAK;
    else if (je_neviditelny(znak))
      pridaj_unicode_unik(vysledok, znak);
    else
      vysledok += bajty;
  });
  return vysledok + '"';
}

// Shortest digits that read back as the same number, written out without an
// exponent (zeros fill up to the point); a whole value keeps ".0".
std::string desatinne(double cislo) {
  char buf[64];
  // Scientific format without a precision gives the shortest round-tripping digits, for example
  // "1.23456e+02" for 123.456.
  auto [koniec, _] = std::to_chars(buf, buf + sizeof buf, cislo, std::chars_format::scientific);
  std::string_view vedecky(buf, static_cast<std::size_t>(koniec - buf));
  const auto e = vedecky.find('e');
  int exponent = 0;
  // The exponent starts after 'e'. A leading '+' is skipped because from_chars rejects it, while a
  // '-' is parsed.
  std::from_chars(vedecky.data() + e + 1 + (vedecky[e + 1] == '+'), vedecky.data() + vedecky.size(), exponent);
  std::string text, cifry;
  for (char c : vedecky.substr(0, e)) {
    if (c == '-')
      text += c;
    else if (c != '.')
      cifry += c;
  }
  // cifry = d1 d2 ... dn, the value d1.d2...dn × 10^exponent
  const long bodka = static_cast<long>(exponent) + 1;  // digits before the point
  const long n = static_cast<long>(cifry.size());
  // For 1e-5 the digits are "1" and bodka is -4, giving "0.00001". For 1e21 bodka is 22 against
  // one digit, so 21 zeros and ".0" follow. For 123.456 bodka is 3, so the digits split into
  // 123.456.
  if (bodka <= 0) {
    text += "0." + std::string(static_cast<std::size_t>(-bodka), '0') + cifry;
  } else if (bodka >= n) {
    text += cifry + std::string(static_cast<std::size_t>(bodka - n), '0') + ".0";
  } else {
    text += cifry.substr(0, static_cast<std::size_t>(bodka)) + "." + cifry.substr(static_cast<std::size_t>(bodka));
  }
  return text;
}

}  // namespace

std::string popis_hodnoty(const json& hodnota) {
  switch (hodnota.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return hodnota.get<bool>() ? "boolean `true`" : "boolean `false`";
    case json::value_t::number_unsigned: return "integer `" + std::to_string(hodnota.get<std::uint64_t>()) + "`";
    case json::value_t::number_integer: return "integer `" + std::to_string(hodnota.get<std::int64_t>()) + "`";
    case json::value_t::number_float: return "floating point `" + desatinne(hodnota.get<double>()) + "`";
    case json::value_t::string: return "string " + v_uvodzovkach(hodnota.get_ref<const std::string&>());
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    case json::value_t::binary: return "byte array";
    // A discarded value leaves the switch and gets the "unit value" text below.
    case json::value_t::discarded: break;
  }
  return "unit value";
}

std::string nespravny_typ(const json& hodnota, std::string_view ocakavane) {
  std::string text = "invalid type: " + popis_hodnoty(hodnota) + ", expected ";
  text += ocakavane;
  return text;
}

std::string chyba_argumentu(std::string_view kluc, std::string_view prikaz, std::string_view dovod) {
  std::string text = "invalid args `";
  text += kluc;
  text += "` for command `";
  text += prikaz;
  text += "`: ";
  text += dovod;
  return text;
}

// Keys are looked up only in an object; any other value, including null, reports the key as
// missing.
Vysledok<const json*> najdi_argument(const json& argumenty, std::string_view kluc, std::string_view prikaz) {
  if (argumenty.is_object()) {
    auto it = argumenty.find(kluc);
    if (it != argumenty.end()) return &*it;
  }
  std::string dovod = "command ";
  dovod += prikaz;
  dovod += " missing required key ";
  dovod += kluc;
  return chyba(chyba_argumentu(kluc, prikaz, dovod));
}

Vysledok<std::string_view> najdi_text(const json& argumenty, std::string_view kluc, std::string_view prikaz) {
  auto hodnota = najdi_argument(argumenty, kluc, prikaz);
  if (!hodnota) return chyba(std::move(hodnota.error()));
  if (!(*hodnota)->is_string()) return chyba(chyba_argumentu(kluc, prikaz, nespravny_typ(**hodnota, "a string")));
  return std::string_view((*hodnota)->get_ref<const std::string&>());
}

Vysledok<std::string> citaj_text(const json& argumenty, std::string_view kluc, std::string_view prikaz) {
  auto text = najdi_text(argumenty, kluc, prikaz);
  if (!text) return chyba(std::move(text.error()));
  return std::string(*text);
}

Vysledok<std::uint64_t> citaj_u64(const json& argumenty, std::string_view kluc, std::string_view prikaz) {
  auto hodnota = najdi_argument(argumenty, kluc, prikaz);
  if (!hodnota) return chyba(std::move(hodnota.error()));
  const json& h = **hodnota;
  // The parser stores non-negative integers as unsigned, so a signed integer here is negative and
  // gets "invalid value". Floats, strings and other types get the type text.
  if (h.is_number_unsigned()) return h.get<std::uint64_t>();
  if (h.is_number_integer())
    return chyba(chyba_argumentu(kluc, prikaz, "invalid value: " + popis_hodnoty(h) + ", expected u64"));
  return chyba(chyba_argumentu(kluc, prikaz, nespravny_typ(h, "u64")));
}
