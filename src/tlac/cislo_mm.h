#pragma once
// The millimetre values of the command line: a decimal comma is taken for a
// point, then the whole text must be one decimal floating-point number.
#include <optional>
#include <string>

// Optional sign, digits with at most one "." (at least one digit), optional
// exponent; or inf, infinity, nan in any letter case. Nothing before or
// after. Rounded to the nearest 64-bit value; no range is tested.
std::optional<double> cislo_mm(std::string text);
