// The page's start-up in the real window under Xvfb, with the system language Slovak and
// English: what a first run leaves in the data folder, that a second start writes nothing but
// the same settings again, that a settings file the page cannot read is kept aside, and that
// leftovers of killed saves go. One window per data folder: a second start on it opens none,
// with a session bus and without.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <thread>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "e2e/okno.h"
#include "e2e/proces.h"

namespace {

using namespace okno_test;
using JsonVPoradi = nlohmann::ordered_json;

class StartOkna : public Okno {
 protected:
  // Private compiled locales (LOCPATH): the machine need not have them generated.
  std::string locale() {
    const fs::path priecinok = koren / "locale";
    for (const char* meno : {"sk_SK", "en_US"}) {
      const fs::path ciel = priecinok / (std::string(meno) + ".UTF-8");
      if (fs::is_directory(ciel)) continue;
      fs::create_directories(priecinok);
      spusti_proces({"/usr/bin/localedef", "-i", meno, "-f", "UTF-8", ciel.string()}, {}, 60s);
    }
    return priecinok.string();
  }

  // Starts the program in the system language `lang` and waits for its visible window.
  std::unique_ptr<Proces> spusti(const std::string& displej, const std::string& lang, std::string& okno) {
    auto p = spusti_program(displej, {{"LANG", lang},
                                      {"LANGUAGE", std::nullopt},
                                      {"LC_ALL", std::nullopt},
                                      {"LC_MESSAGES", std::nullopt},
                                      {"LOCPATH", locale()}});
    okno = najdi_okno(displej, 60s, p.get());
    return p;
  }

  void zatvor_a_over(Proces& p, const std::string& displej, const std::string& okno) {
    ASSERT_FALSE(okno.empty()) << chyby();
    EXPECT_EQ(zatvor(p, displej, okno), 0) << chyby();
  }

  // Every file of the data folder by its path inside it, with its text.
  std::map<std::string, std::string> subory() {
    std::map<std::string, std::string> vysledok;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(data, ec); it != fs::recursive_directory_iterator(); it.increment(ec))
      if (it->is_regular_file()) vysledok[fs::relative(it->path(), data).string()] = precitaj(it->path());
    return vysledok;
  }

  // The settings file once written as a JSON object, and the two samples.
  bool prvy_beh_zapisany() {
    auto s = subory();
    int sablony = 0;
    for (const auto& [meno, text] : s) sablony += meno.starts_with("sablony/");
    const auto n = s.find("nastavenia.json");
    return sablony == 2 && n != s.end() && JsonVPoradi::accept(n->second);
  }

  static ino_t inode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
  }
};

// A first run in a language: the settings and the two samples, each file exactly as the page
// writes it (JSON with one-space indentation, members in the page's order).
void over_prvy_beh(const std::map<std::string, std::string>& s, const std::string& jazyk) {
  std::set<std::string> mena;
  for (const auto& [meno, text] : s) {
    mena.insert(meno.starts_with("sablony/") ? "sablony/*" : meno);
    ASSERT_TRUE(JsonVPoradi::accept(text)) << meno;
    EXPECT_EQ(text, JsonVPoradi::parse(text).dump(1)) << meno << " is not written with one-space indentation";
  }
  EXPECT_EQ(mena, (std::set<std::string>{"nastavenia.json", "sablony/*"}));

  const JsonVPoradi n = JsonVPoradi::parse(s.at("nastavenia.json"));
  std::vector<std::string> kluce;
  for (const auto& [k, v] : n.items()) kluce.push_back(k);
  EXPECT_EQ(kluce, (std::vector<std::string>{"jazyk", "vzhlad", "profily", "aktivnyProfil", "poslednaSablona", "davka",
                                             "mriezka", "prichytit", "krok"}));
  EXPECT_EQ(n["jazyk"], jazyk);
  EXPECT_EQ(n["vzhlad"], "klasika");
  ASSERT_EQ(n["profily"].size(), 1u);
  EXPECT_EQ(n["profily"][0]["vyrobca"], "datamax");
  EXPECT_EQ(n["profily"][0]["tlaciaren"], "");
  EXPECT_EQ(n["aktivnyProfil"], n["profily"][0]["id"]);
  EXPECT_EQ(n["krok"], 0.5);

  std::map<std::string, std::string> podla_nazvu;
  for (const auto& [meno, text] : s) {
    if (!meno.starts_with("sablony/")) continue;
    const JsonVPoradi t = JsonVPoradi::parse(text);
    EXPECT_EQ(meno, "sablony/" + t["id"].get<std::string>() + ".json");
    EXPECT_EQ(t.begin().key(), "id");
    podla_nazvu[t["nazov"]] = t["id"];
  }
  ASSERT_EQ(podla_nazvu.size(), 2u);
  ASSERT_TRUE(podla_nazvu.contains("Tlačenka"));
  ASSERT_TRUE(podla_nazvu.contains("Štítok 50×30"));
  EXPECT_EQ(n["poslednaSablona"], podla_nazvu["Tlačenka"]);
  EXPECT_EQ(n["davka"], JsonVPoradi::parse(R"([{"sablonaId": ")" + podla_nazvu["Tlačenka"] +
                                           R"(", "pocet": 10, "premenne": {"hmotnost": "0,250 kg"}}])"));
}

class StartVJazyku : public StartOkna, public ::testing::WithParamInterface<std::pair<std::string, std::string>> {};

TEST_P(StartVJazyku, PrvyBehZapiseNastaveniaAVzoryDruhyStartNicNemeni) {
  const auto& [lang, jazyk] = GetParam();
  const std::string displej = spusti_xvfb();
  ASSERT_FALSE(displej.empty()) << hlasenie_xvfb(xvfb.get(), koren);

  std::string okno;
  auto prvy = spusti(displej, lang, okno);
  ASSERT_TRUE(pockaj(60s, [&] { return prvy_beh_zapisany() || !prvy->bezi(); })) << chyby();
  zatvor_a_over(*prvy, displej, okno);
  const auto po_prvom = subory();
  over_prvy_beh(po_prvom, jazyk);
  if (HasFailure()) return;

  // A second start reads it all and writes the settings again, unchanged, and nothing else.
  const ino_t pred = inode(data / "nastavenia.json");
  std::map<std::string, ino_t> sablony_pred;  // each write replaces the file, so a new inode
  for (const auto& [meno, text] : po_prvom)
    if (meno.starts_with("sablony/")) sablony_pred[meno] = inode(data / meno);
  auto druhy = spusti(displej, lang, okno);
  ASSERT_TRUE(pockaj(60s, [&] { return inode(data / "nastavenia.json") != pred || !druhy->bezi(); }))
      << "the start did not save its settings\n" << chyby();
  // The indicator shows "Saving…" from the start's first save on; back at "Saved", the settings'
  // answer has come and no other save is pending (a template's would wait longer).
  EXPECT_TRUE(pockaj(30s, [&] {
    return uklada_sa(odfot_okno(displej, okno)) == false;
  })) << "the indicator still says saving";
  zatvor_a_over(*druhy, displej, okno);
  EXPECT_EQ(subory(), po_prvom);
  for (const auto& [meno, i] : sablony_pred) EXPECT_EQ(inode(data / meno), i) << meno << " was written again";
}

INSTANTIATE_TEST_SUITE_P(Jazyky, StartVJazyku,
                         ::testing::Values(std::pair<std::string, std::string>{"sk_SK.UTF-8", "sk"},
                                           std::pair<std::string, std::string>{"en_US.UTF-8", "en"}),
                         [](const auto& info) { return info.param.second; });

TEST_F(StartOkna, NecitatelneNastaveniaPrezijuStart) {
  const std::string displej = spusti_xvfb();
  ASSERT_FALSE(displej.empty()) << hlasenie_xvfb(xvfb.get(), koren);
  const std::string poskodene = "{\n \"jazyk\": \"en\",\n \"profily\": [ poškodené";
  fs::create_directories(data);
  {
    std::ofstream f(data / "nastavenia.json", std::ios::binary);
    f << poskodene;
  }

  std::string okno;
  auto p = spusti(displej, "en_US.UTF-8", okno);
  ASSERT_TRUE(pockaj(60s, [&] {
    auto s = subory();
    return (s.contains("nastavenia.poskodene.json") && JsonVPoradi::accept(s["nastavenia.json"]) && prvy_beh_zapisany()) ||
           !p->bezi();
  })) << chyby();
  zatvor_a_over(*p, displej, okno);

  auto s = subory();
  EXPECT_EQ(s["nastavenia.poskodene.json"], poskodene);
  s.erase("nastavenia.poskodene.json");
  // Unreadable settings: the defaults, in Slovak whatever the system says.
  over_prvy_beh(s, "sk");
}

// What killed saves left behind goes at the next start; nothing else in the folder is touched.
TEST_F(StartOkna, ZvyskyPrerusenychZapisovZmiznu) {
  const std::string displej = spusti_xvfb();
  ASSERT_FALSE(displej.empty()) << hlasenie_xvfb(xvfb.get(), koren);
  const std::map<std::string, std::string> zvysky{{".nastavenia.json.0123456789abcdef.tmp", std::string(1 << 20, '{')},
                                                  {"sablony/.s-abc.json.fedcba9876543210.tmp", "{\"id\": "}};
  const std::map<std::string, std::string> cudzie{{".poznamka.tmp", "moja"}, {"poznamky.txt", "moje"}};
  for (const auto* subory : {&zvysky, &cudzie})
    for (const auto& [meno, text] : *subory) {
      fs::create_directories((data / meno).parent_path());
      std::ofstream(data / meno, std::ios::binary) << text;
    }

  std::string okno;
  auto p = spusti(displej, "sk_SK.UTF-8", okno);
  // The page has started once its settings and both samples are written.
  ASSERT_TRUE(pockaj(60s, [&] { return (JsonVPoradi::accept(precitaj(data / "nastavenia.json")) && vzory_zapisane()) || !p->bezi(); }))
      << chyby();
  zatvor_a_over(*p, displej, okno);

  for (const auto& [meno, text] : zvysky) EXPECT_FALSE(fs::exists(data / meno)) << meno;
  for (const auto& [meno, text] : cudzie) EXPECT_EQ(precitaj(data / meno), text) << meno;
}

// A second start of window mode on a data folder whose window is open.
class DruhyStart : public Okno {
 protected:
  // Starts the program and waits for its window and the page's start (the samples written).
  std::unique_ptr<Proces> spusti_prvy(const std::string& displej, std::map<std::string, std::optional<std::string>> ine,
                                      std::string& okno) {
    auto p = spusti_program(displej, std::move(ine));
    okno = najdi_okno(displej, 60s, p.get());
    if (!okno.empty()) pockaj(60s, [&] { return vzory_zapisane() || !p->bezi(); });
    return p;
  }
};

// With a session bus the second start brings the running window to the front and ends, without
// a warning of GLib's; a copy with a data folder of its own opens its own window beside it.
TEST_F(DruhyStart, SoZbernicouPrinesieBeziaceOknoDopredu) {
  ZbernicaTestu zbernica(koren / "zbernica");
  ASSERT_FALSE(zbernica.adresa().empty()) << precitaj(koren / "zbernica" / "dbus.err");
  const std::map<std::string, std::optional<std::string>> bus{{"DBUS_SESSION_BUS_ADDRESS", zbernica.adresa()}};
  const std::string displej = spusti_xvfb();
  ASSERT_FALSE(displej.empty()) << hlasenie_xvfb(xvfb.get(), koren);
  std::string okno;
  auto prvy = spusti_prvy(displej, bus, okno);
  ASSERT_FALSE(okno.empty()) << chyby();

  // Another copy, so another data folder: its window opens on top of the first.
  fs::create_directories(koren / "ina");
  fs::copy_file(program, koren / "ina" / "drumvesta");
  Proces ina({(koren / "ina" / "drumvesta").string()}, prostredie_programu(displej, bus), koren / "ina-kopia");
  ASSERT_TRUE(pockaj(60s, [&] { return okna_s_titulom(displej, "Drumvesta").size() == 2 || !ina.bezi(); }))
      << "a copy with its own data folder opened no window of its own\n" << chyby("ina-kopia");
  const auto okna = okna_s_titulom(displej, "Drumvesta");
  ASSERT_EQ(okna.size(), 2u);
  const std::string ine_okno = okna[0] == okno ? okna[1] : okna[0];
  ASSERT_TRUE(pockaj(30s, [&] { return je_nad(displej, ine_okno, okno); })) << "the second copy's window is not on top";

  auto druhy = spusti_program(displej, bus, "druhy");
  EXPECT_EQ(druhy->pockaj_na_koniec(60s), 0) << chyby("druhy");
  // It let go of the bus before it ended (else GLib warns that it did not unregister).
  EXPECT_EQ(varovania_glib(precitaj(koren / "druhy.err")), "");
  EXPECT_TRUE(pockaj(30s, [&] { return je_nad(displej, okno, ine_okno); })) << "the running window did not come to the front";
  EXPECT_EQ(okna_s_titulom(displej, "Drumvesta").size(), 2u);
  EXPECT_TRUE(prvy->bezi());
  EXPECT_TRUE(ina.bezi());

  EXPECT_EQ(zatvor(*prvy, displej, okno), 0) << chyby();
  EXPECT_EQ(zatvor(ina, displej, ine_okno), 0) << chyby("ina-kopia");
}

// Without any session bus the second start says so and ends with a failure status; the
// command-line modes still run on the same data folder.
TEST_F(DruhyStart, BezZberniceSkonciSChybou) {
  const std::string displej = spusti_xvfb();
  ASSERT_FALSE(displej.empty()) << hlasenie_xvfb(xvfb.get(), koren);
  std::string okno;
  auto prvy = spusti_prvy(displej, {}, okno);
  ASSERT_FALSE(okno.empty()) << chyby();

  auto druhy = spusti_program(displej, {}, "druhy");
  const int kod = druhy->pockaj_na_koniec(60s);
  EXPECT_GT(kod, 0) << "the second start did not end with a failure status";
  EXPECT_EQ(precitaj(koren / "druhy.err"),
            "Drumvesta sa nepodarilo spustiť: okno s dátovým priečinkom " + data.string() + " je už otvorené\n");
  EXPECT_EQ(okna_s_titulom(displej, "Drumvesta"), std::vector<std::string>{okno});
  EXPECT_TRUE(prvy->bezi());

  std::ofstream(koren / "a.zpl") << "^XA^XZ";
  const auto raw = spusti_proces({program.string(), "--raw", (koren / "a.zpl").string(), "--tlaciaren", "nikto"},
                                 {{"CUPS_SERVER", (koren / "ziadny-cups.sock").string()}, {"TABRINO_SERVIS", std::nullopt}});
  EXPECT_EQ(raw.kod, 1) << raw.vystup << raw.chyby;
  EXPECT_TRUE(raw.vystup.starts_with("CHYBA: ")) << raw.vystup;
  EXPECT_EQ(precitaj(data / "tabrino-cli.log"), raw.vystup);

  EXPECT_EQ(zatvor(*prvy, displej, okno), 0) << chyby();
}

}  // namespace
