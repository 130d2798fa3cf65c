/*
 * Checks the text form of an order file. AuftragInhaltAusText, and the line-by-line
 * AuftragInhaltAusDatei, read a free first line, key=value items and the Daten, Optimierung and
 * Einstellungen sections into a TAuftragInhalt, and AuftragInhaltAlsText writes it back. The
 * fixtures, decoded from Windows-1252, must round-trip byte for byte, and generated orders must
 * read back cell for cell. AuftragsDateiFehler decides from raw bytes whether a file is an order
 * at all. Row lines are parsed by AuftragZellenAusZeile with a shared TTextVorrat, and the
 * field-based checks must agree with the cell-based ones.
 */
#include "app/AuftragText.h"

#include "platform/Win1252.h"

#include "support/QtPrinters.h"
#include "support/TestUtil.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <ostream>

// Readable texts in failure messages.
namespace {

// Reads a fixture from the test data path and decodes it as Windows-1252, the encoding the order
// files are written in.
QString golden(const char* name)
{
    return platform::fromWin1252(testutil::readBytes(testutil::dataPath(QString::fromLatin1(name))));
}

// Joins the cells with '|' so a whole row compares, and shows up in a failure, as one readable
// string.
QString zellen(const TAuftragZellen& z)
{
    QStringList l(z.begin(), z.end());
    return l.join(QLatin1Char('|'));
}

// Reads into a fresh TAuftragInhalt, because AuftragInhaltAusText appends rows and keeps the items
// a text lacks; langeTeileVorgabe is passed through and is true by default.
TAuftragInhalt gelesen(const QString& text, bool langeTeileVorgabe = true)
{
    TAuftragInhalt inhalt;
    AuftragInhaltAusText(text, inhalt, langeTeileVorgabe);
    return inhalt;
}

} // namespace

TEST(AuftragText, GoldenFilesRoundTripByteForByte)
{
    for (const char* fixture : {"Beispiel.KVH", "MitPlaenen.KVH"}) {
        SCOPED_TRACE(fixture);
        const QByteArray original = testutil::readBytes(testutil::dataPath(QString::fromLatin1(fixture)));
        // An empty read means the fixture was not found, so the test stops here instead of
        // comparing against nothing.
        ASSERT_FALSE(original.isEmpty());
        const TAuftragInhalt inhalt = gelesen(platform::fromWin1252(original));
        // The written text is encoded back to Windows-1252, so the comparison covers the bytes of
        // umlauts and the euro sign as well as the layout.
        EXPECT_EQ(platform::toWin1252(AuftragInhaltAlsText(inhalt)), original);
    }
}

TEST(AuftragText, ExampleIsWrittenFromItsValues)
{
    // Three pieces of 2,35 m of M1 from a 7,5 m bar, built by hand.
    TAuftragInhalt inhalt;
    inhalt.Zeilen.push_back({QStringLiteral("3"), QStringLiteral("2,350"), QStringLiteral("M1")});
    inhalt.Kunde = QStringLiteral("Muster");
    TOptimierungsErgebnis plan;
    plan.Anzahl = 1;
    plan.Daten.Material = QStringLiteral("M1");
    plan.Daten.Stangenlaenge = 7500;
    plan.Daten.Anschnitt1 = 10;
    plan.Daten.Anschnitt2 = 10;
    plan.Daten.Schnittstaerke = 4;
    plan.Teile = {{1, 0, 2350}, {1, 0, 2350}, {1, 0, 2350}};
    inhalt.Plaene = {plan};
    inhalt.Opt.UebermassGrid = {{QStringLiteral("M1"), QStringLiteral("0,0 cm"), QStringLiteral("1"),
                                 QStringLiteral("J")}};
    inhalt.Opt.MaxMaterialLaenge.clear();
    inhalt.Opt.Nachbestellen = 1;
    inhalt.Opt.ResteVerwenden = true;
    inhalt.Opt.LangeTeileBevorzugen = true;
    // Every item not set here keeps its default, so the fixture also pins down how the remaining
    // default items are written.
    EXPECT_EQ(AuftragInhaltAlsText(inhalt), golden("Beispiel.KVH"));
}

TEST(AuftragText, ReadsEveryItem)
{
    // The fixture holds non-ASCII texts in the customer, note, import path, rows and plans, plus
    // three rows with empty cells, three plans and a full settings section.
    const TAuftragInhalt inhalt = gelesen(golden("MitPlaenen.KVH"));
    EXPECT_EQ(inhalt.Kunde, QStringLiteral("Müller & Söhne GmbH"));
    EXPECT_EQ(inhalt.Hinweis, QStringLiteral("Äpfel Öl Übergabe äöü ëË "
                                             "ïÏ ÿŸ ß Lieferung=Freitag"));
    EXPECT_TRUE(inhalt.BestandGebucht);
    EXPECT_EQ(inhalt.ImportDatei, QStringLiteral("/daten/Bestellung Jürgen.xlsx"));

    ASSERT_EQ(inhalt.Zeilen.size(), 3u);
    EXPECT_EQ(inhalt.Zeilen[1][0], QStringLiteral("12"));
    EXPECT_EQ(inhalt.Zeilen[1][1], QStringLiteral("5,000"));
    EXPECT_EQ(zellen(inhalt.Zeilen[1]),
              QStringLiteral("12|5,000|BSH 100x200|Träger Öst||gerade|1.234,50 €"));
    // A quantity of 0 and the price text "---,-- €" are kept exactly as they stand.
    EXPECT_EQ(zellen(inhalt.Zeilen[2]), QStringLiteral("0|1,250|Lärche||ÜB|ÖKO|---,-- €"));

    TOptimierungsErgebnis p1;
    p1.Anzahl = 2;
    // Plan data are given in the struct's member order; the fractional piece lengths must survive
    // reading without rounding.
    p1.Daten = {QStringLiteral("KVH 60x120"), 0, 0, 13000, 10, 10, 4, 0, QStringLiteral("ART-Ä1"),
                QStringLiteral("Halle Ö")};
    p1.Teile = {{1, 0, 2350}, {1, 0, 2350}, {1, 0, 2350}, {2, 0, 4000.5}, {0, 0, 3500.5}};
    TOptimierungsErgebnis p2;
    p2.Anzahl = 1;
    p2.Daten = {QStringLiteral("BSH 100x200"), 17, 0, 6000, 0, 0, 4.5, 0, QString(), QString()};
    p2.Teile = {{2, 0, 5000}, {0, 23, 995.5}};
    TOptimierungsErgebnis p3;
    p3.Anzahl = 1;
    p3.Daten = {QStringLiteral("Lärche"), 0, 0, 5000, 10, 10, 4, 0, QString(), QString()};
    // Plans compare as whole structs, so every data field and every piece must match, not only the
    // counts.
    const TOptimierungsErgebnisse want{p1, p2, p3};
    EXPECT_EQ(inhalt.Plaene, want);

    const TOptEinstellungen& o = inhalt.Opt;
    ASSERT_EQ(o.UebermassGrid.size(), 3u);
    EXPECT_EQ(o.UebermassGrid[0], (TUebermassZeile{QStringLiteral("KVH 60x120"), QStringLiteral("1,5 cm"),
                                                   QStringLiteral("3-1"), QStringLiteral("J")}));
    EXPECT_EQ(o.UebermassGrid[1].Rest, QStringLiteral("N"));
    // the rows keep their own Rest cells although "Reste verwenden" is off
    EXPECT_EQ(o.UebermassGrid[2].Rest, QStringLiteral("J"));
    EXPECT_EQ(o.MaxMaterialLaenge, QStringLiteral("12,00 m"));
    EXPECT_EQ(o.Nachbestellen, 2);
    EXPECT_FALSE(o.ResteVerwenden);
    EXPECT_TRUE(o.LangeTeileBevorzugen);
    EXPECT_EQ(o.AufschlagPRZ, QStringLiteral("12,5 %"));
    EXPECT_EQ(o.Mengenberechnung, 2);
    EXPECT_EQ(o.ZuschnittskostenTyp, 1);
}

TEST(AuftragText, FiveHundredRowsRoundTrip)
{
    // Each cell is derived from the row number, so a row can be checked without storing it. Row
    // 300 gives 300 % 17 = 11, 300 × 0.125 = 37,500, KVH 60x220 from 300 % 5 = 0 and 300 % 7 = 6,
    // and 3.150,00 € because 300 is divisible by three.
    const auto menge = [](int r) { return r % 17; };
    const auto material = [](int r) { return QStringLiteral("KVH %1x%2").arg(60 + r % 5 * 20).arg(100 + r % 7 * 20); };
    const auto bemerkung = [](int r) { return QStringLiteral("Zeile %1 äß").arg(r); };
    const auto laenge = [](int r) { return QString::number(r * 0.125, 'f', 3).replace(QLatin1Char('.'), QLatin1Char(',')); };
    TAuftragInhalt inhalt;
    for (int r = 1; r <= 500; ++r)
        inhalt.Zeilen.push_back({QString::number(menge(r)), laenge(r), material(r), bemerkung(r), QString(), QString(),
                                 r % 3 == 0 ? QLocale(QLocale::German).toString(r * 10.5, 'f', 2) + QStringLiteral(" €")
                                            : QString()});
    const QString erster = AuftragInhaltAlsText(inhalt);
    const TAuftragInhalt zurueck = gelesen(erster);
    ASSERT_EQ(zurueck.Zeilen.size(), 500u);
    for (int r = 1; r <= 500; ++r) {
        SCOPED_TRACE(r);
        const TAuftragZellen& z = zurueck.Zeilen[size_t(r - 1)];
        EXPECT_EQ(z[0], QString::number(menge(r)));
        EXPECT_EQ(z[1], laenge(r));
        EXPECT_EQ(z[2], material(r));
        EXPECT_EQ(z[3], bemerkung(r));
    }
    // Index 299 is row 300, worked out at the lambdas above; the empty fifth and sixth cells lie
    // between remark and price.
    EXPECT_EQ(zellen(zurueck.Zeilen[299]), QStringLiteral("11|37,500|KVH 60x220|Zeile 300 äß|||3.150,00 €"));
    // Writing the read content again gives the first text, so neither direction loses anything
    // over 500 rows.
    EXPECT_EQ(AuftragInhaltAlsText(zurueck), erster);
}

namespace {

// One reader case: the input text and the row count, plan count, customer and booked flag expected
// from it.
struct LeseFall {
    const char* name;
    const char* text;
    int rows;
    int plans;
    const char* kunde;
    bool gebucht;
};

} // namespace

TEST(AuftragText, ReaderCases)
{
    // The cases cover a free first line and LF-only line ends. A customer is split only at the
    // first '=', and the booked flag takes a lone j, Y or y but not Ja. Keys are case-sensitive.
    // Rows come only from a Daten section ahead of Optimierung, and LieferantenMaterial ends them.
    // A row line holding '=' stays a row.
    const LeseFall faelle[] = {
        {"ohne Optimierung", "KVH-Liste Ver 1.0:\r\nDaten:\r\n1|2,000|A||||\r\n", 1, 0, "", false},
        {"Menge leer", "X\r\nDaten:\r\n|1,000|A\r\n", 1, 0, "", false},
        {"nur LF", "KVH-Liste Ver 1.0:\nKunde=K\nDaten:\n1|2,000|A||||\n2|3,000|B||||\n", 2, 0, "K", false},
        {"Kunde mit =", "H\r\nKunde=a=b\r\n", 0, 0, "a=b", false},
        {"Verbucht j", "H\r\nVerbucht=j\r\n", 0, 0, "", true},
        {"Verbucht Y", "H\r\nVerbucht=Y\r\n", 0, 0, "", true},
        {"Verbucht y", "H\r\nVerbucht=y\r\n", 0, 0, "", true},
        {"Verbucht Ja", "H\r\nVerbucht=Ja\r\n", 0, 0, "", false},
        {"Verbucht N", "H\r\nVerbucht=N\r\n", 0, 0, "", false},
        {"Schluessel gross", "H\r\nKUNDE=x\r\nverbucht=J\r\n", 0, 0, "", false},
        {"Daten nach Optimierung",
         "H\r\nOptimierung:\r\n1|A|0|5000|0|0|4||\r\n1:2000|\r\nDaten:\r\n1|2,000|A||||\r\n",
         0, 1, "", false},
        {"Abschnittsfolge in einem Durchlauf",
         "H\r\nDaten:\r\n1|2,000|A||||\r\nOptimierung:\r\n1|A|0|5000|0|0|4||\r\n1:2000|\r\nEinstellungen:\r\n"
         "\r\n\r\n1JJ\r\n\r\n0\r\n0\r\nKunde=Z\r\n",
         1, 1, "Z", false},
        {"LieferantenMaterial beendet Daten", "H\r\nDaten:\r\n1|2,000|A||||\r\nLieferantenMaterial:\r\nKunde=L\r\n",
         1, 0, "L", false},
        {"Zeile mit Gleichheitszeichen am Ende", "H\r\nDaten:\r\n1|2|Kunde=X", 1, 0, "", false},
    };
    for (const LeseFall& f : faelle) {
        SCOPED_TRACE(f.name);
        const TAuftragInhalt inhalt = gelesen(QString::fromUtf8(f.text));
        EXPECT_EQ(int(inhalt.Zeilen.size()), f.rows);
        EXPECT_EQ(int(inhalt.Plaene.size()), f.plans);
        EXPECT_EQ(inhalt.Kunde, QString::fromUtf8(f.kunde));
        EXPECT_EQ(inhalt.BestandGebucht, f.gebucht);
        // The file's bytes read a line at a time give the same.
        TAuftragInhalt ausDatei;
        TTextVorrat vorrat;
        // The callback receives each row line and appends its parsed cells, sharing one
        // TTextVorrat across all lines.
        AuftragInhaltAusDatei(QByteArrayView(f.text), ausDatei, true,
                              [&](QStringView z) { ausDatei.Zeilen.push_back(AuftragZellenAusZeile(z, vorrat)); });
        // Comparing the written texts checks every item at once, including those without an
        // assertion of their own.
        EXPECT_EQ(AuftragInhaltAlsText(ausDatei), AuftragInhaltAlsText(inhalt));
    }
}

TEST(AuftragText, FileBytesReadAsTheirText)
{
    for (const char* fixture : {"Beispiel.KVH", "MitPlaenen.KVH"}) {
        SCOPED_TRACE(fixture);
        const QByteArray bytes = testutil::readBytes(testutil::dataPath(QString::fromLatin1(fixture)));
        TAuftragInhalt inhalt;
        TTextVorrat vorrat;
        // The reader decodes the raw Windows-1252 bytes itself; writing and encoding again must
        // reproduce them exactly.
        AuftragInhaltAusDatei(bytes, inhalt, true,
                              [&](QStringView z) { inhalt.Zeilen.push_back(AuftragZellenAusZeile(z, vorrat)); });
        EXPECT_EQ(platform::toWin1252(AuftragInhaltAlsText(inhalt)), bytes);
    }
}

// The checks and the quantity read from a row line without its cells agree
// with those of the cells.
TEST(AuftragText, RowLineChecksAgreeWithTheCells)
{
    // The lines cover empty and one-field lines, signs, thousands dots, blanks, trailing text,
    // values beyond 64 bits, lengths at and past the limits, non-numbers and more fields than a
    // row has cells.
    const char* const zeilen[] = {
        "3|2,250|A",        "0|0",          "|",              "",                     "17",
        "-2|1,000|A",       "1.000|1|A",    " 5 |2,5",        "5 Stk|2",              "+4|1",
        "007|0,125",        "1000000|1",    "999999|10000",   "999999|10000,001",     "12345678901234567890|1",
        "123456789012345678|1", "2|-1",     "2|1.000,5",      "2|1.5",                "2| 3,0 m",
        "2|abc",            "2|1e3",        "2|NAN",          "2|,5",                 "2|5,",
        "x|1",              "1|2|3|4|5|6|7|8|9",
    };
    TTextVorrat vorrat;
    for (const char* z : zeilen) {
        SCOPED_TRACE(z);
        const QString zeile = QString::fromUtf8(z);
        const TAuftragZellen zellen = AuftragZellenAusZeile(zeile, vorrat);
        EXPECT_EQ(AuftragZeileFehler(zeile), AuftragZellenFehler(zellen));
        const TAuftragFelder felder = AuftragFelderAusZeile(zeile);
        // AuftragMengeAusFeld must give what toLongLong makes of the quantity cell, which is 0 for
        // a cell that holds no integer.
        EXPECT_EQ(AuftragMengeAusFeld(felder[0]), zellen[0].toLongLong());
        // The remaining fields, as strings, must equal the cells one to one, so both readers split
        // a line at the same places.
        for (size_t c = 1; c < zellen.size(); ++c)
            EXPECT_EQ(felder[c].toString(), zellen[c]) << c;
    }
}

// Files that are no orders are told apart from old orders without a
// header: bytes no order holds, or neither header nor an order's lines.
TEST(AuftragText, FilesThatAreNoOrdersAreRefused)
{
    const QString keinAuftrag = QStringLiteral("Die Datei ist keine Auftragsdatei: sie hat weder den Kopf "
                                               "\"KVH-Liste Ver 1.0:\" noch Auftragsangaben (\"Kunde=\", \"Daten:\", ...).");
    const QString nullbytes = QStringLiteral("Die Datei enthält Nullbytes und ist keine Auftragsdatei.");
    struct Fall {
        const char* name;
        QByteArray bytes;
        QString fehler;
    };
    // An empty message means the bytes were taken as an order. Without the header, a later line
    // starting with Kunde=, Daten: or Einstellungen: is enough, but the same key on the first line
    // or in lower case is not.
    const Fall faelle[] = {
        {"Auftrag", "KVH-Liste Ver 1.0:\r\n", QString()},
        {"ohne Kopf mit Kunde", "Auftrag\r\nKunde=Meier\r\n", QString()},
        {"ohne Kopf mit Daten", "alt\nDaten:\n3|2,5|KVH0612\n", QString()},
        {"nur Einstellungen", "x\r\nEinstellungen:\r\n", QString()},
        {"PDF",
         QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\nDaten:\n1 0 obj\nstream\n") + QByteArray(1, '\0')
             + "\x01\x02\nendstream\n",
         nullbytes},
        {"PDF ohne Nullbytes", "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n%%EOF\n", keinAuftrag},
        {"Text", "Liebe Kundin,\r\nanbei das Angebot.\r\n", keinAuftrag},
        {"Schlüssel nur in der ersten Zeile", "Kunde=Meier\r\n3|2,5|KVH0612\r\n", keinAuftrag},
        {"Schlüssel klein", "x\r\nkunde=Meier\r\n", keinAuftrag},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(AuftragsDateiFehler(f.bytes), f.fehler);
    }
    // Every order the program writes is one.
    for (const char* fixture : {"Beispiel.KVH", "MitPlaenen.KVH"}) {
        SCOPED_TRACE(fixture);
        EXPECT_EQ(AuftragsDateiFehler(testutil::readBytes(testutil::dataPath(QString::fromLatin1(fixture)))), QString());
    }
}

// A large order's text is handed on in pieces of whole lines that make up
// the text.
TEST(AuftragText, TextInPiecesOfWholeLines)
{
    TAuftragInhalt inhalt;
    for (int r = 1; r <= 6000; ++r)
        inhalt.Zeilen.push_back({QString::number(r % 9 + 1), QStringLiteral("2,250"), QStringLiteral("KVH 60x120"),
                                 QStringLiteral("Pos %1 ä").arg(r)});
    QStringList teile;
    // This overload takes the row count, a getter for each row and a sink for the pieces instead
    // of building one string.
    AuftragInhaltAlsText(
        inhalt, inhalt.Zeilen.size(), [&](size_t i) { return inhalt.Zeilen[i]; },
        [&](QString&& teil) { teile.append(std::move(teil)); });
    // More than two pieces shows that the 6000 rows really were split.
    ASSERT_GT(teile.size(), 2);
    for (qsizetype i = 0; i < teile.size(); ++i) {
        SCOPED_TRACE(i);
        // Every piece ends on CRLF, and every piece but the last reaches AuftragTextTeilZeichen
        // characters, so no line is cut across two pieces.
        EXPECT_TRUE(teile[i].endsWith(QStringLiteral("\r\n")));
        if (i + 1 < teile.size()) {
            EXPECT_GE(teile[i].size(), AuftragTextTeilZeichen);
        }
    }
    // Joined, the pieces read like one text. Row 5000 has quantity 5000 % 9 + 1 = 6, and its four
    // cells come back padded to seven.
    const TAuftragInhalt zurueck = gelesen(teile.join(QString()));
    ASSERT_EQ(zurueck.Zeilen.size(), 6000u);
    EXPECT_EQ(zellen(zurueck.Zeilen[4999]), QStringLiteral("6|2,250|KVH 60x120|Pos 5000 ä|||"));
    // The settings flag survives, so the sections after the rows are part of the pieces too.
    EXPECT_EQ(zurueck.Opt.LangeTeileBevorzugen, inhalt.Opt.LangeTeileBevorzugen);
}

TEST(AuftragText, ReadingAppendsRowsAndKeepsItemsTheTextLacks)
{
    TAuftragInhalt inhalt;
    inhalt.Kunde = QStringLiteral("bisher");
    inhalt.ImportDatei = QStringLiteral("alt.xls");
    inhalt.Zeilen.push_back({QStringLiteral("1")});
    inhalt.Opt.AufschlagPRZ = QStringLiteral("7,0 %");
    // Only Hinweis is in the text, so the reader appends the new row behind the existing one and
    // leaves customer, import file and settings as they were.
    AuftragInhaltAusText(QStringLiteral("H\r\nHinweis=neu\r\nDaten:\r\n2|1,000|A\r\n"), inhalt, true);
    ASSERT_EQ(inhalt.Zeilen.size(), 2u);
    EXPECT_EQ(zellen(inhalt.Zeilen[1]), QStringLiteral("2|1,000|A||||"));
    EXPECT_EQ(inhalt.Kunde, QStringLiteral("bisher"));
    EXPECT_EQ(inhalt.Hinweis, QStringLiteral("neu"));
    EXPECT_EQ(inhalt.ImportDatei, QStringLiteral("alt.xls"));
    EXPECT_EQ(inhalt.Opt.AufschlagPRZ, QStringLiteral("7,0 %"));
}

TEST(AuftragText, EmptyQuantityReadsAsZero)
{
    const TAuftragInhalt inhalt =
        gelesen(QStringLiteral("H\r\nDaten:\r\n|1,000|A\r\n2|1,000|A|x|y|z|1,00 €\r\n"));
    ASSERT_EQ(inhalt.Zeilen.size(), 2u);
    // An empty quantity is stored as the text "0", and missing cells are filled with empty ones.
    EXPECT_EQ(inhalt.Zeilen[0][0], QStringLiteral("0"));
    EXPECT_EQ(zellen(inhalt.Zeilen[0]), QStringLiteral("0|1,000|A||||"));
    EXPECT_EQ(zellen(inhalt.Zeilen[1]), QStringLiteral("2|1,000|A|x|y|z|1,00 €"));
}

TEST(AuftragText, ShortSettingsSectionTakesDefaults)
{
    TAuftragInhalt inhalt;
    inhalt.Opt.Nachbestellen = 1;
    inhalt.Opt.AufschlagPRZ = QStringLiteral("5,0 %");
    // Only the grid line and the maximum-length line are present. Grid rows split at ¶ and their
    // cells at '|', and the length line keeps the text before '-'.
    AuftragInhaltAusText(QStringLiteral("H\r\nEinstellungen:\r\nA|1,0 cm|2|J|¶B|||N|¶\r\n7,50 m-9,00 m\r\n"),
                         inhalt, false);
    const TOptEinstellungen& o = inhalt.Opt;
    ASSERT_EQ(o.UebermassGrid.size(), 2u);
    EXPECT_EQ(o.UebermassGrid[1], (TUebermassZeile{QStringLiteral("B"), {}, {}, QStringLiteral("N")}));
    EXPECT_EQ(o.MaxMaterialLaenge, QStringLiteral("7,50 m"));
    // Settings lines missing from the section reset their values to zero, false or empty instead
    // of keeping the earlier ones.
    EXPECT_EQ(o.Nachbestellen, 0);
    EXPECT_FALSE(o.ResteVerwenden);
    EXPECT_FALSE(o.LangeTeileBevorzugen);
    EXPECT_EQ(o.AufschlagPRZ, QString());
    EXPECT_EQ(o.Mengenberechnung, 0);
    EXPECT_EQ(o.ZuschnittskostenTyp, 0);

    TAuftragInhalt zwei;
    // With the default true, the third line sets Nachbestellen from its digit and ResteVerwenden
    // from J, and LangeTeileBevorzugen stays true although its flag is '?'.
    AuftragInhaltAusText(QStringLiteral("H\r\nEinstellungen:\r\n\r\n\r\n1J?\r\n"), zwei, true);
    EXPECT_EQ(zwei.Opt.Nachbestellen, 1);
    EXPECT_TRUE(zwei.Opt.ResteVerwenden);
    EXPECT_TRUE(zwei.Opt.LangeTeileBevorzugen);
}

// A separator or line break in a stored text used to shift the row's cells
// ("Pfette|links" came back as remark "Pfette" and key "links") or inject
// rows; the writer drops them from every stored text. "¶" stays in every
// text but the cells of the oversize line, whose rows it separates.
TEST(AuftragText, SeparatorsAndLineBreaksInTextsAreDroppedOnWriting)
{
    TAuftragInhalt inhalt;
    inhalt.Kunde = QStringLiteral("Kunde\r\nDaten:\r\n99|9,000|X||||");
    inhalt.Hinweis = QStringLiteral("zwei\nZeilen¶");
    inhalt.ImportDatei = QStringLiteral("a|b\r.xls");
    inhalt.Zeilen.push_back({QStringLiteral("2"), QStringLiteral("1,000"), QStringLiteral("A"),
                             QStringLiteral("Pfette|links"), QStringLiteral("K¶1"), QStringLiteral("S\n"),
                             QString()});
    TOptimierungsErgebnis plan;
    plan.Anzahl = 1;
    plan.Daten.Material = QStringLiteral("A|B");
    plan.Daten.Lagerort = QStringLiteral("Halle\r\n2");
    inhalt.Plaene = {plan};
    inhalt.Opt.UebermassGrid = {{QStringLiteral("A|B¶C"), QStringLiteral("1,0 cm"), QStringLiteral("1"),
                                 QStringLiteral("J")}};
    inhalt.Opt.AufschlagPRZ = QStringLiteral("5\r\n%");

    // Because the writer removes '|' and line breaks from each stored text, the customer's text
    // cannot open a Daten section of its own.
    const QString text = AuftragInhaltAlsText(inhalt);
    const TAuftragInhalt zurueck = gelesen(text);
    EXPECT_EQ(zurueck.Kunde, QStringLiteral("KundeDaten:999,000X"));
    EXPECT_EQ(zurueck.Hinweis, QStringLiteral("zweiZeilen¶"));
    EXPECT_EQ(zurueck.ImportDatei, QStringLiteral("ab.xls"));
    ASSERT_EQ(zurueck.Zeilen.size(), 1u);
    EXPECT_EQ(zellen(zurueck.Zeilen[0]), QStringLiteral("2|1,000|A|Pfettelinks|K¶1|S|"));
    ASSERT_EQ(zurueck.Plaene.size(), 1u);
    EXPECT_EQ(zurueck.Plaene[0].Daten.Material, QStringLiteral("AB"));
    EXPECT_EQ(zurueck.Plaene[0].Daten.Lagerort, QStringLiteral("Halle2"));
    ASSERT_EQ(zurueck.Opt.UebermassGrid.size(), 1u);
    // In the grid material, ¶ is dropped as well, since it separates the grid rows.
    EXPECT_EQ(zurueck.Opt.UebermassGrid[0].Material, QStringLiteral("ABC"));
    EXPECT_EQ(zurueck.Opt.UebermassGrid[0].Uebermass, QStringLiteral("1,0 cm"));
    EXPECT_EQ(zurueck.Opt.AufschlagPRZ, QStringLiteral("5%"));
    // A second write gives the same text, so after the first write nothing more is dropped.
    EXPECT_EQ(AuftragInhaltAlsText(zurueck), text);
}
