#include "lib/kontext.h"

Vysledok<KontextAplikacie> kontext_aplikacie() { return KontextAplikacie{}; }
