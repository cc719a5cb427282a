// The drag benchmark's runner in WebKitGTK, the product's engine: a window of its own under a
// private Xvfb, showing the program's stored page files under the program's own address
// (drumvesta://app/, with the same content security policy) plus the bench files of bench/
// under drumvesta://app/__bench/. Without the host's command object the page runs in its
// demonstration mode, as in the Chromium run, and the measurement is the same module
// (tah_meranie.mjs). Never shipped; bench/tah.mjs starts it and prints the report.
//
//   tah_webkit BENCH_DIR FRAMES WIDTH HEIGHT DPI...
//
// Prints "STROJ <engine>" and one "VYSLEDOK <json>" line per resolution; exits non-zero, with
// the reason on standard error, when a run fails.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/xvfb.h"
#include "lib/most_hostitela.h"
#include "lib/subory_stranky.h"
#include "platforma/odpoved_schemy.h"
#include "platforma/vykreslovanie_webkitu.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view PREDPONA_BENCH = "__bench/";
constexpr guint LIMIT_BEHU_S = 300;  // one resolution's run, start to figures

struct Beh {
  fs::path bench;
  int snimkov = 0;
  std::vector<int> dpi;
  std::size_t dalsi = 0;
  WebKitWebView* pohlad = nullptr;
  bool meria = false;
  guint casovac = 0;
  int kod = 0;
};

void skonci(Beh& beh, const std::string& chyba) {
  if (!chyba.empty()) {
    std::fprintf(stderr, "tah_webkit: %s\n", chyba.c_str());
    beh.kod = 1;
  }
  gtk_main_quit();
}

// A bench file, only from inside the bench folder.
Vysledok<SuborStranky> subor_benchu(const fs::path& bench, std::string_view cesta) {
  const fs::path koren = fs::weakly_canonical(bench);
  const fs::path subor = fs::weakly_canonical(koren / fs::path(cesta));
  const auto [k, s] = std::mismatch(koren.begin(), koren.end(), subor.begin(), subor.end());
  if (k != koren.end() || !fs::is_regular_file(subor)) return chyba("no bench file " + std::string(cesta));
  // The bench modules are also Node's, hence .mjs, which the page files never use.
  const std::string_view typ = subor.extension() == ".mjs" ? "text/javascript; charset=utf-8" : typ_obsahu(subor.string());
  return SuborStranky{precitaj(subor), typ};
}

void pri_poziadavke(WebKitURISchemeRequest* poziadavka, gpointer data) {
  const auto& beh = *static_cast<const Beh*>(data);
  const char* adresa = webkit_uri_scheme_request_get_uri(poziadavka);
  const auto cesta = cesta_v_adrese(adresa);
  odpovedz_suborom(poziadavka, cesta && cesta->starts_with(PREDPONA_BENCH)
                                   ? subor_benchu(beh.bench, std::string_view(*cesta).substr(PREDPONA_BENCH.size()))
                                   : subor_na_adrese(ulozene_subory(), adresa));
}

gboolean po_limite(gpointer data) {
  auto& beh = *static_cast<Beh*>(data);
  beh.casovac = 0;
  skonci(beh, "a run did not finish within " + std::to_string(LIMIT_BEHU_S) + " s");
  return G_SOURCE_REMOVE;
}

// The next resolution: the bench page stores its label and opens the program's page.
void dalsi_beh(Beh& beh) {
  if (beh.casovac != 0) g_source_remove(beh.casovac);
  beh.casovac = 0;
  if (beh.dalsi == beh.dpi.size()) return skonci(beh, "");
  beh.casovac = g_timeout_add_seconds(LIMIT_BEHU_S, po_limite, &beh);
  const std::string adresa =
      adresa_stranky(std::string(PREDPONA_BENCH) + "tah.html?dpi=" + std::to_string(beh.dpi[beh.dalsi]));
  webkit_web_view_load_uri(beh.pohlad, adresa.c_str());
}

void po_merani(GObject* pohlad, GAsyncResult* vysledok, gpointer data) {
  auto& beh = *static_cast<Beh*>(data);
  GError* e = nullptr;
  JSCValue* hodnota = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(pohlad), vysledok, &e);
  if (!hodnota) {
    const std::string text = e ? e->message : "no answer";
    if (e) g_error_free(e);
    return skonci(beh, "the measurement failed: " + text);
  }
  char* json = jsc_value_to_string(hodnota);
  std::printf("VYSLEDOK %s\n", json);
  std::fflush(stdout);
  g_free(json);
  g_object_unref(hodnota);
  beh.meria = false;
  ++beh.dalsi;
  dalsi_beh(beh);
}

// Once the program's page has loaded, the measurement runs in it.
void pri_nacitani(WebKitWebView* pohlad, WebKitLoadEvent udalost, gpointer data) {
  auto& beh = *static_cast<Beh*>(data);
  if (udalost != WEBKIT_LOAD_FINISHED || beh.meria) return;
  if (cesta_v_adrese(webkit_web_view_get_uri(pohlad) ?: "") != "index.html") return;
  beh.meria = true;
  const std::string telo = "const m = await import('" + adresa_stranky(std::string(PREDPONA_BENCH) + "tah_meranie.mjs") +
                           "'); return JSON.stringify(await m.meraj(" + std::to_string(beh.snimkov) + "));";
  webkit_web_view_call_async_javascript_function(pohlad, telo.c_str(), static_cast<gssize>(telo.size()), nullptr,
                                                 nullptr, nullptr, nullptr, po_merani, &beh);
}

gboolean pri_chybe_nacitania(WebKitWebView*, WebKitLoadEvent, gchar* adresa, GError* e, gpointer data) {
  skonci(*static_cast<Beh*>(data), std::string("could not load ") + adresa + ": " + e->message);
  return TRUE;
}

// The view as the program builds it (its context, default settings, its rendering style),
// without the host's command object.
WebKitWebView* vytvor_pohlad(Beh& beh) {
  WebKitWebContext* kontext = kontext_stranky(pri_poziadavke, &beh);
  WebKitUserContentManager* obsah = webkit_user_content_manager_new();
  pridaj_styl_vykreslovania(obsah);
  auto* pohlad = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", kontext, "user-content-manager", obsah, nullptr));
  g_object_unref(obsah);
  g_object_unref(kontext);
  g_signal_connect(pohlad, "load-changed", G_CALLBACK(pri_nacitani), &beh);
  g_signal_connect(pohlad, "load-failed", G_CALLBACK(pri_chybe_nacitania), &beh);
  return pohlad;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: %s BENCH_DIR FRAMES WIDTH HEIGHT DPI...\n", argv[0]);
    return 2;
  }
  Beh beh;
  beh.bench = argv[1];
  beh.snimkov = std::atoi(argv[2]);
  const int sirka = std::atoi(argv[3]);
  const int vyska = std::atoi(argv[4]);
  for (int i = 5; i < argc; ++i) beh.dpi.push_back(std::atoi(argv[i]));

  char vzor[] = "/tmp/drumvesta-tah-XXXXXX";
  if (!::mkdtemp(vzor)) return 1;
  const fs::path koren = vzor;
  int kod = 1;
  {
    std::unique_ptr<Proces> xvfb;
    const std::string displej = spusti_xvfb(xvfb, koren);
    if (displej.empty()) {
      std::fprintf(stderr, "tah_webkit: Xvfb did not start\n");
    } else {
      // This process and WebKit's own processes: the private display, private places, no session bus.
      for (const auto& premenna : prostredie_okna(koren, displej)) ::putenv(::strdup(premenna.c_str()));
      for (const char* prec : {"WAYLAND_DISPLAY", "TABRINO_SERVIS"}) ::unsetenv(prec);
      for (const char* miesto : {"domov/data", "domov/nastavenia", "domov/cache", "beh"}) fs::create_directories(koren / miesto);
      fs::permissions(koren / "beh", fs::perms::owner_all);
      if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "tah_webkit: no display\n");
      } else {
        // The rasterizer and compositing mode as the window chooses them.
        const auto softverove = zvol_vykreslovanie_webkitu();
        const auto prepinac = [](const char* meno) {
          const char* h = std::getenv(meno);
          return std::string(meno) + (h ? "=" + std::string(h) : " unset");
        };
        const std::string rasterizer = (softverove ? "chosen for " + *softverove + ": " : std::string()) +
                                       prepinac(PREMENNA_CPU_VYKRESLOVANIA) + ", " + prepinac(PREMENNA_BEZ_KOMPOZICIE) +
                                       ", " + prepinac(PREMENNA_S_KOMPOZICIOU);
        std::printf("STROJ WebKitGTK %u.%u.%u under Xvfb (%s)\n", webkit_get_major_version(), webkit_get_minor_version(),
                    webkit_get_micro_version(), rasterizer.c_str());
        std::fflush(stdout);
        GtkWidget* okno = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(okno), "Drumvesta bench");
        gtk_window_set_default_size(GTK_WINDOW(okno), sirka, vyska);
        beh.pohlad = vytvor_pohlad(beh);
        gtk_container_add(GTK_CONTAINER(okno), GTK_WIDGET(beh.pohlad));
        gtk_widget_show_all(okno);
        dalsi_beh(beh);
        gtk_main();
        if (beh.casovac != 0) g_source_remove(beh.casovac);
        gtk_widget_destroy(okno);
        kod = beh.kod;
      }
    }
  }
  std::error_code e;
  fs::remove_all(koren, e);
  return kod;
}
