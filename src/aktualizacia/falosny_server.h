#pragma once
// For tests: the network as a table of addresses and answers, recording every
// request with its limits; a success's body above the request's cap fails as
// the real client does, and an error answer comes without its body.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "aktualizacia/aktualizator.h"

struct FalosnyServer {
  std::map<std::string, Vysledok<OdpovedHttps>> odpovede;
  std::vector<std::string> ziadosti;
  std::vector<HranicePoziadavky> hranice;
  std::mutex zamok;

  ZiskajHttps ziskaj() {
    return [this](const std::string& adresa, const HranicePoziadavky& h) -> Vysledok<OdpovedHttps> {
      std::lock_guard z(zamok);
      ziadosti.push_back(adresa);
      hranice.push_back(h);
      const auto it = odpovede.find(adresa);
      if (it == odpovede.end()) return OdpovedHttps{404, ""};
      if (!it->second) return it->second;
      if (it->second->stav < 200 || it->second->stav > 299) return OdpovedHttps{it->second->stav, ""};
      if (it->second->telo.size() > h.najviac_bajtov) return chyba(text_prilis_velke(h.najviac_bajtov));
      return it->second;
    };
  }
  std::size_t pocet() {
    std::lock_guard z(zamok);
    return ziadosti.size();
  }
};
