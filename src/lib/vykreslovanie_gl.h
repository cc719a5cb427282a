#pragma once
// Which of WebKitGTK's rasterizers suits the machine's OpenGL. With only a software
// rasterizer (no GPU: virtual machines, remote desktops, many office PCs), WebKit's
// GPU path paints every frame through Mesa on the CPU twice over and a drag on a large
// label drops far below a smooth rate; Skia's own CPU rasterizer is then the faster one.
// The compositor goes too: it still composites every layer through Mesa, so a keystroke
// took 100+ ms to reach the screen and a tab switch cost over ten CPU-seconds.
// Hardware OpenGL keeps the engine's defaults.
#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

// The engine's switch to Skia's CPU rasterizer, read by its processes at start.
inline constexpr const char* PREMENNA_CPU_VYKRESLOVANIA = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// The engine's switches of its compositing mode; either one set by the user is the user's choice.
inline constexpr const char* PREMENNA_BEZ_KOMPOZICIE = "WEBKIT_DISABLE_COMPOSITING_MODE";
inline constexpr const char* PREMENNA_S_KOMPOZICIOU = "WEBKIT_FORCE_COMPOSITING_MODE";

// GL_RENDERER names of rasterizers that run on the CPU (Mesa's llvmpipe, softpipe and
// swrast, also under zink, and the classic "Software Rasterizer").
inline bool je_softverove_gl(std::string_view renderer) {
  std::string maly(renderer);
  std::transform(maly.begin(), maly.end(), maly.begin(), [](unsigned char z) { return std::tolower(z); });
  constexpr std::array<std::string_view, 4> SOFTVEROVE = {"llvmpipe", "softpipe", "swrast", "software rasterizer"};
  return std::any_of(SOFTVEROVE.begin(), SOFTVEROVE.end(),
                     [&](std::string_view meno) { return maly.find(meno) != std::string::npos; });
}

// Whether to choose the CPU rasterizer: never over the user's own setting of the switch
// (whatever its value), and only when the renderer is known to be a software one; no GL
// at all or an unknown renderer leave the engine to decide.
inline bool zvolit_cpu_vykreslovanie(bool nastavene_pouzivatelom, std::optional<std::string_view> renderer) {
  return !nastavene_pouzivatelom && renderer && je_softverove_gl(*renderer);
}

// Whether to turn the compositor off: the same rule, over the user's compositing switches.
inline bool vypnut_kompoziciu(bool nastavene_pouzivatelom, std::optional<std::string_view> renderer) {
  return zvolit_cpu_vykreslovanie(nastavene_pouzivatelom, renderer);
}
