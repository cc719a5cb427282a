#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "lib/jedno_okno.h"
#include "lib/subory_os.h"
#include "platforma/okno.h"

Vysledok<void> restartuj() {
  // The file now at the executable's path, so an update that replaced it
  // starts the new program.
  std::error_code ec;
  std::string program = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec) return chyba(text_chyby_os(ec.value()));
  if (constexpr std::string_view ZMAZANY = " (deleted)"; program.ends_with(ZMAZANY))
    program.resize(program.size() - ZMAZANY.size());

  auto riadok = precitaj_subor("/proc/self/cmdline");
  if (!riadok) return chyba(std::move(riadok.error()));
  const std::string obsah = riadok->value_or("");
  std::vector<char*> argumenty;
  std::vector<std::string> texty;
  for (std::size_t od = 0; od < obsah.size();) {
    std::size_t koniec = obsah.find('\0', od);
    if (koniec == std::string::npos) koniec = obsah.size();
    texty.push_back(obsah.substr(od, koniec - od));
    od = koniec + 1;
  }
  if (texty.empty()) texty.push_back(program);
  for (auto& t : texty) argumenty.push_back(t.data());
  argumenty.push_back(nullptr);

  // Nothing but the standard streams passes to the new program: the display
  // connection and the web processes' sockets close, so those end with us.
  if (syscall(SYS_close_range, 3U, UINT_MAX, CLOSE_RANGE_CLOEXEC) != 0) {
    // Kernels before 5.11: one descriptor at a time.
    for (const auto& polozka : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
      const int fd = std::atoi(polozka.path().filename().c_str());
      if (fd > 2) fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    }
  }
  // Except the data folder's locks: the new program takes them over, so no
  // other start slips in while it comes up, and it knows itself for the
  // window handed over, which alone takes the bus name from its former self.
  const std::vector<int> zamok = deskriptory_zamku_procesu();
  for (int fd : zamok) fcntl(fd, F_SETFD, 0);
  std::fflush(nullptr);
  execv(program.c_str(), argumenty.data());
  const int cislo = errno;
  for (int fd : zamok) fcntl(fd, F_SETFD, FD_CLOEXEC);
  return chyba(text_chyby_os(cislo));
}
