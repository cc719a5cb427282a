#pragma once
// The updater's settings: the compiled configuration, with the file
// aktualizacie.json beside the executable overriding the endpoint, the key
// and the trusted authorities. Whoever can write that folder can replace the
// executable itself, so the file grants nothing more; it lets an organisation
// (and the tests) use their own update server.
#include <filesystem>
#include <optional>
#include <string_view>

#include "lib/kontext.h"
#include "lib/vysledok.h"

inline constexpr std::string_view SUBOR_NASTAVENI = "aktualizacie.json";

struct NastaveniaAktualizatora {
  NastaveniaAktualizacii aktualizacie;
  std::optional<std::filesystem::path> autority;  // PEM file; none: the system's
};

// `prepis`: the file's text, none when there is no file. Keys, each optional:
// "adresa" (one endpoint), "verejnyKluc", "autority" (a path; relative to the
// executable's folder).
Vysledok<NastaveniaAktualizatora> nastavenia_aktualizatora(NastaveniaAktualizacii zakladne,
                                                           const std::optional<std::string>& prepis,
                                                           const std::filesystem::path& priecinok_programu);
