#include "lib/jedno_okno.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

// FNV-1a, 64 bits: stable across versions, so a program started again after
// an update derives the same id.
std::uint64_t odtlacok(std::string_view bajty) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char b : bajty) {
    h ^= b;
    h *= 0x100000001b3ULL;
  }
  return h;
}

bool uzamkni(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

// A descriptor this process already has open on the same folder as `fd`
// whose open file holds the lock: one kept across a restart in place.
std::optional<int> drziaci_deskriptor(int fd) {
  struct stat zamok;
  if (::fstat(fd, &zamok) != 0) return std::nullopt;
  std::unique_ptr<DIR, int (*)(DIR*)> polozky(::opendir("/proc/self/fd"), ::closedir);
  if (!polozky) return std::nullopt;
  while (const dirent* polozka = ::readdir(polozky.get())) {
    char* koniec = nullptr;
    const long cislo = std::strtol(polozka->d_name, &koniec, 10);
    if (*koniec != '\0' || koniec == polozka->d_name || cislo <= 2 || cislo == fd ||
        cislo == ::dirfd(polozky.get()))
      continue;
    struct stat st;
    const int iny = static_cast<int>(cislo);
    if (::fstat(iny, &st) == 0 && st.st_dev == zamok.st_dev && st.st_ino == zamok.st_ino && uzamkni(iny))
      return iny;
  }
  return std::nullopt;
}

}  // namespace

std::string id_aplikacie(std::string_view identifikator, const fs::path& datovy) {
  std::error_code ec;
  fs::path cesta = fs::canonical(datovy, ec);
  if (ec) cesta = fs::absolute(datovy, ec).lexically_normal();
  static constexpr char HEX[] = "0123456789abcdef";
  std::string id = std::string(identifikator) + ".d";
  const std::uint64_t h = odtlacok(cesta.native());
  for (int posun = 60; posun >= 0; posun -= 4) id += HEX[(h >> posun) & 0xf];
  return id;
}

ZamokOkna ZamokOkna::zamkni(const fs::path& datovy) {
  const int fd = ::open(datovy.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return ZamokOkna(StavZamku::bez_zamku, -1);
  if (uzamkni(fd)) return ZamokOkna(StavZamku::drzi, fd);
  const int cislo = errno;
  if (cislo != EWOULDBLOCK) {
    ::close(fd);
    return ZamokOkna(StavZamku::bez_zamku, -1);
  }
  const std::optional<int> drziaci = drziaci_deskriptor(fd);
  ::close(fd);
  if (!drziaci) return ZamokOkna(StavZamku::obsadeny, -1);
  // A descriptor of its own on the same open file, so the lock is held as
  // long as this object lives; no program started from here on inherits
  // either of them.
  ::fcntl(*drziaci, F_SETFD, FD_CLOEXEC);
  const int vlastny = ::fcntl(*drziaci, F_DUPFD_CLOEXEC, 3);
  if (vlastny < 0) return ZamokOkna(StavZamku::bez_zamku, -1);
  return ZamokOkna(StavZamku::drzi, vlastny);
}

ZamokOkna::ZamokOkna(ZamokOkna&& iny) noexcept : stav_(iny.stav_), fd_(std::exchange(iny.fd_, -1)) {}

ZamokOkna& ZamokOkna::operator=(ZamokOkna&& iny) noexcept {
  if (this != &iny) {
    if (fd_ >= 0) ::close(fd_);
    stav_ = iny.stav_;
    fd_ = std::exchange(iny.fd_, -1);
  }
  return *this;
}

ZamokOkna::~ZamokOkna() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {
std::optional<ZamokOkna>& zamok_procesu() {
  static std::optional<ZamokOkna> zamok;
  return zamok;
}
}  // namespace

StavZamku zamkni_okno_procesu(const fs::path& datovy) {
  auto& zamok = zamok_procesu();
  zamok = ZamokOkna::zamkni(datovy);
  return zamok->stav();
}

int deskriptor_zamku_procesu() {
  const auto& zamok = zamok_procesu();
  return zamok ? zamok->deskriptor() : -1;
}
