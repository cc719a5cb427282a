/*
 * Tests the bridge helpers and ZatvaranieOkna with table-driven cases. They cover which addresses
 * are the program's own or may be navigated to, which stored file an address yields, how messages
 * are read and replies wrapped, and that every path through prijmi_spravu delivers exactly one
 * envelope, also across threads. They also check the content security policy directive by
 * directive, and the close sequence, given as event strings that priebeh_zatvarania turns into
 * step strings. Zaznam collects envelopes under a mutex so that tasks on other threads can
 * deliver.
 */
#include "lib/most_hostitela.h"

#include <gtest/gtest.h>

#include <map>

#include <mutex>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// citaj_spravu only compares the secret for equality, so this 32-character one need not match the
// 64 characters of nova_znacka.
constexpr const char* ZNACKA = "0123456789abcdef0123456789abcdef";
constexpr const char* STRANKA = "drumvesta://app/index.html";

TEST(MostHostitela, AdresyStranky) {
  // A missing slash after the origin, a longer host, an upper-case scheme and the origin embedded
  // in another URL all fail the own-address test. The two about: addresses may be navigated to but
  // are not own pages, so they yield no path.
  const struct {
    const char* adresa;
    const char* cesta;  // nullptr: not the program's own
    bool navigacia;
  } pripady[] = {
      {"drumvesta://app/index.html", "index.html", true},
      {"drumvesta://app/js/jazyky/zpl.js", "js/jazyky/zpl.js", true},
      {"drumvesta://app/js/app.js?v=2#x", "js/app.js", true},
      {"drumvesta://app/index.html#nastavenia", "index.html", true},
      {"drumvesta://app/", "", true},
      {"drumvesta://app", nullptr, false},
      {"drumvesta://apple/index.html", nullptr, false},
      {"drumvesta://ine/index.html", nullptr, false},
      {"DRUMVESTA://app/index.html", nullptr, false},
      {"https://app/index.html", nullptr, false},
      {"https://example.com/drumvesta://app/", nullptr, false},
      {"file:///work/main/ui/index.html", nullptr, false},
      {"data:text/html,<p>x</p>", nullptr, false},
      {"javascript:alert(1)", nullptr, false},
      {"about:blank", nullptr, true},
      {"about:srcdoc", nullptr, true},
      {"", nullptr, false},
  };
  for (const auto& p : pripady) {
    auto cesta = cesta_v_adrese(p.adresa);
    EXPECT_EQ(cesta.has_value(), p.cesta != nullptr) << p.adresa;
    if (cesta && p.cesta) {
      EXPECT_EQ(*cesta, p.cesta) << p.adresa;
    }
    EXPECT_EQ(je_vlastna_adresa(p.adresa), p.cesta != nullptr) << p.adresa;
    EXPECT_EQ(povolena_navigacia(p.adresa), p.navigacia) << p.adresa;
  }
  EXPECT_EQ(adresa_stranky("index.html"), STRANKA);
}

TEST(MostHostitela, SuborNaAdrese) {
  // Query and fragment are dropped before the lookup, so the first case finds the stored index
  // page, whose content starts "<!". The bare origin without a slash is refused as foreign instead
  // of being looked up.
  const struct {
    const char* adresa;
    const char* vysledok;  // the start of the content, or "!" and the error
  } pripady[] = {
      {"drumvesta://app/index.html?x#y", "<!"},
      {"drumvesta://app/nie-je.js", "!Súbor stránky nie-je.js neexistuje"},
      {"https://app/index.html", "!Adresa https://app/index.html nepatrí stránke programu"},
      {"drumvesta://app", "!Adresa drumvesta://app nepatrí stránke programu"},
  };
  for (const auto& p : pripady) {
    auto subor = subor_na_adrese(ulozene_subory(), p.adresa);
    EXPECT_EQ(subor ? subor->obsah.substr(0, 2) : "!" + subor.error(), p.vysledok) << p.adresa;
  }
}

TEST(MostHostitela, CitanieSpravy) {
  const std::string z = ZNACKA;
  // Absent arguments give {}, while arrays and null pass through unchanged. A surrogate pair
  // becomes four UTF-8 bytes, and a lone surrogate fails the parse of the whole message; the
  // expected parse errors are the library's exact texts.
  const struct {
    std::string text;
    std::string vysledok;  // "prikaz argumenty-as-JSON", or "!" and the error
  } pripady[] = {
      {R"({"znacka":")" + z + R"(","prikaz":"uloz","argumenty":{"druh":"","meno":"a"}})",
       R"(uloz {"druh":"","meno":"a"})"},
      {R"({"prikaz":"data_cesta","znacka":")" + z + R"("})", "data_cesta {}"},
      {R"({"znacka":")" + z + R"(","prikaz":"x","argumenty":[1,2]})", "x [1,2]"},
      {R"({"znacka":")" + z + R"(","prikaz":"x","argumenty":null})", "x null"},
      {R"({"znacka":")" + z + R"(","prikaz":"nacitaj","argumenty":{"meno":"\ud83d\ude00"}})",
       "nacitaj {\"meno\":\"\xF0\x9F\x98\x80\"}"},
      // A lone surrogate has no UTF-8 form: the whole message is refused.
      {R"({"znacka":")" + z + R"(","prikaz":"uloz","argumenty":{"obsah":"\ud800"}})",
       "!Správa stránky nie je platný JSON: parse error at line 1, column 90: syntax error while "
       "parsing value - invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF; "
       "last read: '\"\\ud800\"'"},
      {"", "!Správa stránky nie je platný JSON: parse error at line 1, column 1: syntax error while "
           "parsing value - unexpected end of input; expected '[', '{', or a literal"},
      {"[1]", "!Správa stránky nie je objekt"},
      {R"("uloz")", "!Správa stránky nie je objekt"},
      {R"({"prikaz":"uloz"})", "!Príkazy prijíma len stránka programu"},
      {R"({"znacka":"iná","prikaz":"uloz"})", "!Príkazy prijíma len stránka programu"},
      {R"({"znacka":1,"prikaz":"uloz"})", "!Príkazy prijíma len stránka programu"},
      {R"({"znacka":")" + z + R"("})", "!Správa stránky nemá názov príkazu"},
      {R"({"znacka":")" + z + R"(","prikaz":7})", "!Správa stránky nemá názov príkazu"},
  };
  for (const auto& p : pripady) {
    auto s = citaj_spravu(p.text, ZNACKA);
    EXPECT_EQ(s ? s->prikaz + " " + s->argumenty.dump() : "!" + s.error(), p.vysledok) << p.text;
  }
}

TEST(MostHostitela, Obalky) {
  ordered_json info = ordered_json::object();
  info["dpiX"] = 203;
  info["dpiY"] = 300;
  info["sirkaMm"] = 104.0;
  info["vyskaMm"] = 60.5;
  // ordered_json keeps dpiX before dpiY as inserted, and 104.0 keeps its decimal point.
  EXPECT_EQ(obalka_hodnoty(info), R"({"hodnota":{"dpiX":203,"dpiY":300,"sirkaMm":104.0,"vyskaMm":60.5}})");
  EXPECT_EQ(obalka_hodnoty(nullptr), R"({"hodnota":null})");
  EXPECT_EQ(obalka_hodnoty("C:\\x \"y\"\n"), R"({"hodnota":"C:\\x \"y\"\n"})");
  EXPECT_EQ(obalka_chyby("Neznámy priečinok"), R"({"chyba":"Neznámy priečinok"})");
  // Byte 0xFF is not UTF-8, so the replace handler writes U+FFFD, bytes EF BF BD, in its place.
  EXPECT_EQ(obalka_chyby("zlé \xff bajty"), "{\"chyba\":\"zlé \xEF\xBF\xBD bajty\"}");
}

// Records what reaches the page, from any thread.
struct Zaznam {
  // Deliveries may come from task threads, so the vector is only touched under this lock.
  std::mutex zamok;
  std::vector<std::string> obalky;
  KanalJedenkrat::Dorucenie dorucenie() {
    // The callback captures this, so the Zaznam must outlive every channel that holds the
    // callback.
    return [this](std::string o) {
      std::lock_guard l(zamok);
      obalky.push_back(std::move(o));
    };
  }
};

// The command and arguments are inserted as raw JSON text, and the secret is always ZNACKA.
std::string sprava(const std::string& prikaz, const std::string& argumenty = "{}") {
  return R"({"znacka":")" + std::string(ZNACKA) + R"(","prikaz":")" + prikaz +
         R"(","argumenty":)" + argumenty + "}";
}

TEST(MostHostitela, KazdaCestaOdpoviePraveRaz) {
  // The handler captures this by reference; a task stored here takes the channel with it.
  std::vector<std::jthread> vlakna;
  ObsluhaPrikazov obsluha = [&](PoziadavkaStranky& p) {
    if (p.prikaz == "ihned") {
      p.kanal->odpovedz(ordered_json(p.argumenty));
      return true;
    }
    if (p.prikaz == "odmietni") {
      p.kanal->odmietni("Neznámy priečinok");
      return true;
    }
    if (p.prikaz == "dvakrat") {
      p.kanal->odpovedz(1);
      p.kanal->odpovedz(2);
      p.kanal->odmietni("tretí");
      return true;
    }
    if (p.prikaz == "uloha") {
      // Moving the channel out leaves p.kanal null, so prijmi_spravu does not reject the call; the
      // task answers 42 from its own thread.
      vlakna.emplace_back([kanal = std::move(p.kanal)] { kanal->odpovedz(42); });
      return true;
    }
    if (p.prikaz == "zabudnuta_uloha") {
      // The task drops the channel unanswered, so the channel's destructor rejects the call on
      // that thread with the no-answer text.
      vlakna.emplace_back([kanal = std::move(p.kanal)] {});
      return true;
    }
    // The channel stays in the request and is destroyed when prijmi_spravu returns, which rejects
    // the call.
    if (p.prikaz == "nechana") return true;  // kept, never answered
    if (p.prikaz == "zla_utf8") {
      // "\xC3(" is not valid UTF-8, so writing the envelope throws and the channel sends its UTF-8
      // error instead.
      p.kanal->odpovedz("\xC3(");
      return true;
    }
    // Unknown commands get the not-found text, which shows that names are matched exactly, case
    // and trailing space included.
    return false;
  };
  const struct {
    std::optional<std::string> text;
    const char* adresa;
    const char* obalka;
  } pripady[] = {
      {sprava("ihned", R"({"a":[1,"b"]})"), STRANKA, R"({"hodnota":{"a":[1,"b"]}})"},
      {sprava("odmietni"), STRANKA, R"({"chyba":"Neznámy priečinok"})"},
      {sprava("dvakrat"), STRANKA, R"({"hodnota":1})"},
      {sprava("uloha"), STRANKA, R"({"hodnota":42})"},
      {sprava("zabudnuta_uloha"), STRANKA, R"({"chyba":"Príkaz zabudnuta_uloha skončil bez odpovede"})"},
      {sprava("nechana"), STRANKA, R"({"chyba":"Príkaz nechana skončil bez odpovede"})"},
      {sprava("zla_utf8"), STRANKA, R"({"chyba":"Odpoveď príkazu zla_utf8 nie je platný text UTF-8"})"},
      {sprava("Uloz"), STRANKA, R"({"chyba":"Command Uloz not found"})"},
      {sprava("uloz "), STRANKA, R"({"chyba":"Command uloz  not found"})"},
      {sprava("ihned"), "drumvesta://app/js/app.js", R"({"hodnota":{}})"},
      {sprava("ihned"), "https://example.com/", R"({"chyba":"Príkazy prijíma len stránka programu"})"},
      {sprava("ihned"), "about:blank", R"({"chyba":"Príkazy prijíma len stránka programu"})"},
      {std::nullopt, STRANKA, R"({"chyba":"Správa stránky nie je text"})"},
      {"{", STRANKA, nullptr},  // a JSON reader's reason, checked in CitanieSpravy
  };
  for (const auto& p : pripady) {
    Zaznam zaznam;
    std::optional<std::string_view> text;
    if (p.text) text = *p.text;
    prijmi_spravu(text, p.adresa, ZNACKA, zaznam.dorucenie(), obsluha);
    // Joining before counting makes sure every task's delivery has reached zaznam.
    vlakna.clear();  // joins the tasks
    const std::string popis = p.text.value_or("(no text)") + " from " + p.adresa;
    // Every path, refused and forgotten ones included, must deliver exactly one envelope.
    ASSERT_EQ(zaznam.obalky.size(), 1u) << popis;
    if (p.obalka) {
      EXPECT_EQ(zaznam.obalky[0], p.obalka) << popis;
    } else {
      EXPECT_TRUE(zaznam.obalky[0].starts_with(R"({"chyba":"Správa stránky nie je platný JSON: )"));
    }
  }
}

TEST(MostHostitela, SubezneOdpovedeDorucieJednu) {
  // 50 rounds of 8 threads race to answer or refuse one channel; only the first claim of the
  // atomic flag delivers.
  for (int kolo = 0; kolo < 50; ++kolo) {
    Zaznam zaznam;
    {
      KanalJedenkrat kanal("tlac_obrazy", zaznam.dorucenie());
      // Declared after kanal, so the threads are joined before kanal is destroyed; its destructor
      // then finds the call answered and adds nothing.
      std::vector<std::jthread> vlakna;
      for (int i = 0; i < 8; ++i)
        vlakna.emplace_back([&kanal, i] {
          if (i % 2) kanal.odpovedz(i);
          else kanal.odmietni("chyba " + std::to_string(i));
        });
    }
    ASSERT_EQ(zaznam.obalky.size(), 1u);
  }
}

TEST(MostHostitela, SkriptMostuNesieZnacku) {
  const std::string skript = skript_mostu(ZNACKA);
  // The secret must appear as a quoted string, and no placeholder may remain.
  EXPECT_NE(skript.find(std::string("\"") + ZNACKA + "\""), std::string::npos);
  EXPECT_EQ(skript.find("@ZNACKA@"), std::string::npos);
  EXPECT_NE(skript.find("__DRUMVESTA__"), std::string::npos);
  // Two fresh secrets differ, and each has 64 hex characters.
  EXPECT_NE(nova_znacka(), nova_znacka());
  EXPECT_EQ(nova_znacka().size(), 64u);
}

}  // namespace

namespace {

// The policy, directive by directive: own scripts and styles only, images
// also from data: and blob:, nothing from the network, no inline code.
TEST(PolitikaObsahu, LenVlastneZdrojeBezSiete) {
  // Splits the policy at ';', trims leading spaces and maps each directive's name to its values;
  // emplace returns false in .second for a repeated directive, failing the check.
  std::map<std::string, std::string> smernice;
  std::string_view zvysok = POLITIKA_OBSAHU;
  while (!zvysok.empty()) {
    // The last directive has no ';', so find gives npos and min clamps it to the end.
    const auto koniec = std::min(zvysok.find(';'), zvysok.size());
    std::string_view smernica = zvysok.substr(0, koniec);
    // min keeps remove_prefix from going past the end after the last directive.
    zvysok.remove_prefix(std::min(koniec + 1, zvysok.size()));
    while (smernica.starts_with(' ')) smernica.remove_prefix(1);
    const auto medzera = smernica.find(' ');
    ASSERT_NE(medzera, std::string_view::npos) << smernica;
    EXPECT_TRUE(smernice.emplace(smernica.substr(0, medzera), smernica.substr(medzera + 1)).second) << smernica;
  }
  const std::map<std::string, std::string> ocakavane = {
      {"default-src", "'none'"},          {"script-src", "drumvesta:"},
      {"style-src", "drumvesta:"},        {"img-src", "drumvesta: data: blob:"},
      {"font-src", "drumvesta:"},         {"connect-src", "data: blob:"},
      {"base-uri", "'none'"},             {"form-action", "'none'"},
  };
  EXPECT_EQ(smernice, ocakavane);
  // None of these may appear anywhere in the policy text, whichever directive would hold them.
  for (std::string_view zakazane : {"unsafe", "http", "*", "'self'"})
    EXPECT_EQ(POLITIKA_OBSAHU.find(zakazane), std::string_view::npos) << zakazane;
}

}  // namespace

namespace {

// One run of the closing steps: each event as the shell reports it ("ziadost", "ulozene:ano",
// "ulozene:nie", "ulozene:-", "cas", "otazka:ano", "otazka:nie", "otazka:-", "tep@ms",
// "odpoved@ms", times counted from the flush's answer), the steps joined by spaces.
std::string priebeh_zatvarania(const std::vector<std::string>& udalosti) {
  using K = ZatvaranieOkna::Krok;
  // Times are offsets from nula, the moment the flush answered, because ulozene events pass nula
  // as their time.
  const auto nula = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  // The number after '@' is read as milliseconds.
  auto cas = [&](const std::string& u) { return nula + std::chrono::milliseconds(std::stoi(u.substr(u.find('@') + 1))); };
  // "-" means no value, "ano" means true, and anything else means false.
  auto hodnota = [](const std::string& u) -> std::optional<bool> {
    const std::string h = u.substr(u.find(':') + 1);
    if (h == "-") return std::nullopt;
    return h == "ano";
  };
  static const std::map<K, std::string> MENA = {{K::nic, "nic"},         {K::ulozit, "ulozit"}, {K::opytat_sa, "opytat"},
                                                {K::zostat, "zostat"}, {K::zavriet, "zavriet"}};
  ZatvaranieOkna z;
  std::string kroky;
  for (const auto& u : udalosti) {
    K k = K::nic;
    if (u == "ziadost") k = z.poziadavka();
    else if (u.starts_with("ulozene:")) k = z.ulozenie_skoncilo(hodnota(u), nula);
    else if (u == "cas") k = z.cas_ulozenia_vyprsal();
    else if (u.starts_with("otazka:")) k = z.otazka_skoncila(hodnota(u));
    else if (u.starts_with("tep@")) k = z.tep(cas(u));
    else if (u.starts_with("odpoved@")) z.tep_odpovedal(cas(u));
    // tep_odpovedal returns no step, so answer events add nothing to the string.
    if (!u.starts_with("odpoved@")) kroky += (kroky.empty() ? "" : " ") + MENA.at(k);
  }
  return kroky;
}

}  // namespace

// Trace of the hanging page: the flush answers at 0 and the beat answer at 1010 resets the clock.
// At 6009 only 4999 ms have passed, which gives nic, and at 6010 the full 5000 ms close the
// window. Once the window is closed, every later event gives nic, and cas changes nothing while
// the question is open.
TEST(ZatvaranieOkna, Kroky) {
  const struct {
    const char* nazov;
    std::vector<std::string> udalosti;
    std::string kroky;
  } pripady[] = {
      {"vsetko ulozene", {"ziadost", "ulozene:ano"}, "ulozit zavriet"},
      {"stranka bez odpovede typu boolean", {"ziadost", "ulozene:-"}, "ulozit zavriet"},
      {"ulozenie trva dlho", {"ziadost", "cas", "ulozene:nie"}, "ulozit zavriet nic"},
      {"druha ziadost pocas ukladania", {"ziadost", "ziadost", "ulozene:ano"}, "ulozit nic zavriet"},
      {"neulozene: otazka, zavriet", {"ziadost", "ulozene:nie", "otazka:ano"}, "ulozit opytat zavriet"},
      {"otazka nie je obmedzena casom ukladania", {"ziadost", "ulozene:nie", "cas", "otazka:ano"},
       "ulozit opytat nic zavriet"},
      {"nechat otvorene, potom znova",
       {"ziadost", "ulozene:nie", "otazka:nie", "ziadost", "ulozene:nie", "otazka:ano"},
       "ulozit opytat zostat ulozit opytat zavriet"},
      {"druha ziadost pocas otazky", {"ziadost", "ulozene:nie", "ziadost", "otazka:nie"}, "ulozit opytat nic zostat"},
      {"otazka zlyhala", {"ziadost", "ulozene:nie", "otazka:-"}, "ulozit opytat zavriet"},
      {"stranka odpoveda na tep",
       {"ziadost", "ulozene:nie", "tep@1000", "odpoved@1010", "tep@2000", "odpoved@2010", "tep@6000", "otazka:nie"},
       "ulozit opytat nic nic nic zostat"},
      {"stranka visi pocas otazky",
       {"ziadost", "ulozene:nie", "tep@1000", "odpoved@1010", "tep@2000", "tep@4000", "tep@6009", "tep@6010"},
       "ulozit opytat nic nic nic nic zavriet"},
      {"tep po zatvoreni nic", {"ziadost", "ulozene:ano", "tep@9000", "otazka:nie"}, "ulozit zavriet nic nic"},
  };
  for (const auto& p : pripady) EXPECT_EQ(priebeh_zatvarania(p.udalosti), p.kroky) << p.nazov;
}
