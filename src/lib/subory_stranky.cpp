/*
 * Serves the page files built into the program. A binary search over the path-sorted table finds
 * the entry, brotli decodes it into a buffer of exactly the recorded length, and the content type
 * comes from the extension.
 */
#include "lib/subory_stranky.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Matching is by suffix, so "app.js.map" or a bare "js" falls through to INE_BAJTY.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> TYPY{{
    {".html", "text/html"},
    {".css", "text/css"},
    {".js", "text/javascript"},
    {".svg", "image/svg+xml"},
}};

constexpr std::string_view INE_BAJTY = "application/octet-stream";

}  // namespace

std::string_view typ_obsahu(std::string_view cesta) {
  for (const auto& [pripona, typ] : TYPY)
    if (cesta.ends_with(pripona)) return typ;
  return INE_BAJTY;
}

Vysledok<SuborStranky> nacitaj_subor_stranky(std::span<const UlozenySubor> tabulka,
                                             std::string_view cesta) {
  // Only one slash is stripped: "//a.html" looks up "/a.html" and misses.
  if (cesta.starts_with('/')) cesta.remove_prefix(1);
  // lower_bound needs the table sorted by the same byte comparison; only an exact match counts, so
  // "A.html" does not find "a.html".
  auto it = std::lower_bound(tabulka.begin(), tabulka.end(), cesta,
                             [](const UlozenySubor& s, std::string_view c) { return s.cesta < c; });
  if (it == tabulka.end() || it->cesta != cesta)
    return chyba("Súbor stránky " + std::string(cesta) + " neexistuje");

  std::string obsah(it->povodna_dlzka, '\0');
  std::size_t dlzka = obsah.size();
  auto stav = BrotliDecoderDecompress(it->dlzka, it->data, &dlzka,
                                      reinterpret_cast<std::uint8_t*>(obsah.data()));
  // A stream that holds more bytes than recorded does not fit the buffer and fails; a stream that
  // holds fewer is caught by the length check.
  if (stav != BROTLI_DECODER_RESULT_SUCCESS || dlzka != it->povodna_dlzka)
    return chyba("Súbor stránky " + std::string(cesta) + " je poškodený");
  return SuborStranky{std::move(obsah), typ_obsahu(cesta)};
}
