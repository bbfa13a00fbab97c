#pragma once

// For the contracts of the Host interface (host_contract_testing.h and its
// kin): the name of a room's instantiation after its prefix, given as the
// last argument of INSTANTIATE_TYPED_TEST_SUITE_P, which the compilers'
// pedantic warnings want given.

#include <string>

namespace zambrik {

struct ContractRoomName {
  template <typename Room>
  static std::string GetName(int) {
    return "Room";
  }
};

}  // namespace zambrik
