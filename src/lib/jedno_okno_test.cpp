/*
 * Checks the window lock and the application id. The lock tests take a ZamokOkna in this process
 * and probe the folder from outside with two helpers. skus_cudzi_zamok gives CUDZI_ZAMKNUTY while
 * the folder's lock is held and 0 once it is free. druhy_start_najde is compared with a StavZamku
 * cast to int. Each lock test then drops the lock with reset to see both probes turn free. The id
 * test runs id_aplikacie over several spellings of one folder and over distinct folders.
 */
#include "lib/jedno_okno.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "lib/zamok_testu.h"
#include "tlac/priecinok_testu.h"

namespace {

namespace fs = std::filesystem;

// Creates koren/data before each test, so every lock test starts from an existing, empty data
// folder.
class Zamok : public PriecinokTestu {
 protected:
  void SetUp() override {
    PriecinokTestu::SetUp();
    koren = priecinok_;
    fs::create_directories(koren / "data");
  }
  fs::path koren;
};

TEST_F(Zamok, DrziHoLenJedenProcesAKymZije) {
  const fs::path datovy = koren / "data";
  std::optional<ZamokOkna> zamok = ZamokOkna::zamkni(datovy);
  ASSERT_EQ(zamok->stav(), StavZamku::drzi);
  EXPECT_TRUE(fs::is_empty(datovy)) << "the lock adds nothing to the folder";
  EXPECT_EQ(skus_cudzi_zamok(datovy), CUDZI_ZAMKNUTY);
  EXPECT_EQ(druhy_start_najde(datovy), static_cast<int>(StavZamku::obsadeny));
  // The same folder by another path is the same lock.
  fs::create_directory_symlink(datovy, koren / "odkaz");
  // The path through the symlink canonicalizes to the same folder, so it hashes to the same
  // abstract name and opens the same inode for flock.
  EXPECT_EQ(druhy_start_najde(koren / "odkaz" / "."), static_cast<int>(StavZamku::obsadeny));

  // Destroying the lock runs uvolni, which closes both descriptors and so frees the flock and the
  // abstract name together.
  zamok.reset();
  EXPECT_EQ(skus_cudzi_zamok(datovy), 0);
  EXPECT_EQ(druhy_start_najde(datovy), static_cast<int>(StavZamku::drzi));
}

// A program the window starts (a file manager, a helper) outlives it without
// keeping its folder locked.
TEST_F(Zamok, ProgramSpustenyOknomHoNedrzi) {
  const fs::path datovy = koren / "data";
  std::optional<ZamokOkna> zamok = ZamokOkna::zamkni(datovy);
  ASSERT_EQ(zamok->stav(), StavZamku::drzi);
  EXPECT_FALSE(zamok->prevzaty());
  pid_t dieta;
  std::vector<std::string> a{"/bin/sleep", "30"};
  char* argv[] = {a[0].data(), a[1].data(), nullptr};
  // No file actions are given, so the child inherits only descriptors without close-on-exec; both
  // lock descriptors carry it, which is why the probes below find the folder free while sleep
  // still runs.
  ASSERT_EQ(::posix_spawn(&dieta, argv[0], nullptr, nullptr, argv, environ), 0);
  zamok.reset();
  EXPECT_EQ(skus_cudzi_zamok(datovy), 0);
  EXPECT_EQ(druhy_start_najde(datovy), static_cast<int>(StavZamku::drzi)) << "the child keeps the path's name";
  ::kill(dieta, SIGKILL);
  ::waitpid(dieta, nullptr, 0);
}

// A folder moved aside and made again at the same path (as restoring a
// backup does) is a new folder: the lock held on the old one does not guard
// it, the one on the path does. The old folder under its new name stays held.
TEST_F(Zamok, PriecinokZnovaVytvorenyNaTejIstejCesteJeObsadeny) {
  const fs::path datovy = koren / "data";
  std::ofstream(datovy / "nastavenia.json") << "{}";
  std::optional<ZamokOkna> zamok = ZamokOkna::zamkni(datovy);
  ASSERT_EQ(zamok->stav(), StavZamku::drzi);
  fs::rename(datovy, koren / "data.old");
  // The rename moves the locked inode to data.old, and the copy makes a new inode at data, whose
  // flock is free.
  fs::copy(koren / "data.old", datovy, fs::copy_options::recursive);
  ASSERT_EQ(skus_cudzi_zamok(datovy), 0) << "the new folder is no longer the locked one";

  // The abstract name is keyed by the path's hash, so it still catches a start on the recreated
  // folder.
  EXPECT_EQ(druhy_start_najde(datovy), static_cast<int>(StavZamku::obsadeny));
  // The "." and the trailing empty element canonicalize away, so this is the same path and the
  // same name.
  EXPECT_EQ(druhy_start_najde(koren / "." / "data" / ""), static_cast<int>(StavZamku::obsadeny));
  // This path hashes to a different, free name, but the old inode's flock is still held, so it
  // reads as taken.
  EXPECT_EQ(druhy_start_najde(koren / "data.old"), static_cast<int>(StavZamku::obsadeny));
  EXPECT_EQ(skus_cudzi_zamok(datovy), 0) << "a second start that found the path taken keeps nothing";

  zamok.reset();
  EXPECT_EQ(druhy_start_najde(datovy), static_cast<int>(StavZamku::drzi));
  EXPECT_EQ(druhy_start_najde(koren / "data.old"), static_cast<int>(StavZamku::drzi));
}

// The abstract name this process's lock on `datovy` is bound to, read from its own socket.
std::string meno_zamku_cesty(const fs::path& datovy) {
  // The lock is local and is released on return, so the name comes back unbound; the socket is the
  // descriptor whose address starts with a zero byte, and the name is its length minus the offset
  // and that byte.
  std::optional<ZamokOkna> zamok = ZamokOkna::zamkni(datovy);
  for (const int fd : zamok->deskriptory()) {
    sockaddr_un adresa{};
    socklen_t dlzka = sizeof adresa;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&adresa), &dlzka) == 0 && adresa.sun_family == AF_UNIX &&
        dlzka > offsetof(sockaddr_un, sun_path) + 1 && adresa.sun_path[0] == '\0')
      return std::string(adresa.sun_path + 1, dlzka - offsetof(sockaddr_un, sun_path) - 1);
  }
  return "";
}

// Another local user holds the name of this user's path, listening or not: a
// start on the folder still takes it, and the folder's own lock keeps it one.
TEST_F(Zamok, MenoCestyDrzaneCudzimPouzivatelomNestojiVCeste) {
  const fs::path datovy = koren / "data";
  const std::string meno = meno_zamku_cesty(datovy);
  ASSERT_FALSE(meno.empty()) << "the lock holds no name of the path";
  // Binding as uid 65534 needs setuid, so the name is read first and the switch happens in a
  // forked child.
  if (::getuid() != 0) GTEST_SKIP() << "taking the name as another user needs root";
  for (const bool pocuva : {true, false}) {
    int pripraveny[2];
    ASSERT_EQ(::pipe(pripraveny), 0);
    const pid_t cudzi = ::fork();
    ASSERT_GE(cudzi, 0);
    if (cudzi == 0) {
      sockaddr_un adresa{};
      adresa.sun_family = AF_UNIX;
      std::memcpy(adresa.sun_path + 1, meno.data(), meno.size());
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      // setgid must come before setuid, because after dropping the uid the child may no longer
      // change its group.
      const bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 &&
                      ::bind(fd, reinterpret_cast<const sockaddr*>(&adresa),
                             static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + meno.size())) == 0 &&
                      (!pocuva || ::listen(fd, 1) == 0);
      const char znak = ok ? '1' : '0';
      if (::write(pripraveny[1], &znak, 1) != 1) ::_exit(1);
      ::pause();
      ::_exit(0);
    }
    ::close(pripraveny[1]);
    char znak = 0;
    // Waiting for the byte makes sure the name is bound before this process tries to lock.
    ASSERT_EQ(::read(pripraveny[0], &znak, 1), 1);
    ::close(pripraveny[0]);
    EXPECT_EQ(znak, '1') << "the other user could not take the name";
    {
      // bind meets EADDRINUSE. A listening peer reports uid 65534, and a socket that is only bound
      // refuses the connect without EAGAIN, so the name reads as no one's in both cases and the
      // flock alone makes this drzi.
      std::optional<ZamokOkna> zamok = ZamokOkna::zamkni(datovy);
      EXPECT_EQ(zamok->stav(), StavZamku::drzi) << (pocuva ? "listening" : "bound only");
      EXPECT_EQ(druhy_start_najde(datovy), static_cast<int>(StavZamku::obsadeny)) << "the folder's lock still holds";
    }
    ::kill(cudzi, SIGKILL);
    ::waitpid(cudzi, nullptr, 0);
  }
}

TEST_F(Zamok, BezPriecinkaBezZamku) {
  // open with O_DIRECTORY fails on a missing path and on a plain file, so no lock is taken and
  // nothing is created.
  EXPECT_EQ(ZamokOkna::zamkni(koren / "nie-je").stav(), StavZamku::bez_zamku);
  EXPECT_FALSE(fs::exists(koren / "nie-je"));
  const fs::path subor = koren / "subor";
  std::ofstream(subor) << "";
  EXPECT_EQ(ZamokOkna::zamkni(subor).stav(), StavZamku::bez_zamku);
}

// An application id: dot-separated elements of letters, digits, "_" and
// "-", none starting with a digit, at most 255 characters.
bool platne_id(const std::string& id) {
  // The group repeated by "+" requires at least two dot-separated elements.
  static const std::regex tvar(R"([A-Za-z_-][A-Za-z0-9_-]*(\.[A-Za-z_-][A-Za-z0-9_-]*)+)");
  return id.size() <= 255 && std::regex_match(id, tvar);
}

TEST(IdAplikacie, JedenPriecinokJednoIdInePriecinkyIne) {
  const fs::path koren = fs::temp_directory_path() / ("drumvesta-id-" + std::to_string(::getpid()));
  fs::remove_all(koren);
  const fs::path a = koren / "a";
  // "chyba" is never created, so its canonical form fails and the id falls back to the lexically
  // normal absolute path.
  for (const char* p : {"a", "b", "A", "a ", "Dáta s medzerou", "x"}) fs::create_directories(koren / p);
  fs::create_directory_symlink(a, koren / "odkaz");
  const std::string id = id_aplikacie("sk.belmik.tabrino", a);
  EXPECT_TRUE(std::regex_match(id, std::regex(R"(sk\.belmik\.tabrino\.d[0-9a-f]{16})"))) << id;

  const fs::path povodny = fs::current_path();
  fs::current_path(koren);
  // The relative spellings resolve against the current directory, which is why it is switched to
  // koren first and restored after.
  const fs::path rovnake[] = {a / "", a / ".", koren / "b" / ".." / "a", koren / "odkaz", "a", "./x/../a/"};
  for (const auto& p : rovnake) EXPECT_EQ(id_aplikacie("sk.belmik.tabrino", p), id) << p;
  fs::current_path(povodny);

  std::set<std::string> ine{id};
  // The 3000-character path cannot be canonicalized, yet its id keeps the fixed 16 hex digits, so
  // it stays within 255 characters.
  const fs::path rozne[] = {koren / "b", koren / "A", koren / "a ", koren / "Dáta s medzerou", koren / "chyba",
                            koren / std::string(3000, 'n'), "/"};
  for (const auto& p : rozne) {
    const std::string i = id_aplikacie("sk.belmik.tabrino", p);
    EXPECT_TRUE(platne_id(i)) << i;
    // The set starts with the first id, so any collision among these folders, or with folder a,
    // fails insert.
    EXPECT_TRUE(ine.insert(i).second) << p << " shares its id with another folder";
  }
  fs::remove_all(koren);
}

}  // namespace
