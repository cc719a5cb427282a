/*
 * Reads the raw argument vector. Flags match by exact bytes anywhere in it, an option's value
 * comes from its first occurrence, and copy counts are parsed as bounded decimals. zvol_rezim then
 * picks the start mode by a fixed order of rules, relying on hodnota_volby to tell an option with
 * no value from one whose value was left out before another option.
 */
#include "lib/volby.h"

#include <algorithm>
#include <limits>

namespace {

bool ma_priznak(const Argumenty& argumenty, std::string_view priznak) {
  return std::find(argumenty.begin(), argumenty.end(), priznak) != argumenty.end();
}

bool je_volba_programu(std::string_view argument) {
  return std::find(VOLBY_PROGRAMU.begin(), VOLBY_PROGRAMU.end(), argument) != VOLBY_PROGRAMU.end();
}

}  // namespace

Vysledok<std::optional<std::string>> hodnota_volby(const Argumenty& argumenty, std::string_view volba) {
  auto it = std::find(argumenty.begin(), argumenty.end(), volba);
  // Only the first occurrence counts. An option in last position has no value, which is none
  // rather than an error.
  if (it == argumenty.end() || std::next(it) == argumenty.end()) return std::nullopt;
  if (je_volba_programu(*std::next(it))) return chyba("chýba hodnota " + std::string(volba));
  return *std::next(it);
}

bool ma_volbu(const Argumenty& argumenty) { return ma_priznak(argumenty, "--papier"); }

std::optional<std::uint32_t> pocet_kopii(std::optional<std::string> text) {
  if (!text) return std::nullopt;
  std::string_view s = *text;
  // One leading plus is dropped, so "++3" leaves "+3" and then fails the digit check.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t hodnota = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    hodnota = hodnota * 10 + static_cast<unsigned>(c - '0');
    // The sum is checked after each digit in 64 bits. "4294967296" is rejected at its last digit,
    // and a 20-digit input is rejected by its tenth digit, before the 64-bit value can overflow.
    if (hodnota > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(hodnota);
}

VolbaRezimu zvol_rezim(const Argumenty& argumenty, const std::optional<std::string>& servis) {
  // The list flag wins over every other rule, even when it stands as another option's value.
  if (ma_priznak(argumenty, "--zoznam-tlaciarni")) return {Rezim::zoznam_tlaciarni};
  // A test print asked for with its value left out is that print's error,
  // not the next mode.
  auto png = hodnota_volby(argumenty, "--tlac-png");
  // Only the exact value "1" enables the PNG test print. Without it, --tlac-png and its error are
  // ignored and RAW is tried.
  if (servis && *servis == "1") {
    if (!png) return {Rezim::skuska_png, chyba(std::move(png.error()))};
    if (*png) return {Rezim::skuska_png, std::move(**png)};
  }
  auto raw = hodnota_volby(argumenty, "--raw");
  if (!raw) return {Rezim::skuska_raw, chyba(std::move(raw.error()))};
  if (*raw) return {Rezim::skuska_raw, std::move(**raw)};
  return {Rezim::okno};
}
