#pragma once
// Command-line options and the choice between the command-line modes and
// window mode. Arguments are raw bytes: they are compared byte for byte and
// passed on as file paths unchanged.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/vysledok.h"

using Argumenty = std::vector<std::string>;

// Every option the program knows, flags included.
inline constexpr std::array<std::string_view, 9> VOLBY_PROGRAMU = {
    "--zoznam-tlaciarni", "--tlac-png", "--raw",    "--tlaciaren", "--sirka-mm",
    "--vyska-mm",         "--kopie",    "--vystup", "--papier",
};

// The value after the first occurrence of `volba`: none when the option is
// missing or stands last; the error "chýba hodnota {volba}" when the argument
// after it is one of the program's own options (a value left out, not a file
// or printer of that name).
Vysledok<std::optional<std::string>> hodnota_volby(const Argumenty& argumenty, std::string_view volba);

// Whether "--papier" is among the arguments, the program path included.
bool ma_volbu(const Argumenty& argumenty);

// An unsigned 32-bit decimal with an optional leading "+"; anything else is none.
std::optional<std::uint32_t> pocet_kopii(std::optional<std::string> text);

enum class Rezim { zoznam_tlaciarni, skuska_png, skuska_raw, okno };

struct VolbaRezimu {
  Rezim rezim;
  // The file of the PNG or RAW test print, or the missing-value error of its option.
  Vysledok<std::string> subor = std::string();
};

// The mode decision of the program start; `servis` is the value of
// TABRINO_SERVIS (none when unset or not valid Unicode).
VolbaRezimu zvol_rezim(const Argumenty& argumenty, const std::optional<std::string>& servis);
