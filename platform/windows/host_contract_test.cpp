// The contracts of the Host interface run against the Windows host: its
// output files in a fresh directory of the system's temporary folder, made
// the current directory while the host runs, and its environment, the
// process's own with the entries given set in it while the host runs.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host_environment_contract_testing.h"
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

class WindowsEnvironmentRoom : public HostEnvironmentRoom {
 public:
  void Run(const std::vector<std::string>& entries,
           const std::function<void(const Host&)>& body) override {
    std::vector<std::wstring> names = {L"CMDLINE"};
    ASSERT_TRUE(::SetEnvironmentVariableW(L"CMDLINE", nullptr) ||
                ::GetLastError() == ERROR_ENVVAR_NOT_FOUND);
    for (const std::string& entry : entries) {
      const std::size_t equals = entry.find('=');
      ASSERT_NE(equals, std::string::npos) << entry;
      // Printable ASCII: each byte is its UTF-16 unit.
      const std::wstring name(
          entry.begin(), entry.begin() + static_cast<std::ptrdiff_t>(equals));
      const std::wstring value(
          entry.begin() + static_cast<std::ptrdiff_t>(equals) + 1, entry.end());
      ASSERT_TRUE(::SetEnvironmentVariableW(name.c_str(), value.c_str()))
          << entry;
      names.push_back(name);
    }
    {
      const WindowsHost host;
      body(host);
    }
    for (const std::wstring& name : names) {
      ::SetEnvironmentVariableW(name.c_str(), nullptr);
    }
  }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Windows, HostEnvironmentContract,
                               WindowsEnvironmentRoom, ContractRoomName);

}  // namespace
}  // namespace zambrik
