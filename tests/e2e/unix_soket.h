#pragma once
// Unix sockets for the tests' stand-in servers and relay: an address from a path, listening and
// connecting on it, and a wait that a server's end cuts short.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <filesystem>

inline sockaddr_un adresa_unix(const std::filesystem::path& cesta) {
  sockaddr_un adresa{};
  adresa.sun_family = AF_UNIX;
  std::strncpy(adresa.sun_path, cesta.c_str(), sizeof adresa.sun_path - 1);
  return adresa;
}

// Binds `fd` to `cesta` and listens with a queue of `fronta`; false when either fails.
inline bool pocuvaj_na(int fd, const std::filesystem::path& cesta, int fronta) {
  const sockaddr_un adresa = adresa_unix(cesta);
  return ::bind(fd, reinterpret_cast<const sockaddr*>(&adresa), sizeof adresa) == 0 && ::listen(fd, fronta) == 0;
}

inline bool pripoj_na(int fd, const std::filesystem::path& cesta) {
  const sockaddr_un adresa = adresa_unix(cesta);
  return ::connect(fd, reinterpret_cast<const sockaddr*>(&adresa), sizeof adresa) == 0;
}

// Waits until `fd` can be read; false once `koniec` can (the server going).
inline bool pockaj_na_citanie(int fd, int koniec) {
  for (;;) {
    pollfd p[2] = {{fd, POLLIN, 0}, {koniec, POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) continue;
    if (p[1].revents) return false;
    if (p[0].revents) return true;
  }
}
