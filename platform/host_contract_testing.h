#pragma once

// The output files' contract of the Host interface (platform/host.h), as one
// set of tests that every room runs against its own host: what
// BeginOutputFile, WriteOutputFile, CommitOutputFile and AbandonOutputFile
// must do to a file, whatever holds the files.
//
// A room joins by writing a class that derives from HostFileRoom and naming
// it in an instantiation in its test file:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(Simulated, HostFileContract,
//                                  SimulatedRoom, ContractRoomName);
//
// HostFileContract asks only for files by name, so that a room whose files
// live in memory (the simulated machine, the browser's page) runs it with a
// few lines: Put and Entries reach its store, Run hands over its host. A
// room whose files lie in a file system, with folders and read-only files,
// runs host_file_system_contract_testing.h's suite too.
//
// The names are DOS names relative to where the room's host finds relative
// names, in upper case and with "\" between folders, as the program gives
// them. The contents are bytes that every room stores as they are (ASCII,
// control bytes among them); how a room encodes the code page's upper half
// is the room's own.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/contract_room_name_testing.h"
#include "platform/host.h"

namespace zambrik {

/// Every file a room holds, by name with its content; a folder as its name
/// and "\" with no content.
using RoomEntries = std::map<std::string, std::string>;

/// A place for files, empty at the start, and the host of its room.
class HostFileRoom {
 public:
  virtual ~HostFileRoom() = default;

  /// Puts a file there, as if another program had written it before the run.
  virtual void Put(const std::string& name, const std::string& content) = 0;

  /// What the place holds now, folders and what is in them included.
  virtual RoomEntries Entries() = 0;

  /// Runs `body` with a host of the room that finds relative names in the
  /// place. A room may run it in another process, or as another user; the
  /// test's checks in `body` count as the test's own.
  virtual void Run(const std::function<void(Host&)>& body) = 0;
};

namespace host_contract {

constexpr FileError kNone = FileError::kNone;

/// The content of `name` in `entries`, or none.
inline std::optional<std::string> ContentOf(const RoomEntries& entries,
                                            const std::string& name) {
  const auto found = entries.find(name);
  if (found == entries.end()) return std::nullopt;
  return found->second;
}

/// Puts `content` out to `name` in one write and a commit; the first
/// failure, or kNone.
inline FileError PutOut(Host& host, const std::string& name,
                        const std::string& content) {
  OutputFileId id = -1;
  if (const FileError error = host.BeginOutputFile(name, &id); error != kNone) {
    return error;
  }
  if (const FileError error = host.WriteOutputFile(id, content);
      error != kNone) {
    host.AbandonOutputFile(id);
    return error;
  }
  return host.CommitOutputFile(id);
}

}  // namespace host_contract

template <typename Room>
class HostFileContract : public testing::Test {
 protected:
  Room room_;
};

TYPED_TEST_SUITE_P(HostFileContract);

// The new content takes the file's place whole at the commit, and not a byte
// before: until then the old content stands, or no file of that name is
// there; afterwards nothing of the old content is left, and no other file.
TYPED_TEST_P(HostFileContract, CommitPutsTheNewContentInPlaceWhole) {
  using host_contract::ContentOf;
  using host_contract::kNone;
  const struct {
    const char* name;
    std::optional<std::string> old_content;  // none: no such file
    std::vector<std::string> writes;
    std::string content;  // afterwards
  } cases[] = {
      {"a new file", std::nullopt, {"3 + 4 = 7\r\n"}, "3 + 4 = 7\r\n"},
      {"a longer old file",
       std::string(1000, 'o'),
       {"new", " line\r\n"},
       "new line\r\n"},
      {"a shorter old file",
       "old\r\n",
       {"1000022 + 1 = 1000023\r\n"},
       "1000022 + 1 = 1000023\r\n"},
      {"an empty old file", "", {"x"}, "x"},
      {"nothing written", "old content\r\n", {}, ""},
      {"empty writes", "old content\r\n", {"", "ab", ""}, "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TypeParam room;
    if (c.old_content) room.Put("ZAMBRIK.TXT", *c.old_content);
    room.Run([&](Host& host) {
      OutputFileId id = -1;
      ASSERT_EQ(host.BeginOutputFile("ZAMBRIK.TXT", &id), kNone);
      for (const std::string& bytes : c.writes) {
        ASSERT_EQ(host.WriteOutputFile(id, bytes), kNone);
        EXPECT_EQ(ContentOf(room.Entries(), "ZAMBRIK.TXT"), c.old_content)
            << "before the commit";
      }
      ASSERT_EQ(host.CommitOutputFile(id), kNone);
      EXPECT_EQ(room.Entries(), (RoomEntries{{"ZAMBRIK.TXT", c.content}}));
    });
  }
}

// Abandoned, the new content goes and leaves the file as it was: the old
// content whole, or no file at all.
TYPED_TEST_P(HostFileContract, AbandonLeavesTheFileAsItWas) {
  using host_contract::kNone;
  for (const bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "an old file" : "a new file");
    TypeParam room;
    room.Put("OTHER.TXT", "kept\r\n");
    if (existed) room.Put("ZAMBRIK.TXT", "old\r\n");
    const RoomEntries before = room.Entries();
    room.Run([&](Host& host) {
      OutputFileId id = -1;
      ASSERT_EQ(host.BeginOutputFile("ZAMBRIK.TXT", &id), kNone);
      ASSERT_EQ(host.WriteOutputFile(id, "new\r\n"), kNone);
      host.AbandonOutputFile(id);
      EXPECT_EQ(room.Entries(), before);
    });
  }
}

// The bytes reach the file as they are: no line end translated, no control
// byte dropped or read as the end of the text, a large write whole.
TYPED_TEST_P(HostFileContract, BytesReachTheFileAsTheyAre) {
  using namespace std::string_literals;
  std::string large;
  for (int i = 0; i < 200000; ++i) large += static_cast<char>(' ' + i % 95);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"line ends", "a\nb\r\nc\rd\n\r"},
      {"control bytes", "\x00\x01\x07\x08\t\x1A\x1B\x7F z\x00"s},
      {"a write larger than any buffer", large},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TypeParam room;
    room.Run([&](Host& host) {
      ASSERT_EQ(host_contract::PutOut(host, "BYTES.TXT", c.bytes),
                host_contract::kNone);
      EXPECT_EQ(room.Entries(), (RoomEntries{{"BYTES.TXT", c.bytes}}));
    });
  }
}

// Two files at once, their writes taken in turns, each get their own
// content, whichever is committed first.
TYPED_TEST_P(HostFileContract, TwoFilesAtOnceEachGetTheirOwn) {
  using host_contract::ContentOf;
  using host_contract::kNone;
  TypeParam& room = this->room_;
  room.Put("B.TXT", "old b\r\n");
  room.Run([&](Host& host) {
    OutputFileId a = -1;
    OutputFileId b = -1;
    ASSERT_EQ(host.BeginOutputFile("A.TXT", &a), kNone);
    ASSERT_EQ(host.BeginOutputFile("B.TXT", &b), kNone);
    EXPECT_NE(a, b);
    ASSERT_EQ(host.WriteOutputFile(a, "a1 "), kNone);
    ASSERT_EQ(host.WriteOutputFile(b, "b1 "), kNone);
    ASSERT_EQ(host.WriteOutputFile(a, "a2\r\n"), kNone);
    ASSERT_EQ(host.WriteOutputFile(b, "b2\r\n"), kNone);
    ASSERT_EQ(host.CommitOutputFile(b), kNone);
    // A's new content may stand under a name of its host's own meanwhile.
    const RoomEntries between = room.Entries();
    EXPECT_EQ(ContentOf(between, "B.TXT"), "b1 b2\r\n");
    EXPECT_EQ(ContentOf(between, "A.TXT"), std::nullopt);
    ASSERT_EQ(host.CommitOutputFile(a), kNone);
    EXPECT_EQ(room.Entries(),
              (RoomEntries{{"A.TXT", "a1 a2\r\n"}, {"B.TXT", "b1 b2\r\n"}}));
  });
}

// A number that was never begun, or that a commit or an abandonment
// released, names no file: writing or committing it fails with 75 and
// touches nothing; abandoning it does nothing.
TYPED_TEST_P(HostFileContract, ANumberNotInUseNamesNoFile) {
  using host_contract::kNone;
  constexpr FileError k75 = FileError::kPathFileAccessError;
  TypeParam& room = this->room_;
  room.Put("ZAMBRIK.TXT", "old\r\n");
  room.Run([&](Host& host) {
    EXPECT_EQ(host.WriteOutputFile(0, "x"), k75);
    EXPECT_EQ(host.CommitOutputFile(1), k75);
    EXPECT_EQ(host.WriteOutputFile(-1, "x"), k75);
    host.AbandonOutputFile(7);
    OutputFileId committed = -1;
    ASSERT_EQ(host.BeginOutputFile("ZAMBRIK.TXT", &committed), kNone);
    ASSERT_EQ(host.WriteOutputFile(committed, "new\r\n"), kNone);
    ASSERT_EQ(host.CommitOutputFile(committed), kNone);
    EXPECT_EQ(host.WriteOutputFile(committed, "late"), k75);
    EXPECT_EQ(host.CommitOutputFile(committed), k75);
    OutputFileId abandoned = -1;
    ASSERT_EQ(host.BeginOutputFile("ZAMBRIK.TXT", &abandoned), kNone);
    host.AbandonOutputFile(abandoned);
    EXPECT_EQ(host.WriteOutputFile(abandoned, "late"), k75);
    EXPECT_EQ(host.CommitOutputFile(abandoned), k75);
    EXPECT_EQ(room.Entries(), (RoomEntries{{"ZAMBRIK.TXT", "new\r\n"}}));
  });
}

REGISTER_TYPED_TEST_SUITE_P(HostFileContract,
                            CommitPutsTheNewContentInPlaceWhole,
                            AbandonLeavesTheFileAsItWas,
                            BytesReachTheFileAsTheyAre,
                            TwoFilesAtOnceEachGetTheirOwn,
                            ANumberNotInUseNamesNoFile);

}  // namespace zambrik
