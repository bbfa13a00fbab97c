// The output files' contract of the Host interface, run against the Windows
// host in a fresh directory of the system's temporary folder, made the
// current directory while the host runs.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/host_file_system_contract_testing.h"
#include "platform/windows/host.h"

namespace zambrik {
namespace {

namespace fs = std::filesystem;

class WindowsRoom : public HostFileSystemRoom {
 public:
  WindowsRoom() {
    const fs::path base = fs::temp_directory_path();
    for (int n = 0; n < 1000 && directory_.empty(); ++n) {
      const fs::path candidate =
          base /
          ("zambrik-contract-" + std::to_string(::GetCurrentProcessId()) + "-" +
           std::to_string(n));
      if (fs::create_directory(candidate)) directory_ = candidate;
    }
    EXPECT_FALSE(directory_.empty());
  }
  ~WindowsRoom() override {
    if (directory_.empty()) return;
    // Read-only files go only once they may be written.
    for (const fs::directory_entry& entry :
         fs::recursive_directory_iterator(directory_)) {
      ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }
  WindowsRoom(const WindowsRoom&) = delete;
  WindowsRoom& operator=(const WindowsRoom&) = delete;

  void Put(const std::string& name, const std::string& content) override {
    std::ofstream(directory_ / name, std::ios::binary) << content;
  }
  void MakeFolder(const std::string& name) override {
    ASSERT_TRUE(fs::create_directory(directory_ / name)) << name;
  }
  void MakeReadOnly(const std::string& name) override {
    ASSERT_TRUE(::SetFileAttributesW((directory_ / name).c_str(),
                                     FILE_ATTRIBUTE_READONLY))
        << name;
  }

  RoomEntries Entries() override {
    RoomEntries entries;
    for (const fs::directory_entry& entry :
         fs::recursive_directory_iterator(directory_)) {
      const std::string name =
          entry.path().lexically_relative(directory_).make_preferred().string();
      if (entry.is_directory()) {
        entries[name + "\\"] = "";
        continue;
      }
      std::ifstream file(entry.path(), std::ios::binary);
      std::ostringstream content;
      content << file.rdbuf();
      entries[name] = content.str();
    }
    return entries;
  }

  void Run(const std::function<void(Host&)>& body) override {
    const fs::path before = fs::current_path();
    fs::current_path(directory_);
    {
      WindowsHost host;
      body(host);
    }
    fs::current_path(before);
  }

 private:
  fs::path directory_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Windows, HostFileContract, WindowsRoom,
                               ContractRoomName);
INSTANTIATE_TYPED_TEST_SUITE_P(Windows, HostFileSystemContract, WindowsRoom,
                               ContractRoomName);

}  // namespace
}  // namespace zambrik
