/*
 * Dispatches the page's commands by their exact name through a fixed table. A synchronous entry
 * reads its arguments, runs against the injected services and answers on the caller's thread
 * before the handler returns. A task entry receives the whole request and answers it later on its
 * own. Each synchronous result is a Vysledok that becomes either a reply or a refusal on the
 * request's channel, and an exception a command throws becomes a refusal that names the command.
 * Commands get their data folder, spooler operations, file manager and runtime only from
 * SluzbyHostitela, so tests can replace each one.
 */
#include "program/obsluha_prikazov.h"

#include <optional>
#include <string_view>
#include <utility>

#include "lib/argumenty_prikazu.h"
#include "lib/ulozisko.h"

namespace {

using nlohmann::json;
using Odpoved = Vysledok<nlohmann::ordered_json>;

// A synchronous command: reads its arguments in order, runs, gives the reply.
using Prikaz = Odpoved (*)(const json& argumenty, SluzbyHostitela& sluzby);
// A task command: takes the whole call over.
using Uloha = void (*)(PoziadavkaStranky&& poziadavka, SluzbyHostitela& sluzby);

// Reads the named text arguments in order; the first missing or ill-typed one
// is the answer.
template <std::size_t N>
Vysledok<std::array<std::string, N>> texty(const json& argumenty, std::string_view prikaz,
                                           const std::array<std::string_view, N>& kluce) {
  // Keys are read in the order the table of keys gives, not the order of the JSON, and the first
  // failure ends the read. For {"druh":5,"meno":null} the refusal names druh, and meno is never
  // looked at.
  std::array<std::string, N> hodnoty;
  for (std::size_t i = 0; i < N; ++i) {
    auto h = citaj_text(argumenty, kluce[i], prikaz);
    if (!h) return chyba(std::move(h.error()));
    hodnoty[i] = std::move(*h);
  }
  return hodnoty;
}

// For commands whose success carries no value: success becomes the page's JSON null, and a failure
// keeps its own text.
Odpoved nic(Vysledok<void> v) {
  if (!v) return chyba(std::move(v.error()));
  return nlohmann::ordered_json(nullptr);
}

// Because of the key order druh, meno, obsah, a call that lacks both druh and meno reports druh.
// Nothing touches the data folder until all three keys are read, so a malformed call creates no
// folder.
Odpoved prikaz_uloz(const json& a, SluzbyHostitela& s) {
  auto t = texty<3>(a, "uloz", {"druh", "meno", "obsah"});
  if (!t) return chyba(std::move(t.error()));
  auto& [druh, meno, obsah] = *t;
  return nic(uloz_s_cestou(s.datovy_priecinok(), druh, meno, obsah));
}

// The load gives a nested optional. The outer one fails with a text. An empty inner one, as for a
// file not yet saved, answers null. Otherwise the content goes to the page as a JSON string,
// unparsed.
Odpoved prikaz_nacitaj(const json& a, SluzbyHostitela& s) {
  auto t = texty<2>(a, "nacitaj", {"druh", "meno"});
  if (!t) return chyba(std::move(t.error()));
  auto obsah = nacitaj(s.datovy_priecinok(), (*t)[0], (*t)[1]);
  if (!obsah) return chyba(std::move(obsah.error()));
  if (!*obsah) return nlohmann::ordered_json(nullptr);
  return nlohmann::ordered_json(std::move(**obsah));
}

// Takes no arguments and has the same nested shape as nacitaj: null when odloz_nastavenia gives no
// name, else the name it gives as a string.
Odpoved prikaz_odloz_nastavenia(const json&, SluzbyHostitela& s) {
  auto meno = odloz_nastavenia(s.datovy_priecinok());
  if (!meno) return chyba(std::move(meno.error()));
  if (!*meno) return nlohmann::ordered_json(nullptr);
  return nlohmann::ordered_json(std::move(**meno));
}

Odpoved prikaz_zoznam(const json& a, SluzbyHostitela& s) {
  auto t = texty<1>(a, "zoznam", {"druh"});
  if (!t) return chyba(std::move(t.error()));
  auto mena = zoznam(s.datovy_priecinok(), (*t)[0]);
  if (!mena) return chyba(std::move(mena.error()));
  return nlohmann::ordered_json(std::move(*mena));
}

Odpoved prikaz_zmaz(const json& a, SluzbyHostitela& s) {
  auto t = texty<2>(a, "zmaz", {"druh", "meno"});
  if (!t) return chyba(std::move(t.error()));
  return nic(zmaz(s.datovy_priecinok(), (*t)[0], (*t)[1]));
}

// Answers the full path of the written file, which the page can then show.
Odpoved prikaz_uloz_export(const json& a, SluzbyHostitela& s) {
  auto t = texty<2>(a, "uloz_export", {"meno", "dataB64"});
  if (!t) return chyba(std::move(t.error()));
  auto cesta = uloz_export(s.datovy_priecinok(), (*t)[0], (*t)[1]);
  if (!cesta) return chyba(std::move(cesta.error()));
  return nlohmann::ordered_json(std::move(*cesta));
}

// The answer is the name of a temporary file. The page passes it back as "subor" to export_pridaj,
// export_dokonci or export_zrus, in that order of use.
Odpoved prikaz_export_zacni(const json& a, SluzbyHostitela& s) {
  auto t = texty<1>(a, "export_zacni", {"meno"});
  if (!t) return chyba(std::move(t.error()));
  auto subor = export_zacni(s.datovy_priecinok(), (*t)[0]);
  if (!subor) return chyba(std::move(subor.error()));
  return nlohmann::ordered_json(std::move(*subor));
}

// Read key by key instead of through texty, because od is an unsigned 64-bit number and texty only
// reads strings. The answer is the length export_pridaj returns: a 3-byte chunk at od 0 answers 3,
// then a 2-byte chunk at od 3 answers 5.
Odpoved prikaz_export_pridaj(const json& a, SluzbyHostitela& s) {
  constexpr std::string_view PRIKAZ = "export_pridaj";
  auto subor = citaj_text(a, "subor", PRIKAZ);
  if (!subor) return chyba(std::move(subor.error()));
  auto od = citaj_u64(a, "od", PRIKAZ);
  if (!od) return chyba(std::move(od.error()));
  auto data = citaj_text(a, "dataB64", PRIKAZ);
  if (!data) return chyba(std::move(data.error()));
  auto dlzka = export_pridaj(s.datovy_priecinok(), *subor, *od, *data);
  if (!dlzka) return chyba(std::move(dlzka.error()));
  return nlohmann::ordered_json(*dlzka);
}

// dlzka is the total the page believes it sent. The answer is the final path, which may differ
// from the name given to export_zacni when that name is taken.
Odpoved prikaz_export_dokonci(const json& a, SluzbyHostitela& s) {
  constexpr std::string_view PRIKAZ = "export_dokonci";
  auto subor = citaj_text(a, "subor", PRIKAZ);
  if (!subor) return chyba(std::move(subor.error()));
  auto dlzka = citaj_u64(a, "dlzka", PRIKAZ);
  if (!dlzka) return chyba(std::move(dlzka.error()));
  auto cesta = export_dokonci(s.datovy_priecinok(), *subor, *dlzka);
  if (!cesta) return chyba(std::move(cesta.error()));
  return nlohmann::ordered_json(std::move(*cesta));
}

Odpoved prikaz_export_zrus(const json& a, SluzbyHostitela& s) {
  auto t = texty<1>(a, "export_zrus", {"subor"});
  if (!t) return chyba(std::move(t.error()));
  return nic(export_zrus(s.datovy_priecinok(), (*t)[0]));
}

// The injected file manager does the opening, so a test records the folder instead of launching
// anything.
Odpoved prikaz_otvor_priecinok(const json& a, SluzbyHostitela& s) {
  auto t = texty<1>(a, "otvor_priecinok", {"druh"});
  if (!t) return chyba(std::move(t.error()));
  return nic(otvor_priecinok(s.datovy_priecinok(), (*t)[0], s.spravca_suborov));
}

// Any arguments are ignored; the answer is whatever data_cesta returns for the folder in use.
Odpoved prikaz_data_cesta(const json&, SluzbyHostitela& s) { return data_cesta(s.datovy_priecinok()); }

// Null when the data folder is the first the rule prefers and can be written;
// else the folders passed over with the write test's reason, the folder in
// use and, when that one cannot be written either, its reason.
Odpoved prikaz_data_priecinok_vyber(const json&, SluzbyHostitela& s) {
  // Each service is asked once, so the folder, the skipped list and the reason in the answer all
  // come from the same moment.
  const fs::path pouzity = s.datovy_priecinok();
  const auto preskocene = s.preskocene_priecinky();
  const auto nezapisovatelny = s.nezapisovatelny_priecinok();
  // Example: one skipped folder with a writable one in use gives
  // {"preskocene":[...],"pouzity":...}. No skipped folder but an unwritable one in use still gives
  // the object, with an empty preskocene and a dovodPouziteho.
  if (preskocene.empty() && !nezapisovatelny) return nlohmann::ordered_json(nullptr);
  auto zoznam = nlohmann::ordered_json::array();
  for (const auto& p : preskocene)
    zoznam.push_back({{"priecinok", cesta_na_text(p.priecinok)}, {"dovod", p.dovod}});
  nlohmann::ordered_json vyber{{"preskocene", std::move(zoznam)}, {"pouzity", cesta_na_text(pouzity)}};
  if (nezapisovatelny) vyber["dovodPouziteho"] = *nezapisovatelny;
  return vyber;
}

// Reads no arguments, so anything the page sends is ignored.
Odpoved prikaz_tlaciarne(const json&, SluzbyHostitela& s) { return na_json(s.tlac.zoznam()); }

Odpoved prikaz_tlaciaren_info(const json& a, SluzbyHostitela& s) {
  auto t = texty<1>(a, "tlaciaren_info", {"meno"});
  if (!t) return chyba(std::move(t.error()));
  auto info = s.tlac.info((*t)[0]);
  if (!info) return chyba(std::move(info.error()));
  return na_json(*info);
}

Odpoved prikaz_aktualizacia_instalovana(const json&, SluzbyHostitela& s) {
  return nlohmann::ordered_json(s.je_instalovana());
}

// Passes the raw pointer, which is null when the host keeps no update services.
Odpoved prikaz_aktualizacia_instaluj(const json&, SluzbyHostitela& s) {
  return nic(instaluj_aktualizaciu(s.aktualizacie.get()));
}

// Task commands are the only callers of s.beh(), so synchronous commands never make the runtime
// exist.
void uloha_aktualizacia_skontroluj(PoziadavkaStranky&& p, SluzbyHostitela& s) {
  naplanuj_kontrolu(std::move(p), s.beh(), s.aktualizacie);
}

// Answered when a failure comes, which may be never.
void uloha_chyba_v_pozadi(PoziadavkaStranky&& p, SluzbyHostitela& s) {
  // Only the channel is kept, and the request's arguments are dropped. A host without background
  // failures refuses at once instead of leaving the call open.
  if (s.chyby_v_pozadi)
    s.chyby_v_pozadi->cakaj(std::move(p.kanal));
  else
    p.kanal->odmietni("Nič nebeží v pozadí");
}

void uloha_tlac_obrazy(PoziadavkaStranky&& p, SluzbyHostitela& s) {
  // The folder function itself is passed, not its value, so the task looks the folder up only when
  // it needs an output path.
  naplanuj_tlac_obrazy(std::move(p), s.beh(), s.tlac, s.datovy_priecinok);
}

void uloha_tlac_surovo(PoziadavkaStranky&& p, SluzbyHostitela& s) {
  naplanuj_tlac_surovo(std::move(p), s.beh(), s.tlac);
}

void uloha_tlac_davka(PoziadavkaStranky&& p, SluzbyHostitela& s) { naplanuj_tlac_davka(std::move(p), s.beh(), s.tlac); }

// An entry sets exactly one of prikaz and uloha. The dispatcher checks uloha first.
struct ZaznamPrikazu {
  std::string_view meno;
  Prikaz prikaz = nullptr;
  Uloha uloha = nullptr;
};

// The host's commands. Names match exactly, byte for byte.
constexpr ZaznamPrikazu PRIKAZY[] = {
    {.meno = "uloz", .prikaz = prikaz_uloz},
    {.meno = "nacitaj", .prikaz = prikaz_nacitaj},
    {.meno = "zoznam", .prikaz = prikaz_zoznam},
    {.meno = "odloz_nastavenia", .prikaz = prikaz_odloz_nastavenia},
    {.meno = "zmaz", .prikaz = prikaz_zmaz},
    {.meno = "uloz_export", .prikaz = prikaz_uloz_export},
    {.meno = "export_zacni", .prikaz = prikaz_export_zacni},
    {.meno = "export_pridaj", .prikaz = prikaz_export_pridaj},
    {.meno = "export_dokonci", .prikaz = prikaz_export_dokonci},
    {.meno = "export_zrus", .prikaz = prikaz_export_zrus},
    {.meno = "otvor_priecinok", .prikaz = prikaz_otvor_priecinok},
    {.meno = "chyba_v_pozadi", .uloha = uloha_chyba_v_pozadi},
    {.meno = "data_cesta", .prikaz = prikaz_data_cesta},
    {.meno = "data_priecinok_vyber", .prikaz = prikaz_data_priecinok_vyber},
    {.meno = "tlaciarne", .prikaz = prikaz_tlaciarne},
    {.meno = "tlaciaren_info", .prikaz = prikaz_tlaciaren_info},
    {.meno = "tlac_obrazy", .uloha = uloha_tlac_obrazy},
    {.meno = "tlac_surovo", .uloha = uloha_tlac_surovo},
    {.meno = "tlac_davka", .uloha = uloha_tlac_davka},
    {.meno = "aktualizacia_instalovana", .prikaz = prikaz_aktualizacia_instalovana},
    {.meno = "aktualizacia_skontroluj", .uloha = uloha_aktualizacia_skontroluj},
    {.meno = "aktualizacia_instaluj", .prikaz = prikaz_aktualizacia_instaluj},
};

// A linear scan with exact comparison: case, spaces and diacritics all count, so "Uloz" and "uloz
// " are unknown.
const ZaznamPrikazu* najdi_prikaz(std::string_view meno) {
  for (const auto& z : PRIKAZY)
    if (z.meno == meno) return &z;
  return nullptr;
}

}  // namespace

bool obsluha_prikazov(PoziadavkaStranky& poziadavka, SluzbyHostitela& sluzby) {
  // An unknown name returns before anything is moved, so the shell gets the request with its
  // channel and arguments unchanged.
  const ZaznamPrikazu* zaznam = najdi_prikaz(poziadavka.prikaz);
  if (!zaznam) return false;
  if (zaznam->uloha) {
    zaznam->uloha(std::move(poziadavka), sluzby);
    return true;
  }
  // The channel is taken out before the command runs, so a taken request never holds a channel
  // afterwards; tests check for that.
  auto kanal = std::move(poziadavka.kanal);
  // Starts as a refusal so that it can be assigned from either the command or the catch.
  Odpoved odpoved = chyba(std::string());
  try {
    odpoved = zaznam->prikaz(poziadavka.argumenty, sluzby);
  } catch (const std::exception& e) {
    // An exhausted resource or a library's fault ends this call, not the window.
    odpoved = chyba("Príkaz " + poziadavka.prikaz + " zlyhal: " + e.what());
  }
  // The request keeps its command name but drops its parsed arguments once the command has run.
  poziadavka.argumenty = nullptr;
  // Exactly one of odpovedz or odmietni is called on the channel, once.
  if (odpoved)
    kanal->odpovedz(std::move(*odpoved));
  else
    kanal->odmietni(std::move(odpoved.error()));
  return true;
}

// Adds nothing: the shell and the tests go through it so both use the same entry.
bool obsluha_prikazov_obal(PoziadavkaStranky& poziadavka, SluzbyHostitela& sluzby) {
  return obsluha_prikazov(poziadavka, sluzby);
}
