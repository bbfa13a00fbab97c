// The contracts of the Host interface run against the POSIX host: its output
// files in a fresh directory below /tmp, and its environment. Each run of the
// host is a child process of the test in a session of its own, as a real run
// is a process of its own: the host takes over the signals and holds them
// once a file is in place. For the files, under the superuser, the child
// runs as 'nobody', to whom permissions apply.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host_environment_contract_testing.h"
#include "platform/host_file_system_contract_testing.h"
#include "platform/posix/child_process_testing.h"
#include "platform/posix/host.h"

namespace zambrik {
namespace {

namespace fs = std::filesystem;

class PosixRoom : public HostFileSystemRoom {
 public:
  PosixRoom() {
    std::string pattern = "/tmp/zambrik-contract-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) directory_ = pattern;
    EXPECT_FALSE(directory_.empty());
  }
  ~PosixRoom() override {
    std::error_code ignored;
    if (!directory_.empty()) fs::remove_all(directory_, ignored);
  }
  PosixRoom(const PosixRoom&) = delete;
  PosixRoom& operator=(const PosixRoom&) = delete;

  void Put(const std::string& name, const std::string& content) override {
    std::ofstream(PathOf(name), std::ios::binary) << content;
  }
  void MakeFolder(const std::string& name) override {
    ASSERT_EQ(::mkdir(PathOf(name).c_str(), 0755), 0) << name;
  }
  void MakeReadOnly(const std::string& name) override {
    ASSERT_EQ(::chmod(PathOf(name).c_str(), 0444), 0) << name;
  }

  RoomEntries Entries() override {
    RoomEntries entries;
    for (const fs::directory_entry& entry :
         fs::recursive_directory_iterator(directory_)) {
      std::string name = entry.path().lexically_relative(directory_).string();
      std::replace(name.begin(), name.end(), '/', '\\');
      if (entry.is_directory()) {
        entries[name + "\\"] = "";
        continue;
      }
      std::ifstream in(entry.path(), std::ios::binary);
      entries[name] = std::string(std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>());
    }
    return entries;
  }

  void Run(const std::function<void(Host&)>& body) override {
    const auto run = [&] {
      ASSERT_GE(::setsid(), 0);
      ASSERT_EQ(::chdir(directory_.c_str()), 0);
      char program[] = "zambrik";
      char* arguments[] = {program, nullptr};
      char* environment[] = {nullptr};
      PosixHost host(1, arguments, environment);
      body(host);
    };
    if (::geteuid() == 0) {
      RunAsUnprivileged(directory_, run);
    } else {
      RunInChild(run);
    }
  }

 private:
  std::string PathOf(std::string name) const {
    std::replace(name.begin(), name.end(), '\\', '/');
    return directory_ + "/" + name;
  }

  std::string directory_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Posix, HostFileContract, PosixRoom,
                               ContractRoomName);
INSTANTIATE_TYPED_TEST_SUITE_P(Posix, HostFileSystemContract, PosixRoom,
                               ContractRoomName);

class PosixEnvironmentRoom : public HostEnvironmentRoom {
 public:
  void Run(const std::vector<std::string>& entries,
           const std::function<void(const Host&)>& body) override {
    RunInChild([&] {
      ASSERT_GE(::setsid(), 0);
      std::vector<std::string> texts = entries;
      std::vector<char*> environment;
      for (std::string& text : texts) environment.push_back(text.data());
      environment.push_back(nullptr);
      char program[] = "zambrik";
      char command[] = "3+4";
      char* arguments[] = {program, command, nullptr};
      const PosixHost host(2, arguments, environment.data());
      body(host);
    });
  }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Posix, HostEnvironmentContract,
                               PosixEnvironmentRoom, ContractRoomName);

}  // namespace
}  // namespace zambrik
