#pragma once
// A spooler for tests: records every call in order, keeps the pages it was
// sent, and fails at any step it is told to.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tlac/spooler.h"

struct FalosneTlaciarne : Tlaciarne {
  // What the fake reports.
  FrontyTlaciarni frontyNaVypis;
  Zariadenie zariadenieNaVypis{.dpiX = 203, .dpiY = 203, .sirkaBodov = 832, .vyskaBodov = 480};
  // Step name ("otvor", "zacni", "zacni_surovu", "zapis", "zacni_stranu",
  // "posli_stranu", "dokonci") -> which call of it fails (1 = the first) and
  // with what code.
  struct Zlyhanie {
    int poradie = 1;
    std::uint32_t kod = 0;
    std::string dovod = {};
    std::optional<Prerusenie> prerusenie = std::nullopt;
    std::optional<int> nejasna_uloha = std::nullopt;
  };
  std::map<std::string, Zlyhanie> zlyhania;
  std::uint64_t zapisatNajviac = UINT64_MAX;  // a short write keeps only this many
  // What stavy_uloh answers of every job made so far (ids from 1): the
  // state of each, unless `stavy` names it or `zmizle` leaves it out; or the
  // error `chybaStavov` instead.
  StavUlohy stavUloh = StavUlohy::caka;
  std::map<int, StavUlohy> stavy;
  std::vector<int> zmizle;
  std::optional<KodSpoolera> chybaStavov;

  // What the fake saw.
  std::vector<std::string> zaznam;
  std::vector<std::optional<Papier>> papiere;
  std::vector<std::vector<std::uint8_t>> strany;  // every page sent, whole
  std::vector<std::uint8_t> surove;
  std::map<std::string, int> pocty;
  int poslednaUloha = 0;  // the id of the newest job

  // Records the step; the code when this call of it is the one told to fail.
  std::optional<KodSpoolera> zlyha(const std::string& krok) {
    zaznam.push_back(krok);
    const int n = ++pocty[krok];
    auto it = zlyhania.find(krok);
    if (it != zlyhania.end() && it->second.poradie == n)
      return KodSpoolera{.kod = it->second.kod,
                         .dovod = it->second.dovod,
                         .prerusenie = it->second.prerusenie,
                         .nejasna_uloha = it->second.nejasna_uloha};
    return std::nullopt;
  }

  OdpovedSpoolera<void> krok(const std::string& krok) {
    if (auto k = zlyha(krok)) return std::unexpected(*k);
    return {};
  }

  // What both kinds of job share: an id of their own, and cancelling when
  // dropped unfinished.
  template <class Uloha>
  struct FalosnaUloha : Uloha {
    FalosneTlaciarne& t;
    bool dokoncena = false;
    int cislo;
    explicit FalosnaUloha(FalosneTlaciarne& t) : t(t), cislo(++t.poslednaUloha) {}
    ~FalosnaUloha() override {
      if (!dokoncena) t.zaznam.push_back("zrus");
    }
    OdpovedSpoolera<void> dokonci() override {
      dokoncena = true;
      return t.krok("dokonci");
    }
    int id() const override { return cislo; }
  };

  struct Strankova : FalosnaUloha<StrankovaUloha> {
    using FalosnaUloha::FalosnaUloha;
    OdpovedSpoolera<void> zacni_stranu() override { return t.krok("zacni_stranu"); }
    OdpovedSpoolera<void> posli_stranu(const KresliRiadok& kresli) override {
      if (auto r = t.krok("posli_stranu"); !r) return r;
      const auto riadok = static_cast<std::size_t>((t.zariadenieNaVypis.sirkaBodov + 7) / 8);
      std::vector<std::uint8_t> strana(riadok * static_cast<std::size_t>(t.zariadenieNaVypis.vyskaBodov), 0xAA);
      for (std::int64_t y = 0; y < t.zariadenieNaVypis.vyskaBodov; ++y)
        kresli(y, std::span<std::uint8_t>(strana.data() + static_cast<std::size_t>(y) * riadok, riadok));
      t.strany.push_back(std::move(strana));
      return {};
    }
  };

  struct Surova : FalosnaUloha<SurovaUloha> {
    using FalosnaUloha::FalosnaUloha;
    Zapis zapis(std::span<const std::uint8_t> data) override {
      if (auto k = t.zlyha("zapis")) return {0, *k};
      const std::size_t n = std::min<std::uint64_t>(data.size(), t.zapisatNajviac);
      t.surove.insert(t.surove.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
      return {n, {}};
    }
  };

  struct Otvorena : OtvorenaTlaciaren {
    FalosneTlaciarne& t;
    explicit Otvorena(FalosneTlaciarne& t) : t(t) {}
    Zariadenie zariadenie() const override { return t.zariadenieNaVypis; }
    OdpovedSpoolera<std::unique_ptr<StrankovaUloha>> zacni(const std::string& nazov,
                                                          const std::optional<std::string>& vystup) override {
      if (auto k = t.zlyha("zacni")) return std::unexpected(*k);
      t.zaznam.back() += " " + nazov + (vystup ? " > " + *vystup : "");
      return std::make_unique<Strankova>(t);
    }
    OdpovedSpoolera<std::unique_ptr<SurovaUloha>> zacni_surovu(const std::string& nazov) override {
      if (auto k = t.zlyha("zacni_surovu")) return std::unexpected(*k);
      t.zaznam.back() += " " + nazov;
      return std::make_unique<Surova>(t);
    }
  };

  OdpovedSpoolera<std::map<int, StavUlohy>> stavy_uloh(const std::string& meno, int od_id,
                                                        bool len_skoncene = false) override {
    zaznam.push_back("stavy " + meno + " od " + std::to_string(od_id) + (len_skoncene ? " skoncene" : ""));
    if (chybaStavov) return std::unexpected(*chybaStavov);
    std::map<int, StavUlohy> vysledok;
    for (int id = std::max(od_id, 1); id <= poslednaUloha; ++id) {
      if (std::find(zmizle.begin(), zmizle.end(), id) != zmizle.end()) continue;
      const auto it = stavy.find(id);
      const StavUlohy stav = it == stavy.end() ? stavUloh : it->second;
      if (!len_skoncene || stav != StavUlohy::caka) vysledok[id] = stav;
    }
    return vysledok;
  }

  FrontyTlaciarni fronty() override {
    zaznam.push_back("fronty");
    return frontyNaVypis;
  }

  OdpovedSpoolera<std::unique_ptr<OtvorenaTlaciaren>> otvor(const std::string& meno,
                                                           const std::optional<Papier>& papier) override {
    papiere.push_back(papier);
    if (auto k = zlyha("otvor")) return std::unexpected(*k);
    zaznam.back() += " " + meno;
    return std::make_unique<Otvorena>(*this);
  }
};
