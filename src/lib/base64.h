#pragma once
// Standard Base64 (RFC 4648, "=" fill). Decoding is strict: the fill is
// required, the last symbol must be canonical, no white space. Error texts
// are the decoder's own, in English, shown to the user unchanged.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/vysledok.h"

std::string base64_koduj(const std::uint8_t* data, std::size_t dlzka);
Vysledok<std::vector<std::uint8_t>> base64_dekoduj(std::string_view text);
