/*
 * Checks the bridge between the RTF document model and a QTextDocument. An RTF text is read, put
 * into a QTextDocument with RtfInQt, and taken back out with RtfAusQt, and the result must equal
 * what was read. A second case inserts an RTF piece at a QTextCursor with RtfEinfuegen.
 */
#include "report/rtf/RtfQt.h"

#include <QBuffer>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// Wraps the body in a fixed header. Font f0 is Arial and f1 is Times New Roman, and colour cf1 is
// blue (0, 0, 255). A read error fails the test, but the document read so far is still returned.
RtfDokument lesen(const QByteArray& rumpf)
{
    const RtfLeseErgebnis e = RtfLesen("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
                                       "{\\colortbl ;\\red0\\green0\\blue255;}" + rumpf + "}");
    EXPECT_TRUE(e.Ok()) << e.Fehler.toStdString();
    return e.Dokument;
}

// Encodes a 6 x 4 px solid blue image as PNG bytes, which the picture case embeds as hex.
QByteArray png()
{
    QImage bild(6, 4, QImage::Format_RGB32);
    bild.fill(Qt::blue);
    QByteArray daten;
    QBuffer puffer(&daten);
    puffer.open(QIODevice::WriteOnly);
    bild.save(&puffer, "PNG");
    return daten;
}

// RTF to the editor's document and back gives the same text and formats.
TEST(RtfQtTest, RundreiseUeberQTextDocument)
{
    // Each body covers one group of formats: character formats, alignment with indents and tabs,
    // line spacing multiples including values below one line, bullets, line breaks with
    // Windows-1252 characters, a table row with and without text, and a picture.
    const QByteArray faelle[] = {
        "\\f0\\fs20 Normal \\b fett\\b0  \\i kursiv\\i0  \\ul unter\\ulnone  \\f1\\fs28\\cf1 blau\\cf0\\par",
        "\\pard\\qc Mitte\\par\\pard\\qr\\li300\\ri150\\fi-150\\sb60\\sa120 Rechts\\par\\pard\\tx1500\\tx3000 a\\tab b",
        "\\pard\\sl360\\slmult1 anderthalb\\par\\pard\\sl720\\slmult1 drei\\par\\pard\\sl480\\slmult1 zwei",
        "\\pard\\sl6\\slmult1 eng\\par\\pard\\sl-11\\slmult1 enger\\par\\pard\\sl200\\slmult1 fast eins",
        "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}Punkt\\par\\pard ohne",
        "Zeile\\line zwei <A> L\\'e4nge \\'80",
        "vor\\par\\trowd\\trgaph100\\cellx1500\\cellx3000\\pard\\intbl a\\cell b\\cell\\row\\pard nach",
        "\\trowd\\trgaph100\\cellx2500\\cellx5000\\cellx7500\\pard\\intbl\\row\\pard",
        "A{\\pict\\pngblip\\picw6\\pich4\\picwgoal180\\pichgoal120 " + png().toHex() + "}B",
    };
    for (const QByteArray& rumpf : faelle) {
        SCOPED_TRACE(rumpf.toStdString());
        const RtfDokument d = lesen(rumpf);
        QTextDocument qt;
        RtfInQt(qt, d);
        const RtfDokument zurueck = RtfAusQt(qt);
        EXPECT_EQ(zurueck.Text(), d.Text());
        ASSERT_EQ(zurueck.Absaetze.size(), d.Absaetze.size());
        for (size_t i = 0; i < d.Absaetze.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(zurueck.Absaetze[i].Format, d.Absaetze[i].Format);
            // For table paragraphs only the text and the paragraph format are compared, not the
            // runs.
            if (!d.Absaetze[i].Format.Tabelle) {
                EXPECT_EQ(zurueck.Absaetze[i].Laeufe, d.Absaetze[i].Laeufe);
            }
        }
    }
}

// Inserting at the end of an existing paragraph must add no new paragraph. The bold placeholder
// must become a second run after "Kunde: ", so the paragraph has two runs.
TEST(RtfQtTest, EinfuegenAmCursor)
{
    QTextDocument qt;
    RtfInQt(qt, lesen("\\f0\\fs24 Kunde: "));
    QTextCursor cursor(&qt);
    cursor.movePosition(QTextCursor::End);
    RtfEinfuegen(cursor, lesen("\\b <K>\\b0"));
    const RtfDokument d = RtfAusQt(qt);
    ASSERT_EQ(d.Absaetze.size(), 1u);
    EXPECT_EQ(d.Text(), "Kunde: <K>");
    ASSERT_EQ(d.Absaetze[0].Laeufe.size(), 2u);
    EXPECT_TRUE(d.Absaetze[0].Laeufe[1].Format.Fett);
}

} // namespace
