#pragma once
// WebKitGTK's rasterizer and compositing mode for this display, chosen before the web context starts its
// processes (they read the switch from the environment they inherit). Shared by the window
// and the benchmark runner that measures the page as the window shows it.
#include <epoxy/gl.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "lib/vykreslovanie_gl.h"

// The OpenGL renderer GDK gets on the default display, through a context on a hidden
// window of its own (a GL context on the program's window would make GDK paint that window
// through GL); none when the display offers no OpenGL. GDK and WebKit load the same Mesa
// drivers, so the name tells what WebKit's GPU path would run on.
inline std::optional<std::string> renderer_gl_displeja() {
  GdkWindowAttr vlastnosti{};
  vlastnosti.window_type = GDK_WINDOW_TOPLEVEL;
  vlastnosti.wclass = GDK_INPUT_OUTPUT;
  vlastnosti.width = 1;
  vlastnosti.height = 1;
  GdkWindow* okno = gdk_window_new(nullptr, &vlastnosti, 0);
  if (okno == nullptr) return std::nullopt;
  std::optional<std::string> renderer;
  if (GdkGLContext* gl = gdk_window_create_gl_context(okno, nullptr)) {
    if (gdk_gl_context_realize(gl, nullptr)) {
      gdk_gl_context_make_current(gl);
      if (const auto* meno = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) renderer = meno;
      gdk_gl_context_clear_current();
    }
    g_object_unref(gl);
  }
  gdk_window_destroy(okno);
  return renderer;
}

// After gtk_init, before the first web context: on a display whose only OpenGL is a
// software one, Skia's CPU rasterizer and no compositor, each unless the user set the
// engine's own switch for it. Gives the renderer found when it chose either.
inline std::optional<std::string> zvol_vykreslovanie_webkitu() {
  const bool rasterizer_nastaveny = std::getenv(PREMENNA_CPU_VYKRESLOVANIA) != nullptr;
  const bool kompozicia_nastavena =
      std::getenv(PREMENNA_BEZ_KOMPOZICIE) != nullptr || std::getenv(PREMENNA_S_KOMPOZICIOU) != nullptr;
  if (rasterizer_nastaveny && kompozicia_nastavena) return std::nullopt;
  const auto renderer = renderer_gl_displeja();
  const bool cpu = zvolit_cpu_vykreslovanie(rasterizer_nastaveny, renderer);
  const bool bez_kompozicie = vypnut_kompoziciu(kompozicia_nastavena, renderer);
  if (cpu) g_setenv(PREMENNA_CPU_VYKRESLOVANIA, "1", TRUE);
  if (bez_kompozicie) g_setenv(PREMENNA_BEZ_KOMPOZICIE, "1", TRUE);
  if (!cpu && !bez_kompozicie) return std::nullopt;
  return renderer;
}

// Whether the web processes draw without the compositor, as the engine reads its switch.
inline bool bez_kompozicie() {
  const char* hodnota = std::getenv(PREMENNA_BEZ_KOMPOZICIE);
  return hodnota != nullptr && std::string_view(hodnota) != "0";
}

// Without the compositor every repaint inside a card draws the card's shadow again, and the
// engine blurs a small-radius shadow over the whole card each time: the card shadow's 2 px
// hairline cost about 80 ms a keystroke on llvmpipe. Drawn without blur the hairline looks the
// same (one pixel, 5 % dark). The large soft shadow keeps its blur (about 10 ms a keystroke):
// nothing unblurred looks like it. The rest is the page's `--tien` as ui/styl.css has it. A
// user style sheet, so the page keeps its own shadow wherever the compositor draws.
inline constexpr const char* STYL_BEZ_KOMPOZICIE =
    ":root { --tien: 0 1px 0 rgba(14, 26, 23, .05), 0 12px 32px -20px rgba(14, 26, 23, .35) !important; }";

inline void pridaj_styl_vykreslovania(WebKitUserContentManager* obsah) {
  if (!bez_kompozicie()) return;
  WebKitUserStyleSheet* styl = webkit_user_style_sheet_new(STYL_BEZ_KOMPOZICIE, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                           WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(obsah, styl);
  webkit_user_style_sheet_unref(styl);
}
