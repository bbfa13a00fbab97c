// The output files' contract of the Host interface, run against the
// simulated machine, whose files live in memory by their DOS names.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/host_contract_testing.h"
#include "platform/simulated/machine.h"

namespace zambrik {
namespace {

class SimulatedRoom : public HostFileRoom {
 public:
  void Put(const std::string& name, const std::string& content) override {
    machine_.WriteFile(name, content);
  }
  RoomEntries Entries() override {
    return RoomEntries(machine_.files.begin(), machine_.files.end());
  }
  void Run(const std::function<void(Host&)>& body) override { body(machine_); }

 private:
  SimulatedMachine machine_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Simulated, HostFileContract, SimulatedRoom,
                               ContractRoomName);

}  // namespace
}  // namespace zambrik
