#pragma once

// The environment's contract of the Host interface (platform/host.h), as one
// set of tests that every room runs against its own host: EnvironmentAt
// gives the entry named CMDLINE first, the process's own where it has one
// and else the host's, and every other entry of the process after it, once;
// FindEnvironmentEntry, which a host may answer in a way of its own, finds
// what a search through EnvironmentAt finds, from any place on.
//
// A room joins by writing a class that derives from HostEnvironmentRoom and
// naming it in an instantiation in its test file:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(Posix, HostEnvironmentContract,
//                                  PosixEnvironmentRoom, ContractRoomName);
//
// The entries are printable ASCII, the same bytes in every room's encoding.
// A room's system may add entries of its own (Windows does); the contract
// speaks of the entries it was given and of the order of CMDLINE alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/contract_room_name_testing.h"
#include "platform/host.h"

namespace zambrik {

class HostEnvironmentRoom {
 public:
  virtual ~HostEnvironmentRoom() = default;

  /// Runs `body` with a host of the room whose process was given `entries`
  /// ("NAME=value") in its environment, and no other entry named CMDLINE. A
  /// room may run it in another process; the test's checks in `body` count
  /// as the test's own.
  virtual void Run(const std::vector<std::string>& entries,
                   const std::function<void(const Host&)>& body) = 0;
};

namespace host_contract {

/// The host's entries, from EnvironmentAt.
inline std::vector<std::string> EntriesOf(const Host& host) {
  std::vector<std::string> entries;
  for (std::size_t i = 0; i < host.EnvironmentCount(); ++i) {
    entries.push_back(host.EnvironmentAt(i));
  }
  return entries;
}

/// How often `entry` stands in `entries`.
inline std::size_t TimesIn(const std::vector<std::string>& entries,
                           const std::string& entry) {
  return static_cast<std::size_t>(
      std::count(entries.begin(), entries.end(), entry));
}

}  // namespace host_contract

template <typename Room>
class HostEnvironmentContract : public testing::Test {
 protected:
  Room room_;
};

TYPED_TEST_SUITE_P(HostEnvironmentContract);

// CMDLINE first: the process's own entry, moved there, or the host's when
// the process has none; an entry that merely holds the word is one of the
// others.
TYPED_TEST_P(HostEnvironmentContract, TheCmdlineEntryComesFirst) {
  using host_contract::TimesIn;
  const struct {
    const char* name;
    std::vector<std::string> given;
    const char* first;  // nullptr: the host's own
  } cases[] = {
      {"none: the host's own",
       {"ZAMBRIK_A=1", "JOB_CMDLINE=notes --fast"},
       nullptr},
      {"the process's, from among the others",
       {"ZAMBRIK_A=1", "CMDLINE=calc 1+1", "ZAMBRIK_B=CMDLINE=x"},
       "CMDLINE=calc 1+1"},
      {"the process's, empty", {"ZAMBRIK_A=1", "CMDLINE="}, "CMDLINE="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    this->room_.Run(c.given, [&](const Host& host) {
      const std::vector<std::string> entries = host_contract::EntriesOf(host);
      ASSERT_FALSE(entries.empty());
      EXPECT_EQ(entries.front().rfind("CMDLINE=", 0), 0u) << entries.front();
      if (c.first != nullptr) {
        EXPECT_EQ(entries.front(), c.first);
      }
      for (const std::string& entry : c.given) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(TimesIn(entries, entry), 1u);
      }
      // No second CMDLINE entry behind the first.
      for (std::size_t i = 1; i < entries.size(); ++i) {
        EXPECT_NE(entries[i].rfind("CMDLINE=", 0), 0u) << entries[i];
      }
    });
  }
}

// The search finds the first entry from `from` on that holds the word, as a
// look through EnvironmentAt does, or EnvironmentCount() when none does.
TYPED_TEST_P(HostEnvironmentContract, TheSearchFindsWhatTheEntriesHold) {
  const std::vector<std::string> words = {
      "CMDLINE", "CMDLINE=", "ZAMBRIK_WAIT=", "=0", "+", "", "NOWHERE_ZAMBRIK"};
  const std::vector<std::string> given_sets[] = {
      {"ZAMBRIK_A=CMDLINE", "ZAMBRIK_WAIT=0", "X_ZAMBRIK_WAIT=1",
       "CMDLINE=calc 3+4"},
      {"ZAMBRIK_A=CMDLINE", "X_ZAMBRIK_WAIT=0"},
  };
  for (const std::vector<std::string>& given : given_sets) {
    SCOPED_TRACE(testing::PrintToString(given));
    this->room_.Run(given, [&](const Host& host) {
      const std::vector<std::string> entries = host_contract::EntriesOf(host);
      for (const std::string& word : words) {
        for (std::size_t from = 0; from <= entries.size() + 1; ++from) {
          SCOPED_TRACE("\"" + word + "\" from " + std::to_string(from));
          std::size_t found = from;
          while (found < entries.size() &&
                 entries[found].find(word) == std::string::npos) {
            ++found;
          }
          EXPECT_EQ(host.FindEnvironmentEntry(word, from),
                    std::min(found, entries.size()));
        }
      }
    });
  }
}

REGISTER_TYPED_TEST_SUITE_P(HostEnvironmentContract, TheCmdlineEntryComesFirst,
                            TheSearchFindsWhatTheEntriesHold);

}  // namespace zambrik
