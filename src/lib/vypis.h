#pragma once
// The output line writer of the command-line modes: standard output and the
// log tabrino-cli.log in the data folder, one line each, never failing.
#include <string_view>

// Writes the line to standard output, then appends it to the log; asks for the
// data folder (and so chooses it) only now.
void vypis_riadok(std::string_view riadok);

// Before anything else: descriptors 0 to 2 that are closed get /dev/null, so
// no file opened later takes their number, and SIGPIPE is ignored, so a reader
// that went away never ends the process.
void zabezpec_standardne_vystupy();
