#include "lib/subory_os.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string text_chyby_os(int cislo) {
  char buf[256];
  // GNU strerror_r may return a static text instead of filling buf.
  const char* text = ::strerror_r(cislo, buf, sizeof buf);
  return std::string(text) + " (os error " + std::to_string(cislo) + ")";
}

Vysledok<void> zapis_vsetko(int fd, std::string_view bajty) {
  while (!bajty.empty()) {
    const ssize_t n = ::write(fd, bajty.data(), bajty.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return chyba(text_chyby_os(errno));
    }
    bajty.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Vysledok<std::optional<std::string>> precitaj_subor(const std::filesystem::path& cesta) {
  const int fd = ::open(cesta.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return chyba(text_chyby_os(errno));
  }
  std::string obsah;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int cislo = errno;
      ::close(fd);
      return chyba(text_chyby_os(cislo));
    }
    if (n == 0) break;
    obsah.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(obsah));
}
