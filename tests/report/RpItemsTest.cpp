/*
 * Tests the report items: variable substitution in texts, font size, leading and colour rules, PDF
 * font names, text measuring and word wrapping, picture loading with its error messages, and where
 * images and labels land in printed PDF files. Each table-driven case builds a fresh page, band
 * and item, so no case sees another's state. RpImagePrintTest installs a scripted interaction per
 * test, restores the previous one afterwards, and prints uncompressed so the file's operators can
 * be searched as text. StandardfehlerFang sends descriptor 2 into a temporary file while it lives,
 * so a test can check that loading printed nothing to standard error.
 */
#include "report/RpItems.h"

#include "support/PdfTools.h"
#include "SyntheticReport.h"

#include "platform/Interaction.h"
#include "report/RpPage.h"
#include "report/RpReport.h"

#include <QBuffer>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

// One substitution case: the input, the expected result, and whether the page gets an
// OnReplaceVars handler; without one, the KUNDE case shows the variable turning into its
// upper-case name without the guillemets.
struct VariableCase {
    QString text;
    QString want;
    bool handler = true;
};

TEST(RpItemsTest, ReplaceVariables)
{
    // The handler looks names up here and leaves unknown ones unchanged; it receives them in upper
    // case, since «Kunde» and «name» resolve through KUNDE and NAME. TELEFON is empty to exercise
    // the optional «?...» form.
    const QMap<QString, QString> values{{"KUNDE", "Holzbau Meier"}, {"TELEFON", ""}, {"NAME", "X"}, {"A", "x"}};
    // A «?NAME» that expands to empty drops its whole line with its break, for CRLF and LF alike,
    // while a plain «NAME» leaves the rest of the line. An unclosed « ends the name at the end of
    // text or line, and "«A\nB" shows the break after it is consumed too. DATUM, UHRZEIT and SEITE
    // come from the page: the fixed clock and page 1.
    const VariableCase cases[] = {
        {"ohne Variablen", "ohne Variablen"},
        {"Datum: «DATUM»", "Datum: 12.03.2026"},
        {"«uhrzeit» Uhr", "07:05 Uhr"},
        {"Kunde: «Kunde»", "Kunde: Holzbau Meier"},
        {"Kunde: «Kunde»", "Kunde: KUNDE", false},
        {"Zeile1\r\nTel. «?TELEFON»\r\nZeile3", "Zeile1\r\nZeile3"},
        {"Zeile1\r\nTel. «TELEFON»\r\nZeile3", "Zeile1\r\nTel. \r\nZeile3"},
        {"Zeile1\nTel. «?TELEFON» Ende\nZeile3", "Zeile1\nZeile3"},
        {"Kopf «?TELEFON»", ""},
        {"Name «NAME", "Name X"},
        {"«A\nB", "xB"},
        {"Seite «SEITE»", "Seite 1"},
        {"«?KUNDE», «name»", "Holzbau Meier, X"},
    };
    for (const VariableCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TRpPage page;
        // A fixed clock makes «DATUM» and «uhrzeit» predictable; 07:05:59 prints as 07:05, so the
        // seconds are dropped, not rounded.
        page.Clock = [] { return QDateTime(QDate(2026, 3, 12), QTime(7, 5, 59)); };
        if (c.handler)
            page.OnReplaceVars = [&](TRpControl*, QString& v) { v = values.value(v, v); };
        auto* band = NewControl<TRpLayoutPanel>(&page);
        auto* text = NewControl<TRpText>(band);
        QString s = c.text;
        // ReplaceVariables edits s in place and reaches the handler and clock through the text's
        // band and page.
        ReplaceVariables(text, s);
        EXPECT_EQ(s, c.want);
    }
}

TEST(RpItemsTest, FontSizeLeadingAndColour)
{
    TRpText text;
    text.SetFontSize(10);
    // Sizes are kept doubled inside: 10 points are stored as 20, and the test expects 15 as the
    // screen size for 10.
    EXPECT_EQ(text.InternalFontSize(), 20);
    EXPECT_EQ(text.FontSize(), 10);
    EXPECT_EQ(text.ScreenFontSize(), 15);
    // Zero and negative sizes are ignored, so the size stays 10.
    text.SetFontSize(0);
    text.SetFontSize(-3);
    EXPECT_EQ(text.FontSize(), 10);
    // Leading equal to the internal size is kept as "follow the font".
    text.SetLeading(20);
    EXPECT_EQ(text.Leading(), 20);
    // Leading 20 equalled the internal size, so it follows the font: size 12 gives internal 24 and
    // the leading moves with it.
    text.SetFontSize(12);
    EXPECT_EQ(text.Leading(), 24);
    // A leading that differs from the font stays when the font changes; a negative leading is
    // ignored and a negative word space becomes 0.
    text.SetLeading(30);
    text.SetFontSize(8);
    EXPECT_EQ(text.Leading(), 30);
    text.SetLeading(-1);
    EXPECT_EQ(text.Leading(), 30);
    text.SetWordSpace(-2);
    EXPECT_EQ(text.WordSpace(), 0);

    text.SetFontColor(clRed);
    // A value outside the allowed colours raises EPdfInvalidValue with this message and leaves the
    // earlier colour in place.
    try {
        text.SetFontColor(0x10000000);
        FAIL() << "colour taken";
    } catch (const EPdfInvalidValue& e) {
        EXPECT_STREQ(e.what(), "the color you selected is not allowed.");
    }
    EXPECT_EQ(text.FontColor(), clRed);
}

TEST(RpItemsTest, PdfFontNamesByStyle)
{
    struct Case {
        TRpFontName font;
        bool bold;
        bool italic;
        const char* want;
    };
    // Bold and italic add -Bold, -Italic or -BoldItalic to the base name; fnScript gets no styled
    // name, so it stays "Script" even when bold and italic.
    const Case cases[] = {
        {fnArial, false, false, "Arial"},           {fnArial, true, true, "Arial-BoldItalic"},
        {fnTimesRoman, true, false, "Times-Bold"},  {fnFixedWidth, false, true, "FixedWidth-Italic"},
        {fnScript, true, true, "Script"},
    };
    for (const Case& c : cases) {
        TRpLabel label;
        label.FontName = c.font;
        label.FontBold = c.bold;
        label.FontItalic = c.italic;
        EXPECT_EQ(label.PdfFontName(), c.want);
    }
}

TEST(RpItemsTest, TextHeightOfAutoStretchingTexts)
{
    TRpPage page;
    auto* band = NewControl<TRpLayoutPanel>(&page);
    auto* text = NewControl<TRpText>(band);
    text->SetHeight(44);
    text->SetLeading(20);
    text->SetText(QStringLiteral("eins\r\nzwei\r\ndrei"));
    // Without AutoStretch the measured height is the item's own 44, whatever the text holds.
    text->PrepareText(page.MeasuringCanvas(), text->Text());
    EXPECT_EQ(text->MeasuredHeight(), 44);
    text->SetAutoStretch(true);
    text->PrepareText(page.MeasuringCanvas(), text->Text());
    // With AutoStretch three lines at leading 20 give 60, and the test expects a further 5 and 2
    // on top of them.
    EXPECT_EQ(text->MeasuredHeight(), 60 + 5 + 2);
    text->Frame.DrawTop = true;
    text->Frame.DrawBottom = true;
    text->Frame.Width = 3;
    // TextHeight adds the frame width for each drawn edge: top and bottom at width 3 add 6 to the
    // measured 67.
    EXPECT_EQ(text->TextHeight(), 60 + 5 + 2 + 6);
}

TEST(RpItemsTest, WordWrapBreaksAtBlanksAndKeepsLineBreaks)
{
    // FixedWidth at 10 points: every character is 12 units wide; the text
    // area is inset by 2 on each side.
    struct Case {
        int width;
        QString text;
        QString want;
    };
    // At width 100 the inner 96 holds 8 characters of 12: "eins zwei" needs 9, so each word takes
    // a line. At 150 the inner 146 holds 12, so "eins zwei" fits but " drei" would make 14. Blanks
    // at a break vanish, and existing CRLF breaks stay.
    const Case cases[] = {
        {100, "eins zwei drei", "eins\r\nzwei\r\ndrei"},
        {150, "eins zwei drei", "eins zwei\r\ndrei"},
        {400, "eins zwei drei", "eins zwei drei"},
        {400, "eins\r\nzwei", "eins\r\nzwei"},
        {100, "eins   zwei", "eins\r\nzwei"},
        // A word wider than the column is broken inside, wherever it stands.
        {100, "abcdefghijkl xy", "abcdefgh\r\nijkl xy"},
        {100, "ab abcdefghijklmnopqrst cd", "ab\r\nabcdefgh\r\nijklmnop\r\nqrst cd"},
        {100, "abcdefghij\r\nzwei", "abcdefgh\r\nij\r\nzwei"},
        // A rule drawn with characters stays one line, cut by the column.
        {100, "============ ab", "============\r\nab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " / " + std::to_string(c.width));
        TRpPage page;
        auto* band = NewControl<TRpLayoutPanel>(&page);
        auto* text = NewControl<TRpText>(band);
        text->FontName = fnFixedWidth;
        text->SetFontSize(10);
        text->WordWrap = true;
        text->SetWidth(c.width);
        // The wrapped lines, joined with CRLF, are read back from PreparedText.
        text->PrepareText(page.MeasuringCanvas(), c.text);
        EXPECT_EQ(text->PreparedText(), c.want);
    }
}

TEST(RpItemsTest, TextPropertyTrimsAndSplitsLines)
{
    TRpText text;
    text.SetText(QStringLiteral("  eins\r\nzwei\n\r\n"));
    // Lines splits at CRLF and a lone LF alike and keeps leading blanks, while Text joins with
    // CRLF and trims both ends, so "  eins" loses its blanks and the trailing empty line goes.
    EXPECT_EQ(text.Lines(), QStringList({"  eins", "zwei", ""}));
    EXPECT_EQ(text.Text(), QStringLiteral("eins\r\nzwei"));
}

TEST(RpItemsTest, LabelWidthIsMeasuredInItsFont)
{
    TRpLabel label;
    label.FontName = fnFixedWidth;
    label.SetFontSize(10);
    label.Caption = QStringLiteral("ABCD");
    // FixedWidth at 10 points is 12 units a character, so four give 48; Arial measures by its own
    // widths, 13.34 for "A".
    EXPECT_FLOAT_EQ(label.GetTextWidth(), 48);
    label.FontName = fnArial;
    label.Caption = QStringLiteral("A");
    EXPECT_FLOAT_EQ(label.GetTextWidth(), 13.34f);
}

TEST(RpItemsTest, PictureKindsAreChecked)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    const TRpPicture bitmap = TRpPicture::FromImage(image);
    EXPECT_EQ(bitmap.Width(), 4);
    EXPECT_EQ(bitmap.Height(), 3);
    const TPaletteEntry want{10, 20, 30};
    // (3, 2) is the bottom-right pixel of the 4 x 3 picture, holding the fill colour as a palette
    // entry.
    EXPECT_EQ(bitmap.Bitmap.Pixel(3, 2), want);
    TRpJpegImage jpeg;
    try {
        // A TRpJpegImage refuses a bitmap with this message, while a plain TRpImage below takes
        // the same picture.
        jpeg.SetPicture(bitmap);
        FAIL() << "bitmap taken";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "only jpeg image is allowed!");
    }
    TRpImage plain;
    plain.SetPicture(bitmap);
    EXPECT_FALSE(plain.Picture().IsEmpty());
    // A missing file raises ERpError; reading /dev/zero, which never ends, must stop with
    // ERpFileTooLarge.
    EXPECT_THROW(TRpPicture::LoadFromFile(QStringLiteral("/nicht/da.bmp"), true), ERpError);
    EXPECT_THROW(TRpPicture::LoadFromFile(QStringLiteral("/dev/zero"), false), ERpFileTooLarge);
}

// What the process writes on standard error while it lives, at the level
// of the file descriptor: libraries that print past Qt are caught too.
class StandardfehlerFang {
public:
    // Flushing first sends earlier buffered output to the real stream; a duplicate of descriptor 2
    // is kept for the destructor, then descriptor 2 is pointed at an anonymous temporary file.
    StandardfehlerFang()
    {
        std::fflush(stderr);
        m_alt = ::dup(2);
        m_datei = std::tmpfile();
        ::dup2(::fileno(m_datei), 2);
    }
    ~StandardfehlerFang()
    {
        // Flush before restoring so buffered output still lands in the capture file; closing the
        // temporary file removes it.
        std::fflush(stderr);
        ::dup2(m_alt, 2);
        ::close(m_alt);
        std::fclose(m_datei);
    }
    StandardfehlerFang(const StandardfehlerFang&) = delete;
    StandardfehlerFang& operator=(const StandardfehlerFang&) = delete;

    QByteArray text() const
    {
        // Without this flush, output still in stdio's buffer would be missing from the result.
        std::fflush(stderr);
        QByteArray inhalt;
        std::rewind(m_datei);
        char puffer[4096];
        // Reads in chunks of 4096 until fread returns 0, collecting the whole capture from its
        // start.
        while (const std::size_t n = std::fread(puffer, 1, sizeof puffer, m_datei))
            inhalt.append(puffer, qsizetype(n));
        return inhalt;
    }

private:
    // Duplicate of the original descriptor 2, put back in the destructor.
    int m_alt = -1;
    // Temporary file receiving descriptor 2's output while the object lives.
    std::FILE* m_datei = nullptr;
};

// A picture that is broken or no picture at all is refused with the
// program's message; nothing of the image libraries reaches standard
// error. Whole pictures still load.
TEST(RpItemsTest, BrokenPicturesAreRefusedQuietly)
{
    QImage bild(40, 20, QImage::Format_RGB32);
    bild.fill(Qt::red);
    // Encodes the 40 x 20 red picture in the given format into memory, giving valid contents to
    // load or to damage.
    const auto kodiert = [&](const char* format) {
        QByteArray bytes;
        QBuffer puffer(&bytes);
        puffer.open(QIODevice::WriteOnly);
        bild.save(&puffer, format);
        return bytes;
    };
    const QByteArray jpeg = kodiert("JPG");
    const QByteArray png = kodiert("PNG");
    QByteArray pngFalscheSumme = png;
    // Flips bits in one byte, keeping the length, so the PNG fails to read as the case's name
    // describes.
    pngFalscheSumme[40] = char(pngFalscheSumme[40] ^ 0x55);
    QTemporaryDir ordner;
    const struct {
        const char* name;
        QByteArray bytes;
        bool lesbar;
    } faelle[] = {
        {"png", png, true},
        {"jpeg", jpeg, true},
        {"text", "kein Bild", false},
        {"empty", "", false},
        {"png cut in half", png.left(png.size() / 2), false},
        {"png with a wrong checksum", pngFalscheSumme, false},
        {"jpeg cut before its data", jpeg.left(120), false},
        {"jpeg marker and junk", QByteArray("\xFF\xD8\xFF\xE0junkjunkjunk"), false},
    };
    for (const auto& f : faelle) {
        for (const bool alsBitmap : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (alsBitmap ? " as bitmap" : ""));
            // Every case uses the same name ending in .JPG, yet the PNG case is expected to load.
            const QString datei = ordner.filePath(QStringLiteral("Kopf.JPG"));
            QFile schreiben(datei);
            ASSERT_TRUE(schreiben.open(QIODevice::WriteOnly));
            schreiben.write(f.bytes);
            schreiben.close();
            // Capture starts only after the file is written, so only the loading is checked for
            // output on standard error.
            const StandardfehlerFang fang;
            if (f.lesbar) {
                EXPECT_EQ(TRpPicture::LoadFromFile(datei, alsBitmap).Width(), 40);
            } else {
                try {
                    TRpPicture::LoadFromFile(datei, alsBitmap);
                    ADD_FAILURE() << "read";
                } catch (const ERpError& e) {
                    // The message carries the file's full path in place of %1.
                    EXPECT_EQ(QString::fromStdString(e.what()),
                              QStringLiteral("Die Bilddatei %1 kann nicht gelesen werden.").arg(datei));
                }
            }
            // Nothing may reach descriptor 2 while loading, whether it succeeded or failed.
            EXPECT_EQ(fang.text(), QByteArray());
        }
    }
}

class RpImagePrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // setInteraction returns the interaction it replaces; keeping it lets TearDown put it back
        // so the scripted one does not outlive the test.
        m_previous = platform::setInteraction(std::make_unique<platform::ScriptedInteraction>());
        // Uncompressed output lets the tests search image objects, matrices and spacing operators
        // as plain text.
        m_report.CompressionMethod = TPdfCompressionMethod::cmNone;
    }
    void TearDown() override { platform::setInteraction(std::move(m_previous)); }

    // Holds each test's PDF files and is removed with the fixture.
    QTemporaryDir m_dir;
    std::unique_ptr<platform::Interaction> m_previous;
    TRpReport m_report;
};

TEST_F(RpImagePrintTest, SharedImageIsStoredOnceForAllPages)
{
    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared);
        // The 500-row synthetic report prints on ten pages, which both counts below expect.
        rptest::SyntheticReport r = rptest::MakeSyntheticReport(500);
        auto* header = dynamic_cast<TRpLayoutPanel*>(r.Page->FindControl(QStringLiteral("Kopf")));
        ASSERT_NE(header, nullptr);
        auto* logo = NewControl<TRpImage>(header);
        logo->Name = QStringLiteral("Logo");
        logo->SetBounds(800, 0, 40, 40);
        logo->SharedImage = shared;
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(qRgb(200, 0, 0));
        logo->SetPicture(TRpPicture::FromImage(image));
        m_report.FileName = m_dir.filePath(QStringLiteral("logo%1.pdf").arg(shared));
        ASSERT_TRUE(m_report.PrintPages({r.Page.get()}));
        EXPECT_TRUE(rptest::QpdfCheck(m_report.FileName));
        const QString pdf = rptest::UncompressedPdf(m_report.FileName);
        // With SharedImage the picture is one image object drawn from every page; without it each
        // of the ten pages carries its own.
        EXPECT_EQ(pdf.count(QStringLiteral("/Subtype /Image")), shared ? 1 : 10);
        // Either way the logo is drawn once per page, under a name that starts with Logo and may
        // carry a number.
        EXPECT_EQ(pdf.count(QRegularExpression(QStringLiteral("/Logo\\d* Do"))), 10);
    }
}

// Where a picture of 40 x 20 lands in an image item of 200 x 100 at
// (100, 300) on an A4 page (1684 high); the file holds half the values.
TEST_F(RpImagePrintTest, PictureIsFittedIntoTheItem)
{
    struct Case {
        TStretchMode stretch;
        const char* matrix;
    };
    const Case cases[] = {
        // 200 x 100 over the whole item: lower edge at 1684 - 400.
        {smStretch, "100 0 0 50 50 642 cm"},
        // Scaled by 5 to 200 x 100 as well (the same ratio).
        {smStretchProportional, "100 0 0 50 50 642 cm"},
        // Own size, top-left at the item's corner: lower edge 1684 - 320.
        {smNone, "20 0 0 10 50 682 cm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.stretch));
        auto page = std::make_unique<TRpPage>();
        TRpLayoutPanel* band = rptest::AddBand(page.get(), QStringLiteral("Band"), btDetail, alNone, 300, 100);
        auto* image = NewControl<TRpImage>(band);
        image->Name = QStringLiteral("Bild");
        image->SetBounds(100, 0, 200, 100);
        image->Stretch = c.stretch;
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(qRgb(0, 0, 200));
        image->SetPicture(TRpPicture::FromImage(picture));
        m_report.FileName = m_dir.filePath(QStringLiteral("bild%1.pdf").arg(int(c.stretch)));
        ASSERT_TRUE(m_report.PrintPages({page.get()}));
        const QString pdf = rptest::UncompressedPdf(m_report.FileName);
        // The cm operator gives width, 0, 0, height, left and lower edge in half report units: the
        // item at x 100, 200 wide, becomes 100 0 0 50 50.
        EXPECT_TRUE(pdf.contains(QString::fromLatin1(c.matrix))) << pdf.toStdString();
    }
}

// A picture of another aspect is centred in the item.
TEST_F(RpImagePrintTest, ProportionalPictureIsCentred)
{
    struct Case {
        int width;
        int height;
        const char* matrix;
    };
    const Case cases[] = {
        // 40 x 40 -> 100 x 100, 50 in from the left.
        {40, 40, "50 0 0 50 75 642 cm"},
        // 20 x 40 -> 50 x 100, 75 in from the left.
        {20, 40, "25 0 0 50 87.5 642 cm"},
        // 80 x 10 -> 200 x 25, (100 - 25) div 2 = 37 down from the top.
        {80, 10, "100 0 0 12.5 50 661 cm"},
    };
    // The scale is the smaller of the two ratios; for 80 x 10 that is 2.5 (not 10), and the lower
    // edge is 1684 - (300 + 37 + 25) = 1322, halved to 661.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.matrix);
        auto page = std::make_unique<TRpPage>();
        TRpLayoutPanel* band = rptest::AddBand(page.get(), QStringLiteral("Band"), btDetail, alNone, 300, 100);
        auto* image = NewControl<TRpImage>(band);
        image->Name = QStringLiteral("Bild");
        image->SetBounds(100, 0, 200, 100);
        QImage picture(c.width, c.height, QImage::Format_RGB32);
        picture.fill(qRgb(0, 0, 200));
        image->SetPicture(TRpPicture::FromImage(picture));
        // Each case overwrites the same file, which is read before the next case prints.
        m_report.FileName = m_dir.filePath(QStringLiteral("mitte.pdf"));
        ASSERT_TRUE(m_report.PrintPages({page.get()}));
        const QString pdf = rptest::UncompressedPdf(m_report.FileName);
        EXPECT_TRUE(pdf.contains(QString::fromLatin1(c.matrix))) << pdf.toStdString();
    }
}

// Character spacing of a justified label: the free width spread over its
// characters (the spacing follows each, the last one included), else
// none. FixedWidth at 10 points is 12 units a character. The spacing
// written is compared with that of a plain label given it as CharSpace.
TEST_F(RpImagePrintTest, JustifiedLabelSpreadsItsCaption)
{
    // Prints one label on a fresh page and returns every Tc (character spacing) operator in the
    // uncompressed file, in order; it also checks the caption is readable once blanks are removed.
    const auto written = [this](int width, const QString& caption, bool justified, float charSpace) {
        auto page = std::make_unique<TRpPage>();
        TRpLayoutPanel* band = rptest::AddBand(page.get(), QStringLiteral("Band"), btDetail, alNone, 300, 100);
        auto* label = NewControl<TRpLabel>(band);
        label->SetBounds(100, 0, width, 30);
        label->FontName = fnFixedWidth;
        label->SetFontSize(10);
        label->CharSpace = charSpace;
        label->AlignJustified = justified;
        label->Caption = caption;
        m_report.FileName = m_dir.filePath(QStringLiteral("label.pdf"));
        EXPECT_TRUE(m_report.PrintPages({page.get()}));
        EXPECT_TRUE(rptest::PdfPageTexts(m_report.FileName).value(0).remove(u' ').contains(caption));
        const QString pdf = rptest::UncompressedPdf(m_report.FileName);
        QStringList result;
        const QRegularExpression tc(QStringLiteral("(-?[\\d.]+) Tc"));
        for (auto it = tc.globalMatch(pdf); it.hasNext();)
            result.append(it.next().captured(0));
        return result;
    };
    struct Case {
        const char* what;
        int width;
        QString caption;
        float charSpace;
        float spread;  // 0: no spacing written
    };
    // "ABC" is 36 wide: 300 - 36 = 264 over 3 characters is 88 each, and one "A" leaves 288. At
    // width 30 the caption does not fit, so nothing is written, not even its own spacing of 4.
    const Case cases[] = {
        {"300 - 36 over 3 characters", 300, "ABC", 0, 88},
        {"own spacing ignored", 300, "ABC", 4, 88},
        {"one character", 300, "A", 0, 288},
        {"caption wider than the label", 30, "ABC", 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList justified = written(c.width, c.caption, true, c.charSpace);
        if (c.spread > 0) {
            // A plain label given the expected spread as CharSpace must write the very same Tc, so
            // the value is compared as written, not converted to PDF units.
            const QStringList plain = written(c.width, c.caption, false, c.spread);
            ASSERT_EQ(plain.size(), 1);
            EXPECT_EQ(justified, plain);
        } else {
            EXPECT_TRUE(justified.isEmpty()) << justified.join(u' ').toStdString();
        }
    }
    // A plain label writes its own spacing of 4; justification replaces it, so the two differ.
    const QStringList own = written(300, QStringLiteral("ABC"), false, 4);
    ASSERT_EQ(own.size(), 1);
    EXPECT_NE(own, written(300, QStringLiteral("ABC"), true, 4));
}

// A text the standard fonts cannot show prints as typed, wrapped by the
// widths of the font that draws it: no word passes the column's edges.
TEST_F(RpImagePrintTest, UnicodeTextPrintsAsTypedInsideItsColumn)
{
    const QString text = QStringLiteral("Łódź Dvořák Žluťoučký kůň úpěl ďábelské ódy Šťastný Łukasz Žižkov Ωmega");
    const struct {
        TRpFontName font;
        bool bold;
        bool italic;
    } fonts[] = {{fnArial, false, false}, {fnArial, true, true}, {fnTimesRoman, true, false},
                 {fnFixedWidth, false, true}, {fnScript, false, false}};
    for (const auto& f : fonts) {
        // A distinct trace value for each font and style pair.
        SCOPED_TRACE(int(f.font) * 4 + f.bold * 2 + f.italic);
        auto page = std::make_unique<TRpPage>();
        TRpLayoutPanel* band = rptest::AddBand(page.get(), QStringLiteral("Band"), btDetail, alNone, 300, 400);
        auto* item = NewControl<TRpText>(band);
        // At x 100 and 260 wide the item spans 50 to 180 in the file's half units, the bounds
        // checked below.
        item->SetBounds(100, 0, 260, 400);
        item->FontName = f.font;
        item->FontBold = f.bold;
        item->FontItalic = f.italic;
        item->SetFontSize(12);
        item->WordWrap = true;
        item->SetText(text);
        m_report.FileName = m_dir.filePath(QStringLiteral("unicode.pdf"));
        ASSERT_TRUE(m_report.PrintPages({page.get()}));
        QString check;
        EXPECT_TRUE(rptest::QpdfCheck(m_report.FileName, &check)) << check.toStdString();
        const std::vector<rptest::PdfWord> words = rptest::PdfWords(m_report.FileName);
        QStringList read;
        for (const rptest::PdfWord& w : words) {
            read << w.Text;
            // The item spans 50 to 180 points.
            EXPECT_GE(w.Left, 50 - 0.5) << w.Text.toStdString();
            EXPECT_LE(w.Right, 180 + 0.5) << w.Text.toStdString();
        }
        // Read back in order, the words must give the text as typed: wrapping dropped or altered
        // no character.
        EXPECT_EQ(read.join(u' '), text);
        // Wrapped, not cut: more than one line.
        ASSERT_FALSE(words.empty());
        EXPECT_GT(words.back().Top, words.front().Top);
    }
}

// Only a text the standard fonts cannot show is drawn with the embedded
// font; the texts around it stay in the standard font, as before.
TEST_F(RpImagePrintTest, OnlyTheTextThatNeedsItTakesTheUnicodeFont)
{
    auto page = std::make_unique<TRpPage>();
    TRpLayoutPanel* band = rptest::AddBand(page.get(), QStringLiteral("Band"), btDetail, alNone, 300, 100);
    // The first and third captions fit Windows-1252; "Łódź" does not and needs the embedded font.
    const QString captions[] = {QStringLiteral("Müller 12 €"), QStringLiteral("Łódź"), QStringLiteral("Süd")};
    for (int i = 0; i < 3; ++i) {
        auto* label = NewControl<TRpLabel>(band);
        label->SetBounds(100, i * 30, 300, 30);
        label->FontName = fnArial;
        label->SetFontSize(10);
        label->Caption = captions[i];
    }
    m_report.FileName = m_dir.filePath(QStringLiteral("gemischt.pdf"));
    ASSERT_TRUE(m_report.PrintPages({page.get()}));
    const QString text = rptest::PdfPageTexts(m_report.FileName).value(0);
    for (const QString& c : captions)
        EXPECT_TRUE(text.contains(c)) << text.toStdString();
    // The contents are not compressed: the Windows-1252 bytes as they are.
    QFile file(m_report.FileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString pdf = QString::fromLatin1(file.readAll());
    // F0 draws "Müller 12 €" as literal bytes (ü as FC, € as 80), F1 draws the second label as a
    // hex string of 16 digits, then F0 comes back for "Süd", in this order.
    const QRegularExpression order(QStringLiteral("/F0 [\\d.]+ Tf\\n.*\\(M\\x{FC}ller 12 \\x{80}\\) Tj\\n.*"
                                                  "/F1 [\\d.]+ Tf\\n.*<[0-9A-F]{16}> Tj\\n.*/F0 [\\d.]+ Tf\\n.*\\(S\\x{FC}d\\) Tj"),
                                   QRegularExpression::DotMatchesEverythingOption);
    EXPECT_TRUE(pdf.contains(order)) << pdf.toStdString();
    // The embedded TrueType font file is written once.
    EXPECT_EQ(pdf.count(QStringLiteral("/FontFile2")), 1);
}

} // namespace
