#pragma once
// PNG files of the command-line test print: decoding on libpng's classic API
// into 8-bit samples, and the black-and-white page bitmap made from them.
#include <cstdint>
#include <string>
#include <vector>

#include "lib/vysledok.h"

// Samples 8 bits each, pixel after pixel, rows top to bottom without gaps.
struct DekodovanyObrazok {
  std::uint32_t sirka = 0;
  std::uint32_t vyska = 0;
  std::uint8_t bajtyNaBod = 0;  // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
  std::vector<std::uint8_t> vzorky;
};

// The decoded size an image may have; larger ones are refused before their
// samples are allocated.
inline constexpr std::uint64_t NAJVIAC_BAJTOV_OBRAZKA = 256ull << 20;

// Every colour type as 8-bit grey, grey + alpha, RGB or RGBA: palettes to RGB
// (RGBA with transparency), low-bit grey spread to 8 bits, a transparency
// chunk to alpha, 16-bit samples by their high byte, interlacing undone, no
// gamma. Errors: the operating system's text for the file, libpng's text for
// the data.
Vysledok<DekodovanyObrazok> dekoduj_png(const std::string& cesta);

// Black where alpha >= 128 and luminance < 128; luminance is the grey sample,
// or (3 R + 6 G + B) / 10 in whole numbers.
std::vector<std::uint8_t> png_na_bity(const DekodovanyObrazok& obrazok);
