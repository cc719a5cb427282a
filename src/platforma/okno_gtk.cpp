// The window shell on GTK 3 + WebKitGTK 4.1: the window, the stored page
// files under drumvesta://app/, and the page's command object with its
// replies carried back on the main loop. Built as a module of its own, which
// only window mode loads; the core reaches it through JadroOkna.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "lib/jadro_okna.h"
#include "lib/most_hostitela.h"
#include "platforma/odpoved_schemy.h"
#include "platforma/vykreslovanie_webkitu.h"

namespace {

// The sizes of the window icon, drawn from ikona.svg.
constexpr int ROZMERY_IKONY[] = {16, 24, 32, 48, 64, 256};

struct Shell {
  const JadroOkna& jadro;
  GtkApplication* aplikacia = nullptr;
  bool otvorene = false;  // the window was built (it opens once per process)
  GtkWidget* okno = nullptr;
  WebKitWebView* pohlad = nullptr;
  ZatvaranieOkna zatvaranie{};
  guint casovac = 0;  // the bound of the wait for the page's saves
  guint tep = 0;      // the beat while the page asks the user
};

// ---- Replies -------------------------------------------------------------------------------

struct Dorucenie {
  WebKitScriptMessageReply* odpoved;
  JSCContext* kontext;
  std::string obalka;
};

// On the main loop: resolves the page's promise with the envelope and lets go
// of the reply.
gboolean doruc(gpointer data) {
  std::unique_ptr<Dorucenie> d(static_cast<Dorucenie*>(data));
  JSCValue* hodnota = jsc_value_new_string(d->kontext, d->obalka.c_str());
  webkit_script_message_reply_return_value(d->odpoved, hodnota);
  g_object_unref(hodnota);
  webkit_script_message_reply_unref(d->odpoved);
  g_object_unref(d->kontext);
  return G_SOURCE_REMOVE;
}

gboolean pri_sprave(WebKitUserContentManager*, JSCValue* hodnota, WebKitScriptMessageReply* odpoved,
                    gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  webkit_script_message_reply_ref(odpoved);
  auto* kontext = JSC_CONTEXT(g_object_ref(jsc_value_get_context(hodnota)));
  // Called exactly once, from whichever thread answers; WebKit is touched
  // only on the main loop.
  std::function<void(std::string)> dorucit = [odpoved, kontext](std::string obalka) {
    g_idle_add(doruc, new Dorucenie{odpoved, kontext, std::move(obalka)});
  };

  std::optional<std::string> text;
  if (jsc_value_is_string(hodnota)) {
    char* t = jsc_value_to_string(hodnota);
    text = t;
    g_free(t);
  }
  const char* adresa = webkit_web_view_get_uri(shell->pohlad);
  shell->jadro.prijmi_spravu(text, adresa ? adresa : "", std::move(dorucit));
  return TRUE;
}

// ---- Stored page files ---------------------------------------------------------------------

void pri_poziadavke_suboru(WebKitURISchemeRequest* poziadavka, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  odpovedz_suborom(poziadavka, shell->jadro.subor_na_adrese(webkit_uri_scheme_request_get_uri(poziadavka)));
}

// ---- Navigation ----------------------------------------------------------------------------

// The longest part of a refused address the log line quotes (a data: address may run to megabytes).
constexpr std::size_t NAJDLHSIA_ADRESA_V_LOGU = 300;

// The page stays the program's own: no navigation elsewhere, no new windows.
gboolean pri_rozhodnuti(WebKitWebView*, WebKitPolicyDecision* rozhodnutie,
                        WebKitPolicyDecisionType typ, gpointer data) {
  if (typ == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(rozhodnutie);
    return TRUE;
  }
  if (typ == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* akcia = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(rozhodnutie));
    const char* adresa = webkit_uri_request_get_uri(webkit_navigation_action_get_request(akcia));
    const std::string_view ciel = adresa ? adresa : "";
    if (!static_cast<const Shell*>(data)->jadro.povolena_navigacia(ciel)) {
      // Said on standard error, which a desktop keeps in the session's journal: a link of the
      // page that went nowhere is found there. WebKit gives the address parsed: ASCII, no breaks.
      const std::string citat(ciel.substr(0, NAJDLHSIA_ADRESA_V_LOGU));
      std::fprintf(stderr, "Drumvesta: stránka nesmie odísť na %s%s, navigácia odmietnutá\n", citat.c_str(),
                   ciel.size() > citat.size() ? "…" : "");
      webkit_policy_decision_ignore(rozhodnutie);
      return TRUE;
    }
  }
  return FALSE;
}

// ---- Closing -------------------------------------------------------------------------------

void zastav_casovace(Shell& shell) {
  if (shell.casovac != 0) g_source_remove(shell.casovac);
  if (shell.tep != 0) g_source_remove(shell.tep);
  shell.casovac = 0;
  shell.tep = 0;
}

// The window goes once the page's saves are written, once the user agreed to
// lose what could not be, or once the page stopped answering.
void zavri_okno(Shell& shell) {
  zastav_casovace(shell);
  if (shell.okno == nullptr) return;
  GtkWidget* okno = std::exchange(shell.okno, nullptr);
  gtk_widget_destroy(okno);
}

void spusti_skript(Shell& shell, std::string_view skript, GAsyncReadyCallback hotovo) {
  const std::string telo(skript);
  webkit_web_view_call_async_javascript_function(shell.pohlad, telo.c_str(), static_cast<gssize>(telo.size()),
                                                 nullptr, nullptr, nullptr, nullptr, hotovo, &shell);
}

// A script's answer as a boolean; none when it gave something else or failed. `zrusene`: the
// call was cancelled (the view is going), and nothing more is to be done.
std::optional<bool> odpoved_skriptu(GObject* pohlad, GAsyncResult* vysledok, bool& zrusene) {
  GError* chyba = nullptr;
  std::optional<bool> odpoved;
  if (JSCValue* hodnota =
          webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(pohlad), vysledok, &chyba)) {
    if (jsc_value_is_boolean(hodnota)) odpoved = jsc_value_to_boolean(hodnota);
    g_object_unref(hodnota);
  }
  zrusene = chyba && g_error_matches(chyba, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (chyba) g_error_free(chyba);
  return odpoved;
}

void vykonaj(Shell& shell, ZatvaranieOkna::Krok krok);

void po_teple(GObject* pohlad, GAsyncResult* vysledok, gpointer data) {
  bool zrusene = false;
  if (odpoved_skriptu(pohlad, vysledok, zrusene) && !zrusene)
    static_cast<Shell*>(data)->zatvaranie.tep_odpovedal(std::chrono::steady_clock::now());
}

gboolean pri_tepe(gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  const auto krok = shell.zatvaranie.tep(std::chrono::steady_clock::now());
  if (krok == ZatvaranieOkna::Krok::zavriet) {
    shell.tep = 0;
    vykonaj(shell, krok);
    return G_SOURCE_REMOVE;
  }
  spusti_skript(shell, SKRIPT_TEPU, po_teple);
  return G_SOURCE_CONTINUE;
}

void po_otazke(GObject* pohlad, GAsyncResult* vysledok, gpointer data) {
  bool zrusene = false;
  const auto zavriet = odpoved_skriptu(pohlad, vysledok, zrusene);
  if (!zrusene) vykonaj(*static_cast<Shell*>(data), static_cast<Shell*>(data)->zatvaranie.otazka_skoncila(zavriet));
}

void po_ulozeni(GObject* pohlad, GAsyncResult* vysledok, gpointer data) {
  bool zrusene = false;
  const auto ulozene = odpoved_skriptu(pohlad, vysledok, zrusene);
  auto& shell = *static_cast<Shell*>(data);
  if (!zrusene) vykonaj(shell, shell.zatvaranie.ulozenie_skoncilo(ulozene, std::chrono::steady_clock::now()));
}

gboolean po_case(gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  shell.casovac = 0;
  vykonaj(shell, shell.zatvaranie.cas_ulozenia_vyprsal());
  return G_SOURCE_REMOVE;
}

void vykonaj(Shell& shell, ZatvaranieOkna::Krok krok) {
  using K = ZatvaranieOkna::Krok;
  switch (krok) {
    case K::nic: return;
    case K::ulozit:
      spusti_skript(shell, SKRIPT_ZATVORENIA, po_ulozeni);
      shell.casovac = g_timeout_add(CAKANIE_NA_ULOZENIE_MS, po_case, &shell);
      return;
    case K::opytat_sa:
      zastav_casovace(shell);
      spusti_skript(shell, SKRIPT_OTAZKY_ZATVORENIA, po_otazke);
      shell.tep = g_timeout_add(TEP_MS, pri_tepe, &shell);
      return;
    case K::zostat: zastav_casovace(shell); return;
    case K::zavriet: zavri_okno(shell); return;
  }
}

// Closing asks the page to write what it has not saved yet; the window stays until that is
// done, at most CAKANIE_NA_ULOZENIE_MS. When something could not be written the page asks the
// user, for as long as the user takes, while it still answers.
gboolean pri_zatvarani(GtkWidget*, GdkEvent*, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  vykonaj(shell, shell.zatvaranie.poziadavka());
  return TRUE;
}

// ---- Window --------------------------------------------------------------------------------

// The icon at every size the desktop may ask for; without a loader for SVG
// the window simply keeps the desktop's default icon.
void nastav_ikonu(GtkWindow* okno, const JadroOkna& jadro) {
  auto svg = jadro.subor("ikona.svg");
  if (!svg) return;
  GList* ikony = nullptr;
  for (int rozmer : ROZMERY_IKONY) {
    GdkPixbufLoader* citac = gdk_pixbuf_loader_new_with_type("svg", nullptr);
    if (citac == nullptr) break;
    gdk_pixbuf_loader_set_size(citac, rozmer, rozmer);
    const bool zapisane = gdk_pixbuf_loader_write(
        citac, reinterpret_cast<const guchar*>(svg->obsah.data()), svg->obsah.size(), nullptr);
    const bool zatvorene = gdk_pixbuf_loader_close(citac, nullptr);
    if (GdkPixbuf* obraz = gdk_pixbuf_loader_get_pixbuf(citac); zapisane && zatvorene && obraz)
      ikony = g_list_append(ikony, g_object_ref(obraz));
    g_object_unref(citac);
  }
  if (ikony != nullptr) gtk_window_set_icon_list(okno, ikony);
  g_list_free_full(ikony, g_object_unref);
}

WebKitWebView* vytvor_pohlad(Shell& shell) {
  WebKitWebContext* kontext = kontext_stranky(pri_poziadavke_suboru, &shell);

  WebKitUserContentManager* obsah = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(obsah, "drumvesta", nullptr);
  g_signal_connect(obsah, "script-message-with-reply-received::drumvesta", G_CALLBACK(pri_sprave), &shell);
  const std::string zdroj = shell.jadro.skript_mostu();
  WebKitUserScript* skript =
      webkit_user_script_new(zdroj.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(obsah, skript);
  webkit_user_script_unref(skript);
  pridaj_styl_vykreslovania(obsah);

  auto* pohlad = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", kontext,
                                              "user-content-manager", obsah, nullptr));
  g_object_unref(obsah);
  g_object_unref(kontext);
  g_signal_connect(pohlad, "decide-policy", G_CALLBACK(pri_rozhodnuti), &shell);
  return pohlad;
}



// The window as the configuration declares it, showing the stored page.
void otvor_okno(Shell& shell) {
  const JadroOkna& jadro = shell.jadro;
  const NastaveniaOkna& nastavenia = jadro.kontext().okno;

  GtkWindow* okno = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  shell.okno = GTK_WIDGET(okno);
  // The application lives as long as its window: closing it ends the run.
  gtk_window_set_application(okno, shell.aplikacia);
  gtk_window_set_title(okno, nastavenia.titul.c_str());
  gtk_window_set_default_size(okno, nastavenia.sirka, nastavenia.vyska);
  if (nastavenia.centrovat) gtk_window_set_position(okno, GTK_WIN_POS_CENTER);
  nastav_ikonu(okno, jadro);
  g_signal_connect(okno, "delete-event", G_CALLBACK(pri_zatvarani), &shell);

  shell.pohlad = vytvor_pohlad(shell);
  // The minimum is the page's: the web view never gets less than this.
  gtk_widget_set_size_request(GTK_WIDGET(shell.pohlad), nastavenia.min_sirka, nastavenia.min_vyska);
  gtk_container_add(GTK_CONTAINER(okno), GTK_WIDGET(shell.pohlad));
  webkit_web_view_load_uri(shell.pohlad, jadro.adresa_startu().c_str());

  gtk_widget_show_all(GTK_WIDGET(okno));
  gtk_window_present(okno);
}

// The first activation opens the window; every later one (a second start on
// the same data folder) brings it to the front.
void pri_aktivacii(GApplication*, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (!shell->otvorene) {
    shell->otvorene = true;
    otvor_okno(*shell);
  } else if (shell->okno != nullptr) {
    gtk_window_present(GTK_WINDOW(shell->okno));
  }
}

// The bus name taken over by another process, which only a window started
// again in place after an update asks for: anything else that takes it ends
// this window no more quietly than the user's close does: what is pending is
// written first, and what cannot be is asked about.
gboolean pri_strate_mena(GApplication*, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  if (!shell.otvorene) return FALSE;  // no window yet: nothing to lose
  if (shell.okno != nullptr) vykonaj(shell, shell.zatvaranie.poziadavka());
  return TRUE;
}

// A second start on a data folder (or its path) that another process holds:
// that window comes to the front through the session bus and this start ends
// (GTK's activation passes the desktop's startup id on, so the window manager
// lets it come forward). It only reaches the window there, never owns the
// name itself, so no window that comes up meanwhile finds it in the way.
// Without a bus, or when that window is not on it, this start only says so.
Vysledok<int> do_popredia(const JedinecnostOkna& jedinecnost) {
  const std::string obsadeny = "okno s dátovým priečinkom " + jedinecnost.priecinok + " je už otvorené";
  if (jedinecnost.id.empty()) return chyba(obsadeny);
  auto* aplikacia = G_APPLICATION(gtk_application_new(jedinecnost.id.c_str(), G_APPLICATION_IS_LAUNCHER));
  GError* chyba_registracie = nullptr;
  // A launcher registers only where the name has an owner that answers.
  const bool vzdialena = g_application_register(aplikacia, nullptr, &chyba_registracie) &&
                         g_application_get_is_remote(aplikacia);
  if (chyba_registracie) g_error_free(chyba_registracie);
  // Run, not a bare activation: on a remote application it activates that window, sends the
  // request off before it returns, and lets go of the bus; an application dropped while still
  // on the bus makes GLib warn that it did not unregister.
  const int kod = vzdialena ? g_application_run(aplikacia, 0, nullptr) : 1;
  g_object_unref(aplikacia);
  if (kod != 0) return chyba(obsadeny);
  return 0;
}

Vysledok<int> spusti_shell(const JadroOkna& jadro) {
  const KontextAplikacie& kontext = jadro.kontext();
  // The identifier names the window's class, by which the desktop finds the program.
  g_set_prgname(kontext.identita.identifikator.c_str());
  g_set_application_name(kontext.identita.produkt.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return chyba("nepodarilo sa pripojiť k displeju");

  const JedinecnostOkna jedinecnost = jadro.zaujmi_priecinok();
  if (jedinecnost.zamok == StavZamku::obsadeny) return do_popredia(jedinecnost);
  zvol_vykreslovanie_webkitu();  // before the web context: its processes inherit the choice

  // One window per data folder on the session bus. The holder of the
  // folder's lock lets its name be taken over, by its own next self only:
  // the window started again in place after an update, which was handed the
  // lock, replaces its former self, whose name the bus may not have freed
  // yet. No other start ever replaces a window. A window without the lock
  // (the folder takes none) never does, so there the bus alone keeps one
  // window.
  GApplicationFlags priznaky = G_APPLICATION_DEFAULT_FLAGS;
  if (jedinecnost.id.empty()) priznaky = static_cast<GApplicationFlags>(priznaky | G_APPLICATION_NON_UNIQUE);
  if (jedinecnost.zamok == StavZamku::drzi)
    priznaky = static_cast<GApplicationFlags>(priznaky | G_APPLICATION_ALLOW_REPLACEMENT);
  if (jedinecnost.zamok == StavZamku::drzi && jedinecnost.prevzaty)
    priznaky = static_cast<GApplicationFlags>(priznaky | G_APPLICATION_REPLACE);
  GtkApplication* aplikacia = gtk_application_new(jedinecnost.id.empty() ? nullptr : jedinecnost.id.c_str(), priznaky);

  Shell shell{jadro};
  shell.aplikacia = aplikacia;
  g_signal_connect(aplikacia, "activate", G_CALLBACK(pri_aktivacii), &shell);
  g_signal_connect(aplikacia, "name-lost", G_CALLBACK(pri_strate_mena), &shell);
  // Registered elsewhere already (a window that holds no lock): activating it
  // there brings that window to the front, and this run ends.
  const int kod = g_application_run(G_APPLICATION(aplikacia), 0, nullptr);
  g_object_unref(aplikacia);
  return kod;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void drumvesta_okno_spusti(const JadroOkna* jadro,
                                                                           Vysledok<int>* vysledok) {
  static_assert(std::is_same_v<decltype(&drumvesta_okno_spusti), VstupModuluOkna>);
  *vysledok = spusti_shell(*jadro);
}
