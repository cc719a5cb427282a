#include "lib/subory_os.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

int Deskriptor::zavri() {
  const int fd = std::exchange(fd_, -1);
  // On Linux the descriptor is gone even when the close was interrupted.
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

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
    if (neexistuje) return std::optional<std::string>();
    return chyba(std::move(otvoreny.error()));
  }
  const Deskriptor subor = std::move(*otvoreny);
  std::string obsah;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(subor.fd(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return chyba(text_chyby_os(errno));
    if (n == 0) break;
    obsah.append(buf, static_cast<std::size_t>(n));
  }
  return std::optional<std::string>(std::move(obsah));
}
