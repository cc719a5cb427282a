#pragma once
// The real window under a private Xvfb, for the window tests: a fixture with a temporary
// program copy (its data folder beside it is new), a private X server, the program's
// environment, and the tools that look at and close the window.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "e2e/proces.h"
#include "e2e/xvfb.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The tools the test looks at the window with.
VysledokProcesu nastroj(std::vector<std::string> argumenty, const std::string& displej) {
  return spusti_proces(argumenty, {{"DISPLAY", displej}}, 10s);
}

class Okno : public ::testing::Test {
 protected:
  void SetUp() override {
    koren = fs::temp_directory_path() / ("drumvesta-okno-" + std::to_string(::getpid()));
    fs::remove_all(koren);
    for (const char* p : {"program", "domov", "beh"}) fs::create_directories(koren / p);
    fs::permissions(koren / "beh", fs::perms::owner_all, fs::perm_options::replace);
    // A copy of its own, so the data folder beside it is new.
    program = koren / "program" / "drumvesta";
    fs::copy_file(DRUMVESTA_PROGRAM, program);
    data = koren / "program" / "Tabrino-data";
  }
  void TearDown() override {
    xvfb.reset();
    fs::remove_all(koren);
  }

  // A private X server on a display number it picks itself.
  std::string spusti_xvfb() { return ::spusti_xvfb(xvfb, koren); }

  // The program's environment (see prostredie_okna) plus the test's own `ine`.
  std::vector<std::string> prostredie_programu(std::optional<std::string> displej,
                                               std::map<std::string, std::optional<std::string>> ine = {}) {
    return prostredie_okna(koren, std::move(displej), std::move(ine));
  }

  fs::path koren, program, data;
  std::unique_ptr<Proces> xvfb;
};

}  // namespace
