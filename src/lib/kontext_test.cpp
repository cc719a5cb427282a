/*
 * Checks the context built from the compiled configuration field by field, along with the shape of
 * the update address and of the public key. It also runs the semantic-version reader against a
 * table of valid and invalid strings, and confirms that a broken configuration yields no context.
 */
#include "lib/kontext.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "lib/base64.h"

namespace {

TEST(Kontext, SkompilovanaKonfiguracia) {
  auto k = kontext_aplikacie();
  // ASSERT stops the test when the context failed, because every later check dereferences it; the
  // error text is printed.
  ASSERT_TRUE(k) << k.error();
  EXPECT_EQ(k->identita.produkt, "Drumvesta");
  EXPECT_EQ(k->identita.verzia, "0.2.1");
  EXPECT_EQ(k->identita.identifikator, "sk.belmik.tabrino");
  EXPECT_EQ(k->identita.balik, "tabrino");
  EXPECT_EQ(k->identita.popis,
            "Tabrino \u2014 návrh a tlač etikiet (text, EAN, obrázok, dátum spotreby) na termotlačiarne");
  // Tuples compare all three parts in one check and print all three on a mismatch.
  EXPECT_EQ((std::tuple{k->verzia.hlavna, k->verzia.vedlajsia, k->verzia.oprava}), (std::tuple{0, 2, 1}));

  EXPECT_EQ(k->okno.oznacenie, "main");
  EXPECT_EQ(k->okno.stranka, "index.html");
  EXPECT_EQ(k->okno.titul, "Drumvesta");
  EXPECT_EQ((std::tuple{k->okno.sirka, k->okno.vyska}), (std::tuple{1380, 880}));
  EXPECT_EQ((std::tuple{k->okno.min_sirka, k->okno.min_vyska}), (std::tuple{1100, 680}));
  EXPECT_TRUE(k->okno.centrovat);
  // The start page named by the window settings must be one of the stored files.
  EXPECT_TRUE(nacitaj_subor_stranky(k->subory, k->okno.stranka)) << "the start page is stored";

  EXPECT_EQ(k->povolenia.okna, std::vector<std::string>{"main"});
  EXPECT_EQ(k->povolenia.sady, std::vector<std::string>{"core:default"});
  EXPECT_EQ(k->aktualizacie.rezim_instalacie, "passive");
}

TEST(Kontext, AdresaAktualizaciiJeHttpsSCestouADotazom) {
  auto k = kontext_aplikacie();
  ASSERT_TRUE(k) << k.error();
  ASSERT_EQ(k->aktualizacie.adresy.size(), 1u);
  const std::string& adresa = k->aktualizacie.adresy[0];
  ASSERT_TRUE(adresa.starts_with("https://")) << adresa;
  const auto cesta = adresa.find('/', 8);
  ASSERT_NE(cesta, std::string::npos);
  // A path slash directly after the scheme would mean an empty host.
  EXPECT_GT(cesta, 8u) << "a host";
  EXPECT_EQ(adresa.substr(cesta),
            "/tabrino/aktualizacia?kanal=stabilny&ciel={{target}}-{{arch}}&verzia={{current_version}}");
}

// The key is the Base64 text of a minisign public key file: a comment line
// and the key line, "Ed", an 8-byte key id and a 32-byte Ed25519 key.
TEST(Kontext, VerejnyKlucJeKlucMinisign) {
  auto k = kontext_aplikacie();
  ASSERT_TRUE(k) << k.error();
  const std::string& kluc = k->aktualizacie.verejny_kluc;
  EXPECT_EQ(kluc.size(), 152u);
  auto subor = base64_dekoduj(kluc);
  ASSERT_TRUE(subor) << subor.error();
  const std::string text(subor->begin(), subor->end());
  ASSERT_TRUE(text.starts_with("untrusted comment: minisign public key ")) << text;
  const auto riadok = text.find('\n');
  ASSERT_NE(riadok, std::string::npos);
  // The length runs to the next newline; without one, find gives npos and substr takes the rest of
  // the text.
  const std::string druhy = text.substr(riadok + 1, text.find('\n', riadok + 1) - riadok - 1);
  auto bajty = base64_dekoduj(druhy);
  ASSERT_TRUE(bajty) << bajty.error();
  // 2 bytes for "Ed", plus 8, plus 32 gives 42.
  ASSERT_EQ(bajty->size(), 42u);
  EXPECT_EQ((*bajty)[0], 'E');
  EXPECT_EQ((*bajty)[1], 'd');
  // The prefix checked above is 39 characters long, so the next 16 characters are the 8-byte key
  // id written as upper-case hex.
  EXPECT_EQ(text.substr(39, 16).find_first_not_of("0123456789ABCDEF"), std::string::npos)
      << "the comment names the key id";
}

TEST(Kontext, SemantickaVerzia) {
  const struct {
    const char* text;
    bool platna;
  } pripady[] = {
      {"0.2.1", true},
      {"0.0.0", true},
      {"10.20.30", true},
      {"1.0.0-alpha", true},
      {"1.0.0-alpha.1", true},
      {"1.0.0-0.3.7", true},
      {"1.0.0-x.7.z.92", true},
      {"1.0.0-x-y-z.--", true},
      {"1.0.0+20130313144700", true},
      {"1.0.0-beta+exp.sha.5114f85", true},
      {"1.0.0+001", true},
      {"18446744073709551615.0.0", true},
      {"", false},
      {"0.2", false},
      {"0.2.1.0", false},
      {"v0.2.1", false},
      {"01.2.1", false},
      {"0.02.1", false},
      {"0.2.01", false},
      {"0.2.1-", false},
      {"0.2.1+", false},
      {"0.2.1-01", false},
      {"0.2.1-a..b", false},
      {"0.2.1-a_b", false},
      {"0.2.1+a+b", false},
      {" 0.2.1", false},
      {"0.2.1 ", false},
      {"0.-2.1", false},
      {"18446744073709551616.0.0", false},
  };
  for (const auto& p : pripady) {
    auto v = citaj_semanticku_verziu(p.text);
    EXPECT_EQ(v.has_value(), p.platna) << '"' << p.text << '"';
    // The error text is compared only for invalid strings that did fail; a string wrongly accepted
    // is already reported by the check above.
    if (!p.platna && !v) {
      EXPECT_EQ(v.error(), std::string("Verzia aplikácie \"") + p.text + "\" nie je sémantická verzia");
    }
  }
  // '+' splits off "b.7", then '-' splits "rc.1" from "1.22.333", which gives 1, 22 and 333.
  auto v = citaj_semanticku_verziu("1.22.333-rc.1+b.7");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->hlavna, 1u);
  EXPECT_EQ(v->vedlajsia, 22u);
  EXPECT_EQ(v->oprava, 333u);
  EXPECT_EQ(v->predbezna, "rc.1");
  EXPECT_EQ(v->zostavenie, "b.7");
}

TEST(Kontext, ZlaKonfiguraciaKontextNepostavi) {
  // Each case copies this valid configuration and breaks one thing, so any failure comes from that
  // change.
  auto zaklad = nlohmann::json::parse(konfiguracia_aplikacie());

  auto s_verziou = zaklad;
  s_verziou["identita"]["verzia"] = "0.2";
  // The file table is empty here; building the context never looks at the files.
  auto k = kontext_z_konfiguracie(s_verziou.dump(), {});
  ASSERT_FALSE(k);
  EXPECT_EQ(k.error(), "Verzia aplikácie \"0.2\" nie je sémantická verzia");

  auto bez_okna = zaklad;
  bez_okna.erase("okno");
  k = kontext_z_konfiguracie(bez_okna.dump(), {});
  ASSERT_FALSE(k);
  EXPECT_TRUE(k.error().starts_with("Konfigurácia aplikácie je poškodená: ")) << k.error();

  auto zly_typ = zaklad;
  // A width given as a string fails the conversion to int with a type_error.
  zly_typ["okno"]["sirka"] = "1380";
  EXPECT_FALSE(kontext_z_konfiguracie(zly_typ.dump(), {}));

  EXPECT_FALSE(kontext_z_konfiguracie("{", {}));
  // The unchanged configuration still builds with no files, which shows that the failures above
  // come from the edits.
  EXPECT_TRUE(kontext_z_konfiguracie(zaklad.dump(), {}));
}

}  // namespace
