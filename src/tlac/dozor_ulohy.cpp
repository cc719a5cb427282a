#include "tlac/dozor_ulohy.h"

#include <utility>

namespace {

// Whether a reason found after closing means the job will not print.
bool nevytlaci_sa(const KodSpoolera& kod) {
  if (!kod.prerusenie) return false;
  switch (*kod.prerusenie) {
    case Prerusenie::zrusena:
    case Prerusenie::prerusena:
    case Prerusenie::fronta_zmizla: return true;
    case Prerusenie::uloha_zmizla:
    case Prerusenie::fronta_neprijima:
    case Prerusenie::plny_spool: return false;
  }
  return false;
}

}  // namespace

DozorUlohy::DozorUlohy(Pohlad pozri, std::chrono::milliseconds interval, Hodiny hodiny)
    : pozri_(std::move(pozri)), interval_(interval), hodiny_(std::move(hodiny)), naposledy_(hodiny_()) {}

const std::optional<KodSpoolera>& DozorUlohy::skontroluj(bool hned) {
  if (prerusenie_) return prerusenie_;
  const auto teraz = hodiny_();
  if (!hned && teraz - naposledy_ < interval_) return prerusenie_;
  naposledy_ = teraz;
  prerusenie_ = pozri_();
  return prerusenie_;
}

const std::optional<KodSpoolera>& DozorUlohy::posledny_pohlad() {
  if (prerusenie_) return prerusenie_;
  naposledy_ = hodiny_();
  if (auto dovod = pozri_(); dovod && nevytlaci_sa(*dovod)) prerusenie_ = std::move(dovod);
  return prerusenie_;
}
