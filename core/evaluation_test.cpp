// Whole runs of one command from the command tail, on the simulated machine:
// the line as shown and written, or the error that stops the run.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "core/run_testing.h"
#include "services/elementary_cases.h"
#include "services/timer.h"

namespace zambrik {
namespace {

constexpr const char* kCmdline = "CMDLINE=zambrik calc";
constexpr const char* kHead =
    "ZAMBRIK  Output also in zambrik.txt\r\nCmdline=zambrik calc\r\n";

/// Runs `command` as the whole command tail.
int RunCommand(SimulatedMachine& machine, const std::string& command) {
  machine.command_tail = command;
  machine.environment = {kCmdline};
  return RunOn(machine);
}

struct LineCase {
  const char* command;
  const char* line;  // as shown and written, after EmitResult's trimming
};

void ExpectLines(const LineCase* begin, const LineCase* end) {
  for (const LineCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->command);
    SimulatedMachine machine;
    EXPECT_EQ(RunCommand(machine, c->command), 0);
    EXPECT_EQ(machine.output, std::string(kHead) + c->line + "\r\n");
    EXPECT_EQ(machine.ReadFile("zambrik.txt"), std::string(c->line) + "\r\n");
  }
}

// ResultKind 0: A untrimmed (its blank goes in EmitResult), the word, B and
// the result trimmed.
TEST(Evaluation, TwoOperandForms) {
  const LineCase kCases[] = {
      {"7-2", "7 - 2 = 5"},
      {"3+4", "3 + 4 = 7"},
      {"3 + 4", "3 + 4 = 7"},
      {"-3*2", "-3 * 2 = -6"},
      {"3*4", "3 * 4 = 12"},
      {"3 x 4", "3 x 4 = 12"},
      // The word is shown as the table holds it, in lower case.
      {"3 X 4", "3 x 4 = 12"},
      {"7/2", "7 / 2 = 3"},
      // "/" divides the rounded operands but shows them as parsed.
      {"7.6/2", "7.6 / 2 = 4"},
      {"-7/2", "-7 / 2 = -3"},
      // 3.5 rounds to 4, 2.5 to 2: ties go to the even neighbour.
      {"3.5/1", "3.5 / 1 = 4"},
      {"2.5/1", "2.5 / 1 = 2"},
      {"7\\2", "7 \\ 2 = 3.5"},
      {"7:2", "7 : 2 = 3.5"},
      {"1\\3", "1 \\ 3 = .3333333333333333"},
      {"2^10", "2 ^ 10 = 1024"},
      {"0^0", "0 ^ 0 = 1"},
      {"2^0.5", "2 ^ .5 = 1.414213562373095"},
      // The leading minus is applied to A; the power is then of -2.
      {"-2^2", "-2 ^ 2 = 4"},
      {"-2^3", "-2 ^ 3 = -8"},
      // A negative exponent can only come as a hexadecimal -1.
      {"2^&hffff", "2 ^ -1 = .5"},
      {"-7 mod 2", "-7 mod 2 = -1"},
      {"7 mod 3", "7 mod 3 = 1"},
      {"2.5 mod 2", "2.5 mod 2 = 0"},
      {"12 and 10", "12 and 10 = 8"},
      {"12 or 3", "12 or 3 = 15"},
      {"-1 and 255", "-1 and 255 = 255"},
      {"-3--2", "-3 - -2 = -1"},
      {"--3", "3 - 3 = 0"},
      {"3*-2", "3 - 2 = 1"},
      {"2^3-1", "2 - 1 = 1"},
      // A minus in front of B is the subtraction, whatever came before it.
      {"sqr -4", "0 - 4 = -4"},
      {"7 mod -3", "7 - 3 = 4"},
      {"1e3+1", "1000 + 1 = 1001"},
      {"1E+3+1", "1000 + 3 = 1003"},
      {"1E-5*2", ".00001 - 5 = -4.99999"},
      {"&hff+1", "255 + 1 = 256"},
      {"-0+1", "0 + 1 = 1"},
      {"3+", "3 + 0 = 3"},
      {"5-", "5 - 0 = 5"},
      {"3,5+1", "3.5 + 1 = 4.5"},
      {"1 000+1", "1000 + 1 = 1001"},
      {"0.1+0.2", ".1 + .2 = .3"},
      // 1e16 + 1 is not a double; the sum is 1e16, in the "D" form.
      {"1e16+1", "1D+16 + 1 = 1D+16"},
      {"1e15+1", "1000000000000000 + 1 = 1000000000000001"},
      // An exact tie at the 17th digit rounds down in magnitude.
      {"1000000000000001.5+0", "1000000000000001 + 0 = 1000000000000001"},
      {"123456789012345678+0",
       "1.234567890123457D+17 + 0 = 1.234567890123457D+17"},
      {"99.99+0", "99.98999999999999 + 0 = 99.98999999999999"},
      // "x" inside a word is the multiplication.
      {"exp 1", "0 x 0 = 0"},
      // "and" with a -1 that is not taken for the subtraction.
      {"2147483647 and &hffffffff", "2147483647 and -1 = 2147483647"},
      {"2147483647 and -1", "2147483647 - 1 = 2147483646"},
      {"-2147483648 or 0", "-2147483648 or 0 = -2147483648"},
      // The quotient of -2^31 by -1 wraps to -2^31 without an error.
      {"-2147483648/&hffff", "-2147483648 / -1 = -2147483648"},
      // "+" comes before "?" in the table.
      {"3+4?", "3 + 4 = 7"},
  };
  ExpectLines(std::begin(kCases), std::end(kCases));
}

// Underflow is no error: 1e-200 squared becomes 0. (A negative exponent
// would be taken for the subtraction, so 1e-200 is written out.)
TEST(Evaluation, UnderflowGivesZero) {
  const std::string tiny = "." + std::string(199, '0') + "1";
  const std::string command = tiny + "*" + tiny;
  const LineCase c = {command.c_str(), "1D-200 * 1D-200 = 0"};
  ExpectLines(&c, &c + 1);
}

// ResultKind 1: no word, or "empty", gives the empty line.
TEST(Evaluation, EmptyForm) {
  const LineCase kCases[] = {
      {"hello", ""}, {"empty 5", ""}, {"EMPTY", ""},
      {"17", ""},    {"\t", ""},      {"-", ""},
  };
  ExpectLines(std::begin(kCases), std::end(kCases));
}

// ResultKinds 2 and 3: the blank after "=" is NumberText's own, so a
// negative result follows "=" directly.
TEST(Evaluation, FunctionAndConstantForms) {
  const LineCase kCases[] = {
      {"sqr 16", "sqr(16) = 4"},
      {"SQR 16", "sqr(16) = 4"},
      {"sqr 2", "sqr(2) = 1.414213562373095"},
      {"sqr 0", "sqr(0) = 0"},
      {"sqr 6.25", "sqr(6.25) = 2.5"},
      {"sin 0", "sin(0) = 0"},
      {"sin 1", "sin(1) = .8414709848078965"},
      {"cos 0", "cos(0) = 1"},
      {"cos 3", "cos(3) =-.9899924966004454"},
      // A negative B can only come as a hexadecimal -1.
      {"sin &hffff", "sin(-1) =-.8414709848078965"},
      {"cos &hffff", "cos(-1) = .5403023058681398"},
      {"pi", "pi = 3.141592653589793"},
      {"PI", "pi = 3.141592653589793"},
      // A is not used by "pi".
      {"2pi", "pi = 3.141592653589793"},
  };
  ExpectLines(std::begin(kCases), std::end(kCases));
}

// The generated table of sine, cosine, power and pi
// (scripts/elementary_tables.py): each line with the exactly rounded result,
// near multiples of pi/2 up to 2^31, tiny and huge arguments, and powers with
// fractional, large and negative ("&h") exponents.
TEST(Evaluation, ExactlyRoundedFunctionLines) {
  int lines = 0;
  for (const ElementaryCase& c : kElementaryCases) {
    if (c.command == nullptr) continue;
    ++lines;
    const LineCase line_case = {c.command, c.line};
    ExpectLines(&line_case, &line_case + 1);
  }
  EXPECT_GT(lines, 200);
}

// ResultKinds 4 and 5: the conversions.
TEST(Evaluation, ConversionForms) {
  const LineCase kCases[] = {
      {"bin2dec 1010", "bin2dec(1010) = 10"},
      {"bin2dec 0001", "bin2dec(0001) = 1"},
      {"bin2dec 1021", "bin2dec(1021) = 9"},
      {"bin2dec 12", "bin2dec(12) = 2"},
      {"bin2dec 111111111111111", "bin2dec(111111111111111) = 32767"},
      {"bin2dec 0000000000000000001", "bin2dec(0000000000000000001) = 1"},
      // operand_b_text is shown as the parser left it, lower-cased.
      {"BIN2DEC ABC", "bin2dec(abc) = 0"},
      {"bin2dec", "bin2dec() = 0"},
      {"&h2dec ff", "&h2dec(FF) = 255"},
      {"&h2dec FF", "&h2dec(FF) = 255"},
      {"&h2dec fF", "&h2dec(FF) = 255"},
      {"&h2dec 10", "&h2dec(10) = 16"},
      {"&h2dec 00ff", "&h2dec(00FF) = 255"},
      {"&h2dec ffffff", "&h2dec(FFFFFF) = 16777215"},
      // The exact value of the digits: rounding it to a single, as the old
      // program did, printed 2147483648 here (and 16777216 for '1000001').
      {"&h2dec 7fffffff", "&h2dec(7FFFFFFF) = 2147483647"},
      {"&h2dec 1g", "&h2dec(1G) = 0"},
      {"&h2dec &hff", "&h2dec(&HFF) = 0"},
      {"&h2dec 1.5", "&h2dec(1.5) = 0"},
      {"&h2dec", "&h2dec() = 0"},
      {"dec2bin 10", "dec2bin(10) = 1010"},
      {"dec2bin 10.7", "dec2bin(10.7) = 1010"},
      {"dec2bin 0", "dec2bin(0) = 0"},
      {"dec2bin 1", "dec2bin(1) = 1"},
      {"dec2bin 255", "dec2bin(255) = 11111111"},
      {"dec2bin 32767", "dec2bin(32767) = 111111111111111"},
      {"dec2bin 32767.9", "dec2bin(32767.9) = 111111111111111"},
      {"dec2bin &hffff", "dec2bin(-1) = 1111111111111111"},
      {"dec2bin &h8000", "dec2bin(-32768) = 1000000000000000"},
      {"dec2bin &hfffd", "dec2bin(-3) = 1111111111111101"},
      {"dec2&h 255", "dec2&h(255) = FF"},
      {"dec2&h 255.9", "dec2&h(255.9) = FF"},
      {"dec2&h 0", "dec2&h(0) = 0"},
      {"dec2&h 4096", "dec2&h(4096) = 1000"},
      {"dec2&h 2147483647.9", "dec2&h(2147483647.9) = 7FFFFFFF"},
      {"dec2&h &hffff", "dec2&h(-1) = FFFFFFFF"},
      {"dec2&h &h80000000", "dec2&h(-2147483648) = 80000000"},
  };
  ExpectLines(std::begin(kCases), std::end(kCases));
}

// The run shows nothing but the report of the stop, which reads
// CR LF, message, location, CR LF; the LogFile is not written.
std::string ReportPattern(const std::string& message) {
  return "\r\n" + message +
         " in Zeile 450 von Modul ZAMBRIK  an Adresse "
         "[0-9A-F]{4}:[0-9A-F]{4}\r\n";
}

struct ErrorCase {
  const char* command;
  int number;
  const char* message;  // code page 437, as the host is given it
};

constexpr const char* kDivisionByZero = "Division durch Null";
constexpr const char* kOverflow =
    "\x9A"
    "berlauf";
constexpr const char* kIllegalCall = "Unzul\x84ssiger Funktionsaufruf";
constexpr const char* kTypeMismatch = "Unvertr\x84gliche Datentypen";

TEST(Evaluation, FailingCommandsStop) {
  const ErrorCase kCases[] = {
      // Floating division by zero, and zero by zero, an invalid operation.
      {"7\\0", 11, kDivisionByZero},
      {"7:0", 11, kDivisionByZero},
      {"-7\\0", 11, kDivisionByZero},
      {"0\\0", 6, kOverflow},
      {"0:0", 6, kOverflow},
      // Whole-number division and remainder, 0.4 rounding to 0.
      {"7/0", 11, kDivisionByZero},
      {"0/0", 11, kDivisionByZero},
      {"7 mod 0", 11, kDivisionByZero},
      {"7/0.4", 11, kDivisionByZero},
      {"7 mod 0.5", 11, kDivisionByZero},
      // Operands beyond 32 bits once rounded.
      {"2147483648/1", 6, kOverflow},
      {"1/2147483647.5", 6, kOverflow},
      {"2147483648 mod 3", 6, kOverflow},
      {"2147483648 and 1", 6, kOverflow},
      {"1 or 2147483648", 6, kOverflow},
      // Results beyond the double range.
      {"1e300*1e300", 6, kOverflow},
      {"1e308*10", 6, kOverflow},
      {"1e308+1e308", 6, kOverflow},
      {"10^400", 6, kOverflow},
      {"2^40000", 6, kOverflow},
      // Powers that are refused.
      {"0^&hffff", 5, kIllegalCall},
      {"-8^0.5", 5, kIllegalCall},
      // A negative B for "sqr" can only come as a hexadecimal -1.
      {"sqr &hffff", 5, kIllegalCall},
      {"sin 2147483649", 5, kIllegalCall},
      {"cos 3e9", 5, kIllegalCall},
      // The conversions.
      {"dec2bin 40000", 6, kOverflow},
      {"dec2bin 32768", 6, kOverflow},
      {"dec2&h 2147483648", 6, kOverflow},
      {"bin2dec 1000000000000000", 6, kOverflow},
      {"bin2dec 10000000000000001", 6, kOverflow},
      {"&h2dec 80000000", 6, kOverflow},
      {"&h2dec ffffffff", 6, kOverflow},
      // Reading the numbers of the command.
      {"1e400+1", 6, kOverflow},
      {"1+1e400", 6, kOverflow},
      {"2.5%+1", 13, kTypeMismatch},
      {"40000%+1", 13, kTypeMismatch},
      {"3000000000&+1", 13, kTypeMismatch},
  };
  for (const ErrorCase& c : kCases) {
    SCOPED_TRACE(c.command);
    SimulatedMachine machine;
    EXPECT_EQ(RunCommand(machine, c.command), c.number);
    EXPECT_TRUE(
        std::regex_match(machine.output, std::regex(ReportPattern(c.message))))
        << machine.output;
    EXPECT_TRUE(machine.FileNames().empty());
    EXPECT_TRUE(machine.waits.empty());
    EXPECT_EQ(machine.discards, 0);
  }
}

// With both standard input and output the console, the stop asks for a key
// on the screen: a line end, the report, an empty line, the prompt until a key
// comes, a line end. The exit status is still the error number.
TEST(Evaluation, InteractiveStopAsksForAKey) {
  SimulatedMachine machine;
  machine.input_is_console = true;
  machine.output_is_console = true;
  machine.keys = {{TickDuration(5), CharacterKey('x')}};
  EXPECT_EQ(RunCommand(machine, "7\\0"), 11);
  EXPECT_EQ(machine.discards, 1);
  EXPECT_EQ(machine.ScreenRow(1), "");
  EXPECT_TRUE(std::regex_match(
      machine.ScreenRow(2),
      std::regex("Division durch Null in Zeile 450 von Modul ZAMBRIK  an "
                 "Adresse [0-9A-F]{4}:[0-9A-F]{4}")))
      << machine.ScreenRow(2);
  EXPECT_EQ(machine.ScreenRow(3), "");
  EXPECT_EQ(machine.ScreenRow(4),
            "Beliebige Taste zum Fortsetzen dr\x81"
            "cken");
  EXPECT_EQ(machine.cursor.row, 5);
  EXPECT_EQ(machine.cursor.column, 1);
  EXPECT_EQ(machine.output, "");
  EXPECT_TRUE(machine.FileNames().empty());
}

// Redirected output alone is enough for no key prompt.
TEST(Evaluation, NoKeyPromptWhenOneSideIsRedirected) {
  for (const bool input_console : {false, true}) {
    SimulatedMachine machine;
    machine.input_is_console = input_console;
    machine.output_is_console = !input_console;
    EXPECT_EQ(RunCommand(machine, "7\\0"), 11);
    EXPECT_EQ(machine.discards, 0);
  }
}

}  // namespace
}  // namespace zambrik
