/*
 * Reads a print request from the page's JSON, either as an object keyed by field name or as an
 * array in declared field order, each record's shape held in a Tvar table, and turns printer
 * lists, printer details and batch states into ordered JSON. The naplanuj_ functions each take
 * over the call's reply channel, whose holders are counted as running prints, read and check the
 * arguments inside a beh.spusti task, and release the argument JSON. They then hand the spooler
 * work to beh.blokujuco and answer the channel with the page count, the batch state or an error
 * text. Print jobs that name a batch go through v_davke, which refuses a stopped batch and reports
 * each taken job.
 */
#include "tlac/prikazy_tlace.h"

#include <array>
#include <atomic>
#include <limits>
#include <optional>
#include <utility>

#include "lib/argumenty_prikazu.h"
#include "lib/base64.h"
#include "lib/ulozisko.h"
#include "lib/znaky_utf8.h"

namespace {

using nlohmann::json;

// Index of kluc in the record's field names, which is also the position the field readers switch
// on; an unknown key gives none.
std::optional<std::size_t> pozicia(std::span<const std::string_view> polia, std::string_view kluc) {
  for (std::size_t i = 0; i < polia.size(); ++i)
    if (polia[i] == kluc) return i;
  return std::nullopt;
}

std::string chybajuce_pole(std::string_view kluc) {
  std::string text = "missing field `";
  text += kluc;
  return text + "`";
}

std::string nespravna_dlzka(std::size_t n, std::string_view ocakavane) {
  std::string text = "invalid length " + std::to_string(n) + ", expected ";
  text += ocakavane;
  return text;
}

Vysledok<std::string> citaj_retazec(const json& h) {
  if (!h.is_string()) return chyba(nespravny_typ(h, "a string"));
  return h.get<std::string>();
}

// Any JSON number, integer or not, is accepted and converted to double.
Vysledok<double> citaj_f64(const json& h) {
  if (!h.is_number()) return chyba(nespravny_typ(h, "f64"));
  return h.get<double>();
}

// Unsigned and signed JSON integers are checked separately: 4294967295 passes, 4294967296 and -1
// fail with "invalid value", and a non-integer such as 3.0 is the wrong type.
Vysledok<std::uint32_t> citaj_u32(const json& h) {
  constexpr std::uint64_t NAJVIAC = std::numeric_limits<std::uint32_t>::max();
  if (h.is_number_unsigned()) {
    const auto v = h.get<std::uint64_t>();
    if (v > NAJVIAC) return chyba("invalid value: " + popis_hodnoty(h) + ", expected u32");
    return static_cast<std::uint32_t>(v);
  }
  if (h.is_number_integer()) {
    const auto v = h.get<std::int64_t>();
    if (v < 0 || static_cast<std::uint64_t>(v) > NAJVIAC)
      return chyba("invalid value: " + popis_hodnoty(h) + ", expected u32");
    return static_cast<std::uint32_t>(v);
  }
  return chyba(nespravny_typ(h, "u32"));
}

Vysledok<bool> citaj_bool(const json& h) {
  if (!h.is_boolean()) return chyba(nespravny_typ(h, "a boolean"));
  return h.get<bool>();
}

// JSON null is the same as an absent output; any other value must be a string.
Vysledok<std::optional<std::string>> citaj_volitelny_retazec(const json& h) {
  if (h.is_null()) return std::optional<std::string>();
  auto text = citaj_retazec(h);
  if (!text) return chyba(std::move(text.error()));
  return std::optional<std::string>(std::move(*text));
}

// Reads one value into its field; the reason of the first failure ends the record.
template <class T, class Citac>
Vysledok<void> do_pola(T& pole, const json& h, Citac citac) {
  auto v = citac(h);
  if (!v) return chyba(std::move(v.error()));
  pole = std::move(*v);
  return {};
}

// The case numbers follow STRANA's field order; default is position 3, pocet, as z_objektu and
// z_pola never pass a position of N or more.
Vysledok<void> pole_strany(Strana& s, std::size_t i, const json& h) {
  switch (i) {
    case 0: return do_pola(s.sirkaPx, h, citaj_u32);
    case 1: return do_pola(s.vyskaPx, h, citaj_u32);
    case 2: return do_pola(s.dataB64, h, citaj_retazec);
    default: return do_pola(s.pocet, h, citaj_u32);
  }
}

// Declared ahead because pole_poziadavky reads the page list, while its body needs STRANA, defined
// further down.
Vysledok<std::vector<Strana>> citaj_strany(const json& hodnota);

// Positions follow POZIADAVKA's field order; default is position 8, vystup.
Vysledok<void> pole_poziadavky(PoziadavkaObraz& p, std::size_t i, const json& h) {
  switch (i) {
    case 0: return do_pola(p.tlaciaren, h, citaj_retazec);
    case 1: return do_pola(p.nazovUlohy, h, citaj_retazec);
    case 2: return do_pola(p.sirkaMm, h, citaj_f64);
    case 3: return do_pola(p.vyskaMm, h, citaj_f64);
    case 4: return do_pola(p.posunXMm, h, citaj_f64);
    case 5: return do_pola(p.posunYMm, h, citaj_f64);
    case 6: return do_pola(p.nastavitPapier, h, citaj_bool);
    case 7: return do_pola(p.strany, h, citaj_strany);
    default: return do_pola(p.vystup, h, citaj_volitelny_retazec);
  }
}

// A record's shape: its name in the reasons, its fields by position (the
// array form follows this order), whether a value must be given (the others
// take their defaults), and the reader of one field.
template <class Zaznam, std::size_t N>
struct Tvar {
  std::string_view popis;
  std::array<std::string_view, N> polia;
  std::array<bool, N> povinne;
  Vysledok<void> (*pole)(Zaznam&, std::size_t, const json&);
};

// The offsets, nastavitPapier and vystup may be left out; the record then keeps PoziadavkaObraz's
// own defaults.
constexpr Tvar<PoziadavkaObraz, 9> POZIADAVKA = {
    "struct PoziadavkaObraz",
    {"tlaciaren", "nazovUlohy", "sirkaMm", "vyskaMm", "posunXMm", "posunYMm", "nastavitPapier", "strany", "vystup"},
    {true, true, true, true, false, false, false, true, false},
    pole_poziadavky,
};

constexpr Tvar<Strana, 4> STRANA = {
    "struct Strana",
    {"sirkaPx", "vyskaPx", "dataB64", "pocet"},
    {true, true, true, true},
    pole_strany,
};

// Members in the object's key order (byte order); unknown keys skipped; then
// the first required field not given, in declared order.
template <class Zaznam, std::size_t N>
Vysledok<Zaznam> z_objektu(const json& objekt, const Tvar<Zaznam, N>& tvar) {
  // A default-built record filled field by field; dane marks which positions were given, so
  // required fields are checked only after all keys are read. Example: a page {"sirkaPx": 1} reads
  // sirkaPx and then fails with missing field `vyskaPx`.
  Zaznam zaznam;
  std::array<bool, N> dane{};
  for (const auto& [kluc, hodnota] : objekt.items()) {
    auto i = pozicia(tvar.polia, kluc);
    if (!i) continue;
    // A field's failure ends the record at once, before any missing-field check.
    if (auto v = tvar.pole(zaznam, *i, hodnota); !v) return chyba(std::move(v.error()));
    dane[*i] = true;
  }
  for (std::size_t i = 0; i < N; ++i)
    if (tvar.povinne[i] && !dane[i]) return chyba(chybajuce_pole(tvar.polia[i]));
  return zaznam;
}

// Values by position. Past the end the defaulted fields are skipped; the
// first required one is named by its position.
template <class Zaznam, std::size_t N>
Vysledok<Zaznam> z_pola(const json& pole, const Tvar<Zaznam, N>& tvar) {
  const std::size_t n = pole.size();
  Zaznam zaznam;
  // Example for a request of 5 elements: positions 5 and 6 are optional and skipped, position 7
  // (strany) is required, so the error is "invalid length 7, expected struct PoziadavkaObraz with
  // 9 elements", naming the position, not the array's size.
  for (std::size_t i = 0; i < N; ++i) {
    if (i >= n) {
      if (tvar.povinne[i])
        return chyba(nespravna_dlzka(i, std::string(tvar.popis) + " with " + std::to_string(N) + " elements"));
      continue;
    }
    if (auto v = tvar.pole(zaznam, i, pole[i]); !v) return chyba(std::move(v.error()));
  }
  // Too long an array is checked last, after every field was read without error: 10 values for the
  // request give "invalid length 10, expected fewer elements in array".
  if (n > N) return chyba(nespravna_dlzka(n, "fewer elements in array"));
  return zaznam;
}

template <class Zaznam, std::size_t N>
Vysledok<Zaznam> citaj_zaznam(const json& hodnota, const Tvar<Zaznam, N>& tvar) {
  // Any other JSON type is named by the record's description in the wrong-type text.
  if (hodnota.is_object()) return z_objektu(hodnota, tvar);
  if (hodnota.is_array()) return z_pola(hodnota, tvar);
  return chyba(nespravny_typ(hodnota, tvar.popis));
}

// Each element may itself be an object or an array; the first bad page ends the list with its
// error.
Vysledok<std::vector<Strana>> citaj_strany(const json& hodnota) {
  if (!hodnota.is_array()) return chyba(nespravny_typ(hodnota, "a sequence"));
  std::vector<Strana> strany;
  strany.reserve(hodnota.size());
  for (const auto& prvok : hodnota) {
    auto s = citaj_zaznam(prvok, STRANA);
    if (!s) return chyba(std::move(s.error()));
    strany.push_back(std::move(*s));
  }
  return strany;
}

}  // namespace

Vysledok<PoziadavkaObraz> citaj_poziadavku(const json& hodnota) { return citaj_zaznam(hodnota, POZIADAVKA); }

// Without an output nothing changes. Otherwise the page's file name goes through ciste_meno_suboru
// and is put inside the data folder's export folder; either step's error is returned with the
// request left as it was.
Vysledok<void> umiestni_vystup(PoziadavkaObraz& poziadavka, const std::filesystem::path& datovy) {
  if (!poziadavka.vystup) return {};
  auto priecinok = priecinok_druhu(datovy, DruhPriecinka::export_);
  if (!priecinok) return chyba(std::move(priecinok.error()));
  auto meno = ciste_meno_suboru(*poziadavka.vystup);
  if (!meno) return chyba(std::move(meno.error()));
  poziadavka.vystup = (*priecinok / *meno).native();
  return {};
}

nlohmann::ordered_json na_json(const ZoznamTlaciarni& zoznam) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  // CUPS allows names that are not UTF-8; the page gets them with U+FFFD.
  j["zoznam"] = nlohmann::ordered_json::array();
  for (const std::string& meno : zoznam.zoznam) j["zoznam"].push_back(s_nahradou(meno));
  // No default printer is JSON null.
  j["predvolena"] = zoznam.predvolena ? nlohmann::ordered_json(s_nahradou(*zoznam.predvolena)) : nullptr;
  return j;
}

nlohmann::ordered_json na_json(const InfoTlaciarne& info) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["dpiX"] = info.dpiX;
  j["dpiY"] = info.dpiY;
  j["sirkaMm"] = info.sirkaMm;
  j["vyskaMm"] = info.vyskaMm;
  return j;
}

namespace {

using Pocet = Vysledok<std::uint32_t>;

// The task's end: the count as a number, or the error text unchanged. Not
// inlined: GCC 12 then sees the count as maybe unset (-Wmaybe-uninitialized).
[[gnu::noinline]] void odpovedz_poctom(KanalOdpovede& kanal, Pocet pocet) {
  if (pocet)
    kanal.odpovedz(*pocet);
  else
    kanal.odmietni(std::move(pocet.error()));
}

// Raised when a task takes its channel, lowered when the channel is destroyed; beziace_tlace reads
// it.
std::atomic<std::size_t> BEZIACE_TLACE = 0;

// The spooler work of a task; a failure thrown inside it (an exhausted
// resource, a fault of a library) becomes this call's error text.
template <class F>
Pocet bez_vynimky(F&& praca) noexcept {
  try {
    return praca();
  } catch (const std::exception& e) {
    return chyba(std::string("Tlač zlyhala: ") + e.what());
  } catch (...) {
    return chyba(std::string("Tlač zlyhala"));
  }
}

// The call's channel as the task's own; a call reaches here with its channel.
// The task counts as running until its last holder of the channel is gone.
std::shared_ptr<KanalOdpovede> prevezmi_kanal(PoziadavkaStranky& poziadavka) {
  ++BEZIACE_TLACE;
  // The channel leaves the request's owning pointer for a shared one copied into the task and its
  // reply lambda; the deleter lowers the count only after the last copy is released, so a task
  // waiting for the spooler still counts.
  return std::shared_ptr<KanalOdpovede>(poziadavka.kanal.release(), [](KanalOdpovede* k) {
    delete k;
    --BEZIACE_TLACE;
  });
}

}  // namespace

std::size_t beziace_tlace() { return BEZIACE_TLACE; }

namespace {

// The page's batch and a call's place in it.
struct MiestoVDavke {
  std::string davka;
  std::uint32_t poradie = 0;
};

// `davka` and `poradie` when the call names a batch; none when it does not.
Vysledok<std::optional<MiestoVDavke>> citaj_miesto(const json& argumenty, std::string_view prikaz) {
  if (!argumenty.is_object() || !argumenty.contains("davka")) return std::optional<MiestoVDavke>();
  auto davka = citaj_text(argumenty, "davka", prikaz);
  if (!davka) return chyba(std::move(davka.error()));
  auto poradie = najdi_argument(argumenty, "poradie", prikaz);
  if (!poradie) return chyba(std::move(poradie.error()));
  auto cislo = citaj_u32(**poradie);
  if (!cislo) return chyba(chyba_argumentu("poradie", prikaz, cislo.error()));
  return std::optional(MiestoVDavke{std::move(*davka), *cislo});
}

// One job of a call: not made when its batch stopped; once taken, followed
// with the batch's others, or looked at alone outside a batch.
Pocet v_davke(const OperacieTlace& tlac, const std::optional<MiestoVDavke>& miesto, const std::string& tlaciaren,
              const std::function<Pocet(const Prevzatie&)>& vytlac) {
  // With no place or no batch service the job prints alone, with an empty Prevzatie.
  if (!miesto || !tlac.davky) return vytlac(Prevzatie{});
  // A stopped batch refuses the job with its stop reason; nothing reaches the spooler.
  if (auto zastavena = tlac.davky->pred_ulohou(miesto->davka)) return chyba(std::move(*zastavena));
  // Once the spooler takes the job, the callback tells the batch service the job's id, whether it
  // was taken whole, its place and printer. It captures by reference, so tlac, miesto and
  // tlaciaren must outlive the vytlac call.
  return vytlac(Prevzatie(
      [&](int id, bool cela) { tlac.davky->prevzata(miesto->davka, miesto->poradie, tlaciaren, id, cela); }));
}

}  // namespace

void naplanuj_tlac_obrazy(PoziadavkaStranky poziadavka, BehUloh& beh, OperacieTlace tlac,
                          std::function<std::filesystem::path()> datovy_priecinok) {
  // The channel is taken first, so the task counts as running from here on.
  auto kanal = prevezmi_kanal(poziadavka);
  beh.spusti([&beh, kanal, argumenty = std::move(poziadavka.argumenty), tlac = std::move(tlac),
              datovy_priecinok = std::move(datovy_priecinok)]() mutable {
    constexpr std::string_view PRIKAZ = "tlac_obrazy", KLUC = "poziadavka";
    // Argument errors answer the channel at once; no spooler work is scheduled.
    auto hodnota = najdi_argument(argumenty, KLUC, PRIKAZ);
    if (!hodnota) return kanal->odmietni(std::move(hodnota.error()));
    auto citana = citaj_poziadavku(**hodnota);
    if (!citana) return kanal->odmietni(chyba_argumentu(KLUC, PRIKAZ, citana.error()));
    auto miesto = citaj_miesto(argumenty, PRIKAZ);
    if (!miesto) return kanal->odmietni(std::move(miesto.error()));
    // The request was already read out of the arguments; releasing them frees the JSON before the
    // print waits for the spooler.
    argumenty = nullptr;
    // The data folder is asked for inside the task, on every call, even when the request names no
    // output.
    if (auto v = umiestni_vystup(*citana, datovy_priecinok()); !v) return kanal->odmietni(std::move(v.error()));
    // The first lambda does the spooler work with its own moved copies; its Pocet goes to the
    // second, which answers the channel.
    beh.blokujuco<Pocet>(
        [tlac = std::move(tlac), p = std::move(*citana), m = std::move(*miesto)] {
          return bez_vynimky([&] {
            return v_davke(tlac, m, p.tlaciaren, [&](const Prevzatie& prevzata) { return tlac.obrazy(p, prevzata); });
          });
        },
        [kanal](Pocet pocet) { odpovedz_poctom(*kanal, std::move(pocet)); });
  });
}

void naplanuj_tlac_surovo(PoziadavkaStranky poziadavka, BehUloh& beh, OperacieTlace tlac) {
  auto kanal = prevezmi_kanal(poziadavka);
  beh.spusti([&beh, kanal, argumenty = std::move(poziadavka.argumenty), tlac = std::move(tlac)]() mutable {
    constexpr std::string_view PRIKAZ = "tlac_surovo";
    auto tlaciaren = citaj_text(argumenty, "tlaciaren", PRIKAZ);
    if (!tlaciaren) return kanal->odmietni(std::move(tlaciaren.error()));
    auto nazov = citaj_text(argumenty, "nazovUlohy", PRIKAZ);
    if (!nazov) return kanal->odmietni(std::move(nazov.error()));
    // The largest argument of all: decoded where it lies, never copied.
    auto dataB64 = najdi_text(argumenty, "dataB64", PRIKAZ);
    if (!dataB64) return kanal->odmietni(std::move(dataB64.error()));
    auto miesto = citaj_miesto(argumenty, PRIKAZ);
    if (!miesto) return kanal->odmietni(std::move(miesto.error()));
    // Decoded before argumenty is released, since dataB64 lies inside it; a decoding error is only
    // checked after the release.
    auto data = base64_dekoduj(*dataB64);
    argumenty = nullptr;
    if (!data) return kanal->odmietni(std::move(data.error()));
    beh.blokujuco<Pocet>(
        [tlac = std::move(tlac), t = std::move(*tlaciaren), n = std::move(*nazov), d = std::move(*data),
         m = std::move(*miesto)] {
          return bez_vynimky([&] {
            return v_davke(tlac, m, t, [&](const Prevzatie& prevzata) { return tlac.surovo(t, n, d, prevzata); });
          });
        },
        [kanal](Pocet pocet) { odpovedz_poctom(*kanal, std::move(pocet)); });
  });
}

// Each task appears as its poradie and the name of its fate; zastavena is null for a batch that
// was not stopped.
nlohmann::ordered_json na_json(const StavDavky& stav) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["zastavena"] = stav.zastavena ? nlohmann::ordered_json(*stav.zastavena) : nullptr;
  j["ulohy"] = nlohmann::ordered_json::array();
  for (const auto& [poradie, osud] : stav.ulohy) j["ulohy"].push_back({{"poradie", poradie}, {"stav", nazov_osudu(osud)}});
  return j;
}

void naplanuj_tlac_davka(PoziadavkaStranky poziadavka, BehUloh& beh, OperacieTlace tlac) {
  auto kanal = prevezmi_kanal(poziadavka);
  beh.spusti([&beh, kanal, argumenty = std::move(poziadavka.argumenty), tlac = std::move(tlac)]() mutable {
    constexpr std::string_view PRIKAZ = "tlac_davka";
    auto davka = citaj_text(argumenty, "davka", PRIKAZ);
    if (!davka) return kanal->odmietni(std::move(davka.error()));
    // koniec is true when the call leaves it out; when given it must be a boolean.
    bool koniec = true;
    if (argumenty.is_object() && argumenty.contains("koniec")) {
      const json& h = argumenty["koniec"];
      if (!h.is_boolean()) return kanal->odmietni(chyba_argumentu("koniec", PRIKAZ, nespravny_typ(h, "a boolean")));
      koniec = h.get<bool>();
    }
    argumenty = nullptr;
    // Without a batch service the answer is an empty state, given at once without blocking work.
    if (!tlac.davky) return kanal->odpovedz(na_json(StavDavky{}));
    // pozri gets the batch's name and koniec; the state it returns is answered as JSON.
    beh.blokujuco<StavDavky>([davky = tlac.davky, d = std::move(*davka), koniec] { return davky->pozri(d, koniec); },
                             [kanal](StavDavky stav) { kanal->odpovedz(na_json(stav)); });
  });
}
