#pragma once
// File access on the operating system's own terms, with its error texts:
// "{system message} (os error {code})".
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/vysledok.h"

// The system's message of an error number: "No such file or directory (os error 2)".
std::string text_chyby_os(int cislo);

// Writes all of `bajty` to the descriptor, retrying short and interrupted writes.
Vysledok<void> zapis_vsetko(int fd, std::string_view bajty);

// The whole file; none when it does not exist.
Vysledok<std::optional<std::string>> precitaj_subor(const std::filesystem::path& cesta);
