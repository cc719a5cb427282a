// The command-line modes: printer list, PNG test print, RAW test print.
#include "tlac/prikazovy_riadok.h"

#include <algorithm>
#include <fcntl.h>

#include <cerrno>
#include <cstdio>

#include "lib/base64.h"
#include "lib/datovy_priecinok.h"
#include "lib/subory_os.h"
#include "lib/vypis.h"
#include "tlac/cislo_mm.h"
#include "tlac/png_na_bity.h"
#include "tlac/tlac.h"

namespace {

int zlyhanie(const std::string& text) {
  vypis_riadok("CHYBA: " + text);
  return 1;
}

// The value of an option the test print cannot go without: "chýba {volba}"
// when the option is not given, hodnota_volby's error when its value is.
Vysledok<std::string> povinna_hodnota(const Argumenty& argumenty, std::string_view volba) {
  auto hodnota = hodnota_volby(argumenty, volba);
  if (!hodnota) return chyba(std::move(hodnota.error()));
  if (!*hodnota) return chyba("chýba " + std::string(volba));
  return std::move(**hodnota);
}

}  // namespace

std::string popis_tlaciarne(const InfoTlaciarne& info) {
  // printf rounds the stored value exactly, a tie going to the even tenth.
  char mm[128];
  std::snprintf(mm, sizeof mm, "%.1f×%.1f mm", info.sirkaMm, info.vyskaMm);
  return std::to_string(info.dpiX) + "×" + std::to_string(info.dpiY) + " dpi, " + mm;
}

int vypis_tlaciarni(Tlaciarne& tlaciarne) {
  const ZoznamTlaciarni zoznam = zoznam_tlaciarni(tlaciarne);
  for (const std::string& meno : zoznam.zoznam) {
    const auto info = info_tlaciarne(tlaciarne, meno);
    const std::string popis = info ? popis_tlaciarne(*info) : info.error();
    const char* znacka = zoznam.predvolena == meno ? "* " : "  ";
    vypis_riadok(znacka + meno + " — " + popis);
  }
  // No server to ask is no empty list: it says so, after what it had.
  if (zoznam.chyba) return zlyhanie(*zoznam.chyba);
  return 0;
}

int skuska_png(Tlaciarne& tlaciarne, const Argumenty& argumenty, const Vysledok<std::string>& volba_suboru) {
  if (!volba_suboru) return zlyhanie(volba_suboru.error());
  const std::string& subor = *volba_suboru;
  std::vector<std::uint8_t> bity;
  std::uint32_t sirkaPx, vyskaPx;
  {
    auto obrazok = dekoduj_png(subor);
    if (!obrazok) return zlyhanie(obrazok.error());
    bity = png_na_bity(*obrazok);
    sirkaPx = obrazok->sirka;
    vyskaPx = obrazok->vyska;
  }  // the decoded samples are released before the options are read

  PoziadavkaObraz poziadavka;
  auto tlaciaren = povinna_hodnota(argumenty, "--tlaciaren");
  if (!tlaciaren) return zlyhanie(tlaciaren.error());
  poziadavka.tlaciaren = std::move(*tlaciaren);
  // The path stays raw bytes for opening; as text it may need U+FFFD.
  poziadavka.nazovUlohy = "Tabrino – skúška " + cesta_na_text(subor);

  auto sirka = povinna_hodnota(argumenty, "--sirka-mm");
  if (!sirka) return zlyhanie(sirka.error());
  auto sirkaMm = cislo_mm(*sirka);
  if (!sirkaMm) return zlyhanie("zlé --sirka-mm");
  auto vyska = povinna_hodnota(argumenty, "--vyska-mm");
  if (!vyska) return zlyhanie(vyska.error());
  auto vyskaMm = cislo_mm(*vyska);
  if (!vyskaMm) return zlyhanie("zlé --vyska-mm");
  poziadavka.sirkaMm = *sirkaMm;
  poziadavka.vyskaMm = *vyskaMm;
  poziadavka.nastavitPapier = ma_volbu(argumenty);

  Strana strana;
  strana.sirkaPx = sirkaPx;
  strana.vyskaPx = vyskaPx;
  strana.dataB64 = base64_koduj(bity.data(), bity.size());
  std::vector<std::uint8_t>().swap(bity);
  auto kopie = hodnota_volby(argumenty, "--kopie");
  if (!kopie) return zlyhanie(kopie.error());
  strana.pocet = pocet_kopii(std::move(*kopie)).value_or(1);
  poziadavka.strany.push_back(std::move(strana));
  auto vystup = hodnota_volby(argumenty, "--vystup");
  if (!vystup) return zlyhanie(vystup.error());
  poziadavka.vystup = std::move(*vystup);
  // "--vystup" standing last names no file: printing on the real printer
  // instead would be a surprise reported as done.
  if (!poziadavka.vystup && std::find(argumenty.begin(), argumenty.end(), "--vystup") != argumenty.end())
    return zlyhanie("chýba hodnota --vystup");

  auto vysledok = vytlac_obrazy(tlaciarne, poziadavka);
  if (!vysledok) return zlyhanie(vysledok.error());
  vypis_riadok("OK: vytlačené strany " + std::to_string(*vysledok) + " (" + cesta_na_text(subor) + ")");
  return 0;
}

int skuska_raw(Tlaciarne& tlaciarne, const Argumenty& argumenty, const Vysledok<std::string>& subor) {
  if (!subor) return zlyhanie(subor.error());
  const Deskriptor citany(::open(subor->c_str(), O_RDONLY | O_CLOEXEC));
  if (citany.fd() < 0) return zlyhanie(text_chyby_os(errno));
  auto tlaciaren = hodnota_volby(argumenty, "--tlaciaren");
  if (!tlaciaren) return zlyhanie(tlaciaren.error());
  auto vysledok = vytlac_surovo_zo_suboru(tlaciarne, tlaciaren->value_or(""), "Tabrino – RAW skúška", citany.fd());
  if (!vysledok) return zlyhanie(vysledok.error());
  vypis_riadok("OK: RAW " + std::to_string(*vysledok) + " bajtov");
  return 0;
}
