#include "lib/vypis.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "lib/datovy_priecinok.h"
#include "lib/subory_os.h"

void vypis_riadok(std::string_view riadok) {
  std::string s;
  s.reserve(riadok.size() + 1);
  s.append(riadok).push_back('\n');
  (void)zapis_vsetko(STDOUT_FILENO, s);  // a missing reader is no error of the line

  const fs::path log = datovy_priecinok() / "tabrino-cli.log";
  const Deskriptor subor(::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (subor.fd() < 0) return;
  (void)zapis_vsetko(subor.fd(), s);  // one write: O_APPEND keeps the line whole at the end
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
