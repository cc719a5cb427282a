/*
 * Asks the spooler through `pozri_` only when `hned` is set or the clock shows a full interval
 * since the last ask, and keeps the first reason it returns.
 */
#include "tlac/dozor_ulohy.h"

#include <utility>

// Starting `naposledy_` at construction holds the first ask back by one whole interval.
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
