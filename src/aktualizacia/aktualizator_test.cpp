/*
 * Tests the updater end to end against FalosnyServer, a table of addresses and answers that
 * records each request and its limits, with packages signed by keys PodpisyTestu makes for the
 * suite. The fixture builds an Aktualizator for version 0.2.1 of this build's target. vydaj
 * publishes a manifest at the filled-in endpoint and the package at one address.
 * skontroluj_a_stiahni runs the check and then the download and reduces the outcome to one string,
 * so each table case compares a single text. Separate suites test the ELF check and
 * nainstaluj_program, the latter in a fresh folder under /tmp.
 */
#include "aktualizacia/aktualizator.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "aktualizacia/falosny_server.h"
#include "aktualizacia/podpisy_testu.h"

namespace fs = std::filesystem;

namespace {

// DOTAZ is this endpoint with its placeholders filled in for linux, x86_64 and 0.2.1, and it is
// the address under which the fake server must hold the manifest.
constexpr const char* KONCOVY_BOD = "https://akt.test/tabrino/aktualizacia?ciel={{target}}-{{arch}}&verzia={{current_version}}";
constexpr const char* DOTAZ = "https://akt.test/tabrino/aktualizacia?ciel=linux-x86_64&verzia=0.2.1";
constexpr const char* BALIK = "https://akt.test/balik";

std::string precitaj(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A real program for this machine, as a package's bytes.
const std::string& program_tohto_stroja() {
  // Read once and kept for the whole run; every package case needs /bin/true to exist and be a
  // native executable, since the download also checks the package's kind.
  static const std::string bajty = precitaj("/bin/true");
  return bajty;
}

std::string manifest(const std::string& verzia, const std::string& ciel, std::uint64_t velkost,
                     const std::string& podpis, const std::string& adresa = BALIK) {
  return nlohmann::json{{"verzia", verzia}, {"ciel", ciel}, {"adresa", adresa}, {"velkost", velkost}, {"podpis", podpis}}
      .dump();
}

class Aktualizator_ : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The keys are shared by every test of the suite; iny is a second key for the wrong-key case.
    podpisy = new PodpisyTestu;
    kluc = podpisy->novy_kluc("kluc");
    iny = podpisy->novy_kluc("iny");
  }
  static void TearDownTestSuite() { delete podpisy; }

  // Each call builds a new updater over the same server, so it sees whatever answers were set
  // before the call.
  Aktualizator aktualizator() {
    auto a = Aktualizator::vytvor({.adresy = {KONCOVY_BOD}, .verejny_kluc = kluc.verejny_base64, .rezim_instalacie = ""},
                                  ciel_tohto_programu("0.2.1"), server.ziskaj());
    EXPECT_TRUE(a) << a.error();
    return *std::move(a);
  }

  // Publishes a release: its manifest at the endpoint, its package at BALIK.
  void vydaj(const std::string& verzia, const std::string& ciel, const std::string& balik, const std::string& podpis) {
    // The manifest announces exactly the package's size, which becomes the package request's byte
    // cap; the size cases alter the body only after this.
    server.odpovede[DOTAZ] = OdpovedHttps{200, manifest(verzia, ciel, balik.size(), podpis)};
    server.odpovede[BALIK] = OdpovedHttps{200, balik};
  }

  std::string podpis(const std::string& data, const std::string& verzia, const std::string& ciel = "linux-x86_64",
                     const PodpisyTestu::Kluc* k = nullptr) {
    // The trusted comment names version and target in the form over() compares with the manifest,
    // e.g. "drumvesta verzia=0.3.0 ciel=linux-x86_64".
    return podpisy->podpis(k ? *k : kluc, data, "drumvesta verzia=" + verzia + " ciel=" + ciel);
  }

  // The check, then the download: "none", the version, or the first error text.
  std::string skontroluj_a_stiahni() {
    auto a = aktualizator();
    auto v = a.skontroluj();
    // A failed check ends here, so a manifest error is never followed by a package request.
    if (!v) return v.error();
    if (!*v) return "none";
    auto b = a.stiahni(**v);
    return b ? (*v)->verzia : b.error();
  }

  static inline PodpisyTestu* podpisy;
  static inline PodpisyTestu::Kluc kluc, iny;
  FalosnyServer server;
};

TEST_F(Aktualizator_, AdresaSDoplnenymDotazom) {
  EXPECT_EQ(vypln_adresu(KONCOVY_BOD, ciel_tohto_programu("0.2.1")), DOTAZ);
  // Every occurrence of a placeholder is replaced, and the version is percent-encoded: "+" becomes
  // %2B and the space %20.
  EXPECT_EQ(vypln_adresu("https://x/?v={{current_version}}&v2={{current_version}}", ciel_tohto_programu("1.0.0-rc.1+a b")),
            "https://x/?v=1.0.0-rc.1%2Ba%20b&v2=1.0.0-rc.1%2Ba%20b");
}

TEST_F(Aktualizator_, VytvorenieOdmietneHttpAZlyKluc) {
  struct Pripad {
    NastaveniaAktualizacii n;
    std::string chyba;
  };
  const Pripad PRIPADY[] = {
      {{.adresy = {"http://akt.test/x"}, .verejny_kluc = kluc.verejny_base64, .rezim_instalacie = ""},
       "The update endpoint must use HTTPS: http://akt.test/x"},
      {{.adresy = {}, .verejny_kluc = kluc.verejny_base64, .rezim_instalacie = ""}, "No update endpoint is configured"},
      {{.adresy = {KONCOVY_BOD}, .verejny_kluc = "QUJD", .rezim_instalacie = ""}, "Invalid public key: wrong length"},
  };
  for (const auto& p : PRIPADY) {
    auto a = Aktualizator::vytvor(p.n, ciel_tohto_programu("0.2.1"), server.ziskaj());
    EXPECT_EQ(a ? "built" : a.error(), p.chyba);
  }
  // All three fail before any request is made.
  EXPECT_EQ(server.pocet(), 0u);
}

// What the endpoint answers, and what the check and download make of it.
TEST_F(Aktualizator_, KontrolaAStiahnutie) {
  const std::string& elf = program_tohto_stroja();
  const std::string zmeneny = [&] {
    std::string z = elf;
    // Flips the lowest bit of one middle byte; the signature is still made over the original
    // bytes, so verification must fail.
    z[z.size() / 2] ^= 1;
    return z;
  }();
  const std::string skript = "#!/bin/sh\necho ahoj\n";
  struct Pripad {
    std::string nazov;
    std::function<void()> priprav;
    std::string ocakavane;
  };
  // Among the cases: a legacy signature (true as the last argument) whose trusted comment lacks
  // the leading word still passes; a prerelease of the running version counts as older, so
  // 0.2.1-rc.1 gives "none"; an address missing from the table answers 404, which is how "balik
  // chyba" fails.
  const std::vector<Pripad> PRIPADY = {
      {"novsia overena", [&] { vydaj("0.3.0", "linux-x86_64", elf, podpis(elf, "0.3.0")); }, "0.3.0"},
      {"legacy podpis", [&] { vydaj("0.2.2", "linux-x86_64", elf, podpisy->podpis(kluc, elf, "verzia=0.2.2 ciel=linux-x86_64", true)); }, "0.2.2"},
      {"ziadne vydanie (204)", [&] { server.odpovede[DOTAZ] = OdpovedHttps{204, ""}; }, "none"},
      {"rovnaka verzia", [&] { vydaj("0.2.1", "linux-x86_64", elf, podpis(elf, "0.2.1")); }, "none"},
      {"starsia verzia", [&] { vydaj("0.2.0", "linux-x86_64", elf, podpis(elf, "0.2.0")); }, "none"},
      {"predbezna tej istej", [&] { vydaj("0.2.1-rc.1", "linux-x86_64", elf, podpis(elf, "0.2.1-rc.1")); }, "none"},
      {"chyba servera", [&] { server.odpovede[DOTAZ] = OdpovedHttps{500, "oops"}; }, "Download request failed with status: 500"},
      {"balik chyba", [&] { vydaj("0.3.0", "linux-x86_64", elf, podpis(elf, "0.3.0")); server.odpovede.erase(BALIK); },
       "Download request failed with status: 404"},
      {"offline", [&] { server.odpovede[DOTAZ] = chyba("Could not connect to server"); }, "Could not connect to server"},
      {"zly manifest", [&] { server.odpovede[DOTAZ] = OdpovedHttps{200, "{\"verzia\":1}"}; },
       "The update manifest is invalid: `verzia` must be a string"},
      {"balik cez http", [&] {
         // The plain-HTTP package address makes the manifest invalid on its own, so the size 1 and
         // the signature "p" are never checked.
         server.odpovede[DOTAZ] = OdpovedHttps{200, manifest("0.3.0", "linux-x86_64", 1, "p", "http://akt.test/b")}; },
       "The update manifest is invalid: the package address is not HTTPS: http://akt.test/b"},
      {"iny ciel v manifeste", [&] { vydaj("0.3.0", "windows-x86_64", elf, podpis(elf, "0.3.0", "windows-x86_64")); },
       "The release is for another target: windows-x86_64"},
      {"iny kluc", [&] { vydaj("0.3.0", "linux-x86_64", elf, podpis(elf, "0.3.0", "linux-x86_64", &iny)); },
       std::string(INY_KLUC)},
      {"zmeneny balik", [&] { vydaj("0.3.0", "linux-x86_64", zmeneny, podpis(elf, "0.3.0")); }, std::string(ZLY_PODPIS)},
      {"navrat starsieho baliku", [&] { vydaj("0.3.0", "linux-x86_64", elf, podpis(elf, "0.1.0")); },
       "The signed release (version 0.1.0, target linux-x86_64) does not match the manifest (version 0.3.0, target linux-x86_64)"},
      {"balik pre iny ciel", [&] { vydaj("0.3.0", "linux-x86_64", elf, podpis(elf, "0.3.0", "linux-aarch64")); },
       "The signed release (version 0.3.0, target linux-aarch64) does not match the manifest (version 0.3.0, target linux-x86_64)"},
      {"podpis bez verzie", [&] { vydaj("0.3.0", "linux-x86_64", elf, podpisy->podpis(kluc, elf, "timestamp:1 file:x")); },
       "The signature's trusted comment does not name the release's version and target"},
      {"nie je program", [&] { vydaj("0.3.0", "linux-x86_64", skript, podpis(skript, "0.3.0")); },
       "The update package is not a program for this computer"},
      {"vacsi nez ohlaseny", [&] {
         // The body now exceeds the announced size, which is its byte cap, so the fake server
         // fails it as the real client would, with the text for elf.size().
         vydaj("0.3.0", "linux-x86_64", elf, podpis(elf, "0.3.0"));
         server.odpovede[BALIK]->telo += "navyse"; },
       text_prilis_velke(elf.size())},
      {"mensi nez ohlaseny", [&] {
         // One byte short stays under the cap and is delivered; the download then compares the
         // received length with the announced one.
         vydaj("0.3.0", "linux-x86_64", elf, podpis(elf, "0.3.0"));
         server.odpovede[BALIK]->telo.pop_back(); },
       "The downloaded package has " + std::to_string(elf.size() - 1) + " bytes, the release announces " +
           std::to_string(elf.size())},
  };
  for (const auto& p : PRIPADY) {
    // Each case starts from an empty table, so a package left by an earlier case cannot answer;
    // the recorded requests keep accumulating.
    server.odpovede.clear();
    p.priprav();
    EXPECT_EQ(skontroluj_a_stiahni(), p.ocakavane) << p.nazov;
  }
}

// Each request carries its caps: the manifest's size and fixed time, the
// package's announced size and the time that size takes at the slowest rate.
TEST_F(Aktualizator_, HranicePoziadaviek) {
  const std::string& elf = program_tohto_stroja();
  vydaj("0.3.0", "linux-x86_64", elf, podpis(elf, "0.3.0"));
  ASSERT_EQ(skontroluj_a_stiahni(), "0.3.0");
  // Exactly two requests: the manifest first, then the package.
  ASSERT_EQ(server.hranice.size(), 2u);
  EXPECT_EQ(server.hranice[0].najviac_bajtov, NAJVIAC_MANIFEST);
  EXPECT_EQ(server.hranice[0].cas, std::chrono::seconds(60));
  EXPECT_EQ(server.hranice[1].najviac_bajtov, elf.size());
  // The package's time is the connection time plus the announced size at 32768 bytes per second,
  // rounded up.
  EXPECT_EQ(server.hranice[1].cas, std::chrono::seconds(60 + (elf.size() + 32767) / 32768));

  const struct {
    std::uint64_t velkost;
    long sekund;
  } pripady[] = {
      {0, 60}, {1, 61}, {32768, 61}, {32769, 62}, {NAJVIAC_BALIK, 60 + 8192},
  };
  // With the defaults: 0 bytes gives 60 seconds, 1 byte 61, 32768 still 61, 32769 gives 62, and
  // the 256 MiB cap 60 + 8192.
  for (const auto& p : pripady) EXPECT_EQ(CasyAktualizacie{}.balika(p.velkost).count(), p.sekund) << p.velkost;
  // 3 seconds to connect plus 2001 bytes at 1000 per second, rounded up to 3, gives 6; the
  // manifest's 5 plays no part.
  EXPECT_EQ((CasyAktualizacie{.manifest = std::chrono::seconds(5), .pripojenie = std::chrono::seconds(3),
                              .najmensia_rychlost = 1000}
                 .balika(2001)
                 .count()),
            6);
}

// A release announcing more than the cap is refused before its package is asked for.
TEST_F(Aktualizator_, PrilisVelkyBalikOdmietnutyPredStiahnutim) {
  // Announces one byte over NAJVIAC_BALIK; the request list below shows only the manifest was
  // asked for.
  server.odpovede[DOTAZ] = OdpovedHttps{200, manifest("0.3.0", "linux-x86_64", NAJVIAC_BALIK + 1, "p")};
  EXPECT_EQ(skontroluj_a_stiahni(), text_prilis_velke(NAJVIAC_BALIK));
  EXPECT_EQ(server.ziadosti, std::vector<std::string>{DOTAZ});
}

TEST(ProgramPreStroj, LenElfTohtoStroja) {
  const std::string& elf = program_tohto_stroja();
  auto zmen = [&](std::size_t kde, std::string bajty) {
    std::string z = elf;
    z.replace(kde, bajty.size(), bajty);
    return z;
  };
  // Whichever of x86-64 and AArch64 this build is not, so the changed header names a real but
  // foreign machine.
  const Elf64_Half iny_stroj = ciel_tohto_programu("0.0.0").stroj == EM_X86_64 ? EM_AARCH64 : EM_X86_64;
  const Elf64_Half relokovatelny = ET_REL;
  struct Pripad {
    std::string nazov, bajty;
    bool ocakavane;
  };
  // Each case changes the real program in one place: e_machine written in this machine's byte
  // order, the class byte set to 32-bit, e_type set to a relocatable object. Then come a header
  // cut to 20 bytes, fewer than an Elf64_Ehdr's 64, and a script padded past that size so it is
  // refused by its contents, not its length.
  const Pripad PRIPADY[] = {
      {"tento stroj", elf, true},
      {"iny stroj", zmen(offsetof(Elf64_Ehdr, e_machine), std::string(reinterpret_cast<const char*>(&iny_stroj), 2)), false},
      {"32-bitovy", zmen(EI_CLASS, std::string(1, ELFCLASS32)), false},
      {"objektovy subor", zmen(offsetof(Elf64_Ehdr, e_type), std::string(reinterpret_cast<const char*>(&relokovatelny), 2)), false},
      {"len hlavicka bez konca", elf.substr(0, 20), false},
      {"skript", "#!/bin/sh\n" + std::string(100, ' '), false},
  };
  for (const auto& p : PRIPADY)
    EXPECT_EQ(je_program_pre_stroj(p.bajty, ciel_tohto_programu("0.0.0").stroj), p.ocakavane) << p.nazov;
}

class Instalacia : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array.
    char vzor[] = "/tmp/drumvesta-instalacia-XXXXXX";
    ASSERT_TRUE(::mkdtemp(vzor));
    koren = vzor;
  }
  void TearDown() override {
    // The small tmpfs of the full-disk test is detached first, so remove_all then works on the
    // folder beneath it.
    if (pripojene) ::umount2(koren.c_str(), MNT_DETACH);
    fs::remove_all(koren);
  }
  std::vector<std::string> subory() {
    std::vector<std::string> mena;
    for (const auto& p : fs::directory_iterator(koren)) mena.push_back(p.path().filename());
    std::sort(mena.begin(), mena.end());
    return mena;
  }
  fs::path koren;
  bool pripojene = false;
};

TEST_F(Instalacia, NahradiProgramSJehoPravami) {
  const fs::path program = koren / "drumvesta";
  std::ofstream(program) << "stary";
  // A distinctive mode, so the check below shows the installed file took the old program's
  // permission bits.
  fs::permissions(program, static_cast<fs::perms>(0750), fs::perm_options::replace);
  ASSERT_TRUE(nainstaluj_program("novy program", program));
  EXPECT_EQ(precitaj(program), "novy program");
  EXPECT_EQ(static_cast<unsigned>(fs::status(program).permissions()), 0750u);
  // Only the program remains: no temporary file is left after the rename.
  EXPECT_EQ(subory(), std::vector<std::string>{"drumvesta"});
}

TEST_F(Instalacia, ChybajuciProgramNicNezapise) {
  auto v = nainstaluj_program("x", koren / "nie-je");
  // A missing program fails with the system's text and errno 2, and nothing is left in the folder.
  EXPECT_EQ(v ? "installed" : v.error(), "Aktualizáciu sa nepodarilo nainštalovať: No such file or directory (os error 2)");
  EXPECT_TRUE(subory().empty());
}

// A full file system: the write fails, the old program stays whole and no
// temporary file is left.
TEST_F(Instalacia, PlnyDiskNechaStaryProgram) {
  // Mounting needs privileges the test may lack, and then the test is skipped; 64 KiB of space
  // cannot hold the 256 KiB package below.
  if (::mount("tmpfs", koren.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "mounting a small tmpfs is not allowed here: " << std::strerror(errno);
  pripojene = true;
  const fs::path program = koren / "drumvesta";
  std::ofstream(program) << "stary";
  fs::permissions(program, static_cast<fs::perms>(0755), fs::perm_options::replace);
  auto v = nainstaluj_program(std::string(256 * 1024, 'n'), program);
  EXPECT_EQ(v ? "installed" : v.error(), "Aktualizáciu sa nepodarilo nainštalovať: No space left on device (os error 28)");
  EXPECT_EQ(precitaj(program), "stary");
  EXPECT_EQ(subory(), std::vector<std::string>{"drumvesta"});
}

// A link planted at a temporary name is never followed: the install takes another name.
TEST_F(Instalacia, DocasneMenoNenasledujeOdkaz) {
  const fs::path program = koren / "drumvesta";
  std::ofstream(program) << "stary";
  const fs::path ciel = koren / "ciel-odkazu";
  // Links at the first four names of the form .drumvesta.aktualizacia-<pid>-<n> all point to a
  // file that does not exist; an install that followed one would create that file.
  for (int i = 0; i < 4; ++i)
    fs::create_symlink(ciel, koren / (".drumvesta.aktualizacia-" + std::to_string(::getpid()) + "-" + std::to_string(i)));
  ASSERT_TRUE(nainstaluj_program("novy", program));
  EXPECT_EQ(precitaj(program), "novy");
  // The link target never appears, so no planted name was opened through its link.
  EXPECT_FALSE(fs::exists(ciel));
}

}  // namespace
