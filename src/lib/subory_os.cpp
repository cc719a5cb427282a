#include "lib/subory_os.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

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

Vysledok<std::optional<std::string>> precitaj_subor(const std::filesystem::path& cesta) {
  Deskriptor subor(::open(cesta.c_str(), O_RDONLY | O_CLOEXEC));
  if (subor.fd() < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return chyba(text_chyby_os(errno));
  }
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
