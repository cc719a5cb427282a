// Printer queries: the queue list with the default, and one queue's
// resolution and physical page.
#include <algorithm>
#include <numeric>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "tlac/spooler.h"
#include "tlac/chyby_tlace.h"
#include "tlac/tlac.h"

namespace {

// The full default lower-case mapping (final sigma included), as UTF-8.
std::string male_pismena(const std::string& meno) {
  std::string kluc;
  icu::UnicodeString::fromUTF8(meno).toLower(icu::Locale::getRoot()).toUTF8String(kluc);
  return kluc;
}

// Stable, by each name's full Unicode lower-case form compared by code point.
void zorad_mena_tlaciarni(std::vector<std::string>& mena) {
  if (mena.size() < 2) return;
  std::vector<std::string> kluce;
  kluce.reserve(mena.size());
  for (const auto& m : mena) kluce.push_back(male_pismena(m));
  std::vector<std::size_t> poradie(mena.size());
  std::iota(poradie.begin(), poradie.end(), 0);
  // std::string compares bytes as unsigned, so UTF-8 keys sort by code point.
  std::stable_sort(poradie.begin(), poradie.end(),
                   [&](std::size_t a, std::size_t b) { return kluce[a] < kluce[b]; });
  std::vector<std::string> zoradene;
  zoradene.reserve(mena.size());
  for (std::size_t i : poradie) zoradene.push_back(std::move(mena[i]));
  mena = std::move(zoradene);
}

}  // namespace

ZoznamTlaciarni zoznam_tlaciarni(Tlaciarne& tlaciarne) {
  FrontyTlaciarni fronty = tlaciarne.fronty();
  ZoznamTlaciarni zoznam{std::move(fronty.mena), std::move(fronty.predvolena)};
  if (fronty.chyba) zoznam.chyba = text_bez_zoznamu(*fronty.chyba);
  zorad_mena_tlaciarni(zoznam.zoznam);
  return zoznam;
}

Vysledok<InfoTlaciarne> info_tlaciarne(Tlaciarne& tlaciarne, const std::string& meno) {
  auto otvorena = tlaciarne.otvor(meno, std::nullopt);
  if (!otvorena) return chyba(text_neotvorenej(meno, otvorena.error()));
  const Zariadenie z = (*otvorena)->zariadenie();
  InfoTlaciarne info;
  info.dpiX = z.dpiX;
  info.dpiY = z.dpiY;
  info.sirkaMm = z.dpiX > 0 ? static_cast<double>(z.sirkaBodov) * 25.4 / z.dpiX : 0;
  info.vyskaMm = z.dpiY > 0 ? static_cast<double>(z.vyskaBodov) * 25.4 / z.dpiY : 0;
  return info;
}
