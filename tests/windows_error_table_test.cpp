// The table of Windows' errors that the user reads (doc/windows.md) against
// the Windows host's own (platform/windows/errors.cpp): every code the table
// names has the numbers it says, with their messages, and every code the
// host treats apart from the rest is in the table, so the two cannot drift.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "errors/error_code.h"
#include "errors/messages.h"
#include "platform/utf8.h"
#include "platform/windows/errors.h"

namespace zambrik {
namespace {

constexpr char kDocument[] = ZAMBRIK_SOURCE_DIR "/doc/windows.md";
constexpr char kHeader[] = "| Windows error | number |";

/// One row of the document's table.
struct Row {
  std::string text;                // as written, for the messages
  std::vector<std::string> names;  // the ERROR_ names in backticks
  bool anything_else = false;      // the row of every other code
  std::string number;              // the second cell
};

std::vector<Row> DocumentRows() {
  std::ifstream in(kDocument);
  std::vector<Row> rows;
  std::string line;
  bool in_table = false;
  while (std::getline(in, line)) {
    if (line == kHeader) {
      in_table = true;
      std::getline(in, line);  // |---|---|
      continue;
    }
    if (!in_table) continue;
    if (line.empty() || line[0] != '|') break;
    const std::size_t middle = line.rfind(" | ");
    Row row;
    row.text = line;
    const std::string names = line.substr(1, middle);
    row.number = line.substr(middle + 3, line.size() - middle - 5);
    const std::regex name("`(ERROR_[A-Z_]+)`");
    for (std::sregex_iterator it(names.begin(), names.end(), name), end;
         it != end; ++it) {
      row.names.push_back((*it)[1]);
    }
    row.anything_else = names.find("anything else") != std::string::npos;
    rows.push_back(row);
  }
  return rows;
}

/// The message of a file error number, as UTF-8.
std::string Message(FileError number) {
  const auto text = MessageText(MessageKey(static_cast<std::uint16_t>(number)));
  return text ? EncodeUtf8(*text) : std::string();
}

/// The second cell the code gives: "76 Pfad nicht gefunden" for one number
/// at every step, "61 while writing out, 67 while creating or opening" else.
std::string NumberCell(FileError open, FileError create, FileError write,
                       bool write_first) {
  if (open == create && create == write) {
    return std::to_string(static_cast<int>(open)) + " " + Message(open);
  }
  EXPECT_EQ(open, create) << "opening and creating differ";
  const std::string writing =
      std::to_string(static_cast<int>(write)) + " while writing out";
  const std::string opening =
      std::to_string(static_cast<int>(open)) + " while creating or opening";
  return write_first ? writing + ", " + opening : opening + ", " + writing;
}

std::string NumberCell(std::uint32_t code, bool write_first) {
  return NumberCell(FileErrorOf(code, FileStep::kOpen),
                    FileErrorOf(code, FileStep::kCreate),
                    FileErrorOf(code, FileStep::kWrite), write_first);
}

bool WritingFirst(const std::string& cell) {
  return cell.find(" while writing out") <
         cell.find(" while creating or opening");
}

/// A code no table names: what every code the host does not know gets.
constexpr std::uint32_t kUnnamedCode = 0xFFFFFFF0;

TEST(WindowsErrorTable, EveryRowSaysWhatTheCodeDoes) {
  const std::vector<Row> rows = DocumentRows();
  ASSERT_FALSE(rows.empty()) << kDocument << " has no table under " << kHeader;
  std::map<std::string, std::uint32_t> value_of;
  for (const WindowsErrorCode& code : kWindowsErrorCodes)
    value_of[std::string(code.name)] = code.value;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    if (row.anything_else) {
      EXPECT_TRUE(row.names.empty());
      EXPECT_EQ(row.number, NumberCell(kUnnamedCode, WritingFirst(row.number)));
      continue;
    }
    ASSERT_FALSE(row.names.empty());
    for (const std::string& name : row.names) {
      SCOPED_TRACE(name);
      const auto found = value_of.find(name);
      ASSERT_NE(found, value_of.end()) << "a code the host does not name";
      EXPECT_EQ(row.number,
                NumberCell(found->second, WritingFirst(row.number)));
    }
  }
}

TEST(WindowsErrorTable, NamesEveryCodeTheHostTreatsApart) {
  std::set<std::string> named;
  for (const Row& row : DocumentRows())
    named.insert(row.names.begin(), row.names.end());
  const std::string others = NumberCell(kUnnamedCode, false);
  for (const WindowsErrorCode& code : kWindowsErrorCodes) {
    if (named.count(std::string(code.name)) != 0) continue;
    SCOPED_TRACE(std::string(code.name));
    // Left out of the table, it must be one of "anything else".
    EXPECT_EQ(NumberCell(code.value, false), others);
  }
}

}  // namespace
}  // namespace zambrik
