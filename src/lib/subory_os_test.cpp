/*
 * Checks a round trip through zapis_vsetko_kod, zavri and precitaj_subor, that a missing file
 * reads as none rather than an error, and that a failed write or open carries the system's own
 * text.
 */
#include "lib/subory_os.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

namespace {

namespace fs = std::filesystem;

TEST(SuboryOs, ZapisACitanieCelehoSuboru) {
  // The process id in the name keeps concurrent test runs from sharing one file.
  const fs::path cesta = fs::temp_directory_path() / ("drumvesta-subory-os-" + std::to_string(::getpid()));
  const std::string obsah(200000, 'x');  // more than one read's buffer
  {
    Deskriptor subor(::open(cesta.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ASSERT_GE(subor.fd(), 0);
    EXPECT_EQ(zapis_vsetko_kod(subor.fd(), obsah), 0);
    EXPECT_EQ(subor.zavri(), 0);
    EXPECT_EQ(subor.fd(), -1);
  }
  auto precitane = precitaj_subor(cesta);
  // Removed before the assertions, so a failure leaves no file behind and the second read meets a
  // missing path.
  fs::remove(cesta);
  ASSERT_TRUE(precitane && *precitane);
  EXPECT_EQ(**precitane, obsah);

  auto chybajuci = precitaj_subor(cesta);
  ASSERT_TRUE(chybajuci);
  EXPECT_FALSE(*chybajuci);
}

TEST(SuboryOs, ChybaZapisuSKodomATextom) {
  // /dev/full fails every write with ENOSPC (28).
  const Deskriptor plny(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_GE(plny.fd(), 0);
  EXPECT_EQ(zapis_vsetko_kod(plny.fd(), "abc"), ENOSPC);
  EXPECT_EQ(zapis_vsetko(plny.fd(), "abc").error(), "No space left on device (os error 28)");
  // A path below a device fails with ENOTDIR, not ENOENT, so it is an error and not "none".
  EXPECT_EQ(precitaj_subor("/dev/null/x").error(), "Not a directory (os error 20)");
}

}  // namespace
