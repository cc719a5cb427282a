/*
 * Implements standard Base64 with '=' padding. The encoder packs three bytes into four symbols and
 * pads a short tail. The decoder first validates the symbols, padding and length, then unpacks six
 * bits per symbol. Non-zero leftover bits are refused, so each byte sequence has exactly one
 * accepted text.
 */
#include "lib/base64.h"

#include <array>

namespace {

constexpr char ABECEDA[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t NEPLATNY = 0xFF;

// Maps each symbol byte to its 6-bit value at compile time; every other byte maps to NEPLATNY.
constexpr std::array<std::uint8_t, 256> HODNOTY = [] {
  std::array<std::uint8_t, 256> t{};
  t.fill(NEPLATNY);
  for (std::uint8_t i = 0; i < 64; ++i) t[static_cast<unsigned char>(ABECEDA[i])] = i;
  return t;
}();

std::string neplatny_symbol(std::uint8_t bajt, std::size_t pozicia) {
  return "Invalid symbol " + std::to_string(bajt) + ", offset " + std::to_string(pozicia) + ".";
}

}  // namespace

std::string base64_koduj(const std::uint8_t* data, std::size_t dlzka) {
  std::string text;
  // Four symbols are reserved per started group of three bytes, so 4 bytes reserve 8.
  text.reserve((dlzka + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= dlzka; i += 3) {
    std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    text += ABECEDA[v >> 18];
    text += ABECEDA[(v >> 12) & 63];
    text += ABECEDA[(v >> 6) & 63];
    text += ABECEDA[v & 63];
  }
  // One leftover byte gives two symbols and "=="; two leftover bytes give three symbols and "=".
  if (std::size_t zvysok = dlzka - i) {
    std::uint32_t v = data[i] << 16;
    if (zvysok == 2) v |= data[i + 1] << 8;
    text += ABECEDA[v >> 18];
    text += ABECEDA[(v >> 12) & 63];
    text += zvysok == 2 ? ABECEDA[(v >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

Vysledok<std::vector<std::uint8_t>> base64_dekoduj(std::string_view text) {
  const std::size_t n = text.size();
  // Symbols end where the fill begins; everything after it must be fill too.
  std::size_t symboly = n;
  for (std::size_t i = 0; i < n; ++i) {
    auto bajt = static_cast<std::uint8_t>(text[i]);
    if (bajt == '=') {
      if (symboly == n) symboly = i;
      continue;
    }
    if (symboly != n) return chyba(neplatny_symbol('=', symboly));
    if (HODNOTY[bajt] == NEPLATNY) return chyba(neplatny_symbol(bajt, i));
  }
  const std::size_t vypln = n - symboly;
  const std::size_t posledne = symboly % 4;  // symbols of the last group
  // "Q===" fails here because it has three fill characters. "QQ=" passes this check but fails the
  // padding check below, since n % 4 is 3. "QQ==" is accepted.
  if (vypln > 2 || (vypln > 0 && posledne == 1)) return chyba(neplatny_symbol('=', symboly));
  if (posledne == 1) return chyba("Invalid input length: " + std::to_string(n));
  if (n % 4 != 0 || (posledne == 0 && vypln != 0) || (posledne == 2 && vypln != 2) ||
      (posledne == 3 && vypln != 1))
    return chyba(std::string("Invalid padding"));

  std::vector<std::uint8_t> bajty;
  bajty.reserve(symboly / 4 * 3 + 2);
  std::uint32_t akumulator = 0;
  int bity = 0;
  // A byte is emitted whenever 8 bits are pending, and the remainder is kept. After "QR" the bits
  // 0001 remain, which the check below refuses.
  for (std::size_t i = 0; i < symboly; ++i) {
    akumulator = (akumulator << 6) | HODNOTY[static_cast<std::uint8_t>(text[i])];
    bity += 6;
    if (bity >= 8) {
      bity -= 8;
      bajty.push_back(static_cast<std::uint8_t>(akumulator >> bity));
      akumulator &= (1u << bity) - 1;
    }
  }
  // Leftover low bits of the last symbol must be zero (canonical form).
  if (akumulator != 0)
    return chyba("Invalid last symbol " + std::to_string(static_cast<std::uint8_t>(text[symboly - 1])) +
                 ", offset " + std::to_string(symboly - 1) + ".");
  return bajty;
}
