#pragma once
// Stretching a page bitmap onto a rectangle of the device page, nearest dot
// (each device dot takes the page dot under its centre), one row at a time.
#include <cstdint>
#include <span>
#include <vector>

// A page bitmap: rows top to bottom, (sirka + 7) / 8 bytes each, most
// significant bit leftmost, a set bit black.
struct BitovaStrana {
  std::uint32_t sirka = 0;
  std::uint32_t vyska = 0;
  std::vector<std::uint8_t> bity;
};

// The destination in device dots; a negative width or height mirrors the
// bitmap along that axis.
struct Obdlznik {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t sirka = 0;
  std::int64_t vyska = 0;
};

class NatiahnutaStrana {
 public:
  // `strana` must outlive this object.
  NatiahnutaStrana(const BitovaStrana& strana, Obdlznik ciel, std::int64_t sirkaStrany);

  // Fills row y of the device page, (sirkaStrany + 7) / 8 bytes, every byte
  // written; dots outside the rectangle are white.
  void riadok(std::int64_t y, std::span<std::uint8_t> riadok);

 private:
  const BitovaStrana& strana_;
  Obdlznik ciel_;
  std::int64_t x0_ = 0;                // first device column inside the rectangle
  std::vector<std::uint32_t> stlpce_;  // page column of every device column from x0_
  bool bajtovo_ = false;               // 1:1 across, starting on a byte: rows are copied
  std::int64_t posledny_zdroj_ = -1;   // page row the cached row was made from
  std::vector<std::uint8_t> posledny_riadok_;
};

// Which page dot lies under the centre of device dot d of a rectangle that
// starts at `zaciatok` and spans `rozmer` dots (negative: mirrored) over a
// bitmap of `zdroj` dots; -1 when d is outside.
std::int64_t zdrojovy_bod(std::int64_t d, std::int64_t zaciatok, std::int64_t rozmer, std::uint32_t zdroj);
