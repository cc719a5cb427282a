/*
 * Checks pre_kazdy_znak and je_utf8 against a table of inputs. rozbor renders each character read
 * as its hex code point, or "!" for an ill-formed part, with its byte count. Each row compares
 * that rendering and the validity flag.
 */
#include "lib/znaky_utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Each character as its code point in hex ("!" for an ill-formed part) and
// the number of bytes it took.
std::string rozbor(std::string_view text) {
  std::string von;
  pre_kazdy_znak(text, [&](UChar32 znak, std::string_view bajty) {
    char s[32];
    // The byte count shows how far one step moved. For example, the truncated "\xE2\x82" is read
    // as one step, "!/2".
    if (znak < 0)
      std::snprintf(s, sizeof s, "!/%zu ", bajty.size());
    else
      std::snprintf(s, sizeof s, "%X/%zu ", static_cast<unsigned>(znak), bajty.size());
    // Each entry ends with a space, so empty text renders as "".
    von += s;
  });
  return von;
}

TEST(ZnakyUtf8, PoZnakoch) {
  const struct {
    const char* nazov;
    std::string text;
    const char* rozbor;
    bool platne;
  } pripady[] = {
      {"prazdny", "", "", true},
      {"ascii a nula", std::string("a\0", 2), "61/1 0/1 ", true},
      {"dvoj, troj a stvorbajtove", "š€😀", "161/2 20AC/3 1F600/4 ", true},
      {"nahradny znak a neznak", "\xEF\xBF\xBD\xEF\xBF\xBF", "FFFD/3 FFFF/3 ", true},
      {"najvyssi bod", "\xF4\x8F\xBF\xBF", "10FFFF/4 ", true},
      {"za U+10FFFF", "\xF4\x90\x80\x80", "!/1 !/1 !/1 !/1 ", false},
      {"dlhy tvar", "\xC0\xAF", "!/1 !/1 ", false},
      {"dlhy trojbajtovy tvar", "\xE0\x80\xAF", "!/1 !/1 !/1 ", false},
      {"nahradnik", "\xED\xA0\x80", "!/1 !/1 !/1 ", false},
      {"useknuty na konci", "a\xE2\x82", "61/1 !/2 ", false},
      {"osamely pokracovaci bajt", "\x80" "a", "!/1 61/1 ", false},
      {"neplatny bajt", "\xFF", "!/1 ", false},
  };
  for (const auto& p : pripady) {
    // The row's name goes into the failure message to identify it.
    EXPECT_EQ(rozbor(p.text), p.rozbor) << p.nazov;
    EXPECT_EQ(je_utf8(p.text), p.platne) << p.nazov;
  }
}

}  // namespace
