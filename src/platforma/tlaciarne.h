#pragma once
// The print spooler as the core sees it. Implemented on CUPS in
// tlaciarne_cups.cpp; tests use fakes.
#include <memory>

class Tlaciarne {
 public:
  virtual ~Tlaciarne() = default;
};

std::unique_ptr<Tlaciarne> cups_tlaciarne();
