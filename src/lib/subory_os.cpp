/*
 * Wraps POSIX calls for reading whole files, writing all bytes and creating exclusive temporary
 * files, and turns each errno into the text "{system message} (os error N)". Deskriptor owns one
 * descriptor and closes it when dropped, or earlier through zavri when the close's own result
 * matters. precitaj_subor opens through otvor_obycajny_subor, which refuses anything but a regular
 * file, then reads to the end. vytvor_docasny creates files under names from docasne_meno with
 * O_EXCL, and je_docasne_meno recognises the same pattern so that leftover files can be found
 * later.
 */
#include "lib/subory_os.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "lib/znaky_utf8.h"

std::string text_chyby_os(int cislo) {
  char buf[256];
  // GNU strerror_r may return a static text instead of filling buf.
  const char* text = ::strerror_r(cislo, buf, sizeof buf);
  return std::string(text) + " (os error " + std::to_string(cislo) + ")";
}

Deskriptor::~Deskriptor() {
  if (fd_ >= 0) ::close(fd_);
}

// fd_ is set to -1 before the close, so the destructor never closes the same number again, even
// when the close fails; an EINTR close counts as success (0).
int Deskriptor::zavri() {
  const int fd = std::exchange(fd_, -1);
  // On Linux the descriptor is gone even when the close was interrupted.
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

// Short writes move the view forward: writing 5000 bytes where the first call takes 3000 leaves
// 2000 for the next pass.
int zapis_vsetko_kod(int fd, std::string_view bajty) {
  while (!bajty.empty()) {
    const ssize_t n = ::write(fd, bajty.data(), bajty.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;  // a write that takes nothing would never finish
    bajty.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

Vysledok<void> zapis_vsetko(int fd, std::string_view bajty) {
  if (const int kod = zapis_vsetko_kod(fd, bajty)) return chyba(text_chyby_os(kod));
  return {};
}

std::string nie_je_subor(const std::filesystem::path& cesta) {
  return s_nahradou(cesta.filename().native()) + " nie je obyčajný súbor";
}

// `neexistuje` is written only when open itself fails, so the caller must initialise it. A FIFO
// opens at once here and is then refused by the S_ISREG test; the 0644 mode applies only when
// `priznaky` holds O_CREAT.
Vysledok<Deskriptor> otvor_obycajny_subor(const std::filesystem::path& cesta, int priznaky, bool* neexistuje) {
  // O_NONBLOCK: opening a FIFO would otherwise wait for its other end. It
  // changes nothing for a regular file, the only kind kept open.
  Deskriptor subor(::open(cesta.c_str(), priznaky | O_NONBLOCK | O_CLOEXEC, 0644));
  if (subor.fd() < 0) {
    const int kod = errno;
    if (neexistuje) *neexistuje = kod == ENOENT;
    return chyba(text_chyby_os(kod));
  }
  struct stat st;
  if (::fstat(subor.fd(), &st) != 0) return chyba(text_chyby_os(errno));
  if (S_ISDIR(st.st_mode)) return chyba(text_chyby_os(EISDIR));
  if (!S_ISREG(st.st_mode)) return chyba(nie_je_subor(cesta));
  return subor;
}

Vysledok<std::optional<std::string>> precitaj_subor(const std::filesystem::path& cesta) {
  bool neexistuje = false;
  auto otvoreny = otvor_obycajny_subor(cesta, O_RDONLY, &neexistuje);
  if (!otvoreny) {
    // Only ENOENT reads as "no file"; ENOTDIR, EACCES and the others stay errors.
    if (neexistuje) return std::optional<std::string>();
    return chyba(std::move(otvoreny.error()));
  }
  const Deskriptor subor = std::move(*otvoreny);
  std::string obsah;
  char buf[65536];
  // Reads 64 KiB at a time until read returns 0; interrupted reads are retried.
  for (;;) {
    const ssize_t n = ::read(subor.fd(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return chyba(text_chyby_os(errno));
    if (n == 0) break;
    obsah.append(buf, static_cast<std::size_t>(n));
  }
  return std::optional<std::string>(std::move(obsah));
}

std::string docasne_meno(std::string_view meno) {
  std::uint64_t nahoda = 0;
  // When getrandom fails, the process id, a per-process counter and a stack address are mixed
  // instead; the counter makes two calls in one process differ.
  if (::getrandom(&nahoda, sizeof nahoda, 0) != sizeof nahoda) {
    static std::atomic<std::uint64_t> pocitadlo{0};
    nahoda = (static_cast<std::uint64_t>(::getpid()) << 32) ^ ++pocitadlo ^
             static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&nahoda));
  }
  static constexpr char HEX[] = "0123456789abcdef";
  std::string text = "." + std::string(meno) + ".";
  // Sixteen 4-bit steps use up all 64 bits, lowest nibble first: meno "a.json" gives ".a.json."
  // followed by 16 lowercase hex digits and ".tmp".
  for (std::size_t i = 0; i < CIFRY_DOCASNEHO; ++i, nahoda >>= 4) text += HEX[nahoda & 0xf];
  return text + std::string(PRIPONA_DOCASNEHO);
}

bool je_docasne_meno(std::string_view meno) {
  if (!meno.starts_with('.') || !meno.ends_with(PRIPONA_DOCASNEHO)) return false;
  meno.remove_suffix(PRIPONA_DOCASNEHO.size());
  // "." + a name of at least one character + "." + the hex digits
  if (meno.size() < 3 + CIFRY_DOCASNEHO || meno[meno.size() - CIFRY_DOCASNEHO - 1] != '.') return false;
  return std::all_of(meno.end() - CIFRY_DOCASNEHO, meno.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// O_EXCL fails with EEXIST on anything already at the name, so the loop draws a new random name;
// there are nine tries (pokus 0 to 8) before the EEXIST text is returned.
Vysledok<Docasny> vytvor_docasny(const std::filesystem::path& priecinok, std::string_view meno) {
  for (int pokus = 0;; ++pokus) {
    std::filesystem::path cesta = priecinok / docasne_meno(meno);
    Deskriptor subor(::open(cesta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (subor.fd() >= 0) return Docasny{std::move(cesta), std::move(subor)};
    if (errno != EEXIST || pokus == 8) return chyba(text_chyby_os(errno));
  }
}
