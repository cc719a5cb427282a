#pragma once
// File access on the operating system's own terms, with its error texts:
// "{system message} (os error {code})".
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lib/vysledok.h"

// The system's message of an error number: "No such file or directory (os error 2)".
std::string text_chyby_os(int cislo);

// Owns one open descriptor (negative: none) and closes it when dropped.
class Deskriptor {
 public:
  explicit Deskriptor(int fd = -1) : fd_(fd) {}
  ~Deskriptor();
  Deskriptor(const Deskriptor&) = delete;
  Deskriptor& operator=(const Deskriptor&) = delete;
  Deskriptor(Deskriptor&& iny) noexcept : fd_(std::exchange(iny.fd_, -1)) {}
  int fd() const { return fd_; }
  // Closes now, so that a failure of the close is seen: 0 or its errno.
  int zavri();

 private:
  int fd_;
};

// Writes all of `bajty` to the descriptor, retrying short and interrupted
// writes: 0, or the errno of the write that failed.
int zapis_vsetko_kod(int fd, std::string_view bajty);
Vysledok<void> zapis_vsetko(int fd, std::string_view bajty);

// The text of a path that holds no regular file: "{name} nie je obyčajný súbor".
std::string nie_je_subor(const std::filesystem::path& cesta);

// Opens a regular file (a link to one included) with `priznaky`, never
// waiting on a FIFO's other end: a folder is "Is a directory", a FIFO, socket
// or device gives nie_je_subor. `neexistuje` is set when there is no file.
Vysledok<Deskriptor> otvor_obycajny_subor(const std::filesystem::path& cesta, int priznaky, bool* neexistuje = nullptr);

// The whole file; none when it does not exist. Only a regular file (a link to
// one included) is read, and nothing waits: a folder is "Is a directory", a
// FIFO, socket or device gives nie_je_subor, without a byte read.
Vysledok<std::optional<std::string>> precitaj_subor(const std::filesystem::path& cesta);

// Temporary names ".{name}.{16 hex digits}.tmp": they start with a full stop,
// so no command and no listing ever sees them.
inline constexpr std::size_t CIFRY_DOCASNEHO = 16;
inline constexpr std::string_view PRIPONA_DOCASNEHO = ".tmp";

// A fresh temporary name for `meno`, with a random part.
std::string docasne_meno(std::string_view meno);
// Whether a name is one that docasne_meno makes.
bool je_docasne_meno(std::string_view meno);

// A new file of its own in `priecinok` under a fresh temporary name of
// `meno`, created exclusively (never a link followed, never anything that
// stood there opened), so two writers of one name never share one.
struct Docasny {
  std::filesystem::path cesta;
  Deskriptor subor;
};
Vysledok<Docasny> vytvor_docasny(const std::filesystem::path& priecinok, std::string_view meno);
