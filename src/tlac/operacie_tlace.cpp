/*
 * Bundles the printing commands as callables that all capture a pointer to one Tlaciarne,
 * including the shared Davky. The caller must therefore keep that object alive for as long as the
 * returned operations are used.
 */
#include "tlac/prikazy_tlace.h"

OperacieTlace operacie_tlace(Tlaciarne& tlaciarne) {
  Tlaciarne* t = &tlaciarne;
  return {
      .zoznam = [t] { return zoznam_tlaciarni(*t); },
      .info = [t](const std::string& meno) { return info_tlaciarne(*t, meno); },
      .obrazy = [t](const PoziadavkaObraz& p, const Prevzatie& prevzata) { return vytlac_obrazy(*t, p, prevzata); },
      .surovo = [t](const std::string& tlaciaren, const std::string& nazovUlohy, std::span<const std::uint8_t> data,
                    const Prevzatie& prevzata) { return vytlac_surovo(*t, tlaciaren, nazovUlohy, data, prevzata); },
      .davky = std::make_shared<Davky>(
          [t](const std::string& tlaciaren, int od_id, bool len_skoncene) {
            return t->stavy_uloh(tlaciaren, od_id, len_skoncene);
          }),
  };
}
