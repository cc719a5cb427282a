// The typing benchmark's floor: one plain <input> in a bare WebKitWebView, in a window of the
// program's size, with WebKit's rasterizer chosen as the window chooses it. Whatever typing
// costs here is the engine's own; bench/pisanie_okna starts it on its private Xvfb with the
// same environment as the program and types into it the same way. Never shipped.
//
//   pisanie_podlaha WIDTH HEIGHT
//
// The input sits at 20, 20 (CSS pixels), 150 px wide, holding "Výrobok 0", focused on load.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>

#include "platforma/vykreslovanie_webkitu.h"

namespace {

constexpr const char* STRANKA =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>floor</title></head>"
    "<body style=\"margin:0\"><input id=\"pole\" value=\"Výrobok 0\" autofocus "
    "style=\"position:absolute;left:20px;top:20px;width:150px\"></body></html>";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s WIDTH HEIGHT\n", argv[0]);
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "pisanie_podlaha: no display\n");
    return 1;
  }
  // Before the first web view: its processes inherit the choice, as the window's do.
  zvol_vykreslovanie_webkitu();
  GtkWidget* okno = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(okno), "Drumvesta floor");
  gtk_window_set_default_size(GTK_WINDOW(okno), std::atoi(argv[1]), std::atoi(argv[2]));
  g_signal_connect(okno, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* pohlad = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(okno), pohlad);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(pohlad), STRANKA, nullptr);
  gtk_widget_show_all(okno);
  gtk_main();
  return 0;
}
