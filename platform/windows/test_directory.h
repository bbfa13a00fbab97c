#pragma once

// For the tests of the Windows host against the system: a fresh directory
// of the system's temporary folder for each test, removed with everything
// in it afterwards.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

namespace zambrik {

class FreshDirectoryTest : public testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path();
    for (int n = 0; n < 1000 && directory_.empty(); ++n) {
      const fs::path candidate =
          base / ("zambrik-test-" + std::to_string(::GetCurrentProcessId()) +
                  "-" + std::to_string(n));
      if (fs::create_directory(candidate)) directory_ = candidate;
    }
    ASSERT_FALSE(directory_.empty());
  }

  void TearDown() override {
    namespace fs = std::filesystem;
    if (directory_.empty()) return;
    // Read-only files go only once they may be written.
    for (const fs::directory_entry& entry :
         fs::recursive_directory_iterator(directory_)) {
      ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }

  std::filesystem::path directory_;
};

}  // namespace zambrik
