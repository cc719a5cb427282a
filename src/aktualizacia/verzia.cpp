#include "aktualizacia/verzia.h"

#include <charconv>
#include <string_view>

namespace {

bool je_cislo(std::string_view t) {
  return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
}

// One pre-release identifier against another. Numeric identifiers carry no
// leading zero, so a longer one is larger; equal lengths compare as text.
std::strong_ordering porovnaj_identifikator(std::string_view a, std::string_view b) {
  const bool ca = je_cislo(a), cb = je_cislo(b);
  if (ca && cb) {
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  if (ca != cb) return ca ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

std::strong_ordering porovnaj_predbezne(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return a.empty() <=> b.empty();  // none ranks above any
  while (true) {
    const std::size_t ba = a.find('.'), bb = b.find('.');
    if (auto p = porovnaj_identifikator(a.substr(0, ba), b.substr(0, bb)); p != 0) return p;
    if (ba == std::string_view::npos || bb == std::string_view::npos)
      return (ba != std::string_view::npos) <=> (bb != std::string_view::npos);  // more fields rank higher
    a.remove_prefix(ba + 1);
    b.remove_prefix(bb + 1);
  }
}

}  // namespace

std::strong_ordering porovnaj_verzie(const SemantickaVerzia& a, const SemantickaVerzia& b) {
  if (auto p = a.hlavna <=> b.hlavna; p != 0) return p;
  if (auto p = a.vedlajsia <=> b.vedlajsia; p != 0) return p;
  if (auto p = a.oprava <=> b.oprava; p != 0) return p;
  return porovnaj_predbezne(a.predbezna, b.predbezna);
}
