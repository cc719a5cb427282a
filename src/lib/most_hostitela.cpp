/*
 * Implements the host side of the page bridge: checking addresses against POVOD_STRANKY, making a
 * per-run secret and placing it into the bridge script, reading page messages and writing reply
 * envelopes. prijmi_spravu joins these steps. It refuses any other page, reads the message with
 * the secret, wraps the command, arguments and a KanalJedenkrat into a PoziadavkaStranky, and
 * hands that to the handler. Each channel's atomic flag lets only one of its answer, refusal or
 * destructor rejection reach the page.
 */
#include "lib/most_hostitela.h"

#include <random>

namespace {

constexpr std::string_view MIESTO_ZNACKY = "@ZNACKA@";
constexpr std::string_view CUDZIA_STRANKA = "Príkazy prijíma len stránka programu";

// nlohmann prefixes its reasons with "[json.exception.…] "; the reason is
// what the page's author needs.
std::string dovod(const nlohmann::json::exception& e) {
  std::string_view text = e.what();
  if (text.starts_with('[')) {
    if (auto koniec = text.find("] "); koniec != std::string_view::npos) text.remove_prefix(koniec + 2);
  }
  return std::string(text);
}

}  // namespace

std::string adresa_stranky(std::string_view cesta) {
  return std::string(POVOD_STRANKY) + "/" + std::string(cesta);
}

bool je_vlastna_adresa(std::string_view adresa) {
  // The slash check makes a longer host such as "app" followed by more letters, and the bare
  // origin without a slash, fail where starts_with alone would accept them.
  return adresa.starts_with(POVOD_STRANKY) && adresa.substr(POVOD_STRANKY.size()).starts_with('/');
}

std::optional<std::string> cesta_v_adrese(std::string_view adresa) {
  if (!je_vlastna_adresa(adresa)) return std::nullopt;
  adresa.remove_prefix(POVOD_STRANKY.size() + 1);
  // The path stops at the first '?' or '#'; the origin followed by only a slash gives an empty
  // path.
  return std::string(adresa.substr(0, adresa.find_first_of("?#")));
}

Vysledok<SuborStranky> subor_na_adrese(std::span<const UlozenySubor> tabulka, std::string_view adresa) {
  auto cesta = cesta_v_adrese(adresa);
  if (!cesta) return chyba("Adresa " + std::string(adresa) + " nepatrí stránke programu");
  return nacitaj_subor_stranky(tabulka, *cesta);
}

bool povolena_navigacia(std::string_view adresa) {
  return je_vlastna_adresa(adresa) || adresa == "about:blank" || adresa == "about:srcdoc";
}

std::string nova_znacka() {
  std::random_device zdroj;
  static constexpr char HEX[] = "0123456789abcdef";
  std::string znacka;
  for (int i = 0; i < 8; ++i) {
    std::uint32_t slovo = zdroj();
    // Each 32-bit word gives 8 hex digits, lowest nibble first, so 8 words make 64 characters.
    for (int j = 0; j < 8; ++j, slovo >>= 4) znacka += HEX[slovo & 0xf];
  }
  return znacka;
}

std::string skript_mostu(std::string_view znacka) {
  std::string skript(skript_mostu_sablona());
  if (auto miesto = skript.find(MIESTO_ZNACKY); miesto != std::string::npos)
    skript.replace(miesto, MIESTO_ZNACKY.size(), znacka);
  return skript;
}

Vysledok<SpravaStranky> citaj_spravu(std::string_view text, std::string_view znacka) {
  nlohmann::json sprava;
  try {
    sprava = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    return chyba("Správa stránky nie je platný JSON: " + dovod(e));
  }
  if (!sprava.is_object()) return chyba("Správa stránky nie je objekt");
  auto z = sprava.find("znacka");
  // A missing secret, a non-string secret and a different secret all get the same foreign-page
  // reply.
  if (z == sprava.end() || !z->is_string() || z->get_ref<const std::string&>() != znacka)
    return chyba(std::string(CUDZIA_STRANKA));
  auto p = sprava.find("prikaz");
  if (p == sprava.end() || !p->is_string()) return chyba("Správa stránky nemá názov príkazu");
  // Arguments default to an empty object when absent; a present value of any type, null included,
  // is passed on as it is.
  SpravaStranky vysledok{p->get<std::string>(), nlohmann::json::object()};
  if (auto a = sprava.find("argumenty"); a != sprava.end()) vysledok.argumenty = std::move(*a);
  return vysledok;
}

std::string obalka_hodnoty(const nlohmann::ordered_json& hodnota) {
  nlohmann::ordered_json obalka = nlohmann::ordered_json::object();
  obalka["hodnota"] = hodnota;
  return obalka.dump();
}

std::string obalka_chyby(std::string_view text) {
  nlohmann::ordered_json obalka = nlohmann::ordered_json::object();
  obalka["chyba"] = text;
  // An error text with bytes that are not UTF-8 still reaches the page.
  return obalka.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

KanalJedenkrat::KanalJedenkrat(std::string prikaz, Dorucenie dorucit)
    : prikaz_(std::move(prikaz)), dorucit_(std::move(dorucit)) {}

KanalJedenkrat::~KanalJedenkrat() {
  if (prvy()) dorucit_(obalka_chyby("Príkaz " + prikaz_ + " skončil bez odpovede"));
}

// exchange returns the old flag, so among any number of threads only the first caller sees false
// and gets true.
bool KanalJedenkrat::prvy() { return !vybavene_.exchange(true); }

void KanalJedenkrat::odpovedz(nlohmann::ordered_json hodnota) {
  if (!prvy()) return;
  std::string obalka;
  try {
    // The channel is already claimed at this point, so a failed dump must still deliver an error,
    // or the page would get nothing.
    obalka = obalka_hodnoty(hodnota);
  } catch (const nlohmann::json::exception&) {
    // A reply that cannot be written as JSON (text that is not UTF-8).
    obalka = obalka_chyby("Odpoveď príkazu " + prikaz_ + " nie je platný text UTF-8");
  }
  dorucit_(std::move(obalka));
}

void KanalJedenkrat::odmietni(std::string text) {
  if (prvy()) dorucit_(obalka_chyby(text));
}

void prijmi_spravu(std::optional<std::string_view> text, std::string_view adresa,
                   std::string_view znacka, KanalJedenkrat::Dorucenie dorucit,
                   const ObsluhaPrikazov& obsluha) {
  // Every message starts as refused; only a top frame on the program's own address gets its text
  // read.
  Vysledok<SpravaStranky> sprava = chyba(std::string(CUDZIA_STRANKA));
  if (je_vlastna_adresa(adresa))
    sprava = text ? citaj_spravu(*text, znacka) : chyba("Správa stránky nie je text");
  if (!sprava) {
    dorucit(obalka_chyby(sprava.error()));
    return;
  }
  // The name is copied before prikaz is moved into the request, because the channel and the
  // not-found text still need it.
  const std::string meno = sprava->prikaz;
  PoziadavkaStranky poziadavka{std::move(sprava->prikaz), std::move(sprava->argumenty),
                               std::make_unique<KanalJedenkrat>(meno, std::move(dorucit))};
  // false means the handler does not know the command. A handler that moved the channel out leaves
  // kanal null, and its task answers instead; an earlier answer makes odmietni do nothing.
  if (!obsluha(poziadavka) && poziadavka.kanal)
    poziadavka.kanal->odmietni("Command " + meno + " not found");
  // A request the handler kept without answering is rejected as its channel goes.
}
