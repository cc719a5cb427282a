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
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "e2e/okno.h"
#include "e2e/proces.h"
#include "lib/jedno_okno.h"

namespace {

using namespace okno_test;

// A failed save is tried again after 2 s, 4 s … up to every minute: once space returns, the next
// try may be a minute away, however long the disk stood full.
constexpr auto DALSI_POKUS = 90s;

// Watches a folder for the writes of one file: a failed one removes its temporary file
// (".{name}.….tmp") instead of renaming it onto the name, a successful one renames it there.
class ZapisySuboru {
 public:
  enum class Koniec { zlyhal, zapisany };

  ZapisySuboru(const fs::path& priecinok, std::string meno) : meno_(meno), predpona_("." + meno + ".") {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) ::inotify_add_watch(fd_, priecinok.c_str(), IN_DELETE | IN_MOVED_TO);
  }
  ~ZapisySuboru() {
    if (fd_ >= 0) ::close(fd_);
  }
  ZapisySuboru(const ZapisySuboru&) = delete;
  ZapisySuboru& operator=(const ZapisySuboru&) = delete;

  // Waits for the next write that ends as `ako`, passing over the writes before it that ended
  // otherwise; false when none did within the limit.
  bool pockaj_na(Koniec ako, std::chrono::milliseconds limit) {
    return pockaj(limit, [&] {
      nacitaj();
      while (!konce_.empty()) {
        const Koniec k = konce_.front();
        konce_.pop_front();
        if (k == ako) return true;
      }
      return false;
    });
  }

  // Forgets every write that has ended by now: the next one waited for ends after this call.
  void zabudni() {
    nacitaj();
    konce_.clear();
  }

 private:
  void nacitaj() {
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;) {
      for (ssize_t i = 0; i < n;) {
        const auto* u = reinterpret_cast<const inotify_event*>(buf + i);
        const std::string meno = u->len ? u->name : "";
        if ((u->mask & IN_DELETE) && meno.starts_with(predpona_) && meno.ends_with(".tmp")) konce_.push_back(Koniec::zlyhal);
        if ((u->mask & IN_MOVED_TO) && meno == meno_) konce_.push_back(Koniec::zapisany);
        i += static_cast<ssize_t>(sizeof(inotify_event) + u->len);
      }
    }
  }

  std::string meno_, predpona_;
  int fd_ = -1;
  std::deque<Koniec> konce_;
};
using Koniec = ZapisySuboru::Koniec;

// A plain window of the test's own, mapped on top of the others while the object lives.
class CudzieOkno {
 public:
  explicit CudzieOkno(const std::string& displej) : d_(::XOpenDisplay(displej.c_str())) {
    if (!d_) return;
    w_ = ::XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 200, 200, 0, 0, 0);
    ::XMapRaised(d_, w_);
    ::XSync(d_, False);
  }
  ~CudzieOkno() {
    if (!d_) return;
    ::XDestroyWindow(d_, w_);
    ::XCloseDisplay(d_);
  }
  CudzieOkno(const CudzieOkno&) = delete;
  CudzieOkno& operator=(const CudzieOkno&) = delete;
  // Its X id; empty when the display could not be opened.
  std::string id() const { return d_ ? std::to_string(w_) : ""; }

 private:
  Display* d_;
  ::Window w_ = 0;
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

  // The failure the page shows when the settings cannot be written on the full disk, whole.
  std::string zlyhanie_nastaveni() const {
    return (data / "nastavenia.json").string() + ": No space left on device (os error 28)";
  }

  // Waits until the page's text, copied as a user copies it, holds `cast` (`ma_byt`) or is
  // without it; only a copy of the page counts, which names the product in its top bar. The last
  // such copy in `text`.
  bool text_bude(const std::string& cast, bool ma_byt, std::chrono::milliseconds limit = 30s) {
    return pockaj(limit, [&] {
      const std::string kopia = text_stranky(displej, okno);
      if (!kopia.contains("Drumvesta")) return false;
      text = kopia;
      return text.contains(cast) == ma_byt;
    });
  }

  // A change pressed on the full disk, until its failure notice has gone. Its write fails and the
  // page shows a notice, then tries the write again 2 s after it showed it: once that try has
  // failed too, the notice was shown, and it goes 7 s after it came. The page's later tries fail
  // without one, so a notice of this failure shown after this is a flush's.
  void zmen_na_plnom_disku(Prepinac p, ZapisySuboru& zapisy) {
    ASSERT_TRUE(stlac_prepinac(displej, okno, p)) << "no switches on the window\n" << chyby();
    ASSERT_TRUE(zapisy.pockaj_na(Koniec::zlyhal, 30s)) << "the settings write did not fail\n" << chyby();
    ASSERT_TRUE(zapisy.pockaj_na(Koniec::zlyhal, 30s)) << "the write was not tried again\n" << chyby();
    ASSERT_TRUE(text_bude(zlyhanie_nastaveni(), false)) << "the notice stayed; page text: " << text;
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

  // Whether a dialog's veil comes over the running window: a shot of it darker on the left than
  // `jas`, taken while the program still ran.
  bool otazka_ukazana(double jas) {
    bool ukazana = false;
    pockaj(30s, [&] {
      const double teraz = jas_vlavo();
      ukazana = teraz >= 0 && teraz < jas * 0.85 && drumvesta->bezi();
      return ukazana || !drumvesta->bezi();
    });
    return ukazana;
  }

  std::string displej, okno, text;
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

  // One press of Glass, by the pointer: the choice is written beside the backup.
  ASSERT_TRUE(stlac_prepinac(displej, okno, Prepinac::sklo)) << "no switches on the window\n" << chyby();
  EXPECT_TRUE(pockaj(30s, [&] { return nastavenia().value("vzhlad", "") == "sklo"; })) << precitaj(data / "nastavenia.json");
  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();

  EXPECT_EQ(precitaj(data / "nastavenia.poskodene (2).json"), povodne) << "the original bytes, whole";
  EXPECT_EQ(precitaj(data / "nastavenia.poskodene.json"), "prvá záloha") << "an earlier backup is never replaced";
}

TEST_F(DataOkna, UlozenieNaPlnomDiskuSaZapiseKedSaMiestoUvolni) {
  std::string dovod;
  if (!pripoj_maly_disk(dovod)) GTEST_SKIP() << "a tmpfs cannot be mounted here: " << dovod;
  ASSERT_NO_FATAL_FAILURE(spusti_prvy_beh());
  ZapisySuboru zapisy(data, "nastavenia.json");

  zaplni();
  ASSERT_TRUE(stlac_prepinac(displej, okno, Prepinac::sklo)) << "no switches on the window\n" << chyby();
  ASSERT_TRUE(zapisy.pockaj_na(Koniec::zlyhal, 30s)) << "the settings write did not fail\n" << chyby();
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
  // The first run took English from the system's language.
  ASSERT_EQ(nastavenia().value("jazyk", ""), "en");
  ZapisySuboru zapisy(data, "nastavenia.json");
  const double jas = jas_vlavo();
  ASSERT_GT(jas, 0);

  // The disk is full, Slovak is chosen, and the window is asked to close.
  zaplni();
  ASSERT_NO_FATAL_FAILURE(zmen_na_plnom_disku(Prepinac::sk, zapisy));
  ASSERT_TRUE(zatvor_okno(displej, std::stoul(okno)));
  // Closing tries the write once more and shows its failure anew; it failed, so the page asks.
  ASSERT_TRUE(otazka_ukazana(jas)) << "no question shown\n" << chyby();
  EXPECT_TRUE(text_bude(zlyhanie_nastaveni(), true)) << "closing showed no failed write; page text: " << text;

  // Enter keeps the window open; the change is written once space returns, and no later try
  // follows a write.
  klavesy(displej, okno, {"Return"});
  EXPECT_TRUE(pockaj(30s, [&] { return jas_vlavo() > jas * 0.95; })) << "the question stayed";
  EXPECT_TRUE(drumvesta->bezi());
  uvolni();
  ASSERT_TRUE(zapisy.pockaj_na(Koniec::zapisany, DALSI_POKUS)) << "not written once space returned\n" << chyby();
  EXPECT_EQ(nastavenia().value("jazyk", ""), "sk") << precitaj(data / "nastavenia.json");
  zapisy.zabudni();

  // Full again, English chosen, closing asked: this time the user discards the change. The next
  // failed write can only be that press's.
  zaplni();
  ASSERT_TRUE(stlac_prepinac(displej, okno, Prepinac::en)) << "no switches on the window\n" << chyby();
  ASSERT_TRUE(zapisy.pockaj_na(Koniec::zlyhal, 30s)) << "the settings write did not fail\n" << chyby();
  ASSERT_TRUE(zatvor_okno(displej, std::stoul(okno)));
  ASSERT_TRUE(otazka_ukazana(jas)) << "no question shown\n" << chyby();
  klavesy(displej, okno, {"Tab", "space"});
  EXPECT_EQ(drumvesta->pockaj_na_koniec(30s), 0) << chyby();
  EXPECT_EQ(nastavenia().value("jazyk", ""), "sk") << "the discarded change was not written";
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
    bool dopredu;  // the running window comes to the front
  } pripady[] = {
      {"so zbernicou", true, 0, std::nullopt, true},
      {"bez zbernice", false, -2,
       "Drumvesta sa nepodarilo spustiť: okno s dátovým priečinkom " + data.string() + " je už otvorené\n", false},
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
    // A window above the running one: a window brought forward comes above it.
    auto navrchu = std::make_unique<CudzieOkno>(displej);
    ASSERT_FALSE(navrchu->id().empty());
    ASSERT_TRUE(pockaj(30s, [&] { return je_nad(displej, navrchu->id(), okno); }));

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
    // The running window got what the second start sent it (a start without a bus sends it
    // nothing) before it is looked at: the start may end before the window acts on it.
    if (p.dopredu) {
      EXPECT_TRUE(pockaj(30s, [&] { return je_nad(displej, okno, navrchu->id()) || !drumvesta->bezi(); }) &&
                  je_nad(displej, okno, navrchu->id()))
          << "the running window did not come to the front\n" << chyby();
    }
    EXPECT_TRUE(drumvesta->bezi()) << "the running window ended\n" << chyby();
    EXPECT_EQ(okna_s_titulom(displej, "Drumvesta"), std::vector<std::string>{okno});

    EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
    // Its connection goes before the X server does.
    navrchu.reset();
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
  ZapisySuboru zapisy(data, "nastavenia.json");
  const double jas = jas_vlavo();
  ASSERT_GT(jas, 0);

  zaplni();
  ASSERT_NO_FATAL_FAILURE(zmen_na_plnom_disku(Prepinac::sklo, zapisy));

  const auto ziadost = spusti_proces(
      {"/usr/bin/dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
       "org.freedesktop.DBus.RequestName", "string:" + id_aplikacie("sk.belmik.tabrino", data),
       "uint32:2" /* DBUS_NAME_FLAG_REPLACE_EXISTING */},
      {{"DBUS_SESSION_BUS_ADDRESS", zbernica.adresa()}}, 20s);
  ASSERT_EQ(ziadost.kod, 0) << ziadost.chyby;
  ASSERT_TRUE(ziadost.vystup.contains("uint32 1")) << "the name was not taken over (1: primary owner)\n" << ziadost.vystup;

  // As closing: the write is tried once more, its failure shown anew, and the page asks.
  ASSERT_TRUE(otazka_ukazana(jas)) << (drumvesta->bezi() ? "no question shown\n" : "the window ended without asking\n")
                                   << chyby();
  EXPECT_TRUE(text_bude(zlyhanie_nastaveni(), true)) << "closing showed no failed write; page text: " << text;

  // Enter keeps the window open; the change is written once space returns.
  klavesy(displej, okno, {"Return"});
  EXPECT_TRUE(pockaj(30s, [&] { return jas_vlavo() > jas * 0.95; })) << "the question stayed";
  EXPECT_TRUE(drumvesta->bezi());
  uvolni();
  EXPECT_TRUE(pockaj(DALSI_POKUS, [&] { return nastavenia().value("vzhlad", "") == "sklo"; })) << precitaj(data / "nastavenia.json");
  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
}

}  // namespace
