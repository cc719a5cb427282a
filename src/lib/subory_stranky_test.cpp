/*
 * Checks the generated table against the ui/ folder of this source tree: the same set of paths,
 * each decompressing to the file's bytes with a known content type. It then checks the extension
 * mapping, and drives lookups and damaged entries through a small table compressed by the test
 * itself.
 */
#include "lib/subory_stranky.h"
#include "lib/subory_os.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// The page folder of the source tree this test was built from.
const fs::path KOREN_STRANKY = fs::path(__FILE__).parent_path().parent_path().parent_path() / "ui";

TEST(SuboryStranky, KazdySuborSaRozbaliNaSvojeBajtySoSvojimTypom) {
  std::set<std::string> v_priecinku;
  for (const auto& polozka : fs::recursive_directory_iterator(KOREN_STRANKY))
    if (polozka.is_regular_file())
      v_priecinku.insert(polozka.path().lexically_relative(KOREN_STRANKY).generic_string());
  ASSERT_TRUE(v_priecinku.contains("index.html"));

  std::set<std::string> v_tabulke;
  for (const auto& s : ulozene_subory()) v_tabulke.emplace(s.cesta);
  EXPECT_EQ(v_tabulke, v_priecinku);

  for (const auto& cesta : v_priecinku) {
    auto subor = nacitaj_subor_stranky(ulozene_subory(), cesta);
    ASSERT_TRUE(subor) << cesta << ": " << subor.error();
    // value() throws when the file cannot be read; value_or("") only covers a missing file.
    EXPECT_EQ(subor->obsah, precitaj_subor(KOREN_STRANKY / cesta).value().value_or("")) << cesta;
    EXPECT_EQ(subor->typ, typ_obsahu(cesta)) << cesta;
    // A new kind of file in ui/ fails here until its extension is added to TYPY.
    EXPECT_NE(subor->typ, "application/octet-stream") << cesta << " has no known content type";
  }
}

TEST(SuboryStranky, TypPodlaPripony) {
  const struct {
    const char* cesta;
    const char* typ;
  } pripady[] = {
      {"index.html", "text/html"},
      {"styl.css", "text/css"},
      {"js/app.js", "text/javascript"},
      {"js/jazyky/zpl.js", "text/javascript"},
      {"ikona.svg", "image/svg+xml"},
      {"data.json", "application/octet-stream"},
      {"js", "application/octet-stream"},
      {"app.js.map", "application/octet-stream"},
  };
  for (const auto& p : pripady) EXPECT_EQ(typ_obsahu(p.cesta), p.typ) << p.cesta;
}

// A table of its own, to reach paths and damage the real one never has.
std::string zkomprimuj(std::string_view text) {
  // The size comes from the encoder's upper bound plus a margin, and is then cut down to the
  // length actually written.
  std::string von(BrotliEncoderMaxCompressedSize(text.size()) + 16, '\0');
  std::size_t dlzka = von.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                        reinterpret_cast<const std::uint8_t*>(text.data()), &dlzka,
                        reinterpret_cast<std::uint8_t*>(von.data()));
  von.resize(dlzka);
  return von;
}

TEST(SuboryStranky, HladanieACHyby) {
  const std::string a = zkomprimuj("<p>a</p>"), b = zkomprimuj("export const b = 1;\n"),
                    prazdny = zkomprimuj("");
  auto bajty = [](const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); };
  // Kept sorted by path, as lower_bound requires: "a.html" < "js/b.js" < "kratky.css" <
  // "poskodeny.js" < "prazdny.css".
  const UlozenySubor tabulka[] = {
      {"a.html", bajty(a), a.size(), 8},
      {"js/b.js", bajty(b), b.size(), 20},
      {"kratky.css", bajty(b), b.size(), 19},  // the stream holds more than recorded
      {"poskodeny.js", bajty(a), a.size() - 2, 8},
      {"prazdny.css", bajty(prazdny), prazdny.size(), 0},
  };
  const struct {
    const char* cesta;
    const char* vysledok;  // content, or "!" and the error
  } pripady[] = {
      {"a.html", "<p>a</p>"},
      {"/a.html", "<p>a</p>"},
      {"js/b.js", "export const b = 1;\n"},
      {"/js/b.js", "export const b = 1;\n"},
      {"prazdny.css", ""},
      {"b.js", "!Súbor stránky b.js neexistuje"},
      {"//a.html", "!Súbor stránky /a.html neexistuje"},
      {"A.html", "!Súbor stránky A.html neexistuje"},
      {"", "!Súbor stránky  neexistuje"},
      {"kratky.css", "!Súbor stránky kratky.css je poškodený"},
      {"poskodeny.js", "!Súbor stránky poskodeny.js je poškodený"},
  };
  for (const auto& p : pripady) {
    auto subor = nacitaj_subor_stranky(tabulka, p.cesta);
    // The "!" prefix lets content and error texts be compared against one expected column.
    EXPECT_EQ(subor ? subor->obsah : "!" + subor.error(), p.vysledok) << p.cesta;
  }
}

}  // namespace
