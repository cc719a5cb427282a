#pragma once
// Every host operation returns a Vysledok: its value, or one error text that
// reaches the user unchanged.
#include <expected>
#include <string>

template <class T>
using Vysledok = std::expected<T, std::string>;

inline std::unexpected<std::string> chyba(std::string text) {
  return std::unexpected<std::string>(std::move(text));
}
