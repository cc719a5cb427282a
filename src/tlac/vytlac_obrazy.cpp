// Driver page printing: every page checked first, then one job whose pages
// are stretched onto the request's rectangle at the device's resolution.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lib/base64.h"
#include "tlac/spooler.h"
#include "tlac/chyby_tlace.h"
#include "tlac/davky.h"
#include "tlac/natiahnutie.h"
#include "tlac/rozmery.h"
#include "tlac/tlac.h"

namespace {

struct DekodovanaStrana {
  BitovaStrana bitmapa;
  std::uint32_t kopie = 1;
};

Vysledok<std::vector<DekodovanaStrana>> dekoduj_strany(const std::vector<Strana>& strany) {
  std::vector<DekodovanaStrana> vysledok;
  vysledok.reserve(strany.size());
  for (const Strana& s : strany) {
    auto bity = base64_dekoduj(s.dataB64);
    if (!bity) return chyba(bity.error());
    const std::uint64_t potrebne = static_cast<std::uint64_t>(s.vyskaPx) * ((static_cast<std::uint64_t>(s.sirkaPx) + 7) / 8);
    if (s.sirkaPx == 0 || s.vyskaPx == 0 || bity->size() < potrebne) return chyba("Poškodený obrázok strany");
    bity->resize(potrebne);  // bytes after the last row are ignored
    vysledok.push_back({{s.sirkaPx, s.vyskaPx, std::move(*bity)}, s.pocet == 0 ? 1u : s.pocet});
  }
  return vysledok;
}

// "{w} × {h} mm" as the request gave them.
std::string rozmer_textom(double sirka, double vyska) {
  char text[96];
  std::snprintf(text, sizeof text, "%g × %g mm", sirka, vyska);
  return text;
}

std::string bez_etikety(const PoziadavkaObraz& p) {
  return "Rozmer etikety " + rozmer_textom(p.sirkaMm, p.vyskaMm) + " nedáva žiadnu etiketu";
}

bool mimo(std::int64_t zaciatok, std::int64_t dlzka, std::int64_t strana) {
  const std::int64_t od = std::min(zaciatok, zaciatok + dlzka), po = std::max(zaciatok, zaciatok + dlzka);
  return po <= 0 || od >= strana;
}

// A resolution below 2 counts as 1 dot per inch.
std::int32_t aspon_jeden(std::int32_t dpi) { return dpi < 2 ? 1 : dpi; }

}  // namespace

Vysledok<std::uint32_t> vytlac_obrazy(Tlaciarne& tlaciarne, const PoziadavkaObraz& poziadavka,
                                      const Prevzatie& prevzata) {
  auto strany = dekoduj_strany(poziadavka.strany);
  if (!strany) return chyba(strany.error());
  if (strany->empty()) return 0u;
  // A size that is no number, infinite or zero draws nothing, or one stray
  // column: refused before the printer is touched.
  const auto plati = [](double mm) { return std::isfinite(mm) && mm != 0; };
  if (!plati(poziadavka.sirkaMm) || !plati(poziadavka.vyskaMm)) return chyba(bez_etikety(poziadavka));
  for (const Strana& s : poziadavka.strany)
    if (s.pocet > NAJVIAC_KOPII)
      return chyba("Počet kópií " + std::to_string(s.pocet) + " je nad najvyšší " + std::to_string(NAJVIAC_KOPII));

  std::optional<Papier> papier;
  if (poziadavka.nastavitPapier)
    papier = Papier{desatiny_mm_papiera(poziadavka.sirkaMm), desatiny_mm_papiera(poziadavka.vyskaMm)};

  auto tlaciaren = tlaciarne.otvor(poziadavka.tlaciaren, papier);
  if (!tlaciaren) return chyba(text_neotvorenej(poziadavka.tlaciaren, tlaciaren.error()));
  const Zariadenie z = (*tlaciaren)->zariadenie();
  // A queue without a driver (a raw queue) reports no page: a raster sent
  // there would print as garbage.
  if (z.sirkaBodov <= 0 || z.vyskaBodov <= 0)
    return chyba("Tlačiareň „" + poziadavka.tlaciaren +
                 "“ nemá ovládač s rozlíšením a veľkosťou strany (surová fronta); tlačte na ňu surovými "
                 "údajmi (RAW)");
  const std::int32_t dpiX = aspon_jeden(z.dpiX);
  const std::int32_t dpiY = aspon_jeden(z.dpiY);

  // The page origin is the physical corner; the offsets count from it.
  const Obdlznik ciel{
      .x = static_cast<std::int64_t>(mm_na_body(poziadavka.posunXMm, dpiX)) - z.posunXBodov,
      .y = static_cast<std::int64_t>(mm_na_body(poziadavka.posunYMm, dpiY)) - z.posunYBodov,
      .sirka = mm_na_body(poziadavka.sirkaMm, dpiX),
      .vyska = mm_na_body(poziadavka.vyskaMm, dpiY),
  };
  // Below one dot, or wholly off the page, the label is a blank page.
  if (ciel.sirka == 0 || ciel.vyska == 0 || mimo(ciel.x, ciel.sirka, z.sirkaBodov) ||
      mimo(ciel.y, ciel.vyska, z.vyskaBodov))
    return chyba(bez_etikety(poziadavka));

  auto uloha = (*tlaciaren)->zacni(poziadavka.nazovUlohy, poziadavka.vystup);
  if (!uloha) {
    po_zlyhani(uloha.error(), prevzata);
    return chyba(s_kodom("Tlač sa nedala začať", uloha.error()));
  }

  std::uint32_t vytlacene = 0;
  std::optional<std::string> zlyhanie;
  for (const DekodovanaStrana& s : *strany) {
    // Stretched once per page, drawn for every copy.
    NatiahnutaStrana natiahnuta(s.bitmapa, ciel, z.sirkaBodov);
    const auto kresli = [&](std::int64_t y, std::span<std::uint8_t> riadok) { natiahnuta.riadok(y, riadok); };
    for (std::uint32_t k = 0; k < s.kopie && !zlyhanie; ++k) {
      if (auto r = (*uloha)->zacni_stranu(); !r) {
        zlyhanie = s_kodom("Strana sa nedala začať", r.error());
        break;
      }
      if (auto r = (*uloha)->posli_stranu(kresli); !r) {
        zlyhanie = s_kodom("Obrázok sa nedal poslať tlačiarni", r.error());
        break;
      }
      ++vytlacene;
    }
    if (zlyhanie) break;
  }

  // Pages already sent stay in the job: it is finished, never cancelled.
  auto dokoncena = (*uloha)->dokonci();
  if (!dokoncena) po_zlyhani(dokoncena.error(), prevzata);
  if (zlyhanie) return chyba(*zlyhanie);
  if (!dokoncena) return chyba(text_odmietnutej(dokoncena.error()));
  if (auto zle = po_prevzati(tlaciarne, poziadavka.tlaciaren, (*uloha)->id(), prevzata)) return chyba(std::move(*zle));
  return vytlacene;
}
