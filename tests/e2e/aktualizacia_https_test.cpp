// The updater over real HTTPS: libcurl against a loopback server with a
// certificate made for this run, signatures made for this run with minisign.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "aktualizacia/podpisy_testu.h"
#include "e2e/https_testovaci.h"
#include "platforma/https.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr const char* KONCOVY_BOD =
    "/tabrino/aktualizacia?kanal=stabilny&ciel={{target}}-{{arch}}&verzia={{current_version}}";

class AktualizaciaHttps : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    podpisy = new PodpisyTestu;
    kluc = podpisy->novy_kluc("kluc");
    iny = podpisy->novy_kluc("iny");
    balik = precitaj("/bin/true");
  }
  static void TearDownTestSuite() { delete podpisy; }

  void SetUp() override {
    koren = podpisy->priecinok() / testing::UnitTest::GetInstance()->current_test_info()->name();
    server = std::make_unique<HttpsTestovaci>(koren);
    ASSERT_FALSE(server->adresa().empty()) << "the test server could not be made";
  }

  std::string manifest(const std::string& verzia, const std::string& podpis, std::uint64_t velkost,
                       const std::string& cesta = "/balik") {
    return nlohmann::json{{"verzia", verzia}, {"ciel", "linux-x86_64"}, {"adresa", server->adresa() + cesta},
                          {"velkost", velkost}, {"podpis", podpis}}
        .dump();
  }
  void vydaj(const PodpisyTestu::Kluc& k, HttpsTestovaci::Odpoved balik_odpoved = {.telo = balik}) {
    server->nastav(DOTAZ_AKTUALIZACIE, {.telo = manifest("0.3.0", podpisy->podpis(k, balik, "verzia=0.3.0 ciel=linux-x86_64"),
                                                         balik.size())});
    server->nastav("/balik", std::move(balik_odpoved));
  }

  // The check and download against `adresa` (the server's by default):
  // "none", the version, or the first error text.
  std::string skontroluj_a_stiahni(std::optional<fs::path> autority, std::string adresa = "",
                                   CasyAktualizacie casy = {}) {
    if (adresa.empty()) adresa = server->adresa();
    auto a = Aktualizator::vytvor(
        {.adresy = {adresa + KONCOVY_BOD}, .verejny_kluc = kluc.verejny_base64, .rezim_instalacie = ""},
        ciel_tohto_programu("0.2.1"), https_curl(std::move(autority)), casy);
    if (!a) return a.error();
    auto v = a->skontroluj();
    if (!v) return v.error();
    if (!*v) return "none";
    auto b = a->stiahni(**v);
    if (!b) return b.error();
    return *b == balik ? (*v)->verzia : "other bytes";
  }

  static inline PodpisyTestu* podpisy;
  static inline PodpisyTestu::Kluc kluc, iny;
  static inline std::string balik;
  fs::path koren;
  std::unique_ptr<HttpsTestovaci> server;
};

TEST_F(AktualizaciaHttps, NovsieVydanieOverene) {
  vydaj(kluc);
  server->spusti();
  EXPECT_EQ(skontroluj_a_stiahni(server->certifikat()), "0.3.0");
  EXPECT_EQ(server->ziadosti(), (std::vector<std::string>{DOTAZ_AKTUALIZACIE, "/balik"}));
}

// Answers of the server, each in a run of its own.
TEST_F(AktualizaciaHttps, OdpovedeServera) {
  struct Pripad {
    std::string nazov;
    std::function<void()> priprav;
    std::string ocakavane;
  };
  const std::string cesta_dotazu = DOTAZ_AKTUALIZACIE;
  const std::vector<Pripad> PRIPADY = {
      {"ziadne novsie", [&] { server->nastav(DOTAZ_AKTUALIZACIE, {.stav = 204}); }, "none"},
      {"rovnaka verzia", [&] { server->nastav(DOTAZ_AKTUALIZACIE, {.telo = manifest("0.2.1", "p", 1)}); }, "none"},
      {"chyba 500", [&] { server->nastav(DOTAZ_AKTUALIZACIE, {.stav = 500, .telo = "chyba"}); }, "Download request failed with status: 500"},
      {"balik 404", [&] { vydaj(kluc, {.stav = 404}); }, "Download request failed with status: 404"},
      {"iny kluc", [&] { vydaj(iny); }, std::string(INY_KLUC)},
      {"zmeneny balik", [&] {
         std::string z = balik;
         z[100] ^= 1;
         vydaj(kluc, {.telo = z}); }, std::string(ZLY_PODPIS)},
      {"presmerovanie na https", [&] {
         server->nastav(DOTAZ_AKTUALIZACIE, {.stav = 302, .hlavicky = {"Location: " + server->adresa() + "/manifest"}});
         server->nastav("/manifest", {.telo = manifest("0.2.0", "p", 1)}); }, "none"},
      {"presmerovanie na http", [&] {
         server->nastav(DOTAZ_AKTUALIZACIE, {.stav = 302, .hlavicky = {"Location: http://127.0.0.1:9/manifest"}}); },
       "Protocol \"http\" not supported or disabled in libcurl"},
      {"ohlasena dlzka nad limit", [&] { vydaj(kluc, {.telo = balik, .dlzka = std::to_string(balik.size() + 1)}); },
       text_prilis_velke(balik.size())},
      {"viac dat bez dlzky", [&] { vydaj(kluc, {.telo = balik + "navyse", .bez_dlzky = true}); },
       text_prilis_velke(balik.size())},
  };
  for (const auto& p : PRIPADY) {
    server = std::make_unique<HttpsTestovaci>(koren / p.nazov);
    ASSERT_FALSE(server->adresa().empty());
    p.priprav();
    server->spusti();
    EXPECT_EQ(skontroluj_a_stiahni(server->certifikat()), p.ocakavane) << p.nazov;
  }
}

// The certificate must be trusted and made for the host asked; plain HTTP is
// never spoken; a closed port is an error text.
TEST_F(AktualizaciaHttps, CertifikatHostitelAOffline) {
  vydaj(kluc);
  server->spusti();
  const std::string bez_dovery = skontroluj_a_stiahni(std::nullopt);
  EXPECT_TRUE(bez_dovery.contains("certificate")) << bez_dovery;

  HttpsTestovaci iny_hostitel(koren / "iny", "DNS:aktualizacie.belmik.sk");
  iny_hostitel.nastav(DOTAZ_AKTUALIZACIE, {.stav = 204});
  iny_hostitel.spusti();
  const std::string zly_hostitel = skontroluj_a_stiahni(iny_hostitel.certifikat(), iny_hostitel.adresa());
  EXPECT_TRUE(zly_hostitel.contains("127.0.0.1")) << zly_hostitel;
  EXPECT_NE(zly_hostitel, "none");

  EXPECT_EQ(skontroluj_a_stiahni(server->certifikat(), "http://127.0.0.1:9"),
            "The update endpoint must use HTTPS: http://127.0.0.1:9" + std::string(KONCOVY_BOD));
  // A port nothing listens on: this server's, once it is gone.
  const std::string adresa = server->adresa();
  const fs::path certifikat = server->certifikat();
  server.reset();
  const std::string offline = skontroluj_a_stiahni(certifikat, adresa);
  EXPECT_TRUE(offline.starts_with("Failed to connect to 127.0.0.1")) << offline;
}

// Answers that never end or drip: an error answer is its status at once,
// whatever its body; a success's body stops at its cap; a transfer still
// running at its time limit ends there. Each in a run of its own, bounded by
// the request's limit and the server's own.
TEST_F(AktualizaciaHttps, NekonecneAKvapkajuceOdpovede) {
  using Odpoved = HttpsTestovaci::Odpoved;
  struct Pripad {
    std::string nazov;
    Odpoved odpoved;
    HranicePoziadavky hranice;
    std::string ocakavane;  // "status N, M bytes" or the error text
    std::chrono::milliseconds najskor{0}, najneskor{10s};
  };
  // libcurl counts a time limit in whole milliseconds from its own clock: a transfer stopped at
  // its 2 s limit measured 1,999.6 ms here. An early stop would fall far shorter than this.
  constexpr auto HRANICA_CURL = 100ms;
  const std::vector<Pripad> PRIPADY = {
      {"nekonecna 404", {.stav = 404, .telo = "nenajdene", .bez_dlzky = true, .nekonecne = true}, {1 << 20, 30s},
       "status 404, 0 bytes"},
      {"nekonecna 500 s dlzkou", {.stav = 500, .telo = "x", .nekonecne = true}, {1 << 20, 30s}, "status 500, 0 bytes"},
      {"404 ohlasuje obrovske telo", {.stav = 404, .dlzka = "1000000000000"}, {1 << 20, 30s}, "status 404, 0 bytes"},
      {"kvapkajuca 404", {.stav = 404, .telo = "nenajdene", .kvapka = 500ms}, {1 << 20, 30s}, "status 404, 0 bytes"},
      {"nekonecne telo uspechu", {.telo = "{", .bez_dlzky = true, .nekonecne = true}, {1 << 20, 30s},
       text_prilis_velke(1 << 20)},
      {"kvapkajuce telo uspechu", {.telo = std::string(100, 'x'), .kvapka = 500ms}, {1 << 20, 2s},
       text_prilis_dlho(2s), 2s - HRANICA_CURL},
      {"presmerovanie s telom", {.stav = 302, .telo = "inde", .hlavicky = {"Location: /inde"}}, {1 << 20, 30s},
       "status 200, 2 bytes"},
  };
  for (const auto& p : PRIPADY) {
    server = std::make_unique<HttpsTestovaci>(koren / p.nazov);
    ASSERT_FALSE(server->adresa().empty());
    server->nastav("/x", p.odpoved);
    server->nastav("/inde", {.telo = "ok"});
    server->spusti(5, 45s);
    const auto zaciatok = std::chrono::steady_clock::now();
    auto o = https_curl(server->certifikat())(server->adresa() + "/x", p.hranice);
    const auto trvanie = std::chrono::steady_clock::now() - zaciatok;
    const std::string vysledok =
        o ? "status " + std::to_string(o->stav) + ", " + std::to_string(o->telo.size()) + " bytes" : o.error();
    EXPECT_EQ(vysledok, p.ocakavane) << p.nazov;
    EXPECT_GE(trvanie, p.najskor) << p.nazov;
    EXPECT_LT(trvanie, p.najneskor) << p.nazov;
    // Stopped early: the loopback's buffers at most, never a stream read on.
    EXPECT_LT(server->odoslane(), std::uint64_t{64} << 20) << p.nazov;
  }
}

// The updater's own limits over the network: the manifest's fixed one, and
// the package's from its announced size.
TEST_F(AktualizaciaHttps, KvapkajuciManifestABalikMajuCasovyLimit) {
  const CasyAktualizacie casy{.manifest = 2s, .pripojenie = 1s, .najmensia_rychlost = 1 << 20};
  ASSERT_EQ(casy.balika(balik.size()), 2s) << "the package used here is below 1 MiB";
  struct Pripad {
    std::string nazov;
    std::function<void()> priprav;
    std::string ocakavane;
  };
  const std::vector<Pripad> PRIPADY = {
      {"manifest kvapka",
       [&] { server->nastav(DOTAZ_AKTUALIZACIE, {.telo = manifest("0.3.0", "p", 1), .kvapka = 500ms}); }, text_prilis_dlho(2s)},
      {"balik kvapka", [&] { vydaj(kluc, {.telo = balik, .kvapka = 500ms}); }, text_prilis_dlho(2s)},
      {"balik nekonecny bez dlzky", [&] { vydaj(kluc, {.telo = "", .bez_dlzky = true, .nekonecne = true}); },
       text_prilis_velke(balik.size())},
      {"nekonecna 404 manifestu", [&] { server->nastav(DOTAZ_AKTUALIZACIE, {.stav = 404, .bez_dlzky = true, .nekonecne = true}); },
       "Download request failed with status: 404"},
  };
  for (const auto& p : PRIPADY) {
    server = std::make_unique<HttpsTestovaci>(koren / p.nazov);
    ASSERT_FALSE(server->adresa().empty());
    p.priprav();
    server->spusti(5, 45s);
    const auto zaciatok = std::chrono::steady_clock::now();
    EXPECT_EQ(skontroluj_a_stiahni(server->certifikat(), "", casy), p.ocakavane) << p.nazov;
    EXPECT_LT(std::chrono::steady_clock::now() - zaciatok, 10s) << p.nazov;
  }
}

}  // namespace
