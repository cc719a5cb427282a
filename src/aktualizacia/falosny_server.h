#pragma once
// For tests: the network as a table of addresses and answers, recording every
// request; a body above the request's cap fails as the real client does.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "aktualizacia/aktualizator.h"

struct FalosnyServer {
  std::map<std::string, Vysledok<OdpovedHttps>> odpovede;
  std::vector<std::string> ziadosti;
  std::mutex zamok;

  ZiskajHttps ziskaj() {
    return [this](const std::string& adresa, std::size_t najviac) -> Vysledok<OdpovedHttps> {
      std::lock_guard z(zamok);
      ziadosti.push_back(adresa);
      const auto it = odpovede.find(adresa);
      if (it == odpovede.end()) return OdpovedHttps{404, ""};
      if (it->second && it->second->telo.size() > najviac) return chyba(text_prilis_velke(najviac));
      return it->second;
    };
  }
  std::size_t pocet() {
    std::lock_guard z(zamok);
    return ziadosti.size();
  }
};
