#pragma once
// The storage commands of the page: saving, reading, listing and deleting the
// settings and templates, exports, opening a folder, and the folder kinds and
// file-name rule they share. Every function takes the data folder, so tests
// work in a folder of their own.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/vysledok.h"

class SpravcaSuborov;

inline constexpr std::string_view NEZNAMY_PRIECINOK = "Neznámy priečinok";
inline constexpr std::string_view NEPLATNE_MENO = "Neplatné meno súboru";
inline constexpr std::string_view LEN_SABLONY = "Mazať sa dajú len šablóny";
inline constexpr std::size_t NAJDLHSIE_MENO = 120;  // bytes of UTF-8

enum class DruhPriecinka { koren, export_, sablony };

// "" / "export" / "sablony", exactly; else "Neznámy priečinok".
Vysledok<DruhPriecinka> druh_priecinka(std::string_view druh);

// Creates the folder with its missing parents (an existing folder is fine).
Vysledok<void> vytvor_priecinky(const std::filesystem::path& priecinok);

// The kind's folder in the data folder, not created.
std::filesystem::path cesta_druhu(const std::filesystem::path& datovy, DruhPriecinka druh);

// The kind's folder in the data folder, created.
Vysledok<std::filesystem::path> priecinok_druhu(const std::filesystem::path& datovy, DruhPriecinka druh);

// The file-name rule: every character that is not alphanumeric (Unicode) or
// one of " -_.()" becomes "_"; spaces at both ends and full stops at both
// ends go; 1 to 120 bytes remain, else "Neplatné meno súboru".
Vysledok<std::string> ciste_meno_suboru(std::string_view meno);

// The file-name rule, and in the root no name of a sub-folder (`sablony`,
// `export`, `kos`): "Neplatné meno súboru".
Vysledok<std::string> meno_v_druhu(DruhPriecinka druh, std::string_view meno);

// Writes the bytes as the file `meno` in the folder: a temporary file of its
// own beside it, synced, renamed onto the name. On any failure the temporary
// file is removed and the target keeps its previous content. A symbolic link
// at the name stays: the file it leads to is replaced, its temporary file
// beside it; a link to nothing or a loop of links is an error.
Vysledok<void> zapis_bezpecne(const std::filesystem::path& priecinok, std::string_view meno, std::string_view bajty);

// Removes what saves cut short left behind (a killed process): the plain
// files named like the temporary files of zapis_bezpecne in the data folder
// and its kinds' folders, last written before `pred`, the start of this
// process. Nothing else is touched; failures are ignored.
void odstran_nedokoncene_zapisy(const std::filesystem::path& datovy, std::chrono::system_clock::time_point pred);

Vysledok<void> uloz(const std::filesystem::path& datovy, std::string_view druh, std::string_view meno,
                    std::string_view obsah);
// As uloz, for the page, whose notice shows the text alone: a failure after
// the kind and the name were accepted names the file, "{path}: {reason}".
Vysledok<void> uloz_s_cestou(const std::filesystem::path& datovy, std::string_view druh, std::string_view meno,
                             std::string_view obsah);
Vysledok<std::optional<std::string>> nacitaj(const std::filesystem::path& datovy, std::string_view druh,
                                             std::string_view meno);
Vysledok<std::vector<std::string>> zoznam(const std::filesystem::path& datovy, std::string_view druh);
Vysledok<void> zmaz(const std::filesystem::path& datovy, std::string_view druh, std::string_view meno);

// Exports never replace a file: each takes the cleaned name while it is free,
// else the first free "name (2).ext", "name (3).ext"… (kept within 120
// bytes), and answers the full path it wrote. The file appears under its name
// only once it is complete.
Vysledok<std::string> uloz_export(const std::filesystem::path& datovy, std::string_view meno, std::string_view dataB64);
// Sets the settings file aside before the page writes over content it could
// not take: its bytes, copied whole beside it as the first free name of
// "nastavenia.poskodene.json", "nastavenia.poskodene (2).json", …; an
// existing copy is never replaced. Answers the name used, none when there is
// no settings file.
Vysledok<std::optional<std::string>> odloz_nastavenia(const std::filesystem::path& datovy);

// An export too large for one call, in parts: `export_zacni` creates the
// temporary file ".{name}.{16 hex digits}.tmp" in `export` and answers its
// name; `export_pridaj` appends one part that must start at byte `od` (the
// file's length so far) and answers the new length; `export_dokonci` checks
// the whole length and gives the file its free name as `uloz_export` does;
// `export_zrus` removes the temporary file. Only such temporary names are
// accepted, so no part reaches another file.
Vysledok<std::string> export_zacni(const std::filesystem::path& datovy, std::string_view meno);
Vysledok<std::uint64_t> export_pridaj(const std::filesystem::path& datovy, std::string_view subor, std::uint64_t od,
                                      std::string_view dataB64);
Vysledok<std::string> export_dokonci(const std::filesystem::path& datovy, std::string_view subor, std::uint64_t dlzka);
Vysledok<void> export_zrus(const std::filesystem::path& datovy, std::string_view subor);
Vysledok<void> otvor_priecinok(const std::filesystem::path& datovy, std::string_view druh, SpravcaSuborov& spravca);
std::string data_cesta(const std::filesystem::path& datovy);
