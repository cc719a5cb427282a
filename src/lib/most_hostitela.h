#pragma once
// The host's end of the page bridge, free of any toolkit: the program's own
// page origin, the messages the page's command object sends, the envelopes it
// gets back, and a reply channel that answers exactly once.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/poziadavka_stranky.h"
#include "lib/subory_stranky.h"
#include "lib/vysledok.h"

// The page is served under this scheme and host; nothing else may call.
inline constexpr std::string_view SCHEMA_STRANKY = "drumvesta";
inline constexpr std::string_view POVOD_STRANKY = "drumvesta://app";

std::string adresa_stranky(std::string_view cesta);  // "index.html" -> "drumvesta://app/index.html"
bool je_vlastna_adresa(std::string_view adresa);
// The stored-file path of one of the program's own addresses, without query
// and fragment; none for any other address.
std::optional<std::string> cesta_v_adrese(std::string_view adresa);
// The stored page file at one of the program's own addresses; any other
// address is refused.
Vysledok<SuborStranky> subor_na_adrese(std::span<const UlozenySubor> tabulka, std::string_view adresa);
// The content security policy every stored page file is served with: the
// program's own scripts, styles and fonts only, images also from data: and
// blob:, no inline script, no frame, no network.
inline constexpr std::string_view POLITIKA_OBSAHU =
    "default-src 'none'; script-src drumvesta:; style-src drumvesta:; img-src drumvesta: data: blob:; "
    "font-src drumvesta:; connect-src data: blob:; base-uri 'none'; form-action 'none'";

// Navigation stays on the program's own pages; blank frames are harmless.
bool povolena_navigacia(std::string_view adresa);

// A fresh secret for one run; only the command object placed into the top
// frame knows it, so a message without it did not come from there.
std::string nova_znacka();

// The command object's source with the secret filled in.
std::string skript_mostu(std::string_view znacka);

// What the window runs when it is asked to close: the page writes its pending
// and failed saves first when it can, and answers whether it may close without
// asking (false when some could not be written, or a print is being sent).
inline constexpr std::string_view SKRIPT_ZATVORENIA =
    "if (typeof window.__ulozCakajuce === 'function') return await window.__ulozCakajuce(); return true;";
// How long the window waits for that before it closes anyway, in milliseconds.
inline constexpr unsigned CAKANIE_NA_ULOZENIE_MS = 5000;
// When the page said so: it asks the user, true to close (losing what could
// not be written, stopping a print), false to keep the window open. The
// user's answer has no bound.
inline constexpr std::string_view SKRIPT_OTAZKY_ZATVORENIA =
    "if (typeof window.__otazkaZatvorenia === 'function') return await window.__otazkaZatvorenia(); return true;";
// While the question is open the window asks the page this every TEP_MS; a
// page that has not answered for CAKANIE_NA_ULOZENIE_MS hangs, and the
// window closes.
inline constexpr std::string_view SKRIPT_TEPU = "return true;";
inline constexpr unsigned TEP_MS = 1000;

// The window's way from a close request to closing, free of any toolkit. The
// shell reports what happened; each report answers what the shell does next.
class ZatvaranieOkna {
 public:
  using Cas = std::chrono::steady_clock::time_point;
  enum class Krok {
    nic,        // nothing (yet)
    ulozit,     // run SKRIPT_ZATVORENIA, bounded by CAKANIE_NA_ULOZENIE_MS
    opytat_sa,  // run SKRIPT_OTAZKY_ZATVORENIA and beat every TEP_MS
    zostat,     // the question said no: stop beating, the window stays open
    zavriet,    // close the window now
  };

  // The user asks to close; a request while one is under way changes nothing.
  Krok poziadavka();
  // The page's flush answered: its boolean, or none (no such value, or a failure).
  Krok ulozenie_skoncilo(std::optional<bool> vsetko_ulozene, Cas teraz);
  Krok cas_ulozenia_vyprsal();
  // The question answered: its boolean (true: close), or none.
  Krok otazka_skoncila(std::optional<bool> zavriet);
  // A beat's answer came back.
  void tep_odpovedal(Cas teraz);
  // Time for the next beat: zavriet when the page has said nothing for too long.
  Krok tep(Cas teraz);

 private:
  enum class Stav { otvorene, uklada, pyta_sa, zatvorene };
  Stav stav_ = Stav::otvorene;
  Cas posledna_odpoved_{};
};

// Inline: the window module, which sees nothing of the core but its headers, runs it.
inline ZatvaranieOkna::Krok ZatvaranieOkna::poziadavka() {
  if (stav_ != Stav::otvorene) return Krok::nic;
  stav_ = Stav::uklada;
  return Krok::ulozit;
}

inline ZatvaranieOkna::Krok ZatvaranieOkna::ulozenie_skoncilo(std::optional<bool> vsetko_ulozene, Cas teraz) {
  if (stav_ != Stav::uklada) return Krok::nic;
  // Only a page that says it could not write asks; any other answer closes.
  if (vsetko_ulozene == false) {
    stav_ = Stav::pyta_sa;
    posledna_odpoved_ = teraz;
    return Krok::opytat_sa;
  }
  stav_ = Stav::zatvorene;
  return Krok::zavriet;
}

inline ZatvaranieOkna::Krok ZatvaranieOkna::cas_ulozenia_vyprsal() {
  if (stav_ != Stav::uklada) return Krok::nic;
  stav_ = Stav::zatvorene;
  return Krok::zavriet;
}

inline ZatvaranieOkna::Krok ZatvaranieOkna::otazka_skoncila(std::optional<bool> zavriet) {
  if (stav_ != Stav::pyta_sa) return Krok::nic;
  if (zavriet == false) {
    stav_ = Stav::otvorene;
    return Krok::zostat;
  }
  stav_ = Stav::zatvorene;
  return Krok::zavriet;
}

inline void ZatvaranieOkna::tep_odpovedal(Cas teraz) {
  if (stav_ == Stav::pyta_sa && teraz > posledna_odpoved_) posledna_odpoved_ = teraz;
}

inline ZatvaranieOkna::Krok ZatvaranieOkna::tep(Cas teraz) {
  if (stav_ != Stav::pyta_sa) return Krok::nic;
  if (teraz - posledna_odpoved_ < std::chrono::milliseconds(CAKANIE_NA_ULOZENIE_MS)) return Krok::nic;
  stav_ = Stav::zatvorene;
  return Krok::zavriet;
}


std::string_view skript_mostu_sablona();  // compiled in (generated)

struct SpravaStranky {
  std::string prikaz;
  nlohmann::json argumenty;
};

// One message of the command object: JSON text {"znacka", "prikaz", "argumenty"}.
Vysledok<SpravaStranky> citaj_spravu(std::string_view text, std::string_view znacka);

// What the command object receives: {"hodnota": ...} or {"chyba": "..."};
// it resolves or rejects the page's promise accordingly.
std::string obalka_hodnoty(const nlohmann::ordered_json& hodnota);
std::string obalka_chyby(std::string_view text);

// A reply channel for one call. The first answer, from whichever thread,
// is delivered as an envelope through `dorucit`; later ones are dropped.
// Destroyed unanswered, it rejects the call, so the page never waits forever.
class KanalJedenkrat final : public KanalOdpovede {
 public:
  using Dorucenie = std::function<void(std::string obalka)>;
  KanalJedenkrat(std::string prikaz, Dorucenie dorucit);
  ~KanalJedenkrat() override;
  KanalJedenkrat(const KanalJedenkrat&) = delete;
  KanalJedenkrat& operator=(const KanalJedenkrat&) = delete;

  void odpovedz(nlohmann::ordered_json hodnota) override;
  void odmietni(std::string text) override;

 private:
  bool prvy();
  std::string prikaz_;
  Dorucenie dorucit_;
  std::atomic<bool> vybavene_{false};
};

// Takes one message from the page and hands it to the handler. `text` is the
// message when it is a text; `adresa` the address of the top frame's page.
// Every path answers exactly once through `dorucit`: a message from a foreign
// page, a bad message and an unknown command are rejected here; a request the
// handler kept answers through its channel, or is rejected as the channel goes.
void prijmi_spravu(std::optional<std::string_view> text, std::string_view adresa,
                   std::string_view znacka, KanalJedenkrat::Dorucenie dorucit,
                   const ObsluhaPrikazov& obsluha);
