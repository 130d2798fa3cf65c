/*
 * Tests the PDF form layer. It covers parsing of column definition lines and colour texts, how
 * written files are named and listed, and collecting mode, which names files by letter in a
 * private folder. It also covers the single target file, the viewer start, how failures are
 * reported, and pdf.ini overrides that must not outlast their run. Further tests check
 * orientation, the header text, material table lookups and the encoding of document information.
 * The fixture tests print through the document entries against prepared order data under home().
 * They check the outcome through the recorded viewer calls, the messages, the folder listing and
 * the layout text of the written PDF.
 */
#include "documents/PDF_Formulare.h"

#include "DokumentFixture.h"
#include "app/AuftragDokument.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "documents/Dokumente.h"
#include "support/PdfTools.h"
#include "report/RpGrid.h"
#include "report/RpItems.h"
#include "report/RpPage.h"
#include "report/RpReport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace {

// Each expected tuple holds, in order: the number before '=', the heading, the width, the fourth
// field and the alignment letter.
TEST(FeldDefinition, ColumnLinesParseIntoFields)
{
    // Traced cases: "25mm" gives 150 and "12,5MM" gives 75, so millimetre widths are multiplied by
    // six and accept a decimal comma. "1.200" reads as 1200, and a missing width becomes 100. A
    // fourth field of 0 or below becomes -1, and fields after it are ignored. An unknown alignment
    // "X" falls back to L, and lowercase "m" becomes M. Lines like Format= and Gitter= give -1
    // like an empty line, while XX= and --= give -2.
    const struct {
        const char* zeile;
        TFeldDefinition soll;
    } faelle[] = {
        {"", {-1, "", 0, -1, u'L'}},
        {"Format=QUER", {-1, "", 0, -1, u'L'}},
        {"Gitter=J", {-1, "", 0, -1, u'L'}},
        {"XX=Leer:80", {-2, "Leer", 80, -1, u'L'}},
        {"--=:40:R", {-2, "", 40, -1, u'R'}},
        {"2=Länge:25mm:R:2", {2, "Länge", 150, 2, u'R'}},
        {"2=Länge:150:R:0", {2, "Länge", 150, -1, u'R'}},
        {"3=Anz:12,5MM:m:-1", {3, "Anz", 75, -1, u'M'}},
        {"1=Material", {1, "Material", 100, -1, u'L'}},
        {"1=Material::", {1, "Material", 100, -1, u'L'}},
        {"-3=Meter:90:R:3", {-3, "Meter", 90, 3, u'R'}},
        {"0=Nr:40:X", {0, "Nr", 40, -1, u'L'}},
        {"5=A:60:L:10:x", {5, "A", 60, 10, u'L'}},
        {"12=Preis:1.200:R:2", {12, "Preis", 1200, 2, u'R'}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.zeile);
        EXPECT_EQ(FeldDefinitionAusZeile(QString::fromUtf8(f.zeile)), f.soll);
    }
}

// When given the order grid, an empty heading or zero width is taken from the matching grid
// column. A heading that is given, such as "L", is kept and only the width is borrowed.
TEST(FeldDefinition, TheOrderListTakesEmptyHeadingsAndWidthsFromTheOrderGrid)
{
    TAuftragDokument auftrag;
    const TMyGridModel& grid = auftrag.Grid();
    EXPECT_EQ(FeldDefinitionAusZeile(QStringLiteral("3=:0:R"), &grid),
              (TFeldDefinition{3, QStringLiteral("Material"), 204, -1, u'R'}));
    EXPECT_EQ(FeldDefinitionAusZeile(QStringLiteral("2=L:0"), &grid),
              (TFeldDefinition{2, QStringLiteral("L"), 65, -1, u'L'}));
    // Sum columns have no order-grid column to borrow from.
    EXPECT_EQ(FeldDefinitionAusZeile(QStringLiteral("-3=:0"), &grid), (TFeldDefinition{-3, QString(), 0, -1, u'L'}));
}

// Colour names with the cl prefix match regardless of case. "$" introduces hex, and a plain number
// is read as decimal. An unknown name and an empty text fail.
TEST(FeldDefinition, ColourTexts)
{
    const struct {
        const char* text;
        bool ok;
        TColor farbe;
    } faelle[] = {
        {"clYellow", true, 0x00FFFF}, {"CLRED", true, 0x0000FF}, {"$F0FFF0", true, 0xF0FFF0},
        {"65535", true, 0x00FFFF},    {"gelb", false, 0},        {"", false, 0},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.text);
        TColor farbe = 0;
        EXPECT_EQ(TextZuFarbe(QString::fromUtf8(f.text), farbe), f.ok);
        // The output value is only compared on success, because a failed parse gives no defined
        // colour.
        if (f.ok) {
            EXPECT_EQ(farbe, f.farbe);
        }
    }
}

using PDF_Formulare = DokumentFixture;

TEST_F(PDF_Formulare, FilesAreNamedAfterTheOrderAndListed)
{
    ASSERT_TRUE(AuftragslisteDrucken(0, QStringLiteral("$")));
    EXPECT_TRUE(QFileInfo::exists(home() + QStringLiteral("/Auftrag7_Auftragsliste.PDF")));
    // An order without a file is named as its caption names it; the name
    // used to be empty ("_Statistik.PDF").
    Globals().AuftragsDatei.clear();
    ASSERT_TRUE(StatistikDrucken(0, QStringLiteral("$")));
    EXPECT_EQ(PDF_Form().Dateiname(), QDir(home()).filePath(QStringLiteral("Unbekannt_Statistik.PDF")));
    // The list keeps the order of writing, and the count matches its length.
    EXPECT_EQ(PDFAusgabe().PDFDateiListe, (QStringList{QDir(home()).filePath(QStringLiteral("Auftrag7_Auftragsliste.PDF")),
                                                       QDir(home()).filePath(QStringLiteral("Unbekannt_Statistik.PDF"))}));
    EXPECT_EQ(PDFAusgabe().PDFDateiAnzahl, 2);
}

TEST_F(PDF_Formulare, CollectingNamesTheFilesByLetterAndStartsNoViewer)
{
    TPDFAusgabe& ausgabe = PDFAusgabe();
    // Switches to collecting mode, so files are named by letter in the collection folder.
    ausgabe.Zuruecksetzen(true);
    // A target file of a single document never applies while collecting.
    ausgabe.AusgabeEinstellungen.AusgabeID = 2;
    ausgabe.AusgabeEinstellungen.Ausgabe = QStringLiteral("Einzeln.PDF");
    ASSERT_TRUE(AuftragslisteDrucken(0, QStringLiteral("$")));
    ASSERT_TRUE(StatistikDrucken(0, QStringLiteral("$")));
    // Output mode 0 would normally start a viewer. The empty call list at the end shows that
    // collecting suppresses it.
    ausgabe.AusgabeEinstellungen.AusgabeID = 0;
    ASSERT_TRUE(SchnittlisteDrucken(0, QStringLiteral("$")));
    // Collected files live in a private folder of their own, not in the PDF folder.
    const QString ordner = ausgabe.Sammelordner();
    ASSERT_FALSE(ordner.isEmpty());
    EXPECT_NE(QDir(ordner).absolutePath(), QDir(home()).absolutePath());
    QStringList erwartet;
    for (const char* name : {"A.PDF", "B.PDF", "C.PDF"})
        erwartet << QDir(ordner).filePath(QLatin1String(name));
    EXPECT_EQ(ausgabe.PDFDateiListe, erwartet);
    EXPECT_EQ(ausgabe.PDFDateiAnzahl, 3);
    // The letter stands on the next free one after three files.
    EXPECT_EQ(ausgabe.PDFBuchstabe, QLatin1Char('D'));
    for (const QString& datei : erwartet)
        EXPECT_TRUE(rptest::QpdfCheck(datei)) << datei.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(home()).filePath(QStringLiteral("A.PDF"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(home()).filePath(QStringLiteral("Einzeln.PDF"))));
    EXPECT_TRUE(m_aufrufe->empty());
    // The second letter holds the statistics, which confirms that letters follow the order of the
    // calls.
    EXPECT_TRUE(layoutText(erwartet[1]).contains(QStringLiteral("Statistik")));

    // A reset removes them.
    ausgabe.Zuruecksetzen(false);
    EXPECT_FALSE(QFileInfo::exists(ordner));
}

TEST_F(PDF_Formulare, TheTargetFileNamesASingleDocument)
{
    // Mode 2 with a file name writes the single document under that name in the home folder and
    // starts no viewer.
    PDFAusgabe().AusgabeEinstellungen.AusgabeID = 2;
    PDFAusgabe().AusgabeEinstellungen.Ausgabe = QStringLiteral("Einzeln.PDF");
    ASSERT_TRUE(StatistikDrucken(0, QStringLiteral("$")));
    EXPECT_EQ(PDFAusgabe().PDFDateiListe, QStringList{QDir(home()).filePath(QStringLiteral("Einzeln.PDF"))});
    EXPECT_TRUE(rptest::QpdfCheck(QDir(home()).filePath(QStringLiteral("Einzeln.PDF"))));
    EXPECT_TRUE(m_aufrufe->empty());
}

TEST_F(PDF_Formulare, TheViewerStepStartsTheChosenReaderOnlyForOutputRuns)
{
    TAusgabeEinstellungen& e = PDFAusgabe().AusgabeEinstellungen;
    // Mode 0 starts the first reader path and mode 1 the second. Each gets the written file as its
    // only argument.
    e.AusgabeID = 0;
    e.PfadAdobe = QStringLiteral("/opt/leser/acro");
    e.PfadFoxit = QStringLiteral("/opt/leser/foxit");
    ASSERT_TRUE(StatistikDrucken(0, QStringLiteral("$")));
    ASSERT_EQ(m_aufrufe->size(), 1u);
    EXPECT_EQ(m_aufrufe->at(0).programm, QStringLiteral("/opt/leser/acro"));
    EXPECT_EQ(m_aufrufe->at(0).argumente, QStringList{QDir(home()).filePath(QStringLiteral("Auftrag7_Statistik.PDF"))});
    e.AusgabeID = 1;
    ASSERT_TRUE(AuftragslisteDrucken(0, QStringLiteral("$")));
    ASSERT_EQ(m_aufrufe->size(), 2u);
    EXPECT_EQ(m_aufrufe->at(1).programm, QStringLiteral("/opt/leser/foxit"));
    // A preview leaves the display to the main window.
    ASSERT_TRUE(AuftragslisteDrucken(-1, QStringLiteral("$")));
    EXPECT_EQ(m_aufrufe->size(), 2u);
    EXPECT_EQ(e.AusgabeID, -1);
}

TEST_F(PDF_Formulare, AFailedWriteIsReportedAndLeavesNoListEntry)
{
    // A folder in the way of the file makes the write fail, also for root.
    ASSERT_TRUE(QDir(home()).mkpath(QStringLiteral("Auftrag7_Auftragsliste.PDF")));
    PDFAusgabe().AusgabeEinstellungen.AusgabeID = 0;
    EXPECT_FALSE(AuftragslisteDrucken(0, QStringLiteral("$")));
    EXPECT_EQ(PDFAusgabe().PDFDateiListe, QStringList());
    EXPECT_EQ(PDFAusgabe().PDFDateiAnzahl, 0);
    EXPECT_TRUE(m_aufrufe->empty());
    ASSERT_FALSE(meldungen().isEmpty());
    // Streams the last message into the failure output so a mismatch shows the actual text.
    EXPECT_TRUE(meldungen().last().startsWith(QStringLiteral("Der Report kann nicht erstellt werden."))) <<
        meldungen().last().toStdString();

    PDFAusgabe().Zuruecksetzen(true);
    // In collecting mode, blocking A.PDF makes the first write fail. The letter stays at 'A', so
    // the next try reuses it.
    ASSERT_TRUE(QDir(PDFAusgabe().Sammelordner()).mkpath(QStringLiteral("A.PDF")));
    EXPECT_FALSE(StatistikDrucken(0, QStringLiteral("$")));
    EXPECT_EQ(PDFAusgabe().PDFDateiListe, QStringList());
    EXPECT_EQ(PDFAusgabe().PDFBuchstabe, QLatin1Char('A'));
}

TEST_F(PDF_Formulare, TheConfiguredPdfFolderOrTheHomeFolder)
{
    const QString vorher = QDir::currentPath();
    ASSERT_TRUE(QDir(home()).mkpath(QStringLiteral("pdf")));
    // The configured folder is used and recorded in PDFOrdner.
    Einstellungen().SetText(QStringLiteral("PDFPfad"), home() + QStringLiteral("/pdf"));
    ASSERT_TRUE(DokumentDrucken(1, 0, QStringLiteral("$"), DokumentVorgabenAusEinstellungen()));
    EXPECT_TRUE(QFileInfo::exists(home() + QStringLiteral("/pdf/Auftrag7_Statistik.PDF")));
    EXPECT_EQ(PDFAusgabe().PDFOrdner, home() + QStringLiteral("/pdf"));

    // A missing configured folder falls back to home and reports the path.
    Einstellungen().SetText(QStringLiteral("PDFPfad"), QStringLiteral("/gibt/es/nicht"));
    ASSERT_TRUE(DokumentDrucken(1, 0, QStringLiteral("$"), DokumentVorgabenAusEinstellungen()));
    EXPECT_TRUE(QFileInfo::exists(home() + QStringLiteral("/Auftrag7_Statistik.PDF")));
    EXPECT_TRUE(meldungen().contains(QStringLiteral("PDF-Pfad nicht gefunden:\r\n/gibt/es/nicht")));
    // Later relative paths still resolve where they did before.
    EXPECT_EQ(QDir::currentPath(), vorher);
}

TEST_F(PDF_Formulare, ScalingStartsFromTheDesignValuesInEveryRun)
{
    // Writes a layout file that scales the fonts. Running twice must give the same size, width and
    // height. The values would grow on the second run if scaling were applied to the previous
    // run's already scaled controls.
    pdfIni(QStringLiteral("[Schrift]\nSchriftgröße=150\n"));
    for (int lauf = 1; lauf <= 2; ++lauf) {
        SCOPED_TRACE(lauf);
        ASSERT_TRUE(StatistikDrucken(0, QStringLiteral("$")));
        const auto* grid = static_cast<TRpGrid*>(
            PDF_Form().Seite(QStringLiteral("Statistik"))->FindControl(QStringLiteral("Statistik_Grid")));
        EXPECT_FLOAT_EQ(grid->ColumnText(1)->FontSize(), 15);
        EXPECT_EQ(grid->ColumnText(1)->Width(), 570);
        EXPECT_EQ(grid->ColumnText(1)->Height(), 42);
    }
}

TEST_F(PDF_Formulare, ADefinitionRunDoesNotChangeTheNextRun)
{
    // The first run applies grid lines, a heading colour and a left margin. Its definition lists
    // only column 1, which hides column 2.
    pdfIni(QStringLiteral("[Statistik]\nGitter=J\nFarbeKopf=clYellow\nRandLinks=100\n1=Stoff:300\n"));
    ASSERT_TRUE(StatistikDrucken(0, QStringLiteral("$")));
    const auto grid = [] {
        return static_cast<TRpGrid*>(
            PDF_Form().Seite(QStringLiteral("Statistik"))->FindControl(QStringLiteral("Statistik_Grid")));
    };
    EXPECT_EQ(grid()->LineMode, lmGrid);
    EXPECT_EQ(grid()->HeadingColor, clYellow);
    EXPECT_FALSE(grid()->Column(2)->Printable);
    EXPECT_EQ(PDF_Form().Seite(QStringLiteral("Statistik"))->MarginLeft(), 100);

    // With an empty layout file, the second run must show the built-in line mode, heading colour,
    // visible column, heading text and margin of 32 again.
    pdfIni(QString());
    ASSERT_TRUE(StatistikDrucken(0, QStringLiteral("$")));
    EXPECT_EQ(grid()->LineMode, lmDefault);
    EXPECT_EQ(grid()->HeadingColor, clSilver);
    EXPECT_TRUE(grid()->Column(2)->Printable);
    EXPECT_EQ(grid()->ColumnText(1)->Text(), QStringLiteral("MaterialArt"));
    EXPECT_EQ(PDF_Form().Seite(QStringLiteral("Statistik"))->MarginLeft(), 32);
}

TEST_F(PDF_Formulare, OrientationFormatAndMarker)
{
    // Setting the orientation to 'Q' gives the landscape page size.
    PDFAusgabe().AusgabeEinstellungen.Ausrichtung = QLatin1Char('Q');
    ASSERT_TRUE(StatistikDrucken(0, QStringLiteral("$")));
    EXPECT_EQ(seitenGroesse(PDF_Form().Dateiname()), QStringLiteral("842 x 596"));
    // After a run marked "Dialog", the page is portrait and the setting reads 'H'.
    ASSERT_TRUE(StatistikDrucken(0, QStringLiteral("Dialog")));
    EXPECT_EQ(seitenGroesse(PDF_Form().Dateiname()), QStringLiteral("596 x 842"));
    EXPECT_EQ(PDFAusgabe().AusgabeEinstellungen.Ausrichtung, QLatin1Char('H'));

    // "Format" alone: landscape, definition mode, rows without values.
    pdfIni(QStringLiteral("[Statistik]\nformat=quer\n"));
    ASSERT_TRUE(StatistikDrucken(0, QStringLiteral("$")));
    EXPECT_EQ(seitenGroesse(PDF_Form().Dateiname()), QStringLiteral("842 x 596"));
    const QString text = layoutText(PDF_Form().Dateiname());
    EXPECT_TRUE(text.contains(QStringLiteral("MaterialArt")));
    // The heading appears but no material value does, so the rows are printed empty.
    EXPECT_FALSE(text.contains(QStringLiteral("KVH Fichte"))) << text.toStdString();
}

TEST_F(PDF_Formulare, HeaderVariablesAndTheCustomerAddress)
{
    ASSERT_TRUE(AuftragslisteDrucken(0, QStringLiteral("$")));
    const QString text = layoutText(PDF_Form().Dateiname());
    // The header placeholders are filled with the order's name, the document title, the customer
    // block and the order file name.
    for (const char* soll : {"Dachstuhl Süd", "Auftragsliste", "KREUZER", "Holzbau Kreuzer GmbH z. Hd. Herrn Kreuzer",
                             "Industriestraße 17", "88212 Ravensburg", "Auftrag7.KVH"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(soll))) << soll << "\n" << text.toStdString();
    // simplified() collapses line breaks and spaces, so the date and "Seite 1" only need to appear
    // next to each other.
    EXPECT_TRUE(text.simplified().contains(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))
                                           + QStringLiteral(" Seite 1")));
}

TEST_F(PDF_Formulare, DisplayNamesAndFactorsComeFromTheMaterialTable)
{
    TPDF_Form& form = PDF_Form();
    QString name = QStringLiteral("kvh0612");
    // The lookup ignores case. On a match it replaces the name and returns true; on no match it
    // returns false and leaves the name unchanged.
    EXPECT_TRUE(form.MaterialAnzeigeName(name));
    EXPECT_EQ(name, QStringLiteral("KVH Fichte NSi 6/12 cm"));
    name = QStringLiteral("KVH 60x120");
    EXPECT_FALSE(form.MaterialAnzeigeName(name));
    EXPECT_EQ(name, QStringLiteral("KVH 60x120"));
    EXPECT_DOUBLE_EQ(form.MaterialFaktor(QStringLiteral("KVH0612")), 0.0072);
    // A text written in the other form still finds the same factor. An unknown material gives 0.
    EXPECT_DOUBLE_EQ(form.MaterialFaktor(QStringLiteral("KVH 60:60x120")), 0.0072);
    EXPECT_DOUBLE_EQ(form.MaterialFaktor(QStringLiteral("Brett")), 0);
}

TEST_F(PDF_Formulare, OnlyUnplannedOrdersGetTheMessage)
{
    // With no optimisation results, the document is refused with one message and no file is
    // counted.
    Globals().OptimierungsErgebnisse.clear();
    EXPECT_FALSE(StatistikDrucken(0, QStringLiteral("$")));
    EXPECT_EQ(meldungen(), QStringList{QStringLiteral("Der Auftrag wurde noch nicht optimiert!")});
    EXPECT_EQ(PDFAusgabe().PDFDateiAnzahl, 0);
}

TEST_F(PDF_Formulare, DocumentInformationKeepsTheEuroSign)
{
    TRpReport report;
    report.SetTitle(QStringLiteral("Preise in €"));
    report.SetSubject(QStringLiteral("Träger"));
    report.SetAuthor(QStringLiteral("Quorva"));
    std::unique_ptr<TRpPage> page = SeiteBauen(QStringLiteral("Statistik"));
    report.FileName = QDir(home()).filePath(QStringLiteral("Info.pdf"));
    ASSERT_TRUE(report.PrintPages({page.get()}));
    QProcess p;
    // Reads the written document information back with pdfinfo, requesting UTF-8 output so the
    // euro sign and umlaut can be compared.
    p.start(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), report.FileName});
    p.waitForFinished(-1);
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Preise in €\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Subject:\\s+Träger\n")))) << info.toStdString();
    // Texts both encodings read alike stay single bytes.
    EXPECT_EQ(RpPdfInfoText(QStringLiteral("Träger")), std::string("Tr\xE4ger"));
    EXPECT_EQ(RpPdfInfoText(QStringLiteral("5 €")), (std::string{'\xFE', '\xFF', 0, '5', 0, ' ', 0x20, '\xAC'}));
}

} // namespace

namespace {

// A layout file that is there but cannot be read (here a folder, which
// stops root as well) refuses the document with its reason: it used to be
// written with the default margins, header and columns without a word.
TEST_F(PDF_Formulare, AnUnreadableLayoutFileRefusesTheDocument)
{
    // Creates a folder in place of the layout file, which makes reading it fail.
    ASSERT_TRUE(QDir(home()).mkpath(QStringLiteral("pdf.ini")));
    const QStringList vorher = QDir(home()).entryList(QDir::Files);
    EXPECT_FALSE(StatistikDrucken(0, QStringLiteral("$")));
    // The message names the full path of the layout file and why it was rejected.
    EXPECT_EQ(meldungen(), QStringList{QStringLiteral("Das Dokument wird nicht erzeugt: %1/pdf.ini ist ein Ordner, "
                                                      "keine Datei.")
                                           .arg(home())});
    // A refused document leaves no file, no list entry and no viewer call.
    EXPECT_EQ(QDir(home()).entryList(QDir::Files), vorher);
    EXPECT_EQ(PDFAusgabe().PDFDateiListe, QStringList());
    EXPECT_TRUE(m_aufrufe->empty());
}

} // namespace
