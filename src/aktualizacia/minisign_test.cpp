/*
 * Tests minisign verification with keys and signatures made by PodpisyTestu. It covers both
 * algorithms with their trusted comment, each kind of tampering, a key id paired with another
 * key's bytes, malformed keys and signature files, and the key in the compiled configuration.
 * Expected errors are either the shared INY_KLUC and ZLY_PODPIS texts or the literal messages of
 * the parsing steps.
 */
#include "aktualizacia/minisign.h"

#include <gtest/gtest.h>

#include "aktualizacia/podpisy_testu.h"
#include "lib/kontext.h"

namespace {

class Minisign : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    podpisy = new PodpisyTestu;
    kluc = podpisy->novy_kluc("kluc");
    iny = podpisy->novy_kluc("iny");
    // An empty private key means key generation failed, and every later test would fail for that
    // reason alone.
    ASSERT_FALSE(kluc.sukromny.empty()) << "minisign could not make a key";
  }
  static void TearDownTestSuite() { delete podpisy; }

  static VerejnyKlucMinisign verejny(const PodpisyTestu::Kluc& k) {
    auto v = citaj_verejny_kluc(k.verejny_base64);
    EXPECT_TRUE(v) << v.error();
    return v.value_or(VerejnyKlucMinisign{});
  }

  static inline PodpisyTestu* podpisy;
  static inline PodpisyTestu::Kluc kluc, iny;
};

// Both algorithms, each against the right data, other data, another key and
// a trusted comment changed after signing.
TEST_F(Minisign, OverujeObaAlgoritmyAKomentar) {
  // More than 100000 bytes, so both the hashed and the direct path handle a large input.
  const std::string data = "\x7f" "ELF balík\0s nulou" + std::string(100000, 'x');
  // false signs with "ED", true with the legacy "Ed" algorithm.
  for (bool stary : {false, true}) {
    SCOPED_TRACE(stary ? "Ed" : "ED");
    const std::string podpis = podpisy->podpis(kluc, data, "drumvesta verzia=1.2.3 ciel=linux-x86_64", stary);
    ASSERT_FALSE(podpis.empty());
    auto dobry = over_minisign(verejny(kluc), podpis, data);
    ASSERT_TRUE(dobry) << dobry.error();
    EXPECT_EQ(*dobry, "drumvesta verzia=1.2.3 ciel=linux-x86_64");

    struct Pripad {
      std::string nazov, podpis, data;
      VerejnyKlucMinisign kluc;
      std::string_view chyba;
    };
    std::string iny_komentar = podpis;
    // Swaps the version inside the trusted comment without changing its length; the data signature
    // still holds, so only the global signature can catch it.
    iny_komentar.replace(iny_komentar.find("verzia=1.2.3"), 12, "verzia=9.9.9");
    std::string zmenene = data;
    zmenene[5] ^= 1;
    // A flipped bit, a dropped first byte and a changed comment all give ZLY_PODPIS; only the
    // other key gives INY_KLUC, because its id differs.
    const Pripad PRIPADY[] = {
        {.nazov = "zmenene data", .podpis = podpis, .data = zmenene, .kluc = verejny(kluc), .chyba = ZLY_PODPIS},
        {.nazov = "kratsie data", .podpis = podpis, .data = data.substr(1), .kluc = verejny(kluc), .chyba = ZLY_PODPIS},
        {.nazov = "iny kluc", .podpis = podpis, .data = data, .kluc = verejny(iny), .chyba = INY_KLUC},
        {.nazov = "zmeneny komentar", .podpis = iny_komentar, .data = data, .kluc = verejny(kluc), .chyba = ZLY_PODPIS},
    };
    for (const auto& p : PRIPADY) {
      auto v = over_minisign(p.kluc, p.podpis, p.data);
      EXPECT_EQ(v ? "verified" : v.error(), p.chyba) << p.nazov;
    }
  }
}

// The same key id with another key's bytes: the id alone never passes.
TEST_F(Minisign, RovnakeIdInyKlucNeprejde) {
  const std::string podpis = podpisy->podpis(kluc, "data", "verzia=1.0.0 ciel=linux-x86_64");
  // iny's key bytes under kluc's id pass the id comparison, so only the Ed25519 check can refuse
  // the signature.
  VerejnyKlucMinisign podvrh = verejny(iny);
  podvrh.id = verejny(kluc).id;
  auto v = over_minisign(podvrh, podpis, "data");
  EXPECT_EQ(v ? "verified" : v.error(), ZLY_PODPIS);
}

TEST_F(Minisign, ZleVstupy) {
  const std::string podpis = podpisy->podpis(kluc, "data", "t");
  struct Pripad {
    std::string kluc, podpis, chyba;
  };
  const std::string riadok_kluca = "RWSQqwaCUVpHVyP0ltVxpe4a+6rATqMs3qppFd6keI/4dzlsEy6XrGLr";
  // Each case stops at its first failing step: key parsing, the line layout of the signature file,
  // or a Base64 line of the wrong length; the key line parses, so the signature cases reach
  // over_minisign.
  const Pripad PRIPADY[] = {
      {.kluc = "nie base64!", .podpis = podpis, .chyba = "Invalid public key: Invalid symbol 32, offset 3."},
      {.kluc = "dW50cnVzdGVkIGNvbW1lbnQ6IHgK", .podpis = podpis, .chyba = "Invalid public key: no key line"},
      {.kluc = "QUJD", .podpis = podpis, .chyba = "Invalid public key: wrong length"},
      {.kluc = riadok_kluca, .podpis = "nie podpis", .chyba = "Invalid signature: not a minisign signature file"},
      {.kluc = riadok_kluca,
       .podpis = "untrusted comment: x\nQUJD\ntrusted comment: t\nQUJD\n",
       .chyba = "Invalid signature: wrong length"},
  };
  for (const auto& p : PRIPADY) {
    auto k = citaj_verejny_kluc(p.kluc);
    std::string dovod = k ? "" : k.error();
    // Only a key that parsed goes on to verification, so dovod holds the first failure or
    // "verified".
    if (k) {
      auto v = over_minisign(*k, p.podpis, "data");
      dovod = v ? "verified" : v.error();
    }
    EXPECT_EQ(dovod, p.chyba) << p.kluc << " / " << p.podpis;
  }
}

// The compiled configuration's key, and a key given as its line alone.
TEST_F(Minisign, KlucKonfiguracieAjSamotnyRiadok) {
  // The key the program is built with must parse as a key file.
  auto kontext = kontext_z_konfiguracie(konfiguracia_aplikacie(), {});
  ASSERT_TRUE(kontext);
  auto k = citaj_verejny_kluc(kontext->aktualizacie.verejny_kluc);
  ASSERT_TRUE(k) << k.error();
  EXPECT_EQ(k->id[0], 0x38);  // 5FB484E4B1256838 in the file's comment, stored little-endian
  // The bare key-line form must give the same 32 key bytes as the configured key file.
  auto riadok = citaj_verejny_kluc("RWQ4aCWx5IS0Xz2XLD3GLOMG+RuNdgXfy9MOjWmDgdNazjCB2m8DMUiw");
  ASSERT_TRUE(riadok) << riadok.error();
  EXPECT_EQ(riadok->kluc, k->kluc);
}

}  // namespace
