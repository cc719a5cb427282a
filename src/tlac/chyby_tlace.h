#pragma once
// Error texts of printing that several operations share.
#include <string>
#include <string_view>

#include "tlac/spooler.h"

// "{text} (chyba {code})": every failed spooler step reads so; a failed file
// output "{text}: {system message} (os error {code})".
std::string s_kodom(std::string_view text, KodSpoolera kod);

// "Tlačiareň „{meno}“ sa nedá otvoriť (chyba {code})"
std::string text_neotvorenej(const std::string& meno, KodSpoolera kod);

// The spooler refused the finished job: "Tlačiareň úlohu odmietla (chyba {code})"
std::string text_odmietnutej(KodSpoolera kod);
