/*
 * Holds a fixed table of German interface texts and hands one out by its number, counted from 1.
 * The place in the table is the number, so the order is a contract: inserting, removing or sorting
 * entries shifts the numbers behind them, and a translation stored under a number would then
 * belong to another text. New texts therefore go at the end, and BuiltinTextCount in the header
 * rises with them. The table is constant and no other state is kept, so calls can come in any
 * order and from any place.
 */
#include "data/builtintexts.h"

namespace {
// The program's own German texts; language databases translate them by number.
const char16_t* const kTexts[] = {
    u"Adresszusatz",                                                                                     // 1
    u"Akupunktur",                                                                                       // 2
    u"Akupunktur-Katalog",                                                                               // 3
    u"Anschrift",                                                                                        // 4
    u"Anzahl der Abrechnungen",                                                                          // 5
    u"Anzahl der Diagnosetermine",                                                                       // 6
    u"Anzahl der Rechnungen",                                                                            // 7
    u"Anzahl der Rechnungspositionen",                                                                   // 8
    u"Anzahl der Therapietermine",                                                                       // 9
    u"Es wurde kein Termin vereinbart. Soll der Termin automatisch angelegt werden?",                    // 10
    u"Befragungen",                                                                                      // 11
    u"Termine",                                                                                          // 12
    u"Bruttosumme",                                                                                      // 13
    u"Bundesland",                                                                                       // 14
    u"Abrechnung löschen?",                                                                              // 15
    u"Abrechnungsziffer löschen?",                                                                       // 16
    u"Befragung löschen?",                                                                               // 17
    u"Behandlung löschen?",                                                                              // 18
    u"Patient löschen?",                                                                                 // 19
    u"Rechnung löschen?",                                                                                // 20
    u"Rechnungsposition löschen?",                                                                       // 21
    u"Diagnose-Abrechnungen",                                                                            // 22
    u"Diagnosen",                                                                                        // 23
    u"Diagnostik",                                                                                       // 24
    u"Einzelrechnung erstellen",                                                                         // 25
    u"Einzeltermine",                                                                                    // 26
    u"Erläuterung",                                                                                      // 27
    u"Diese Ziffer wird bereits verwendet. Geben Sie eine andere Ziffer ein oder wählen Sie Abbrechen.", // 28
    u"Es ist keine Abrechnungsziffer angegeben!",                                                        // 29
    u"Es ist kein gültiges Hauptdokument angegeben!",                                                    // 30
    u"Es ist kein gültiges Quelldokument angegeben!",                                                    // 31
    u"Kein Patient angelegt!",                                                                           // 32
    u"Bitte geben Sie einen Nachnamen an oder wählen Sie Abbrechen!",                                    // 33
    u"Der Rechnung muß ein Patient zugeordnet werden.",                                                  // 34
    u"Fälligkeitsdatum",                                                                                 // 35
    u"Funktion",                                                                                         // 36
    u"Geburtsdatum",                                                                                     // 37
    u"Indikation",                                                                                       // 38
    u"Informationen",                                                                                    // 39
    u"Termin",                                                                                           // 40
    u"Kontakt",                                                                                          // 41
    u"Krankenkasse",                                                                                     // 42
    u"Lage",                                                                                             // 43
    u"Land",                                                                                             // 44
    u"Am Laden",                                                                                         // 45
    u"&Abbrechen",                                                                                       // 46
    u"&Alle",                                                                                            // 47
    u"Abbrechen",                                                                                        // 48
    u"Bestätigung",                                                                                      // 49
    u"Fehler",                                                                                           // 50
    u"&Hilfe",                                                                                           // 51
    u"Hilfe",                                                                                            // 52
    u"Keine Hilfe verfügbar",                                                                            // 53
    u"&Ignorieren",                                                                                      // 54
    u"Information",                                                                                      // 55
    u"&Nein",                                                                                            // 56
    u"&Alle Nein",                                                                                       // 57
    u"OK",                                                                                               // 58
    u"&Wiederholen",                                                                                     // 59
    u"Warnung",                                                                                          // 60
    u"&Ja",                                                                                              // 61
    u"A&lle Ja",                                                                                         // 62
    u"MwStSummen",                                                                                       // 63
    u"Nachname",                                                                                         // 64
    u"Nadelung",                                                                                         // 65
    u"Name",                                                                                             // 66
    u"Nettosumme",                                                                                       // 67
    u"Neue Therapie?",                                                                                   // 68
    u"Notiz",                                                                                            // 69
    u"Öffnen",                                                                                           // 70
    u"Optionen",                                                                                         // 71
    u"Datenbanken",                                                                                      // 72
    u"Tipps und Darstellung",                                                                            // 73
    u"Voreinstellungen",                                                                                 // 74
    u"Patienten",                                                                                        // 75
    u"Position",                                                                                         // 76
    u"Postleitzahl",                                                                                     // 77
    u"Punktkombination",                                                                                 // 78
    u"Qualifikation",                                                                                    // 79
    u"Rechnungen",                                                                                       // 80
    u"Rechnungspositionen",                                                                              // 81
    u"Rechnungswesen",                                                                                   // 82
    u"Sammelrechnung erstellen",                                                                         // 83
    u"Der Anfang der Suche ist erreicht. Vom Ende an weitersuchen?",                                     // 84
    u"Das Ende der Suche ist erreicht. Vom Anfang an weitersuchen?",                                     // 85
    u"Yeno-Hilfe",                                                                                       // 86
    u"Sonstiges",                                                                                        // 87
    u"Status der Abrechnung",                                                                            // 88
    u"Status des Befundes",                                                                              // 89
    u"Status des Diagnosetermines",                                                                      // 90
    u"Status der Information",                                                                           // 91
    u"Status der Rechnung",                                                                              // 92
    u"Status der Rechnungsposition",                                                                     // 93
    u"Status des Therapietermines",                                                                      // 94
    u"Strasse",                                                                                          // 95
    u"Symptom",                                                                                          // 96
    u"Symptome",                                                                                         // 97
    u"Symptome der vorangehenden Befragung übernehmen?",                                                 // 98
    u"Symptom-Katalog",                                                                                  // 99
    u"Symptom-&Zugehörigkeit", // 100
    u"TCM",                    // 101
    u"TCM-Auswahl",            // 102
    u"TCM-Katalog",            // 103
    u"TCM-Theorie",            // 104
    u"TCM-Theorie",            // 105
    u"TCM-&Zugehörigkeit",     // 106
    u"Termin löschen?",        // 107
    u"Termin vom",             // 108
    u"Therapie-Abrechnungen",  // 109
    u"Therapiehinweise",       // 110
    u"Therapien",              // 111
    u"Übersicht",              // 112
    u"Ursachen",               // 113
    u"Verknüpfte Punkte",      // 114
    u"Vorname",                // 115
    u"Wohnort",                // 116
    u"Wurzel und Zweig",       // 117
};
} // namespace

// Looks the text up directly by position, with no search. Equal texts under two numbers are
// separate entries: 104 and 105 both give "TCM-Theorie", and dropping one would move every later
// text down by one. An ampersand is part of the stored text and is returned with it. Number 46
// gives "&Abbrechen" and number 48 plain "Abbrechen"; Qt buttons and menus read the ampersand as
// the mark of the shortcut key, so a caller that shows plain text has to choose the number without
// it where both exist.
QString BuiltinText(int number)
{
    // The upper limit is a constant of its own, while the array takes its length from its entries,
    // so the two must be changed together. A limit above the number of entries would let the index
    // run past the array; one below it would hide the last texts. Zero and negative numbers end
    // here too, before the subtraction below could form a negative index. No entry of the table is
    // empty, so an empty result means that the number was out of range.
    if (number < 1 || number > BuiltinTextCount)
        return {};
    // Numbers start at 1 and the array at 0: number 1 reads kTexts[0], "Adresszusatz", and number
    // 117 reads kTexts[116], "Wurzel und Zweig". Without a length, fromUtf16 reads up to the
    // terminating zero that each literal carries, and it copies the characters, so the returned
    // string does not depend on the table.
    return QString::fromUtf16(kTexts[number - 1]);
}
