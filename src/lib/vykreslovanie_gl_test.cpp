/*
 * Tests the software-renderer check against GL_RENDERER strings of the kinds real drivers report.
 * Also tests the rule that the CPU rasterizer is chosen only for a known software renderer the
 * user has not overridden.
 */
#include "lib/vykreslovanie_gl.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

TEST(VykreslovanieGl, RendereryPodlaMena) {
  const struct {
    std::string_view renderer;
    bool softverove;
  } pripady[] = {
      {.renderer = "llvmpipe (LLVM 15.0.6, 256 bits)", .softverove = true},
      {.renderer = "LLVMPIPE (LLVM 11.0.1, 128 bits)", .softverove = true},
      {.renderer = "softpipe", .softverove = true},
      {.renderer = "Mesa swrast", .softverove = true},
      {.renderer = "Software Rasterizer", .softverove = true},
      {.renderer = "zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", .softverove = true},
      {.renderer = "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", .softverove = false},
      {.renderer = "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", .softverove = false},
      {.renderer = "NVIDIA GeForce GTX 1050/PCIe/SSE2", .softverove = false},
      {.renderer = "virgl (Intel(R) UHD Graphics 630)", .softverove = false},
      {.renderer = "SVGA3D; build: RELEASE;  LLVM;", .softverove = false},
      {.renderer = "", .softverove = false},
  };
  // Matching is a case-insensitive substring search, so "LLVMPIPE" and the llvmpipe inside a zink
  // string both count. "LLVM" alone in hardware names does not, and the empty string matches
  // nothing.
  for (const auto& p : pripady) EXPECT_EQ(je_softverove_gl(p.renderer), p.softverove) << p.renderer;
}

// With no GL renderer the decision stays with the engine, and the user's own setting wins even
// over a software renderer.
TEST(VykreslovanieGl, VolbaCpuVykreslovania) {
  const struct {
    const char* nazov;
    bool nastavene_pouzivatelom;
    std::optional<std::string_view> renderer;
    bool zvolit;
  } pripady[] = {
      {"softverove GL", false, "llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"hardverove GL ostava", false, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"ziadne GL: rozhodne stroj", false, std::nullopt, false},
      {"pouzivatel nastavil sam", true, "llvmpipe (LLVM 15.0.6, 256 bits)", false},
      {"pouzivatel nastavil sam, hardver", true, "NVIDIA GeForce GTX 1050/PCIe/SSE2", false},
  };
  // vypnut_kompoziciu returns this same function's result for its arguments, so it follows these
  // rows as well.
  for (const auto& p : pripady)
    EXPECT_EQ(zvolit_cpu_vykreslovanie(p.nastavene_pouzivatelom, p.renderer), p.zvolit) << p.nazov;
}

}  // namespace
