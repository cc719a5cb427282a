#pragma once
// A spooler for tests: records every call in order, keeps the pages it was
// sent, and fails at any step it is told to.
#include <map>
#include <string>
#include <vector>

#include "platforma/tlaciarne.h"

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
  };
  std::map<std::string, Zlyhanie> zlyhania;
  std::uint64_t zapisatNajviac = UINT64_MAX;  // a short write keeps only this many

  // What the fake saw.
  std::vector<std::string> zaznam;
  std::vector<std::optional<Papier>> papiere;
  std::vector<std::vector<std::uint8_t>> strany;  // every page sent, whole
  std::vector<std::uint8_t> surove;
  std::map<std::string, int> pocty;

  // True when this call of the step is the one told to fail.
  std::optional<KodSpoolera> zlyha(const std::string& krok) {
    zaznam.push_back(krok);
    const int n = ++pocty[krok];
    auto it = zlyhania.find(krok);
    if (it != zlyhania.end() && it->second.poradie == n) return KodSpoolera{it->second.kod};
    return std::nullopt;
  }

  struct Strankova : StrankovaUloha {
    FalosneTlaciarne& t;
    bool dokoncena = false;
    explicit Strankova(FalosneTlaciarne& t) : t(t) {}
    ~Strankova() override {
      if (!dokoncena) t.zaznam.push_back("zrus");
    }
    OdpovedSpoolera<void> zacni_stranu() override {
      if (auto k = t.zlyha("zacni_stranu")) return std::unexpected(*k);
      return {};
    }
    OdpovedSpoolera<void> posli_stranu(const KresliRiadok& kresli) override {
      if (auto k = t.zlyha("posli_stranu")) return std::unexpected(*k);
      const auto riadok = static_cast<std::size_t>((t.zariadenieNaVypis.sirkaBodov + 7) / 8);
      std::vector<std::uint8_t> strana(riadok * static_cast<std::size_t>(t.zariadenieNaVypis.vyskaBodov), 0xAA);
      for (std::int64_t y = 0; y < t.zariadenieNaVypis.vyskaBodov; ++y)
        kresli(y, std::span<std::uint8_t>(strana.data() + static_cast<std::size_t>(y) * riadok, riadok));
      t.strany.push_back(std::move(strana));
      return {};
    }
    OdpovedSpoolera<void> dokonci() override {
      dokoncena = true;
      if (auto k = t.zlyha("dokonci")) return std::unexpected(*k);
      return {};
    }
  };

  struct Surova : SurovaUloha {
    FalosneTlaciarne& t;
    bool dokoncena = false;
    explicit Surova(FalosneTlaciarne& t) : t(t) {}
    ~Surova() override {
      if (!dokoncena) t.zaznam.push_back("zrus");
    }
    Zapis zapis(std::span<const std::uint8_t> data) override {
      if (auto k = t.zlyha("zapis")) return {0, k->kod};
      const std::size_t n = std::min<std::uint64_t>(data.size(), t.zapisatNajviac);
      t.surove.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
      return {n, 0};
    }
    OdpovedSpoolera<void> dokonci() override {
      dokoncena = true;
      if (auto k = t.zlyha("dokonci")) return std::unexpected(*k);
      return {};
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
