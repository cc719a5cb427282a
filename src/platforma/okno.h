#pragma once
// The window shell: one window showing the stored page, on GTK + WebKitGTK.
#include "lib/jadro_okna.h"
#include "lib/kontext.h"
#include "lib/poziadavka_stranky.h"
#include "lib/vysledok.h"

// Builds the shell with `obsluha` as the handler of the page's commands and
// runs its event loop; the shell's exit code (0 when the window is closed),
// or the description of why it could not be built. Once the display is
// reached the data folder is taken (`zaujmi_priecinok`); when another process
// holds it, no window opens: that process's window comes to the front
// through the session bus (exit code 0), or, where it cannot be reached
// there, the description says the folder is taken.
Vysledok<int> spusti_okno(const KontextAplikacie& kontext, ObsluhaPrikazov obsluha,
                          ZaujatiePriecinka zaujmi_priecinok = {});

// Ends this process and starts the same executable again with the same
// arguments, in its place; returns only when that cannot be done.
Vysledok<void> restartuj();
