/*
 * Checks for, downloads, verifies and installs a newer build of this program. skontroluj asks the
 * configured endpoints in turn and parses the first answer as a manifest. stiahni fetches the
 * package that manifest names, within a byte limit and a time limit, and passes it through over.
 * over checks the minisign signature, the version and target in the signed comment, and the ELF
 * header. instaluj runs over again, then nainstaluj_program writes a temporary file beside the
 * program and renames it over the program, so the program file is never left half written.
 */
#include "aktualizacia/aktualizator.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cstring>
#include <nlohmann/json.hpp>

#include "aktualizacia/verzia.h"
#include "lib/subory_os.h"

namespace {

// HTTP 204: the endpoint has no release for this copy.
constexpr long BEZ_OBSAHU = 204;

bool je_https(std::string_view adresa) {
  constexpr std::string_view SCHEMA = "https://";
  if (adresa.size() <= SCHEMA.size()) return false;
  for (std::size_t i = 0; i < SCHEMA.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(adresa[i])) != SCHEMA[i]) return false;
  return true;
}

// Works byte by byte, so each byte of a multibyte UTF-8 character is escaped on its own. Only
// letters, digits and "-._~" stay as they are; a space becomes "%20" and "/" becomes "%2F".
std::string percent(std::string_view text) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string von;
  for (unsigned char z : text) {
    if (std::isalnum(z) || z == '-' || z == '.' || z == '_' || z == '~') {
      von += static_cast<char>(z);
    } else {
      von += '%';
      von += HEX[z >> 4];
      von += HEX[z & 15];
    }
  }
  return von;
}

// The next search starts after the inserted text, so a replacement that contains the pattern is
// not expanded again.
void nahrad(std::string& text, std::string_view co, const std::string& cim) {
  for (std::size_t i = text.find(co); i != std::string::npos; i = text.find(co, i + cim.size()))
    text.replace(i, co.size(), cim);
}

// The value of "name=value" among the trusted comment's blank-separated
// words; none when absent or given twice.
std::optional<std::string_view> slovo(std::string_view komentar, std::string_view meno) {
  // Only words longer than the name count, so "verzia" with no '=' is ignored and "verzia=" gives
  // an empty value. The '=' check keeps "verziax=1" from matching "verzia".
  std::optional<std::string_view> najdene;
  std::size_t od = 0;
  while (od < komentar.size()) {
    const std::size_t zaciatok = komentar.find_first_not_of(" \t", od);
    if (zaciatok == std::string_view::npos) break;
    std::size_t koniec = komentar.find_first_of(" \t", zaciatok);
    if (koniec == std::string_view::npos) koniec = komentar.size();
    const std::string_view s = komentar.substr(zaciatok, koniec - zaciatok);
    if (s.size() > meno.size() && s.starts_with(meno) && s[meno.size()] == '=') {
      if (najdene) return std::nullopt;
      najdene = s.substr(meno.size() + 1);
    }
    od = koniec;
  }
  return najdene;
}

// Reads through memcpy so the offset need not be aligned. The value is in host byte order, and the
// caller must ensure pozicia + sizeof(T) fits in bajty.
template <class T>
T citaj_cislo(std::string_view bajty, std::size_t pozicia) {
  T hodnota;
  std::memcpy(&hodnota, bajty.data() + pozicia, sizeof hodnota);
  return hodnota;
}

}  // namespace

std::string text_prilis_velke(std::size_t najviac_bajtov) {
  return "The download is larger than the limit of " + std::to_string(najviac_bajtov) + " bytes";
}

std::string text_prilis_dlho(std::chrono::seconds cas) {
  return "The download did not finish within its time limit of " + std::to_string(cas.count()) + " seconds";
}

// The speed is floored at 1 so the division never divides by zero. For example, 1,000,001 bytes at
// 1,000,000 bytes/s rounds up to 2 s, plus the connection allowance.
std::chrono::seconds CasyAktualizacie::balika(std::uint64_t velkost) const {
  const std::uint64_t rychlost = std::max<std::uint64_t>(najmensia_rychlost, 1);
  return pripojenie + std::chrono::seconds((velkost + rychlost - 1) / rychlost);
}

// The architecture is chosen at compile time; stroj is the ELF machine number that
// je_program_pre_stroj later expects in a package.
CielAktualizacie ciel_tohto_programu(std::string verzia) {
#if defined(__x86_64__)
  return {"linux", "x86_64", std::move(verzia), EM_X86_64};
#elif defined(__aarch64__)
  return {"linux", "aarch64", std::move(verzia), EM_AARCH64};
#else
#error "an update target for this architecture is not defined"
#endif
}

// Parses without exceptions, so malformed text becomes an error value. All four string fields are
// required. velkost must be an unsigned integer, so a negative or fractional size is refused.
Vysledok<Vydanie> citaj_manifest(std::string_view text) {
  const auto zly = [](const std::string& dovod) { return chyba("The update manifest is invalid: " + dovod); };
  const auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return zly("not a JSON object");
  Vydanie v;
  for (auto [kluc, pole] : {std::pair{"verzia", &v.verzia}, std::pair{"ciel", &v.ciel},
                            std::pair{"adresa", &v.adresa}, std::pair{"podpis", &v.podpis}}) {
    const auto it = j.find(kluc);
    if (it == j.end() || !it->is_string()) return zly(std::string("`") + kluc + "` must be a string");
    *pole = it->get<std::string>();
  }
  const auto velkost = j.find("velkost");
  if (velkost == j.end() || !velkost->is_number_unsigned())
    return zly("`velkost` must be a whole number of bytes");
  v.velkost = velkost->get<std::uint64_t>();
  if (!citaj_semanticku_verziu(v.verzia)) return zly("`verzia` is not a semantic version: " + v.verzia);
  if (!je_https(v.adresa)) return zly("the package address is not HTTPS: " + v.adresa);
  return v;
}

// Values are percent-encoded, so a version holding "/" or "?" cannot change the path or query of
// the endpoint.
std::string vypln_adresu(std::string adresa, const CielAktualizacie& ciel) {
  nahrad(adresa, "{{target}}", percent(ciel.system));
  nahrad(adresa, "{{arch}}", percent(ciel.arch));
  nahrad(adresa, "{{current_version}}", percent(ciel.verzia));
  return adresa;
}

// Byte order must match the host because the fields are then read in native order. ET_DYN is
// accepted so position-independent executables pass. A zero entry point rejects images that cannot
// be run.
bool je_program_pre_stroj(std::string_view b, std::uint16_t stroj) {
  if (b.size() < sizeof(Elf64_Ehdr) || b.substr(0, SELFMAG) != std::string_view(ELFMAG, SELFMAG)) return false;
  constexpr unsigned char PORADIE = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
  if (static_cast<unsigned char>(b[EI_CLASS]) != ELFCLASS64 || static_cast<unsigned char>(b[EI_DATA]) != PORADIE)
    return false;
  const auto typ = citaj_cislo<Elf64_Half>(b, offsetof(Elf64_Ehdr, e_type));
  return (typ == ET_EXEC || typ == ET_DYN) && citaj_cislo<Elf64_Half>(b, offsetof(Elf64_Ehdr, e_machine)) == stroj &&
         citaj_cislo<Elf64_Addr>(b, offsetof(Elf64_Ehdr, e_entry)) != 0;
}

// Every endpoint and the public key are checked once here, so the other methods can assume a
// non-empty HTTPS list and a parsed key.
Vysledok<Aktualizator> Aktualizator::vytvor(const NastaveniaAktualizacii& nastavenia, CielAktualizacie ciel,
                                            ZiskajHttps ziskaj, CasyAktualizacie casy) {
  if (nastavenia.adresy.empty()) return chyba("No update endpoint is configured");
  for (const auto& adresa : nastavenia.adresy)
    if (!je_https(adresa)) return chyba("The update endpoint must use HTTPS: " + adresa);
  auto kluc = citaj_verejny_kluc(nastavenia.verejny_kluc);
  if (!kluc) return chyba(std::move(kluc.error()));
  return Aktualizator(nastavenia, std::move(ciel), std::move(ziskaj), *kluc, casy);
}

// A 204 means "nothing" only when prazdne_je_nic is set. For the package download it is a failure
// like any other status outside 2xx.
Vysledok<std::string> Aktualizator::ziskaj(const std::string& adresa, const HranicePoziadavky& hranice,
                                           bool prazdne_je_nic) const {
  auto odpoved = ziskaj_(adresa, hranice);
  if (!odpoved) return chyba(std::move(odpoved.error()));
  if (prazdne_je_nic && odpoved->stav == BEZ_OBSAHU) return std::string();
  if (odpoved->stav < 200 || odpoved->stav > 299)
    return chyba("Download request failed with status: " + std::to_string(odpoved->stav));
  return std::move(odpoved->telo);
}

Vysledok<std::optional<Vydanie>> Aktualizator::skontroluj() const {
  auto bezna = citaj_semanticku_verziu(ciel_.verzia);
  if (!bezna) return chyba(std::move(bezna.error()));
  // Endpoints in order; the first that answers decides.
  Vysledok<std::string> telo = chyba("No update endpoint is configured");
  for (const auto& adresa : nastavenia_.adresy) {
    telo = ziskaj(vypln_adresu(adresa, ciel_), {.najviac_bajtov = NAJVIAC_MANIFEST, .cas = casy_.manifest}, true);
    if (telo) break;
  }
  if (!telo) return chyba(std::move(telo.error()));
  // An empty body, from a 204 or an empty 2xx answer, means no release is offered.
  if (telo->empty()) return std::optional<Vydanie>();
  auto vydanie = citaj_manifest(*telo);
  if (!vydanie) return chyba(std::move(vydanie.error()));
  if (vydanie->ciel != ciel_.ciel()) return chyba("The release is for another target: " + vydanie->ciel);
  // The dereference holds because citaj_manifest has already checked the version. An equal or
  // older version counts as no update.
  if (porovnaj_verzie(*citaj_semanticku_verziu(vydanie->verzia), *bezna) <= 0) return std::optional<Vydanie>();
  return std::optional<Vydanie>(std::move(*vydanie));
}

Vysledok<std::string> Aktualizator::stiahni(const Vydanie& vydanie) const {
  // Refused before any byte is fetched; the transfer itself may bring no
  // more than the release announced, nor take longer than that size allows.
  if (vydanie.velkost > NAJVIAC_BALIK) return chyba(text_prilis_velke(NAJVIAC_BALIK));
  auto balik = ziskaj(vydanie.adresa,
                      {.najviac_bajtov = static_cast<std::size_t>(vydanie.velkost), .cas = casy_.balika(vydanie.velkost)},
                      false);
  if (!balik) return chyba(std::move(balik.error()));
  // A shorter body passes the byte limit, so the exact size is checked here.
  if (balik->size() != vydanie.velkost)
    return chyba("The downloaded package has " + std::to_string(balik->size()) + " bytes, the release announces " +
                 std::to_string(vydanie.velkost));
  if (auto v = over(vydanie, *balik); !v) return chyba(std::move(v.error()));
  return balik;
}

Vysledok<void> Aktualizator::over(const Vydanie& vydanie, std::string_view balik) const {
  auto komentar = over_minisign(kluc_, vydanie.podpis, balik);
  if (!komentar) return chyba(std::move(komentar.error()));
  // The version and target are signed, so an older or foreign package signed
  // with the same key cannot pass for this release.
  const auto verzia = slovo(*komentar, "verzia");
  const auto ciel = slovo(*komentar, "ciel");
  if (!verzia || !ciel) return chyba("The signature's trusted comment does not name the release's version and target");
  if (*verzia != vydanie.verzia || *ciel != vydanie.ciel)
    return chyba("The signed release (version " + std::string(*verzia) + ", target " + std::string(*ciel) +
                 ") does not match the manifest (version " + vydanie.verzia + ", target " + vydanie.ciel + ")");
  // This is checked here as well as in skontroluj because stiahni and instaluj verify whatever
  // Vydanie they are handed.
  if (vydanie.ciel != ciel_.ciel()) return chyba("The release is for another target: " + vydanie.ciel);
  if (!je_program_pre_stroj(balik, ciel_.stroj)) return chyba("The update package is not a program for this computer");
  return {};
}

Vysledok<void> Aktualizator::instaluj(const Vydanie& vydanie, std::string_view balik,
                                      const std::filesystem::path& program) const {
  // Verifies again, so the bytes passed in need not be the ones stiahni checked.
  if (auto v = over(vydanie, balik); !v) return chyba(std::move(v.error()));
  return nainstaluj_program(balik, program);
}

Vysledok<void> nainstaluj_program(std::string_view balik, const std::filesystem::path& program) {
  const auto zlyhanie = [](int kod) { return chyba("Aktualizáciu sa nepodarilo nainštalovať: " + text_chyby_os(kod)); };
  struct stat povodny;
  // The program must already exist; its mode is copied onto the new file.
  if (::stat(program.c_str(), &povodny) != 0) return zlyhanie(errno);
  const std::filesystem::path priecinok = program.parent_path();

  // A name no one else holds: exclusive create, retried on a clash.
  static std::atomic<unsigned> poradie = 0;
  std::filesystem::path docasny;
  int fd = -1;
  for (int pokus = 0; pokus < 100 && fd < 0; ++pokus) {
    docasny = priecinok / ("." + program.filename().string() + ".aktualizacia-" + std::to_string(::getpid()) + "-" +
                           std::to_string(poradie++));
    // The file is created owner-only and receives the program's permission bits only after its
    // contents are synced.
    fd = ::open(docasny.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0 && errno != EEXIST) return zlyhanie(errno);
  }
  if (fd < 0) return zlyhanie(EEXIST);
  Deskriptor subor(fd);

  // The steps run in order: write, fsync, chmod, close, rename. The first error stops the rest and
  // removes the temporary file, leaving the old program untouched.
  int kod = zapis_vsetko_kod(subor.fd(), balik);
  if (kod == 0 && ::fsync(subor.fd()) != 0) kod = errno;
  // The permission bits only: a set-user-ID bit is never passed on.
  if (kod == 0 && ::fchmod(subor.fd(), povodny.st_mode & 0777) != 0) kod = errno;
  // A failure to close counts only when every earlier step succeeded.
  if (const int z = subor.zavri(); kod == 0) kod = z;
  // The rename stays within one directory, so the old program is replaced in one step.
  if (kod == 0 && ::rename(docasny.c_str(), program.c_str()) != 0) kod = errno;
  if (kod != 0) {
    ::unlink(docasny.c_str());
    return zlyhanie(kod);
  }
  // The rename itself made durable; the new program is in place either way.
  Deskriptor adresar(::open(priecinok.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A directory that cannot be opened or synced is ignored, since the new program is already in
  // place.
  if (adresar.fd() >= 0) ::fsync(adresar.fd());
  return {};
}
