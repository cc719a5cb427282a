/*
 * Overlays a JSON override text on the compiled update settings. With no text, the base settings
 * come back with no authorities file. Text that is not a JSON object, or that has a non-string
 * value under a known key, yields one rejection prefixed with the file name. Each key that is
 * present replaces only its own field.
 */
#include "aktualizacia/nastavenia.h"

#include <nlohmann/json.hpp>

Vysledok<NastaveniaAktualizatora> nastavenia_aktualizatora(NastaveniaAktualizacii zakladne,
                                                           const std::optional<std::string>& prepis,
                                                           const std::filesystem::path& priecinok_programu) {
  NastaveniaAktualizatora n{std::move(zakladne), std::nullopt};
  if (!prepis) return n;
  const auto zly = [](const std::string& dovod) {
    return chyba("The update settings file " + std::string(SUBOR_NASTAVENI) + " is invalid: " + dovod);
  };
  const auto j = nlohmann::json::parse(*prepis, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return zly("not a JSON object");
  const auto text = [&](const char* kluc) -> Vysledok<std::optional<std::string>> {
    const auto it = j.find(kluc);
    if (it == j.end()) return std::optional<std::string>();
    if (!it->is_string()) return chyba(std::string("`") + kluc + "` must be a string");
    return std::optional<std::string>(it->get<std::string>());
  };
  auto adresa = text("adresa");
  auto kluc = text("verejnyKluc");
  auto autority = text("autority");
  // All three keys are read first, and the first failure in the order adresa, verejnyKluc,
  // autority supplies the reason.
  for (const auto* v : {&adresa, &kluc, &autority})
    if (!*v) return zly(v->error());
  if (*adresa) n.aktualizacie.adresy = {**adresa};
  if (*kluc) n.aktualizacie.verejny_kluc = **kluc;
  // An absolute path replaces the folder under filesystem path joining, so "/etc/ca.pem" stays as
  // it is.
  if (*autority) n.autority = priecinok_programu / **autority;
  return n;
}
