/*
 * Maps each device dot back to a page dot in exact integers. The constructor works out the page
 * column of every device column inside the rectangle once. `riadok` then builds each requested row
 * in one of two ways: a byte copy when the scale across is 1:1 and byte-aligned, or dot by dot
 * otherwise. When consecutive device rows land on the same page row, it reuses the row it cached.
 */
#include "tlac/natiahnutie.h"

#include <algorithm>
#include <cstring>

std::int64_t zdrojovy_bod(std::int64_t d, std::int64_t zaciatok, std::int64_t rozmer, std::uint32_t zdroj) {
  // A zero-size rectangle or an empty bitmap maps nothing, so every dot counts as outside.
  if (rozmer == 0 || zdroj == 0) return -1;
  // floor((d - zaciatok + 0.5) / rozmer × zdroj) in exact integers.
  const __int128 citatel = (static_cast<__int128>(d - zaciatok) * 2 + 1) * zdroj;
  const __int128 menovatel = static_cast<__int128>(rozmer) * 2;
  __int128 podiel = citatel / menovatel;
  // Integer division truncates toward zero, so this lowers the quotient when the signs differ and
  // a remainder is left, which gives a true floor for mirrored rectangles and for dots left of the
  // start.
  if ((citatel % menovatel != 0) && ((citatel < 0) != (menovatel < 0))) --podiel;
  if (podiel < 0 || podiel >= zdroj) return -1;
  return static_cast<std::int64_t>(podiel);
}

NatiahnutaStrana::NatiahnutaStrana(const BitovaStrana& strana, Obdlznik ciel, std::int64_t sirkaStrany)
    : strana_(strana), ciel_(ciel) {
  // With a negative width the left edge is x + sirka; the span is then clipped to columns 0
  // through sirkaStrany.
  const std::int64_t a = std::min(ciel.x, ciel.x + ciel.sirka);
  const std::int64_t b = std::max(ciel.x, ciel.x + ciel.sirka);
  x0_ = std::max<std::int64_t>(a, 0);
  const std::int64_t x1 = std::min(b, sirkaStrany);
  if (x1 > x0_) {
    stlpce_.resize(static_cast<std::size_t>(x1 - x0_));
    for (std::int64_t x = x0_; x < x1; ++x) {
      const std::int64_t s = zdrojovy_bod(x, ciel.x, ciel.sirka, strana.sirka);
      // UINT32_MAX marks a column that falls outside the bitmap, and `riadok` leaves it white.
      stlpce_[static_cast<std::size_t>(x - x0_)] = s < 0 ? UINT32_MAX : static_cast<std::uint32_t>(s);
    }
    // A mirrored rectangle never takes this path, because its negative width cannot equal the
    // unsigned bitmap width.
    bajtovo_ = ciel.sirka == static_cast<std::int64_t>(strana.sirka) && ciel.x % 8 == 0;
  }
}

void NatiahnutaStrana::riadok(std::int64_t y, std::span<std::uint8_t> riadok) {
  const std::int64_t zdroj = zdrojovy_bod(y, ciel_.y, ciel_.vyska, strana_.vyska);
  // Rows outside the rectangle, and rectangles clipped entirely off the page, come out all white.
  if (zdroj < 0 || stlpce_.empty()) {
    std::fill(riadok.begin(), riadok.end(), 0);
    return;
  }
  // The size check keeps a cached row from being copied into a buffer of another length.
  if (zdroj == posledny_zdroj_ && posledny_riadok_.size() == riadok.size()) {
    std::memcpy(riadok.data(), posledny_riadok_.data(), riadok.size());
    return;
  }
  std::fill(riadok.begin(), riadok.end(), 0);
  const std::size_t dlzka_zdroja = (static_cast<std::size_t>(strana_.sirka) + 7) / 8;
  const std::uint8_t* zdrojovy = strana_.bity.data() + static_cast<std::size_t>(zdroj) * dlzka_zdroja;
  if (bajtovo_) {
    // Same width, whole bytes: copy, keeping only the dots of the page.
    const std::size_t bodov = stlpce_.size();
    // Both x0_ and ciel_.x are multiples of 8 here (x0_ is either ciel_.x or 0), so the page
    // offset is a whole number of bytes.
    const std::size_t s0 = static_cast<std::size_t>(x0_ - ciel_.x) / 8;
    std::uint8_t* ciel = riadok.data() + static_cast<std::size_t>(x0_) / 8;
    std::memcpy(ciel, zdrojovy + s0, bodov / 8);
    // The mask keeps the leftmost bodov % 8 bits; for example, bodov=13 gives 0xFF00 >> 5, which
    // truncates to 0xF8.
    if (bodov % 8) ciel[bodov / 8] = zdrojovy[s0 + bodov / 8] & static_cast<std::uint8_t>(0xFF00u >> (bodov % 8));
  } else {
    // The row was zeroed above, so only black page dots need a bit set here.
    for (std::size_t i = 0; i < stlpce_.size(); ++i) {
      const std::uint32_t s = stlpce_[i];
      if (s == UINT32_MAX) continue;
      if (zdrojovy[s >> 3] & (0x80u >> (s & 7))) {
        const std::uint64_t x = static_cast<std::uint64_t>(x0_) + i;
        riadok[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
      }
    }
  }
  posledny_zdroj_ = zdroj;
  posledny_riadok_.assign(riadok.begin(), riadok.end());
}
