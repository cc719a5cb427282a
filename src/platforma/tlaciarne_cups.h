#pragma once
// The spooler port on CUPS. Every request waits on the server at most
// LIMIT_CUPS (platforma/spojenie_cups.h): a server that takes the connection
// and never answers is then reported as such instead of holding the list, a
// print or the read of a queue for minutes.
#include <memory>

#include "tlac/spooler.h"

// The spooler of this machine; CUPS_SERVER chooses the server as usual.
std::unique_ptr<Tlaciarne> cups_tlaciarne();
