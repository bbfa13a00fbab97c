#pragma once

// The output files' contract of the Host interface for a room whose files
// lie in a file system: names through folders, with either separator, and
// the names that lead to no file that could be written. A room derives from
// HostFileSystemRoom and runs both suites:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(Posix, HostFileContract, PosixRoom,
//                                  ContractRoomName);
//   INSTANTIATE_TYPED_TEST_SUITE_P(Posix, HostFileSystemContract, PosixRoom,
//                                  ContractRoomName);

#include <gtest/gtest.h>

#include <string>

#include "platform/host.h"
#include "platform/host_contract_testing.h"

namespace zambrik {

/// A place for files in a file system.
class HostFileSystemRoom : public HostFileRoom {
 public:
  virtual void MakeFolder(const std::string& name) = 0;
  /// Makes the file `name` one that the room's host may not write.
  virtual void MakeReadOnly(const std::string& name) = 0;
};

template <typename Room>
class HostFileSystemContract : public testing::Test {
 protected:
  Room room_;
};

TYPED_TEST_SUITE_P(HostFileSystemContract);

// A name that leads to no file that could be written fails at the begin,
// with the program's error number, and leaves everything as it was.
TYPED_TEST_P(HostFileSystemContract, NamesThatLeadToNoFileFailAtTheBegin) {
  TypeParam& room = this->room_;
  room.MakeFolder("FOLDER");
  room.Put("FOLDER\\INSIDE.TXT", "kept\r\n");
  room.Put("PLAIN.TXT", "kept\r\n");
  room.Put("READONLY.TXT", "kept\r\n");
  room.MakeReadOnly("READONLY.TXT");
  const RoomEntries before = room.Entries();
  const struct {
    const char* name;
    FileError error;
  } cases[] = {
      {"MISSING\\ZAMBRIK.TXT", FileError::kPathNotFound},
      {"FOLDER\\MISSING\\ZAMBRIK.TXT", FileError::kPathNotFound},
      // A file where a folder should be.
      {"PLAIN.TXT\\ZAMBRIK.TXT", FileError::kPathNotFound},
      // A folder where the file should be.
      {"FOLDER", FileError::kPathFileAccessError},
      {"READONLY.TXT", FileError::kPathFileAccessError},
  };
  room.Run([&](Host& host) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      OutputFileId id = -1;
      EXPECT_EQ(host.BeginOutputFile(c.name, &id), c.error);
    }
    EXPECT_EQ(room.Entries(), before);
  });
}

// A file in a folder is replaced there, and a new one made there, with "\"
// or "/" between the names, or both; the folders hold nothing else
// afterwards.
TYPED_TEST_P(HostFileSystemContract, FilesInFoldersAreReplacedThere) {
  TypeParam& room = this->room_;
  room.MakeFolder("LOGS");
  room.MakeFolder("LOGS\\DEEPER");
  room.Put("LOGS\\OLD.TXT", "old\r\n");
  room.Put("LOGS\\DEEPER\\ZAMBRIK.TXT", "old\r\n");
  room.Put("ZAMBRIK.TXT", "top\r\n");
  room.Run([&](Host& host) {
    using host_contract::PutOut;
    EXPECT_EQ(PutOut(host, "LOGS/OLD.TXT", "1\r\n"), host_contract::kNone);
    EXPECT_EQ(PutOut(host, "LOGS\\NEW.TXT", "2\r\n"), host_contract::kNone);
    EXPECT_EQ(PutOut(host, "LOGS\\DEEPER/ZAMBRIK.TXT", "3\r\n"),
              host_contract::kNone);
    EXPECT_EQ(room.Entries(),
              (RoomEntries{{"LOGS\\", ""},
                           {"LOGS\\DEEPER\\", ""},
                           {"LOGS\\DEEPER\\ZAMBRIK.TXT", "3\r\n"},
                           {"LOGS\\NEW.TXT", "2\r\n"},
                           {"LOGS\\OLD.TXT", "1\r\n"},
                           {"ZAMBRIK.TXT", "top\r\n"}}));
  });
}

REGISTER_TYPED_TEST_SUITE_P(HostFileSystemContract,
                            NamesThatLeadToNoFileFailAtTheBegin,
                            FilesInFoldersAreReplacedThere);

}  // namespace zambrik
