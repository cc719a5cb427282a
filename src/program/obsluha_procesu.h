#pragma once
// The page's command handler on this machine's services: the CUPS spooler, the
// desktop's file manager, the task runtime, the data folder and the updater.
#include "program/obsluha_prikazov.h"

ObsluhaPrikazov obsluha_procesu();
