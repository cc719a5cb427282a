#pragma once
// The page files stored in the program: every file of ui/, brotli-compressed
// at build time into one table sorted by path, decompressed on request.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "lib/vysledok.h"

struct UlozenySubor {
  std::string_view cesta;  // below the page's root, "/" separated: "js/app.js"
  const std::uint8_t* data;  // brotli stream
  std::size_t dlzka;
  std::size_t povodna_dlzka;
};

struct SuborStranky {
  std::string obsah;
  std::string_view typ;  // content type
};

// The table built from ui/ (generated at build time), sorted by path.
std::span<const UlozenySubor> ulozene_subory();

// Content type by extension; unknown extensions are served as bytes.
std::string_view typ_obsahu(std::string_view cesta);

// Looks the path up (one leading "/" is allowed) and decompresses the entry.
Vysledok<SuborStranky> nacitaj_subor_stranky(std::span<const UlozenySubor> tabulka,
                                             std::string_view cesta);
