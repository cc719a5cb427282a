#include <curl/curl.h>

#include <chrono>
#include <mutex>

#include "platforma/https.h"

namespace {

struct Prijem {
  CURL* h = nullptr;
  std::string telo;
  std::size_t najviac = 0;
  bool prilis_velke = false;
  bool chybova_odpoved = false;
};

bool je_uspech(long stav) { return stav >= 200 && stav <= 299; }

std::size_t prijmi(char* data, std::size_t velkost, std::size_t pocet, void* uzivatel) {
  auto& p = *static_cast<Prijem*>(uzivatel);
  const std::size_t n = velkost * pocet;
  // An error answer counts by its status alone: its body, endless or not, is
  // never read past the first bytes.
  long stav = 0;
  ::curl_easy_getinfo(p.h, CURLINFO_RESPONSE_CODE, &stav);
  if (!je_uspech(stav)) {
    p.chybova_odpoved = true;
    return 0;  // stops the transfer
  }
  if (n > p.najviac - p.telo.size()) {
    p.prilis_velke = true;
    return 0;  // stops the transfer
  }
  p.telo.append(data, n);
  return n;
}

Vysledok<OdpovedHttps> ziskaj(const std::string& adresa, const HranicePoziadavky& hranice,
                              const std::optional<std::filesystem::path>& autority) {
  const std::size_t najviac = hranice.najviac_bajtov;
  static std::once_flag raz;
  std::call_once(raz, [] { ::curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, decltype(&::curl_easy_cleanup)> c(::curl_easy_init(), ::curl_easy_cleanup);
  if (!c) return chyba("The HTTPS client could not be created");
  CURL* h = c.get();
  Prijem prijem{.h = h, .telo = {}, .najviac = najviac};
  char chyba_curl[CURL_ERROR_SIZE] = "";
  ::curl_easy_setopt(h, CURLOPT_URL, adresa.c_str());
  ::curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  ::curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  ::curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  ::curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  ::curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  ::curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (autority) ::curl_easy_setopt(h, CURLOPT_CAINFO, autority->c_str());
  ::curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(najviac));  // an announced size
  ::curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, prijmi);
  ::curl_easy_setopt(h, CURLOPT_WRITEDATA, &prijem);
  ::curl_easy_setopt(h, CURLOPT_ERRORBUFFER, chyba_curl);
  ::curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  ::curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
  // A server that drips keeps any rate limit happy; the whole transfer has a
  // time limit of its own. A stalled one (below 1 byte/s for a minute) ends sooner.
  ::curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::chrono::milliseconds(hranice.cas).count()));
  ::curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  ::curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
  ::curl_easy_setopt(h, CURLOPT_USERAGENT, "Drumvesta");

  const CURLcode kod = ::curl_easy_perform(h);
  // On libcurl's own clock, the one its limit is checked against.
  curl_off_t trvanie_us = 0;
  ::curl_easy_getinfo(h, CURLINFO_TOTAL_TIME_T, &trvanie_us);
  long stav = 0;
  ::curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &stav);
  // An error answer, also one announcing a body above the cap.
  if (prijem.chybova_odpoved || (kod == CURLE_FILESIZE_EXCEEDED && stav != 0 && !je_uspech(stav)))
    return OdpovedHttps{stav, {}};
  if (prijem.prilis_velke || kod == CURLE_FILESIZE_EXCEEDED) return chyba(text_prilis_velke(najviac));
  // The whole limit spent (libcurl may stop a hair before its own clock reads
  // the limit); a connection that timed out well before keeps libcurl's text.
  if (kod == CURLE_OPERATION_TIMEDOUT && std::chrono::microseconds(trvanie_us) * 20 >= hranice.cas * 19)
    return chyba(text_prilis_dlho(hranice.cas));
  if (kod != CURLE_OK) return chyba(chyba_curl[0] ? std::string(chyba_curl) : ::curl_easy_strerror(kod));
  return OdpovedHttps{stav, std::move(prijem.telo)};
}

}  // namespace

ZiskajHttps https_curl(std::optional<std::filesystem::path> autority) {
  return [autority = std::move(autority)](const std::string& adresa, const HranicePoziadavky& hranice) {
    return ziskaj(adresa, hranice, autority);
  };
}
