/*
 * Tests the strict Base64 decoder against a table of inputs, each expected to give either bytes or
 * an exact error text. It also checks that encoding and then decoding returns every length of data
 * from 0 to 39 bytes unchanged.
 */
#include "lib/base64.h"

#include <gtest/gtest.h>

namespace {

// A failure becomes its error text behind "!", so one string compares both outcomes. Bytes are
// copied as chars, so embedded zeros stay.
std::string dekoduj(std::string_view text) {
  auto v = base64_dekoduj(text);
  if (!v) return "!" + v.error();
  return std::string(v->begin(), v->end());
}

TEST(Base64, Dekodovanie) {
  const struct {
    const char* text;
    std::string vysledok;
  } pripady[] = {
      {"", ""},
      {"TWFu", "Man"},
      {"TWE=", "Ma"},
      {"TQ==", "M"},
      {"AAECAwQF", std::string("\0\1\2\3\4\5", 6)},
      {"TQ", "!Invalid padding"},
      {"TWE", "!Invalid padding"},
      {"TQ=", "!Invalid padding"},
      {"TWE==", "!Invalid padding"},
      {"TWFu=", "!Invalid padding"},
      {"T", "!Invalid input length: 1"},
      {"TWFuT", "!Invalid input length: 5"},
      {"TR==", "!Invalid last symbol 82, offset 1."},
      {"TWF=", "!Invalid last symbol 70, offset 2."},
      {"TW\nFu", "!Invalid symbol 10, offset 2."},
      {"TWFu ", "!Invalid symbol 32, offset 4."},
      {"TW-u", "!Invalid symbol 45, offset 2."},
      {"T=Fu", "!Invalid symbol 61, offset 1."},
      {"TQ==TQ==", "!Invalid symbol 61, offset 2."},
      {"T===", "!Invalid symbol 61, offset 1."},
  };
  for (const auto& p : pripady) EXPECT_EQ(dekoduj(p.text), p.vysledok) << p.text;
}

TEST(Base64, KodovanieSaVratiSpat) {
  std::vector<std::uint8_t> data;
  for (int dlzka = 0; dlzka < 40; ++dlzka) {
    std::string text = base64_koduj(data.data(), data.size());
    // The encoded length rounds up to whole groups of four: 4 bytes give (4+2)/3*4 = 8 symbols.
    EXPECT_EQ(text.size(), (data.size() + 2) / 3 * 4);
    auto spat = base64_dekoduj(text);
    ASSERT_TRUE(spat) << spat.error();
    EXPECT_EQ(*spat, data);
    // The cast keeps the low eight bits, so for example 7*37+11 = 270 becomes 14, and the bytes
    // wrap across the whole range.
    data.push_back(static_cast<std::uint8_t>(dlzka * 37 + 11));
  }
  // The six-bit groups here are 62, 63 and 60, which reach the two symbols beyond letters and
  // digits, "+" and "/".
  const std::uint8_t ff[] = {0xFB, 0xFF};
  EXPECT_EQ(base64_koduj(ff, 2), "+/8=");
}

}  // namespace
