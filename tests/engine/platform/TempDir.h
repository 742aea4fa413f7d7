/*
 * Keeps tests off the machine's real files and settings. TempDirTest makes dir_ before each test
 * body and deletes it after, while FakeEnvironment turns a map into the lookup function that the
 * code under test calls.
 */
#pragma once
// Test helpers: a fresh temporary directory removed afterwards, and a fake environment.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/platform/Environment.h"

namespace engine::testing {

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "fizz-platform-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs the string's own buffer, and
    // dir_ is set only once the directory exists.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // With the error_code overload a file system error during cleanup does not throw.
    std::filesystem::remove_all(dir_, ec);
  }

  static void WriteFile(const std::filesystem::path& file, std::string_view content) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }

  static std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // Every entry of the directory, for checking that no temporary file is left behind.
  std::vector<std::string> Entries(const std::filesystem::path& dir) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no fixed order, so sorting makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path dir_;
};

inline EnvLookup FakeEnvironment(std::map<std::string, std::string> variables) {
  // The lambda owns the map. An absent name gives nullopt, while a variable set to "" gives an
  // empty string.
  return [variables = std::move(variables)](const std::string& name) -> std::optional<std::string> {
    auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
  };
}

}  // namespace engine::testing
