#pragma once
// Reading a page command's arguments by key, with the window shell's texts and
// the JSON reader's reasons ("invalid type: integer `5`, expected a string").
#include <nlohmann/json.hpp>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/vysledok.h"

// What the reader met, as its reasons name it: "null", "boolean `true`",
// "integer `-1`", "floating point `832.0`", "string \"a\"", "sequence", "map".
std::string popis_hodnoty(const nlohmann::json& hodnota);

// "invalid type: {found}, expected {ocakavane}"
std::string nespravny_typ(const nlohmann::json& hodnota, std::string_view ocakavane);

// "invalid args `{kluc}` for command `{prikaz}`: {dovod}"
std::string chyba_argumentu(std::string_view kluc, std::string_view prikaz, std::string_view dovod);

// The argument's value, or the shell's missing-key text. A null value is
// present (and then of the wrong type for every argument).
Vysledok<const nlohmann::json*> najdi_argument(const nlohmann::json& argumenty, std::string_view kluc,
                                               std::string_view prikaz);

// A text argument where it lies, valid while the arguments are: for the
// large ones (a print job's bytes), which a copy would double.
Vysledok<std::string_view> najdi_text(const nlohmann::json& argumenty, std::string_view kluc,
                                      std::string_view prikaz);

// A text argument: it must be a JSON string.
Vysledok<std::string> citaj_text(const nlohmann::json& argumenty, std::string_view kluc, std::string_view prikaz);

// A count argument: a JSON integer from 0 up.
Vysledok<std::uint64_t> citaj_u64(const nlohmann::json& argumenty, std::string_view kluc, std::string_view prikaz);
