#pragma once
// The spooler port on CUPS.
#include <memory>

#include "tlac/spooler.h"

// The spooler of this machine; CUPS_SERVER chooses the server as usual.
std::unique_ptr<Tlaciarne> cups_tlaciarne();
