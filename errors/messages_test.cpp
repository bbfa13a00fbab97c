#include "errors/messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

#include "errors/error_code.h"
#include "platform/utf8.h"

namespace zambrik {
namespace {

struct Expected {
  std::uint16_t key;
  std::string_view utf8;
};

// The table holds code page 437 bytes; comparing their UTF-8 form with these
// literals checks every umlaut byte as well as the letters.
void ExpectTexts(const Expected* begin, const Expected* end) {
  for (const Expected* c = begin; c != end; ++c) {
    SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << c->key);
    const auto text = MessageText(c->key);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(EncodeUtf8(*text), c->utf8);
  }
}

// The numbered errors, under 0x1000 + number.
constexpr Expected kNumbered[] = {
    {0x1000 + 2, "Syntaxfehler"},
    {0x1000 + 5, "Unzulässiger Funktionsaufruf"},
    {0x1000 + 6, "Überlauf"},
    {0x1000 + 7, "Speicherkapazität reicht nicht aus"},
    {0x1000 + 9, "Index außerhalb des Bereichs"},
    {0x1000 + 10, "Doppelte Definition"},
    {0x1000 + 11, "Division durch Null"},
    {0x1000 + 13, "Unverträgliche Datentypen"},
    {0x1000 + 14, "Platz für Zeichenkette nicht ausreichend"},
    {0x1000 + 16, "Zeichenkettenformel zu umfangreich"},
    {0x1000 + 24, "Laufzeitfehler am Gerät"},
    {0x1000 + 25, "Gerätefehler"},
    {0x1000 + 27, "Papier zu Ende"},
    {0x1000 + 40, "Variable erforderlich"},
    {0x1000 + 51, "Interner Fehler"},
    {0x1000 + 52, "Falscher Dateiname oder Dateinummer"},
    {0x1000 + 53, "Datei nicht gefunden"},
    {0x1000 + 54, "Falscher Dateimodus"},
    {0x1000 + 55, "Datei bereits geöffnet"},
    {0x1000 + 57, "Geräte-E/A-Fehler"},
    {0x1000 + 58, "Datei existiert bereits"},
    {0x1000 + 59, "Falsche Satzlänge"},
    {0x1000 + 61, "Diskette/Festplatte voll"},
    {0x1000 + 62, "Eingabe nach Dateiende"},
    {0x1000 + 63, "Falsche Datensatznummer"},
    {0x1000 + 64, "Unzulässiger Dateiname"},
    {0x1000 + 67, "Zu viele Dateien"},
    {0x1000 + 68, "Gerät nicht verfügbar"},
    {0x1000 + 69, "Überlauf des Kommunikationspuffers"},
    {0x1000 + 70, "Zugriff nicht gestattet"},
    {0x1000 + 71, "Diskette nicht bereit"},
    {0x1000 + 72, "Datenträgerfehler"},
    {0x1000 + 73, "Erweiterte Eigenschaft nicht verfügbar"},
    {0x1000 + 74, "Umbenennen zwischen Disketten/Festplatte"},
    {0x1000 + 75, "Pfad-/Datei-Zugriffsfehler"},
    {0x1000 + 76, "Pfad nicht gefunden"},
    {0x1000 + 255, "Fehler kann nicht ausgegeben werden"},
};

// The pieces the report and the key prompt are put together from.
constexpr Expected kReportPieces[] = {
    {0x8007, "Beliebige Taste zum Fortsetzen drücken"},
    {0x8008, " in "},
    {0x8009, " von "},
    {0x800A, "Zeile "},
    {0x800B, "Modul "},
    {0x800C, " an Adresse "},
    {0x800D, "*Unterbrochen*"},
};

// Failures without a number, the no-line text and the start-up failures.
constexpr Expected kClasses[] = {
    {0x9000, "Zeichenkettenbereich beschädigt"},
    {0x9005, "Fehler in EXE-Datei"},
    {0x9007, "Außerhalb des Stapelbereichs"},
    {0x9400, "Keine Zeilennummer in "},
    {0x9800, "DOS 2.10 oder höhere Version erforderlich"},
    {0x9801, "Fehler während der Laufzeitinitialisierung"},
    {0x9802, "Speicherkapazität reicht nicht aus"},
    {0x9803, "DOS-Speicherbereich Fehler"},
    {0x9804, "Far Heap beschädigt"},
};

// The base layer's texts carry their own line ends, and the prefix starts
// with one: the stop writes them as they are.
constexpr Expected kBaseLayer[] = {
    {0x9A00, "R6000\r\n- Stapelüberlauf\r\n"},
    {0x9A02, "R6002\r\n- Gleitkomma nicht geladen\r\n"},
    {0x9A03, "R6003\r\n- Ganzzahl dividiert durch 0\r\n"},
    {0x9A08, "R6008\r\n- Nicht genügend Speicher für Argumente\r\n"},
    {0x9A09, "R6009\r\n- Nicht genügend Speicher für Umgebung\r\n"},
    {0x9A0C, "R6012\r\n- Unzulässige Verwendung des Near Pointers\r\n"},
    {0x9A0D, "R6013\r\n- Unzulässige Verwendung des Far Pointers\r\n"},
    {0x9A0E, "R6014\r\n- STRG-UNTBR eingetreten\r\n"},
    {0x9A0F, "R6015\r\n- Unerwarteter Interrupt\r\n"},
    {0x9AFF, "\r\nLaufzeitfehler "},
};

TEST(MessageTextTest, NumberedErrors) {
  ExpectTexts(std::begin(kNumbered), std::end(kNumbered));
}

TEST(MessageTextTest, ReportPieces) {
  ExpectTexts(std::begin(kReportPieces), std::end(kReportPieces));
}

TEST(MessageTextTest, OtherClasses) {
  ExpectTexts(std::begin(kClasses), std::end(kClasses));
}

TEST(MessageTextTest, BaseLayer) {
  ExpectTexts(std::begin(kBaseLayer), std::end(kBaseLayer));
}

TEST(MessageTextTest, NumbersWithoutARecordHaveNoText) {
  // These fall back to the text of 255 in the report, so a stray record
  // would change what a stop prints.
  std::set<std::uint16_t> held;
  for (const Expected& c : kNumbered) held.insert(c.key - 0x1000);
  // Records of services this program lacks; the table may hold them or not.
  const std::set<std::uint16_t> optional = {3, 4, 19, 20, 39, 50, 56};
  for (std::uint16_t number = 0; number <= 255; ++number) {
    if (held.count(number) != 0 || optional.count(number) != 0) continue;
    SCOPED_TRACE(number);
    EXPECT_FALSE(MessageText(kNumberedMessageBase + number).has_value());
  }
}

TEST(MessageTextTest, KeysOutsideTheTableHaveNoText) {
  // Neighbours of held keys, and the bare number without the 0x1000 offset.
  for (const std::uint16_t key :
       {0x0000, 0x0006, 0x0FFF, 0x1100, 0x8006, 0x800E, 0x9001, 0x9006, 0x9401,
        0x9805, 0x9A01, 0x9A10, 0x9AFE, 0xFFFF}) {
    SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << key);
    EXPECT_FALSE(MessageText(key).has_value());
  }
}

// Every code of the one list that the enum comes from, so that a code added
// without its text fails here rather than in a report.
TEST(MessageTextTest, EveryCodeOfTheProgramHasItsText) {
  for (const ErrorCode code : kErrorCodes) {
    const std::uint16_t value = CodeValue(code);
    SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << value);
    const auto text = MessageText(MessageKey(value));
    ASSERT_TRUE(text.has_value());
    EXPECT_FALSE(text->empty());
  }
}

TEST(MessageTextTest, MessageKeyOfEachClass) {
  const struct {
    ErrorCode code;
    std::uint16_t key;
  } cases[] = {
      {ErrorCode::kSyntaxError, 0x1002},
      {ErrorCode::kDivisionByZero, 0x100B},
      {ErrorCode::kCannotReport, 0x10FF},
      {ErrorCode::kKeyPrompt, 0x8007},
      {ErrorCode::kStringSpaceCorrupt, 0x9000},
      {ErrorCode::kNoLineNumber, 0x9400},
      {ErrorCode::kFarHeapCorrupt, 0x9804},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "code 0x" << std::hex << CodeValue(c.code));
    EXPECT_EQ(MessageKey(CodeValue(c.code)), c.key);
  }
}

}  // namespace
}  // namespace zambrik
