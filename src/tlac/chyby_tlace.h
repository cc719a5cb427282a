#pragma once
// Error texts of printing that several operations share.
#include <chrono>
#include <string>
#include <string_view>

#include "tlac/spooler.h"

// "{text} (chyba {code}: {the server's words})": every failed spooler step
// reads so, the words left out when the server gave none. A job the spooler
// stopped while it was sent says why first: "{text} (chyba {code}: fronta už
// neexistuje – {the server's words})". A failed file output reads
// "{text}: {system message} (os error {code})".
std::string s_kodom(std::string_view text, const KodSpoolera& kod);

// "Tlačiareň „{meno}“ sa nedá otvoriť (chyba {code}: …)"
std::string text_neotvorenej(const std::string& meno, const KodSpoolera& kod);

// The spooler refused the finished job: "Tlačiareň úlohu odmietla (chyba {code}: …)";
// or cancelled or aborted it once it had it whole: "Tlačiareň úlohu nevytlačí
// (chyba {code}: úlohu v spooleri zrušili)"; or gave no answer to its end, or
// could not be reached: "Tlačiareň úlohu neprevzala (chyba 1282: …)".
std::string text_odmietnutej(const KodSpoolera& kod);

// The spooler could not be asked for its queues: "Zoznam tlačiarní sa nedá
// zistiť (chyba {code}: …)"
std::string text_bez_zoznamu(const KodSpoolera& kod);

// Why a request got no answer from a server that took it: the connection
// ended under it (the server killed, the connection reset or closed):
// "spojenie so serverom {adresa} sa prerušilo"
std::string text_strateneho_spojenia(std::string_view adresa);

// Why a server that took the connection gave no answer in time:
// "server {adresa} neodpovedal do {limit} s"
std::string text_bez_odpovede(std::string_view adresa, std::chrono::seconds limit);
