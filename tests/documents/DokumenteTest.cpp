/*
 * Tests the PDF documents of an order: the order list, cutting plans, cut list, statistics,
 * quantity list and price calculations. Most cases change the shared order in Globals(), its
 * plans, a layout section through pdfIni or a database row through sql. They then call a print
 * function with 0 and "$", read the written file's name from PDF_Form().Dateiname() and check its
 * laid-out text with geprueft, enthaelt and zeileMit. A file name is only valid after a print call
 * has succeeded, so every check follows its ASSERT on the print. The Kalkulation fixture changes
 * Einstellungen() and puts the changed values back in TearDown.
 */
#include "documents/Dokumente.h"

#include "DokumentFixture.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/LogFileUnit.h"
#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "app/AuftragZeile.h"
#include "app/DataModul.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "app/VerarbeitungPlan.h"
#include "documents/EtikettFormat.h"
#include "documents/MaterialStatistik.h"
#include "documents/PDF_Formulare.h"
#include "platform/GlobalState.h"
#include "support/PdfTools.h"
#include "report/RpGrid.h"
#include "report/RpItems.h"
#include "report/RpPage.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>
#include <vector>

namespace {

using Dokumente = DokumentFixture;

// Checks the file with the outside tools and gives its text.
QString geprueft(const QString& datei, const QString& groesse = QStringLiteral("596 x 842"))
{
    // EXPECT rather than ASSERT lets a failed structure or size check still return the text, so
    // the caller's own checks report too. The default size is an A4 page in portrait, and
    // landscape cases pass "842 x 596".
    QString ausgabe;
    EXPECT_TRUE(rptest::QpdfCheck(datei, &ausgabe)) << ausgabe.toStdString();
    EXPECT_EQ(DokumentFixture::seitenGroesse(datei), groesse);
    // The text comes from the layout reader, so columns on one printed line share a line of text,
    // with runs of blanks between them.
    return DokumentFixture::layoutText(datei);
}

// Parts of the text, blanks folded.
void enthaelt(const QString& text, std::initializer_list<const char*> teile)
{
    // simplified() folds each run of whitespace to one blank, so a part written with single blanks
    // matches columns that are laid out far apart.
    const QString gefaltet = text.simplified();
    for (const char* teil : teile)
        EXPECT_TRUE(gefaltet.contains(QString::fromUtf8(teil))) << "missing: " << teil << "\n" << text.toStdString();
}

// The text of the line holding a part, blanks folded.
QString zeileMit(const QString& text, const QString& teil)
{
    // Only the first line holding the part counts, so a part must be unique enough to pick the
    // intended row, as "Zeile 3 " with its trailing blank does.
    for (const QString& zeile : text.split(QLatin1Char('\n')))
        if (zeile.simplified().contains(teil))
            return zeile.simplified();
    // An empty result lets a case assert that no line holds the part, as the "Sparren" check does.
    return QString();
}

void plaeneSetzen(const TOptimierungsErgebnisse& plaene)
{
    // Replaces the whole list of plans, so a case sees only the plans it builds, not those of the
    // fixture's order.
    Globals().OptimierungsErgebnisse = plaene;
}


// ---------------------------------------------------------------------------
// Order list

TEST_F(Dokumente, OrderListShowsTheGridColumnsInTheUsersOrder)
{
    // Material moves to display place 1 and Kennung is hidden, so the printed row must begin with
    // the material, and the Kennung heading must be gone.
    Globals().Auftrag->Grid().MoveColToDisplay(spMaterial, 1);
    Globals().Auftrag->Grid().Col(spKennung).Visible = false;
    ASSERT_TRUE(AuftragslisteDrucken(0, QStringLiteral("$")));
    const QString text = geprueft(PDF_Form().Dateiname());
    enthaelt(text, {"Menge", "Länge [m]", "Bemerkung", "KVH Fichte NSi 6/12 cm", "Träger", "300,00 €"});
    EXPECT_FALSE(text.contains(QStringLiteral("Kennung")));
    EXPECT_FALSE(text.contains(QStringLiteral("SUMME")));
    const QString zeile = zeileMit(text, QStringLiteral("Sparren"));
    // The row must start with material, quantity and length in the order the grid shows, not the
    // order the columns are stored in.
    EXPECT_TRUE(zeile.startsWith(QStringLiteral("KVH Fichte NSi 6/12 cm 2 5,000 Sparren"))) << zeile.toStdString();
    // The static_cast relies on the page control named AUF_Grid being a TRpGrid, which the later
    // Column calls need.
    const auto* grid = static_cast<TRpGrid*>(
        PDF_Form().Seite(QStringLiteral("Auftragsliste"))->FindControl(QStringLiteral("AUF_Grid")));
    EXPECT_EQ(grid->Column(1)->Width(), 326);
    EXPECT_FALSE(grid->Column(5)->Printable);
    EXPECT_TRUE(grid->Column(8)->Printable);
    EXPECT_FALSE(grid->Column(9)->Printable);
}

// A word longer than its column is broken inside, not cut, wherever it
// stands in the text: a link of 112 characters before the rest of a remark
// prints whole.
TEST_F(Dokumente, ALongWordOfARemarkPrintsWhole)
{
    // The link is a single word with no blank, longer than the remark column is wide.
    const QString link = QStringLiteral("https://www.holzhandel-beispiel.de/downloads/lieferscheine/2026/kunden/"
                                        "kreuzer/dachstuhl-sued/position-00017.pdf");
    // Guards the literal, so the case keeps testing a word of exactly this length if the text is
    // edited.
    ASSERT_EQ(link.size(), 112);
    TMyGridModel& grid = Globals().Auftrag->Grid();
    // The remark goes into row 2, with the word first and more text after it.
    grid.SetCellText(spBemerkung, 2, link + QStringLiteral(" bitte beachten"));
    // The remark is the last column printed, so its lines stand alone.
    for (const int spalte : {spKennung, spSchnitt, spFestpreis, spVolumen})
        grid.Col(spalte).Visible = false;
    ASSERT_TRUE(AuftragslisteDrucken(0, QStringLiteral("$")));
    QString text = geprueft(PDF_Form().Dateiname());
    // With every whitespace removed, the check no longer depends on where the word was broken into
    // lines. A cut word would lose characters and fail the contains.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(text.contains(link + QStringLiteral("bittebeachten"))) << text.toStdString();
}

TEST_F(Dokumente, OrderListColumnsAlignAsTheGridColumns)
{
    Globals().Auftrag->Grid().MoveColToDisplay(spMaterial, 1);
    ASSERT_TRUE(AuftragslisteDrucken(0, QStringLiteral("$")));
    const auto* grid = static_cast<TRpGrid*>(
        PDF_Form().Seite(QStringLiteral("Auftragsliste"))->FindControl(QStringLiteral("AUF_Grid")));
    // Expected alignment of display columns 1 to 8, in the order that results once material has
    // moved to place 1.
    const TAlignment erwartet[] = {taLeftJustify, taCenter, taRightJustify, taLeftJustify,
                                   taLeftJustify, taLeftJustify, taRightJustify, taRightJustify};
    for (int i = 1; i <= 8; ++i) {
        SCOPED_TRACE(i);
        // dynamic_cast with ASSERT_NE stops the case on a column that is not a text item, rather
        // than reading a wrong type.
        const auto* text = dynamic_cast<const TRpText*>(grid->Column(i));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->Alignment, erwartet[i - 1]);
    }
}

TEST_F(Dokumente, OrderListSumsPerMaterialAndGroup)
{
    // Without a ":" the name of "KVH 60x120" gives no cross-section.
    pdfIni(QStringLiteral("[AuftragsListe1]\n0=Nr:60\n1=Menge:60\n3=:400\n-3=lfm:200:R:2\n-4=m³:200:R:3\n"));
    // By the expected lines, KVH Fichte 10,00 + KVH 60x120 17,40 + BSH 7,00 give the SUMME of
    // 34,40. The volume total 0,072 + 0,140 = 0,212 has nothing from KVH 60x120, which has no
    // cross-section.
    ASSERT_TRUE(AuftragslisteDrucken(0, QStringLiteral("$")));
    const QString text = geprueft(PDF_Form().Dateiname());
    // The remark "Sparren" is not in the columns this layout lists, so no line holds it.
    EXPECT_EQ(zeileMit(text, QStringLiteral("Sparren")), QString());
    EXPECT_EQ(zeileMit(text, QStringLiteral("1 2 KVH Fichte")), QStringLiteral("1 2 KVH Fichte NSi 6/12 cm 10,00 0,072"));
    EXPECT_EQ(zeileMit(text, QStringLiteral("KVH 60x120 17")), QStringLiteral("KVH 60x120 17,40"));
    EXPECT_EQ(zeileMit(text, QStringLiteral("BSH Fichte GL24h 10/20 cm 7")),
              QStringLiteral("BSH Fichte GL24h 10/20 cm 7,00 0,140"));
    // The group line "KVH" adds its two materials: 10,00 + 17,40 = 27,40 m and only 0,072 m³.
    EXPECT_EQ(zeileMit(text, QStringLiteral("KVH 27")), QStringLiteral("KVH 27,40 0,072"));
    EXPECT_EQ(zeileMit(text, QStringLiteral("SUMME")), QStringLiteral("SUMME 34,40 0,212")) << text.toStdString();
    // Counts places where two runs of 15 equal signs are separated only by whitespace. Exactly
    // three such rules are expected in this list.
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("={15}\\s+={15}"))), 3);
}

TEST_F(Dokumente, OrderListAddressAndPathPlaces)
{
    // Each case gives an ini section, how often the order's file path must appear in the text, and
    // whether the customer's address is printed.
    const struct {
        const char* abschnitt;
        int pfade;
        bool adresse;
    } faelle[] = {
        {"", 1, true},
        {"[AuftragsListe1]\nDateiname=U\n", 1, true},
        {"[AuftragsListe1]\nDateiname=ou\nAdresse=n\n", 2, false},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.abschnitt);
        // Each case replaces the section, so no setting of the case before it carries over.
        pdfIni(QString::fromUtf8(f.abschnitt));
        ASSERT_TRUE(AuftragslisteDrucken(0, QStringLiteral("$")));
        const QString text = layoutText(PDF_Form().Dateiname());
        EXPECT_EQ(text.count(QStringLiteral("Auftrag7.KVH")), f.pfade);
        EXPECT_EQ(text.contains(QStringLiteral("Industriestraße 17")), f.adresse);
    }
}

TEST(SummenEintraege, KeyedByKindAndExactName)
{
    std::vector<TSummenEintrag> summen;
    GruppeAddieren(summen, QStringLiteral("KVH"), false, 2, 0.5);
    GruppeAddieren(summen, QStringLiteral("KVH"), true, 3, 0.25);
    GruppeAddieren(summen, QStringLiteral("kvh"), true, 1, 1);
    GruppeAddieren(summen, QStringLiteral("KVH"), true, 4, 0.5);
    GruppeAddieren(summen, QStringLiteral("KVH"), false, 1, 0.25);
    ASSERT_EQ(summen.size(), 3u);
    EXPECT_FALSE(summen[0].Gruppe);
    EXPECT_DOUBLE_EQ(summen[0].Laenge, 3);
    EXPECT_DOUBLE_EQ(summen[0].Volumen, 0.75);
    EXPECT_TRUE(summen[1].Gruppe);
    EXPECT_DOUBLE_EQ(summen[1].Laenge, 7);
    EXPECT_DOUBLE_EQ(summen[1].Volumen, 0.75);
    EXPECT_EQ(summen[2].Name, QStringLiteral("kvh"));
}

TEST_F(Dokumente, OrderListMaterialNamedLikeAGroupKeepsBothSums)
{
    // Gives BSH1020 the value 'BSH' in Sonstiges1, so a group name and a material line print the
    // same text "BSH".
    sql(QStringLiteral("UPDATE \"KVHBSH\" SET \"Sonstiges1\" = 'BSH' WHERE \"KVHSUCHBEGRIFF\" = 'BSH1020'"));
    // Refresh makes the cached material table read the changed row before printing.
    DataModule1().Material.Refresh();
    pdfIni(QStringLiteral("[AuftragsListe1]\n0=Nr:60\n1=Menge:60\n3=:400\n-3=lfm:200:R:2\n-4=m³:200:R:3\n"));
    ASSERT_TRUE(AuftragslisteDrucken(0, QStringLiteral("$")));
    const QString text = geprueft(PDF_Form().Dateiname());
    // Two separate lines "BSH 7,00 0,140" are expected, because the group sum and the material sum
    // stay apart. The SUMME stays 34,40, so nothing is counted twice.
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("\\n\\s*BSH\\s+7,00\\s+0,140\\s*\\n"))), 2)
        << text.toStdString();
    EXPECT_EQ(zeileMit(text, QStringLiteral("SUMME")), QStringLiteral("SUMME 34,40 0,212")) << text.toStdString();
}

// ---------------------------------------------------------------------------
// Every column whole: the longest material names of the demo data in a
// 300-row order.

class LangeZeilen : public DokumentFixture {
protected:
    void SetUp() override
    {
        DokumentFixture::SetUp();
        // Stops when the base fixture has already failed fatally, since the order below would be
        // built on a broken state.
        if (HasFatalFailure())
            return;
        // The rows cycle through these five materials by i % 5, and quantities run from 1 to 9 by
        // 1 + i % 9.
        static const char* const materialien[] = {"KVH0612", "LÄRCHE1212", "BSH2040", "KVH 60x120", "BSH1020"};
        // The order text follows the reader's format: CRLF lines, a header, "Daten:" rows
        // separated by |, then "Optimierung:" plans, then "Einstellungen:".
        QString text = QStringLiteral("KVH-Liste Ver 1.0:\r\nKunde=KREUZER\r\nHinweis=Lang\r\nVerbucht=N\r\n"
                                      "Import=\r\nDaten:\r\n");
        for (int i = 1; i <= 300; ++i)
            text += QStringLiteral("%1|12,345|%2|Zeile %3|K%3|gerade|1.234,56 €||\r\n")
                        .arg(1 + i % 9)
                        .arg(QString::fromUtf8(materialien[i % 5]))
                        .arg(i);
        text += QStringLiteral("Optimierung:\r\n"
                               "2|LÄRCHE1212|0|13000|10|10|4|LÄR1212-13|Halle 1\r\n1:12345|0:635|\r\n"
                               "1|BSH2040|0|18000|10|10|4|BSH2040-18|Halle 2\r\n2:12345|0:5635|\r\n"
                               "Einstellungen:\r\n");
        // A fresh document replaces the fixture's order, so only the 300 rows and 2 plans parsed
        // here are present, which the two ASSERTs confirm.
        Globals().Auftrag = std::make_shared<TAuftragDokument>();
        Globals().Auftrag->TextZuAuftrag(text);
        ASSERT_EQ(auftragzeilen::Anzahl(), 300);
        ASSERT_EQ(Globals().OptimierungsErgebnisse.size(), 2u);
    }
};

TEST_F(LangeZeilen, OrderListShowsEveryColumnsHeadingAndValue)
{
    ASSERT_TRUE(AuftragslisteDrucken(0, QStringLiteral("$")));
    const QString text = geprueft(PDF_Form().Dateiname());
    const TMyGridModel& grid = Globals().Auftrag->Grid();
    // Every column heading of the grid must appear somewhere in the printed text.
    for (int d = 1; d <= grid.Cols(); ++d)
        enthaelt(text, {grid.Col(d).Heading.simplified().toUtf8().constData()});
    for (const int r : {1, 2, 3, 299, 300}) {
        SCOPED_TRACE(r);
        // The trailing blank keeps "Zeile 3 " from matching "Zeile 30" or "Zeile 300".
        const QString zeile = zeileMit(text, QStringLiteral("Zeile %1 ").arg(r));
        ASSERT_FALSE(zeile.isEmpty());
        for (int d = 1; d <= grid.Cols(); ++d) {
            QString wert = auftragzeilen::Text(d, auftragzeilen::DatenZeile(r));
            // The material cell is checked in the name the document prints, after
            // MaterialAnzeigeName has been applied, not as the key stored in the grid.
            if (d == spMaterial)
                PDF_Form().MaterialAnzeigeName(wert);
            EXPECT_TRUE(zeile.contains(wert.simplified())) << d << ": " << wert.toStdString() << " in "
                                                           << zeile.toStdString();
        }
    }
    enthaelt(text, {"Lärche sibirisch 12/12 cm", "BSH Fichte GL24h 20/40 cm", "1.234,56 €"});
}

TEST_F(LangeZeilen, CutListAndQuantityListShowNamesAndHeadingsWhole)
{
    // Each case pairs a document with its print call and the parts it must show whole. The lambdas
    // capture nothing, so they convert to the plain function pointer, and Schnittplan gets its
    // third argument false there.
    const struct {
        const char* name;
        bool (*drucken)(int, const QString&);
        std::vector<const char*> teile;
    } faelle[] = {
        {"Schnittliste", [](int m, const QString& k) { return SchnittlisteDrucken(m, k); },
         {"Material", "Anz * Länge", "A_Schnitt", "ZuschnittsListe", "Lärche sibirisch 12/12 cm 2 * 13,000 10 _ 4,0",
          "BSH Fichte GL24h 20/40 cm 1 * 18,000"}},
        {"Mengenliste", [](int m, const QString& k) { return MengenlisteDrucken(m, k); },
         {"Material Artikelnummer lfm Anzahl Lager Dispo", "Lärche sibirisch 12/12 cm 13,00 m LÄR1212-13",
          "BSH Fichte GL24h 20/40 cm 18,00 m BSH2040-18"}},
        {"Schnittplan", [](int m, const QString& k) { return SchnittplaeneDrucken(m, k, false); },
         {"Lärche sibirisch 12/12 cm", "BSH Fichte GL24h 20/40 cm"}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(f.drucken(0, QStringLiteral("$")));
        const QString text = geprueft(PDF_Form().Dateiname());
        for (const char* teil : f.teile)
            EXPECT_TRUE(text.simplified().contains(QString::fromUtf8(teil))) << teil << "\n" << text.toStdString();
    }
}

// ---------------------------------------------------------------------------
// Cutting plans and cut list

TEST_F(Dokumente, CuttingPlansShowFiguresAndColourByMaterial)
{
    // The third argument false prints in colour. The same call with true is checked further down
    // to have no colour fills.
    ASSERT_TRUE(SchnittplaeneDrucken(0, QStringLiteral("$"), false));
    const QString datei = PDF_Form().Dateiname();
    // The file name is the order's name followed by the document's suffix.
    EXPECT_EQ(QFileInfo(datei).fileName(), QStringLiteral("Auftrag7_Schnittplan.PDF"));
    const QString text = geprueft(datei);
    enthaelt(text, {"Schnittplan", "KVH Fichte NSi 6/12 cm", "1x 13,000 m", "20,0 | 0,0 | 76,9 %", "R012 KVH 60x120",
                    "2x 7,100 m", "BSH Fichte GL24h 10/20 cm", "Dachstuhl Süd"});
    // Printing the plans leaves the longest bar of the order, 13000, in MaxStangenlaenge.
    EXPECT_DOUBLE_EQ(Globals().MaxStangenlaenge, 13000);
    const QString inhalt = rptest::UncompressedPdf(datei);
    // The patterns match the PDF operator "rg", which sets an RGB fill colour: a light green of
    // 0.94 1 0.94 and a light yellow of 1 1 0.94.
    const QRegularExpression gruen(QStringLiteral("0\\.94\\d* 1 0\\.94\\d* rg"));
    const QRegularExpression gelb(QStringLiteral("\\b1 1 0\\.94\\d* rg"));
    EXPECT_TRUE(inhalt.contains(gruen));
    EXPECT_TRUE(inhalt.contains(gelb));
    // Four plans, four drawings.
    EXPECT_EQ(inhalt.count(QStringLiteral("/Subtype /Image")), 4);

    ASSERT_TRUE(SchnittplaeneDrucken(0, QStringLiteral("$"), true));
    const QString schwarzWeiss = rptest::UncompressedPdf(PDF_Form().Dateiname());
    EXPECT_FALSE(schwarzWeiss.contains(gruen));
    EXPECT_FALSE(schwarzWeiss.contains(gelb));
}

TEST_F(Dokumente, CuttingPlanFooterAndMissingPlans)
{
    // With Dateiname=u, the order's file path must appear in the printed text.
    pdfIni(QStringLiteral("[Schnittplan]\nDateiname=u\n"));
    ASSERT_TRUE(SchnittplaeneDrucken(0, QStringLiteral("$"), false));
    EXPECT_TRUE(layoutText(PDF_Form().Dateiname()).contains(QStringLiteral("Auftrag7.KVH")));
    // Without plans, printing fails and leaves the message, rather than writing an empty plan.
    Globals().OptimierungsErgebnisse.clear();
    EXPECT_FALSE(SchnittplaeneDrucken(0, QStringLiteral("$"), false));
    EXPECT_TRUE(meldungen().contains(QStringLiteral("Der Auftrag wurde noch nicht optimiert!")));
}

TEST_F(Dokumente, CutListMergesPiecesAndSortsByMaterialAndLength)
{
    // ZuschnitteText gathers equal pieces of a plan into "count*length". Plan 1 gives two pieces
    // of 2.500,0 from row 3, then 1.200,0 from row 5, then the [R] entry. A plan number with no
    // plan gives an empty text.
    EXPECT_EQ(ZuschnitteText(1), QStringLiteral("[3]2*2.500,0  [5]1.200,0  [R]850,0"));
    EXPECT_EQ(ZuschnitteText(2), QStringLiteral("[2]2*2.500,0"));
    EXPECT_EQ(ZuschnitteText(9), QString());
    ASSERT_TRUE(SchnittlisteDrucken(0, QStringLiteral("$")));
    const QString text = geprueft(PDF_Form().Dateiname());
    enthaelt(text, {"Schnittliste", "Anz * Länge", "A_Schnitt", "R12:KVH 60x120", "2 * 7,100", "1 * 13,000", "10 _ 4,0",
                    "[3]2*2.500,0 [5]1.200,0 [R]850,0"});
    // The positions of the four texts check the printed order: BSH first, then the short KVH
    // 60x120 plan, then remnant R12, then KVH Fichte.
    const qsizetype bsh = text.indexOf(QStringLiteral("BSH Fichte"));
    const qsizetype kurz = text.indexOf(QStringLiteral("[2]2*2.500,0"));
    const qsizetype rest = text.indexOf(QStringLiteral("R12:KVH 60x120"));
    const qsizetype kvh = text.indexOf(QStringLiteral("KVH Fichte"));
    EXPECT_TRUE(bsh < kurz && kurz < rest && rest < kvh) << text.toStdString();
}

TEST_F(Dokumente, CutListColumnsFollowTheColumnLines)
{
    // QUER prints landscape, so the page size checked is 842 x 596. The keys 0, 4, 1 print as "Nr
    // Teile Stoff", in the order the section lists them, not in numeric order.
    pdfIni(QStringLiteral("[Schnittliste]\nFormat=QUER\nGitter=Rahmen\n0=Nr:60\n4=Teile:700\n1=Stoff:300\n"));
    ASSERT_TRUE(SchnittlisteDrucken(0, QStringLiteral("$")));
    const QString text = geprueft(PDF_Form().Dateiname(), QStringLiteral("842 x 596"));
    EXPECT_EQ(zeileMit(text, QStringLiteral("Stoff")), QStringLiteral("Nr Teile Stoff"));
    EXPECT_EQ(zeileMit(text, QStringLiteral("R12:")),
              QStringLiteral("3 [3]2*2.500,0 [5]1.200,0 [R]850,0 R12:KVH 60x120"));
    // A_Schnitt is a column the section does not list, so it does not print.
    EXPECT_FALSE(text.contains(QStringLiteral("A_Schnitt")));
}

TEST_F(Dokumente, CutListOfAnUnplannedOrderHasOnlyItsHeadings)
{
    // With no plans, the list still prints, with its headings and no material rows.
    Globals().OptimierungsErgebnisse.clear();
    ASSERT_TRUE(SchnittlisteDrucken(0, QStringLiteral("$")));
    const QString text = geprueft(PDF_Form().Dateiname());
    enthaelt(text, {"Material", "ZuschnittsListe"});
    EXPECT_FALSE(text.contains(QStringLiteral("KVH")));
}

// ---------------------------------------------------------------------------
// Statistics

TEST_F(Dokumente, StatisticsPerMaterialAndOrigin)
{
    // The statistics are rebuilt from the current plans and order before they are read.
    MaterialStatistikBerechnen();
    const TMaterialStatistiken& s = MaterialStatistiken();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[1].Material, QStringLiteral("KVH 60x120"));
    // By the quantity list, 19200 for KVH 60x120 is the 14,200 m of two remnant bars plus one bar
    // of 5,000 m. The 17400 of pieces matches the 17,40 of the order list.
    EXPECT_DOUBLE_EQ(s[1].MaterialLaenge, 19200);
    EXPECT_DOUBLE_EQ(s[1].TeileLaenge, 17400);
    EXPECT_DOUBLE_EQ(s[1].RestLaenge, 1700);
    EXPECT_EQ(s[1].Laengen.size(), 2u);
    EXPECT_EQ(s[1].Laengen[0].RestID, 12);
    EXPECT_TRUE(s[3].Festpreis);
    EXPECT_EQ(s[3].Material, QStringLiteral("BSH1020"));
    EXPECT_DOUBLE_EQ(s[3].TeileLaenge, 4000);

    ASSERT_TRUE(StatistikDrucken(0, QStringLiteral("$")));
    const QString text = geprueft(PDF_Form().Dateiname());
    // Traced: 13 m of 6×12 cm is 0,0936, printed 0,094 m³. The 10 m ordered give 0,072 m³, and
    // 10/13 gives 76,9 %.
    EXPECT_EQ(zeileMit(text, QStringLiteral("KVH Fichte")), QStringLiteral("KVH Fichte NSi 6/12 cm 1 0,094 0,072 2 76,9 %"));
    EXPECT_EQ(zeileMit(text, QStringLiteral("KVH 60x120")), QStringLiteral("KVH 60x120 3 ???? ???? 8 90,6 %"));
    EXPECT_TRUE(text.simplified().contains(QStringLiteral("2 0,080 0,080 2 100,0 %"))) << text.toStdString();
    // The last totals line gives 0,414 m³ of material and 0,212 m³ ordered.
    EXPECT_EQ(zeileMit(text, QStringLiteral("0,414")), QStringLiteral("0,414 0,212 13"));
}

// Fixed-price rows follow the order the grid shows, in the statistics and
// in the calculation, as the rows of every other document do.
TEST_F(Dokumente, FixedPriceRowsFollowTheShownOrder)
{
    TMyGridModel& grid = Globals().Auftrag->Grid();
    grid.SetCellText(spFestpreis, 2, QStringLiteral("250,00 €"));
    // Moves stored row 6 to display place 1, so the order the grid shows differs from the order
    // the rows are stored in.
    grid.MoveRowToDisplay(6, 1);
    ASSERT_EQ(Globals().OptimierungsErgebnisse.size(), 4u);
    MaterialStatistikBerechnen();
    QStringList festpreis;
    for (const TMaterialStatistik& e : MaterialStatistiken())
        if (e.Festpreis)
            festpreis << e.Material;
    // The fixed-price entries come in the order the grid now shows them.
    EXPECT_EQ(festpreis, (QStringList{"BSH1020", "KVH 60x120"}));

    ASSERT_TRUE(KalkulationDrucken(0, QStringLiteral("$"), QString(), DokumentVorgabenAusEinstellungen()));
    QStringList zeilen;
    for (const QString& zeile : geprueft(PDF_Form().Dateiname()).split(u'\n'))
        if (zeile.contains(QStringLiteral("(FP) ")))
            zeilen << zeile.simplified();
    // Both the statistics and the calculation keep that order for their "(FP)" rows.
    EXPECT_EQ(zeilen, (QStringList{"BSH Fichte GL24h 10/20 cm 4,0 m 4,0 m 0,080 m³ (FP) 300,00 € 24,00 €",
                                   "KVH 60x120 5,0 m 5,0 m (FP) 250,00 €"}));
}

TEST_F(Dokumente, StatisticsLengthElementsKeepTheFirstRemnant)
{
    // The fifth argument of plan sets the RestID of a length element. KVH0612 and kvh0612 land in
    // one entry with one length element, and that element keeps the RestID of the plan listed
    // first.
    plaeneSetzen({plan(QStringLiteral("KVH0612"), 1, 5000, {{1, 0, 5000}}, 5),
                  plan(QStringLiteral("kvh0612"), 1, 5000, {{1, 0, 5000}})});
    MaterialStatistikBerechnen();
    // The plans' entry, then the one of the fixed-price row.
    ASSERT_EQ(MaterialStatistiken().size(), 2u);
    ASSERT_EQ(MaterialStatistiken()[0].Laengen.size(), 1u);
    EXPECT_EQ(MaterialStatistiken()[0].Laengen[0].RestID, 5);
    // Swapped order: the first plan now has no remnant, so RestID stays 0 even though the second
    // plan has 5.
    plaeneSetzen({plan(QStringLiteral("KVH0612"), 1, 5000, {{1, 0, 5000}}),
                  plan(QStringLiteral("KVH0612"), 1, 5000, {{1, 0, 5000}}, 5)});
    MaterialStatistikBerechnen();
    EXPECT_EQ(MaterialStatistiken()[0].Laengen[0].RestID, 0);
}

TEST_F(Dokumente, StatisticsWithoutCrossSectionPrintQuestionMarks)
{
    sql(QStringLiteral("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\") VALUES ('Brett')"));
    DataModule1().Material.Refresh();
    plaeneSetzen({plan(QStringLiteral("Brett"), 2, 4000, {{1, 0, 3000}})});
    pdfIni(QStringLiteral("[Statistik]\n1=Material:300\n3=m³:100\n7=L-A:100\n8=L-A %:100\n"));
    ASSERT_TRUE(StatistikDrucken(0, QStringLiteral("$")));
    const QString text = geprueft(PDF_Form().Dateiname());
    EXPECT_EQ(zeileMit(text, QStringLiteral("Brett")), QStringLiteral("Brett ???? ???? 25,0 %"));
}

TEST_F(Dokumente, KalkulationsMengeFollowsTheOption)
{
    const struct {
        int art;
        double soll;
    } faelle[] = {{0, 10000}, {1, 10500}, {2, 12000}, {-1, 0}};
    for (const auto& f : faelle) {
        // The mode is read from the order's options, so it is set on Globals().Auftrag before each
        // call.
        Globals().Auftrag->Opt.Mengenberechnung = f.art;
        EXPECT_DOUBLE_EQ(KalkulationsMenge(12000, 10000, 1500), f.soll) << f.art;
    }
}

// ---------------------------------------------------------------------------
// Quantity list

TEST_F(Dokumente, QuantityListRowsStockAndTotals)
{
    ASSERT_TRUE(MengenlisteDrucken(0, QStringLiteral("$")));
    const QString text = geprueft(PDF_Form().Dateiname());
    EXPECT_EQ(zeileMit(text, QStringLiteral("13,00 m")),
              QStringLiteral("KVH Fichte NSi 6/12 cm 13,00 m KVH0612-13 13,000 m 1 1"));
    // Two remnant bars R012 of 7,10 m give 14,200 m.
    EXPECT_EQ(zeileMit(text, QStringLiteral("R012")), QStringLiteral("R012 KVH 60x120 7,10 m REST 012 14,200 m 2"));
    EXPECT_EQ(zeileMit(text, QStringLiteral("KVH 60x120 5,00 m")), QStringLiteral("KVH 60x120 5,00 m 5,000 m 1 1"));
    EXPECT_EQ(zeileMit(text, QStringLiteral("---------------------")),
              QStringLiteral("KVH 60x120 --------------------- 19,200 m"));
    EXPECT_EQ(zeileMit(text, QStringLiteral("12,00 m")),
              QStringLiteral("BSH Fichte GL24h 10/20 cm 12,00 m BSH1020-12 12,000 m 1 20"));
    // Two pieces of 2,00 m give 4,000 m.
    EXPECT_EQ(zeileMit(text, QStringLiteral("cm 2,00 m")), QStringLiteral("BSH Fichte GL24h 10/20 cm 2,00 m 4,000 m 2 2"));
    // The grand total gives the ordered volume, 0,212 m³, beside the volume of material taken from
    // stock, 0,414 m³.
    EXPECT_EQ(zeileMit(text, QStringLiteral("GESAMTSUMME")),
              QStringLiteral("GESAMTSUMME: Auftrag: 0,212 m³ Lager: 0,414 m³")) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Gewicht")));
}

TEST_F(Dokumente, HeadPictureBeyondTheBoundFailsTheDocument)
{
    // A device never ends; a missing picture is left out silently as before.
    const struct {
        const char* abschnitt;
        bool (*drucken)(int, const QString&);
    } faelle[] = {
        {"[Mengenliste]\nKopf=/dev/zero\n", [](int m, const QString& k) { return MengenlisteDrucken(m, k); }},
        {"[Schnittplan]\nFuß=/dev/zero\n", [](int m, const QString& k) { return SchnittplaeneDrucken(m, k, false); }},
        {"[Preisliste]\nKopf=/dev/zero\n",
         [](int m, const QString& k) {
             return KalkulationDrucken(m, k, QStringLiteral("VK"), DokumentVorgabenAusEinstellungen());
         }},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.abschnitt);
        pdfIni(QString::fromUtf8(f.abschnitt));
        EXPECT_FALSE(f.drucken(0, QStringLiteral("$")));
        // Each of the three documents must fail with the size message naming the file, rather than
        // read the endless device.
        EXPECT_TRUE(meldungen().join(QLatin1Char('\n')).contains(QStringLiteral("/dev/zero ist größer als 64 MB")))
            << meldungen().join(QLatin1Char('\n')).toStdString();
    }
    // A picture file that does not exist leaves the print successful.
    pdfIni(QStringLiteral("[Mengenliste]\nKopf=fehlt.jpg\n"));
    EXPECT_TRUE(MengenlisteDrucken(0, QStringLiteral("$")));
}

TEST_F(Dokumente, QuantityListWeightPlaceAndNoGroupSums)
{
    // GruppenSumme=n drops the dashed group lines, and keys 7 and 8 add the weight and place
    // columns.
    pdfIni(QStringLiteral("[Mengenliste]\nGruppenSumme=n\n1=Material:300\n7=Gewicht:120:R\n8=Ort:150\n"));
    ASSERT_TRUE(MengenlisteDrucken(0, QStringLiteral("$")));
    const QString text = geprueft(PDF_Form().Dateiname());
    EXPECT_EQ(zeileMit(text, QStringLiteral("13,00 m")), QStringLiteral("KVH Fichte NSi 6/12 cm 13,00 m 44,0 kg Halle 1"));
    EXPECT_EQ(zeileMit(text, QStringLiteral("R012")), QStringLiteral("R012 KVH 60x120 7,10 m Regal R9"));
    EXPECT_FALSE(text.contains(QStringLiteral("-----")));
}

TEST_F(Dokumente, QuantityListDispoIsWhatStockLacks)
{
    // Each case gives pieces needed, stock of 5 m bars, whether stock is booked, and the expected
    // row. 35,000 m is 7 × 5 m.
    const struct {
        int noetig;
        int bestand;
        bool gebucht;
        const char* soll;
    } faelle[] = {
        {7, 5, false, "KVH Fichte NSi 6/12 cm 5,00 m KVH0612-05 35,000 m 7 5 2"},
        {5, 7, false, "KVH Fichte NSi 6/12 cm 5,00 m KVH0612-05 25,000 m 5 7"},
        {7, 5, true, "KVH Fichte NSi 6/12 cm 5,00 m KVH0612-05 35,000 m 7"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.soll);
        // The stock value is bound as a parameter of the statement.
        sql(QStringLiteral("UPDATE \"Laengen\" SET \"Bestand\" = ? WHERE \"KVHSUCHBEGRIFF\" = 'KVH0612' AND \"Laenge\" = 5"),
            {f.bestand});
        plaeneSetzen({plan(QStringLiteral("KVH0612"), f.noetig, 5000, {{1, 0, 5000}})});
        Globals().Auftrag->BestandGebucht = f.gebucht;
        ASSERT_TRUE(MengenlisteDrucken(0, QStringLiteral("$")));
        EXPECT_EQ(zeileMit(layoutText(PDF_Form().Dateiname()), QStringLiteral("5,00 m")), QString::fromUtf8(f.soll));
    }
}

TEST_F(Dokumente, StockCacheReadsTheLengthTableBound)
{
    // A quote in the name is data, not part of the statement.
    plaeneSetzen({plan(QStringLiteral("KVH0612"), 1, 8000, {}), plan(QStringLiteral("X\" OR \"1\"=\"1"), 1, 8000, {})});
    // The cache is built from the materials and lengths of the current plans.
    LagerCacheAufbauen();
    int bestand = -1;
    // A hit gives 0 and the stock, here 12. A material of the plans that has no row in the length
    // table gives 1 and stock 0.
    EXPECT_EQ(LagerCacheSuchen(QStringLiteral("KVH0612"), 8000, bestand), 0);
    EXPECT_EQ(bestand, 12);
    EXPECT_EQ(LagerCacheSuchen(QStringLiteral("X\" OR \"1\"=\"1"), 8000, bestand), 1);
    EXPECT_EQ(bestand, 0);
    bestand = -1;
    // A name of a different case is not found: the result is -1 and bestand keeps its value.
    EXPECT_EQ(LagerCacheSuchen(QStringLiteral("kvh0612"), 8000, bestand), -1);
    EXPECT_EQ(bestand, -1);
}

// What a case leaves in the documents' state must not reach the next case:
// stock figures of another order, a label selection that hides materials,
// collected PDF files, the last document's file, another case's log file
// or error text. The reset before each case puts all of it back.
TEST_F(Dokumente, GlobalResetLeavesNothingForTheNextCase)
{
    // The first plan's material and bar length serve as a key that the stock cache finds once it
    // is built and misses after the reset.
    const TMaterialDaten& daten = Globals().OptimierungsErgebnisse.front().Daten;
    const QString material = daten.Material;
    const double stange = daten.Stangenlaenge;
    const QString log = home() + QStringLiteral("/Lauf.log");
    struct Zustand {
        const char* name;
        std::function<void()> setzen;
        std::function<bool()> amStart;
    };
    // Each state has a setter and a check that holds only in the start state. The lambdas capture
    // material, stange and log by reference, and these locals outlive the vector.
    const std::vector<Zustand> zustaende = {
        {"Lagerbestand", [] { LagerCacheAufbauen(); },
         [&] {
             int bestand = 0;
             return LagerCacheSuchen(material, stange, bestand) == -1;
         }},
        {"Materialauswahl", [] { MaterialAuswahlListe() = {QStringLiteral("KVH0612")}; },
         [] { return MaterialAuswahlListe().isEmpty(); }},
        {"Materialstatistik", [] { MaterialStatistikBerechnen(); }, [] { return MaterialStatistiken().empty(); }},
        {"PDF-Ausgabe",
         [] {
             PDFAusgabe().Zuruecksetzen(true);
             PDFAusgabe().PDFDateiListe << QStringLiteral("A.PDF");
         },
         [] { return !PDFAusgabe().PDFSammeln && PDFAusgabe().PDFDateiListe.isEmpty(); }},
        {"PDF-Formular", [] { ASSERT_TRUE(MengenlisteDrucken(0, QStringLiteral("$"))); },
         [] { return PDF_Form().Dateiname().isEmpty(); }},
        {"Protokoll", [&] { OpenLogFile(log, false, false); }, [] { return !LogFileIsOpen(); }},
        {"Letzter Fehler", [&] { SaveStringToFile(home() + QStringLiteral("/fehlt/x.txt"), QStringLiteral("x")); },
         [] { return GetLastErrorText().isEmpty(); }},
    };
    // The first pass proves that each setter really leaves its start state, so the check after the
    // reset is not true by default.
    for (const Zustand& z : zustaende) {
        SCOPED_TRACE(z.name);
        z.setzen();
        EXPECT_FALSE(z.amStart());
    }
    // A single reset must bring every state back before the second pass.
    platform::resetGlobalState();
    for (const Zustand& z : zustaende) {
        SCOPED_TRACE(z.name);
        EXPECT_TRUE(z.amStart());
    }
}

// ---------------------------------------------------------------------------
// Price calculations

class Kalkulation : public DokumentFixture {
protected:
    void SetUp() override
    {
        DokumentFixture::SetUp();
        // The cutting costs and VAT of the settings are saved, then set to 0, so the prices in
        // these cases carry neither. TearDown puts the saved values back.
        m_kosten = Einstellungen().Zuschnittskosten();
        m_mwst = Einstellungen().Text(QStringLiteral("MWST"));
        Einstellungen().SetWert(QStringLiteral("Zuschnittskosten"), 0);
        Einstellungen().SetWert(QStringLiteral("MWST"), 0);
        Globals().Auftrag->Opt.ZuschnittskostenTyp = 0;
        // KVH0612 is set to a price of 300 with a cutting time of 0.4 s.
        preis(300);
    }
    void TearDown() override
    {
        Einstellungen().SetWert(QStringLiteral("Zuschnittskosten"), m_kosten);
        Einstellungen().SetText(QStringLiteral("MWST"), m_mwst);
        DokumentFixture::TearDown();
    }
    // Sets the price and the cutting time of KVH0612 in the database and refreshes the material
    // table, so the next print reads them.
    void preis(double p, double sekunden = 0.4)
    {
        sql(QStringLiteral("UPDATE \"KVHBSH\" SET \"Preis\" = ?, \"SchnittkostenZeit gerade\" = ? "
                           "WHERE \"KVHSUCHBEGRIFF\" = 'KVH0612'"),
            {p, sekunden});
        DataModule1().Material.Refresh();
    }
    double m_kosten = 0;
    QString m_mwst;
};

TEST_F(Kalkulation, RowsPriceTheOrderedLengthWithTheMarkup)
{
    ASSERT_TRUE(KalkulationDrucken(0, QStringLiteral("$"), QString(), DokumentVorgabenAusEinstellungen()));
    const QString datei = PDF_Form().Dateiname();
    EXPECT_EQ(QFileInfo(datei).fileName(), QStringLiteral("Auftrag7_Kalkulation.PDF"));
    const QString text = geprueft(datei);
    EXPECT_EQ(zeileMit(text, QStringLiteral("KVH Fichte")),
              QStringLiteral("KVH Fichte NSi 6/12 cm 13,0 m 1 13,0 m 10,0 m 0,072 m³ 76,9 % 330,00 € 23,76 €"));
    EXPECT_EQ(zeileMit(text, QStringLiteral("(FP)")),
              QStringLiteral("BSH Fichte GL24h 10/20 cm 4,0 m 4,0 m 0,080 m³ (FP) 300,00 € 24,00 €"));
    enthaelt(text, {"Kalkulationsliste", "SUMME", "Aufschlag 10 %", "Gesamtsumme"});
    EXPECT_FALSE(text.contains(QStringLiteral("Zuschnittskosten")));
    EXPECT_FALSE(text.contains(QStringLiteral("MWSt")));
}

TEST_F(Kalkulation, PricesRoundUpToWholeAmountsOnRequest)
{
    // 301.3 + 10 % is 331,43. With rounding on it prints 332,00, and 332 × 0,072 = 23,904 prints
    // 23,90 €.
    preis(301.3);
    pdfIni(QStringLiteral("[Kalkulation]\nPreisAufrunden=j\n1=Material:300\n11=Einzelpreis:150:R\n12=Gesamt:150:R\n"));
    ASSERT_TRUE(KalkulationDrucken(0, QStringLiteral("$"), QString(), DokumentVorgabenAusEinstellungen()));
    const QString datei = PDF_Form().Dateiname();
    const QString text = geprueft(datei);
    EXPECT_EQ(zeileMit(text, QStringLiteral("KVH Fichte")), QStringLiteral("KVH Fichte NSi 6/12 cm 13,0 m 332,00 € 23,90 €"));
    // The average price of the sum row is marked yellow.
    EXPECT_TRUE(rptest::UncompressedPdf(datei).contains(QRegularExpression(QStringLiteral("\\b1 1 0 rg"))));
    // Without PreisAufrunden the unrounded 331,43 € prints.
    pdfIni(QStringLiteral("[Kalkulation]\n1=Material:300\n11=Einzelpreis:150:R\n"));
    ASSERT_TRUE(KalkulationDrucken(0, QStringLiteral("$"), QString(), DokumentVorgabenAusEinstellungen()));
    EXPECT_EQ(zeileMit(layoutText(PDF_Form().Dateiname()), QStringLiteral("KVH Fichte")),
              QStringLiteral("KVH Fichte NSi 6/12 cm 13,0 m 331,43 €"));
}

TEST_F(Kalkulation, CuttingCostsByTime)
{
    // 60 s per cut. Ten bars of 13000, each with three pieces of 4000, give 30 cuts.
    preis(300, 60);
    plaeneSetzen({plan(QStringLiteral("KVH0612"), 10, 13000, {{1, 0, 4000}, {1, 0, 4000}, {1, 0, 4000}})});
    Globals().Auftrag->Opt.ZuschnittskostenTyp = 2;
    Einstellungen().SetWert(QStringLiteral("Zuschnittskosten"), 50);
    ASSERT_TRUE(KalkulationDrucken(0, QStringLiteral("$"), QStringLiteral("VK"), DokumentVorgabenAusEinstellungen()));
    const QString text = geprueft(PDF_Form().Dateiname());
    EXPECT_EQ(QFileInfo(PDF_Form().Dateiname()).fileName(), QStringLiteral("Auftrag7_KundenPreisliste_VK.PDF"));
    // 30 cuts of 60 s are 30 minutes, half an hour, and half of 50 gives 25,00 €.
    EXPECT_EQ(zeileMit(text, QStringLiteral("Teile")), QStringLiteral("Zuschnittskosten 32 Teile 30 Min 25,00 €"));
    EXPECT_DOUBLE_EQ(Zuschnittskosten(30, QStringLiteral("KVH0612"), Einstellungen().Zuschnittskosten()), 25);
}

// The price documents print with the values they are handed, not with
// what the settings hold meanwhile.
TEST_F(Kalkulation, ThePriceDocumentsTakeTheValuesTheyAreHanded)
{
    Einstellungen().SetWert(QStringLiteral("Zuschnittskosten"), 2);
    Einstellungen().SetWert(QStringLiteral("MWST"), 19);
    // The defaults are taken from the settings once and held in v.
    TDokumentVorgaben v = DokumentVorgabenAusEinstellungen();
    EXPECT_EQ(v.Zuschnittskosten, 2);
    EXPECT_EQ(v.MWSt, 19);
    EXPECT_EQ(v.MWStText, Einstellungen().Text(QStringLiteral("MWST")));

    preis(300, 60);
    plaeneSetzen({plan(QStringLiteral("KVH0612"), 10, 13000, {{1, 0, 4000}, {1, 0, 4000}, {1, 0, 4000}})});
    Globals().Auftrag->Opt.ZuschnittskostenTyp = 2;
    // Only the copy is changed to 50 while the settings keep 2. The 25,00 € shows the print used
    // the handed value.
    v.Zuschnittskosten = 50;
    ASSERT_TRUE(KalkulationDrucken(0, QStringLiteral("$"), QStringLiteral("VK"), v));
    const QString text = geprueft(PDF_Form().Dateiname());
    EXPECT_EQ(zeileMit(text, QStringLiteral("Teile")), QStringLiteral("Zuschnittskosten 32 Teile 30 Min 25,00 €"));
    EXPECT_DOUBLE_EQ(Zuschnittskosten(30, QStringLiteral("KVH0612"), 50), 25);
}

TEST_F(Kalkulation, CuttingCostsPerCutAndTheirMessages)
{
    Globals().Auftrag->Opt.ZuschnittskostenTyp = 1;
    // Per-cut costs, with the setting at 0: KVH0612 gives 3.6 for 3 cuts, and no message.
    EXPECT_DOUBLE_EQ(Zuschnittskosten(3, QStringLiteral("KVH0612"), Einstellungen().Zuschnittskosten()), 3.6);
    EXPECT_TRUE(meldungen().isEmpty());
    // A material with no cutting cost of its own gives 0 and the message "Keine Schnittkosten".
    EXPECT_DOUBLE_EQ(Zuschnittskosten(3, QStringLiteral("KVH 60x120"), Einstellungen().Zuschnittskosten()), 0);
    EXPECT_EQ(meldungen(), QStringList{QStringLiteral("Keine Schnittkosten für Material KVH 60x120")});
    Einstellungen().SetWert(QStringLiteral("Zuschnittskosten"), 2);
    // With the general setting at 2, 3 cuts give 6, and no second message is added.
    EXPECT_DOUBLE_EQ(Zuschnittskosten(3, QStringLiteral("KVH 60x120"), Einstellungen().Zuschnittskosten()), 6);
    EXPECT_EQ(meldungen().size(), 1);
}

TEST_F(Kalkulation, TheKindsEndDifferently)
{
    Globals().Auftrag->Opt.ZuschnittskostenTyp = 1;
    Einstellungen().SetWert(QStringLiteral("Zuschnittskosten"), 2);
    Einstellungen().SetWert(QStringLiteral("MWST"), 19);
    const struct {
        const char* art;
        bool aufschlag;
        bool schluss;
    } faelle[] = {{"", true, true}, {"VK", false, true}, {"OP", false, false}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.art);
        ASSERT_TRUE(
            KalkulationDrucken(0, QStringLiteral("$"), QString::fromUtf8(f.art), DokumentVorgabenAusEinstellungen()));
        const QString text = geprueft(PDF_Form().Dateiname());
        EXPECT_TRUE(text.contains(QStringLiteral("SUMME")));
        EXPECT_EQ(text.contains(QStringLiteral("Aufschlag")), f.aufschlag);
        EXPECT_EQ(text.contains(QStringLiteral("Zuschnittskosten 13 Teile")), f.schluss);
        EXPECT_EQ(text.contains(QStringLiteral("MWSt ")), f.schluss);
        EXPECT_EQ(text.contains(QStringLiteral("Gesamtsumme")), f.schluss);
        // Only a non-empty kind prints as KundenPreisliste.
        EXPECT_EQ(text.contains(QStringLiteral("KundenPreisliste")), QByteArray(f.art).size() > 0);
    }
}

// ---------------------------------------------------------------------------

// The window's order total adds the rows' volumes as they show them
// (rounded to 3 decimals). Every printed total of the order's volume is
// that same figure, also where the rounding of the rows makes a
// difference: three rows show 0,058 + 0,103 + 0,116 = 0,277 m³, their
// unrounded volumes add up to 0,276 m³; two rows of 1,900 m KVH0612 show
// 0,014 m³ each, 0,028 m³ in all, their pieces 0,02736 m³; four rows of
// 0,625 m show 0,005 m³ each, their pieces 0,018 m³.
TEST_F(Dokumente, PrintedTotalsAreTheWindowsTotal)
{
    const struct {
        const char* zeilen;
        TOptimierungsErgebnisse plaene;
        const char* fenster;
    } faelle[] = {
        {"2|4,004|KVH0612|||||\r\n2|4,010|KVH0816|||||\r\n2|4,016|KVH1212|||||\r\n",
         {plan(QStringLiteral("KVH0612"), 2, 6000, {{1, 0, 4004}}),
          plan(QStringLiteral("KVH0816"), 2, 6000, {{2, 0, 4010}}),
          plan(QStringLiteral("KVH1212"), 2, 6000, {{3, 0, 4016}})},
         "0,277"},
        {"1|1,900|KVH0612|||||\r\n1|1,900|KVH0612|||||\r\n",
         {plan(QStringLiteral("KVH0612"), 1, 4000, {{1, 0, 1900}, {2, 0, 1900}})},
         "0,028"},
        {"1|0,625|KVH0612|||||\r\n1|0,625|KVH0612|||||\r\n1|0,625|KVH0612|||||\r\n1|0,625|KVH0612|||||\r\n",
         {plan(QStringLiteral("KVH0612"), 1, 3000, {{1, 0, 625}, {2, 0, 625}, {3, 0, 625}, {4, 0, 625}})},
         "0,020"},
    };

    // The figure of a printed line: the n-th number of the line after the
    // line holding a text.
    const auto zahlNach = [](const QString& text, const QString& teil, int n) {
        const QStringList zeilen = text.split(u'\n');
        // i + 1 < size ensures a line follows. A match with only blank lines after it falls
        // through to the next match.
        for (qsizetype i = 0; i + 1 < zeilen.size(); ++i) {
            if (!zeilen[i].contains(teil))
                continue;
            for (qsizetype j = i + 1; j < zeilen.size(); ++j)
                if (!zeilen[j].simplified().isEmpty())
                    return zeilen[j].simplified().section(u' ', n, n);
        }
        return QString();
    };

    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fenster);
        // The layout is reset per case, since the later steps of a case set their own sections.
        pdfIni(QString());
        Globals().Auftrag = std::make_shared<TAuftragDokument>();
        QString auftragsText = QStringLiteral("KVH-Liste Ver 1.0:\r\nKunde=KREUZER\r\nHinweis=\r\nVerbucht=N\r\n"
                                              "Import=\r\nDaten:\r\n")
            + QString::fromUtf8(f.zeilen) + QStringLiteral("Optimierung:\r\nEinstellungen:\r\n");
        Globals().Auftrag->TextZuAuftrag(auftragsText);
        plaeneSetzen(f.plaene);
        // Mode 0 is set so the quantities follow the ordered lengths.
        Globals().Auftrag->Opt.Mengenberechnung = 0;
        // The rows' volumes and the total, as the window computes them.
        for (int r = 1; r <= Globals().Auftrag->Grid().Rows(); ++r)
            ZeileBerechnen(r);
        const QString summe = QString::fromUtf8(f.fenster);
        ASSERT_EQ(GesamtBerechnen(), summe + QStringLiteral(" m³"));

        ASSERT_TRUE(StatistikDrucken(0, QStringLiteral("$")));
        const QString statistik = geprueft(PDF_Form().Dateiname());
        // The statistics total stands after a rule of 21 dashes, as field 1 of the next line.
        EXPECT_EQ(zahlNach(statistik, QString(21, u'-'), 1), summe) << statistik.toStdString();

        ASSERT_TRUE(MengenlisteDrucken(0, QStringLiteral("$")));
        // In "GESAMTSUMME: Auftrag: 0,277 m³ …", field 2 is the order's volume.
        EXPECT_EQ(zeileMit(geprueft(PDF_Form().Dateiname()), QStringLiteral("GESAMTSUMME")).section(u' ', 2, 2),
                  summe);

        for (const QString& art : {QString(), QStringLiteral("VK"), QStringLiteral("OP")}) {
            SCOPED_TRACE(art.toStdString());
            ASSERT_TRUE(KalkulationDrucken(0, QStringLiteral("$"), art, DokumentVorgabenAusEinstellungen()));
            const QString text = geprueft(PDF_Form().Dateiname());
            // Field 5 of the SUMME line must be the window's total in all three kinds.
            EXPECT_EQ(zeileMit(text, QStringLiteral("SUMME")).section(u' ', 5, 5), summe) << text.toStdString();
        }
        // A layout with only material and the volume column makes the SUMME line "SUMME 0,277 m³"
        // and nothing more.
        pdfIni(QStringLiteral("[Kalkulation]\n1=Material:200\n6=Auftrag:100:R\n"));
        ASSERT_TRUE(KalkulationDrucken(0, QStringLiteral("$"), QString(), DokumentVorgabenAusEinstellungen()));
        EXPECT_EQ(zeileMit(geprueft(PDF_Form().Dateiname()), QStringLiteral("SUMME")),
                  QStringLiteral("SUMME ") + summe + QStringLiteral(" m³"));

        // The order list's volume column, with 3 decimals, must print the same total.
        pdfIni(QStringLiteral("[AuftragsListe1]\n0=Nr:40\n3=Material:300\n-4=m³:100:R:3\n"));
        ASSERT_TRUE(AuftragslisteDrucken(0, QStringLiteral("$")));
        const QString liste = geprueft(PDF_Form().Dateiname());
        EXPECT_EQ(zeileMit(liste, QStringLiteral("SUMME")), QStringLiteral("SUMME ") + summe) << liste.toStdString();
    }
}

// Names from the neighbouring countries print as typed on every document:
// the order's file name, the customer, the hint and a row's remark, each
// checked by an independent reader.
TEST_F(Dokumente, TextsOutsideWindows1252PrintAsTyped)
{
    TAuftragDokument& auftrag = *Globals().Auftrag;
    auftrag.Kunde = QStringLiteral("Dvořák");
    auftrag.Hinweis = QStringLiteral("Dach Łódź");
    auftrag.Grid().SetCellText(spBemerkung, 1, QStringLiteral("Żuraw ćwierć"));
    // The order's file name also holds characters outside Windows-1252, and it names every written
    // document.
    Globals().AuftragsDatei = home() + QStringLiteral("/Zamówienie Łódź.KVH");
    const QStringList dateien = AlleDokumenteSchreiben(DokumentVorgabenAusEinstellungen());
    // Eight documents are written, and each file name must begin with the order's name.
    ASSERT_EQ(dateien.size(), 8);
    for (const QString& d : dateien) {
        SCOPED_TRACE(d.toStdString());
        EXPECT_TRUE(QFileInfo(d).fileName().startsWith(QStringLiteral("Zamówienie Łódź_")));
        const QString text = geprueft(d);
        enthaelt(text, {"Dach Łódź"});
        // The customer and the order name are checked on every document but the customer price
        // lists. The remark is checked only on the order list.
        if (!d.contains(QStringLiteral("KundenPreisliste")))
            enthaelt(text, {"Dvořák", "Zamówienie Łódź"});
        if (d.contains(QStringLiteral("Auftragsliste")))
            enthaelt(text, {"Żuraw ćwierć"});
    }
}

TEST_F(Dokumente, AllDocumentsOfAnOrderWithoutAWindow)
{
    // AlleDokumenteSchreiben writes every document without a window, so the files are checked one
    // by one for structure.
    const QStringList dateien = AlleDokumenteSchreiben(DokumentVorgabenAusEinstellungen());
    QStringList namen;
    for (const QString& d : dateien) {
        namen << QFileInfo(d).fileName();
        EXPECT_TRUE(rptest::QpdfCheck(d)) << d.toStdString();
    }
    // Expected names and order: one file per document, and one customer price list each for VK and
    // OP.
    EXPECT_EQ(namen, (QStringList{"Auftrag7_Auftragsliste.PDF", "Auftrag7_Statistik.PDF", "Auftrag7_Schnittplan.PDF",
                                  "Auftrag7_Schnittliste.PDF", "Auftrag7_Mengenliste.PDF", "Auftrag7_Kalkulation.PDF",
                                  "Auftrag7_KundenPreisliste_VK.PDF", "Auftrag7_KundenPreisliste_OP.PDF"}));
    // Writing all documents must leave the fixture's m_aufrufe empty.
    EXPECT_TRUE(m_aufrufe->empty());
}

} // namespace
