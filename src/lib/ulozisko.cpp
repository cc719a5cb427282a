#include "lib/ulozisko.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "lib/base64.h"
#include "lib/datovy_priecinok.h"
#include "lib/subory_os.h"
#include "lib/znaky_utf8.h"
#include "lib/spravca_suborov.h"

namespace {

constexpr std::string_view PRIPONA_JSON = ".json";
constexpr char SPOLOCNE_ZNAKY[] = " -_.()";
// Symbolic links a save follows from its name to the file it writes (the
// kernel's own limit for one path).
constexpr int NAJVIAC_ODKAZOV = 40;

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

// The file a save of `cesta` replaces: the path itself, or where its
// symbolic links lead, so that a link stays a link and its target receives
// the text. A link to nothing, links that lead round in a loop and anything
// but a regular file at the end (a folder, a FIFO, a device: never opened,
// never replaced) are refused, before anything is written.
Vysledok<fs::path> ciel_zapisu(const fs::path& cesta) {
  fs::path ciel = cesta;
  for (int skok = 0; skok <= NAJVIAC_ODKAZOV; ++skok) {
    struct stat st;
    if (::lstat(ciel.c_str(), &st) != 0) {
      const int cislo = errno;
      if (skok == 0 && cislo == ENOENT) return ciel;  // a new file
      if (skok > 0 && (cislo == ENOENT || cislo == ENOTDIR))
        return chyba("Odkaz " + cesta_na_text(cesta.filename()) + " vedie na neexistujúci súbor " + cesta_na_text(ciel));
      if (cislo == ELOOP) break;
      return chyba(text_chyby_os(cislo));
    }
    if (S_ISREG(st.st_mode)) return ciel;
    if (S_ISDIR(st.st_mode)) return chyba(text_chyby_os(EISDIR));
    if (!S_ISLNK(st.st_mode)) return chyba(nie_je_subor(cesta));
    std::string odkaz(PATH_MAX, '\0');  // a link holds fewer bytes
    const ssize_t dlzka = ::readlink(ciel.c_str(), odkaz.data(), odkaz.size());
    if (dlzka < 0) return chyba(text_chyby_os(errno));
    odkaz.resize(static_cast<std::size_t>(dlzka));
    ciel = ciel.parent_path() / fs::path(odkaz);  // an absolute link replaces the whole path
  }
  return chyba("Odkaz " + cesta_na_text(cesta.filename()) + " tvorí slučku");
}

// Makes a rename inside the folder durable. File systems that cannot sync a
// folder say so with EINVAL; the rename then stands as the system keeps it.
Vysledok<void> synchronizuj_priecinok(const fs::path& priecinok) {
  Deskriptor subor(::open(priecinok.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (subor.fd() < 0) return chyba_os(errno);
  if (::fsync(subor.fd()) != 0 && errno != EINVAL) return chyba_os(errno);
  return {};
}

// Syncs and closes a temporary file that holds all its bytes, so they reach
// the disk before any rename: 0, or the errno, the file then removed (a
// failed write keeps no space and leaves no file).
int uzavri_docasny(const fs::path& cesta, Deskriptor& subor) {
  int kod = ::fsync(subor.fd()) != 0 ? errno : 0;
  if (const int k = subor.zavri(); !kod) kod = k;
  if (kod) ::unlink(cesta.c_str());
  return kod;
}

// Writes the bytes into the temporary file, then as uzavri_docasny.
int zapis_docasny(Docasny& d, std::string_view bajty) {
  if (const int kod = zapis_vsetko_kod(d.subor.fd(), bajty)) {
    ::unlink(d.cesta.c_str());
    return kod;
  }
  return uzavri_docasny(d.cesta, d.subor);
}

// Gives the finished copy the name without replacing anything there: an
// atomic no-replace rename, or a hard link where the file system lacks it.
// Answers 0, EEXIST when the name is taken, or another errno.
int daj_meno_bez_nahrady(const fs::path& docasny, const fs::path& ciel) {
  if (::renameat2(AT_FDCWD, docasny.c_str(), AT_FDCWD, ciel.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(docasny.c_str(), ciel.c_str()) != 0) return errno;
  ::unlink(docasny.c_str());
  return 0;
}

// The text of an export whose parts do not join up.
std::string nenadvazuje(std::uint64_t ma, std::uint64_t caka) {
  return "Export je neúplný: súbor má " + std::to_string(ma) + " bajtov, očakávaných " + std::to_string(caka);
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

namespace {

// What a mode of a file names for the user.
std::string_view druh_suboru(mode_t mod) {
  if (S_ISREG(mod)) return "súbor";
  if (S_ISDIR(mod)) return "priečinok";
  if (S_ISFIFO(mod)) return "FIFO";
  if (S_ISSOCK(mod)) return "soket";
  return "zariadenie";
}

// Makes one folder: 0 when a folder stands there now (a link to one counts),
// else the errno.
int vytvor_priecinok(const fs::path& priecinok) {
  if (::mkdir(priecinok.c_str(), 0777) == 0) return 0;
  const int cislo = errno;
  return je_priecinok(priecinok) ? 0 : cislo;
}

// A folder that cannot be made because something else has its name: what
// stands there, looked at without following or touching it.
Vysledok<void> obsadeny_priecinok(const fs::path& priecinok) {
  struct stat st;
  if (::lstat(priecinok.c_str(), &st) != 0) return chyba_os(EEXIST);  // gone meanwhile
  std::string co(druh_suboru(st.st_mode));
  if (S_ISLNK(st.st_mode)) {
    struct stat ciel;
    co = ::stat(priecinok.c_str(), &ciel) == 0 ? "odkaz na " + std::string(druh_suboru(ciel.st_mode))
                                                : "odkaz, ktorý nikam nevedie";
  }
  return chyba("Priečinok „" + cesta_na_text(priecinok) + "“ sa nedá vytvoriť: stojí tam " + co);
}

}  // namespace

Vysledok<void> vytvor_priecinky(const fs::path& priecinok) {
  if (priecinok.empty()) return {};
  int cislo = vytvor_priecinok(priecinok);
  if (cislo == ENOENT) {
    // A parent is missing: make the parents, then try once more.
    const fs::path rodic = priecinok.parent_path();
    if (rodic.empty() || rodic == priecinok) return chyba_os(cislo);
    if (auto v = vytvor_priecinky(rodic); !v) return v;
    cislo = vytvor_priecinok(priecinok);
  }
  if (cislo == 0) return {};
  if (cislo == EEXIST) return obsadeny_priecinok(priecinok);
  return chyba_os(cislo);
}

fs::path cesta_druhu(const fs::path& datovy, DruhPriecinka druh) {
  if (druh == DruhPriecinka::export_) return datovy / "export";
  if (druh == DruhPriecinka::sablony) return datovy / "sablony";
  return datovy;
}

Vysledok<fs::path> priecinok_druhu(const fs::path& datovy, DruhPriecinka druh) {
  fs::path cesta = cesta_druhu(datovy, druh);
  if (auto v = vytvor_priecinky(cesta); !v) return chyba(std::move(v.error()));
  return cesta;
}

Vysledok<std::string> meno_v_druhu(DruhPriecinka druh, std::string_view meno) {
  auto ciste = ciste_meno_suboru(meno);
  if (!ciste) return ciste;
  // In the root a file of a sub-folder's name would break every command of
  // that sub-folder.
  if (druh == DruhPriecinka::koren && (*ciste == "sablony" || *ciste == "export" || *ciste == "kos"))
    return chyba(std::string(NEPLATNE_MENO));
  return ciste;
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

Vysledok<void> zapis_bezpecne(const fs::path& priecinok, std::string_view meno, std::string_view bajty) {
  // Every write has its own temporary file, created exclusively, so two
  // writers of one name never share one: the target is always one whole
  // version. The bytes reach the disk before the rename replaces the target.
  // The temporary file lies beside the file replaced (a link's target), so
  // the rename never crosses file systems.
  auto ciel = ciel_zapisu(priecinok / meno);
  if (!ciel) return chyba(std::move(ciel.error()));
  const fs::path priecinok_ciela = ciel->parent_path();
  const std::string meno_ciela = ciel->filename().native();
  auto docasny = vytvor_docasny(priecinok_ciela, meno_ciela);
  if (!docasny) return chyba(std::move(docasny.error()));
  if (const int kod = zapis_docasny(*docasny, bajty)) return chyba_os(kod);
  if (::rename(docasny->cesta.c_str(), ciel->c_str()) != 0) {
    const int kod = errno;
    ::unlink(docasny->cesta.c_str());
    return chyba_os(kod);
  }
  // The one shared temporary name of earlier versions goes with the next save.
  ::unlink((priecinok / ("." + std::string(meno) + ".tmp")).c_str());
  return synchronizuj_priecinok(priecinok_ciela);
}

void odstran_nedokoncene_zapisy(const fs::path& datovy, std::chrono::system_clock::time_point pred) {
  for (const auto druh : {DruhPriecinka::koren, DruhPriecinka::sablony, DruhPriecinka::export_}) {
    const fs::path priecinok = cesta_druhu(datovy, druh);
    std::unique_ptr<DIR, int (*)(DIR*)> polozky(::opendir(priecinok.c_str()), ::closedir);
    if (!polozky) continue;
    while (const dirent* polozka = ::readdir(polozky.get())) {
      if (!je_docasne_meno(polozka->d_name)) continue;
      struct stat st;
      // Plain files only (never what a link leads to), last written before `pred`.
      if (::fstatat(::dirfd(polozky.get()), polozka->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISREG(st.st_mode))
        continue;
      const auto zapisany = std::chrono::system_clock::time_point(
          std::chrono::duration_cast<std::chrono::system_clock::duration>(
              std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
      if (zapisany < pred) ::unlinkat(::dirfd(polozky.get()), polozka->d_name, 0);
    }
  }
}

namespace {

// The folder of a kind and the checked file name in it, as saving and reading
// both take them.
struct SuborDruhu {
  fs::path priecinok;
  std::string meno;
};

Vysledok<SuborDruhu> subor_druhu(const fs::path& datovy, std::string_view druh, std::string_view meno) {
  auto d = druh_priecinka(druh);
  if (!d) return chyba(std::move(d.error()));
  auto priecinok = priecinok_druhu(datovy, *d);
  if (!priecinok) return chyba(std::move(priecinok.error()));
  auto ciste = meno_v_druhu(*d, meno);
  if (!ciste) return chyba(std::move(ciste.error()));
  return SuborDruhu{std::move(*priecinok), std::move(*ciste)};
}

}  // namespace

Vysledok<void> uloz(const fs::path& datovy, std::string_view druh, std::string_view meno, std::string_view obsah) {
  auto subor = subor_druhu(datovy, druh, meno);
  if (!subor) return chyba(std::move(subor.error()));
  return zapis_bezpecne(subor->priecinok, subor->meno, obsah);
}

Vysledok<void> uloz_s_cestou(const fs::path& datovy, std::string_view druh, std::string_view meno,
                             std::string_view obsah) {
  auto v = uloz(datovy, druh, meno, obsah);
  if (v) return v;
  auto d = druh_priecinka(druh);
  if (!d) return v;
  auto ciste = meno_v_druhu(*d, meno);
  if (!ciste) return v;
  return chyba(cesta_na_text(cesta_druhu(datovy, *d) / *ciste) + ": " + v.error());
}

Vysledok<std::optional<std::string>> nacitaj(const fs::path& datovy, std::string_view druh, std::string_view meno) {
  auto subor = subor_druhu(datovy, druh, meno);
  if (!subor) return chyba(std::move(subor.error()));
  auto obsah = precitaj_subor(subor->priecinok / subor->meno);
  if (obsah && *obsah && !je_utf8(**obsah)) return chyba(std::string("stream did not contain valid UTF-8"));
  return obsah;
}

Vysledok<std::vector<std::string>> zoznam(const fs::path& datovy, std::string_view druh) {
  auto d = druh_priecinka(druh);
  if (!d) return chyba(std::move(d.error()));
  // Listing creates nothing: a read-only data folder lists, an absent
  // folder holds no files.
  const fs::path priecinok = cesta_druhu(datovy, *d);
  std::unique_ptr<DIR, int (*)(DIR*)> polozky(::opendir(priecinok.c_str()), ::closedir);
  if (!polozky) {
    if (errno == ENOENT) return std::vector<std::string>();
    return chyba(text_chyby_os(errno));
  }
  std::vector<std::string> mena;
  for (;;) {
    errno = 0;
    const dirent* polozka = ::readdir(polozky.get());
    if (!polozka) {
      // Start-up takes the list as whole: a listing cut short is an error.
      if (errno != 0) return chyba(text_chyby_os(errno));
      break;
    }
    const std::string_view meno = polozka->d_name;
    if (!meno.ends_with(PRIPONA_JSON)) continue;
    // Only names the file-name rule keeps as they are: whatever is listed
    // can be read and deleted under that name.
    if (auto ciste = ciste_meno_suboru(meno); ciste && *ciste == meno) mena.emplace_back(meno);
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

namespace {

// " (n)" goes before the extension (the last full stop not at the start); the
// part before it is shortened at a character boundary so the whole name keeps
// within 120 bytes.
std::string meno_s_cislom(std::string_view meno, unsigned cislo) {
  const std::string pripona_cisla = " (" + std::to_string(cislo) + ")";
  std::size_t bodka = meno.rfind('.');
  if (bodka == 0 || bodka == std::string_view::npos || meno.size() - bodka + pripona_cisla.size() >= NAJDLHSIE_MENO)
    bodka = meno.size();
  std::string_view kmen = meno.substr(0, bodka);
  const std::string_view pripona = meno.substr(bodka);
  const std::size_t miesto = NAJDLHSIE_MENO - pripona_cisla.size() - pripona.size();
  if (kmen.size() > miesto) {
    std::size_t koniec = miesto;
    while (koniec > 0 && (static_cast<unsigned char>(kmen[koniec]) & 0xC0) == 0x80) --koniec;
    kmen = kmen.substr(0, koniec);
  }
  return std::string(kmen) + pripona_cisla + std::string(pripona);
}

// Gives the finished, closed temporary file the first free one of "name",
// "name (2)", "name (3)"… in its folder: each try is a rename that never
// replaces, so no file there is overwritten, whoever writes into the folder
// meanwhile. Answers the name used; on failure the temporary file goes.
constexpr unsigned NAJVIAC_CISEL = 100000;

Vysledok<std::string> daj_volne_meno(const fs::path& priecinok, const fs::path& docasny, std::string_view meno) {
  int kod = EEXIST;
  for (unsigned cislo = 1; cislo <= NAJVIAC_CISEL && kod == EEXIST; ++cislo) {
    std::string kandidat = cislo == 1 ? std::string(meno) : meno_s_cislom(meno, cislo);
    kod = daj_meno_bez_nahrady(docasny, priecinok / kandidat);
    if (kod == 0) {
      if (auto v = synchronizuj_priecinok(priecinok); !v) return chyba(std::move(v.error()));
      return kandidat;
    }
  }
  ::unlink(docasny.c_str());
  return chyba(text_chyby_os(kod));
}

// A new export: the export folder (created), the cleaned name, and a
// temporary file for it beside its target.
struct NovyExport {
  fs::path priecinok;
  std::string meno;
  Docasny docasny;
};

Vysledok<NovyExport> novy_export(const fs::path& datovy, std::string_view meno) {
  auto priecinok = priecinok_druhu(datovy, DruhPriecinka::export_);
  if (!priecinok) return chyba(std::move(priecinok.error()));
  auto ciste = ciste_meno_suboru(meno);
  if (!ciste) return chyba(std::move(ciste.error()));
  auto docasny = vytvor_docasny(*priecinok, *ciste);
  if (!docasny) return chyba(std::move(docasny.error()));
  return NovyExport{std::move(*priecinok), std::move(*ciste), std::move(*docasny)};
}

// The finished export under its free name: the full path.
Vysledok<std::string> cesta_exportu(const fs::path& priecinok, const fs::path& docasny, std::string_view meno) {
  auto meno_suboru = daj_volne_meno(priecinok, docasny, meno);
  if (!meno_suboru) return chyba(std::move(meno_suboru.error()));
  return cesta_na_text(priecinok / *meno_suboru);
}

// The target name inside a temporary name ".{name}.{16 hex digits}.tmp"
// that `export_zacni` gave; none for any other text.
std::optional<std::string> meno_z_docasneho(std::string_view subor) {
  if (!je_docasne_meno(subor)) return std::nullopt;
  const std::string_view meno = subor.substr(1, subor.size() - 2 - CIFRY_DOCASNEHO - PRIPONA_DOCASNEHO.size());
  auto ciste = ciste_meno_suboru(meno);
  if (!ciste || *ciste != meno) return std::nullopt;
  return *ciste;
}

Vysledok<fs::path> cesta_docasneho(const fs::path& datovy, std::string_view subor) {
  if (!meno_z_docasneho(subor)) return chyba(std::string(NEPLATNE_MENO));
  return cesta_druhu(datovy, DruhPriecinka::export_) / std::string(subor);
}

// An unfinished export opened by the temporary name `export_zacni` gave, with
// its length so far.
struct OtvorenyExport {
  fs::path cesta;
  Deskriptor subor;
  std::uint64_t dlzka;
};

Vysledok<OtvorenyExport> otvor_docasny(const fs::path& datovy, std::string_view meno, int priznaky) {
  auto cesta = cesta_docasneho(datovy, meno);
  if (!cesta) return chyba(std::move(cesta.error()));
  // O_NONBLOCK: a FIFO put at the name is refused below instead of waiting
  // for its other end (for writing without a reader it fails with ENXIO).
  Deskriptor subor(::open(cesta->c_str(), priznaky | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (subor.fd() < 0) return chyba(errno == ENXIO ? std::string(NEPLATNE_MENO) : text_chyby_os(errno));
  struct stat st;
  if (::fstat(subor.fd(), &st) != 0) return chyba(text_chyby_os(errno));
  if (!S_ISREG(st.st_mode)) return chyba(std::string(NEPLATNE_MENO));
  return OtvorenyExport{std::move(*cesta), std::move(subor), static_cast<std::uint64_t>(st.st_size)};
}

}  // namespace

Vysledok<std::string> uloz_export(const fs::path& datovy, std::string_view meno, std::string_view dataB64) {
  auto bajty = base64_dekoduj(dataB64);
  if (!bajty) return chyba(std::move(bajty.error()));
  // Written whole into a temporary file first: a failed export leaves nothing
  // under any name.
  auto e = novy_export(datovy, meno);
  if (!e) return chyba(std::move(e.error()));
  const std::string_view data(reinterpret_cast<const char*>(bajty->data()), bajty->size());
  if (const int kod = zapis_docasny(e->docasny, data)) return chyba(text_chyby_os(kod));
  return cesta_exportu(e->priecinok, e->docasny.cesta, e->meno);
}

Vysledok<std::string> export_zacni(const fs::path& datovy, std::string_view meno) {
  auto e = novy_export(datovy, meno);
  if (!e) return chyba(std::move(e.error()));
  if (const int kod = e->docasny.subor.zavri()) {
    ::unlink(e->docasny.cesta.c_str());
    return chyba(text_chyby_os(kod));
  }
  return e->docasny.cesta.filename().native();
}

Vysledok<std::uint64_t> export_pridaj(const fs::path& datovy, std::string_view subor, std::uint64_t od,
                                      std::string_view dataB64) {
  auto bajty = base64_dekoduj(dataB64);
  if (!bajty) return chyba(std::move(bajty.error()));
  auto e = otvor_docasny(datovy, subor, O_WRONLY | O_APPEND);
  if (!e) return chyba(std::move(e.error()));
  // Parts join in order: each must start where the file ends now.
  if (e->dlzka != od) return chyba(nenadvazuje(e->dlzka, od));
  const std::string_view data(reinterpret_cast<const char*>(bajty->data()), bajty->size());
  if (const int kod = zapis_vsetko_kod(e->subor.fd(), data)) return chyba(text_chyby_os(kod));
  if (const int kod = e->subor.zavri()) return chyba(text_chyby_os(kod));
  return od + bajty->size();
}

Vysledok<std::string> export_dokonci(const fs::path& datovy, std::string_view subor, std::uint64_t dlzka) {
  auto e = otvor_docasny(datovy, subor, O_RDONLY);
  if (!e) return chyba(std::move(e.error()));
  // A file shorter or longer than the page sent is never saved.
  if (e->dlzka != dlzka) {
    ::unlink(e->cesta.c_str());
    return chyba(nenadvazuje(e->dlzka, dlzka));
  }
  if (const int kod = uzavri_docasny(e->cesta, e->subor)) return chyba(text_chyby_os(kod));
  return cesta_exportu(e->cesta.parent_path(), e->cesta, *meno_z_docasneho(subor));
}

Vysledok<void> export_zrus(const fs::path& datovy, std::string_view subor) {
  auto cesta = cesta_docasneho(datovy, subor);
  if (!cesta) return chyba(std::move(cesta.error()));
  if (::unlink(cesta->c_str()) != 0 && errno != ENOENT) return chyba_os(errno);
  return {};
}

namespace {

constexpr std::string_view NASTAVENIA = "nastavenia.json";
constexpr std::string_view ODLOZENE_NASTAVENIA = "nastavenia.poskodene.json";

}  // namespace

Vysledok<std::optional<std::string>> odloz_nastavenia(const fs::path& datovy) {
  auto obsah = precitaj_subor(datovy / NASTAVENIA);
  if (!obsah) return chyba(std::move(obsah.error()));
  if (!*obsah) return std::optional<std::string>();
  // The bytes reach the disk under a temporary name first, so a copy under
  // the final name is always whole; an earlier copy is never replaced.
  auto docasny = vytvor_docasny(datovy, ODLOZENE_NASTAVENIA);
  if (!docasny) return chyba(std::move(docasny.error()));
  if (const int kod = zapis_docasny(*docasny, **obsah)) return chyba(text_chyby_os(kod));
  auto meno = daj_volne_meno(datovy, docasny->cesta, ODLOZENE_NASTAVENIA);
  if (!meno) return chyba(std::move(meno.error()));
  return std::optional<std::string>(std::move(*meno));
}

Vysledok<void> otvor_priecinok(const fs::path& datovy, std::string_view druh, SpravcaSuborov& spravca) {
  auto priecinok = priecinok_textu(datovy, druh);
  if (!priecinok) return chyba(std::move(priecinok.error()));
  return spravca.otvor(*priecinok);
}

std::string data_cesta(const fs::path& datovy) { return cesta_na_text(datovy); }
