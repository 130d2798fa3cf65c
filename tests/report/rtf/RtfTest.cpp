/*
 * Tests the RTF reader, writer and escaping on hand-written RTF. Most cases read a text, write it,
 * and read it again, then check that the document and the written bytes stay the same. They then
 * look at the paragraphs, runs and formats the reader built. Other cases cover three text
 * encodings, tables, pictures, placeholders kept whole on output, plain text input, and the errors
 * and limits for broken or oversized input.
 */
#include "report/rtf/Rtf.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Reads the RTF and fails the test on an error, but still returns whatever document the reader
// produced.
RtfDokument lesenOk(const QByteArray& rtf)
{
    const RtfLeseErgebnis e = RtfLesen(rtf);
    EXPECT_TRUE(e.Ok()) << e.Fehler.toStdString();
    return e.Dokument;
}

// Reading, writing and reading again gives the same document.
RtfDokument rundreise(const QByteArray& rtf)
{
    // Reads the RTF once, then writes the document back out and reads it again, and both readings
    // must compare equal.
    const RtfDokument d = lesenOk(rtf);
    const QByteArray geschrieben = RtfSchreiben(d);
    const RtfDokument wieder = lesenOk(geschrieben);
    EXPECT_EQ(wieder, d) << geschrieben.toStdString();
    // Writing must also be stable: writing the re-read document gives exactly the same bytes as
    // the first write.
    EXPECT_EQ(RtfSchreiben(wieder).toStdString(), geschrieben.toStdString());
    return d;
}

// Shared header for most cases. Fonts f0 to f2 are Arial, Times New Roman and Calibri. The colour
// table starts with an empty entry, so cf1 is (255, 0, 0) and cf2 is (0, 0, 128).
const char* kKopf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031"
                    "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset0 Times New Roman;}"
                    "{\\f2\\fnil\\fcharset0 Calibri;}}"
                    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}"
                    "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 ";

TEST(RtfTest, ZeichenformateUndFarben)
{
    // A new run starts at each format change. Here that gives 10 runs: "Normal ", "fett", " ",
    // "kursiv", " ", "unter", " ", "rot", "blau" and " Calibri". The trailing \par leaves an empty
    // second paragraph.
    const RtfDokument d = rundreise(QByteArray(kKopf)
        + "\\pard\\f0\\fs20 Normal \\b fett\\b0  \\i kursiv\\i0  \\ul unter\\ulnone  "
          "\\f1\\fs28\\cf1 rot\\cf2\\highlight1 blau\\cf0\\highlight0\\f2  Calibri\\par\r\n}");
    ASSERT_EQ(d.Absaetze.size(), 2u);
    const auto& l = d.Absaetze[0].Laeufe;
    ASSERT_EQ(l.size(), 10u);
    EXPECT_EQ(l[0].Text, "Normal ");
    EXPECT_EQ(l[0].Format.HalbPunkte, 20);
    EXPECT_EQ(l[0].Format.Schrift, "Arial");
    EXPECT_EQ(l[1].Text, "fett");
    EXPECT_TRUE(l[1].Format.Fett);
    EXPECT_TRUE(l[3].Format.Kursiv);
    EXPECT_EQ(l[5].Format.Unterstrich, RtfUnterstrichEinfach);
    EXPECT_EQ(l[7].Text, "rot");
    EXPECT_EQ(l[7].Format.Schrift, "Times New Roman");
    EXPECT_EQ(l[7].Format.HalbPunkte, 28);
    EXPECT_EQ(l[7].Format.Farbe, QColor(255, 0, 0));
    EXPECT_EQ(l[8].Format.Farbe, QColor(0, 0, 128));
    EXPECT_EQ(l[8].Format.Hintergrund, QColor(255, 0, 0));
    // cf0 selects the empty first colour entry, which the reader stores as an invalid QColor.
    EXPECT_FALSE(l[9].Format.Farbe.isValid());
    EXPECT_EQ(l[9].Text, " Calibri");
    EXPECT_EQ(l[9].Format.Schrift, "Calibri");
    EXPECT_TRUE(d.Absaetze[1].Laeufe.empty());
}

TEST(RtfTest, AbsatzformateUndTabulatoren)
{
    // Eight paragraphs, each ended by \par except the last.
    const RtfDokument d = rundreise(QByteArray(kKopf)
        + "\\pard\\qc Mitte\\par\\pard\\qr\\li100\\ri200\\fi-50\\sb60\\sa120 Rechts\\par"
          "\\pard\\tx1000\\tx500 a\\tab b\\tab c\\par\\pard\\sl360\\slmult1 eins-f\\'fcnf\\par"
          "\\pard\\sl720\\slmult1 drei\\par\\pard\\sl-300\\slmult0 genau\\par"
          "{\\pntext\\f0\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf0\\pnindent0{\\pntxtb\\'B7}}Punkt\\par\\pard ende}");
    ASSERT_EQ(d.Absaetze.size(), 8u);
    EXPECT_EQ(d.Absaetze[0].Format.Ausrichtung, RtfAusrichtung::Zentriert);
    const RtfAbsatzformat& r = d.Absaetze[1].Format;
    EXPECT_EQ(r.Ausrichtung, RtfAusrichtung::Rechts);
    EXPECT_EQ(r.LinkerEinzug, 100);
    EXPECT_EQ(r.RechterEinzug, 200);
    EXPECT_EQ(r.ErstzeilenEinzug, -50);
    EXPECT_EQ(r.AbstandVor, 60);
    EXPECT_EQ(r.AbstandNach, 120);
    // Tab stops are stored sorted: \tx1000\tx500 gives {500, 1000}.
    EXPECT_EQ(d.Absaetze[2].Format.Tabstopps, (QList<int>{500, 1000}));
    EXPECT_EQ(d.Absaetze[2].Text(), "a\tb\tc");
    EXPECT_EQ(d.Absaetze[3].Format.Zeilenabstandsregel, RtfAbstandAnderthalb);
    // \'fc is read through Windows-1252 and becomes "ü".
    EXPECT_EQ(d.Absaetze[3].Text(), u"eins-fünf");
    EXPECT_EQ(d.Absaetze[4].Format.Zeilenabstandsregel, RtfAbstandZeilen);
    EXPECT_EQ(d.Absaetze[4].Format.Zeilenabstand, 720);
    // \sl-300\slmult0 gives the exact rule with the value stored as a positive 300.
    EXPECT_EQ(d.Absaetze[5].Format.Zeilenabstandsregel, RtfAbstandGenau);
    EXPECT_EQ(d.Absaetze[5].Format.Zeilenabstand, 300);
    EXPECT_TRUE(d.Absaetze[6].Format.Aufzaehlung);
    // The \pntext group with the bullet and tab is not part of the paragraph text; only "Punkt"
    // remains.
    EXPECT_EQ(d.Absaetze[6].Text(), "Punkt");
    // \pard resets the bullet flag for the last paragraph.
    EXPECT_FALSE(d.Absaetze[7].Format.Aufzaehlung);
}

// \slN\slmult1 is N/240 lines, also below 1/20 line, and is written
// back as read.
TEST(RtfTest, ZeilenabstandAlsVielfaches)
{
    // Each case gives the \sl value, the expected rule and the stored value.
    const struct {
        const char* sl;
        int regel;
        int wert;
    } faelle[] = {
        {"6", RtfAbstandZeilen, 6},     {"-6", RtfAbstandZeilen, 6},      {"1", RtfAbstandZeilen, 1},
        {"11", RtfAbstandZeilen, 11},   {"200", RtfAbstandZeilen, 200},   {"-300", RtfAbstandZeilen, 300},
        {"-240", RtfAbstandEinfach, 0}, {"-480", RtfAbstandDoppelt, 0},
    };
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.sl);
        // The second paragraph after \pard must fall back to single spacing whatever the first
        // used.
        const RtfDokument d = rundreise(QByteArray(kKopf) + "\\pard\\sl" + fall.sl + "\\slmult1 eng\\par\\pard weiter}");
        ASSERT_EQ(d.Absaetze.size(), 2u);
        EXPECT_EQ(d.Absaetze[0].Format.Zeilenabstandsregel, fall.regel);
        EXPECT_EQ(d.Absaetze[0].Format.Zeilenabstand, fall.wert);
        EXPECT_EQ(d.Absaetze[1].Format.Zeilenabstandsregel, RtfAbstandEinfach);
        // For the multiple rule the writer must emit the stored value unchanged. For example, "-6"
        // is stored and written as \sl6\slmult1.
        if (fall.regel == RtfAbstandZeilen) {
            EXPECT_TRUE(RtfSchreiben(d).contains("\\sl" + QByteArray::number(fall.wert) + "\\slmult1"));
        }
    }
}

TEST(RtfTest, UmlauteUndEuroAlsEscapeUndRoheBytes)
{
    struct Fall {
        const char* name;
        QByteArray rtf;
    };
    // All three encodings below must read to this same text, including the euro sign and U+014B.
    const QString gewollt = u"Länge 3,5 m ÄÖÜß € ŋ"_qs;
    const Fall faelle[] = {
        {"hh", QByteArray(kKopf) + "L\\'e4nge 3,5 m \\'c4\\'d6\\'dc\\'df \\'80 \\u331?}"},
        {"roh", QByteArray(kKopf) + "L\xe4nge 3,5 m \xc4\xd6\xdc\xdf \x80 \\u331?}"},
        {"uc2", QByteArray(kKopf) + "L\\u228?nge 3,5 m \\uc2\\u196??\\u214\\'3f?\\u220??\\u223?? \\u8364??\\uc1  \\u331?}"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const RtfDokument d = rundreise(f.rtf);
        EXPECT_EQ(d.Text(), gewollt);
    }
    const QByteArray geschrieben = RtfSchreiben(RtfAusText(gewollt));
    EXPECT_TRUE(geschrieben.contains("L\\'e4nge 3,5 m \\'c4\\'d6\\'dc\\'df \\'80 {\\uc1\\u331?}"))
        << geschrieben.toStdString();
}

// Each table row becomes one paragraph flagged as table. Its cells are joined by tabs and its cell
// edges are kept in twips.
TEST(RtfTest, Tabelle)
{
    // The row the editor inserts: four cells, none of them filled.
    const QByteArray zeile = "{\\rtf1\\ansi\\ansicpg1252 {\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
                             "{\\f1\\fswiss\\fcharset0 Arial;}}\r\n\\trowd\\trgaph100\r\n"
                             "\\cellx2500\\pard\\intbl\r\n\\cellx5000\\pard\\intbl\r\n\\cellx7500\\pard\\intbl\r\n"
                             "\\cellx10000\\pard\\intbl\r\n\\li100\r\\row\r\n\n\\pard\r\n}";
    // A row with four empty cells gives three tabs, because only the gaps between cells are
    // marked. \trgaph100 becomes the cell spacing.
    const RtfDokument leer = rundreise(zeile);
    ASSERT_EQ(leer.Absaetze.size(), 2u);
    EXPECT_TRUE(leer.Absaetze[0].Format.Tabelle);
    EXPECT_EQ(leer.Absaetze[0].Format.Zellgrenzen, (QList<int>{2500, 5000, 7500, 10000}));
    EXPECT_EQ(leer.Absaetze[0].Format.ZellenAbstand, 100);
    EXPECT_EQ(leer.Absaetze[0].Text(), "\t\t\t");
    EXPECT_FALSE(leer.Absaetze[1].Format.Tabelle);

    // Two rows between "vor" and "nach" give four paragraphs. \trleft-70 of the first row is kept
    // as its row indent.
    const RtfDokument d = rundreise(QByteArray(kKopf)
        + "vor\\par\\trowd\\trgaph70\\trleft-70\\cellx1500\\cellx3000\\pard\\intbl Menge\\cell <4>\\cell\\row"
          "\\trowd\\trgaph70\\cellx1500\\cellx3000\\pard\\intbl 2\\cell 3\\cell\\row\\pard nach}");
    ASSERT_EQ(d.Absaetze.size(), 4u);
    EXPECT_EQ(d.Absaetze[1].Text(), "Menge\t<4>");
    EXPECT_EQ(d.Absaetze[1].Format.ZeilenEinzug, -70);
    EXPECT_EQ(d.Absaetze[2].Text(), "2\t3");
    EXPECT_EQ(d.Absaetze[3].Text(), "nach");
    EXPECT_FALSE(d.Absaetze[3].Format.Tabelle);
}

// Encodes a solid image of the given size as PNG bytes.
QByteArray pngDaten(int breite, int hoehe)
{
    QImage bild(breite, hoehe, QImage::Format_RGB32);
    bild.fill(QColor(10, 200, 30));
    QByteArray daten;
    QBuffer puffer(&daten);
    puffer.open(QIODevice::WriteOnly);
    bild.save(&puffer, "PNG");
    return daten;
}

TEST(RtfTest, BilderHexBinUndObjekt)
{
    const QByteArray png = pngDaten(4, 3);
    // A hex PNG, a JPEG given as 4 raw bytes after \bin4, an object, and a metafile picture. The
    // object is read through the picture in its \result group, and its \objdata is not kept. The
    // metafile adds no run, which leaves six runs: A, picture, B, picture, picture, C.
    const RtfDokument d = rundreise(QByteArray(kKopf)
        + "A{\\pict\\pngblip\\picw4\\pich3\\picwgoal600\\pichgoal450\r\n" + png.toHex() + "}B"
        + "{\\pict\\jpegblip\\picw2\\pich2\\picscalex50\\picscaley200\\bin4 \xff\xd8\xff\xd9}"
        + "{\\object\\objemb{\\*\\objclass Paint.Picture}{\\*\\objdata 0102}{\\result{\\pict\\pngblip\\picw4\\pich3 "
        + png.toHex() + "}}}{\\pict\\wmetafile8\\picw10\\pich10 0102}C}");
    ASSERT_EQ(d.Absaetze.size(), 1u);
    const auto& l = d.Absaetze[0].Laeufe;
    ASSERT_EQ(l.size(), 6u);
    // Each picture stands in the text as U+FFFC.
    EXPECT_EQ(d.Text(), u"A\uFFFCB\uFFFC\uFFFCC"_qs);
    ASSERT_EQ(l[1].Bild.size(), 1u);
    EXPECT_EQ(l[1].Bild[0].Art, RtfBildArt::Png);
    EXPECT_EQ(l[1].Bild[0].Daten, png);
    EXPECT_EQ(l[1].Bild[0].BreiteTwips, 600);
    EXPECT_EQ(l[1].Bild[0].HoeheTwips, 450);
    ASSERT_EQ(l[3].Bild.size(), 1u);
    EXPECT_EQ(l[3].Bild[0].Art, RtfBildArt::Jpeg);
    EXPECT_EQ(l[3].Bild[0].Daten, QByteArray("\xff\xd8\xff\xd9"));
    // The JPEG is 2 x 2 px, that is 30 x 30 twips at 15 twips per pixel. It is then scaled by
    // \picscalex50 and \picscaley200, giving 15 x 60.
    EXPECT_EQ(l[3].Bild[0].BreiteTwips, 15);
    EXPECT_EQ(l[3].Bild[0].HoeheTwips, 60);
    ASSERT_EQ(l[4].Bild.size(), 1u);
    // The object's picture has no goal size, so its 4 px give 60 twips.
    EXPECT_EQ(l[4].Bild[0].BreiteTwips, 60);
    // Without \picw and \pich the size comes from the PNG itself.
    const RtfDokument ohneGroesse = lesenOk(QByteArray(kKopf) + "{\\pict\\pngblip " + png.toHex() + "}}");
    ASSERT_EQ(ohneGroesse.Absaetze[0].Laeufe.size(), 1u);
    EXPECT_EQ(ohneGroesse.Absaetze[0].Laeufe[0].Bild[0].BreiteTwips, 4 * 15);
    EXPECT_EQ(ohneGroesse.Absaetze[0].Laeufe[0].Bild[0].HoeheTwips, 3 * 15);
}

// A placeholder is a text between "<" and ">", such as "<K>" or "<0>". Format changes inside it
// are dropped on writing so the writer never splits it, while a placeholder that is bold as a
// whole stays bold.
TEST(RtfTest, PlatzhalterBleibenZusammen)
{
    // "<K>" with a bold "K" is written as one piece of text in the format of its "<".
    const RtfDokument d = lesenOk(QByteArray(kKopf) + "Kunde: <\\b K\\b0 >, Nr. <0> \\b <A>\\b0 }");
    const QByteArray geschrieben = RtfSchreiben(d);
    EXPECT_TRUE(geschrieben.contains("Kunde: <K>, Nr. <0> ")) << geschrieben.toStdString();
    EXPECT_TRUE(geschrieben.contains("\\b <A>")) << geschrieben.toStdString();
    EXPECT_EQ(lesenOk(geschrieben).Text(), "Kunde: <K>, Nr. <0> <A>");
}

// RtfMaskieren must produce pure 7-bit ASCII. The result must read back to the original value
// inside a document, with backslashes, braces, Windows-1252 and other Unicode characters, tabs and
// line breaks included.
TEST(RtfTest, MaskierteWerteLesenSichZurueck)
{
    const QString werte[] = {
        u"C:\\Holz\\{Balken}"_qs, u"Größe 12 × 24 € „ok“"_qs, u"Zeile1\r\nZeile2\tTab"_qs, u"Ω ≤ 5"_qs, u"<A>"_qs,
    };
    for (const QString& wert : werte) {
        SCOPED_TRACE(wert.toStdString());
        const QByteArray maskiert = RtfMaskieren(wert);
        for (const char c : maskiert)
            EXPECT_LT(static_cast<unsigned char>(c), 0x80);
        // Put into a text with \uc2 in force, as another writer may leave it.
        const RtfDokument d = lesenOk(QByteArray(kKopf) + "\\uc2 [" + maskiert + "]}");
        QString gewollt = wert;
        // A CR LF pair in the value comes back as the single line break character
        // RtfZeilenumbruch.
        gewollt.replace(u"\r\n"_qs, QString(QChar(RtfZeilenumbruch)));
        EXPECT_EQ(d.Text(), u'[' + gewollt + u']');
    }
    // Backslash and braces get a backslash in front.
    EXPECT_EQ(RtfMaskieren(u"a\\b{c}"), QByteArray("a\\\\b\\{c\\}"));
    // Characters in Windows-1252 become \'hh escapes.
    EXPECT_EQ(RtfMaskieren(u"Säge"), QByteArray("S\\'e4ge"));
}

// Input without an RTF header is read as plain text. Each CR LF ends a paragraph, so the trailing
// one leaves an empty third paragraph. The raw byte e4 becomes "ä", and braces are kept as literal
// text.
TEST(RtfTest, KlartextWirdGelesen)
{
    const RtfDokument d = lesenOk("Zeile 1\r\nL\xe4nge {x}\r\n");
    ASSERT_EQ(d.Absaetze.size(), 3u);
    EXPECT_EQ(d.Absaetze[1].Text(), u"Länge {x}");
}

// Each case has an expected error fragment. An empty fragment means the input must still read
// without error: stray closing braces and a negative \bin are tolerated.
TEST(RtfTest, FehlerhafteEingabe)
{
    struct Fall {
        const char* name;
        QByteArray rtf;
        const char* fehler;
    };
    // 10000 nested groups, far beyond the limit of 256.
    QByteArray tief = "{\\rtf1 ";
    tief += QByteArray(10000, '{') + "x" + QByteArray(10000, '}') + "}";
    // 100 MiB of hex digits decode to a 50 MiB picture, above the 16 MB limit.
    QByteArray grossesBild = "{\\rtf1 {\\pict\\pngblip ";
    grossesBild += QByteArray(50 * 1024 * 1024 * 2, 'a') + "}}";
    // The same 50 MiB given as raw \bin data, which must hit the same limit.
    QByteArray grossesBin = "{\\rtf1 {\\pict\\pngblip\\bin52428800 ";
    grossesBin += QByteArray(50 * 1024 * 1024, 'b') + "}}";
    const Fall faelle[] = {
        {"offen", "{\\rtf1 {\\b fett} ohne Ende", "öffnende Klammer nicht geschlossen"},
        {"zu", "{\\rtf1 text}} mehr}", ""},
        {"zu früh", "{\\rtf1 a}b}c}", ""},
        {"innen zu", "{\\rtf1 {\\rtf1 a}}}", ""},
        {"tief", tief, "mehr als 256 Gruppen"},
        {"bin", "{\\rtf1 {\\pict\\pngblip\\bin100 abc}}", "\\bin-Daten unvollständig"},
        {"bin negativ", "{\\rtf1 {\\pict\\bin-5 abc}}", ""},
        {"Bild", grossesBild, "Bild größer als 16 MB"},
        {"Bild bin", grossesBin, "Bild größer als 16 MB"},
        {"Schluss", "{\\rtf1 a\\", "öffnende Klammer nicht geschlossen"},
        {"hex", "{\\rtf1 a\\'4", "öffnende Klammer nicht geschlossen"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        QElapsedTimer uhr;
        uhr.start();
        const RtfLeseErgebnis e = RtfLesen(f.rtf);
        if (QByteArray(f.fehler).isEmpty()) {
            EXPECT_TRUE(e.Ok()) << e.Fehler.toStdString();
        } else {
            // Every error message starts with the same German prefix, followed by the specific
            // reason.
            EXPECT_TRUE(e.Fehler.startsWith(u"Der RTF-Text ist fehlerhaft: "_qs)) << e.Fehler.toStdString();
            EXPECT_TRUE(e.Fehler.contains(QString::fromUtf8(f.fehler))) << e.Fehler.toStdString();
        }
        // Even after an error the reader returns a document with at least one paragraph.
        EXPECT_FALSE(e.Dokument.Absaetze.empty());
    }
    // Text after the outermost group is ignored; text read before an error is kept.
    EXPECT_EQ(RtfLesen("{\\rtf1 text}} mehr}").Dokument.Text(), "text");
    EXPECT_EQ(RtfLesen("{\\rtf1 {\\b fett} ohne Ende").Dokument.Text(), "fett ohne Ende");
    // Text one character over RtfMaxZeichen is rejected with the length message.
    EXPECT_TRUE(RtfLesen(QByteArray("{\\rtf1 ") + QByteArray(RtfMaxZeichen + 1, 'x') + "}")
                    .Fehler.contains(u"Text länger als 1000000 Zeichen"_qs));
}

} // namespace
