// Raw printing: one job, bytes unchanged; a buffer in one write, a file in
// chunks as it is read.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <vector>

#include "lib/subory_os.h"

#include "tlac/spooler.h"
#include "tlac/chyby_tlace.h"
#include "tlac/davky.h"
#include "tlac/tlac.h"

Vysledok<std::uint32_t> vytlac_surovo(Tlaciarne& tlaciarne, const std::string& tlaciaren,
                                      const std::string& nazovUlohy, std::span<const std::uint8_t> data,
                                      const Prevzatie& prevzata) {
  // The count of one write is 32-bit; a larger buffer is refused before the
  // printer is touched.
  if (data.size() > std::numeric_limits<std::uint32_t>::max())
    return chyba("RAW údaje sú príliš veľké (" + std::to_string(data.size()) + " bajtov)");

  auto otvorena = tlaciarne.otvor(tlaciaren, std::nullopt);
  if (!otvorena) return chyba(text_neotvorenej(tlaciaren, otvorena.error()));

  auto uloha = (*otvorena)->zacni_surovu(nazovUlohy);
  if (!uloha) {
    po_zlyhani(uloha.error(), prevzata);
    return chyba(s_kodom("RAW tlač sa nedala začať", uloha.error()));
  }

  const SurovaUloha::Zapis zapis = (*uloha)->zapis(data);
  auto dokoncena = (*uloha)->dokonci();
  if (!dokoncena) po_zlyhani(dokoncena.error(), prevzata);
  if (zapis.zapisane != data.size()) {
    const std::string prijala =
        "Tlačiareň prijala " + std::to_string(zapis.zapisane) + " z " + std::to_string(data.size()) + " bajtov";
    return chyba(s_kodom(prijala, zapis.kod));
  }
  if (!dokoncena) return chyba(text_odmietnutej(dokoncena.error()));
  if (auto zle = po_prevzati(tlaciarne, tlaciaren, (*uloha)->id(), prevzata)) return chyba(std::move(*zle));
  return static_cast<std::uint32_t>(data.size());
}

namespace {

constexpr std::size_t KUS = 1 << 16;

// One chunk of the file: its size (0 at the end), or the errno of the read.
std::expected<std::size_t, int> citaj_kus(int fd, std::vector<std::uint8_t>& kus) {
  for (;;) {
    const ssize_t n = ::read(fd, kus.data(), kus.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(errno);
  }
}

std::string prilis_velky(std::uint64_t najviac) {
  return "RAW súbor je väčší ako " + std::to_string(najviac) + " bajtov";
}

}  // namespace

Vysledok<std::uint32_t> vytlac_surovo_zo_suboru(Tlaciarne& tlaciarne, const std::string& tlaciaren,
                                                const std::string& nazovUlohy, int fd, std::uint64_t najviac,
                                                const Prevzatie& prevzata) {
  // The size is checked before anything is read; a file without one (a
  // device, a pipe) is checked as it is read.
  struct stat st;
  if (::fstat(fd, &st) != 0) return chyba(text_chyby_os(errno));
  if (S_ISDIR(st.st_mode)) return chyba(text_chyby_os(EISDIR));
  const bool ma_velkost = S_ISREG(st.st_mode);
  if (ma_velkost && static_cast<std::uint64_t>(st.st_size) > najviac) return chyba(prilis_velky(najviac));

  std::vector<std::uint8_t> kus(KUS);
  auto n = citaj_kus(fd, kus);
  if (!n) return chyba(text_chyby_os(n.error()));
  if (*n == 0) return chyba(std::string("RAW súbor je prázdny, tlačiť nie je čo"));

  auto otvorena = tlaciarne.otvor(tlaciaren, std::nullopt);
  if (!otvorena) return chyba(text_neotvorenej(tlaciaren, otvorena.error()));
  auto uloha = (*otvorena)->zacni_surovu(nazovUlohy);
  if (!uloha) {
    po_zlyhani(uloha.error(), prevzata);
    return chyba(s_kodom("RAW tlač sa nedala začať", uloha.error()));
  }

  // A job dropped unfinished is cancelled: nothing of a refused file prints.
  std::uint64_t spolu = 0;
  while (*n > 0) {
    if (spolu + *n > najviac) return chyba(prilis_velky(najviac));
    const SurovaUloha::Zapis zapis = (*uloha)->zapis({kus.data(), *n});
    spolu += zapis.zapisane;
    if (zapis.zapisane != *n) {
      const std::string prijala = "Tlačiareň prijala " + std::to_string(spolu) + " bajtov súboru";
      if (auto d = (*uloha)->dokonci(); !d) po_zlyhani(d.error(), prevzata);
      return chyba(s_kodom(prijala, zapis.kod));
    }
    n = citaj_kus(fd, kus);
    if (!n) return chyba(text_chyby_os(n.error()));
  }
  auto dokoncena = (*uloha)->dokonci();
  if (!dokoncena) {
    po_zlyhani(dokoncena.error(), prevzata);
    return chyba(text_odmietnutej(dokoncena.error()));
  }
  if (auto zle = po_prevzati(tlaciarne, tlaciaren, (*uloha)->id(), prevzata)) return chyba(std::move(*zle));
  return static_cast<std::uint32_t>(spolu);
}
