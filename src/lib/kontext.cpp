/*
 * Builds the read-only application context from a JSON configuration text and a table of stored
 * page files. nlohmann's parser reads four required sections, identita, okno, povolenia and
 * aktualizacie, and takes each field through at(). Any syntax error, missing key or wrong type
 * therefore becomes one "corrupted configuration" error. Only after that is the identity's version
 * string split by a small semantic-version reader built on cislo and identifikatory, and it fails
 * with its own text.
 */
#include "lib/kontext.h"

#include <charconv>

#include <nlohmann/json.hpp>

namespace {

bool je_cislica(char z) { return z >= '0' && z <= '9'; }

bool je_znak_identifikatora(char z) {
  return je_cislica(z) || (z >= 'A' && z <= 'Z') || (z >= 'a' && z <= 'z') || z == '-';
}

// A numeric part: digits only, no leading zero, within 64 bits.
bool cislo(std::string_view text, std::uint64_t& hodnota) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  for (char z : text)
    if (!je_cislica(z)) return false;
  // With only digits left, from_chars fails just on overflow: 18446744073709551615 fits in 64
  // bits, and one more gives result_out_of_range.
  auto [koniec, ec] = std::from_chars(text.data(), text.data() + text.size(), hodnota);
  return ec == std::errc() && koniec == text.data() + text.size();
}

// Dot-separated non-empty identifiers; in a pre-release a numeric one has no
// leading zero.
bool identifikatory(std::string_view text, bool predbezna) {
  while (true) {
    std::size_t bodka = text.find('.');
    std::string_view cast = text.substr(0, bodka);
    if (cast.empty()) return false;
    bool len_cislice = true;
    for (char z : cast) {
      if (!je_znak_identifikatora(z)) return false;
      len_cislice = len_cislice && je_cislica(z);
    }
    // Only a pre-release forbids a part like "01", while build metadata allows it, so "1.0.0+001"
    // is valid and "1.0.0-01" is not. A lone "0" passes both.
    if (predbezna && len_cislice && cast.size() > 1 && cast[0] == '0') return false;
    if (bodka == std::string_view::npos) return true;
    text.remove_prefix(bodka + 1);
  }
}

std::vector<std::string> texty(const nlohmann::json& pole) {
  return pole.get<std::vector<std::string>>();
}

}  // namespace

Vysledok<SemantickaVerzia> citaj_semanticku_verziu(std::string_view text) {
  const auto zla = [&] {
    return chyba("Verzia aplikácie \"" + std::string(text) + "\" nie je sémantická verzia");
  };
  SemantickaVerzia verzia;
  std::string_view jadro = text;
  // '+' is split off first so that build metadata may contain '-': in "1.0.0-beta+exp-1" the build
  // is "exp-1", and only "1.0.0-beta" is searched for the pre-release. The first '+' wins, so a
  // second '+' lands in the build and fails the identifier check.
  if (std::size_t plus = jadro.find('+'); plus != std::string_view::npos) {
    verzia.zostavenie = jadro.substr(plus + 1);
    if (!identifikatory(verzia.zostavenie, false)) return zla();
    jadro = jadro.substr(0, plus);
  }
  if (std::size_t pomlcka = jadro.find('-'); pomlcka != std::string_view::npos) {
    verzia.predbezna = jadro.substr(pomlcka + 1);
    if (!identifikatory(verzia.predbezna, true)) return zla();
    jadro = jadro.substr(0, pomlcka);
  }
  std::uint64_t* casti[] = {&verzia.hlavna, &verzia.vedlajsia, &verzia.oprava};
  for (std::size_t i = 0; i < 3; ++i) {
    std::size_t bodka = i < 2 ? jadro.find('.') : jadro.size();
    if (bodka == std::string_view::npos || !cislo(jadro.substr(0, bodka), *casti[i])) return zla();
    jadro.remove_prefix(i < 2 ? bodka + 1 : bodka);
  }
  return verzia;
}

Vysledok<KontextAplikacie> kontext_z_konfiguracie(std::string_view json,
                                                  std::span<const UlozenySubor> subory) {
  KontextAplikacie k;
  try {
    // parse, at() and the implicit conversions all throw json::exception subclasses: parse_error
    // for bad syntax, out_of_range for a missing key, and type_error for a wrong type.
    const auto koren = nlohmann::json::parse(json);
    const auto& identita = koren.at("identita");
    k.identita = {
        .produkt = identita.at("produkt"),
        .verzia = identita.at("verzia"),
        .identifikator = identita.at("identifikator"),
        .balik = identita.at("balik"),
        .popis = identita.at("popis"),
        .vyrobca = identita.at("vyrobca"),
    };
    const auto& okno = koren.at("okno");
    k.okno = {
        .oznacenie = okno.at("oznacenie"),
        .stranka = okno.at("stranka"),
        .titul = okno.at("titul"),
        .sirka = okno.at("sirka"),
        .vyska = okno.at("vyska"),
        .min_sirka = okno.at("minSirka"),
        .min_vyska = okno.at("minVyska"),
        .centrovat = okno.at("centrovat"),
    };
    const auto& povolenia = koren.at("povolenia");
    k.povolenia = {.okna = texty(povolenia.at("okna")), .sady = texty(povolenia.at("sady"))};
    const auto& aktualizacie = koren.at("aktualizacie");
    k.aktualizacie = {
        .adresy = texty(aktualizacie.at("adresy")),
        .verejny_kluc = aktualizacie.at("verejnyKluc"),
        .rezim_instalacie = aktualizacie.at("rezimInstalacie"),
    };
  } catch (const nlohmann::json::exception& e) {
    return chyba(std::string("Konfigurácia aplikácie je poškodená: ") + e.what());
  }
  // The version is read outside the try block, so its failure keeps its own message instead of the
  // corruption prefix.
  auto verzia = citaj_semanticku_verziu(k.identita.verzia);
  if (!verzia) return std::unexpected(verzia.error());
  k.verzia = *verzia;
  // The span only refers to the caller's table, so that table must outlive the context.
  k.subory = subory;
  return k;
}

Vysledok<KontextAplikacie> kontext_aplikacie() {
  return kontext_z_konfiguracie(konfiguracia_aplikacie(), ulozene_subory());
}
