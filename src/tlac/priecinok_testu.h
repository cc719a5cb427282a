/*
 * Gives each test a fresh empty folder in the system temporary folder, named from the process id,
 * suite and test names; SetUp creates it and TearDown deletes it with everything inside.
 */
#pragma once
// A test's own empty folder in the temporary folder, removed after the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

class PriecinokTestu : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    priecinok_ = std::filesystem::temp_directory_path() / ("drumvesta-" + std::to_string(::getpid()) + "-" +
                                                           test->test_suite_name() + "-" + test->name());
    // Clears anything left under the same name before creating it.
    std::filesystem::remove_all(priecinok_);
    std::filesystem::create_directories(priecinok_);
  }
  void TearDown() override { std::filesystem::remove_all(priecinok_); }

  std::filesystem::path priecinok_;
};
