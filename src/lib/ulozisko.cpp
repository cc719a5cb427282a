#include "lib/ulozisko.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "lib/base64.h"
#include "lib/datovy_priecinok.h"
#include "lib/subory_os.h"
#include "lib/znaky_utf8.h"
#include "platforma/spustac.h"

namespace {

constexpr std::string_view PRIPONA_JSON = ".json";
constexpr char SPOLOCNE_ZNAKY[] = " -_.()";

Vysledok<void> chyba_os(int cislo) { return chyba(text_chyby_os(cislo)); }

bool je_priecinok(const fs::path& cesta) {
  struct stat st;
  return ::stat(cesta.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ponechat_znak(UChar32 znak) {
  if (znak < 0) return false;
  if (znak != 0 && znak < 0x80 && std::strchr(SPOLOCNE_ZNAKY, static_cast<char>(znak))) return true;
  if (u_hasBinaryProperty(znak, UCHAR_ALPHABETIC)) return true;
  switch (u_charType(znak)) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER: return true;
    default: return false;
  }
}

// Creates or truncates the file and writes the bytes; with `natrvalo` the data
// reaches the disk before the file is closed.
Vysledok<void> zapis_subor(const fs::path& cesta, std::string_view bajty, bool natrvalo) {
  Deskriptor subor(::open(cesta.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (subor.fd() < 0) return chyba_os(errno);
  if (auto v = zapis_vsetko(subor.fd(), bajty); !v) return v;
  if (natrvalo && ::fsync(subor.fd()) != 0) return chyba_os(errno);
  if (const int kod = subor.zavri()) return chyba_os(kod);
  return {};
}

// Makes a rename inside the folder durable. File systems that cannot sync a
// folder say so with EINVAL; the rename then stands as the system keeps it.
Vysledok<void> synchronizuj_priecinok(const fs::path& priecinok) {
  Deskriptor subor(::open(priecinok.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (subor.fd() < 0) return chyba_os(errno);
  if (::fsync(subor.fd()) != 0 && errno != EINVAL) return chyba_os(errno);
  return {};
}

Vysledok<fs::path> priecinok_textu(const fs::path& datovy, std::string_view druh) {
  auto d = druh_priecinka(druh);
  if (!d) return chyba(std::move(d.error()));
  return priecinok_druhu(datovy, *d);
}

}  // namespace

Vysledok<DruhPriecinka> druh_priecinka(std::string_view druh) {
  if (druh.empty()) return DruhPriecinka::koren;
  if (druh == "export") return DruhPriecinka::export_;
  if (druh == "sablony") return DruhPriecinka::sablony;
  return chyba(std::string(NEZNAMY_PRIECINOK));
}

Vysledok<void> vytvor_priecinky(const fs::path& priecinok) {
  if (priecinok.empty()) return {};
  if (::mkdir(priecinok.c_str(), 0777) == 0) return {};
  const int cislo = errno;
  if (cislo != ENOENT) {
    if (je_priecinok(priecinok)) return {};
    return chyba_os(cislo);
  }
  // A parent is missing: make the parents, then try once more.
  const fs::path rodic = priecinok.parent_path();
  if (rodic.empty() || rodic == priecinok) return chyba_os(cislo);
  if (auto v = vytvor_priecinky(rodic); !v) return v;
  if (::mkdir(priecinok.c_str(), 0777) == 0 || je_priecinok(priecinok)) return {};
  return chyba_os(errno);
}

Vysledok<fs::path> priecinok_druhu(const fs::path& datovy, DruhPriecinka druh) {
  fs::path cesta = datovy;
  if (druh == DruhPriecinka::export_) cesta /= "export";
  if (druh == DruhPriecinka::sablony) cesta /= "sablony";
  if (auto v = vytvor_priecinky(cesta); !v) return chyba(std::move(v.error()));
  return cesta;
}

Vysledok<std::string> ciste_meno_suboru(std::string_view meno) {
  std::string ciste;
  ciste.reserve(meno.size());
  pre_kazdy_znak(meno, [&](UChar32 znak, std::string_view bajty) {
    if (ponechat_znak(znak))
      ciste += bajty;
    else
      ciste += '_';
  });
  auto odrez = [&](char znak) {
    const auto zaciatok = ciste.find_first_not_of(znak);
    if (zaciatok == std::string::npos) return ciste.clear();
    ciste.erase(ciste.find_last_not_of(znak) + 1);
    ciste.erase(0, zaciatok);
  };
  odrez(' ');
  odrez('.');
  // Trimming ". . ." leaves " . ": a name of full stops and spaces only
  // names no file.
  const bool len_bodky_a_medzery = ciste.find_first_not_of(" .") == std::string::npos;
  if (len_bodky_a_medzery || ciste.size() > NAJDLHSIE_MENO) return chyba(std::string(NEPLATNE_MENO));
  return ciste;
}

Vysledok<void> uloz(const fs::path& datovy, std::string_view druh, std::string_view meno, std::string_view obsah) {
  auto priecinok = priecinok_textu(datovy, druh);
  if (!priecinok) return chyba(std::move(priecinok.error()));
  auto ciste = ciste_meno_suboru(meno);
  if (!ciste) return chyba(std::move(ciste.error()));
  // The new text reaches the disk under a temporary name and replaces the
  // target in one rename, so a crash leaves the old file or the new one.
  const fs::path docasny = *priecinok / ("." + *ciste + ".tmp");
  if (auto v = zapis_subor(docasny, obsah, true); !v) return v;
  if (::rename(docasny.c_str(), (*priecinok / *ciste).c_str()) != 0) return chyba_os(errno);
  return synchronizuj_priecinok(*priecinok);
}

Vysledok<std::optional<std::string>> nacitaj(const fs::path& datovy, std::string_view druh, std::string_view meno) {
  auto priecinok = priecinok_textu(datovy, druh);
  if (!priecinok) return chyba(std::move(priecinok.error()));
  auto ciste = ciste_meno_suboru(meno);
  if (!ciste) return chyba(std::move(ciste.error()));
  auto obsah = precitaj_subor(*priecinok / *ciste);
  if (obsah && *obsah && !je_utf8(**obsah)) return chyba(std::string("stream did not contain valid UTF-8"));
  return obsah;
}

Vysledok<std::vector<std::string>> zoznam(const fs::path& datovy, std::string_view druh) {
  auto priecinok = priecinok_textu(datovy, druh);
  if (!priecinok) return chyba(std::move(priecinok.error()));
  std::error_code ec;
  fs::directory_iterator polozky(*priecinok, ec);
  if (ec) return chyba(text_chyby_os(ec.value()));
  std::vector<std::string> mena;
  for (; polozky != fs::directory_iterator(); polozky.increment(ec)) {
    if (ec) break;
    std::string meno = cesta_na_text(polozky->path().filename());
    if (meno.ends_with(PRIPONA_JSON) && !meno.starts_with('.')) mena.push_back(std::move(meno));
  }
  std::sort(mena.begin(), mena.end());  // std::string compares its bytes unsigned
  return mena;
}

Vysledok<void> zmaz(const fs::path& datovy, std::string_view druh, std::string_view meno) {
  if (druh != "sablony") return chyba(std::string(LEN_SABLONY));
  auto sablony = priecinok_druhu(datovy, DruhPriecinka::sablony);
  if (!sablony) return chyba(std::move(sablony.error()));
  auto ciste = ciste_meno_suboru(meno);
  if (!ciste) return chyba(std::move(ciste.error()));
  const fs::path kos = datovy / "kos";
  if (auto v = vytvor_priecinky(kos); !v) return v;
  if (::rename((*sablony / *ciste).c_str(), (kos / *ciste).c_str()) != 0) return chyba_os(errno);
  return {};
}

Vysledok<std::string> uloz_export(const fs::path& datovy, std::string_view meno, std::string_view dataB64) {
  auto bajty = base64_dekoduj(dataB64);
  if (!bajty) return chyba(std::move(bajty.error()));
  auto priecinok = priecinok_druhu(datovy, DruhPriecinka::export_);
  if (!priecinok) return chyba(std::move(priecinok.error()));
  auto ciste = ciste_meno_suboru(meno);
  if (!ciste) return chyba(std::move(ciste.error()));
  const fs::path cesta = *priecinok / *ciste;
  const std::string_view data(reinterpret_cast<const char*>(bajty->data()), bajty->size());
  if (auto v = zapis_subor(cesta, data, false); !v) return chyba(std::move(v.error()));
  return cesta_na_text(cesta);
}

Vysledok<void> otvor_priecinok(const fs::path& datovy, std::string_view druh, SpravcaSuborov& spravca) {
  auto priecinok = priecinok_textu(datovy, druh);
  if (!priecinok) return chyba(std::move(priecinok.error()));
  return spravca.otvor(*priecinok);
}

std::string data_cesta(const fs::path& datovy) { return cesta_na_text(datovy); }
