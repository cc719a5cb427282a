/*
 * Tests the two stages separately. png_na_bity is checked on hand-built samples to pin its
 * thresholds. dekoduj_png is checked on files written with libpng into the PriecinokTestu folder,
 * covering colour types, bit depths, transparency, interlacing, error texts, and the size limit
 * applied before the samples are allocated.
 */
#include "tlac/png_na_bity.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tlac/priecinok_testu.h"

namespace {

namespace fs = std::filesystem;

// One row of dots as '#' (black) and '.'.
std::string riadok_bitov(const std::vector<std::uint8_t>& bity, std::uint32_t sirka, std::uint32_t y) {
  // Same stride as png_na_bity: whole bytes per row, padding bits unused.
  const std::size_t dlzka = (sirka + 7) / 8;
  std::string s;
  // Reads bit 7 − (x % 8) of byte x / 8, the leftmost dot in the high bit.
  for (std::uint32_t x = 0; x < sirka; ++x) s += (bity[y * dlzka + x / 8] & (0x80 >> (x % 8))) ? '#' : '.';
  return s;
}

// Probes each side of both thresholds (128 for luminance and for alpha) for every sample layout,
// including the truncation of the weighted sum.
TEST(PngNaBity, PrahJasuAAlfy) {
  struct Pripad {
    const char* popis;
    std::uint8_t bajtyNaBod;
    std::vector<std::uint8_t> bod;
    bool cierny;
  };
  const Pripad pripady[] = {
      {"cervena L=76", 3, {255, 0, 0}, true},
      {"zelena L=153", 3, {0, 255, 0}, false},
      {"modra L=25", 3, {0, 0, 255}, true},
      {"seda 128", 3, {128, 128, 128}, false},
      {"seda 127", 3, {127, 127, 127}, true},
      {"zvysok sa zahadzuje (3*128+6*127+127)/10=127", 3, {128, 127, 127}, true},
      {"cierna alfa 127", 4, {0, 0, 0, 127}, false},
      {"cierna alfa 128", 4, {0, 0, 0, 128}, true},
      {"priehladna farebna", 4, {255, 0, 0, 0}, false},
      {"sedy 127", 1, {127}, true},
      {"sedy 128", 1, {128}, false},
      {"sedy s alfou 128", 2, {0, 128}, true},
      {"sedy s alfou 127", 2, {0, 127}, false},
  };
  for (const auto& p : pripady) {
    // Aggregate order: width, height, samples per dot, then the samples of the single dot.
    DekodovanyObrazok o{1, 1, p.bajtyNaBod, p.bod};
    EXPECT_EQ(png_na_bity(o), std::vector<std::uint8_t>{static_cast<std::uint8_t>(p.cierny ? 0x80 : 0)}) << p.popis;
  }
}

TEST(PngNaBity, RiadokDoplnenyNulami) {
  // Grey 0 everywhere, so every dot is black.
  DekodovanyObrazok o{10, 2, 1, std::vector<std::uint8_t>(20, 0)};
  const auto bity = png_na_bity(o);
  // Ten dots need two bytes per row: eight fill the first, two set the top bits of the second, and
  // the six padding bits stay zero.
  EXPECT_EQ(bity, (std::vector<std::uint8_t>{0xFF, 0xC0, 0xFF, 0xC0}));
}

// Writes a PNG with libpng's classic API: rows are given already packed.
struct PngNaZapis {
  std::uint32_t sirka, vyska;
  int typ, hlbka;
  bool prekladany = false;
  std::vector<std::vector<std::uint8_t>> riadky;
  std::vector<png_color> paleta = {};
  std::vector<std::uint8_t> priehladnost = {};  // palette alphas
  std::optional<png_color_16> priehladnaFarba = {};
};

// The rows must already be packed at the chosen depth; no transforms are set on the writer.
void zapis_png(const fs::path& cesta, PngNaZapis& p) {
  std::FILE* f = std::fopen(cesta.c_str(), "wb");
  ASSERT_TRUE(f);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // A libpng write error jumps here, and FAIL() returns from this helper, leaving the file handle
  // open.
  if (setjmp(png_jmpbuf(png))) FAIL() << "libpng write";
  png_init_io(png, f);
  png_set_IHDR(png, info, p.sirka, p.vyska, p.hlbka, p.typ,
               p.prekladany ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!p.paleta.empty()) png_set_PLTE(png, info, p.paleta.data(), static_cast<int>(p.paleta.size()));
  if (!p.priehladnost.empty())
    png_set_tRNS(png, info, p.priehladnost.data(), static_cast<int>(p.priehladnost.size()), nullptr);
  // The colour form of tRNS is for grey and RGB images, where one exact sample value means
  // transparent.
  if (p.priehladnaFarba) png_set_tRNS(png, info, nullptr, 0, &*p.priehladnaFarba);
  png_write_info(png, info);
  std::vector<png_bytep> riadky;
  for (auto& r : p.riadky) riadky.push_back(r.data());
  png_write_image(png, riadky.data());
  png_write_end(png, nullptr);
  // Both writer structures are freed before the file is closed, so the whole file is on disk
  // before it is decoded.
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

using PngSubory = PriecinokTestu;

// Every colour type of the same 4x2 picture: black, white, red, transparent /
// green, grey 127, grey 128, blue. Expected: "#.#." / ".#.#" (transparent is
// white, red L=76 black, green white, blue black). Without transparency the
// fourth dot is white instead and the samples are RGB.
TEST_F(PngSubory, KazdyTypFarbyDavaRovnakeBody) {
  // Every case must give these same dots, whatever its colour type or depth.
  const std::vector<std::string> ocakavane = {"#.#.", ".#.#"};
  std::vector<std::pair<const char*, PngNaZapis>> subory;
  subory.push_back({"rgba8", {4, 2, PNG_COLOR_TYPE_RGBA, 8, false,
                              {{0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 0, 0, 0},
                               {0, 255, 0, 255, 127, 127, 127, 255, 128, 128, 128, 255, 0, 0, 255, 255}}}});
  // The same RGBA rows written with Adam7, which checks that the decoder undoes the interlacing.
  subory.push_back({"rgba8 prekladany", subory[0].second});
  subory.back().second.prekladany = true;
  subory.push_back({"rgb16 s priehladnou farbou", {4, 2, PNG_COLOR_TYPE_RGB, 16, false,
                                                   {{0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0,
                                                     1, 2, 3, 4, 5, 6},
                                                    {0, 0, 255, 255, 0, 0, 127, 255, 127, 255, 127, 255, 128, 0, 128, 0,
                                                     128, 0, 0, 0, 0, 0, 255, 255}}}});
  // The tRNS colour must equal the 16-bit samples of the dot meant to be transparent; every other
  // dot keeps full alpha after decoding.
  subory.back().second.priehladnaFarba = png_color_16{0, 0x0102, 0x0304, 0x0506, 0};
  PngNaZapis paleta{4, 2, PNG_COLOR_TYPE_PALETTE, 4, false, {{0x01, 0x23}, {0x45, 0x67}}};
  paleta.paleta = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {9, 9, 9}, {0, 255, 0}, {127, 127, 127}, {128, 128, 128},
                   {0, 0, 255}};
  // Palette entries past the end of the tRNS list stay opaque under the PNG rules, so only index 3
  // is transparent, and its colour does not matter.
  paleta.priehladnost = {255, 255, 255, 0};
  subory.push_back({"paleta 4 bity s priehladnostou", paleta});
  PngNaZapis paletaRgb = paleta;
  paletaRgb.hlbka = 8;
  // At 8 bits each byte is one index; the fourth dot of the first row uses index 1 (white) in
  // place of the transparent entry.
  paletaRgb.riadky = {{0, 1, 2, 1}, {4, 5, 6, 7}};
  paletaRgb.priehladnost.clear();
  subory.push_back({"paleta 8 bitov bez priehladnosti", paletaRgb});
  for (auto& [popis, png] : subory) {
    // Each case overwrites the same file before decoding it.
    const fs::path cesta = priecinok_ / "obrazok.png";
    zapis_png(cesta, png);
    auto o = dekoduj_png(cesta);
    ASSERT_TRUE(o) << popis << ": " << o.error();
    EXPECT_EQ(o->sirka, 4u);
    EXPECT_EQ(o->vyska, 2u);
    // Any transparency turns into an alpha channel, so four samples; palettes otherwise expand to
    // RGB, so three.
    const bool priehladny = !png.priehladnost.empty() || png.priehladnaFarba || png.typ == PNG_COLOR_TYPE_RGBA;
    EXPECT_EQ(o->bajtyNaBod, priehladny ? 4 : 3) << popis;
    const auto bity = png_na_bity(*o);
    for (std::uint32_t y = 0; y < 2; ++y) EXPECT_EQ(riadok_bitov(bity, 4, y), ocakavane[y]) << popis << " row " << y;
  }
}

TEST_F(PngSubory, SedeHlbkyA16Bitov) {
  struct Pripad {
    const char* popis;
    PngNaZapis png;
    std::uint8_t bajtyNaBod;
    std::string body;
  };
  Pripad pripady[] = {
      // 1-bit grey 0,1,0,1: 0 is black, 1 becomes 255.
      {"sedy 1 bit", {4, 1, PNG_COLOR_TYPE_GRAY, 1, false, {{0x50}}}, 1, "#.#."},
      // 2-bit: 0,1,2,3 -> 0,85,170,255.
      {"sedy 2 bity", {4, 1, PNG_COLOR_TYPE_GRAY, 2, false, {{0x1B}}}, 1, "##.."},
      // A transparency chunk of grey becomes alpha: 50 is transparent, so white.
      {"sedy 8 bitov s priehladnou farbou",
       {4, 1, PNG_COLOR_TYPE_GRAY, 8, false, {{0, 50, 127, 128}}, {}, {}, png_color_16{0, 0, 0, 0, 50}}, 2, "#.#."},
      // 16-bit: 32767 (high byte 127) black, 32768 white.
      {"sedy 16 bitov", {2, 1, PNG_COLOR_TYPE_GRAY, 16, false, {{0x7F, 0xFF, 0x80, 0x00}}}, 1, "#."},
      // 16-bit grey + alpha: alpha 0x7FFF keeps 127 -> white; 0x8000 black.
      {"sedy s alfou 16", {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, {{0, 0, 0x7F, 0xFF, 0, 0, 0x80, 0}}}, 2, ".#"},
  };
  // Each case exercises a decoder transform for grey: spreading low bit depths, turning tRNS into
  // alpha, and stripping 16 bits to the high byte.
  for (auto& p : pripady) {
    const fs::path cesta = priecinok_ / "sedy.png";
    zapis_png(cesta, p.png);
    auto o = dekoduj_png(cesta);
    ASSERT_TRUE(o) << p.popis << ": " << o.error();
    EXPECT_EQ(o->bajtyNaBod, p.bajtyNaBod) << p.popis;
    EXPECT_EQ(riadok_bitov(png_na_bity(*o), o->sirka, 0), p.body) << p.popis;
  }
}

TEST_F(PngSubory, ChybySuText) {
  // A missing file fails at fopen, so the text comes from errno and not from libpng.
  auto chyba = dekoduj_png((priecinok_ / "nie-je.png").string());
  ASSERT_FALSE(chyba);
  EXPECT_EQ(chyba.error(), "No such file or directory (os error 2)");

  // Bytes that are not a PNG fail in png_read_info, and libpng's own message passes through
  // chyba_png unchanged.
  std::ofstream(priecinok_ / "text.png") << "toto nie je obrazok";
  chyba = dekoduj_png((priecinok_ / "text.png").string());
  ASSERT_FALSE(chyba);
  EXPECT_EQ(chyba.error(), "Not a PNG file");

  // Enough rows that cutting the file's end leaves a valid header but damaged data or trailer.
  PngNaZapis png{64, 64, PNG_COLOR_TYPE_GRAY, 8, false, std::vector<std::vector<std::uint8_t>>(64, std::vector<std::uint8_t>(64, 7))};
  zapis_png(priecinok_ / "cely.png", png);
  const auto velkost = fs::file_size(priecinok_ / "cely.png");
  // Truncation makes libpng fail partway through reading; only a non-empty message is checked,
  // since the exact text depends on where it stops.
  fs::resize_file(priecinok_ / "cely.png", velkost - 20);
  chyba = dekoduj_png((priecinok_ / "cely.png").string());
  ASSERT_FALSE(chyba);
  EXPECT_FALSE(chyba.error().empty());
}

// Only the header claims the large size, so a reader that allocated first would try to reserve the
// full buffer.
TEST_F(PngSubory, PrilisVelkyObrazokSaOdmietnePredAlokaciou) {
  // 20000 x 20000 RGBA would be 1.6 GB of samples; the file itself is tiny.
  std::vector<std::vector<std::uint8_t>> riadky(1, std::vector<std::uint8_t>(8, 0));
  // A valid 2×1 file gives a correct layout to patch; only the dimensions change.
  PngNaZapis png{2, 1, PNG_COLOR_TYPE_RGBA, 8, false, riadky};
  zapis_png(priecinok_ / "maly.png", png);
  // Patch the IHDR size (bytes 16..23) and its CRC.
  std::fstream f(priecinok_ / "maly.png", std::ios::in | std::ios::out | std::ios::binary);
  // The new width and height, each as 32 bits big-endian, as IHDR stores them.
  const unsigned char rozmery[8] = {0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20};
  // The signature (8 bytes), chunk length (4) and chunk type (4) put the IHDR data at offset 16.
  f.seekp(16);
  f.write(reinterpret_cast<const char*>(rozmery), 8);
  unsigned char ihdr[17];
  // The chunk CRC covers the type and the 13 data bytes, 17 bytes starting at offset 12.
  f.seekg(12);
  f.read(reinterpret_cast<char*>(ihdr), 17);
  // crc32(0, nullptr, 0) yields zlib's starting value for a fresh CRC.
  const uLong crc = crc32(crc32(0, nullptr, 0), ihdr, 17);
  const unsigned char c[4] = {static_cast<unsigned char>(crc >> 24), static_cast<unsigned char>(crc >> 16),
                              static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)};
  // The CRC follows the data: 12 + 4 + 13 = 29.
  f.seekp(29);
  f.write(reinterpret_cast<const char*>(c), 4);
  f.close();
  // The patched header passes libpng's CRC check, so the refusal has to come from the size limit
  // in citaj.
  auto chyba = dekoduj_png((priecinok_ / "maly.png").string());
  ASSERT_FALSE(chyba);
  EXPECT_EQ(chyba.error(), "Obrázok je príliš veľký (20000×20000)");
}

}  // namespace
