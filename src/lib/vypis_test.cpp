#include "lib/vypis.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

TEST(JedenRiadok, RiadiaceZnakyAkoUnikyNeplatneBajtyAkoNahrada) {
  const struct {
    std::string text, riadok;
  } pripady[] = {
      {"Zebra – 203×203 dpi", "Zebra – 203×203 dpi"},
      {"A\nOK: vytlačené", "A\\nOK: vytlačené"},
      {"a\r\tb", "a\\r\\tb"},
      {std::string("a\0b\x1b[2J\x7f", 8), "a\\x00b\\x1b[2J\\x7f"},
      {"\xC2\x85x\xE2\x80\xA8", "\\u{85}x\\u{2028}"},
      {"tla\xFFč", "tla\xEF\xBF\xBDč"},
      {"\\ostáva", "\\ostáva"},
  };
  for (const auto& p : pripady) EXPECT_EQ(jeden_riadok(p.text), p.riadok);
}

// A name with a line break gives one line on standard output and in the log,
// the same bytes in both; the log lies in the folder the process gave.
TEST(VypisRiadok, JedenRiadokNaVystupeAjVLogu) {
  const auto priecinok =
      std::filesystem::temp_directory_path() / ("drumvesta-vypis-" + std::to_string(::getpid()));
  std::filesystem::remove_all(priecinok);
  std::filesystem::create_directories(priecinok);
  nastav_priecinok_logu([priecinok] { return priecinok; });
  ::testing::internal::CaptureStdout();
  vypis_riadok("OK: RAW 3 bajtov (a\nCHYBA: falošný)");
  const std::string vystup = ::testing::internal::GetCapturedStdout();
  std::ostringstream log;
  log << std::ifstream(priecinok / "tabrino-cli.log").rdbuf();
  EXPECT_EQ(vystup, "OK: RAW 3 bajtov (a\\nCHYBA: falošný)\n");
  EXPECT_EQ(log.str(), vystup);
  std::filesystem::remove_all(priecinok);
}

// A FIFO at the log's name, with or without a reader: the line goes to
// standard output at once and nothing is written into the FIFO.
TEST(VypisRiadok, RuraNaMieneLoguNecaka) {
  const auto priecinok =
      std::filesystem::temp_directory_path() / ("drumvesta-vypis-rura-" + std::to_string(::getpid()));
  std::filesystem::remove_all(priecinok);
  std::filesystem::create_directories(priecinok);
  const auto rura = priecinok / "tabrino-cli.log";
  ASSERT_EQ(::mkfifo(rura.c_str(), 0600), 0);
  nastav_priecinok_logu([priecinok] { return priecinok; });
  for (const bool s_citatelom : {false, true}) {
    const int citatel = s_citatelom ? ::open(rura.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    ::testing::internal::CaptureStdout();
    vypis_riadok("OK: RAW 3 bajtov");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "OK: RAW 3 bajtov\n");
    if (citatel >= 0) {
      char bajt;
      EXPECT_EQ(::read(citatel, &bajt, 1), 0) << "nothing went into the FIFO";
      ::close(citatel);
    }
  }
  EXPECT_TRUE(std::filesystem::is_fifo(rura));
  std::filesystem::remove_all(priecinok);
}

}  // namespace
