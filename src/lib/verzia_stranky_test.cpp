// The page and the host must name one version: the page shows it, the updater
// compares releases with the host's.
#include <gtest/gtest.h>

#include <regex>

#include "lib/kontext.h"
#include "lib/subory_stranky.h"

TEST(VerziaStranky, RovnaSaVerziiKonfiguracie) {
  auto kontext = kontext_aplikacie();
  ASSERT_TRUE(kontext) << kontext.error();
  auto app = nacitaj_subor_stranky(ulozene_subory(), "js/app.js");
  ASSERT_TRUE(app) << app.error();
  std::smatch zhoda;
  ASSERT_TRUE(std::regex_search(app->obsah, zhoda, std::regex(R"re(export const VERZIA = "([^"]*)";)re")));
  EXPECT_EQ(zhoda[1].str(), kontext->identita.verzia);
  EXPECT_TRUE(std::regex_match(kontext->identita.verzia, std::regex(R"(\d+\.\d+\.\d+)"))) << kontext->identita.verzia;
}
