#pragma once
// The window shell: one window showing the stored page, on GTK + WebKitGTK.
#include "lib/kontext.h"
#include "lib/poziadavka_stranky.h"
#include "lib/vysledok.h"

// Builds the shell with `obsluha` as the handler of the page's commands and
// runs its event loop; the shell's exit code, or the description of why it
// could not be built.
Vysledok<int> spusti_okno(const KontextAplikacie& kontext, ObsluhaPrikazov obsluha);
