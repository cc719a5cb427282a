#pragma once
// The file-manager port on the Linux desktop.
#include <memory>

#include "lib/spravca_suborov.h"

std::unique_ptr<SpravcaSuborov> spravca_suborov_desktopu();
