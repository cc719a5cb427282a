#pragma once
// The output line writer of the command-line modes: standard output and the
// log tabrino-cli.log in the data folder, one line each, never failing.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// Writes the line to standard output, then appends it to the log; asks for the
// data folder (and so chooses it) only now. The line is written as
// `jeden_riadok` makes it, so a name with a line break cannot forge lines.
void vypis_riadok(std::string_view riadok);

// The folder of the log; the data folder unless the process chose another
// (tests give their own).
void nastav_priecinok_logu(std::function<std::filesystem::path()> priecinok);

// The text as one line of UTF-8: bytes that are not UTF-8 become U+FFFD and
// control characters visible escapes ("\n", "\r", "\t", else "\x1b" or
// "\u{85}"), so a line break inside a name stays inside its line.
std::string jeden_riadok(std::string_view text);

// Before anything else: descriptors 0 to 2 that are closed get /dev/null, so
// no file opened later takes their number, and SIGPIPE is ignored, so a reader
// that went away never ends the process.
void zabezpec_standardne_vystupy();
