/*
 * Turns text into output lines and writes them. jeden_riadok makes any text one escaped UTF-8
 * line. vypis_riadok writes that line to standard output and then appends it to a log file. The
 * log's folder comes from a replaceable provider kept in a function-local static, so
 * nastav_priecinok_logu affects every later vypis_riadok. zabezpec_standardne_vystupy is meant to
 * run before any output.
 */
#include "lib/vypis.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "lib/datovy_priecinok.h"
#include "lib/subory_os.h"
#include "lib/znaky_utf8.h"

namespace {

std::function<fs::path()>& priecinok_logu() {
  // Built on first use, so no static-initialization order matters; the provider is called again on
  // each line.
  static std::function<fs::path()> priecinok = [] { return datovy_priecinok(); };
  return priecinok;
}

}  // namespace

void nastav_priecinok_logu(std::function<fs::path()> priecinok) { priecinok_logu() = std::move(priecinok); }

std::string jeden_riadok(std::string_view text) {
  std::string riadok;
  riadok.reserve(text.size());
  pre_kazdy_znak(text, [&](UChar32 znak, std::string_view bajty) {
    char unik[16];
    if (znak < 0)
      riadok += NAHRADNY_ZNAK;
    else if (znak == '\n')
      riadok += "\\n";
    else if (znak == '\r')
      riadok += "\\r";
    else if (znak == '\t')
      riadok += "\\t";
    else if (znak < 0x20 || znak == 0x7F) {
      std::snprintf(unik, sizeof unik, "\\x%02x", static_cast<unsigned>(znak));
      riadok += unik;
    } else if ((znak >= 0x80 && znak < 0xA0) || znak == 0x2028 || znak == 0x2029) {
      std::snprintf(unik, sizeof unik, "\\u{%x}", static_cast<unsigned>(znak));
      riadok += unik;
    } else {
      // Printable characters keep their own bytes, so valid text passes unchanged.
      riadok += bajty;
    }
  });
  return riadok;
}

void vypis_riadok(std::string_view text) {
  std::string s = jeden_riadok(text);
  s.push_back('\n');
  (void)zapis_vsetko(STDOUT_FILENO, s);  // a missing reader is no error of the line

  // The folder is asked only here, when a line is actually written.
  const fs::path log = priecinok_logu()() / "tabrino-cli.log";
  // Only a regular file is a log: a FIFO at its name never holds the line.
  const auto subor = otvor_obycajny_subor(log, O_WRONLY | O_APPEND | O_CREAT);
  // With no usable log file the line still reached standard output.
  if (!subor) return;
  (void)zapis_vsetko(subor->fd(), s);  // one write: O_APPEND keeps the line whole at the end
}

void zabezpec_standardne_vystupy() {
  for (int fd = 0; fd <= 2; ++fd) {
    // EBADF from F_GETFD means the descriptor is closed.
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      int novy = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      // Lower descriptors are open by now, so open usually returns fd itself; dup2 covers any
      // other number.
      if (novy >= 0 && novy != fd) {
        ::dup2(novy, fd);
        ::close(novy);
      }
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
}
