#pragma once
// The CSV benchmarks' data, kept the same as the browser benchmark's (bench/tlac_pohlad.mjs) so
// their figures compare: a 100 × 60 mm template with two texts and an EAN-13 from each row's
// three values, and each row's EAN-13.
#include <string>

// One JSON text, written to the data folder as it is.
inline constexpr const char* SABLONA_DAVKY =
    R"({"id":"b","nazov":"Bench","sirka":100,"vyska":60,"stlpce":1,"medzeraX":0,"medzeraY":0,"ukazka":{},)"
    R"("prvky":[{"id":"a","typ":"text","x":3,"y":3,"w":90,"text":"{nazov}","velkost":18,"tucne":true},)"
    R"({"id":"c","typ":"text","x":3,"y":14,"w":90,"text":"Šarža {sarza}","velkost":10},)"
    R"({"id":"k","typ":"kod","x":3,"y":30,"w":40,"h":20,"kod":"ean13","hodnota":"{ean}"}]})";

// Row i's EAN-13: twelve digits from 858… and their check digit.
inline std::string ean(int i) {
  std::string d = std::to_string(8580000000000LL + i).substr(0, 12);
  int s = 0;
  for (int k = 0; k < 12; ++k) s += (d[k] - '0') * (k % 2 ? 3 : 1);
  return d + std::to_string((10 - s % 10) % 10);
}
