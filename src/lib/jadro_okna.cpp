/*
 * Builds the core object that a window shell reaches through the JadroOkna interface.
 * JadroOknaProcesu keeps a reference to the application context, the command handler and the
 * folder-taking callback, and passes each call on to free functions over the context's stored
 * files and the page bridge. Each object makes one secret when it is built, and both the bridge
 * script and message handling use that secret. The context is held only by reference, so it must
 * outlive the returned object.
 */
#include "lib/jadro_okna.h"

#include <utility>

#include "lib/most_hostitela.h"

namespace {

class JadroOknaProcesu final : public JadroOkna {
 public:
  JadroOknaProcesu(const KontextAplikacie& kontext, ObsluhaPrikazov obsluha, ZaujatiePriecinka zaujmi)
      : kontext_(kontext), obsluha_(std::move(obsluha)), zaujmi_(std::move(zaujmi)) {}

  const KontextAplikacie& kontext() const override { return kontext_; }
  // With no callback, this returns an empty id with no lock and prevzaty false, so the window
  // answers to no one but itself.
  JedinecnostOkna zaujmi_priecinok() const override { return zaujmi_ ? zaujmi_() : JedinecnostOkna{}; }
  Vysledok<SuborStranky> subor_na_adrese(std::string_view adresa) const override {
    return ::subor_na_adrese(kontext_.subory, adresa);
  }
  Vysledok<SuborStranky> subor(std::string_view cesta) const override {
    return nacitaj_subor_stranky(kontext_.subory, cesta);
  }
  std::string adresa_startu() const override { return adresa_stranky(kontext_.okno.stranka); }
  bool povolena_navigacia(std::string_view adresa) const override { return ::povolena_navigacia(adresa); }
  std::string skript_mostu() const override { return ::skript_mostu(znacka_); }
  void prijmi_spravu(std::optional<std::string_view> text, std::string_view adresa,
                     std::function<void(std::string)> dorucit) const override {
    ::prijmi_spravu(text, adresa, znacka_, std::move(dorucit), obsluha_);
  }

 private:
  const KontextAplikacie& kontext_;
  ObsluhaPrikazov obsluha_;
  ZaujatiePriecinka zaujmi_;
  const std::string znacka_ = nova_znacka();
};

}  // namespace

std::unique_ptr<JadroOkna> jadro_okna(const KontextAplikacie& kontext, ObsluhaPrikazov obsluha,
                                      ZaujatiePriecinka zaujmi_priecinok) {
  return std::make_unique<JadroOknaProcesu>(kontext, std::move(obsluha), std::move(zaujmi_priecinok));
}
