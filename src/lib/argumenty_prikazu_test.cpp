/*
 * Pins the wording of value descriptions and of citaj_text rejections, case by case.
 */
#include "lib/argumenty_prikazu.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// Covers each JSON type, both 64-bit integer limits, floats from the smallest subnormal to 1e21 in
// plain decimal, and strings with escaped and literal characters.
TEST(PopisHodnoty, AkoHoPiseCitacJson) {
  struct {
    const char* json;
    std::string popis;
  } pripady[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"0", "integer `0`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"-9223372036854775808", "integer `-9223372036854775808`"},
      // Beyond 64 bits a whole number is read as a float.
      {"18446744073709551616", "floating point `18446744073709552000.0`"},
      {"0.0", "floating point `0.0`"},
      {"-0.0", "floating point `-0.0`"},
      {"1.5", "floating point `1.5`"},
      {"-2.25e1", "floating point `-22.5`"},
      {"0.1", "floating point `0.1`"},
      {"123.456", "floating point `123.456`"},
      {"1e21", "floating point `1000000000000000000000.0`"},
      {"-1e-5", "floating point `-0.00001`"},
      {"5e-324", "floating point `0." + std::string(323, '0') + "5`"},
      {"\"\"", "string \"\""},
      {R"("a b")", R"(string "a b")"},
      {R"("'")", R"(string "'")"},
      {R"("\u0000")", R"(string "\0")"},
      {R"("\u00a0\u200b\u2028")", R"(string "\u{a0}\u{200b}\u{2028}")"},
      {R"("😀")", R"(string "😀")"},
      {"[1]", "sequence"},
      {"{\"a\":1}", "map"},
  };
  // Each case is parsed with the throwing parser, so a malformed case fails the test through its
  // exception.
  for (const auto& p : pripady) EXPECT_EQ(popis_hodnoty(json::parse(p.json)), p.popis) << p.json;
}

TEST(CitanieArgumentu, TextyOkna) {
  // Holds one key per outcome: a string, an integer, null and an array. Absent keys are tested
  // too, and null counts as present but of the wrong type.
  const json argumenty = json::parse(R"({"meno":"a","cislo":5,"nic":null,"zoznam":[]})");
  struct {
    const char* kluc;
    const char* vysledok;  // the value read, or the rejection
  } pripady[] = {
      {"meno", "a"},
      {"chyba", "invalid args `chyba` for command `nacitaj`: command nacitaj missing required key chyba"},
      {"cislo", "invalid args `cislo` for command `nacitaj`: invalid type: integer `5`, expected a string"},
      {"nic", "invalid args `nic` for command `nacitaj`: invalid type: null, expected a string"},
      {"zoznam", "invalid args `zoznam` for command `nacitaj`: invalid type: sequence, expected a string"},
  };
  for (const auto& p : pripady) {
    auto v = citaj_text(argumenty, p.kluc, "nacitaj");
    // The value read and the rejection are compared as one string, so a case can list either
    // outcome.
    EXPECT_EQ(v ? *v : v.error(), p.vysledok);
  }
  // Arguments that are not an object hold no keys.
  for (const char* ine : {"null", "[\"meno\"]", "\"meno\""}) {
    // Null, an array and a string are not objects, so the key is reported missing even though
    // "meno" appears in two of them.
    auto v = citaj_text(json::parse(ine), "meno", "zmaz");
    EXPECT_EQ(v ? *v : v.error(), "invalid args `meno` for command `zmaz`: command zmaz missing required key meno");
  }
}

}  // namespace
