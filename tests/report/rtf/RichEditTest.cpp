#include "report/rtf/RichEdit98.h"
#include "report/rtf/RichEditUtil.h"

#include "platform/Interaction.h"
#include "report/pdf/PdfUnicodeFont.h"

#include <QBuffer>
#include <QImage>

#include <cmath>

#include <gtest/gtest.h>

namespace {

TRichEdit98 laden(const QByteArray& rumpf, int breite = 400)
{
    TRichEdit98 r;
    r.SetWidth(breite);
    const QString fehler = r.SetRtfText("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}{\\f2 Calibri;}}"
                                        + rumpf + "}");
    EXPECT_TRUE(fehler.isEmpty()) << fehler.toStdString();
    return r;
}

// Arial 12 pt is 16 px at 96 dpi; its lines are 16 x 1.15 = 18.4, so 19 px.
TEST(RichEditTest, ZeichenpositionenAufStandardschriften)
{
    const TRichEdit98 r = laden("\\f0\\fs24 Hallo\\par\\f1 Hi\\par\\f2 ii");
    EXPECT_EQ(r.TextLength(), 11);
    EXPECT_EQ(r.CharAt(0), u'H');
    EXPECT_EQ(r.CharAt(5), u'\r');
    EXPECT_EQ(r.CharAt(11), 0);
    // H 722, a 556, l 222 thousandths of 16 px.
    const int erwartetX[] = {0, 12, 20, 24, 28};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(r.PosFromChar(i), QPoint(erwartetX[i], 0)) << i;
    EXPECT_EQ(r.LineHeightAt(0), 19);
    // Times: H 722, i 278; the fixed-width family of Calibri: 600 each.
    EXPECT_EQ(r.PosFromChar(7), QPoint(12, 19));
    EXPECT_EQ(r.PosFromChar(9), QPoint(0, 38));
    EXPECT_EQ(r.PosFromChar(10), QPoint(10, 38));
    EXPECT_EQ(r.PosFromChar(11), QPoint(19, 38));
    EXPECT_EQ(r.TextHeight(), 57);
    EXPECT_EQ(r.CharFormat(7).Schrift, "Times New Roman");
    EXPECT_EQ(RichEditSchriftfamilie("Calibri"), 0);
    EXPECT_EQ(RichEditSchriftfamilie("Courier New"), 0);
    EXPECT_EQ(RichEditSchriftfamilie("Arial"), 1);
    EXPECT_EQ(RichEditSchriftfamilie("Times New Roman"), 2);
    EXPECT_EQ(RichEditSchriftfamilie("Script BT"), 3);
}

TEST(RichEditTest, UmbruchAusrichtungAbstandUndTabulatoren)
{
    // "aaaa " is 4 x 8.9 + 4.4 = 40 px: at 60 px the second word goes down.
    TRichEdit98 r = laden("\\f0\\fs24 aaaa bbbb\\par\\qr x\\par\\pard\\sl360\\slmult1 z\\par\\pard\\tx1500 a\\tab b\\tab c", 60);
    EXPECT_EQ(r.PosFromChar(5), QPoint(0, 19));
    EXPECT_EQ(r.PosFromChar(4).y(), 0);
    // Right aligned: x is 8 px wide (500).
    EXPECT_EQ(r.PosFromChar(10), QPoint(52, 38));
    EXPECT_EQ(r.LineHeightAt(12), 29);
    // The tab goes past the width: "b" starts the next line.
    EXPECT_EQ(r.PosFromChar(16), QPoint(0, 105));
    r.SetWordWrap(false);
    EXPECT_EQ(r.PosFromChar(5), QPoint(40, 0));
    // A tab stop at 1500 twips = 100 px, then the default stops every 48 px.
    EXPECT_EQ(r.PosFromChar(16), QPoint(100, 67));
    EXPECT_EQ(r.PosFromChar(18), QPoint(144, 67));
}

// Lines of N/240 of the 19 px line: never 0 px, and exact to the pixel.
TEST(RichEditTest, ZeilenabstandAlsVielfaches)
{
    const struct {
        const char* sl;
        int hoehe;
    } faelle[] = {{"6", 1}, {"-11", 1}, {"120", 10}, {"200", 16}, {"600", 48}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.sl);
        const TRichEdit98 r = laden(QByteArray("\\f0\\fs24\\sl") + fall.sl + "\\slmult1 a\\par b");
        EXPECT_EQ(r.LineHeightAt(0), fall.hoehe);
        EXPECT_EQ(r.PosFromChar(2).y(), fall.hoehe);
    }
}

TEST(RichEditTest, TabellenzeileUndBild)
{
    QImage bild(30, 20, QImage::Format_RGB32);
    bild.fill(Qt::red);
    QByteArray png;
    QBuffer puffer(&png);
    puffer.open(QIODevice::WriteOnly);
    bild.save(&puffer, "PNG");
    TRichEdit98 r = laden("\\trowd\\trgaph75\\cellx1500\\cellx3000\\pard\\intbl a\\cell b\\cell\\row\\pard x{\\pict\\pngblip"
                          "\\picw30\\pich20\\picwgoal450\\pichgoal300 " + png.toHex() + "}y");
    // Row: left edge (0 + 75) / 15 + 3 = 8 px; text 5 px further in.
    EXPECT_EQ(r.PosFromChar(0), QPoint(13, 0));
    // Second cell: edge 8 + 100, text at 113.
    EXPECT_EQ(r.PosFromChar(2), QPoint(113, 0));
    EXPECT_TRUE(r.ParaFormat(0).Tabelle);
    EXPECT_FALSE(r.ParaFormat(4).Tabelle);
    EXPECT_EQ(r.CharAt(5), u'?');
    ASSERT_NE(r.ObjectAt(5), nullptr);
    EXPECT_EQ(r.ObjectAt(4), nullptr);
    // The picture is 30 x 20 px: its line is 20 high, y comes after it.
    EXPECT_EQ(r.LineHeightAt(5), 20);
    EXPECT_EQ(r.PosFromChar(6), QPoint(8 + 30, 19));

    TRichEditUtil util;
    util.RichEdit = &r;
    int start = 5;
    const QImage gemalt = util.RangeToBitmap(start, 1, 2, r.LineHeightAt(5));
    ASSERT_FALSE(gemalt.isNull());
    EXPECT_EQ(gemalt.size(), QSize(64, 40)); // (30 + 1) x 1.02, 20 x 1.02, each rounded, then x 2
    EXPECT_EQ(QColor(gemalt.pixel(10, 10)), QColor(Qt::red));
    start = 6;
    EXPECT_TRUE(util.RangeToBitmap(start, 1, 2, 19).isNull());
}

TEST(RichEditTest, NachlaufendeLeerzeichenUndZeilen)
{
    TRichEdit98 r = laden("\\f0\\fs24 abc \\tab\\par\\par  \\par");
    r.TrimTrailingBlanks();
    EXPECT_EQ(r.Dokument().Text(), "abc\r");
    EXPECT_EQ(r.TextLength(), 4);
    EXPECT_EQ(r.PosFromChar(4), QPoint(0, 19));
    TRichEditUtil util;
    util.RichEdit = &r;
    EXPECT_EQ(util.TextHeightPixels(0, 999999), 20);
    TRichEdit98 leer;
    leer.TrimTrailingBlanks();
    EXPECT_EQ(leer.Dokument().Text(), "\r");
}

struct Aufruf {
    QString name;
    QVariant wert;
};

TEST(RichEditTest, RenderMeldetFormateUndZeichen)
{
    TRichEdit98 r = laden("{\\colortbl ;\\red255\\green0\\blue0;}\\f0\\fs24 a\\b b\\b0\\cf1 c\\par"
                          "\\trowd\\cellx1500\\pard\\intbl d\\cell\\row\\pard\\f2\\ul e");
    TRichEditUtil util;
    util.RichEdit = &r;
    std::vector<Aufruf> aufrufe;
    QByteArray codes;
    std::vector<int> ys;
    util.Render(0, -1, [&](const QString& n, const QVariant& v) { aufrufe.push_back({n, v}); },
                [&](char32_t c) {
                    codes += char(c);
                    ys.push_back(util.Y);
                });
    EXPECT_EQ(codes, QByteArray("abc\r\x1e" "d\re"));
    ASSERT_GE(aufrufe.size(), 8u);
    const char* namen[] = {"FontName", "FontSize", "Bold", "Italic", "Underline", "TextColor", "BackColor",
                           "UnderlineType"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(aufrufe[i].name, namen[i]);
    EXPECT_EQ(aufrufe[0].wert.toString(), "Arial");
    EXPECT_EQ(aufrufe[1].wert.toDouble(), 12.0);
    EXPECT_EQ(aufrufe[5].wert.value<QColor>(), QColor(Qt::black));
    // Then only the changes: bold on, bold off, colour, ..., the font and underline of "e".
    EXPECT_EQ(aufrufe[8].name, "Bold");
    EXPECT_EQ(aufrufe[8].wert.toInt(), 1);
    EXPECT_EQ(aufrufe[9].name, "Bold");
    EXPECT_EQ(aufrufe[9].wert.toInt(), 0);
    EXPECT_EQ(aufrufe[10].name, "TextColor");
    EXPECT_EQ(aufrufe[10].wert.value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(aufrufe.back().name, "UnderlineType");
    EXPECT_EQ(aufrufe[aufrufe.size() - 2].name, "Underline");
    EXPECT_EQ(aufrufe[aufrufe.size() - 2].wert.toInt(), 4);
    // Baseline estimate: line top + round(19 / 1.5) - round(12 x 1.1) = top + 13 - 13.
    EXPECT_EQ(ys[0], 0);
    EXPECT_EQ(ys[5], 19);

    util.Render(2, 3, [&](const QString&, const QVariant&) {}, [&](char32_t c) { codes += char(c); });
    EXPECT_TRUE(codes.endsWith("ec"));
}

// Characters Windows-1252 cannot hold are handed on as their code points (a
// pair of surrogates as one) and take the widths of the Unicode font that
// prints them; the others keep their Windows-1252 codes and widths.
TEST(RichEditTest, ZeichenAusserhalbVonWindows1252)
{
    TRichEdit98 r = laden("\\f0\\fs24 \\u321?\\'f3\\u-10179?\\u-8704?x\\f1\\b\\u321?x");
    TRichEditUtil util;
    util.RichEdit = &r;
    std::vector<char32_t> codes;
    util.Render(0, -1, [](const QString&, const QVariant&) {}, [&](char32_t c) { codes.push_back(c); });
    EXPECT_EQ(codes, (std::vector<char32_t>{0x141, 0xF3, 0x1F600, u'x', 0x141, u'x'}));
    // Arial 12 pt is 16 px; the Unicode fonts' widths are thousandths of it,
    // "ó" and "x" keep Arial's 556 and 500.
    const auto breite = [](TPdfUnicodeFamily familie, bool fett, char32_t c) {
        return PdfUnicodeCharWidth(familie, fett, c) * 16 / 1000.0;
    };
    const double x[] = {0,
                        breite(TPdfUnicodeFamily::Sans, false, 0x141),
                        breite(TPdfUnicodeFamily::Sans, false, 0x141) + 8.896,
                        breite(TPdfUnicodeFamily::Sans, false, 0x141) + 8.896
                            + breite(TPdfUnicodeFamily::Sans, false, 0x1F600)};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(r.PosFromChar(i).x(), int(std::lround(x[i]))) << i;
    // The second half of the pair takes no room.
    EXPECT_EQ(r.PosFromChar(4).x(), r.PosFromChar(3).x());
    EXPECT_EQ(r.PosFromChar(5).x(), int(std::lround(x[3] + 8)));
    EXPECT_NEAR(r.PosFromChar(6).x() - r.PosFromChar(5).x(), breite(TPdfUnicodeFamily::Serif, true, 0x141), 1);
}

TEST(RichEditTest, FehlendeTeileWerdenGemeldet)
{
    auto* scripted = new platform::ScriptedInteraction;
    auto vorher = platform::setInteraction(std::unique_ptr<platform::Interaction>(scripted));
    TRichEdit98 r = laden("a");
    TRichEditUtil util;
    int zeichen = 0;
    const TSetAttributeProc attribute = [](const QString&, const QVariant&) {};
    const TPrintCharProc drucken = [&](char32_t) { ++zeichen; };
    util.Render(0, -1, attribute, drucken);
    util.RichEdit = &r;
    util.Render(0, -1, attribute, {});
    util.Render(0, -1, {}, drucken);
    ASSERT_EQ(scripted->requests().size(), 3);
    EXPECT_EQ(scripted->requests()[0].text, "RichEdit Not Assigned");
    EXPECT_EQ(scripted->requests()[1].text, "PrintCharProc Not Assigned");
    EXPECT_EQ(scripted->requests()[2].text, "SetAttributeProc Not Assigned");
    EXPECT_EQ(zeichen, 0);
    platform::setInteraction(std::move(vorher));
}

TEST(RichEditTest, SkalierungNachBildschirmaufloesung)
{
    EXPECT_DOUBLE_EQ(RichEditSkalierung(96), 1.5);
    EXPECT_DOUBLE_EQ(RichEditSkalierung(120), 1.2);
}

} // namespace
