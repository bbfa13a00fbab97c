#include "core/parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "core/operator_table.h"
#include "errors/error_code.h"
#include "errors/stop_testing.h"

namespace zambrik {
namespace {

OperatorTable BuiltTable() {
  OperatorTable table;
  BuildOperatorTable(table);
  return table;
}

TEST(BuildOperatorTable, TheTwentyOneWordsInSearchOrder) {
  const char* const kWords[] = {
      "empty", "-",  "+",       "*",       "x",      "/",      "\\",
      ":",     "^",  "sqr",     "sin",     "cos",    "mod",    "and",
      "or",    "pi", "dec2bin", "bin2dec", "dec2&h", "&h2dec", "?"};
  const OperatorTable table = BuiltTable();
  ASSERT_EQ(table.words.size(), std::size(kWords));
  for (std::size_t i = 0; i < table.words.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table.words[i], kWords[i]);
  }
  EXPECT_EQ(static_cast<int>(Operator::kOperatorList),
            OperatorTable::kUpperBound);
}

// "empty" and "?" have no result of their own; every other word computes
// one.
TEST(OperatorRules, AnOperationForEveryWordWithAResult) {
  ASSERT_EQ(std::size(kOperatorRules), 21U);
  for (const OperatorRule& rule : kOperatorRules) {
    SCOPED_TRACE(rule.word);
    EXPECT_FALSE(rule.word.empty());
    EXPECT_EQ(rule.operation == nullptr, rule.form == ResultKind::kEmpty);
  }
}

struct ParseCase {
  Text command;  // as it reaches ParseCommand
  Text cleaned;  // the caller's text afterwards
  std::int16_t index;
  double a;
  Text b_text;
  double b;
};

void ExpectParse(const ParseCase& c) {
  const OperatorTable table = BuiltTable();
  ThrowingStopHandler stop;
  Text command = c.command;
  ParsedCommand parsed;
  ParseCommand(command, table, parsed);
  EXPECT_EQ(command, c.cleaned);
  EXPECT_EQ(parsed.operator_index, c.index);
  EXPECT_EQ(parsed.operand_a, c.a);
  EXPECT_EQ(std::signbit(parsed.operand_a), std::signbit(c.a));
  EXPECT_EQ(parsed.operand_b_text, c.b_text);
  EXPECT_EQ(parsed.operand_b, c.b);
  EXPECT_EQ(std::signbit(parsed.operand_b), std::signbit(c.b));
}

// The parser's surprising cases, each with the cleaned text and the four
// values.
TEST(ParseCommand, EdgeCases) {
  const ParseCase kCases[] = {
      {"3 + 4", "3+4", 2, 3, "4", 4},
      {"3+4", "3+4", 2, 3, "4", 4},
      // The comma is a point; inner blanks go.
      {"3,5+1", "3.5+1", 2, 3.5, "1", 1},
      {"1 000+1", "1000+1", 2, 1000, "1", 1},
      // Double quotes and apostrophes are dropped before the search.
      {"\"3\"+4", "3+4", 2, 3, "4", 4},
      {"'3'+'4'", "3+4", 2, 3, "4", 4},
      {"SQR 16", "sqr16", 9, 0, "16", 16},
      {"DEC2BIN 10", "dec2bin10", 16, 0, "10", 10},
      // operand_b reads 'ff' as decimal: no digit, 0.
      {"&H2DEC FF", "&h2decff", 19, 0x2DECFF, "ff", 0},
      // "-" (index 1) is searched before "*" and "^".
      {"3*-2", "3*-2", 1, 3, "2", 2},
      {"2^3-1", "2^3-1", 1, 2, "1", 1},
      {"SQR -4", "sqr-4", 1, 0, "4", 4},
      // One leading minus is removed and negates operand_a after reading.
      {"-3--2", "3--2", 1, -3, "-2", -2},
      {"--3", "-3", 1, 3, "3", 3},
      {"-7 MOD 2", "7mod2", 12, -7, "2", 2},
      // A word at the very end leaves operand_b_text empty.
      {"5-", "5-", 1, 5, "", 0},
      // The exponent's own sign is the word found.
      {"1E+3+1", "1e+3+1", 2, 1000, "3+1", 3},
      {"1E-5*2", "1e-5*2", 1, 1e-5, "5*2", 5},
      {"&HFF+1", "&hff+1", 2, 255, "1", 1},
      // The negation of 0 is a negative zero.
      {"-0+1", "0+1", 2, -0.0, "1", 1},
      {"3 X 4", "3x4", 4, 3, "4", 4},
      // "x" inside a longer word is still found.
      {"EXP 1", "exp1", 4, 0, "p1", 0},
      {"2PI", "2pi", 15, 2, "", 0},
      // "empty" is index 0 with the operands set.
      {"EMPTY 5", "empty5", 0, 0, "5", 5},
      {"A?B", "a?b", 20, 0, "b", 0},
      {"?", "?", 20, 0, "", 0},
      // A lower index wins even when it stands further right.
      {"SIN 1+2", "sin1+2", 2, 0, "2", 2},
      {"7 OR 2 AND 3", "7or2and3", 13, 7, "3", 3},
      // The first occurrence of the word counts.
      {"1+2+3", "1+2+3", 2, 1, "2+3", 2},
      // Tabs and bytes above 0x7F stay; only A to Z are lower-cased.
      {"\t3+4", "\t3+4", 2, 3, "4", 4},
      {"\x8E+1", "\x8E+1", 2, 0, "1", 1},
      {"3+\x84", "3+\x84", 2, 3, "\x84", 0},
      // The operand texts are read as numbers with their suffixes and bases.
      {"&HFFFF+&H10", "&hffff+&h10", 2, -1, "&h10", 16},
      {"5%+7!", "5%+7!", 2, 5, "7!", 7},
      {"1D3+1", "1d3+1", 2, 1000, "1", 1},
  };
  for (const ParseCase& c : kCases) {
    SCOPED_TRACE(c.command);
    ExpectParse(c);
  }
}

// Without a word only the index changes: the operands keep what they held.
TEST(ParseCommand, NoWordKeepsTheOperands) {
  const char* const kCommands[] = {"HELLO", "17",
                                   // The text is empty once the minus is gone.
                                   "-",
                                   // Quotes only: the filtered text is empty.
                                   "\"\"''", "   ", "\t",
                                   // Letters of no word.
                                   "ABC"};
  const OperatorTable table = BuiltTable();
  for (const char* command_text : kCommands) {
    SCOPED_TRACE(command_text);
    Text command = command_text;
    ParsedCommand parsed;
    parsed.operator_index = 7;
    parsed.operand_a = 1.5;
    parsed.operand_b = 2.5;
    parsed.operand_b_text = "kept";
    ParseCommand(command, table, parsed);
    EXPECT_EQ(parsed.operator_index, 0);
    EXPECT_EQ(parsed.operand_a, 1.5);
    EXPECT_EQ(parsed.operand_b, 2.5);
    EXPECT_EQ(parsed.operand_b_text, "kept");
  }
}

TEST(ParseCommand, CleanedTextWithoutAWord) {
  const struct {
    const char* command;
    const char* cleaned;
  } kCases[] = {
      {"HELLO", "hello"}, {"-", ""},      {"\"\"''", ""},
      {"   ", ""},        {"1,5", "1.5"}, {"-HELLO", "hello"},
  };
  const OperatorTable table = BuiltTable();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.command);
    Text command = c.command;
    ParsedCommand parsed;
    ParseCommand(command, table, parsed);
    EXPECT_EQ(command, c.cleaned);
  }
}

// An empty text changes nothing at all, not even the index.
TEST(ParseCommand, EmptyTextChangesNothing) {
  const OperatorTable table = BuiltTable();
  Text command;
  ParsedCommand parsed;
  parsed.operator_index = 5;
  parsed.operand_a = 1.5;
  parsed.operand_b = 2.5;
  parsed.operand_b_text = "kept";
  ParseCommand(command, table, parsed);
  EXPECT_EQ(command, "");
  EXPECT_EQ(parsed.operator_index, 5);
  EXPECT_EQ(parsed.operand_a, 1.5);
  EXPECT_EQ(parsed.operand_b, 2.5);
  EXPECT_EQ(parsed.operand_b_text, "kept");
}

// A failing number reading stops the run from inside the parse.
TEST(ParseCommand, NumberReadingStops) {
  const struct {
    const char* command;
    ErrorCode code;
  } kCases[] = {
      {"1E400+1", ErrorCode::kOverflow},
      {"1+1E400", ErrorCode::kOverflow},
      {"2.5%+1", ErrorCode::kTypeMismatch},
      {"1+40000%", ErrorCode::kTypeMismatch},
      // A sign in front of "&" makes the "&" a suffix with no number.
      {"3-+&HFF", ErrorCode::kTypeMismatch},
  };
  const OperatorTable table = BuiltTable();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.command);
    Text command = c.command;
    ParsedCommand parsed;
    EXPECT_EQ(StopCodeOf([&] { ParseCommand(command, table, parsed); }),
              std::optional<ErrorCode>(c.code));
  }
}

}  // namespace
}  // namespace zambrik
