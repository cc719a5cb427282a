/*
 * Decoding runs in two stages. dekoduj_png opens the file, creates the libpng structures and
 * passes them in one Citanie to citaj, which reads under a setjmp. A libpng error reaches
 * chyba_png, which saves the message in that Citanie and longjmps back to the setjmp. png_na_bity
 * then thresholds the 8-bit samples into a packed one-bit page bitmap, eight dots per byte,
 * leftmost in the high bit.
 */
#include "tlac/png_na_bity.h"

#include <png.h>

#include <sys/stat.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>

#include "lib/subory_os.h"

namespace {

// Everything libpng touches lives here, so that a longjmp out of libpng skips
// no destructor and leaves no local of the reader in doubt.
struct Citanie {
  std::FILE* subor = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  // snprintf truncates a longer libpng message to 255 characters.
  char chyba[256] = {};
  // Keeps a refused size apart from a libpng error so that dekoduj_png can report the dimensions
  // instead.
  bool prilisVelky = false;
  DekodovanyObrazok obrazok;
  std::vector<png_bytep> riadky;
};

[[noreturn]] void chyba_png(png_structp png, png_const_charp sprava) {
  auto* c = static_cast<Citanie*>(png_get_error_ptr(png));
  std::snprintf(c->chyba, sizeof c->chyba, "%s", sprava ? sprava : "PNG error");
  // Must not return to libpng after an error; the jump lands on the setjmp in citaj.
  png_longjmp(png, 1);
}

// Warnings are dropped, so they neither print nor stop decoding.
void varovanie_png(png_structp, png_const_charp) {}

// Returns false after a libpng error (text in c.chyba) or a refused size.
bool citaj(Citanie& c) {
  // Nonzero only when chyba_png jumps back; all state lives in c, so nothing in this frame needs
  // unwinding.
  if (setjmp(png_jmpbuf(c.png))) return false;
  png_init_io(c.png, c.subor);
  png_read_info(c.png, c.info);

  const png_byte typ = png_get_color_type(c.png, c.info);
  const png_byte hlbka = png_get_bit_depth(c.png, c.info);
  if (typ == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(c.png);
  if (typ == PNG_COLOR_TYPE_GRAY && hlbka < 8) png_set_expand_gray_1_2_4_to_8(c.png);
  if (png_get_valid(c.png, c.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(c.png);
  if (hlbka == 16) png_set_strip_16(c.png);
  // With interlace handling, png_read_image assembles all the passes into complete rows.
  png_set_interlace_handling(c.png);
  png_read_update_info(c.png, c.info);

  const std::uint32_t sirka = png_get_image_width(c.png, c.info);
  const std::uint32_t vyska = png_get_image_height(c.png, c.info);
  const std::uint8_t kanaly = png_get_channels(c.png, c.info);
  const std::uint64_t riadok = static_cast<std::uint64_t>(sirka) * kanaly;
  c.obrazok.sirka = sirka;
  c.obrazok.vyska = vyska;
  c.obrazok.bajtyNaBod = kanaly;
  // Both factors are below 2^32, so the product cannot wrap in 64 bits.
  if (riadok != png_get_rowbytes(c.png, c.info) || riadok * vyska > NAJVIAC_BAJTOV_OBRAZKA) {
    c.prilisVelky = true;
    return false;
  }
  c.obrazok.vzorky.resize(riadok * vyska);
  c.riadky.resize(vyska);
  // riadok is 64-bit, so y * riadok does not wrap for tall images.
  for (std::uint32_t y = 0; y < vyska; ++y) c.riadky[y] = c.obrazok.vzorky.data() + y * riadok;
  png_read_image(c.png, c.riadky.data());
  png_read_end(c.png, nullptr);
  return true;
}

}  // namespace

Vysledok<DekodovanyObrazok> dekoduj_png(const std::string& cesta) {
  Citanie c;
  c.subor = std::fopen(cesta.c_str(), "rb");
  if (!c.subor) return chyba(text_chyby_os(errno));
  // A folder opens but cannot be read: its own text, as the RAW test print gives.
  struct stat st;
  // fopen succeeds on a directory, so it is caught here before libpng reads from it.
  if (::fstat(::fileno(c.subor), &st) == 0 && S_ISDIR(st.st_mode)) return chyba(text_chyby_os(EISDIR));
  c.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &c, chyba_png, varovanie_png);
  if (c.png) c.info = png_create_info_struct(c.png);
  bool ok = false;
  if (c.png && c.info) ok = citaj(c);
  else std::snprintf(c.chyba, sizeof c.chyba, "%s", "Out of memory");
  // Passing null for a structure that was never created lets one call clean up after every partial
  // setup.
  png_destroy_read_struct(c.png ? &c.png : nullptr, c.info ? &c.info : nullptr, nullptr);
  std::fclose(c.subor);
  // Checked before `ok`, which is also false after a refused size.
  if (c.prilisVelky)
    return chyba("Obrázok je príliš veľký (" + std::to_string(c.obrazok.sirka) + "×" + std::to_string(c.obrazok.vyska) + ")");
  if (!ok) return chyba(c.chyba);
  return std::move(c.obrazok);
}

std::vector<std::uint8_t> png_na_bity(const DekodovanyObrazok& obrazok) {
  const std::size_t dlzka_riadka = (static_cast<std::size_t>(obrazok.sirka) + 7) / 8;
  std::vector<std::uint8_t> bity(dlzka_riadka * obrazok.vyska, 0);
  // Samples per dot: 3 or 4 mean colour, 2 or 4 mean the last sample is alpha.
  const std::size_t b = obrazok.bajtyNaBod;
  const bool farebny = b >= 3;
  const bool alfa = b == 2 || b == 4;
  const std::uint8_t* p = obrazok.vzorky.data();
  for (std::uint32_t y = 0; y < obrazok.vyska; ++y) {
    std::uint8_t* riadok = bity.data() + y * dlzka_riadka;
    for (std::uint32_t x = 0; x < obrazok.sirka; ++x, p += b) {
      // The weights sum to 10, so luminance stays within 0..255; pure red gives 765/10 = 76.
      const unsigned jas = farebny ? (3u * p[0] + 6u * p[1] + p[2]) / 10 : p[0];
      const unsigned a = alfa ? p[b - 1] : 255u;
      // Dot x sets bit 7 − (x & 7) of byte x >> 3; padding bits at the end of a row stay zero.
      if (a >= 128 && jas < 128) riadok[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
    }
  }
  return bity;
}
