#pragma once
// The graphics of a ZPL job as CUPS's label driver writes them, decoded back into dots.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

// ZPL graphics (~DG) as rows of dots: hex rows with ZPL's compression, G-Y
// repeating the next digit 1-19 times and g-z 20-400 times (counts add up),
// "," filling the rest of a row with 0, "!" with F, ":" repeating the row
// before.
struct GrafikaZpl {
  std::size_t bajtovNaRiadok = 0;
  std::vector<std::string> riadky;  // '#' black, '.' white
};

inline std::vector<GrafikaZpl> dekoduj_zpl(const std::string& zpl) {
  std::vector<GrafikaZpl> grafiky;
  std::size_t i = 0;
  while ((i = zpl.find("~DG", i)) != std::string::npos) {
    const std::size_t c1 = zpl.find(',', i);
    const std::size_t c2 = zpl.find(',', c1 + 1);
    const std::size_t c3 = zpl.find(',', c2 + 1);
    const std::size_t spolu = std::stoul(zpl.substr(c1 + 1, c2 - c1 - 1));
    GrafikaZpl g;
    g.bajtovNaRiadok = std::stoul(zpl.substr(c2 + 1, c3 - c2 - 1));
    const std::size_t cifier = g.bajtovNaRiadok * 2;
    std::vector<std::string> hex;
    std::string riadok;
    std::size_t pocet = 0;
    auto pridaj = [&] {
      hex.push_back(riadok);
      riadok.clear();
    };
    for (i = c3 + 1; i < zpl.size() && hex.size() * g.bajtovNaRiadok < spolu; ++i) {
      const char z = zpl[i];
      if (z == '\n' || z == '\r' || z == ' ') continue;
      if (z >= 'G' && z <= 'Y') {
        pocet += static_cast<std::size_t>(z - 'G' + 1);
      } else if (z >= 'g' && z <= 'z') {
        pocet += static_cast<std::size_t>(z - 'g' + 1) * 20;
      } else if (std::isxdigit(static_cast<unsigned char>(z))) {
        for (std::size_t k = 0; k < std::max<std::size_t>(pocet, 1); ++k) {
          riadok += z;
          if (riadok.size() == cifier) pridaj();
        }
        pocet = 0;
      } else if (z == ',' || z == '!') {
        riadok.append(cifier - riadok.size(), z == ',' ? '0' : 'F');
        pridaj();
      } else if (z == ':') {
        hex.push_back(hex.empty() ? std::string(cifier, '0') : hex.back());
      } else {
        break;
      }
    }
    for (const auto& h : hex) {
      std::string dots;
      for (char z : h) {
        const int v = std::stoi(std::string(1, z), nullptr, 16);
        for (int b = 3; b >= 0; --b) dots += (v >> b) & 1 ? '#' : '.';
      }
      g.riadky.push_back(dots);
    }
    grafiky.push_back(std::move(g));
  }
  return grafiky;
}
