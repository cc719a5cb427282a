/*
 * Checks how failure texts are handed over. A waiting call gets the next text, texts that arrive
 * without a call queue in order for later calls, and a newer call refuses the one it replaces.
 */
#include "lib/chyby_v_pozadi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A channel that writes down what it was answered.
struct Kanal final : KanalOdpovede {
  std::vector<std::string>& zaznam;
  explicit Kanal(std::vector<std::string>& z) : zaznam(z) {}
  // Answers are JSON, so a text is recorded with its quotes: "a" dumps as \"a\".
  void odpovedz(nlohmann::ordered_json h) override { zaznam.push_back("odpoved: " + h.dump()); }
  void odmietni(std::string t) override { zaznam.push_back("odmietnutie: " + t); }
};

TEST(ChybyVPozadi, CakajuceVolanieDostaneChybuKedPride) {
  ChybyVPozadi chyby;
  std::vector<std::string> prve, druhe;
  chyby.cakaj(std::make_unique<Kanal>(prve));
  EXPECT_TRUE(prve.empty()) << "no failure yet: the call waits";
  chyby.oznam("a");
  EXPECT_EQ(prve, std::vector<std::string>{"odpoved: \"a\""});
  // The next failure waits for the next call.
  chyby.oznam("b");
  chyby.oznam("c");
  chyby.cakaj(std::make_unique<Kanal>(druhe));
  // Each call takes one queued text, oldest first, so these two calls get b and then c.
  chyby.cakaj(std::make_unique<Kanal>(druhe));
  EXPECT_EQ(druhe, (std::vector<std::string>{"odpoved: \"b\"", "odpoved: \"c\""}));
  EXPECT_EQ(prve.size(), 1u);
}

TEST(ChybyVPozadi, NovsieVolanieNahradiCakajuce) {
  ChybyVPozadi chyby;
  std::vector<std::string> stare, nove;
  chyby.cakaj(std::make_unique<Kanal>(stare));
  chyby.cakaj(std::make_unique<Kanal>(nove));
  EXPECT_EQ(stare, std::vector<std::string>{"odmietnutie: " + std::string(ChybyVPozadi::NAHRADENA)});
  chyby.oznam("x");
  EXPECT_EQ(nove, std::vector<std::string>{"odpoved: \"x\""});
  // The refused channel is no longer held, so x reaches only the newer one.
  EXPECT_EQ(stare.size(), 1u);
}

}  // namespace
