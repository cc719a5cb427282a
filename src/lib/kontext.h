#pragma once
// The application context: the configuration compiled into the program.
#include "lib/vysledok.h"

struct KontextAplikacie {};

Vysledok<KontextAplikacie> kontext_aplikacie();
