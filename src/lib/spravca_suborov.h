#pragma once
// The desktop's file manager as the core sees it: a port of the core. Its
// Linux adapter (platforma/spustac.*) starts xdg-open (or gio open) without a
// shell and reports the opener's failure; tests use fakes.
#include <filesystem>

#include "lib/vysledok.h"

class SpravcaSuborov {
 public:
  virtual ~SpravcaSuborov() = default;
  // Shows the folder; does not wait for the file manager. An error text when
  // no opener can be started or the opener reports a failure.
  virtual Vysledok<void> otvor(const std::filesystem::path& priecinok) = 0;
};
