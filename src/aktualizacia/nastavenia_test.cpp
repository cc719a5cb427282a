/*
 * Checks that the override changes only the keys it names, and that malformed files fail with the
 * shared prefix plus a specific reason.
 */
#include "aktualizacia/nastavenia.h"

#include <gtest/gtest.h>

namespace {

const NastaveniaAktualizacii ZAKLAD = {.adresy = {"https://a/x"}, .verejny_kluc = "K", .rezim_instalacie = "passive"};

TEST(NastaveniaAktualizatora, SuborPrepiseLenToCoUvadza) {
  struct Pripad {
    std::optional<std::string> prepis;
    std::vector<std::string> adresy;
    std::string kluc;
    std::optional<std::string> autority;
  };
  // The cases are: no file, an empty object, every key together with an unknown "ine" that is
  // ignored, and an absolute authorities path that is not joined to /opt/d.
  const Pripad PRIPADY[] = {
      {std::nullopt, {"https://a/x"}, "K", std::nullopt},
      {"{}", {"https://a/x"}, "K", std::nullopt},
      {R"({"adresa":"https://127.0.0.1:1/m","verejnyKluc":"L","autority":"ca.pem","ine":1})",
       {"https://127.0.0.1:1/m"}, "L", "/opt/d/ca.pem"},
      {R"({"autority":"/etc/ca.pem"})", {"https://a/x"}, "K", "/etc/ca.pem"},
  };
  for (const auto& p : PRIPADY) {
    auto n = nastavenia_aktualizatora(ZAKLAD, p.prepis, "/opt/d");
    ASSERT_TRUE(n) << n.error();
    EXPECT_EQ(n->aktualizacie.adresy, p.adresy);
    EXPECT_EQ(n->aktualizacie.verejny_kluc, p.kluc);
    EXPECT_EQ(n->autority, p.autority);
  }
}

TEST(NastaveniaAktualizatora, ZlySuborJeChyba) {
  for (auto [text, dovod] : {std::pair{"[", "not a JSON object"}, std::pair{"[]", "not a JSON object"},
                             std::pair{R"({"adresa":1})", "`adresa` must be a string"}}) {
    // "[" fails to parse and "[]" parses but is not an object; both give the same reason.
    auto n = nastavenia_aktualizatora(ZAKLAD, text, "/");
    EXPECT_EQ(n ? "ok" : n.error(), std::string("The update settings file aktualizacie.json is invalid: ") + dovod);
  }
}

}  // namespace
