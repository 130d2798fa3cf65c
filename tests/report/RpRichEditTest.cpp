#include "report/RpRichEdit.h"

#include "support/PdfTools.h"
#include "support/TestUtil.h"
#include "SyntheticReport.h"

#include "platform/Interaction.h"
#include "report/RpPage.h"
#include "report/RpReport.h"
#include "report/rtf/RichEdit98.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class RpRichEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto scripted = std::make_unique<platform::ScriptedInteraction>();
        m_scripted = scripted.get();
        m_previous = platform::setInteraction(std::move(scripted));
        m_report.CompressionMethod = TPdfCompressionMethod::cmNone;
    }
    void TearDown() override { platform::setInteraction(std::move(m_previous)); }

    // A page with one band holding a rich-text item of the given height.
    TRpRicheditText* seite(int hoehe, int bandHoehe = -1)
    {
        m_page = std::make_unique<TRpPage>();
        m_page->Name = QStringLiteral("Seite");
        m_band = rptest::AddBand(m_page.get(), QStringLiteral("Band"), btTitle, alTop, 0,
                                 bandHoehe < 0 ? hoehe : bandHoehe);
        auto* item = NewControl<TRpRicheditText>(m_band);
        item->Name = QStringLiteral("Rich");
        item->SetBounds(10, 0, 600, hoehe);
        item->OnGetRichEdit = [this](TRpRicheditText*, TRichEdit98*& r) { r = &m_text; };
        return item;
    }

    QString drucken(const QString& name)
    {
        m_report.FileName = m_dir.filePath(name);
        EXPECT_TRUE(m_report.PrintPages({m_page.get()}));
        EXPECT_TRUE(rptest::QpdfCheck(m_report.FileName));
        return rptest::UncompressedPdf(m_report.FileName);
    }

    void text(const QByteArray& rumpf)
    {
        const QString fehler = m_text.SetRtfText(
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Calibri;}{\\f2 Times New Roman;}}" + rumpf + "}");
        ASSERT_TRUE(fehler.isEmpty()) << fehler.toStdString();
    }

    QTemporaryDir m_dir;
    platform::ScriptedInteraction* m_scripted = nullptr;
    std::unique_ptr<platform::Interaction> m_previous;
    TRpReport m_report;
    std::unique_ptr<TRpPage> m_page;
    TRpLayoutPanel* m_band = nullptr;
    TRichEdit98 m_text;
};

TEST_F(RpRichEditTest, ZeichenInIhrenSchriften)
{
    seite(200);
    text("\\f0\\fs24 A\\b B\\b0\\i C\\i0\\ul D\\ulnone\\f1 E\\f2\\b\\i F");
    const QString pdf = drucken(QStringLiteral("schriften.pdf"));
    // Base font of each written text, in order.
    QStringList basisschriften;
    const QRegularExpression basis(QStringLiteral("/BaseFont /([\\w-]+)"));
    for (auto it = basis.globalMatch(pdf); it.hasNext();)
        basisschriften << it.next().captured(1);
    QStringList gesehen;
    const QRegularExpression zug(QStringLiteral("/F(\\d+) \\d+ Tf|\\((.+?)\\) Tj"));
    QString schrift;
    for (auto it = zug.globalMatch(pdf); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(1).isEmpty())
            gesehen << m.captured(2) + u'/' + schrift;
        else
            schrift = basisschriften.value(m.captured(1).toInt());
    }
    // Calibri is no listed screen font: the fixed-width family. The
    // underlined "D" gets "__" at its own place.
    EXPECT_EQ(gesehen, (QStringList{"A/Helvetica", "B/Helvetica-Bold", "C/Helvetica-Oblique", "__/Helvetica",
                                    "D/Helvetica", "E/Courier", "F/Times-BoldItalic"}));
    EXPECT_TRUE(pdf.contains(QStringLiteral("47.5 814.3 Td\n(__) Tj\nET\nBT\n47.5 814.3 Td\n(D) Tj")));
    EXPECT_TRUE(m_scripted->requests().isEmpty());
}

// Characters Windows-1252 cannot hold print as typed, in the Unicode font of
// their family and style; the others stay in the standard fonts.
TEST_F(RpRichEditTest, ZeichenAusserhalbVonWindows1252WieGetippt)
{
    seite(200);
    text("\\f0\\fs24 Dvo\\u345?\\'e1k \\u321?\\'f3d\\u378?\\par\\f2\\b\\i \\u321?ukasz\\par\\f1 \\u937?");
    drucken(QStringLiteral("unicode.pdf"));
    const QString gelesen = rptest::PdfPageTexts(m_report.FileName).value(0).simplified();
    EXPECT_EQ(gelesen, QStringLiteral("Dvořák Łódź Łukasz Ω"));
    QStringList schriften = rptest::PdfFonts(m_report.FileName);
    schriften.sort();
    EXPECT_EQ(schriften, (QStringList{"DejaVuSans", "DejaVuSansMono-Bold", "DejaVuSerif-Bold",
                                      "Helvetica", "Times-BoldItalic"}));
}

QByteArray zeilen(int anzahl)
{
    QByteArray rumpf = "\\f0\\fs24 ";
    for (int i = 1; i <= anzahl; ++i)
        rumpf += "Zeile" + QByteArray::number(i) + "\\par ";
    return rumpf;
}

TEST_F(RpRichEditTest, LangerTextBrichtDieSeiteNurWennErlaubt)
{
    for (const bool erlaubt : {true, false}) {
        SCOPED_TRACE(erlaubt);
        TRpRicheditText* item = seite(100);
        item->SetAutoStretch(true);
        item->Frame.DrawTop = item->Frame.DrawBottom = item->Frame.DrawLeft = item->Frame.DrawRight = true;
        if (erlaubt)
            item->PageSettings = TPageSettings(item->PageSettings | prAllowPageBreak);
        // 19 px lines of 28.5 units: about 57 lines on an A4 page.
        text(zeilen(100));
        const QString pdf = drucken(QStringLiteral("lang%1.pdf").arg(erlaubt));
        const QStringList seiten = rptest::PdfPageTexts(m_report.FileName);
        if (erlaubt) {
            ASSERT_EQ(seiten.size(), 2);
            EXPECT_TRUE(seiten[0].contains(u"Zeile1\n"_qs));
            EXPECT_FALSE(seiten[0].contains(u"Zeile100"_qs));
            // The line cut at the page end starts the next page, which has
            // its own frame around the rest.
            const int erste = seiten[1].section(u'\n', 0, 0).mid(5).toInt();
            EXPECT_TRUE(seiten[0].contains(u"Zeile%1\n"_qs.arg(erste - 1)));
            EXPECT_FALSE(seiten[0].contains(u"Zeile%1\n"_qs.arg(erste)));
            EXPECT_TRUE(seiten[1].contains(u"Zeile100"_qs));
            EXPECT_EQ(item->PrintedBottom() > 0, true);
        } else {
            ASSERT_EQ(seiten.size(), 1);
            EXPECT_TRUE(seiten[0].contains(u"Zeile1\n"_qs));
            EXPECT_FALSE(seiten[0].contains(u"Zeile70"_qs));
            EXPECT_EQ(item->PrintedBottom(), 0);
        }
    }
}

// A line higher than the page, with page breaks allowed: the document fails
// with a message instead of printing the line nowhere and an empty page per
// character. A file of an earlier run stays.
TEST_F(RpRichEditTest, ZeileHoeherAlsDieSeiteBrichtMitMeldungAb)
{
    const struct {
        const char* name;
        int breite;
        QByteArray text;
        int seitenHoehe;    // 0: A4
    } faelle[] = {
        {"one line", 600, "\\f0\\fs24 oben\\par\\fs48\\sl-30000 ABCDE\\par\\fs24 unten", 0},
        {"a character per line", 30, "\\f0\\fs48\\sl-30000 ABCDE", 0},
        {"first line", 600, "\\f0\\fs48\\sl-30000 ABCDE", 0},
        // Letters of 200 points on a label page of 150 points print on no
        // page, however many pages are begun for them.
        {"letters taller than the page", 30, "\\f0\\fs400 ABCDEFGH", 300},
        {"one letter taller than the page", 600, "\\f0\\fs24 oben\\par\\fs400 A", 300},
        {"a tall letter first", 600, "\\f0\\fs400 A", 300},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        TRpRicheditText* item = seite(100);
        if (fall.seitenHoehe > 0)
            m_page->SetBounds(0, 0, 800, fall.seitenHoehe);
        item->SetWidth(fall.breite);
        item->SetAutoStretch(true);
        item->PageSettings = TPageSettings(item->PageSettings | prAllowPageBreak);
        text(fall.text);
        m_report.FileName = m_dir.filePath(QStringLiteral("hoch.pdf"));
        ASSERT_TRUE(testutil::writeBytes(m_report.FileName, "alt"));
        const qsizetype vorher = m_scripted->requests().size();
        EXPECT_FALSE(m_report.PrintPages({m_page.get()}));
        ASSERT_EQ(m_scripted->requests().size(), vorher + 1);
        EXPECT_TRUE(m_scripted->requests().back().text.contains(
            QStringLiteral("Eine Zeile des Textes \"Rich\" ist höher als der Platz auf der Seite.")))
            << m_scripted->requests().back().text.toStdString();
        EXPECT_EQ(testutil::readBytes(m_report.FileName), QByteArray("alt"));
    }
    // The same lines at a height that fits go on over the pages.
    TRpRicheditText* item = seite(100);
    item->SetAutoStretch(true);
    item->PageSettings = TPageSettings(item->PageSettings | prAllowPageBreak);
    text("\\f0\\fs24 oben\\par\\fs48\\sl-12000 ABCDE\\par\\fs24 unten");
    drucken(QStringLiteral("passt.pdf"));
    const QStringList seiten = rptest::PdfPageTexts(m_report.FileName);
    ASSERT_EQ(seiten.size(), 2);
    EXPECT_EQ(seiten[0].simplified(), QStringLiteral("oben ABCDE"));
    EXPECT_EQ(seiten[1].simplified(), QStringLiteral("unten"));
}

TEST_F(RpRichEditTest, HoeheOhneNachlaufendeLeerzeilen)
{
    TRpRicheditText* item = seite(40);
    item->SetAutoStretch(true);
    text("\\f0\\fs24 eins\\par zwei");
    item->PrepareText(nullptr, QString());
    const int hoehe = item->MeasuredHeight();
    // Two lines of 19 px: 39 x 1.5 = 58.5, rounded 59, + inset 2 + 5 + 1 + 1.
    EXPECT_EQ(hoehe, 59 + 2 + 5 + 1 + 1);
    text("\\f0\\fs24 eins\\par zwei\\par\\par  \\par");
    item->PrepareText(nullptr, QString());
    EXPECT_EQ(item->MeasuredHeight(), hoehe);
    EXPECT_EQ(item->TextHeight(), hoehe);
    item->SetAutoStretch(false);
    item->PrepareText(nullptr, QString());
    EXPECT_EQ(item->TextHeight(), 40);
}

TEST_F(RpRichEditTest, PlatzhalterUndTabelle)
{
    TRpRicheditText* item = seite(200);
    text("\\f0\\fs24 Kunde <K>\\par\\trowd\\trgaph75\\cellx1500\\cellx3000\\pard\\intbl a\\cell b\\cell\\row\\pard");
    item->OnGetRichEditText = [](TRpRicheditText*, QByteArray& rtf) {
        rtf.replace("<K>", RtfMaskieren(u"Säge {1}"));
    };
    const QString pdf = drucken(QStringLiteral("tabelle.pdf"));
    EXPECT_EQ(rptest::PdfPageTexts(m_report.FileName).value(0).simplified().remove(u' '), u"KundeSäge{1}ab"_qs);
    // The row's frame, 200 x 20 px, and the line between its two cells,
    // 100 px to the right, 0.1 wide (the file holds half the layout units).
    EXPECT_TRUE(pdf.contains(QStringLiteral("0.1 w\n[] 0 d\n0 0 0 RG\n28 795.25 150 15 re\nS\n103 810.25 m\n103 795.25 l")));
}

TEST_F(RpRichEditTest, FehlerhafterTextWirdEinmalGemeldet)
{
    TRpRicheditText* item = seite(100);
    text("\\f0\\fs24 gut");
    item->OnGetRichEditText = [](TRpRicheditText*, QByteArray& rtf) { rtf = "{\\rtf1 halb {\\b fett"; };
    drucken(QStringLiteral("kaputt1.pdf"));
    drucken(QStringLiteral("kaputt2.pdf"));
    // What was read is printed; the message goes through the interaction
    // service once, not once per print.
    EXPECT_EQ(rptest::PdfPageTexts(m_report.FileName).value(0).simplified().remove(u' '), u"halbfett"_qs);
    ASSERT_EQ(m_scripted->requests().size(), 1);
    EXPECT_TRUE(m_scripted->requests()[0].text.startsWith(u"Der RTF-Text ist fehlerhaft: "_qs));
}

TEST_F(RpRichEditTest, OhneRichEditDruecktEsAlsText)
{
    TRpRicheditText* item = seite(100);
    item->OnGetRichEdit = nullptr;
    item->SetText(QStringLiteral("schlicht"));
    drucken(QStringLiteral("schlicht.pdf"));
    EXPECT_EQ(rptest::PdfPageTexts(m_report.FileName).value(0).simplified(), "schlicht");
}

} // namespace
