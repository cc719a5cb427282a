/*
 * Tests version precedence by comparing every pair in a sorted chain, and checks that build
 * metadata is ignored.
 */
#include "aktualizacia/verzia.h"

#include <gtest/gtest.h>

namespace {

// A parse failure fails the test, and the comparison then uses a default-constructed version.
SemantickaVerzia v(std::string_view text) {
  auto r = citaj_semanticku_verziu(text);
  EXPECT_TRUE(r) << text;
  return r.value_or(SemantickaVerzia{});
}

// The precedence chain of semantic versioning 2.0, each lower than the next.
TEST(PorovnanieVerzii, RetazPrednosti) {
  const char* RETAZ[] = {"0.2.0",         "0.2.1-alpha",   "0.2.1-alpha.1", "0.2.1-alpha.beta",
                         "0.2.1-beta",    "0.2.1-beta.2",  "0.2.1-beta.11", "0.2.1-rc.1",
                         "0.2.1",         "0.2.2",         "0.10.0",        "1.0.0",
                         "2.0.0",         "10.0.0",        "18446744073709551615.0.0"};
  // Every pair is compared in both directions and with itself, so the expected result is just the
  // index order i <=> j.
  for (std::size_t i = 0; i < std::size(RETAZ); ++i)
    for (std::size_t j = 0; j < std::size(RETAZ); ++j)
      EXPECT_EQ(porovnaj_verzie(v(RETAZ[i]), v(RETAZ[j])), i <=> j) << RETAZ[i] << " vs " << RETAZ[j];
}

TEST(PorovnanieVerzii, ZostavenieSaNepocita) {
  EXPECT_EQ(porovnaj_verzie(v("0.2.1+a"), v("0.2.1+b")), std::strong_ordering::equal);
  EXPECT_EQ(porovnaj_verzie(v("0.2.1-rc.1+x"), v("0.2.1")), std::strong_ordering::less);
}

}  // namespace
