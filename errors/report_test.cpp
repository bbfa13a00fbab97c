#include "errors/report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "errors/error_code.h"
#include "errors/error_stop.h"
#include "platform/utf8.h"

namespace zambrik {
namespace {

struct ReportCase {
  std::uint16_t code;
  FailurePosition position;
  std::string utf8;
};

TEST(ReportTextTest, ExactBytes) {
  const ReportCase cases[] = {
      {6,
       {0x001F, 0x052A},
       "\r\nÜberlauf in Zeile 450 von Modul ZAMBRIK  an Adresse 001F:052A\r\n"},
      // Upper-case digits, every digit of both halves shown.
      {11,
       {0xABCD, 0xEF09},
       "\r\nDivision durch Null in Zeile 450 von Modul ZAMBRIK  an Adresse "
       "ABCD:EF09\r\n"},
      {76,
       {0, 0},
       "\r\nPfad nicht gefunden in Zeile 450 von Modul ZAMBRIK  an Adresse "
       "0000:0000\r\n"},
      // 255 is a record of its own, reported like any numbered error.
      {255,
       {0xFFFF, 0xFFFF},
       "\r\nFehler kann nicht ausgegeben werden in Zeile 450 von Modul "
       "ZAMBRIK  an Adresse FFFF:FFFF\r\n"},
      // Numbers without a record take the text of 255 and keep the location.
      {1,
       {0x0001, 0x0002},
       "\r\nFehler kann nicht ausgegeben werden in Zeile 450 von Modul "
       "ZAMBRIK  an Adresse 0001:0002\r\n"},
      {60,
       {0x0001, 0x0002},
       "\r\nFehler kann nicht ausgegeben werden in Zeile 450 von Modul "
       "ZAMBRIK  an Adresse 0001:0002\r\n"},
      // A class code is looked up under itself, not under 0x1000 + code.
      {0x9000,
       {0x0012, 0x3456},
       "\r\nZeichenkettenbereich beschädigt in Zeile 450 von Modul ZAMBRIK  "
       "an Adresse 0012:3456\r\n"},
      {0x9007,
       {0x0012, 0x3456},
       "\r\nAußerhalb des Stapelbereichs in Zeile 450 von Modul ZAMBRIK  an "
       "Adresse 0012:3456\r\n"},
      // A class code without a record falls back to 255 as well.
      {0x9006,
       {0x0012, 0x3456},
       "\r\nFehler kann nicht ausgegeben werden in Zeile 450 von Modul "
       "ZAMBRIK  an Adresse 0012:3456\r\n"},
      // 0x9400 is not below 0x9400, so no " in ": its own text ends in one.
      {0x9400,
       {0x0012, 0x3456},
       "\r\nKeine Zeilennummer in Zeile 450 von Modul ZAMBRIK  an Adresse "
       "0012:3456\r\n"},
      // Start-up failures have no location at all.
      {0x9800,
       {0x0012, 0x3456},
       "\r\nDOS 2.10 oder höhere Version erforderlich\r\n"},
      {0x9802, {0x0012, 0x3456}, "\r\nSpeicherkapazität reicht nicht aus\r\n"},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << c.code);
    EXPECT_EQ(EncodeUtf8(ReportText(ErrorCode(c.code), c.position)), c.utf8);
  }
}

TEST(KeyPromptTextTest, LineEndThenPrompt) {
  EXPECT_EQ(EncodeUtf8(KeyPromptText()),
            "\r\nBeliebige Taste zum Fortsetzen drücken");
}

TEST(StopAsksForKeyTest, NonZeroCodesBelowTheStartUpClass) {
  const struct {
    std::uint16_t code;
    bool asks;
  } cases[] = {
      {0, false},      {5, true},       {255, true},     {0x8007, true},
      {0x9000, true},  {0x9400, true},  {0x97FF, true},  {0x9800, false},
      {0x9804, false}, {0x9A00, false}, {0xFFFF, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << c.code);
    EXPECT_EQ(StopAsksForKey(ErrorCode(c.code)), c.asks);
  }
}

TEST(StopExitStatusTest, TheNumberOr255) {
  const struct {
    std::uint16_t code;
    int status;
  } cases[] = {
      {1, 1},
      {6, 6},
      {76, 76},
      {255, 255},
      // No number: a status of 0 would report the failure as success.
      {0, 255},
      {0x9000, 255},
      {0x9400, 255},
      {0x9800, 255},
      // The low byte alone is no number: 0x9005 must not give 5.
      {0x9005, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << c.code);
    EXPECT_EQ(StopExitStatus(ErrorCode(c.code)), c.status);
  }
}

TEST(BaseLayerReportTextTest, PrefixThenTheTextWithItsLineEnds) {
  const struct {
    std::uint8_t n;
    std::string utf8;
  } cases[] = {
      {0x00, "\r\nLaufzeitfehler R6000\r\n- Stapelüberlauf\r\n"},
      {0x02, "\r\nLaufzeitfehler R6002\r\n- Gleitkomma nicht geladen\r\n"},
      {0x09,
       "\r\nLaufzeitfehler R6009\r\n- Nicht genügend Speicher für "
       "Umgebung\r\n"},
      {0x0F, "\r\nLaufzeitfehler R6015\r\n- Unerwarteter Interrupt\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.n));
    EXPECT_EQ(EncodeUtf8(BaseLayerReportText(c.n)), c.utf8);
  }
}

}  // namespace
}  // namespace zambrik
