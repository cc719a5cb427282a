/*
 * Tests for vytlac_surovo and vytlac_surovo_zo_suboru, run against FalosneTlaciarne, which records
 * each call it gets as a line in zaznam, keeps the bytes written in surove, and fails a step when
 * that step's name is a key in zlyhania. On the raw path the steps run in this order: otvor,
 * zacni_surovu, zapis, dokonci. After them comes a look at the job states ("stavy … od 1
 * skoncene"), unless a Prevzatie callback is given, in which case the job id goes to it.
 * vytlac_obrazy is run beside the raw path to show that the driver path gives the same outcomes.
 * Error texts are compared word for word.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "lib/subory_os.h"

#include "tlac/falosne_tlaciarne.h"
#include "tlac/tlac.h"

namespace {

// Eight bytes, so the error texts below read "z 8 bajtov"; the 0x00 and 0xFF bytes check that
// binary data reaches surove unchanged.
const std::vector<std::uint8_t> DATA = {'^', 'X', 'A', 0x00, 0xFF, '^', 'X', 'Z'};

TEST(VytlacSurovo, CelyBufferJednymZapisom) {
  FalosneTlaciarne t;
  auto r = vytlac_surovo(t, "surova", "Tabrino – RAW skúška", DATA);
  ASSERT_TRUE(r) << r.error();
  // The result is the number of bytes the spooler accepted.
  EXPECT_EQ(*r, DATA.size());
  EXPECT_EQ(t.surove, DATA);
  EXPECT_EQ(t.zaznam, (std::vector<std::string>{"otvor surova", "zacni_surovu Tabrino – RAW skúška", "zapis", "dokonci",
                                                  "stavy surova od 1 skoncene"}));
  EXPECT_EQ(t.papiere.at(0), std::nullopt);
}

TEST(VytlacSurovo, PrazdnyBufferJeTiezUloha) {
  FalosneTlaciarne t;
  auto r = vytlac_surovo(t, "surova", "Drumvesta", {});
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 0u);
  // An empty buffer still makes a job: all five entries appear, the same as for the full buffer.
  EXPECT_EQ(t.zaznam.size(), 5u);
}

TEST(VytlacSurovo, KazdyKrokMozeZlyhatSoSvojimTextom) {
  struct Pripad {
    const char* krok;
    FalosneTlaciarne::Zlyhanie zlyhanie;
    std::string chyba;
    std::vector<std::string> zaznam;
  };
  // Each row names the step that fails and the record it leaves. A failed step is recorded without
  // its argument, and nothing after it runs, except that a failed zapis is still followed by
  // dokonci. Failing from zapis on reports 0 of the 8 bytes.
  const Pripad pripady[] = {
      {"otvor", {.kod = 1030}, "Tlačiareň „surova“ sa nedá otvoriť (chyba 1030)", {"otvor"}},
      {"zacni_surovu", {.kod = 1286, .dovod = "Destination \"surova\" is not accepting jobs."},
       "RAW tlač sa nedala začať (chyba 1286: Destination \"surova\" is not accepting jobs.)",
       {"otvor surova", "zacni_surovu"}},
      {"zapis", {.kod = 1280}, "Tlačiareň prijala 0 z 8 bajtov (chyba 1280)",
       {"otvor surova", "zacni_surovu Drumvesta", "zapis", "dokonci"}},
      // The job's queue went away while the bytes were on their way.
      {"zapis",
       {.kod = 1030, .dovod = "The printer or class does not exist.", .prerusenie = Prerusenie::fronta_zmizla},
       "Tlačiareň prijala 0 z 8 bajtov (chyba 1030: fronta už neexistuje – The printer or class does not exist.)",
       {"otvor surova", "zacni_surovu Drumvesta", "zapis", "dokonci"}},
      {"dokonci", {.kod = 1024}, "Tlačiareň úlohu odmietla (chyba 1024)",
       {"otvor surova", "zacni_surovu Drumvesta", "zapis", "dokonci"}},
  };
  for (const auto& p : pripady) {
    // A new fake for each case, so one case's record and failures do not carry into the next.
    FalosneTlaciarne t;
    t.zlyhania[p.krok] = p.zlyhanie;
    auto r = vytlac_surovo(t, "surova", "Drumvesta", DATA);
    ASSERT_FALSE(r) << p.krok;
    EXPECT_EQ(r.error(), p.chyba) << p.krok;
    EXPECT_EQ(t.zaznam, p.zaznam) << p.krok;
  }
}

// A job the spooler took whole may still be cancelled before it prints; a
// look at it once it is closed says so, on both paths alike. Handed to a
// caller that follows it, the job is not looked at here.
TEST(VytlacSurovo, UlohaZrusenaPoDokonceniJeChyba) {
  struct Pripad {
    const char* popis;
    std::optional<StavUlohy> stav;  // none: the spooler knows the job no more
    std::optional<KodSpoolera> chyba;
    std::string vysledok;
  };
  // Only a cancelled or aborted job turns a success into error 1288. A queue that has vanished at
  // the state lookup is reported, while a purged job or a lookup with no answer (1282) still
  // counts as printed.
  const Pripad pripady[] = {
      {"waiting", StavUlohy::caka, std::nullopt, "OK"},
      {"printed", StavUlohy::vytlacena, std::nullopt, "OK"},
      {"cancelled", StavUlohy::zrusena, std::nullopt, "Tlačiareň úlohu nevytlačí (chyba 1288: úlohu v spooleri zrušili)"},
      {"aborted", StavUlohy::prerusena, std::nullopt, "Tlačiareň úlohu nevytlačí (chyba 1288: spooler úlohu prerušil)"},
      {"queue deleted", StavUlohy::caka,
       KodSpoolera{.kod = 1030, .dovod = "The printer or class does not exist.", .prerusenie = Prerusenie::fronta_zmizla},
       "Tlačiareň úlohu odmietla (chyba 1030: fronta už neexistuje – The printer or class does not exist.)"},
      // Finished and purged looks the same; CUPS keeps a cancelled job's record.
      {"purged", std::nullopt, std::nullopt, "OK"},
      {"no answer", StavUlohy::caka, KodSpoolera{.kod = 1282, .dovod = "Bad file descriptor"}, "OK"},
  };
  // With a state given, the fake reports it; without one, job 1 is listed as gone.
  const auto nastav = [](FalosneTlaciarne& t, const Pripad& p) {
    if (p.stav) t.stavUloh = *p.stav;
    else t.zmizle = {1};
    t.chybaStavov = p.chyba;
  };
  for (const auto& p : pripady) {
    FalosneTlaciarne surova;
    nastav(surova, p);
    auto r = vytlac_surovo(surova, "surova", "Drumvesta", DATA);
    EXPECT_EQ(r ? "OK" : r.error(), p.vysledok) << p.popis;
    // The state lookup runs on the raw path whatever its outcome.
    EXPECT_EQ(surova.zaznam.back(), "stavy surova od 1 skoncene") << p.popis;

    FalosneTlaciarne ovladac;
    nastav(ovladac, p);
    PoziadavkaObraz obraz;
    obraz.tlaciaren = "Zebra";
    obraz.sirkaMm = obraz.vyskaMm = 10;
    // One page of 8×1 px with a count of 2.
    obraz.strany.push_back({.sirkaPx = 8, .vyskaPx = 1, .dataB64 = "/w==", .pocet = 2});
    auto o = vytlac_obrazy(ovladac, obraz);
    EXPECT_EQ(o ? "OK" : o.error(), p.vysledok) << p.popis << " (driver)";

    // Followed by the caller: its id goes there, and nothing is asked here.
    FalosneTlaciarne sledovana;
    nastav(sledovana, p);
    std::vector<int> prevzate;
    // cela is true here because the whole job was taken; the id heard is the job's id, 1.
    auto s = vytlac_surovo(sledovana, "surova", "Drumvesta", DATA, [&](int id, bool cela) {
      EXPECT_TRUE(cela);
      prevzate.push_back(id);
    });
    EXPECT_TRUE(s) << p.popis;
    EXPECT_EQ(prevzate, std::vector<int>{1}) << p.popis;
    // Once a caller takes the job, no state lookup appears in the record.
    EXPECT_EQ(std::count(sledovana.zaznam.begin(), sledovana.zaznam.end(), "stavy surova od 1 skoncene"), 0) << p.popis;
  }
}

// A job whose print failed after the server may have made it (the connection
// went before its cancel was confirmed) is handed to the caller as not taken
// whole, on both paths and from every step, so its rows are not called unsent.
TEST(VytlacSurovo, ZlyhanaUlohaKtoraMozeOstatIdeVolajucemu) {
  using Z = FalosneTlaciarne::Zlyhanie;
  // A lost connection (1282). nejasna(id) is the same failure marked with a job id that may still
  // exist on the server.
  const Z stratena{.kod = 1282, .dovod = "spojenie so serverom /s sa prerušilo"};
  const auto nejasna = [&](int id) {
    Z z = stratena;
    z.nejasna_uloha = id;
    return z;
  };
  struct Pripad {
    const char* popis;
    std::map<std::string, Z> zlyhania;  // on the raw path; "zacni_surovu" is "zacni" and "zapis" "posli_stranu" on the driver's
    std::vector<std::pair<int, bool>> pocute;
  };
  // The callback hears {id, false} only when the job may exist after a failure. It hears nothing
  // when the start was refused or the cancel was confirmed, and {1, true} when the job was taken
  // whole.
  const Pripad pripady[] = {
      {"job asked for, no answer", {{"zacni_surovu", nejasna(0)}}, {{0, false}}},
      {"document cut, cancel unconfirmed", {{"zapis", stratena}, {"dokonci", nejasna(1)}}, {{1, false}}},
      {"end without answer", {{"dokonci", nejasna(1)}}, {{1, false}}},
      {"refused at its start", {{"zacni_surovu", stratena}}, {}},
      {"document cut, cancel confirmed", {{"zapis", stratena}, {"dokonci", stratena}}, {}},
      {"taken whole", {}, {{1, true}}},
  };
  for (const auto& p : pripady) {
    // The same failures are put through three paths: a buffer, a pipe read as a file, and the
    // driver.
    for (const std::string cesta : {"raw", "file", "driver"}) {
      SCOPED_TRACE(std::string(p.popis) + " (" + cesta + ")");
      const bool ovladac = cesta == "driver";
      FalosneTlaciarne t;
      for (const auto& [krok, z] : p.zlyhania)
        t.zlyhania[!ovladac ? krok : krok == "zacni_surovu" ? "zacni" : krok == "zapis" ? "posli_stranu" : krok] = z;
      std::vector<std::pair<int, bool>> pocute;
      const Prevzatie prevzata = [&](int id, bool cela) { pocute.emplace_back(id, cela); };
      // The call succeeds exactly when no step was told to fail.
      Vysledok<std::uint32_t> r = 0u;
      if (ovladac) {
        PoziadavkaObraz obraz;
        obraz.tlaciaren = "Zebra";
        obraz.sirkaMm = obraz.vyskaMm = 10;
        obraz.strany.push_back({.sirkaPx = 8, .vyskaPx = 1, .dataB64 = "/w==", .pocet = 1});
        r = vytlac_obrazy(t, obraz, prevzata);
      } else if (cesta == "file") {
        int rura[2];
        ASSERT_EQ(::pipe(rura), 0);
        // The pipe's buffer holds all 8 bytes, and closing the write end lets the reader see end
        // of file.
        ASSERT_TRUE(zapis_vsetko(rura[1], std::string(DATA.begin(), DATA.end())));
        ::close(rura[1]);
        r = vytlac_surovo_zo_suboru(t, "surova", "Drumvesta", rura[0], UINT32_MAX, prevzata);
        ::close(rura[0]);
      } else {
        r = vytlac_surovo(t, "surova", "Drumvesta", DATA, prevzata);
      }
      EXPECT_EQ(r.has_value(), p.zlyhania.empty());
      EXPECT_EQ(pocute, p.pocute);
    }
  }
}

TEST(VytlacSurovo, CiastocnyZapisJeChyba) {
  FalosneTlaciarne t;
  // The fake accepts at most 512 bytes, so only half of the buffer gets through. Code 0 shows that
  // there is no spooler code for a short write.
  t.zapisatNajviac = 512;
  const std::vector<std::uint8_t> data(1024, 'x');
  auto r = vytlac_surovo(t, "surova", "Drumvesta", data);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Tlačiareň prijala 512 z 1024 bajtov (chyba 0)");
}

TEST(VytlacSurovo, PrazdneMenoSaPosuvaBezZmeny) {
  FalosneTlaciarne t;
  t.zlyhania["otvor"] = {1, 1030};
  // The empty name is passed into the message as it is, between empty quotes.
  auto r = vytlac_surovo(t, "", "Drumvesta", DATA);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Tlačiareň „“ sa nedá otvoriť (chyba 1030)");
}

// A file goes to the spooler in chunks as it is read, after its size was
// checked; a pipe has no size and is checked as it is read.
TEST(VytlacSurovoZoSuboru, VelkostPredTlacouAKusyPriNej) {
  // The process id in the folder name keeps concurrent runs apart.
  const std::string priecinok = ::testing::TempDir() + "drumvesta-surovo-" + std::to_string(::getpid());
  std::filesystem::create_directories(priecinok);
  const auto subor = [&](const std::string& meno, std::size_t dlzka) {
    std::string obsah(dlzka, '\0');
    // Each byte is i*7 cut to a char, so the content varies along the file and chunks sent out of
    // order would show up.
    for (std::size_t i = 0; i < dlzka; ++i) obsah[i] = static_cast<char>(i * 7);
    std::ofstream(priecinok + "/" + meno, std::ios::binary) << obsah;
    return obsah;
  };
  // 200000 bytes are sent in four writes and the 100000-byte pipe in two, so each chunk holds
  // between 50000 and 66666 bytes.
  const std::string velky = subor("velky.zpl", 200000), maly = subor("maly.zpl", 10);
  subor("prazdny.zpl", 0);
  struct Pripad {
    const char* popis;
    std::string subor;  // in the folder; "|n": a pipe carrying n bytes
    std::uint64_t najviac;
    std::string vysledok;
    std::vector<std::string> zaznam;
  };
  // For files, a size over the cap, an empty file or a folder fails before otvor, leaving an empty
  // record. A pipe over its cap is found only while it is read, after a write, and the job is then
  // cancelled with "zrus". An empty pipe is still caught before the printer is opened.
  const Pripad pripady[] = {
      {"velky subor po kusoch", "velky.zpl", UINT32_MAX, "OK 200000", {"otvor Z", "zacni_surovu R", "zapis", "zapis",
                                                                      "zapis", "zapis", "dokonci", "stavy Z od 1 skoncene"}},
      {"presne na hranici", "maly.zpl", 10, "OK 10", {"otvor Z", "zacni_surovu R", "zapis", "dokonci", "stavy Z od 1 skoncene"}},
      {"nad hranicou pred tlacou", "maly.zpl", 9, "CHYBA: RAW súbor je väčší ako 9 bajtov", {}},
      {"prazdny", "prazdny.zpl", UINT32_MAX, "CHYBA: RAW súbor je prázdny, tlačiť nie je čo", {}},
      {"priecinok", "", UINT32_MAX, "CHYBA: Is a directory (os error 21)", {}},
      {"rura v hranici", "|100000", 100000, "OK 100000",
       {"otvor Z", "zacni_surovu R", "zapis", "zapis", "dokonci", "stavy Z od 1 skoncene"}},
      {"rura nad hranicou sa zrusi", "|100001", 100000, "CHYBA: RAW súbor je väčší ako 100000 bajtov",
       {"otvor Z", "zacni_surovu R", "zapis", "zrus"}},
      {"prazdna rura", "|0", 100, "CHYBA: RAW súbor je prázdny, tlačiť nie je čo", {}},
  };
  for (const auto& p : pripady) {
    FalosneTlaciarne t;
    int fd;
    std::thread pisatel;
    if (p.subor.starts_with('|')) {
      int rura[2];
      ASSERT_EQ(::pipe(rura), 0);
      fd = rura[0];
      // The writer runs in its own thread, since more bytes than the pipe's buffer holds would
      // block it until the reader drains them.
      pisatel = std::thread([w = rura[1], n = std::stoul(p.subor.substr(1))] {
        const std::string data(n, 'x');
        (void)zapis_vsetko(w, data);
        ::close(w);
      });
    } else {
      // An empty name opens the folder itself, and reading it gives EISDIR (21).
      fd = ::open((priecinok + "/" + p.subor).c_str(), O_RDONLY);
      ASSERT_GE(fd, 0) << p.popis;
    }
    auto r = vytlac_surovo_zo_suboru(t, "Z", "R", fd, p.najviac);
    ::close(fd);  // a writer still blocked on the pipe ends with EPIPE
    if (pisatel.joinable()) pisatel.join();
    EXPECT_EQ(r ? "OK " + std::to_string(*r) : "CHYBA: " + r.error(), p.vysledok) << p.popis;
    EXPECT_EQ(t.zaznam, p.zaznam) << p.popis;
    const std::string poslane(t.surove.begin(), t.surove.end());
    // Only the successful file cases compare the bytes sent with the file's content.
    if (r && p.subor == "velky.zpl") {
      EXPECT_TRUE(poslane == velky);
    }
    if (r && p.subor == "maly.zpl") {
      EXPECT_TRUE(poslane == maly);
    }
  }
  // Removes the run's folder with its test files.
  std::filesystem::remove_all(priecinok);
}

}  // namespace
