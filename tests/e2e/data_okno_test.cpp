// Nothing the user made is lost, in the real window under Xvfb: a settings file the page could
// not read survives the user's next click beside the file that click writes; a save that fails on
// a full disk is written once space returns; and closing the window while a save still fails asks
// first, keeps the window open when told to, and loses the change only when told to.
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

namespace {

using namespace okno_test;

// From the page's start, Tab reaches the three tabs, then the appearance buttons "Classic" and
// "Glass", then the language buttons "SK" and "EN".
constexpr int TAB_NA_SKLO = 5;
constexpr int TAB_NA_EN = 7;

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

  // Starts the program on a fresh data folder; waits for its window and its first-run files.
  void spusti_prvy_beh() {
    displej = spusti_xvfb();
    ASSERT_FALSE(displej.empty()) << precitaj(koren / "xvfb.err");
    drumvesta = spusti_program(displej, {{"LANG", "C.UTF-8"}, {"LANGUAGE", std::nullopt}, {"LC_ALL", std::nullopt}});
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
  ASSERT_FALSE(displej.empty()) << precitaj(koren / "xvfb.err");
  drumvesta = spusti_program(displej);
  okno = najdi_okno(displej, 60s, drumvesta.get());
  ASSERT_FALSE(okno.empty()) << chyby();
  // The start sets the file aside, then writes settings the page can read.
  ASSERT_TRUE(pockaj(30s, [&] { return nastavenia().contains("profily"); })) << chyby();
  ASSERT_FALSE(subor_sablony("Tlačenka").empty()) << chyby();

  stlac(TAB_NA_SKLO);
  EXPECT_TRUE(pockaj(10s, [&] { return nastavenia().value("vzhlad", "") == "sklo"; })) << precitaj(data / "nastavenia.json");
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
  stlac(TAB_NA_SKLO);
  ASSERT_TRUE(zlyhane.pockaj_na_dalsi(10s)) << "the settings write did not fail\n" << chyby();
  EXPECT_EQ(nastavenia().value("vzhlad", ""), "klasika");

  // No further action: a later try writes it once there is space.
  uvolni();
  EXPECT_TRUE(pockaj(20s, [&] { return nastavenia().value("vzhlad", "") == "sklo"; })) << precitaj(data / "nastavenia.json");
  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
}

TEST_F(DataOkna, ZatvorenieKymUlozenieZlyhavaSaPyta) {
  std::string dovod;
  if (!pripoj_maly_disk(dovod)) GTEST_SKIP() << "a tmpfs cannot be mounted here: " << dovod;
  ASSERT_NO_FATAL_FAILURE(spusti_prvy_beh());
  ZlyhaneZapisy zlyhane(data, "nastavenia.json");
  const double jas = jas_vlavo();
  ASSERT_GT(jas, 0);
  auto otazka_ukazana = [&] { return pockaj(15s, [&] { return jas_vlavo() < jas * 0.85; }); };

  // The disk is full, English is chosen, and the window is asked to close.
  zaplni();
  stlac(TAB_NA_EN);
  ASSERT_TRUE(zlyhane.pockaj_na_dalsi(10s)) << chyby();
  ASSERT_TRUE(zatvor_okno(displej, std::stoul(okno)));
  // Closing tries the write once more; it fails, so the page asks.
  EXPECT_TRUE(zlyhane.pockaj_na_dalsi(10s)) << chyby();
  ASSERT_TRUE(otazka_ukazana()) << "no question shown\n" << chyby();
  EXPECT_TRUE(drumvesta->bezi());

  // Enter keeps the window open; the change is written once space returns.
  klavesy(displej, okno, {"Return"});
  EXPECT_TRUE(pockaj(10s, [&] { return jas_vlavo() > jas * 0.95; })) << "the question stayed";
  EXPECT_TRUE(drumvesta->bezi());
  uvolni();
  EXPECT_TRUE(pockaj(20s, [&] { return nastavenia().value("jazyk", "") == "en"; })) << precitaj(data / "nastavenia.json");

  // Full again, Slovak chosen, closing asked: this time the user discards the change.
  zaplni();
  stlac(TAB_NA_EN - 1);
  ASSERT_TRUE(zlyhane.pockaj_na_dalsi(10s)) << chyby();
  ASSERT_TRUE(zatvor_okno(displej, std::stoul(okno)));
  ASSERT_TRUE(otazka_ukazana()) << "no question shown\n" << chyby();
  klavesy(displej, okno, {"Tab", "space"});
  EXPECT_EQ(drumvesta->pockaj_na_koniec(30s), 0) << chyby();
  EXPECT_EQ(nastavenia().value("jazyk", ""), "en") << "the discarded change was not written";
}

}  // namespace
