#include "lib/vypis.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "lib/datovy_priecinok.h"

namespace {

// Writes all of `data`; false on any failure (EPIPE included).
bool zapis_vsetko(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

void vypis_riadok(std::string_view riadok) {
  std::string s;
  s.reserve(riadok.size() + 1);
  s.append(riadok).push_back('\n');
  zapis_vsetko(STDOUT_FILENO, s);

  const fs::path log = datovy_priecinok() / "tabrino-cli.log";
  int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  zapis_vsetko(fd, s);  // one write: O_APPEND keeps the line whole at the end
  ::close(fd);
}

void zabezpec_standardne_vystupy() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      int novy = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (novy >= 0 && novy != fd) {
        ::dup2(novy, fd);
        ::close(novy);
      }
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
}
