// Nothing the user made is lost, in the real window under Xvfb: a settings file the page could
// not read survives the user's next click beside the file that click writes; a save that fails on
// a full disk is written once space returns; closing the window while a save still fails asks
// first, keeps the window open when told to, and loses the change only when told to. A second
// start never ends the running window: not when its data folder was made again at the same path
// (the window stays, the second start ends), and a window whose bus name is taken from it anyway
// goes the way of closing, asking first.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "e2e/okno.h"
#include "e2e/proces.h"
#include "lib/jedno_okno.h"

namespace {

using namespace okno_test;

// From the page's start, Tab reaches the three tabs, then the appearance buttons "Classic" and
// "Glass", then the language buttons "SK" and "EN".
constexpr int TAB_NA_SKLO = 5;
constexpr int TAB_NA_EN = 7;

// A failed save is tried again after 2 s, 4 s … up to every minute: once space returns, the next
// try may be a minute away, however long the disk stood full.
constexpr auto DALSI_POKUS = 90s;

// Watches a folder for a failed write of one file: its temporary file (".{name}.….tmp") is
// removed instead of being renamed onto the name.
class ZlyhaneZapisy {
 public:
  ZlyhaneZapisy(const fs::path& priecinok, std::string meno) : predpona_("." + std::move(meno) + ".") {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) ::inotify_add_watch(fd_, priecinok.c_str(), IN_DELETE);
  }
  ~ZlyhaneZapisy() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Waits for the next failed write; false when none came within the limit.
  bool pockaj_na_dalsi(std::chrono::milliseconds limit) {
    return pockaj(limit, [&] {
      alignas(inotify_event) char buf[4096];
      for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) return false;
        for (ssize_t i = 0; i < n;) {
          const auto* u = reinterpret_cast<const inotify_event*>(buf + i);
          const std::string meno = u->len ? u->name : "";
          if (meno.starts_with(predpona_) && meno.ends_with(".tmp")) return true;
          i += static_cast<ssize_t>(sizeof(inotify_event) + u->len);
        }
      }
    });
  }

 private:
  std::string predpona_;
  int fd_ = -1;
};

class DataOkna : public Okno {
 protected:
  void TearDown() override {
    xvfb.reset();
    if (pripojene_) ::umount2(data.c_str(), MNT_DETACH);
    Okno::TearDown();
  }

  // A file system of 4 MiB of its own at the data folder; false when mounting is refused here.
  bool pripoj_maly_disk(std::string& dovod) {
    fs::create_directories(data);
    if (::mount("tmpfs", data.c_str(), "tmpfs", 0, "size=4m") != 0) {
      dovod = std::strerror(errno);
      return false;
    }
    pripojene_ = true;
    return true;
  }

  // Fills the data folder's file system to the last byte; `uvolni` gives the space back.
  void zaplni() {
    std::ofstream vypln(data / "vypln", std::ios::binary);
    const std::string blok(4096, 'z');
    while (vypln.write(blok.data(), blok.size()) && vypln.flush()) {
    }
  }
  void uvolni() { fs::remove(data / "vypln"); }

  // Starts the program on a fresh data folder (with the test's own `ine` in its environment);
  // waits for its window and its first-run files.
  void spusti_prvy_beh(std::map<std::string, std::optional<std::string>> ine = {}) {
    displej = spusti_xvfb();
    ASSERT_FALSE(displej.empty()) << hlasenie_xvfb(xvfb.get(), koren);
    ine.insert({{"LANG", "C.UTF-8"}, {"LANGUAGE", std::nullopt}, {"LC_ALL", std::nullopt}});
    drumvesta = spusti_program(displej, std::move(ine));
    okno = najdi_okno(displej, 60s, drumvesta.get());
    ASSERT_FALSE(okno.empty()) << chyby();
    ASSERT_FALSE(subor_sablony("Tlačenka").empty()) << chyby();
    ASSERT_TRUE(pockaj(30s, [&] { return nastavenia().contains("profily"); })) << chyby();
  }

  nlohmann::json nastavenia() const {
    const auto j = nlohmann::json::parse(precitaj(data / "nastavenia.json"), nullptr, false);
    return j.is_object() ? j : nlohmann::json::object();
  }

  // A press on the brand at the top left puts the keyboard's starting point before the tabs,
  // wherever the focus was; then Tab `tabov` times and Space.
  void stlac(int tabov) {
    klikni(displej, okno, 20, 24);
    auto k = tab(tabov);
    k.push_back("space");
    klavesy(displej, okno, k);
  }

  // Presses a choice (the look or the language: pressed again, it changes nothing) until the
  // write of its settings fails on the full disk. WebKit queues keys apart from the pointer, so on
  // a loaded machine the keys may overtake the click and the press go astray: it is pressed again.
  bool stlac_kym_zapis_nezlyha(int tabov, ZlyhaneZapisy& zlyhane) {
    for (int pokus = 0; pokus < 3; ++pokus) {
      stlac(tabov);
      if (zlyhane.pockaj_na_dalsi(pokus < 2 ? 10s : 30s)) return true;
    }
    return false;
  }

  // The mean brightness of the window's left strip (the template list), which a dialog's veil
  // darkens while the dialog stands in the middle.
  double jas_vlavo() {
    const Snimka s = odfot_okno(displej, okno);
    if (s.sirka < 100) return -1;
    double sucet = 0;
    int pocet = 0;
    for (int y = 80; y < s.vyska - 20; y += 4)
      for (int x = 10; x < 90; x += 4) {
        const std::uint32_t p = s.pixel(x, y);
        sucet += ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff);
        ++pocet;
      }
    return pocet ? sucet / pocet / 3 : -1;
  }

  std::string displej, okno;
  std::unique_ptr<Proces> drumvesta;

 private:
  bool pripojene_ = false;
};

TEST_F(DataOkna, NecitatelneNastaveniaPrezijuKlikVedlaNovych) {
  // One byte that is not UTF-8 in a profile name; an earlier start left a backup already.
  const std::string povodne =
      "{\n \"jazyk\": \"sk\",\n \"profily\": [{\"id\": \"tl-1\", \"nazov\": \"Sklad \xE9\"}],\n \"davka\": []\n}";
  fs::create_directories(data);
  std::ofstream(data / "nastavenia.json", std::ios::binary) << povodne;
  std::ofstream(data / "nastavenia.poskodene.json", std::ios::binary) << "prvá záloha";

  displej = spusti_xvfb();
  ASSERT_FALSE(displej.empty()) << hlasenie_xvfb(xvfb.get(), koren);
  drumvesta = spusti_program(displej);
  okno = najdi_okno(displej, 60s, drumvesta.get());
  ASSERT_FALSE(okno.empty()) << chyby();
  // The start sets the file aside, then writes settings the page can read.
  ASSERT_TRUE(pockaj(30s, [&] { return nastavenia().contains("profily"); })) << chyby();
  ASSERT_FALSE(subor_sablony("Tlačenka").empty()) << chyby();

  // Glass is a choice, not a toggle: a press a machine under load let pass is pressed again.
  const auto sklo = [&] { return nastavenia().value("vzhlad", "") == "sklo"; };
  for (int pokus = 0; pokus < 3 && !sklo(); ++pokus) {
    stlac(TAB_NA_SKLO);
    pockaj(10s, sklo);
  }
  EXPECT_TRUE(sklo()) << precitaj(data / "nastavenia.json");
  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();

  EXPECT_EQ(precitaj(data / "nastavenia.poskodene (2).json"), povodne) << "the original bytes, whole";
  EXPECT_EQ(precitaj(data / "nastavenia.poskodene.json"), "prvá záloha") << "an earlier backup is never replaced";
}

TEST_F(DataOkna, UlozenieNaPlnomDiskuSaZapiseKedSaMiestoUvolni) {
  std::string dovod;
  if (!pripoj_maly_disk(dovod)) GTEST_SKIP() << "a tmpfs cannot be mounted here: " << dovod;
  ASSERT_NO_FATAL_FAILURE(spusti_prvy_beh());
  ZlyhaneZapisy zlyhane(data, "nastavenia.json");

  zaplni();
  ASSERT_TRUE(stlac_kym_zapis_nezlyha(TAB_NA_SKLO, zlyhane)) << "the settings write did not fail\n" << chyby();
  EXPECT_EQ(nastavenia().value("vzhlad", ""), "klasika");

  // No further action: a later try writes it once there is space.
  uvolni();
  EXPECT_TRUE(pockaj(DALSI_POKUS, [&] { return nastavenia().value("vzhlad", "") == "sklo"; })) << precitaj(data / "nastavenia.json");
  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
}

TEST_F(DataOkna, ZatvorenieKymUlozenieZlyhavaSaPyta) {
  std::string dovod;
  if (!pripoj_maly_disk(dovod)) GTEST_SKIP() << "a tmpfs cannot be mounted here: " << dovod;
  ASSERT_NO_FATAL_FAILURE(spusti_prvy_beh());
  ZlyhaneZapisy zlyhane(data, "nastavenia.json");
  const double jas = jas_vlavo();
  ASSERT_GT(jas, 0);
  auto otazka_ukazana = [&] { return pockaj(30s, [&] { return jas_vlavo() < jas * 0.85; }); };

  // The disk is full, English is chosen, and the window is asked to close.
  zaplni();
  ASSERT_TRUE(stlac_kym_zapis_nezlyha(TAB_NA_EN, zlyhane)) << chyby();
  ASSERT_TRUE(zatvor_okno(displej, std::stoul(okno)));
  // Closing tries the write once more; it fails, so the page asks.
  EXPECT_TRUE(zlyhane.pockaj_na_dalsi(30s)) << chyby();
  ASSERT_TRUE(otazka_ukazana()) << "no question shown\n" << chyby();
  EXPECT_TRUE(drumvesta->bezi());

  // Enter keeps the window open; the change is written once space returns.
  klavesy(displej, okno, {"Return"});
  EXPECT_TRUE(pockaj(30s, [&] { return jas_vlavo() > jas * 0.95; })) << "the question stayed";
  EXPECT_TRUE(drumvesta->bezi());
  uvolni();
  EXPECT_TRUE(pockaj(DALSI_POKUS, [&] { return nastavenia().value("jazyk", "") == "en"; })) << precitaj(data / "nastavenia.json");

  // Full again, Slovak chosen, closing asked: this time the user discards the change.
  zaplni();
  ASSERT_TRUE(stlac_kym_zapis_nezlyha(TAB_NA_EN - 1, zlyhane)) << chyby();
  ASSERT_TRUE(zatvor_okno(displej, std::stoul(okno)));
  ASSERT_TRUE(otazka_ukazana()) << "no question shown\n" << chyby();
  klavesy(displej, okno, {"Tab", "space"});
  EXPECT_EQ(drumvesta->pockaj_na_koniec(30s), 0) << chyby();
  EXPECT_EQ(nastavenia().value("jazyk", ""), "en") << "the discarded change was not written";
}

// The data folder moved aside and made again while the window runs (as restoring a backup does:
// the same path, a new folder). A second start on it never ends the running window: with a
// session bus it brings that window forward and ends; without one it says the folder's window is
// open and ends with a failure status. Either way the window stays, alone.
TEST_F(DataOkna, DruhyStartNaZnovaVytvorenyPriecinokOknoNeukonci) {
  const struct {
    const char* nazov;
    bool zbernica;
    int kod;  // of the second start: 0, or -2 for any failure status
    std::optional<std::string> chyby;  // what it says; none: no failure of its own to say
  } pripady[] = {
      {"so zbernicou", true, 0, std::nullopt},
      {"bez zbernice", false, -2,
       "Drumvesta sa nepodarilo spustiť: okno s dátovým priečinkom " + data.string() + " je už otvorené\n"},
  };
  for (const auto& p : pripady) {
    SCOPED_TRACE(p.nazov);
    std::unique_ptr<ZbernicaTestu> zbernica;
    std::map<std::string, std::optional<std::string>> prostredie;
    if (p.zbernica) {
      zbernica = std::make_unique<ZbernicaTestu>(koren / "zbernica");
      ASSERT_FALSE(zbernica->adresa().empty()) << precitaj(koren / "zbernica" / "dbus.err");
      prostredie["DBUS_SESSION_BUS_ADDRESS"] = zbernica->adresa();
    }
    fs::remove_all(data.string() + ".old");
    ASSERT_NO_FATAL_FAILURE(spusti_prvy_beh(prostredie));

    const auto prerob = spusti_proces({"/bin/sh", "-c", R"(mv "$0" "$0.old" && cp -a "$0.old" "$0")", data.string()});
    ASSERT_EQ(prerob.kod, 0) << prerob.chyby;

    prostredie.insert({{"LANG", "C.UTF-8"}, {"LANGUAGE", std::nullopt}, {"LC_ALL", std::nullopt}});
    auto druhy = spusti_program(displej, prostredie, "druhy");
    const int kod = druhy->pockaj_na_koniec(60s);
    if (p.kod == 0)
      EXPECT_EQ(kod, 0) << chyby("druhy");
    else
      EXPECT_GT(kod, 0) << "the second start did not end with a failure status";
    if (p.chyby)
      EXPECT_EQ(precitaj(koren / "druhy.err"), *p.chyby);
    else
      EXPECT_FALSE(precitaj(koren / "druhy.err").contains("nepodarilo")) << chyby("druhy");
    EXPECT_EQ(varovania_glib(precitaj(koren / "druhy.err")), "");
    EXPECT_TRUE(drumvesta->bezi()) << "the running window ended\n" << chyby();
    EXPECT_EQ(okna_s_titulom(displej, "Drumvesta"), std::vector<std::string>{okno});

    EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
    drumvesta.reset();
    xvfb.reset();
  }
}

// Another process takes the window's name on the session bus with replacement (nothing of this
// program asks for that but its own restart after an update): the window goes the way of
// closing, not away at once. Its change that the full disk refuses is tried once more, the page
// asks, and the window stays when told to; the change is written once there is space.
TEST_F(DataOkna, StrataMenaNaZberniciIdeCestouZatvorenia) {
  std::string dovod;
  if (!pripoj_maly_disk(dovod)) GTEST_SKIP() << "a tmpfs cannot be mounted here: " << dovod;
  ZbernicaTestu zbernica(koren / "zbernica");
  ASSERT_FALSE(zbernica.adresa().empty()) << precitaj(koren / "zbernica" / "dbus.err");
  ASSERT_NO_FATAL_FAILURE(spusti_prvy_beh({{"DBUS_SESSION_BUS_ADDRESS", zbernica.adresa()}}));
  ZlyhaneZapisy zlyhane(data, "nastavenia.json");
  const double jas = jas_vlavo();
  ASSERT_GT(jas, 0);

  zaplni();
  ASSERT_TRUE(stlac_kym_zapis_nezlyha(TAB_NA_SKLO, zlyhane)) << "the settings write did not fail\n" << chyby();

  const auto ziadost = spusti_proces(
      {"/usr/bin/dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
       "org.freedesktop.DBus.RequestName", "string:" + id_aplikacie("sk.belmik.tabrino", data),
       "uint32:2" /* DBUS_NAME_FLAG_REPLACE_EXISTING */},
      {{"DBUS_SESSION_BUS_ADDRESS", zbernica.adresa()}}, 20s);
  ASSERT_EQ(ziadost.kod, 0) << ziadost.chyby;
  ASSERT_TRUE(ziadost.vystup.contains("uint32 1")) << "the name was not taken over (1: primary owner)\n" << ziadost.vystup;

  // As closing: the write is tried once more, fails, and the page asks.
  EXPECT_TRUE(zlyhane.pockaj_na_dalsi(30s)) << chyby();
  ASSERT_TRUE(pockaj(30s, [&] { return jas_vlavo() < jas * 0.85 || !drumvesta->bezi(); })) << "no question shown\n" << chyby();
  ASSERT_TRUE(drumvesta->bezi()) << "the window ended without asking\n" << chyby();

  // Enter keeps the window open; the change is written once space returns.
  klavesy(displej, okno, {"Return"});
  EXPECT_TRUE(pockaj(30s, [&] { return jas_vlavo() > jas * 0.95; })) << "the question stayed";
  EXPECT_TRUE(drumvesta->bezi());
  uvolni();
  EXPECT_TRUE(pockaj(DALSI_POKUS, [&] { return nastavenia().value("vzhlad", "") == "sklo"; })) << precitaj(data / "nastavenia.json");
  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
}

}  // namespace
