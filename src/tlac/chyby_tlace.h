#pragma once
// Error texts of printing that several operations share.
#include <string>

#include "platforma/tlaciarne.h"

// "Tlačiareň „{meno}“ sa nedá otvoriť (chyba {code})"
std::string text_neotvorenej(const std::string& meno, KodSpoolera kod);

// The spooler refused the finished job: "Tlačiareň úlohu odmietla (chyba {code})"
std::string text_odmietnutej(KodSpoolera kod);
