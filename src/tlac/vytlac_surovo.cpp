// Raw printing: one job, the whole buffer in one write, bytes unchanged.
#include <limits>

#include "platforma/tlaciarne.h"
#include "tlac/chyby_tlace.h"
#include "tlac/tlac.h"

Vysledok<std::uint32_t> vytlac_surovo(Tlaciarne& tlaciarne, const std::string& tlaciaren,
                                      const std::string& nazovUlohy, std::span<const std::uint8_t> data) {
  // The count of one write is 32-bit; a larger buffer is refused before the
  // printer is touched.
  if (data.size() > std::numeric_limits<std::uint32_t>::max())
    return chyba("RAW údaje sú príliš veľké (" + std::to_string(data.size()) + " bajtov)");

  auto otvorena = tlaciarne.otvor(tlaciaren, std::nullopt);
  if (!otvorena) return chyba(text_neotvorenej(tlaciaren, otvorena.error()));

  auto uloha = (*otvorena)->zacni_surovu(nazovUlohy);
  if (!uloha) return chyba(s_kodom("RAW tlač sa nedala začať", uloha.error()));

  const SurovaUloha::Zapis zapis = (*uloha)->zapis(data);
  auto dokoncena = (*uloha)->dokonci();
  if (zapis.zapisane != data.size()) {
    const std::string prijala =
        "Tlačiareň prijala " + std::to_string(zapis.zapisane) + " z " + std::to_string(data.size()) + " bajtov";
    return chyba(s_kodom(prijala, KodSpoolera{zapis.kod}));
  }
  if (!dokoncena) return chyba(text_odmietnutej(dokoncena.error()));
  return static_cast<std::uint32_t>(data.size());
}
