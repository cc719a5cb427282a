#include "platforma/tlaciarne.h"

std::unique_ptr<Tlaciarne> cups_tlaciarne() { return std::make_unique<Tlaciarne>(); }
