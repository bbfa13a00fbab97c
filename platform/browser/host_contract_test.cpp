// The output files' contract of the Host interface run against the browser
// host, its page a stand-in under Node whose storage keeps each file by the
// name the program gave.
//
// Only the files' contract: the page's storage holds files by name alone,
// with no folders and nothing read-only (a name with a folder fails at the
// begin, as files_test.cpp shows), and a page sets no environment, so the
// host's one entry is the CMDLINE entry of its command line and no entries
// given to a run could reach it (command_line_test.cpp tests that entry).

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/browser/host.h"
#include "platform/browser/page_testing.h"
#include "platform/host_contract_testing.h"

namespace zambrik {
namespace {

class BrowserRoom : public HostFileRoom {
 public:
  void Put(const std::string& name, const std::string& content) override {
    page_.Put(name, content);
  }
  RoomEntries Entries() override { return page_.Files(); }
  void Run(const std::function<void(Host&)>& body) override {
    page_.MakeCurrent();
    char program[] = "zambrik";
    char* arguments[] = {program, nullptr};
    BrowserHost host(1, arguments);
    body(host);
  }

 private:
  TestPage page_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Browser, HostFileContract, BrowserRoom,
                               ContractRoomName);

}  // namespace
}  // namespace zambrik
