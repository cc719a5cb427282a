#pragma once
// What the window shell gets from the core, through one interface pointer:
// the application context, the page's stored files with their policy, and
// the page bridge with this run's secret and the command handler. The shell
// lives in a module of its own (GTK + WebKit, loaded only in window mode) and
// links nothing of the core: everything it needs comes through here.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/jedno_okno.h"
#include "lib/kontext.h"
#include "lib/poziadavka_stranky.h"
#include "lib/subory_stranky.h"
#include "lib/vysledok.h"

// How this start stands to other windows on its data folder.
struct JedinecnostOkna {
  std::string id;  // the application id on the session bus; empty: none (every start its own window)
  StavZamku zamok = StavZamku::bez_zamku;
  // The lock came with the restart after an update: this window alone takes
  // the bus name over, from its former self.
  bool prevzaty = false;
  std::string priecinok;  // the data folder, as a message names it
};

class JadroOkna {
 public:
  virtual ~JadroOkna() = default;
  virtual const KontextAplikacie& kontext() const = 0;
  // Takes the data folder for this window (its lock, then the clean-up of
  // what saves cut short left there) once the display is reached; how this
  // start stands to other windows on the folder.
  virtual JedinecnostOkna zaujmi_priecinok() const = 0;
  // The stored file at one of the program's own addresses; others refused.
  virtual Vysledok<SuborStranky> subor_na_adrese(std::string_view adresa) const = 0;
  // A stored file by its path ("ikona.svg").
  virtual Vysledok<SuborStranky> subor(std::string_view cesta) const = 0;
  virtual std::string adresa_startu() const = 0;  // the start page's address
  virtual bool povolena_navigacia(std::string_view adresa) const = 0;
  // The command object's source, with this run's secret.
  virtual std::string skript_mostu() const = 0;
  // One message of the page (see prijmi_spravu); answered exactly once
  // through `dorucit`, from any thread.
  virtual void prijmi_spravu(std::optional<std::string_view> text, std::string_view adresa,
                             std::function<void(std::string obalka)> dorucit) const = 0;
};

// `zaujmi_priecinok`: what JadroOkna::zaujmi_priecinok does; none: nothing,
// and the window is no one's but its own.
using ZaujatiePriecinka = std::function<JedinecnostOkna()>;
std::unique_ptr<JadroOkna> jadro_okna(const KontextAplikacie& kontext, ObsluhaPrikazov obsluha,
                                      ZaujatiePriecinka zaujmi_priecinok = {});

// The window module's entry, looked up by this name: runs the shell on
// `jadro` and leaves its exit code, or why it could not be built, in `vysledok`.
inline constexpr char VSTUP_MODULU_OKNA[] = "drumvesta_okno_spusti";
using VstupModuluOkna = void (*)(const JadroOkna* jadro, Vysledok<int>* vysledok);
