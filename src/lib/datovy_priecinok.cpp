#include "lib/datovy_priecinok.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "lib/subory_os.h"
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

std::optional<std::string> chyba_zapisu(const fs::path& priecinok) {
  std::error_code chyba;
  fs::create_directories(priecinok, chyba);
  if (chyba) return text_chyby_os(chyba.value());
  // A new file of its own: whatever already stands in the folder (a link, a
  // FIFO, a device, someone's folder) is never opened, so it is never written
  // through, never waited on and never held against the folder. A test cut
  // short leaves a temporary name the window's start clears.
  auto skuska = vytvor_docasny(priecinok, "skuska-zapisu");
  if (!skuska) return std::move(skuska.error());
  int kod = zapis_vsetko_kod(skuska->subor.fd(), "ok");
  if (const int k = skuska->subor.zavri(); !kod) kod = k;
  ::unlink(skuska->cesta.c_str());
  if (kod) return text_chyby_os(kod);
  return std::nullopt;
}

bool skus_zapis(const fs::path& priecinok) { return !chyba_zapisu(priecinok); }

VyberPriecinka vyber_datovy_priecinok(const ProstredieDat& p) {
  VyberPriecinka vyber;
  auto skus = [&](fs::path kandidat) {
    auto dovod = chyba_zapisu(kandidat);
    if (!dovod) {
      vyber.cesta = std::move(kandidat);
      return true;
    }
    vyber.preskocene.push_back({std::move(kandidat), std::move(*dovod)});
    return false;
  };
  if (je_instalovana(p.cesta_programu) && p.aplikacne_data && skus(*p.aplikacne_data / "BELMIK" / "Tabrino"))
    return vyber;
  if (p.cesta_programu && p.cesta_programu->has_parent_path() && skus(p.cesta_programu->parent_path() / "Tabrino-data"))
    return vyber;
  vyber.cesta = p.aplikacne_data ? *p.aplikacne_data / "Tabrino"
                : p.domov        ? *p.domov / ".tabrino"
                                 : fs::path("Tabrino-data");
  // The last folder is taken all the same; the page says nothing can be saved.
  vyber.nezapisovatelny = chyba_zapisu(vyber.cesta);
  return vyber;
}

fs::path urci_datovy_priecinok(const ProstredieDat& p) { return vyber_datovy_priecinok(p).cesta; }

const VyberPriecinka& JedenVyber::vyber() {
  std::call_once(raz_, [this] { vyber_ = urci_(); });
  return vyber_;
}

namespace {

JedenVyber& vyber_procesu() {
  static JedenVyber vyber([] { return vyber_datovy_priecinok(prostredie_procesu()); });
  return vyber;
}

}  // namespace

fs::path datovy_priecinok() { return vyber_procesu()(); }

const VyberPriecinka& vyber_datoveho_priecinka() { return vyber_procesu().vyber(); }

std::string cesta_na_text(const fs::path& cesta) { return s_nahradou(cesta.native()); }
