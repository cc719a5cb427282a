/*
 * Checks the exact texts of the shared print-error builders: a bare code, the server's words, each
 * reason the spooler stopped a job, a system error, and which heading text_odmietnutej picks.
 */
#include "tlac/chyby_tlace.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(ChybyTlace, KodSoSlovamiServeraADovodomPrerusenia) {
  struct Pripad {
    KodSpoolera kod;
    std::string text;
  };
  // Each case adds one piece: with no words only the code shows, words follow a colon, a stop
  // reason comes before the words after a dash, and zo_systemu swaps the code form for the system
  // message.
  const Pripad pripady[] = {
      {{.kod = 1030}, "Krok (chyba 1030)"},
      {{.kod = 1286, .dovod = "Destination \"Zebra\" is not accepting jobs."},
       "Krok (chyba 1286: Destination \"Zebra\" is not accepting jobs.)"},
      {{.kod = 1288, .dovod = "job-canceled-by-user", .prerusenie = Prerusenie::zrusena},
       "Krok (chyba 1288: úlohu v spooleri zrušili – job-canceled-by-user)"},
      {{.kod = 1288, .prerusenie = Prerusenie::prerusena}, "Krok (chyba 1288: spooler úlohu prerušil)"},
      {{.kod = 1030, .dovod = "The printer or class does not exist.", .prerusenie = Prerusenie::fronta_zmizla},
       "Krok (chyba 1030: fronta už neexistuje – The printer or class does not exist.)"},
      {{.kod = 1286, .prerusenie = Prerusenie::fronta_neprijima}, "Krok (chyba 1286: fronta prestala prijímať úlohy)"},
      {{.kod = 1033, .dovod = "Request Entity Too Large", .prerusenie = Prerusenie::plny_spool},
       "Krok (chyba 1033: spooler nemá pre úlohu miesto – Request Entity Too Large)"},
      {{.kod = ENOSPC, .zo_systemu = true}, "Krok: No space left on device (os error 28)"},
  };
  for (const auto& p : pripady) EXPECT_EQ(s_kodom("Krok", p.kod), p.text);
  EXPECT_EQ(text_neotvorenej("Nikde", {.kod = 1030, .dovod = "The printer or class does not exist."}),
            "Tlačiareň „Nikde“ sa nedá otvoriť (chyba 1030: The printer or class does not exist.)");
  EXPECT_EQ(text_bez_zoznamu({.kod = 1282, .dovod = "server-error-service-unavailable – /run/cups/cups.sock"}),
            "Zoznam tlačiarní sa nedá zistiť (chyba 1282: server-error-service-unavailable – /run/cups/cups.sock)");
  EXPECT_EQ(text_odmietnutej({.kod = 1024, .dovod = "No file in print request."}),
            "Tlačiareň úlohu odmietla (chyba 1024: No file in print request.)");
  // A job cancelled after it was taken whole reads as not going to print, not as refused.
  EXPECT_EQ(text_odmietnutej({.kod = 1288, .prerusenie = Prerusenie::zrusena}),
            "Tlačiareň úlohu nevytlačí (chyba 1288: úlohu v spooleri zrušili)");
  // Code 1282 takes the unreachable-server branch, so the heading says the job was not taken over
  // rather than refused.
  EXPECT_EQ(text_odmietnutej({.kod = 1282, .dovod = "server /run/cups/cups.sock neodpovedal do 10 s"}),
            "Tlačiareň úlohu neprevzala (chyba 1282: server /run/cups/cups.sock neodpovedal do 10 s)");
  // uloha_zmizla shares the cancelled wording, so a job that vanished reads as cancelled in the
  // spooler.
  EXPECT_EQ(s_kodom("Krok", {.kod = 1030, .prerusenie = Prerusenie::uloha_zmizla}),
            "Krok (chyba 1030: úlohu v spooleri zrušili)");
}

}  // namespace
