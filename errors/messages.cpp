#include "errors/messages.h"

#include <algorithm>
#include <iterator>

namespace zambrik {
namespace {

struct Message {
  std::uint16_t key;
  std::string_view text;
};

// The German texts in code page 437: \x81 u-umlaut, \x84 a-umlaut,
// \x94 o-umlaut, \x9A capital U-umlaut, \xE1 sharp s. Sorted by key.
constexpr Message kMessages[] = {
    {0x1002, "Syntaxfehler"},
    {0x1005, "Unzul\x84ssiger Funktionsaufruf"},
    {0x1006,
     "\x9A"
     "berlauf"},
    {0x1007, "Speicherkapazit\x84t reicht nicht aus"},
    {0x1009,
     "Index au\xE1"
     "erhalb des Bereichs"},
    {0x100A, "Doppelte Definition"},
    {0x100B, "Division durch Null"},
    {0x100D, "Unvertr\x84gliche Datentypen"},
    {0x100E, "Platz f\x81r Zeichenkette nicht ausreichend"},
    {0x1010, "Zeichenkettenformel zu umfangreich"},
    {0x1018, "Laufzeitfehler am Ger\x84t"},
    {0x1019, "Ger\x84tefehler"},
    {0x101B, "Papier zu Ende"},
    {0x1028, "Variable erforderlich"},
    {0x1033, "Interner Fehler"},
    {0x1034, "Falscher Dateiname oder Dateinummer"},
    {0x1035, "Datei nicht gefunden"},
    {0x1036, "Falscher Dateimodus"},
    {0x1037,
     "Datei bereits ge\x94"
     "ffnet"},
    {0x1039, "Ger\x84te-E/A-Fehler"},
    {0x103A, "Datei existiert bereits"},
    {0x103B, "Falsche Satzl\x84nge"},
    {0x103D, "Diskette/Festplatte voll"},
    {0x103E, "Eingabe nach Dateiende"},
    {0x103F, "Falsche Datensatznummer"},
    {0x1040, "Unzul\x84ssiger Dateiname"},
    {0x1043, "Zu viele Dateien"},
    {0x1044, "Ger\x84t nicht verf\x81gbar"},
    {0x1045,
     "\x9A"
     "berlauf des Kommunikationspuffers"},
    {0x1046, "Zugriff nicht gestattet"},
    {0x1047, "Diskette nicht bereit"},
    {0x1048, "Datentr\x84gerfehler"},
    {0x1049, "Erweiterte Eigenschaft nicht verf\x81gbar"},
    {0x104A, "Umbenennen zwischen Disketten/Festplatte"},
    {0x104B, "Pfad-/Datei-Zugriffsfehler"},
    {0x104C, "Pfad nicht gefunden"},
    {0x10FF, "Fehler kann nicht ausgegeben werden"},
    {0x8007,
     "Beliebige Taste zum Fortsetzen dr\x81"
     "cken"},
    {0x8008, " in "},
    {0x8009, " von "},
    {0x800A, "Zeile "},
    {0x800B, "Modul "},
    {0x800C, " an Adresse "},
    {0x800D, "*Unterbrochen*"},
    {0x9000,
     "Zeichenkettenbereich besch\x84"
     "digt"},
    {0x9005, "Fehler in EXE-Datei"},
    {0x9007,
     "Au\xE1"
     "erhalb des Stapelbereichs"},
    {0x9400, "Keine Zeilennummer in "},
    {0x9800, "DOS 2.10 oder h\x94here Version erforderlich"},
    {0x9801, "Fehler w\x84hrend der Laufzeitinitialisierung"},
    {0x9802, "Speicherkapazit\x84t reicht nicht aus"},
    {0x9803, "DOS-Speicherbereich Fehler"},
    {0x9804,
     "Far Heap besch\x84"
     "digt"},
    // The base layer: each text holds its own line ends.
    {0x9A00,
     "R6000\r\n- Stapel\x81"
     "berlauf\r\n"},
    {0x9A02, "R6002\r\n- Gleitkomma nicht geladen\r\n"},
    {0x9A03, "R6003\r\n- Ganzzahl dividiert durch 0\r\n"},
    {0x9A08, "R6008\r\n- Nicht gen\x81gend Speicher f\x81r Argumente\r\n"},
    {0x9A09, "R6009\r\n- Nicht gen\x81gend Speicher f\x81r Umgebung\r\n"},
    {0x9A0C, "R6012\r\n- Unzul\x84ssige Verwendung des Near Pointers\r\n"},
    {0x9A0D, "R6013\r\n- Unzul\x84ssige Verwendung des Far Pointers\r\n"},
    {0x9A0E, "R6014\r\n- STRG-UNTBR eingetreten\r\n"},
    {0x9A0F, "R6015\r\n- Unerwarteter Interrupt\r\n"},
    {0x9AFF, "\r\nLaufzeitfehler "},
};

}  // namespace

std::optional<std::string_view> MessageText(std::uint16_t key) {
  const auto* found = std::lower_bound(
      std::begin(kMessages), std::end(kMessages), key,
      [](const Message& message, std::uint16_t k) { return message.key < k; });
  if (found == std::end(kMessages) || found->key != key) return std::nullopt;
  return found->text;
}

}  // namespace zambrik
