#pragma once
// The spooler port on CUPS.
#include <chrono>
#include <memory>

#include "tlac/spooler.h"

// How long the printer list waits on the server, all its requests together
// (libcups's last try after it adds about a second): a server that takes the
// connection and never answers is then reported as such instead of holding
// the list for minutes.
inline constexpr std::chrono::seconds LIMIT_ZOZNAMU{10};

// The spooler of this machine; CUPS_SERVER chooses the server as usual.
std::unique_ptr<Tlaciarne> cups_tlaciarne();
