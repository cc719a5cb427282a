#include "tlac/davky.h"

#include <algorithm>
#include <utility>

#include "tlac/chyby_tlace.h"

namespace {

OsudUlohy osud(StavUlohy stav) {
  switch (stav) {
    case StavUlohy::caka: return OsudUlohy::caka;
    case StavUlohy::vytlacena: return OsudUlohy::vytlacena;
    case StavUlohy::zrusena: return OsudUlohy::zrusena;
    case StavUlohy::prerusena: return OsudUlohy::prerusena;
  }
  return OsudUlohy::nezname;
}

// The reason of a job cancelled or aborted there, as the spooler's status reads.
std::optional<KodSpoolera> dovod_zrusenia(OsudUlohy o) {
  if (o == OsudUlohy::zrusena) return KodSpoolera{.kod = KOD_ZRUSENEJ_ULOHY, .prerusenie = Prerusenie::zrusena};
  if (o == OsudUlohy::prerusena) return KodSpoolera{.kod = KOD_ZRUSENEJ_ULOHY, .prerusenie = Prerusenie::prerusena};
  return std::nullopt;
}

bool zmizla_fronta(const KodSpoolera& kod) { return kod.prerusenie == Prerusenie::fronta_zmizla; }

// Printed, cancelled and aborted are a job's last word: a spooler that later
// drops the job from its history (CUPS keeps 500 jobs by default) changes
// nothing of what it did.
bool konecny(OsudUlohy o) { return o == OsudUlohy::vytlacena || o == OsudUlohy::zrusena || o == OsudUlohy::prerusena; }

// The page says at which row the batch stopped; this is why.
std::string text_zastavenej(const KodSpoolera& kod) { return s_kodom("Úloha dávky sa nevytlačí", kod); }

}  // namespace

const char* nazov_osudu(OsudUlohy o) {
  switch (o) {
    case OsudUlohy::caka: return "caka";
    case OsudUlohy::vytlacena: return "vytlacena";
    case OsudUlohy::zrusena: return "zrusena";
    case OsudUlohy::prerusena: return "prerusena";
    case OsudUlohy::nezname: return "nezname";
  }
  return "nezname";
}

std::optional<KodSpoolera> nevytlaci_sa(Tlaciarne& tlaciarne, const std::string& tlaciaren, int id) {
  auto stavy = tlaciarne.stavy_uloh(tlaciaren, id, true);
  if (!stavy) return zmizla_fronta(stavy.error()) ? std::optional(stavy.error()) : std::nullopt;
  const auto it = stavy->find(id);
  return it == stavy->end() ? std::nullopt : dovod_zrusenia(osud(it->second));
}

std::optional<std::string> po_prevzati(Tlaciarne& tlaciarne, const std::string& tlaciaren, int id,
                                       const Prevzatie& prevzata) {
  if (id <= 0) return std::nullopt;  // a file: nothing to follow
  if (prevzata) {
    prevzata(id, true);
    return std::nullopt;
  }
  if (auto dovod = nevytlaci_sa(tlaciarne, tlaciaren, id)) return text_odmietnutej(*dovod);
  return std::nullopt;
}

void po_zlyhani(const KodSpoolera& kod, const Prevzatie& prevzata) {
  if (prevzata && kod.nejasna_uloha) prevzata(*kod.nejasna_uloha, false);
}

Davky::Davky(Stavy stavy, std::chrono::milliseconds interval, Hodiny hodiny)
    : stavy_(std::move(stavy)), interval_(interval), hodiny_(std::move(hodiny)) {}

std::shared_ptr<Davky::Davka> Davky::davka(const std::string& meno, bool vytvor) {
  std::lock_guard zamok(zamok_);
  const auto teraz = hodiny_();
  if (auto it = davky_.find(meno); it != davky_.end()) {
    it->second->pouzita = teraz;
    return it->second;
  }
  if (!vytvor) return nullptr;
  if (davky_.size() >= NAJVIAC_DAVOK) {
    const auto najstarsia = std::min_element(davky_.begin(), davky_.end(), [](const auto& a, const auto& b) {
      return a.second->pouzita < b.second->pouzita;
    });
    davky_.erase(najstarsia);
  }
  auto d = std::make_shared<Davka>();
  d->naposledy = d->pouzita = teraz;
  davky_.emplace(meno, d);
  return d;
}

// One request a queue (a batch prints on one). The first job cancelled or
// aborted, or the queue gone, stops the batch; a purged job, or a look that
// failed for another reason, does not. A job once seen at its end keeps it;
// one only seen waiting, and then missing from a look at every job (purged,
// or gone with its queue), is not known to have printed.
void Davky::pozri_teraz(Davka& d, bool vsetky) {
  d.naposledy = hodiny_();
  std::map<std::string, int> od_id;
  for (const Uloha& u : d.ulohy) {
    if (u.id <= 0) continue;  // never named by the server: nothing to ask for
    auto [it, nova] = od_id.emplace(u.tlaciaren, u.id);
    if (!nova) it->second = std::min(it->second, u.id);
  }
  for (const auto& [tlaciaren, od] : od_id) {
    auto stavy = stavy_(tlaciaren, od, !vsetky);
    if (!stavy) {
      if (!zmizla_fronta(stavy.error())) continue;
      for (Uloha& u : d.ulohy)
        if (u.tlaciaren == tlaciaren && !konecny(u.osud)) u.osud = OsudUlohy::nezname;
      if (!d.zastavena) d.zastavena = text_zastavenej(stavy.error());
      continue;
    }
    for (Uloha& u : d.ulohy) {
      if (u.tlaciaren != tlaciaren || u.id <= 0 || konecny(u.osud)) continue;
      const auto it = stavy->find(u.id);
      if (it != stavy->end())
        u.osud = osud(it->second);
      else if (vsetky)
        u.osud = OsudUlohy::nezname;
    }
  }
  if (d.zastavena) return;
  for (const Uloha& u : d.ulohy)
    if (auto dovod = dovod_zrusenia(u.osud)) {
      d.zastavena = text_zastavenej(*dovod);
      return;
    }
}

std::optional<std::string> Davky::pred_ulohou(const std::string& meno) {
  auto d = davka(meno, true);
  std::lock_guard zamok(d->zamok);
  if (!d->zastavena && !d->ulohy.empty() && hodiny_() - d->naposledy >= interval_) pozri_teraz(*d, false);
  return d->zastavena;
}

void Davky::prevzata(const std::string& meno, std::uint32_t poradie, const std::string& tlaciaren, int id,
                     bool cela) {
  auto d = davka(meno, true);
  std::lock_guard zamok(d->zamok);
  d->ulohy.push_back(
      {.poradie = poradie, .tlaciaren = tlaciaren, .id = id, .osud = cela ? OsudUlohy::caka : OsudUlohy::nezname});
}

StavDavky Davky::pozri(const std::string& meno, bool koniec) {
  auto d = davka(meno, false);
  if (!d) return {};
  StavDavky stav;
  {
    std::lock_guard zamok(d->zamok);
    if (!d->ulohy.empty()) pozri_teraz(*d, true);
    stav.zastavena = d->zastavena;
    for (const Uloha& u : d->ulohy) stav.ulohy.emplace_back(u.poradie, u.osud);
  }
  if (koniec) {
    std::lock_guard zamok(zamok_);
    if (auto it = davky_.find(meno); it != davky_.end() && it->second == d) davky_.erase(it);
  }
  return stav;
}
