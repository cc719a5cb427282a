#pragma once
// UTF-8 text read one character at a time, as ICU reads it: a well-formed
// sequence gives its code point, an ill-formed part a negative value (shortest
// forms only, no surrogates, nothing past U+10FFFF).
#include <unicode/utf8.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view NAHRADNY_ZNAK = "\xEF\xBF\xBD";  // U+FFFD

// Calls `f(znak, bajty)` for every character in order, `bajty` being the
// part of `text` it was read from.
template <class F>
void pre_kazdy_znak(std::string_view text, F&& f) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  for (std::size_t od = 0; od < text.size();) {
    // ICU counts in int32_t; no character is longer than four bytes, so a
    // window of four reads any text, however long.
    const auto okno = static_cast<std::int32_t>(std::min<std::size_t>(text.size() - od, 4));
    std::int32_t dlzka = 0;
    UChar32 znak;
    U8_NEXT(s + od, dlzka, okno, znak);
    f(znak, text.substr(od, static_cast<std::size_t>(dlzka)));
    od += static_cast<std::size_t>(dlzka);
  }
}

inline bool je_utf8(std::string_view text) {
  bool platne = true;
  pre_kazdy_znak(text, [&](UChar32 znak, std::string_view) { platne = platne && znak >= 0; });
  return platne;
}

// The text with every ill-formed part replaced by U+FFFD.
inline std::string s_nahradou(std::string_view text) {
  std::string vysledok;
  vysledok.reserve(text.size());
  pre_kazdy_znak(text, [&](UChar32 znak, std::string_view bajty) { vysledok += znak < 0 ? NAHRADNY_ZNAK : bajty; });
  return vysledok;
}
