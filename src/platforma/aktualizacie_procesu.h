#pragma once
// The update commands' services on this machine: the process's slot, the
// running executable, the configuration (with aktualizacie.json beside the
// executable), libcurl, the running print tasks and the shell's restart.
#include <memory>

#include "aktualizacia/prikazy_aktualizacie.h"

std::shared_ptr<SluzbyAktualizacii> aktualizacie_procesu();
