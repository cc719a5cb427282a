#include "lib/datovy_priecinok.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "lib/znaky_utf8.h"

namespace {

std::optional<fs::path> premenna(const char* meno) {
  const char* hodnota = std::getenv(meno);
  if (hodnota == nullptr) return std::nullopt;
  return fs::path(hodnota);
}

std::optional<fs::path> nacitaj_cestu_programu() {
  std::error_code chyba;
  fs::path cesta = fs::read_symlink("/proc/self/exe", chyba);
  if (chyba) return std::nullopt;
  return cesta;
}

}  // namespace

ProstredieDat prostredie_z(std::optional<fs::path> cesta_programu, std::optional<fs::path> domov,
                           std::optional<fs::path> xdg_data_home) {
  ProstredieDat p;
  p.cesta_programu = std::move(cesta_programu);
  p.domov = std::move(domov);
  // XDG treats an empty or relative value as unset.
  if (xdg_data_home && xdg_data_home->is_absolute())
    p.aplikacne_data = std::move(xdg_data_home);
  else if (p.domov)
    p.aplikacne_data = *p.domov / ".local" / "share";
  return p;
}

const ProstredieDat& prostredie_procesu() {
  static const ProstredieDat prostredie =
      prostredie_z(nacitaj_cestu_programu(), premenna("HOME"), premenna("XDG_DATA_HOME"));
  return prostredie;
}

bool je_instalovana(const std::optional<fs::path>& cesta_programu) {
  if (!cesta_programu || !cesta_programu->has_parent_path()) return false;
  std::error_code chyba;
  // exists() follows links, so a dangling link does not count.
  return fs::exists(cesta_programu->parent_path() / "uninstall.exe", chyba) && !chyba;
}

bool je_instalovana() { return je_instalovana(prostredie_procesu().cesta_programu); }

bool skus_zapis(const fs::path& priecinok) {
  std::error_code chyba;
  fs::create_directories(priecinok, chyba);
  if (chyba) return false;
  const fs::path subor = priecinok / ".skuska-zapisu";
  bool zapisane = false;
  {
    std::ofstream von(subor, std::ios::binary | std::ios::trunc);
    if (von) {
      von.write("ok", 2);
      von.close();
      zapisane = !von.fail();
    }
  }
  ::unlink(subor.c_str());  // a file only: a folder of that name stays
  return zapisane;
}

fs::path urci_datovy_priecinok(const ProstredieDat& p) {
  if (je_instalovana(p.cesta_programu) && p.aplikacne_data) {
    fs::path kandidat = *p.aplikacne_data / "BELMIK" / "Tabrino";
    if (skus_zapis(kandidat)) return kandidat;
  }
  if (p.cesta_programu && p.cesta_programu->has_parent_path()) {
    fs::path kandidat = p.cesta_programu->parent_path() / "Tabrino-data";
    if (skus_zapis(kandidat)) return kandidat;
  }
  fs::path zaloha = p.aplikacne_data ? *p.aplikacne_data / "Tabrino"
                    : p.domov        ? *p.domov / ".tabrino"
                                     : fs::path("Tabrino-data");
  std::error_code chyba;
  fs::create_directories(zaloha, chyba);
  return zaloha;
}

fs::path JedenVyber::operator()() {
  std::call_once(raz_, [this] { cesta_ = urci_(); });
  return cesta_;
}

fs::path datovy_priecinok() {
  static JedenVyber vyber([] { return urci_datovy_priecinok(prostredie_procesu()); });
  return vyber();
}

std::string cesta_na_text(const fs::path& cesta) { return s_nahradou(cesta.native()); }
