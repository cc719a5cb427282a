#pragma once
// Millimetres to device units, rounded half away from zero, as the spooler
// side needs them.
#include <cstdint>

// Rounded half away from zero and held within the signed 32-bit range; not a
// number gives 0.
std::int32_t zaokruhli_na_int32(double hodnota);

// mm ÷ 25.4 × dpi (divided first), rounded as above.
std::int32_t mm_na_body(double mm, std::int32_t dpi);

// Custom paper side in tenths of a millimetre: rounded half away from zero,
// held within 10 to 32000 (1 mm to 3.2 m); not a number gives 0.
std::uint32_t desatiny_mm_papiera(double mm);
