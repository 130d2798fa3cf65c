/*
 * Checks the label sheet and its output. EtikettenErzeugen fills the global Etikettenbogen from
 * the current order, its optimization plans, Etikettenformat and the material choice, each cell
 * holding one label as bar-separated text. PlatzhalterWert and PlatzhalterErsetzen fill the
 * placeholders of the RTF label text, and EtikettenDrucken renders the sheet to a PDF, then shows
 * it or hands it to the stored print command. Each test sets the globals and hooks it needs,
 * usually building the order with auftrag(), before it calls in. It then reads the result from the
 * sheet, the messages, the shell calls the fixture records, or the PDF through external tools such
 * as pdfinfo and pdfimages.
 */
#include "documents/Etiketten.h"

#include "DokumentFixture.h"

#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "app/AuftragZeile.h"
#include "app/Globals.h"
#include "documents/EtikettFormat.h"
#include "documents/PDF_Formulare.h"
#include "platform/Registry.h"
#include "report/RpPage.h"
#include "report/RpReport.h"
#include "platform/Win1252.h"
#include "support/PdfTools.h"
#include "support/TestUtil.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>

#include <map>

namespace {

// Order rows "Menge|Länge|Material|Bemerkung|Kennung|Schnitt|Festpreis|".
void auftrag(const QStringList& zeilen)
{
    // A minimal order in the text form TextZuAuftrag parses: header keys, the rows after "Daten:",
    // and empty optimization and settings sections.
    QString text = QStringLiteral("KVH-Liste Ver 1.0:\r\nKunde=KREUZER\r\nHinweis=Dach\r\nVerbucht=N\r\nImport=\r\n"
                                  "Daten:\r\n");
    for (const QString& z : zeilen)
        text += z + QStringLiteral("\r\n");
    text += QStringLiteral("Optimierung:\r\nEinstellungen:\r\n");
    // A fresh document replaces the current order, and the plans are cleared so that none left
    // from an earlier order meet these rows.
    Globals().Auftrag = std::make_shared<TAuftragDokument>();
    Globals().Auftrag->TextZuAuftrag(text);
    Globals().OptimierungsErgebnisse.clear();
}


// One word of a PDF's text with its horizontal extent and top edge in points.
struct Wort {
    QString text;
    double links = 0;
    double rechts = 0;
    double oben = 0;
    int seite = 0;
};

// The words of a PDF with their place in points and their page, from 1.
std::vector<Wort> woerter(const QString& datei)
{
    std::vector<Wort> liste;
    for (const rptest::PdfWord& w : rptest::PdfWords(datei))
        liste.push_back({w.Text, w.Left, w.Right, w.Top, w.Page});
    return liste;
}

// 72 points per inch over 25.4 mm per inch, about 2.835 points per millimetre.
constexpr double kPunkteProMm = 72 / 25.4;

// The labels of the sheet as their running numbers, row by row, 0 for an
// empty place.
std::vector<std::vector<int>> nummern()
{
    const TEtikettenBogen& b = Etikettenbogen();
    std::vector<std::vector<int>> zeilen;
    // Rows and columns count from 1. Etikett() fails on empty places and on used places, whose
    // text is " |0|1|1", so both read as 0.
    for (int r = 1; r <= b.EtikettenTabelle.Rows(); ++r) {
        std::vector<int> zeile;
        for (int n = 1; n <= b.Horizontal; ++n) {
            TEtikett e;
            zeile.push_back(b.Etikett(r, n, e) ? e.LfdNr : 0);
        }
        zeilen.push_back(zeile);
    }
    return zeilen;
}

platform::ScriptedInteraction& skript()
{
    // Throws std::bad_cast if the installed interaction is not a ScriptedInteraction.
    return dynamic_cast<platform::ScriptedInteraction&>(platform::interaction());
}

QString wert(const QString& name, const TEtikett& e)
{
    return PlatzhalterWert(name, e);
}

// A label of the given kind and index for a single piece, with the running number given.
TEtikett etikett(QChar art, int index, int lfdNr = 1)
{
    TEtikett e;
    e.Art = art;
    e.Index = index;
    e.Anzahl = 1;
    e.LfdNr = lfdNr;
    return e;
}

class Etiketten : public DokumentFixture {
protected:
    // The cells are joined with " ; " and the rows with a line break, as the expected strings
    // below show.
    QString bogen() const { return Etikettenbogen().Text(); }
    // Printing through the stored print command, with the program's own shell.
    static void druckbefehl(const QString& befehl)
    {
        platform::RegistryValue wert;
        wert.text = befehl;
        ASSERT_TRUE(platform::writeRegistryValue(platform::RegistryRoot::CurrentUser,
                                                 QStringLiteral("Software\\Mirova"), QStringLiteral(".pdf.printto"),
                                                 wert));
        // Installs a factory for the default shell, so a print runs the stored command as a real
        // process.
        PDF_Form().SetShellFabrik([] { return CreateDefaultRpShell(); });
    }
};

} // namespace

TEST_F(Etiketten, CellTextRoundTrips)
{
    TEtikett r;
    r.Art = QLatin1Char('R');
    r.Anzahl = 1;
    r.LfdNr = 1;
    r.Rest = {QStringLiteral("KVH 60x120"), 850.5, QStringLiteral("12")};
    // Art, Index and Anzahl come first, then the remnant's material, id and length, then LfdNr;
    // 850.5 is written with a decimal comma.
    EXPECT_EQ(EtikettZuText(r), QStringLiteral("R|0|1|KVH 60x120|12|850,5|1"));
    TEtikett gelesen;
    ASSERT_TRUE(EtikettAusText(EtikettZuText(r), gelesen));
    EXPECT_EQ(gelesen, r);
    // A label that is not a remnant has four fields.
    EXPECT_EQ(EtikettZuText(etikett(u'A', 3, 2)), QStringLiteral("A|3|1|2"));
    EXPECT_FALSE(EtikettAusText(QString(), gelesen));
    // Neither an empty text nor the text of a used place reads as a label.
    EXPECT_FALSE(EtikettAusText(QStringLiteral(" |0|1|1"), gelesen));
}

// The sheets of the edge cases: which label lands in which place.
TEST_F(Etiketten, SheetsAreFilledAsTheFormatSays)
{
    // Plan entries with 0 in first place come out as remnant labels of that length: {0, 0, 1900}
    // gives R|0|1|KVH0612||1900|1 below.
    const TOptimierteTeile zweiStuecke = {{1, 0, 2000}, {1, 0, 2000}, {0, 0, 1900}};
    struct Fall {
        const char* name;
        QStringList zeilen;
        TOptimierungsErgebnisse plaene;
        TEtikettFormat format;
        int verbraucht;
        QString erwartet;
    } faelle[] = {
        {"3 across, 2 used, 4 pieces", {"4|2,000|KVH0612|||||"}, {}, etikettenFormat("3", 0, 0), 2,
         " |0|1|1 ;  |0|1|1 ; A|1|4|1\nA|1|4|2 ; A|1|4|3 ; A|1|4|4"},
        {"one label per order row", {"5|2,000|KVH0612|||||"}, {}, etikettenFormat("3", 1, 0), 0, "A|1|5|1 ;  ; "},
        {"one label per piece", {"5|2,000|KVH0612|||||"}, {}, etikettenFormat("5", 0, 0), 0,
         "A|1|5|1 ; A|1|5|2 ; A|1|5|3 ; A|1|5|4 ; A|1|5|5"},
        {"pieces in plan order with remnants", {"2|2,000|KVH0612|||||"},
         {plan("KVH0612", 1, 6000, zweiStuecke)}, [] {
             TEtikettFormat f = etikettenFormat("3", 0, 1);
             f.Restetiketten = true;
             return f;
         }(), 0, "A|1|1|1 ; A|1|1|2 ; R|0|1|KVH0612||1900|1"},
        {"bar labels for <ML>, also with remnant labels only", {"2|2,000|KVH0612|||||"},
         {plan("KVH0612", 3, 6000, zweiStuecke)}, [] {
             // Even with only remnant labels chosen, a <ML> text gets one label per bar: three M
             // labels follow the two used places on a sheet four places wide.
             TEtikettFormat f = etikettenFormat("4", 0, 1, "<ML> <P>");
             f.NurRestetiketten = true;
             return f;
         }(), 2, " |0|1|1 ;  |0|1|1 ; M|0|3|1 ; M|0|3|2\nM|0|3|3 ;  ;  ; "},
        // Remnant labels after the pieces take a second pass over the
        // plans: each bar still gets one label.
        {"bar labels once, plan order with remnant labels after the pieces", {"2|2,000|KVH0612|||||"},
         {plan("KVH0612", 3, 6000, zweiStuecke)}, [] {
             TEtikettFormat f = etikettenFormat("4", 0, 1, "<ML> <P>");
             f.Restetiketten = true;
             f.Sortierung_RestID = true;
             return f;
         }(), 0, "M|0|3|1 ; M|0|3|2 ; M|0|3|3 ; "},
        {"column by column goes on to the next sheet", {"5|2,000|KVH0612|||||"}, {}, [] {
             TEtikettFormat f = etikettenFormat("2", 0, 0);
             f.ET_vertikal = QStringLiteral("2");
             // Column by column on a 2 x 2 sheet: pieces 1 and 2 fill the first column, 3 and 4
             // the second, and piece 5 starts the next sheet's first row.
             f.EtikettenDruckrichtung = 1;
             return f;
         }(), 0, "A|1|5|1 ; A|1|5|3\nA|1|5|2 ; A|1|5|4\nA|1|5|5 ; "},
        {"remnants carry the plan they are cut from", {"2|2,000|KVH0612|||||", "1|1,000|BSH1020|||||"},
         {plan("KVH0612", 1, 6000, {{1, 0, 2000}, {0, 0, 4000}}), plan("BSH1020", 1, 5000, {{2, 0, 1000}, {0, 7, 4000}})},
         [] {
             // Only remnants: each carries the index of its plan, 0 or 1, and its remnant id,
             // empty or 7.
             TEtikettFormat f = etikettenFormat("3", 0, 1);
             f.NurRestetiketten = true;
             f.Restetiketten = true;
             return f;
         }(), 0, "R|0|1|KVH0612||4000|1 ; R|1|1|BSH1020|7|4000|1 ; "},
        {"running numbers per order row across the plans", {"3|2,000|KVH0612|||||", "2|1,000|KVH0612|||||"},
         {plan("KVH0612", 2, 6000, {{1, 0, 2000}, {2, 0, 1000}}), plan("KVH0612", 1, 6000, {{1, 0, 2000}})},
         etikettenFormat("5", 0, 1), 0, "A|1|1|1 ; A|2|1|1 ; A|1|1|2 ; A|2|1|2 ; A|1|1|3"},
        // A plan and an order row of the same number count apart.
        {"running numbers of bars and order rows apart", {"1|1,000|BSH1020||||300,00 €|", "3|2,000|KVH0612|||||"},
         {plan("KVH0612", 1, 6000, {{2, 0, 2000}}), plan("KVH0612", 2, 6000, {{2, 0, 2000}})}, [] {
             // Bar labels of both plans come first, then the fixed-price row 1; plan 1 and order
             // row 1 each count their labels from 1.
             TEtikettFormat f = etikettenFormat("4", 0, 1, "<ML>");
             f.MitFestpreisTeilen = true;
             return f;
         }(), 0, "M|0|1|1 ; M|1|2|1 ; M|1|2|2 ; A|1|1|1"},
        {"fixed-price rows with the plan's pieces", {"1|2,000|KVH0612|||||", "2|1,000|BSH1020||||300,00 €|"},
         {plan("KVH0612", 1, 6000, {{1, 0, 2000}})}, [] {
             // Fixed-price row 2 is in no plan; its two pieces follow the plan's piece.
             TEtikettFormat f = etikettenFormat("3", 0, 1);
             f.MitFestpreisTeilen = true;
             return f;
         }(), 0, "A|1|1|1 ; A|2|2|1 ; A|2|2|2"},
        // With remnant labels as well: one label per fixed-price piece in
        // each of the three orders.
        {"fixed-price pieces once, order-row order", {"1|2,000|KVH0612|||||", "2|1,000|BSH1020||||300,00 €|"},
         {plan("KVH0612", 1, 6000, {{1, 0, 2000}, {0, 0, 3900}})}, [] {
             // In order-row order the remnant comes after all pieces, on the sheet's second row.
             TEtikettFormat f = etikettenFormat("3", 0, 0);
             f.MitFestpreisTeilen = true;
             f.Restetiketten = true;
             return f;
         }(), 0, "A|1|1|1 ; A|2|2|1 ; A|2|2|2\nR|0|1|KVH0612||3900|1 ;  ; "},
        {"fixed-price pieces once, plan order with remnants among the pieces",
         {"1|2,000|KVH0612|||||", "2|1,000|BSH1020||||300,00 €|"},
         {plan("KVH0612", 1, 6000, {{1, 0, 2000}, {0, 0, 3900}})}, [] {
             // In plan order with remnants among the pieces, the plan's remnant follows its piece
             // and comes before the fixed-price pieces.
             TEtikettFormat f = etikettenFormat("3", 0, 1);
             f.MitFestpreisTeilen = true;
             f.Restetiketten = true;
             return f;
         }(), 0, "A|1|1|1 ; R|0|1|KVH0612||3900|1 ; A|2|2|1\nA|2|2|2 ;  ; "},
        {"fixed-price pieces once, plan order with remnants after the pieces",
         {"1|2,000|KVH0612|||||", "2|1,000|BSH1020||||300,00 €|"},
         {plan("KVH0612", 1, 6000, {{1, 0, 2000}, {0, 0, 3900}})}, [] {
             // With Sortierung_RestID the remnant moves behind the fixed-price pieces.
             TEtikettFormat f = etikettenFormat("3", 0, 1);
             f.MitFestpreisTeilen = true;
             f.Restetiketten = true;
             f.Sortierung_RestID = true;
             return f;
         }(), 0, "A|1|1|1 ; A|2|2|1 ; A|2|2|2\nR|0|1|KVH0612||3900|1 ;  ; "},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        auftrag(fall.zeilen);
        Globals().OptimierungsErgebnisse = fall.plaene;
        // EtikettenErzeugen reads order, plans and format from these globals, so each case sets
        // all three before the call.
        Etikettenformat() = fall.format;
        EtikettenErzeugen(fall.verbraucht);
        EXPECT_EQ(bogen(), fall.erwartet);
    }
}

TEST_F(Etiketten, MaterialSelectionLimitsTheLabels)
{
    Etikettenformat() = etikettenFormat("8", 1, 0);
    // Only order rows 4 and 6 of the order the tests start with are labelled.
    MaterialAuswahlListe() = {QStringLiteral("bsh1020")};
    EtikettenErzeugen(0);
    EXPECT_EQ(bogen(), QStringLiteral("A|4|1|1 ; A|6|2|1 ;  ;  ;  ;  ;  ; "));
    // Everything unchecked: nothing at all.
    MaterialAuswahlListe() = {QString(), QString()};
    EtikettenErzeugen(0);
    // Not even an empty row is made.
    EXPECT_EQ(Etikettenbogen().EtikettenTabelle.Rows(), 0);
}

TEST_F(Etiketten, LayoutOutsideTheSheetIsClampedWithAWarning)
{
    struct Fall {
        const char* horizontal;
        const char* vertikal;
        int erwartetH;
        int erwartetV;
        bool warnung;
    } faelle[] = {{"12", "8", 8, 8, true}, {"0", "0", 1, 1, true}, {"", "3", 1, 3, true}, {"8", "1", 8, 1, false}};
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.horizontal);
        TEtikettFormat f = etikettenFormat(QString::fromLatin1(fall.horizontal), 0, 0);
        f.ET_vertikal = QString::fromLatin1(fall.vertikal);
        Etikettenformat() = f;
        const qsizetype vorher = meldungen().size();
        EtikettenErzeugen(0);
        EXPECT_EQ(Etikettenbogen().Horizontal, fall.erwartetH);
        EXPECT_EQ(Etikettenbogen().Vertikal, fall.erwartetV);
        EXPECT_EQ(meldungen().size() - vorher, fall.warnung ? 1 : 0);
    }
    // 12 across: every label of a row of 8 is on the sheet.
    TEtikettFormat f = etikettenFormat("12", 0, 0);
    Etikettenformat() = f;
    auftrag({"9|2,000|KVH0612|||||"});
    EtikettenErzeugen(0);
    // Clamped to 8 across, the nine pieces take two rows: eight and one.
    EXPECT_EQ(Etikettenbogen().EtikettenTabelle.Rows(), 2);
}

TEST_F(Etiketten, PlaceholderValues)
{
    // Order rows of Auftrag7: row 1 2 x 5,000 KVH0612 "Sparren", row 3 4 x 2,500 KVH 60x120.
    TEtikett r;
    r.Art = QLatin1Char('R');
    r.Anzahl = 1;
    // Length in mm: the name "2" shows it as 0,850 metres.
    r.Rest = {QStringLiteral("KVH 60x120"), 850, QStringLiteral("12")};
    const TEtikett a = etikett(u'A', 1, 2);
    const TEtikett m = etikett(u'M', 1, 1);
    struct Fall {
        const char* name;
        TEtikett e;
        QString erwartet;
    } faelle[] = {
        {"1", a, "2"},
        {"2", a, "5,000"},
        {"3", a, "KVH Fichte NSi 6/12 cm"},
        {"5", a, "A1"},
        {"4", a, "Sparren"},
        {"X", a, "1"},
        {"0", a, "1"},
        {"E", a, "2"},
        {"A", a, "Auftrag7"},
        {"M", a, "KVH0612"},
        {"ML", a, "5,0"},
        {"K", a, "KREUZER"},
        {"KH", a, QStringLiteral("Dachstuhl Süd")},
        {"Kx", a, ""},
        {"G", a, ""},
        {"Barcode_1", a, "Barcode 1"},
        {"P", a, ""},
        {"200", a, "FEHLER : \"200\""},
        {"-1", a, "FEHLER : \"-1\""},
        {"1", m, "2"},
        {"2", m, "7,100"},
        {"3", m, "KVH 60x120"},
        {"X", m, "(X)"},
        {"M", m, "KVH 60x120"},
        {"ML", m, "7,1"},
        {"P", m, "R"},
        {"1", r, "1"},
        {"2", r, "0,850"},
        {"4", r, "Restplatte"},
        {"5", r, "R 12"},
        {"X", r, ""},
        {"A", r, "R 12"},
    };
    // Numbered names give the label's fields, unknown numbers (200, -1) give an error text, and
    // unknown letters such as "Kx" and "G" give an empty value. One name can differ by kind: "X"
    // is 1 on an order-row label, "(X)" on a bar label and empty on a remnant, and "A" on a
    // remnant gives "R 12" like "5".
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name) + " on " + QString(fall.e.Art).toStdString());
        EXPECT_EQ(wert(QString::fromUtf8(fall.name), fall.e), fall.erwartet);
    }
}

// KVH0612 of 6 m: 2 bars in stock. The bars are counted against the stock
// across the plans of the order, whatever their spelling of the material,
// as the quantity list counts them; a bar of a remnant is "R" and counts
// for no stock bar.
TEST_F(Etiketten, StockPlaceholderTurnsToPurchaseBeyondTheStock)
{
    const struct {
        const char* name;
        TOptimierungsErgebnisse plaene;
        QStringList soll;
    } faelle[] = {
        {"one plan", {plan("KVH0612", 3, 6000, {{1, 0, 2000}})}, {"L", "L", "P"}},
        {"two plans", {plan("KVH0612", 2, 6000, {{1, 0, 2000}}), plan("KVH0612", 1, 6000, {{1, 0, 2000}})},
         {"L", "L", "P"}},
        {"two spellings", {plan("KVH0612", 1, 6000, {{1, 0, 2000}}), plan("kvh0612", 2, 6000, {{1, 0, 2000}})},
         {"L", "L", "P"}},
        {"a remnant and another length between",
         {plan("KVH0612", 2, 6000, {{1, 0, 2000}}, 12), plan("KVH0612", 1, 5000, {{1, 0, 2000}}),
          plan("KVH0612", 2, 6000, {{1, 0, 2000}})},
         {"R", "R", "L", "L", "L"}},
    };
    // In the last case the two bars from remnant 12 are R and use no stock, the 5 m bar is L, and
    // the two 6 m bars of the last plan take the two stock bars, so none turns P; in the others
    // the third 6 m bar is past the stock.
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        auftrag({"3|2,000|KVH0612|||||"});
        Globals().OptimierungsErgebnisse = f.plaene;
        Etikettenformat() = etikettenFormat("8", 0, 1, "<ML> <P>");
        EtikettenErzeugen(0);
        QStringList werte;
        TEtikett e;
        // Reads the first sheet row up to its first empty place, which lists the bar labels in
        // sheet order.
        for (int n = 1; n <= 8 && Etikettenbogen().Etikett(1, n, e); ++n)
            werte << wert(QStringLiteral("P"), e);
        EXPECT_EQ(werte, f.soll);
    }
}

TEST_F(Etiketten, PlaceholdersAreReplacedPaddedAndEscaped)
{
    // A remark with RTF braces, a backslash and non-ASCII characters.
    auftrag({"5|2,000|KVH0612|a{b}\\c ü €|||||"});
    const TEtikett a = etikett(u'A', 1);
    struct Fall {
        QByteArray rtf;
        QByteArray erwartet;
    } faelle[] = {
        {"<1>_x_<2>", "5  _x_2,000"},
        {"<E>", "1  "},
        {"<4>", "a\\{b\\}\\\\c \\'fc \\'80"},
        {"<M L>", "KVH0612 L>"},
        {"<>", "  "},
        {"{\\b <3>}\\par", "{\\b KVH Fichte NSi 6/12 cm}\\par"},
        {"<9999>", "FEHLER : \"9999\""},
        {"text <", "text  "},
    };
    // Short values are padded to three characters ("5" becomes "5  "). A name ends at a space, so
    // "<M L>" replaces "<M" and leaves " L>". Braces and backslashes in values are escaped,
    // non-ASCII characters become \'hh escapes, and RTF markup around a placeholder stays.
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.rtf.toStdString());
        EXPECT_EQ(PlatzhalterErsetzen(a, fall.rtf), fall.erwartet);
    }
    // A value that cannot be computed: a bar label of a plan that is not there.
    EXPECT_EQ(PlatzhalterErsetzen(etikett(u'M', 99), "<1>|"), QByteArray("???|"));
}

TEST_F(Etiketten, PaperSize)
{
    TRpPage page;
    // Start bounds differ from every result, so each check sees a change.
    page.SetBounds(0, 0, 1467, 2072);
    // Half points, whole points for the page box: 210 mm are 595,28 points.
    EXPECT_TRUE(PapiergroesseSetzen(QStringLiteral("297 x 210"), &page));
    EXPECT_EQ(page.Width(), 1190);
    EXPECT_EQ(page.Height(), 1684);
    // Invalid texts return false and leave the page as the last valid call set it.
    for (const char* text : {"", "297", "0 x 210", "x 210", "-5 X 10"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(PapiergroesseSetzen(QString::fromLatin1(text), &page));
        EXPECT_EQ(page.Width(), 1190);
    }
    // Upper-case X and a decimal comma are accepted: 50,5 mm is 143,15 points, so 286 half points
    // wide, and 100 mm is 283,46 points, so 566 high; the smaller size becomes the width, as with
    // 297 x 210.
    EXPECT_TRUE(PapiergroesseSetzen(QStringLiteral("100X50,5"), &page));
    EXPECT_EQ(page.Width(), 286);
    EXPECT_EQ(page.Height(), 566);
}

TEST_F(Etiketten, OrderMaterialsOnceIgnoringCase)
{
    auftrag({"1|2,000|kvh 6x12|||||", "1|3,000|KVH 6x12|||||", "1|3,000||||||", "1|1,000|BSH1020|||||"});
    // The first spelling of each material is kept in row order, and a row without a material adds
    // nothing.
    EXPECT_EQ(AuftragsMaterialien(), QStringList({"kvh 6x12", "BSH1020"}));
}

TEST_F(Etiketten, PreviewSheetAsPdf)
{
    // <200> is an unknown placeholder and prints its error text on each label.
    TEtikettFormat f = etikettenFormat("3", 1, 0, "<1>|<E>|<200>|<3>");
    f.ET_linkerRand = QStringLiteral("4");
    f.Papiergroesse = QStringLiteral("297 x 210");
    Etikettenformat() = f;
    PDFAusgabe().AusgabeEinstellungen.AusgabeID = 2;
    ASSERT_TRUE(EtikettenDrucken(0, QStringLiteral("A"), true));
    // The PDF is named after the order with "_Etiketten.PDF", in the home folder.
    const QString datei = home() + QStringLiteral("/Auftrag7_Etiketten.PDF");
    ASSERT_TRUE(QFileInfo::exists(datei));
    // 297 x 210 mm gives an A4 portrait page in points.
    EXPECT_EQ(seitenGroesse(datei), QStringLiteral("595 x 842"));
    const QString text = layoutText(datei).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("2 |1 |FEHLER : \"200\"|KVH"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1 |1 |FEHLER : \"200\"|BSH"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Fichte NSi 6/12 cm"))) << text.toStdString();
    // "<1>" and "<E>" are padded to three characters of the fixed-width font:
    // the "|" after the value "2" stands three character widths after it.
    const std::vector<Wort> w = woerter(datei);
    ASSERT_GE(w.size(), 2u);
    ASSERT_EQ(w[0].text, QStringLiteral("2"));
    ASSERT_TRUE(w[1].text.startsWith(QStringLiteral("|1")));
    // The one-character word "2" is one character wide in the fixed-width font.
    const double zeichen = w[0].rechts - w[0].links;
    EXPECT_NEAR((w[1].links - w[0].links) / zeichen, 3.0, 0.2);
    // The fixture recorded one shell call, with the PDF as its only argument.
    ASSERT_EQ(m_aufrufe->size(), 1u);
    EXPECT_EQ(m_aufrufe->front().argumente, QStringList({datei}));
}

// The sheet of an order without a file was named "_Etiketten.PDF"; it is
// named as the caption names the order, as its other documents are.
TEST_F(Etiketten, TheSheetOfAnUnnamedOrderIsNamedAsTheCaptionNamesIt)
{
    Etikettenformat() = etikettenFormat("3", 1, 0, "<1>");
    PDFAusgabe().AusgabeEinstellungen.AusgabeID = 2;
    // An order with no file name.
    Globals().AuftragsDatei.clear();
    ASSERT_TRUE(EtikettenDrucken(0, QStringLiteral("A"), true));
    const QString datei = home() + QStringLiteral("/Unbekannt_Etiketten.PDF");
    EXPECT_TRUE(QFileInfo::exists(datei));
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/_Etiketten.PDF")));
    ASSERT_EQ(m_aufrufe->size(), 1u);
    EXPECT_EQ(m_aufrufe->front().argumente, QStringList({datei}));
}

// A sheet without labels, also one with only used places on it, is said
// and neither shown nor printed; the last sheet written stays as it was.
TEST_F(Etiketten, NoLabelsSaysSo)
{
    const QString datei = home() + QStringLiteral("/Auftrag7_Etiketten.PDF");
    PDFAusgabe().AusgabeEinstellungen.AusgabeID = 2;
    const struct {
        const char* art;
        const char* verbraucht;
    } faelle[] = {{"A", "0"}, {"D", "0"}, {"D", "2"}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(std::string(fall.art) + " " + fall.verbraucht);
        ASSERT_TRUE(testutil::writeBytes(datei, "letzter Bogen"));
        // Supplies the used-label count whenever it is asked for.
        EtikettenHooks().EtikettenEingabe = [&](QString& anzahl) {
            anzahl = QString::fromLatin1(fall.verbraucht);
            return true;
        };
        Etikettenformat() = etikettenFormat("3", 1, 0);
        // The only material entry is empty, so no order row is selected.
        MaterialAuswahlListe() = {QString()};
        const qsizetype vorher = meldungen().size();
        EXPECT_FALSE(EtikettenDrucken(0, QString::fromLatin1(fall.art), true));
        EXPECT_EQ(meldungen().mid(vorher), QStringList({"keine Etikettendaten vorhanden.\r\nBitte neu optimieren"}));
        // The earlier PDF keeps its bytes: nothing was written over it.
        EXPECT_EQ(testutil::readBytes(datei), QByteArray("letzter Bogen"));
        EXPECT_TRUE(m_aufrufe->empty());
    }
    EtikettenHooks().EtikettenEingabe = {};
}

// A label text that cannot be read whole fails the print with the reason,
// before anything is asked or written: labels with part of their text
// would look complete.
TEST_F(Etiketten, ALabelTextThatCannotBeReadPrintsNothing)
{
    const QString datei = home() + QStringLiteral("/Auftrag7_Etiketten.PDF");
    // 1,200,000 characters, beyond the 1,000,000 the message names.
    const QByteArray lang = "{\\rtf1 " + QByteArray(1'200'000, 'x') + "}";
    const struct {
        const char* name;
        QByteArray text;
        QString grund;
    } faelle[] = {
        {"Lang.ETK", lang, QStringLiteral("Der RTF-Text ist fehlerhaft: Text länger als 1000000 Zeichen")},
        {"Offen.ETK", "{\\rtf1 {\\b fett} <E>", QStringLiteral("Der RTF-Text ist fehlerhaft: öffnende Klammer")},
        {"Tief.ETK", "{\\rtf1 " + QByteArray(300, '{') + "<E>" + QByteArray(301, '}'),
         QStringLiteral("Der RTF-Text ist fehlerhaft: mehr als 256 Gruppen ineinander")},
    };
    // Each label file fails on its own rule: length, a group left open, or 300 groups nested past
    // the 256 allowed; each is tried with both "A" and "D".
    for (const auto& fall : faelle) {
        for (const char* art : {"A", "D"}) {
            SCOPED_TRACE(std::string(fall.name) + " " + art);
            skript().clear();
            m_aufrufe->clear();
            // The label file as the print dialog loads it.
            TEtikettFormat f = etikettenFormat("3", 1, 0);
            f.Etiketten_text = fall.text;
            // Written and loaded as a real label file, so the text reaches the print through
            // EtikettLaden.
            ASSERT_TRUE(testutil::writeBytes(home() + u'/' + QString::fromUtf8(fall.name), EtikettDateiInhalt(f)));
            ASSERT_TRUE(EtikettLaden(home() + u'/' + QString::fromUtf8(fall.name)));
            bool gefragt = false;
            EtikettenHooks().EtikettenEingabe = [&](QString&) {
                gefragt = true;
                return true;
            };
            // The number of PDFs the output knows before the call; it must not grow.
            const qsizetype dateien = PDFAusgabe().PDFDateiListe.size();
            EXPECT_FALSE(EtikettenDrucken(0, QString::fromUtf8(art), true));
            const QStringList m = meldungen();
            ASSERT_EQ(m.size(), 1);
            const QString kopf = QStringLiteral("Der Etikettentext ") + QString::fromUtf8(fall.name)
                                 + QStringLiteral(" kann nicht gelesen werden; es wird nichts gedruckt.\r\n");
            EXPECT_TRUE(m[0].startsWith(kopf + fall.grund)) << m[0].toStdString();
            EXPECT_FALSE(gefragt);
            EXPECT_FALSE(QFileInfo::exists(datei));
            EXPECT_EQ(PDFAusgabe().PDFDateiListe.size(), dateien);
            EXPECT_TRUE(m_aufrufe->empty());
        }
    }
    EtikettenHooks().EtikettenEingabe = {};
}

// "D" prints through the print command stored for ".pdf"; the printer
// "Monitor" shows the sheet instead.
TEST_F(Etiketten, PrintGoesThroughThePrintCommand)
{
    const QString skript = home() + QStringLiteral("/drucken.sh");
    const QString protokoll = home() + QStringLiteral("/aufruf.txt");
    // Written beside and renamed, so that the log appears only whole.
    ASSERT_TRUE(testutil::writeBytes(skript, ("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + protokoll + ".neu\"\nmv \""
                                              + protokoll + ".neu\" \"" + protokoll + "\"\n")
                                                 .toUtf8()));
    QFile::setPermissions(skript, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    druckbefehl(QLatin1Char('"') + skript + QStringLiteral("\" -P \"%2\" \"%1\" \"%4\""));
    // The label printer is one of the system's printers.
    SetDruckerQuelle([] {
        return std::vector<TRpDrucker>{{QStringLiteral("Etiketten rechts"), QString(), QStringLiteral("usb://etiketten")}};
    });
    // Restores the printer source when the test ends, also after an assertion leaves early.
    const auto druckerZurueck = qScopeGuard([] { SetDruckerQuelle({}); });

    TEtikettFormat f = etikettenFormat("3", 1, 0);
    f.Etikettendrucker = QStringLiteral("Etiketten rechts");
    Etikettenformat() = f;
    QString gefragt;
    EtikettenHooks().EtikettenEingabe = [&](QString& anzahl) {
        gefragt = anzahl;
        anzahl = QStringLiteral("1");
        return true;
    };
    ASSERT_TRUE(EtikettenDrucken(0, QStringLiteral("D"), false));
    // The hook is offered "0" used labels; it answers 1, which leaves the first place used.
    EXPECT_EQ(gefragt, QStringLiteral("0"));
    // The command may finish after EtikettenDrucken returns, so the log is polled for up to 20
    // seconds.
    const QDeadlineTimer frist(20000);
    while (!QFileInfo::exists(protokoll) && !frist.hasExpired())
        QThread::msleep(20);
    const QString datei = home() + QStringLiteral("/Auftrag7_Etiketten.PDF");
    EXPECT_EQ(QString::fromUtf8(testutil::readBytes(protokoll)),
              QStringLiteral("-P\nEtiketten rechts\n") + datei + QStringLiteral("\nusb://etiketten\n"));
    EXPECT_EQ(Etikettenbogen().EtikettenTabelle.AsString(1, 1), QStringLiteral(" |0|1|1"));

    // Cancelled: nothing is written or printed.
    QFile::remove(protokoll);
    QFile::remove(datei);
    EtikettenHooks().EtikettenEingabe = [](QString&) { return false; };
    EXPECT_FALSE(EtikettenDrucken(0, QStringLiteral("D"), false));
    EXPECT_FALSE(QFileInfo::exists(datei));

    // Copied so the lambda holds its own share of the call list.
    const auto aufrufe = m_aufrufe;
    PDF_Form().SetShellFabrik([aufrufe] {
        // Records open and print requests, so the test can tell which one the printer "Monitor"
        // leads to.
        struct Monitor : TRpShell {
            std::shared_ptr<std::vector<DokumentFixture::Aufruf>> a;
            bool OpenDocument(const QString& fileName) override
            {
                a->push_back({QStringLiteral("open"), {fileName}});
                return true;
            }
            bool StartProgram(const QString&, const QStringList&) override { return true; }
            bool PrintDocument(const QString& fileName, const QString&, QString&) override
            {
                a->push_back({QStringLiteral("print"), {fileName}});
                return true;
            }
            bool ClosePdfReader(const QString&) override { return false; }
        };
        auto shell = std::make_unique<Monitor>();
        shell->a = aufrufe;
        return shell;
    });
    f.Etikettendrucker = QStringLiteral("Monitor");
    Etikettenformat() = f;
    EtikettenHooks().EtikettenEingabe = {};
    ASSERT_TRUE(EtikettenDrucken(0, QStringLiteral("D"), false));
    ASSERT_EQ(m_aufrufe->size(), 1u);
    EXPECT_EQ(m_aufrufe->front().programm, QStringLiteral("open"));
    // The stored print command was not run for "Monitor".
    EXPECT_FALSE(QFileInfo::exists(protokoll));
}

// A print command that fails prints no labels, and the user is told why.
TEST_F(Etiketten, APrintThatFailsIsSaid)
{
    const QString skript = home() + QStringLiteral("/drucken.sh");
    ASSERT_TRUE(testutil::writeBytes(skript, "#!/bin/sh\necho \"lp: Error - No default destination.\" >&2\nexit 1\n"));
    QFile::setPermissions(skript, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    druckbefehl(QLatin1Char('"') + skript + QStringLiteral("\" \"%1\""));
    // No system printers at all.
    SetDruckerQuelle([] { return std::vector<TRpDrucker>{}; });
    const auto druckerZurueck = qScopeGuard([] { SetDruckerQuelle({}); });
    Etikettenformat() = etikettenFormat("3", 1, 0);
    EXPECT_FALSE(EtikettenDrucken(0, QStringLiteral("D"), false));
    // The message carries the command, its exit status and its error output.
    EXPECT_EQ(meldungen(), QStringList{QStringLiteral("Die Etiketten wurden nicht gedruckt.\r\nDer Druckbefehl \"") + skript
                                       + QStringLiteral("\" endete mit dem Status 1.\r\nlp: Error - No default destination.")});
}

TEST_F(Etiketten, CutListLinesOfALabel)
{
    // A remnant of index 1 lists the same lines as the bar label of index 1.
    TEtikett r;
    r.Art = QLatin1Char('R');
    r.Index = 1;
    r.Anzahl = 1;
    const struct {
        const char* name;
        TEtikett e;
        QStringList zeilen;
    } faelle[] = {
        {"order row", etikett(u'A', 1), {"1x 5,00 [1]"}},
        {"bar of plan 1", etikett(u'M', 1), {"2x 2,50 [3]", "1x 1,20 [5]", "0,85 [R0]"}},
        {"remnant: the plan it is cut from", r, {"2x 2,50 [3]", "1x 1,20 [5]", "0,85 [R0]"}},
    };
    // Each line is a count, a length in metres with two decimals and the order row in brackets;
    // the remnant line has no count and shows R and a number in brackets.
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        EXPECT_EQ(EtikettSchnittlisteZeilen(fall.e), fall.zeilen);
    }
}

TEST_F(Etiketten, PicturePlaceholdersPlaceImagesInTheCells)
{
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(home() + QStringLiteral("/logo.png")));
    // <L...> and <C...> place pictures in each cell; <ML> makes one label per bar.
    Etikettenformat() = etikettenFormat("3", 0, 1, "<L0/0/200/100/10><C5/5/logo.png> <ML>");
    PDFAusgabe().AusgabeEinstellungen.AusgabeID = 2;
    ASSERT_TRUE(EtikettenDrucken(0, QStringLiteral("A"), true));
    // Five bars, each with its cut list and the picture.
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), home() + QStringLiteral("/Auftrag7_Etiketten.PDF")});
    ASSERT_TRUE(p.waitForFinished(30000));
    // pdfimages -list prints two header lines before one line per image.
    const QStringList zeilen = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(u'\n');
    EXPECT_EQ(zeilen.size() - 2, 10) << zeilen.join(u'\n').toStdString();
    EXPECT_TRUE(meldungen().isEmpty());

    // A missing picture is said once per run, not once per label: six
    // labels, one message; the next run says it again.
    Etikettenformat() = etikettenFormat("3", 1, 0, "<C5/5/fehlt.png>");
    const QString fehlt = QStringLiteral("Datei nicht gefunden:") + home() + QStringLiteral("/fehlt.png");
    ASSERT_TRUE(EtikettenDrucken(0, QStringLiteral("A"), true));
    // Six labels, two rows of three.
    EXPECT_EQ(Etikettenbogen().EtikettenTabelle.Rows(), 2);
    EXPECT_EQ(meldungen(), QStringList{fehlt});
    ASSERT_TRUE(EtikettenDrucken(0, QStringLiteral("A"), true));
    EXPECT_EQ(meldungen(), (QStringList{fehlt, fehlt}));
}

// 13 pieces on sheets of 3 x 2: every label is printed in both fill orders,
// each sheet on a page of its own.
TEST_F(Etiketten, EveryLabelIsPrintedOnAsManySheetsAsNeeded)
{
    auftrag({"13|2,000|KVH0612|||||"});
    // With 5 used places column by column on 3 x 2, places (1,1), (2,1), (1,2), (2,2) and (1,3)
    // are used, so label 1 lands at row 2, column 3, and the next sheet, rows 3 and 4, goes 2 4 6
    // over 3 5 7.
    const struct {
        const char* name;
        int richtung;
        int verbraucht;
        std::vector<std::vector<int>> erwartet;
        int seiten;
    } faelle[] = {
        {"row by row", 0, 0, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 0, 0}}, 3},
        {"column by column", 1, 0, {{1, 3, 5}, {2, 4, 6}, {7, 9, 11}, {8, 10, 12}, {13, 0, 0}}, 3},
        {"column by column after used labels", 1, 5, {{0, 0, 0}, {0, 0, 1}, {2, 4, 6}, {3, 5, 7}, {8, 10, 12}, {9, 11, 13}},
         3},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        TEtikettFormat f = etikettenFormat("3", 0, 0, "Nr<E>");
        f.ET_vertikal = QStringLiteral("2");
        f.EtikettenDruckrichtung = fall.richtung;
        f.Papiergroesse = QStringLiteral("297 x 210");
        Etikettenformat() = f;
        EtikettenErzeugen(fall.verbraucht);
        EXPECT_EQ(nummern(), fall.erwartet);

        PDFAusgabe().AusgabeEinstellungen.AusgabeID = 2;
        EtikettenHooks().EtikettenEingabe = [&](QString& anzahl) {
            anzahl = QString::number(fall.verbraucht);
            return true;
        };
        ASSERT_TRUE(EtikettenDrucken(0, QStringLiteral("D"), false));
        const std::vector<Wort> w = woerter(home() + QStringLiteral("/Auftrag7_Etiketten.PDF"));
        std::map<int, int> seiteDerNummer;
        for (const Wort& wort : w)
            if (wort.text.startsWith(QLatin1String("Nr")))
                seiteDerNummer[wort.text.mid(2).toInt()] = wort.seite;
        // Every piece from 1 to 13 appears as a word.
        ASSERT_EQ(seiteDerNummer.size(), 13u);
        EXPECT_EQ(seiteDerNummer.begin()->first, 1);
        EXPECT_EQ(seiteDerNummer.rbegin()->first, 13);
        // A label's sheet is (nr + used - 1) / 6 + 1: with 5 used, label 1 is on page 1, label 2
        // on page 2, and label 13, at (13 + 4) / 6 + 1, on page 3.
        EXPECT_EQ(seiteDerNummer.rbegin()->second, fall.seiten);
        // The labels of one sheet share a page.
        for (const auto& [nr, seite] : seiteDerNummer)
            EXPECT_EQ(seite, (nr + fall.verbraucht - 1) / 6 + 1) << nr;
    }
    EtikettenHooks().EtikettenEingabe = {};
}

// Labels of 100 x 55 mm on a sheet with margins of 7,5 and 10,4 mm stand
// where the sheet's labels are, to a tenth of a millimetre, on every row,
// whatever document margins "PDF.INI" sets.
TEST_F(Etiketten, LabelsLandOnTheSheetToATenthOfAMillimetre)
{
    auftrag({"10|2,000|KVH0612|||||"});
    TEtikettFormat f = etikettenFormat("2", 0, 0, "<E>");
    f.ET_vertikal = QStringLiteral("5");
    f.ET_Breite = QStringLiteral("100");
    f.ET_Hoehe = QStringLiteral("55");
    f.ET_linkerRand = QStringLiteral("7,5");
    f.ET_obererRand = QStringLiteral("10,4");
    f.Papiergroesse = QStringLiteral("297 x 210");
    Etikettenformat() = f;
    PDFAusgabe().AusgabeEinstellungen.AusgabeID = 2;
    // No PDF.INI, small margins and large margins: the labels must not move with any of them.
    const char* const raender[] = {
        "",
        "[Rand]\nLinks=32\nOben=32\n",
        "[Rand]\nLinks=100\nOben=150\nRechts=120\nUnten=300\n",
    };
    for (const char* rand : raender) {
        SCOPED_TRACE(rand);
        pdfIni(QString::fromLatin1(rand));
        ASSERT_TRUE(EtikettenDrucken(0, QStringLiteral("A"), true));
        const QString datei = home() + QStringLiteral("/Auftrag7_Etiketten.PDF");
        QProcess pdfinfo;
        pdfinfo.start(QStringLiteral("pdfinfo"), {QStringLiteral("-box"), datei});
        ASSERT_TRUE(pdfinfo.waitForFinished(30000));
        static const QRegularExpression box(QStringLiteral("MediaBox: +([0-9.]+) +([0-9.]+) +([0-9.]+) +([0-9.]+)"));
        const QRegularExpressionMatch m = box.match(QString::fromUtf8(pdfinfo.readAllStandardOutput()));
        ASSERT_TRUE(m.hasMatch());
        // The page box is 210 x 297 mm to a tenth.
        EXPECT_NEAR((m.captured(3).toDouble() - m.captured(1).toDouble()) / kPunkteProMm, 210, 0.1);
        EXPECT_NEAR((m.captured(4).toDouble() - m.captured(2).toDouble()) / kPunkteProMm, 297, 0.1);

        std::map<int, Wort> etiketten;
        // Each word is one label's <E> number, so the map keys the words by running number.
        for (const Wort& w : woerter(datei))
            etiketten[w.text.toInt()] = w;
        ASSERT_EQ(etiketten.size(), 10u);
        // The text's own offset in its cell, the same on every label: each
        // label stands at that offset from its place on the sheet.
        double x0 = 0;
        // x0 and y0 become the mean offset of the text inside its label over the ten labels, where
        // label nr sits in column (nr - 1) % 2 and row (nr - 1) / 2.
        double y0 = 0;
        for (const auto& [nr, w] : etiketten) {
            x0 += (w.links / kPunkteProMm - 7.5 - (nr - 1) % 2 * 100) / 10;
            y0 += (w.oben / kPunkteProMm - 10.4 - (nr - 1) / 2 * 55) / 10;
        }
        for (const auto& [nr, w] : etiketten) {
            SCOPED_TRACE(nr);
            const int zeile = (nr - 1) / 2;
            const int spalte = (nr - 1) % 2;
            EXPECT_NEAR(w.links / kPunkteProMm - x0, 7.5 + spalte * 100, 0.1);
            EXPECT_NEAR(w.oben / kPunkteProMm - y0, 10.4 + zeile * 55, 0.1);
            // All ten fit on one page: five rows of 55 mm after 10,4 mm end at 285,4 mm, inside
            // 297.
            EXPECT_EQ(w.seite, 1);
        }
        // The text starts right inside its label.
        EXPECT_GE(x0, 0);
        EXPECT_LT(x0, 2);
        EXPECT_GE(y0, 0);
        EXPECT_LT(y0, 5);
    }
}

// A format that cannot place its labels is refused, naming the field:
// nothing is asked, written or shown.
TEST_F(Etiketten, AFormatWithoutASizeIsRefused)
{
    const struct {
        const char* name;
        void (*aendern)(TEtikettFormat&);
        QString meldung;
    } faelle[] = {
        {"no height", [](TEtikettFormat& f) { f.ET_Hoehe.clear(); },
         QStringLiteral("Im Etikettenformat fehlt die Angabe \"Höhe [mm]\".")},
        {"height 0", [](TEtikettFormat& f) { f.ET_Hoehe = QStringLiteral("0"); },
         QStringLiteral("Im Etikettenformat ist \"Höhe [mm]\" keine Zahl größer als 0: 0")},
        {"no width", [](TEtikettFormat& f) { f.ET_Breite = QStringLiteral("  "); },
         QStringLiteral("Im Etikettenformat fehlt die Angabe \"Breite [mm]\".")},
        {"width no number", [](TEtikettFormat& f) { f.ET_Breite = QStringLiteral("breit"); },
         QStringLiteral("Im Etikettenformat ist \"Breite [mm]\" keine Zahl größer als 0: breit")},
        {"left margin no number", [](TEtikettFormat& f) { f.ET_linkerRand = QStringLiteral("links"); },
         QStringLiteral("Im Etikettenformat ist \"Linker Rand [mm]\" keine Zahl ab 0: links")},
        {"negative top margin", [](TEtikettFormat& f) { f.ET_obererRand = QStringLiteral("-3"); },
         QStringLiteral("Im Etikettenformat ist \"Oberer Rand [mm]\" keine Zahl ab 0: -3")},
    };
    const QString datei = home() + QStringLiteral("/Auftrag7_Etiketten.PDF");
    PDFAusgabe().AusgabeEinstellungen.AusgabeID = 2;
    bool gefragt = false;
    // Records whether the used-labels question would have been asked.
    EtikettenHooks().EtikettenEingabe = [&](QString&) {
        gefragt = true;
        return true;
    };
    for (const auto& fall : faelle) {
        for (const char* art : {"A", "D"}) {
            SCOPED_TRACE(std::string(fall.name) + " " + art);
            TEtikettFormat f = etikettenFormat("3", 1, 0);
            fall.aendern(f);
            Etikettenformat() = f;
            const qsizetype vorher = meldungen().size();
            EXPECT_FALSE(EtikettenDrucken(0, QString::fromLatin1(art), true));
            // Each refusal adds one message that names the field and says nothing was printed.
            EXPECT_EQ(meldungen().mid(vorher), QStringList{fall.meldung + QStringLiteral("\r\nEs wurde nichts gedruckt.")});
            EXPECT_FALSE(QFileInfo::exists(datei));
            EXPECT_FALSE(gefragt);
            EXPECT_TRUE(m_aufrufe->empty());
        }
    }
    // Empty margins are 0 and fine.
    TEtikettFormat f = etikettenFormat("3", 1, 0);
    // Empty margins pass the check.
    f.ET_linkerRand.clear();
    f.ET_obererRand.clear();
    EXPECT_EQ(EtikettFormatFehler(f), QString());
    EtikettenHooks().EtikettenEingabe = {};
}

TEST_F(Etiketten, UsedLabelsAreBoundedToOneSheetMinusOne)
{
    const struct {
        const char* horizontal;
        const char* vertikal;
        int hoechstens;
    } grenzen[] = {{"3", "8", 23}, {"12", "0", 7}, {"1", "1", 0}, {"8", "300000000", 2147483647}};
    for (const auto& g : grenzen) {
        SCOPED_TRACE(g.vertikal);
        TEtikettFormat f;
        f.ET_horizontal = QString::fromLatin1(g.horizontal);
        f.ET_vertikal = QString::fromLatin1(g.vertikal);
        EXPECT_EQ(VerbrauchteEtikettenMax(f), g.hoechstens);
    }

    auftrag({"2|2,000|KVH0612|||||"});
    Etikettenformat() = etikettenFormat("3", 0, 0);
    Etikettenformat().ET_vertikal = QStringLiteral("8");
    // 400000 is clamped to 23 used places: seven full rows and two places of row 8, so label 1
    // sits at row 8, column 3, and label 2 starts row 9.
    EtikettenErzeugen(400000);
    EXPECT_EQ(Etikettenbogen().EtikettenTabelle.Rows(), 9);
    EXPECT_EQ(nummern()[7], (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(nummern().back(), (std::vector<int>{2, 0, 0}));

    // Asked for by the print: more than one sheet minus one is refused.
    PDFAusgabe().AusgabeEinstellungen.AusgabeID = 2;
    QString antwort;
    EtikettenHooks().EtikettenEingabe = [&](QString& anzahl) {
        anzahl = antwort;
        return true;
    };
    const QString datei = home() + QStringLiteral("/Auftrag7_Etiketten.PDF");
    // One more than 3 x 8 - 1.
    antwort = QStringLiteral("24");
    EXPECT_FALSE(EtikettenDrucken(0, QStringLiteral("D"), false));
    EXPECT_FALSE(QFileInfo::exists(datei));
    ASSERT_EQ(meldungen().size(), 1);
    EXPECT_TRUE(meldungen().first().contains(QStringLiteral("höchstens 23"))) << meldungen().first().toStdString();
    antwort = QStringLiteral("23");
    EXPECT_TRUE(EtikettenDrucken(0, QStringLiteral("D"), false));
    // 23 used places: the first row is all used.
    EXPECT_EQ(nummern().front(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(nummern().back(), (std::vector<int>{2, 0, 0}));
    EtikettenHooks().EtikettenEingabe = {};
}

// 300 materials: the choice holds for each of them, also past the 256th.
TEST_F(Etiketten, MaterialChoiceTakesAnyNumberOfMaterials)
{
    QStringList zeilen;
    for (int i = 0; i < 300; ++i)
        zeilen << QStringLiteral("1|1,000|M%1|||||").arg(i);
    auftrag(zeilen);
    platform::DialogResult antwort;
    antwort.button = platform::mrOk;
    // Only the first and the last of 300 materials are checked.
    antwort.checked = QList<bool>(300, false);
    antwort.checked[0] = true;
    antwort.checked[299] = true;
    skript().push(antwort);
    MaterialAuswahl();
    ASSERT_EQ(MaterialAuswahlListe().size(), 300);
    // The dialog was offered with every material checked.
    EXPECT_EQ(skript().requests().back().checked, QList<bool>(300, true));
    EXPECT_EQ(MaterialAuswahlListe()[0], QStringLiteral("M0"));
    EXPECT_EQ(MaterialAuswahlListe()[299], QStringLiteral("M299"));
    // Unchecked entries stay in the list as empty strings, so each position still matches its
    // material.
    EXPECT_TRUE(MaterialAuswahlListe()[256].isEmpty());
    Etikettenformat() = etikettenFormat("8", 1, 0);
    EtikettenErzeugen(0);
    // Only order rows 1 and 300 get labels.
    EXPECT_EQ(bogen(), QStringLiteral("A|1|1|1 ; A|300|1|1 ;  ;  ;  ;  ;  ; "));
}

// A label prints names Windows-1252 cannot hold as typed, in the Unicode
// font of its text's family.
TEST_F(Etiketten, NamesOutsideWindows1252PrintAsTyped)
{
    Globals().Auftrag->Kunde = QStringLiteral("Dvořák");
    // Remark of order row 1 with letters outside Windows-1252.
    Globals().Auftrag->Grid().SetCellText(spBemerkung, 1, QStringLiteral("Łódź"));
    Etikettenformat() = etikettenFormat("3", 1, 0, "<K> <4>");
    PDFAusgabe().AusgabeEinstellungen.AusgabeID = 2;
    ASSERT_TRUE(EtikettenDrucken(0, QStringLiteral("A"), true));
    const QString datei = home() + QStringLiteral("/Auftrag7_Etiketten.PDF");
    QString ausgabe;
    // qpdf checks the PDF's structure.
    EXPECT_TRUE(rptest::QpdfCheck(datei, &ausgabe)) << ausgabe.toStdString();
    const QString text = layoutText(datei).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Dvořák Łódź"))) << text.toStdString();
    // The Unicode font of the fixed-width family is embedded.
    EXPECT_TRUE(rptest::PdfFonts(datei).contains(QStringLiteral("DejaVuSansMono"))) << datei.toStdString();
}
