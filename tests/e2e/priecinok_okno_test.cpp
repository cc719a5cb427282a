// What stands in the data folder, or keeps it from being written, in the real window under Xvfb:
// FIFOs at the settings' and a template's names never hold the window (it comes up, names both,
// and closes), an installed copy whose own data folder cannot be written says so, naming that
// folder, the system's reason and the folder it works in instead, and a window with no folder it
// can write says that nothing is saved.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/okno.h"
#include "e2e/proces.h"

namespace {

using namespace okno_test;

class PriecinokOkna : public Okno {
 protected:
  void TearDown() override {
    xvfb.reset();
    if (!pripojene_.empty()) ::umount2(pripojene_.c_str(), MNT_DETACH);
    Okno::TearDown();
  }

  // Starts the program on `displej`, English by the system's language, and finds its window.
  void spusti(std::map<std::string, std::optional<std::string>> ine = {}) {
    displej = spusti_xvfb();
    ASSERT_FALSE(displej.empty()) << hlasenie_xvfb(xvfb.get(), koren);
    ine.insert({{"LANG", "C.UTF-8"}, {"LANGUAGE", std::nullopt}, {"LC_ALL", std::nullopt}});
    drumvesta = spusti_program(displej, std::move(ine));
    okno = najdi_okno(displej, 60s, drumvesta.get());
    ASSERT_FALSE(okno.empty()) << chyby();
  }

  // Waits until the page's text, copied as a user copies it, holds every one of `casti`; answers
  // whether it did, the last text in `text`.
  bool pockaj_na_text(const std::vector<std::string>& casti, std::string& text, std::chrono::milliseconds limit = 60s) {
    return pockaj(limit, [&] {
      if (!drumvesta->bezi()) return true;
      nastroj({"/usr/bin/xdotool", "windowfocus", "--sync", okno, "key", "ctrl+a", "key", "ctrl+c"}, displej);
      text = nastroj({"/usr/bin/xclip", "-o", "-selection", "clipboard"}, displej).vystup;
      for (const auto& c : casti)
        if (!text.contains(c)) return false;
      return true;
    }) && drumvesta->bezi();
  }

  // A read-only file system of its own at `priecinok`; false (with the reason) when refused here.
  bool pripoj_len_na_citanie(const fs::path& priecinok, std::string& dovod) {
    fs::create_directories(priecinok);
    if (::mount("tmpfs", priecinok.c_str(), "tmpfs", MS_RDONLY, "size=1m") != 0) {
      dovod = std::strerror(errno);
      return false;
    }
    pripojene_ = priecinok;
    return true;
  }

  std::string displej, okno;
  std::unique_ptr<Proces> drumvesta;

 private:
  fs::path pripojene_;
};

TEST_F(PriecinokOkna, RuryVPriecinkuNezdrziaOkno) {
  fs::create_directories(data / "sablony");
  for (const fs::path& rura : {data / "nastavenia.json", data / "sablony" / "zla.json"})
    ASSERT_EQ(::mkfifo(rura.c_str(), 0666), 0) << std::strerror(errno);

  ASSERT_NO_FATAL_FAILURE(spusti());
  // Ready: the design view is drawn (no template could be read, so it asks for a new one), and
  // both notices name their FIFO. The template notice goes after 7 s, so the text is read at once.
  std::string text;
  const bool pripravena = pockaj_na_text({"nastavenia.json nie je obyčajný súbor", "zla.json"}, text) &&
                          (text.contains("Create a new template") || text.contains("Vytvorte novú šablónu"));
  EXPECT_TRUE(pripravena) << "page text: " << text << "\n" << chyby();

  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
  // Nothing replaced them: settings that could not be set aside are not saved in this run.
  EXPECT_TRUE(fs::is_fifo(data / "nastavenia.json"));
  EXPECT_TRUE(fs::is_fifo(data / "sablony" / "zla.json"));
  EXPECT_FALSE(fs::exists(data / "nastavenia.poskodene.json"));
}

// How the installed copy's data folder is kept from being written, as root too, and the reason
// the system gives.
struct Zablokovanie {
  const char* nazov;
  bool pripojit;  // a read-only file system at the XDG data folder; else a file where BELMIK goes
  const char* dovod;
};

void PrintTo(const Zablokovanie& z, std::ostream* os) { *os << z.nazov; }

class NezapisovatelnyPriecinok : public PriecinokOkna, public ::testing::WithParamInterface<Zablokovanie> {};

TEST_P(NezapisovatelnyPriecinok, OznamMenujeObaPriecinky) {
  const auto& p = GetParam();
  const fs::path xdg = koren / "domov" / "data";  // XDG_DATA_HOME of the window tests
  if (p.pripojit) {
    std::string dovod;
    if (!pripoj_len_na_citanie(xdg, dovod)) GTEST_SKIP() << "a tmpfs cannot be mounted here: " << dovod;
  } else {
    fs::create_directories(xdg);
    std::ofstream(xdg / "BELMIK") << "subor";
  }
  // An installed copy; its update checks go to a closed loopback port.
  std::ofstream(koren / "program" / "uninstall.exe") << "";
  std::ofstream(koren / "program" / "aktualizacie.json") << R"({"adresa": "https://127.0.0.1:9/aktualizacia"})";

  ASSERT_NO_FATAL_FAILURE(spusti());
  const std::string preskoceny = (xdg / "BELMIK" / "Tabrino").string();
  std::string text;
  EXPECT_TRUE(pockaj_na_text({preskoceny, p.dovod, data.string()}, text)) << "page text: " << text << "\n" << chyby();
  // The window works in the folder beside the program, and the notice stays.
  EXPECT_TRUE(pockaj(30s, [&] { return fs::exists(data / "nastavenia.json"); })) << chyby();
  EXPECT_TRUE(pockaj_na_text({preskoceny, p.dovod}, text, 30s)) << "page text: " << text;

  EXPECT_EQ(zatvor(*drumvesta, displej, okno), 0) << chyby();
  EXPECT_FALSE(fs::exists(xdg / "BELMIK" / "Tabrino"));
}

// No folder of the rule can be written, as root too: a file stands where the folder beside the
// program must go, and the XDG one is a link to a disk that is not there. The window comes up all
// the same and says that no folder can be written (naming both with the system's reason) and that
// nothing is saved; its save state says it cannot save, each of the first run's failed saves names
// its file; closing asks, and nothing was written anywhere.
TEST_F(PriecinokOkna, ZiadnyPriecinokSaNedaZapisat) {
  const fs::path xdg = koren / "domov" / "data";  // XDG_DATA_HOME of the window tests
  fs::create_directories(xdg);
  std::ofstream(data) << "subor";
  fs::create_symlink(koren / "odpojeny-disk" / "Tabrino", xdg / "Tabrino");
  const std::string pouzity = (xdg / "Tabrino").string();

  ASSERT_NO_FATAL_FAILURE(spusti());
  const std::string oznam = "No data folder can be written: " + data.string() + " (Not a directory (os error 20)); " +
                            pouzity + " (File exists (os error 17)). Templates and settings are therefore not saved until " +
                            pouzity + " can be written.";
  std::string text;
  // A save names its file, and the folder that cannot be made with what stands at its name.
  const std::string prekazka = ": Priečinok „" + pouzity + "“ sa nedá vytvoriť: stojí tam odkaz, ktorý nikam nevedie";
  EXPECT_TRUE(pockaj_na_text({oznam, "Cannot save", pouzity + "/nastavenia.json" + prekazka, pouzity + "/sablony/"},
                             text))
      << "page text: " << text << "\n" << chyby();
  EXPECT_FALSE(text.contains("for now")) << text;
  EXPECT_FALSE(text.contains("Saving")) << text;

  // Closing tries once more and asks; the user discards what could not be written.
  ASSERT_TRUE(zatvor_okno(displej, std::stoul(okno)));
  EXPECT_TRUE(pockaj_na_text({"Close and discard the changes"}, text, 30s)) << "page text: " << text;
  klavesy(displej, okno, {"Tab", "space"});
  EXPECT_EQ(drumvesta->pockaj_na_koniec(30s), 0) << chyby();
  EXPECT_EQ(precitaj(data), "subor");
  EXPECT_TRUE(fs::is_symlink(xdg / "Tabrino"));
  EXPECT_FALSE(fs::exists(koren / "odpojeny-disk"));
}

const Zablokovanie ZABLOKOVANIA[] = {
    {.nazov = "subor_namiesto_priecinka", .pripojit = false, .dovod = "Not a directory (os error 20)"},
    {.nazov = "len_na_citanie", .pripojit = true, .dovod = "Read-only file system (os error 30)"},
};

INSTANTIATE_TEST_SUITE_P(Pripady, NezapisovatelnyPriecinok, ::testing::ValuesIn(ZABLOKOVANIA),
                         [](const auto& info) { return std::string(info.param.nazov); });

}  // namespace
