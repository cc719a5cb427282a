#pragma once
// The page's command handler wired to this machine's services: the CUPS
// spooler, the desktop's file manager, the process's task runtime and data
// folder. What spusti.cpp gives the window shell.
#include "lib/poziadavka_stranky.h"

ObsluhaPrikazov obsluha_procesu();
