#include "lib/jedno_okno.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

// FNV-1a, 64 bits: stable across versions, so a program started again after
// an update derives the same id and the same name.
std::uint64_t odtlacok(std::string_view bajty) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char b : bajty) {
    h ^= b;
    h *= 0x100000001b3ULL;
  }
  return h;
}

// 16 hex digits of the hash of the folder's path as it resolves now.
std::string odtlacok_cesty(const fs::path& datovy) {
  std::error_code ec;
  fs::path cesta = fs::canonical(datovy, ec);
  if (ec) cesta = fs::absolute(datovy, ec).lexically_normal();
  static constexpr char HEX[] = "0123456789abcdef";
  const std::uint64_t h = odtlacok(cesta.native());
  std::string text;
  for (int posun = 60; posun >= 0; posun -= 4) text += HEX[(h >> posun) & 0xf];
  return text;
}

// A descriptor this process already has open, other than `okrem`, that
// `zhoduje_sa` accepts: one kept across a restart in place.
std::optional<int> zdedeny_deskriptor(int okrem, const std::function<bool(int)>& zhoduje_sa) {
  std::unique_ptr<DIR, int (*)(DIR*)> polozky(::opendir("/proc/self/fd"), ::closedir);
  if (!polozky) return std::nullopt;
  while (const dirent* polozka = ::readdir(polozky.get())) {
    char* koniec = nullptr;
    const long cislo = std::strtol(polozka->d_name, &koniec, 10);
    if (*koniec != '\0' || koniec == polozka->d_name || cislo <= 2 || cislo == okrem ||
        cislo == ::dirfd(polozky.get()))
      continue;
    if (zhoduje_sa(static_cast<int>(cislo))) return static_cast<int>(cislo);
  }
  return std::nullopt;
}

bool uzamkni(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

struct Cast {
  StavZamku stav;
  int fd = -1;
  bool prevzaty = false;
};

// The folder's flock, on `fd` (an open descriptor of the folder, taken over).
Cast zamkni_priecinok(int fd) {
  if (uzamkni(fd)) return {StavZamku::drzi, fd};
  const int cislo = errno;
  if (cislo != EWOULDBLOCK) {
    ::close(fd);
    return {StavZamku::bez_zamku};
  }
  struct stat zamok;
  std::optional<int> drziaci;
  if (::fstat(fd, &zamok) == 0)
    drziaci = zdedeny_deskriptor(fd, [&](int iny) {
      struct stat st;
      return ::fstat(iny, &st) == 0 && st.st_dev == zamok.st_dev && st.st_ino == zamok.st_ino && uzamkni(iny);
    });
  ::close(fd);
  if (!drziaci) return {StavZamku::obsadeny};
  // A descriptor of its own on the same open file, so the lock is held as
  // long as this object lives; no program started from here on inherits
  // either of them.
  ::fcntl(*drziaci, F_SETFD, FD_CLOEXEC);
  const int vlastny = ::fcntl(*drziaci, F_DUPFD_CLOEXEC, 3);
  if (vlastny < 0) return {StavZamku::bez_zamku};
  return {StavZamku::drzi, vlastny, true};
}

// Whether the name is held by a window of this user. Any local user can bind
// an abstract name, so the holder is asked who it is: a window listens on its
// name, and the kernel vouches for the user that made it listen. A name held
// by anything else (another user, a socket that does not listen) stands in
// no one's way; the folder's own lock still keeps one window per folder.
bool drzi_okno_pouzivatela(const sockaddr_un& adresa, socklen_t dlzka) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return true;
  bool nase = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&adresa), dlzka) == 0) {
    ucred kto{};
    socklen_t dlzka_kto = sizeof kto;
    nase = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &kto, &dlzka_kto) == 0 && kto.uid == ::getuid();
  } else {
    nase = errno == EAGAIN;  // its queue is full: a listener all the same, who cannot be asked
  }
  ::close(fd);
  return nase;
}

// The path's name: an abstract socket bound to a name made of the user and the
// hash of the path (the kernel frees it when the process ends, and nothing of
// it lies on a disk). The user keeps another user's window from standing in
// the way of this one.
Cast zamkni_cestu(const fs::path& datovy) {
  const std::string meno = "drumvesta-okno." + std::to_string(::getuid()) + "." + odtlacok_cesty(datovy);
  sockaddr_un adresa{};
  adresa.sun_family = AF_UNIX;
  std::memcpy(adresa.sun_path + 1, meno.data(), meno.size());
  const auto dlzka = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + meno.size());

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {StavZamku::bez_zamku};
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&adresa), dlzka) == 0) {
    if (::listen(fd, SOMAXCONN) == 0) return {StavZamku::drzi, fd};
    ::close(fd);
    return {StavZamku::bez_zamku};
  }
  const int cislo = errno;
  ::close(fd);
  if (cislo != EADDRINUSE) return {StavZamku::bez_zamku};
  const std::optional<int> drziaci = zdedeny_deskriptor(-1, [&](int iny) {
    sockaddr_un jeho{};
    socklen_t jeho_dlzka = sizeof jeho;
    return ::getsockname(iny, reinterpret_cast<sockaddr*>(&jeho), &jeho_dlzka) == 0 && jeho_dlzka == dlzka &&
           std::memcmp(&jeho, &adresa, dlzka) == 0;
  });
  if (!drziaci) return {drzi_okno_pouzivatela(adresa, dlzka) ? StavZamku::obsadeny : StavZamku::bez_zamku};
  ::fcntl(*drziaci, F_SETFD, FD_CLOEXEC);
  return {StavZamku::drzi, *drziaci, true};
}

}  // namespace

std::string id_aplikacie(std::string_view identifikator, const fs::path& datovy) {
  return std::string(identifikator) + ".d" + odtlacok_cesty(datovy);
}

ZamokOkna ZamokOkna::zamkni(const fs::path& datovy) {
  const int fd = ::open(datovy.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return ZamokOkna(StavZamku::bez_zamku, -1, -1, false);
  const Cast cesta = zamkni_cestu(datovy);
  if (cesta.stav == StavZamku::obsadeny) {
    ::close(fd);
    return ZamokOkna(StavZamku::obsadeny, -1, -1, false);
  }
  const Cast priecinok = zamkni_priecinok(fd);
  if (priecinok.stav == StavZamku::obsadeny) {
    if (cesta.fd >= 0) ::close(cesta.fd);
    return ZamokOkna(StavZamku::obsadeny, -1, -1, false);
  }
  // Either lock alone still keeps one window: a file system without flock
  // has the path's name, and the folder's lock stands without the name.
  const bool drzi = cesta.stav == StavZamku::drzi || priecinok.stav == StavZamku::drzi;
  return ZamokOkna(drzi ? StavZamku::drzi : StavZamku::bez_zamku, priecinok.fd, cesta.fd,
                   cesta.prevzaty || priecinok.prevzaty);
}

ZamokOkna::ZamokOkna(ZamokOkna&& iny) noexcept
    : stav_(iny.stav_),
      priecinok_(std::exchange(iny.priecinok_, -1)),
      cesta_(std::exchange(iny.cesta_, -1)),
      prevzaty_(iny.prevzaty_) {}

ZamokOkna& ZamokOkna::operator=(ZamokOkna&& iny) noexcept {
  if (this != &iny) {
    uvolni();
    stav_ = iny.stav_;
    priecinok_ = std::exchange(iny.priecinok_, -1);
    cesta_ = std::exchange(iny.cesta_, -1);
    prevzaty_ = iny.prevzaty_;
  }
  return *this;
}

ZamokOkna::~ZamokOkna() { uvolni(); }

void ZamokOkna::uvolni() {
  if (priecinok_ >= 0) ::close(std::exchange(priecinok_, -1));
  if (cesta_ >= 0) ::close(std::exchange(cesta_, -1));
}

std::vector<int> ZamokOkna::deskriptory() const {
  std::vector<int> fd;
  for (int d : {priecinok_, cesta_})
    if (d >= 0) fd.push_back(d);
  return fd;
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

bool zamok_procesu_prevzaty() {
  const auto& zamok = zamok_procesu();
  return zamok && zamok->prevzaty();
}

std::vector<int> deskriptory_zamku_procesu() {
  const auto& zamok = zamok_procesu();
  return zamok ? zamok->deskriptory() : std::vector<int>{};
}
