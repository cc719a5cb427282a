// otvor_priecinok with the desktop adapter: the file manager is started with
// the folder as its only argument, without a shell, waited for only a moment,
// and reaped when it ends; an opener that fails is an error with its own last
// line, at once or, when it fails after the wait, through the page's call for
// failures in the background. Stand-in programs on PATH record what they were
// given.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e/proces.h"
#include "program/obsluha_prikazov.h"
#include "platforma/spustac.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Zombie children of this process.
int zombie_deti() {
  int n = 0;
  const std::string ja = std::to_string(::getpid());
  std::error_code e;
  for (fs::directory_iterator p("/proc", e); !e && p != fs::directory_iterator(); p.increment(e)) {
    const std::string meno = p->path().filename().native();
    if (meno.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = precitaj(p->path() / "stat");
    const auto koniec_mena = stat.rfind(')');
    if (koniec_mena == std::string::npos) continue;
    std::istringstream zvysok(stat.substr(koniec_mena + 2));
    std::string stav, rodic;
    zvysok >> stav >> rodic;
    if (rodic == ja && stav == "Z") ++n;
  }
  return n;
}

class SpravcaDesktopu : public testing::Test {
 protected:
  void SetUp() override {
    koren_ = fs::temp_directory_path() / ("drumvesta-spravca-" + std::to_string(::getpid()));
    fs::remove_all(koren_);
    fs::create_directories(koren_ / "bin");
    if (const char* p = std::getenv("PATH")) povodna_cesta_ = p;
    ::setenv("PATH", (koren_ / "bin").c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", povodna_cesta_.c_str(), 1);
    fs::remove_all(koren_);
  }

  // A stand-in that writes its arguments, one a line, then lingers as a file manager does (5 s,
  // far past the program's wait of a second), and marks its end ({meno}.koniec) just before it ends.
  void program(const std::string& meno) {
    const fs::path cesta = koren_ / "bin" / meno;
    const std::string zaznam = (koren_ / (meno + ".args")).native();
    std::ofstream(cesta) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << zaznam
                         << ".tmp'\n/bin/mv '" << zaznam << ".tmp' '" << zaznam << "'\n/bin/sleep 5\n: > '"
                         << koniec(meno).native() << "'\n";
    fs::permissions(cesta, fs::perms::owner_all);
  }

  fs::path koniec(const std::string& meno) const { return koren_ / (meno + ".koniec"); }

  // A stand-in with the given shell script as its body.
  void skript(const std::string& meno, const std::string& telo) {
    const fs::path cesta = koren_ / "bin" / meno;
    std::ofstream(cesta) << "#!/bin/sh\n" << telo << "\n";
    fs::permissions(cesta, fs::perms::owner_all);
  }

  std::string pockaj_na_argumenty(const std::string& meno) {
    const fs::path subor = koren_ / (meno + ".args");
    pockaj(30s, [&] { return fs::exists(subor); });
    return precitaj(subor);
  }

  fs::path koren_;
  std::string povodna_cesta_;
};

TEST_F(SpravcaDesktopu, XdgOpenDostaneLenPriecinok) {
  program("xdg-open");
  program("gio");
  auto spravca = spravca_suborov_desktopu();
  const fs::path priecinok = koren_ / "dáta s medzerou; $(nie)";
  const auto zaciatok = std::chrono::steady_clock::now();
  ASSERT_TRUE(spravca->otvor(priecinok).has_value());
  // The program waits a second for an opener to fail, never the 5 s the file manager stays.
  EXPECT_LT(std::chrono::steady_clock::now() - zaciatok, 4s) << "the file manager must not be waited for";
  EXPECT_EQ(pockaj_na_argumenty("xdg-open"), priecinok.native() + "\n");
  EXPECT_FALSE(fs::exists(koren_ / "gio.args"));
  // Once the stand-in has ended, nothing of it may stay.
  ASSERT_TRUE(pockaj(30s, [&] { return fs::exists(koniec("xdg-open")); })) << "the stand-in did not end";
  pockaj(30s, [] { return zombie_deti() == 0; });
  EXPECT_EQ(zombie_deti(), 0);
}

TEST_F(SpravcaDesktopu, BezXdgOpenPouzijeGio) {
  program("gio");
  ASSERT_TRUE(spravca_suborov_desktopu()->otvor("/tmp/x").has_value());
  EXPECT_EQ(pockaj_na_argumenty("gio"), "open\n/tmp/x\n");
}

TEST_F(SpravcaDesktopu, BezSpravcuJeChybaSystemu) {
  auto v = spravca_suborov_desktopu()->otvor("/tmp");
  EXPECT_EQ(v ? "null" : v.error(), "No such file or directory (os error 2)");
}

// An opener that ends with an error is the error, with the last line it wrote,
// at once; the next opener is not tried. One that ends well, even leaving a
// child behind that holds its error stream, is no error and is not waited for.
TEST_F(SpravcaDesktopu, ZlyhanieOtvaracaJeChyba) {
  const fs::path dieta_skoncilo = koren_ / "dieta-skoncilo";
  struct {
    const char* nazov;
    std::string telo;
    std::string vysledok;
  } pripady[] = {
      {"bez spravcu suborov (xdg-open 3)",
       "echo \"$0: 882: www-browser: not found\" >&2\necho \"xdg-open: no method available for opening '$1'\" >&2\n"
       "echo >&2\nexit 3",
       "Priečinok sa nepodarilo otvoriť (xdg-open, kód 3): xdg-open: no method available for opening '/tmp/x y'"},
      {"bez vystupu", "exit 4", "Priečinok sa nepodarilo otvoriť (xdg-open, kód 4)"},
      {"zabity signalom", "echo zomieram >&2\nkill -9 $$", "Priečinok sa nepodarilo otvoriť (xdg-open, signál 9): zomieram"},
      {"riadiace znaky a zle UTF-8", "printf 'a\\tb\\033c\\377\\r\\n' >&2\nexit 1",
       "Priečinok sa nepodarilo otvoriť (xdg-open, kód 1): a b c\xEF\xBF\xBD"},
      {"uspech", "echo varovanie >&2\nexit 0", "null"},
      // /bin/sleep by its path: the stand-ins' PATH holds only their own folder. The child marks
      // its end so the reaping can be checked after it, not after a guessed time.
      {"uspech a dieta drzi vystup",
       "(/bin/sleep 3; echo neskoro >&2; : > '" + dieta_skoncilo.native() + "') &\nexit 0", "null"},
  };
  program("gio");
  for (const auto& p : pripady) {
    skript("xdg-open", p.telo);
    const auto zaciatok = std::chrono::steady_clock::now();
    auto v = spravca_suborov_desktopu()->otvor("/tmp/x y");
    // Before the program's own wait of a second ran out: answered at the opener's end.
    EXPECT_LT(std::chrono::steady_clock::now() - zaciatok, 1000ms) << p.nazov << ": an opener that ended is not waited past";
    EXPECT_EQ(v ? "null" : v.error(), p.vysledok) << p.nazov;
  }
  EXPECT_FALSE(fs::exists(koren_ / "gio.args")) << "a failing opener is the answer; the next one is for a missing one";
  // The child left behind ends 3 s after its start; then the opener's reaping has had its chance.
  ASSERT_TRUE(pockaj(30s, [&] { return fs::exists(dieta_skoncilo); })) << "the child left behind did not end";
  pockaj(30s, [] { return zombie_deti() == 0; });
  EXPECT_EQ(zombie_deti(), 0);
}

// A channel that writes down what it was answered; a call's answer is awaited through it.
struct KanalZaznamu final : KanalOdpovede {
  std::shared_ptr<std::string> ciel;
  explicit KanalZaznamu(std::shared_ptr<std::string> c) : ciel(std::move(c)) {}
  void odpovedz(nlohmann::ordered_json h) override { *ciel += "odpoved: " + h.dump(); }
  void odmietni(std::string t) override { *ciel += "odmietnutie: " + t; }
};

// Answers an opener that fails only after the command's wait of a second (as xdg-open did after
// 1.5 s on a loaded machine; the stand-ins take 3 s): the command answers at once as started, and
// the page's call for failures in the background then gets the opener's failure with its last
// line. One that is slow and ends well reports nothing.
TEST_F(SpravcaDesktopu, NeskoreZlyhanieOtvaracaPrideStranke) {
  auto chyby = std::make_shared<ChybyVPozadi>();
  auto spravca = spravca_suborov_desktopu([chyby](std::string text) { chyby->oznam(std::move(text)); });
  const fs::path datovy = koren_ / "data";
  SluzbyHostitela sluzby{.datovy_priecinok = [&] { return datovy; },
                         .tlac = OperacieTlace{},
                         .spravca_suborov = *spravca,
                         .beh = []() -> BehUloh& {
                           ADD_FAILURE() << "no task of the runtime";
                           static BehUloh beh(1);
                           return beh;
                         },
                         .chyby_v_pozadi = chyby};
  auto volaj = [&](const std::string& prikaz, nlohmann::json argumenty) {
    auto odpoved = std::make_shared<std::string>();
    PoziadavkaStranky p{prikaz, std::move(argumenty), std::make_unique<KanalZaznamu>(odpoved)};
    EXPECT_TRUE(obsluha_prikazov_obal(p, sluzby)) << prikaz;
    return odpoved;
  };
  // Answered as started: before the opener ended.
  auto otvor = [&] { EXPECT_EQ(*volaj("otvor_priecinok", {{"druh", ""}}), "odpoved: null"); };

  // Slow and well: it ends, is reaped, and says nothing.
  const fs::path pomaly_koniec = koren_ / "pomaly.koniec";
  skript("xdg-open", "/bin/sleep 3\n: > '" + pomaly_koniec.native() + "'\nexit 0");
  otvor();
  ASSERT_TRUE(pockaj(30s, [&] { return fs::exists(pomaly_koniec); }));
  pockaj(30s, [] { return zombie_deti() == 0; });
  EXPECT_EQ(zombie_deti(), 0);

  // Slow and failing, with the page's call already waiting.
  skript("xdg-open", "echo \"$0: 882: www-browser: not found\" >&2\n/bin/sleep 3\n"
                     "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3");
  const auto cakajuca = volaj("chyba_v_pozadi", nlohmann::json::object());
  otvor();
  EXPECT_EQ(*cakajuca, "") << "answered before the opener failed";
  const std::string zlyhanie = "Priečinok sa nepodarilo otvoriť (xdg-open, kód 3): xdg-open: no method available "
                               "for opening '" + datovy.native() + "'";
  ASSERT_TRUE(pockaj(30s, [&] { return !cakajuca->empty(); })) << "the late failure was not reported";
  EXPECT_EQ(*cakajuca, "odpoved: " + nlohmann::json(zlyhanie).dump()) << "the slow opener that ended well said nothing";

  // Failing while no call waits: kept for the next call, which gets it at once.
  const fs::path zlyhal = koren_ / "zlyhal";
  skript("xdg-open", "/bin/sleep 3\necho 'neskoro' >&2\n: > '" + zlyhal.native() + "'\nkill -9 $$");
  otvor();
  ASSERT_TRUE(pockaj(30s, [&] { return fs::exists(zlyhal); }));
  pockaj(30s, [] { return zombie_deti() == 0; });
  auto dalsia = volaj("chyba_v_pozadi", nlohmann::json::object());
  pockaj(30s, [&] { return !dalsia->empty(); });
  EXPECT_EQ(*dalsia, "odpoved: " + nlohmann::json("Priečinok sa nepodarilo otvoriť (xdg-open, signál 9): neskoro").dump());
}

TEST_F(SpravcaDesktopu, PrikazOtvorPriecinokCezObsluhu) {
  program("xdg-open");
  auto spravca = spravca_suborov_desktopu();
  const fs::path datovy = koren_ / "data";
  SluzbyHostitela sluzby{[&] { return datovy; }, OperacieTlace{}, *spravca,
                         []() -> BehUloh& {
                           ADD_FAILURE() << "no task for a synchronous command";
                           static BehUloh beh(1);
                           return beh;
                         }};

  struct Kanal final : KanalOdpovede {
    std::string* ciel;
    explicit Kanal(std::string* c) : ciel(c) {}
    void odpovedz(nlohmann::ordered_json h) override { *ciel += "odpoved: " + h.dump(); }
    void odmietni(std::string t) override { *ciel += "odmietnutie: " + t; }
  };
  std::string odpoved;
  PoziadavkaStranky p{"otvor_priecinok", nlohmann::json{{"druh", "export"}}, std::make_unique<Kanal>(&odpoved)};
  ASSERT_TRUE(obsluha_prikazov_obal(p, sluzby));
  EXPECT_EQ(odpoved, "odpoved: null");
  EXPECT_TRUE(fs::is_directory(datovy / "export"));
  EXPECT_EQ(pockaj_na_argumenty("xdg-open"), (datovy / "export").native() + "\n");

  // Without a file manager the page's call is refused with the opener's own words.
  skript("xdg-open", "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3");
  odpoved.clear();
  PoziadavkaStranky q{"otvor_priecinok", nlohmann::json{{"druh", ""}}, std::make_unique<Kanal>(&odpoved)};
  ASSERT_TRUE(obsluha_prikazov_obal(q, sluzby));
  EXPECT_EQ(odpoved, "odmietnutie: Priečinok sa nepodarilo otvoriť (xdg-open, kód 3): xdg-open: no method available "
                     "for opening '" + datovy.native() + "'");
}

}  // namespace
