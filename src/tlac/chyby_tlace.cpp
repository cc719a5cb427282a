#include "tlac/chyby_tlace.h"

#include "lib/subory_os.h"

namespace {

// What the user is told when the spooler stopped a job being sent.
std::string_view vysvetlenie(Prerusenie p) {
  switch (p) {
    case Prerusenie::zrusena:
    case Prerusenie::uloha_zmizla: return "úlohu v spooleri zrušili";
    case Prerusenie::prerusena: return "spooler úlohu prerušil";
    case Prerusenie::fronta_zmizla: return "fronta už neexistuje";
    case Prerusenie::fronta_neprijima: return "fronta prestala prijímať úlohy";
    case Prerusenie::plny_spool: return "spooler nemá pre úlohu miesto";
  }
  return {};
}

}  // namespace

std::string s_kodom(std::string_view text, const KodSpoolera& kod) {
  if (kod.zo_systemu) return std::string(text) + ": " + text_chyby_os(static_cast<int>(kod.kod));
  std::string vysledok = std::string(text) + " (chyba " + std::to_string(kod.kod);
  if (kod.prerusenie) {
    vysledok += ": ";
    vysledok += vysvetlenie(*kod.prerusenie);
    if (!kod.dovod.empty()) vysledok += " – " + kod.dovod;
  } else if (!kod.dovod.empty()) {
    vysledok += ": " + kod.dovod;
  }
  return vysledok + ")";
}

std::string text_neotvorenej(const std::string& meno, const KodSpoolera& kod) {
  return s_kodom("Tlačiareň „" + meno + "“ sa nedá otvoriť", kod);
}

std::string text_odmietnutej(const KodSpoolera& kod) {
  // A job taken whole and then cancelled or aborted there was not refused.
  if (kod.prerusenie == Prerusenie::zrusena || kod.prerusenie == Prerusenie::prerusena)
    return s_kodom("Tlačiareň úlohu nevytlačí", kod);
  // Nor refused: a server that gave no answer to the job's end, or none there.
  if (kod.kod == KOD_NEDOSTUPNEHO_SERVERA) return s_kodom("Tlačiareň úlohu neprevzala", kod);
  return s_kodom("Tlačiareň úlohu odmietla", kod);
}

std::string text_bez_zoznamu(const KodSpoolera& kod) { return s_kodom("Zoznam tlačiarní sa nedá zistiť", kod); }

std::string text_strateneho_spojenia(std::string_view adresa) {
  return "spojenie so serverom " + std::string(adresa) + " sa prerušilo";
}

std::string text_bez_odpovede(std::string_view adresa, std::chrono::seconds limit) {
  return "server " + std::string(adresa) + " neodpovedal do " + std::to_string(limit.count()) + " s";
}
