#include "services/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error_code.h"
#include "errors/stop_testing.h"
#include "platform/simulated_machine.h"

namespace zambrik {
namespace {

class FileTableTest : public testing::Test {
 protected:
  std::optional<ErrorCode> Open(std::string_view name, std::int16_t number) {
    return StopCodeOf([&] { files_.OpenForOutput(name, number); });
  }
  std::optional<ErrorCode> PrintLine(std::int16_t number,
                                     std::string_view text) {
    return StopCodeOf([&] { files_.PrintLineToFile(number, text); });
  }
  std::optional<ErrorCode> Close(std::int16_t number) {
    return StopCodeOf([&] { files_.CloseFile(number); });
  }

  /// The names in the scratch directory that the program did not make up
  /// for itself (its unfinished fresh files start with a dot).
  std::vector<std::string> VisibleFiles() const {
    std::vector<std::string> names;
    for (const std::string& name : machine_.ListDirectory())
      if (name[0] != '.') names.push_back(name);
    return names;
  }

  SimulatedMachine machine_;
  FileTable files_{machine_};
};

TEST_F(FileTableTest, FreeFileNumberIsTheLowestUnused) {
  EXPECT_EQ(files_.FreeFileNumber(), 1);
  ASSERT_EQ(Open("a.txt", 1), std::nullopt);
  EXPECT_EQ(files_.FreeFileNumber(), 2);
  ASSERT_EQ(Open("b.txt", 2), std::nullopt);
  ASSERT_EQ(Close(1), std::nullopt);
  EXPECT_EQ(files_.FreeFileNumber(), 1);
}

TEST_F(FileTableTest, OpenForOutputChecksInOrder) {
  ASSERT_EQ(Open("open.txt", 1), std::nullopt);
  const struct {
    std::string_view name;
    std::int16_t number;
    ErrorCode code;
  } cases[] = {
      {"", 2, ErrorCode::kBadFileNameOrNumber},
      {"a.txt", 0, ErrorCode::kBadFileNameOrNumber},
      {"a.txt", -1, ErrorCode::kBadFileNameOrNumber},
      {"a.txt", 256, ErrorCode::kBadFileNameOrNumber},
      // The name and number come first, then the number in use, then the
      // name's form, and only then the drive.
      {"", 1, ErrorCode::kBadFileNameOrNumber},
      {"a.txt", 1, ErrorCode::kFileAlreadyOpen},
      {"a*.txt", 1, ErrorCode::kFileAlreadyOpen},
      {"a*.txt", 2, ErrorCode::kBadFileName},
      {"C:A*.TXT", 2, ErrorCode::kBadFileName},
      // A drive has no counterpart on this host.
      {"C:LOG.TXT", 2, ErrorCode::kPathNotFound},
      {"c:\\LOG.TXT", 2, ErrorCode::kPathNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.name << "\" as " << c.number);
    EXPECT_EQ(Open(c.name, c.number), c.code);
  }
  // None of the refused names was created, and number 2 is still free.
  EXPECT_EQ(files_.FreeFileNumber(), 2);
  ASSERT_EQ(Close(1), std::nullopt);
  EXPECT_EQ(VisibleFiles(), std::vector<std::string>{"open.txt"});
}

TEST(IsValidDosPathTest, Names) {
  const struct {
    std::string_view name;
    bool valid;
  } cases[] = {
      {"ZAMBRIK.TXT", true},
      {"zambrik", true},
      {"C:\\TOOLS\\ZAMBRIK.TXT", true},
      {"a:x", true},
      {"tools/zambrik.txt", true},
      // One dot in each name, wherever the names are separated.
      {"dir.ext\\file.txt", true},
      {"dir.ext/file.txt", true},
      {"..\\zambrik.txt", true},
      {".\\zambrik.txt", true},
      {"\x84rger.txt", true},
      {"a.b.c", false},
      {"dir\\a.b.c", false},
      {"...", false},
      {"a..b", false},
      // Control characters and the listed signs.
      {"a\x01.txt", false},
      {"a\x1F", false},
      {"a\t", false},
      {"a+b", false},
      {"a,b", false},
      {"a;b", false},
      {"a<b", false},
      {"a=b", false},
      {"a>b", false},
      {"a[b", false},
      {"a]b", false},
      {"a|b", false},
      {"a\"b", false},
      {"a*.txt", false},
      {"a?.txt", false},
      // A colon only right after a leading drive letter.
      {"ab:c", false},
      {":x", false},
      {"1:x", false},
      {"C:\\D:\\x", false},
      {"C::x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.name)));
    EXPECT_EQ(IsValidDosPath(c.name), c.valid);
  }
}

TEST_F(FileTableTest, LinesGoInWholeWithCrLf) {
  // The buffer takes 512 bytes; lines that end on, just before and across
  // its boundary must come out intact, the line end split or not.
  std::string varied;
  for (int i = 0; i < 1500; ++i) varied += char('a' + i % 26);
  const std::vector<std::string> cases[] = {
      {"x"},
      {""},
      {"3 + 4 = 7", "second"},
      {std::string(510, 'a')},
      {std::string(511, 'b')},
      {std::string(512, 'c')},
      {varied},
      {std::string(300, 'd'), std::string(300, 'e'), varied},
  };
  for (const std::vector<std::string>& lines : cases) {
    SCOPED_TRACE(testing::Message() << lines.size() << " lines, first of "
                                    << lines[0].size() << " bytes");
    SimulatedMachine machine;
    FileTable files(machine);
    std::string expected;
    EXPECT_EQ(StopCodeOf([&] {
                files.OpenForOutput("log.txt", 1);
                for (const std::string& line : lines) {
                  files.PrintLineToFile(1, line);
                  expected += line + "\r\n";
                }
                files.CloseFile(1);
              }),
              std::nullopt);
    EXPECT_EQ(machine.ReadFile("log.txt"), expected);
  }
}

TEST_F(FileTableTest, CodePage437GoesOutAsUtf8) {
  ASSERT_EQ(Open("\x84.txt", 1), std::nullopt);
  ASSERT_EQ(PrintLine(1,
                      "\x9A"
                      "berlauf"),
            std::nullopt);
  ASSERT_EQ(Close(1), std::nullopt);
  EXPECT_EQ(machine_.ReadFile("ä.txt"), "Überlauf\r\n");
}

TEST_F(FileTableTest, PrintLineToFileNeedsAnOpenNumber) {
  ASSERT_EQ(Open("log.txt", 1), std::nullopt);
  for (const std::int16_t number : {0, -1, 2, 255, 256}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(PrintLine(number, "x"), ErrorCode::kBadFileNameOrNumber);
  }
  ASSERT_EQ(Close(1), std::nullopt);
  // Closed is as good as never opened.
  EXPECT_EQ(PrintLine(1, "x"), ErrorCode::kBadFileNameOrNumber);
}

TEST_F(FileTableTest, CloseReplacesTheOldContentWhole) {
  machine_.WriteFile("log.txt", std::string(1000, 'o'));
  ASSERT_EQ(Open("log.txt", 1), std::nullopt);
  ASSERT_EQ(PrintLine(1, "x"), std::nullopt);
  // Until the close, the old content stands.
  EXPECT_EQ(machine_.ReadFile("log.txt"), std::string(1000, 'o'));
  ASSERT_EQ(Close(1), std::nullopt);
  EXPECT_EQ(machine_.ReadFile("log.txt"), "x\r\n");
  EXPECT_EQ(machine_.ListDirectory(), std::vector<std::string>{"log.txt"});
}

TEST_F(FileTableTest, CloseWithNothingWrittenLeavesAnEmptyFile) {
  machine_.WriteFile("log.txt", "old");
  ASSERT_EQ(Open("log.txt", 1), std::nullopt);
  ASSERT_EQ(Close(1), std::nullopt);
  EXPECT_TRUE(machine_.FileExists("log.txt"));
  EXPECT_EQ(machine_.ReadFile("log.txt"), "");
}

TEST_F(FileTableTest, CloseOfANumberNotOpenIsIgnored) {
  ASSERT_EQ(Open("log.txt", 1), std::nullopt);
  for (const std::int16_t number : {0, -1, 2, 255, 256}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(Close(number), std::nullopt);
  }
  // The open file was not disturbed.
  ASSERT_EQ(PrintLine(1, "x"), std::nullopt);
  ASSERT_EQ(Close(1), std::nullopt);
  EXPECT_EQ(machine_.ReadFile("log.txt"), "x\r\n");
}

TEST_F(FileTableTest, NumberCanBeOpenedAgainAfterClosing) {
  ASSERT_EQ(Open("log.txt", 1), std::nullopt);
  ASSERT_EQ(PrintLine(1, "first"), std::nullopt);
  ASSERT_EQ(Close(1), std::nullopt);
  ASSERT_EQ(Open("log.txt", 1), std::nullopt);
  ASSERT_EQ(PrintLine(1, "second"), std::nullopt);
  ASSERT_EQ(Close(1), std::nullopt);
  EXPECT_EQ(machine_.ReadFile("log.txt"), "second\r\n");
}

TEST_F(FileTableTest, DosSeparatorsReachTheHost) {
  ASSERT_EQ(::mkdir((machine_.directory() + "/sub").c_str(), 0755), 0);
  ASSERT_EQ(Open("sub\\back.txt", 1), std::nullopt);
  ASSERT_EQ(Open("sub/fore.txt", 2), std::nullopt);
  ASSERT_EQ(Close(1), std::nullopt);
  ASSERT_EQ(Close(2), std::nullopt);
  EXPECT_TRUE(machine_.FileExists("sub/back.txt"));
  EXPECT_TRUE(machine_.FileExists("sub/fore.txt"));
}

TEST_F(FileTableTest, HostRefusalsAtOpening) {
  ASSERT_EQ(::mkdir((machine_.directory() + "/sub").c_str(), 0755), 0);
  EXPECT_EQ(Open("missing\\log.txt", 1), ErrorCode::kPathNotFound);
  EXPECT_EQ(Open("sub", 1), ErrorCode::kPathFileAccessError);
  // The number stays free after a refusal.
  EXPECT_EQ(files_.FreeFileNumber(), 1);
}

TEST(FileTableFaultTest, HostFaultsStopWithTheirNumbers) {
  const struct {
    const char* what;
    int open_error;
    int write_error;
    bool short_write;
    ErrorCode code;
  } cases[] = {
      {"read-only", EACCES, 0, false, ErrorCode::kPathFileAccessError},
      {"no directory", ENOENT, 0, false, ErrorCode::kPathNotFound},
      {"no descriptor", EMFILE, 0, false, ErrorCode::kTooManyFiles},
      {"disk full", 0, ENOSPC, false, ErrorCode::kDiskFull},
      {"device failure", 0, EIO, false, ErrorCode::kDeviceIoError},
      {"short write", 0, 0, true, ErrorCode::kDiskFull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SimulatedMachine machine;
    machine.WriteFile("log.txt", "old");
    machine.open_error = c.open_error;
    machine.write_error = c.write_error;
    machine.short_write = c.short_write;
    FileTable files(machine);
    EXPECT_EQ(StopCodeOf([&] {
                files.OpenForOutput("log.txt", 1);
                files.PrintLineToFile(1, "new");
                files.CloseFile(1);
              }),
              c.code);
    // A stop leaves the old content whole.
    EXPECT_EQ(machine.ReadFile("log.txt"), "old");
  }
}

TEST(FileTableFaultTest, FullBufferGoesOutBeforeTheClose) {
  // A write failure shows at the line that fills the buffer, not later.
  SimulatedMachine machine;
  machine.write_error = ENOSPC;
  FileTable files(machine);
  ASSERT_EQ(StopCodeOf([&] { files.OpenForOutput("log.txt", 1); }),
            std::nullopt);
  EXPECT_EQ(StopCodeOf([&] { files.PrintLineToFile(1, "short"); }),
            std::nullopt);
  EXPECT_EQ(
      StopCodeOf([&] { files.PrintLineToFile(1, std::string(600, 'x')); }),
      ErrorCode::kDiskFull);
}

TEST(FileErrorCodeTest, ErrnoAtEachStep) {
  constexpr ErrorCode k76 = ErrorCode::kPathNotFound;
  constexpr ErrorCode k75 = ErrorCode::kPathFileAccessError;
  constexpr ErrorCode k70 = ErrorCode::kPermissionDenied;
  constexpr ErrorCode k67 = ErrorCode::kTooManyFiles;
  constexpr ErrorCode k64 = ErrorCode::kBadFileName;
  constexpr ErrorCode k61 = ErrorCode::kDiskFull;
  constexpr ErrorCode k57 = ErrorCode::kDeviceIoError;
  const struct {
    int error;
    const char* name;
    ErrorCode open;
    ErrorCode create;
    ErrorCode write;
  } cases[] = {
      {ENOENT, "ENOENT", k76, k76, k76},
      {ENOTDIR, "ENOTDIR", k76, k76, k76},
      {EACCES, "EACCES", k75, k75, k75},
      {EPERM, "EPERM", k75, k75, k75},
      {EROFS, "EROFS", k75, k75, k75},
      {EISDIR, "EISDIR", k75, k75, k75},
      {EBUSY, "EBUSY", k70, k70, k70},
      {ETXTBSY, "ETXTBSY", k70, k70, k70},
      {EMFILE, "EMFILE", k67, k67, k67},
      {ENFILE, "ENFILE", k67, k67, k67},
      // A full disk while creating is a full directory; while writing out,
      // a full disk.
      {ENOSPC, "ENOSPC", k67, k67, k61},
      {EDQUOT, "EDQUOT", k67, k67, k61},
      {ENAMETOOLONG, "ENAMETOOLONG", k64, k64, k64},
      {EIO, "EIO", k57, k57, k57},
      // Anything else: 67 on opening, 75 on writing out.
      {EINVAL, "EINVAL", k67, k67, k75},
      {EEXIST, "EEXIST", k67, k67, k75},
      {ELOOP, "ELOOP", k67, k67, k75},
      {ENXIO, "ENXIO", k67, k67, k75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileStatus status;
    status.error = c.error;
    status.step = FileStep::kOpen;
    EXPECT_EQ(FileErrorCode(status), c.open);
    status.step = FileStep::kCreate;
    EXPECT_EQ(FileErrorCode(status), c.create);
    status.step = FileStep::kWrite;
    EXPECT_EQ(FileErrorCode(status), c.write);
  }
}

TEST(FileErrorCodeTest, ShortWriteIsADiskFull) {
  FileStatus status;
  status.step = FileStep::kWrite;
  status.short_write = true;
  EXPECT_EQ(FileErrorCode(status), ErrorCode::kDiskFull);
}

}  // namespace
}  // namespace zambrik
