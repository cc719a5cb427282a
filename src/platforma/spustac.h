#pragma once
// The file-manager port on the Linux desktop.
#include <functional>
#include <memory>
#include <string>

#include "lib/spravca_suborov.h"

// `neskore_zlyhanie`: told, from a thread of its own, the failure of an
// opener that was still running when `otvor` answered (the same text `otvor`
// gives for one that fails at once).
std::unique_ptr<SpravcaSuborov> spravca_suborov_desktopu(
    std::function<void(std::string text)> neskore_zlyhanie = {});
