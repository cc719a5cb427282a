#include "lib/volby.h"

#include <algorithm>
#include <limits>

std::optional<std::string> hodnota_volby(const Argumenty& argumenty, std::string_view volba) {
  auto it = std::find(argumenty.begin(), argumenty.end(), volba);
  if (it == argumenty.end() || std::next(it) == argumenty.end()) return std::nullopt;
  return *std::next(it);
}

static bool ma_priznak(const Argumenty& argumenty, std::string_view priznak) {
  return std::find(argumenty.begin(), argumenty.end(), priznak) != argumenty.end();
}

bool ma_volbu(const Argumenty& argumenty) { return ma_priznak(argumenty, "--papier"); }

std::optional<std::uint32_t> pocet_kopii(std::optional<std::string> text) {
  if (!text) return std::nullopt;
  std::string_view s = *text;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t hodnota = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    hodnota = hodnota * 10 + static_cast<unsigned>(c - '0');
    if (hodnota > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(hodnota);
}

VolbaRezimu zvol_rezim(const Argumenty& argumenty, const std::optional<std::string>& servis) {
  if (ma_priznak(argumenty, "--zoznam-tlaciarni")) return {Rezim::zoznam_tlaciarni, {}};
  auto png = hodnota_volby(argumenty, "--tlac-png");
  if (png && servis && *servis == "1") return {Rezim::skuska_png, std::move(*png)};
  if (auto raw = hodnota_volby(argumenty, "--raw")) return {Rezim::skuska_raw, std::move(*raw)};
  return {Rezim::okno, {}};
}
