/*
 * Tests for FormularLesen, which turns a form description (indented text, or a binary stream
 * starting with "TPF0") into a tree of TFormularElement with frame, caption, items and check
 * state. The same sample form is built in both encodings, and the trees are compared field by
 * field. Failing input must give Ok false and a German message naming the text line or the byte
 * offset. FeldSteuerName gets a short check of how field names become control names.
 */
#include "app/FormularBeschreibung.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Text sample with one of each supported control. It also has an event property and a TChart with
// a nested label, which must be skipped rather than refused. The '#39' pieces are character codes
// joined to the quoted parts.
const char* kFormular = R"(object Form1: TForm1
  Left = 0
  Top = 0
  ClientHeight = 240
  Caption = 'Material'
  OnCreate = FormCreate
  object Label1: TLabel
    Left = 8
    Top = 8
    Width = 90
    Height = 13
    Caption = 'Suchbegriff '#39'KVH'#39
  end
  object Edit1: TEdit
    Left = 120
    Top = 8
    Width = 200
    Height = 21
  end
  object Hhe: TEdit
    Left = 120
    Top = 32
    Width = 80
    Height = 21
  end
  object Gesperrt: TCheckBox
    Left = 8
    Top = 60
    Width = 100
    Height = 17
    Caption = 'Gesperrt'
    Checked = True
  end
  object Gruppe: TComboBox
    Left = 120
    Top = 84
    Width = 120
    Height = 21
    Items.Strings = (
      'GRUPPENAUSWAHL'
      'KVH')
  end
  object Chart1: TChart
    Left = 0
    object Serie: TLabel
    end
  end
end
)";

TEST(FormularBeschreibung, ReadsTheControlsTheEditorShows)
{
    const TFormularErgebnis e = FormularLesen(QByteArray(kFormular));
    ASSERT_TRUE(e.Ok) << e.Fehler.toStdString();
    // ClientHeight 240 becomes the frame height even though the form sets no Width or Height.
    EXPECT_EQ(e.Formular.Rahmen.height(), 240);
    QStringList namen;
    for (const TFormularElement& k : e.Formular.Kinder)
        namen << k.Klasse + QLatin1Char(':') + k.Name;
    // Chart1 and its nested Serie label are both missing, so skipping a class drops its whole
    // subtree.
    EXPECT_EQ(namen, (QStringList{"TLabel:Label1", "TEdit:Edit1", "TEdit:Hhe", "TCheckBox:Gesperrt", "TComboBox:Gruppe"}));
    EXPECT_EQ(e.Formular.Kinder[0].Caption, QStringLiteral("Suchbegriff 'KVH'"));
    EXPECT_EQ(e.Formular.Kinder[1].Rahmen, QRect(120, 8, 200, 21));
    EXPECT_TRUE(e.Formular.Kinder[3].Checked);
    EXPECT_EQ(e.Formular.Kinder[4].Items, (QStringList{"GRUPPENAUSWAHL", "KVH"}));
    EXPECT_EQ(e.Uebersprungen, (QStringList{QStringLiteral("Eigenschaft Form1.OnCreate übersprungen"),
                                            QStringLiteral("Klasse TChart (Chart1) übersprungen")}));
    // The 'ö', the comma and the space are dropped while the digit stays, which gives the name
    // 'Hhe' used by the edit in kFormular.
    EXPECT_EQ(FeldSteuerName(QStringLiteral("Höhe")), QStringLiteral("Hhe"));
    EXPECT_EQ(FeldSteuerName(QStringLiteral("Name2, Vorname")), QStringLiteral("Name2Vorname"));
}

TEST(FormularBeschreibung, BrokenFormsAreRefusedWithTheLine)
{
    struct Fall {
        const char* name;
        QByteArray text;
        QString fehler;
    };
    const Fall faelle[] = {
        {"no end", "object F: TForm\n  object E: TEdit\n  end\n", "Zeile 4: \"end\" fehlt."},
        {"inherited", "inherited F: TForm\nend\n", "Die Datei ist keine Formularbeschreibung in Text- oder Binärform."},
        {"inline", "inline F: TForm\nend\n", "Die Datei ist keine Formularbeschreibung in Text- oder Binärform."},
        {"open string", "object F: TForm\n  Caption = 'offen\nend\n", "Zeile 2: Zeichenkette ohne Ende."},
        {"open list", "object F: TForm\n  Items.Strings = (\n    'a'\n", "Zeile 4: \")\" fehlt."},
        {"garbage", "object F: TForm\n  ???\nend\n", "Zeile 2: \"Eigenschaft = Wert\" oder \"end\" erwartet."},
        {"after end", "object F: TForm\nend\nobject G: TForm\nend\n", "Zeile 3: Text nach dem Ende des Formulars."},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const TFormularErgebnis e = FormularLesen(f.text);
        EXPECT_FALSE(e.Ok);
        EXPECT_EQ(e.Fehler, f.fehler);
    }
    // About 1 MB of valid lines, so the size check must reject it before any parsing happens.
    QByteArray gross = "object F: TForm\n";
    while (gross.size() < 1024 * 1024)
        gross += "  Caption = 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'\n";
    gross += "end\n";
    const TFormularErgebnis e = FormularLesen(gross);
    EXPECT_FALSE(e.Ok);
    EXPECT_EQ(e.Fehler, QStringLiteral("Die Formulardatei ist größer als 512 KB."));

    QByteArray tief = "object F: TForm\n";
    for (int i = 0; i < 40; ++i)
        tief += "object P: TPanel\n";
    EXPECT_EQ(FormularLesen(tief).Fehler, QStringLiteral("Zeile 34: Zu tief geschachtelt."));
}

// Long strings continue with "+" at the end of a line (or the start of the
// next), also as a list's last item and as a value that begins after "=".
TEST(FormularBeschreibung, LongStringsContinuedByPlusAreRead)
{
    struct Fall {
        const char* name;
        const char* eigenschaft;
        QString caption;
        QStringList items;
    };
    const Fall faelle[] = {
        {"last list item continued", "Items.Strings = (\n      'GRUPPEN' +\n      'AUSWAHL')", {}, {"GRUPPENAUSWAHL"}},
        {"value on the line after =", "Caption = \n      'Lange ' +\n      'Beschriftung'", "Lange Beschriftung", {}},
        {"item split inside the list", "Items.Strings = (\n      'a'\n      'lan' +\n      'ger'#39\n      'c')", {},
         {"a", "langer'", "c"}},
        {"plus at the start of the next line", "Caption = 'Anfang'\n      + ' Ende'", "Anfang Ende", {}},
        {"list on the line after =", "Items.Strings = \n      (\n      'x' +\n      'y'\n      )", {}, {"xy"}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Each case sits in a combo box and is followed by "Left = 4". The later check on left()
        // shows that parsing picks up at the right line after the continued value.
        const QByteArray text = QByteArray("object F: TForm\n  object C: TComboBox\n    ") + f.eigenschaft
                                + "\n    Left = 4\n  end\nend\n";
        const TFormularErgebnis e = FormularLesen(text);
        ASSERT_TRUE(e.Ok) << e.Fehler.toStdString();
        ASSERT_EQ(e.Formular.Kinder.size(), 1);
        EXPECT_EQ(e.Formular.Kinder[0].Caption, f.caption);
        EXPECT_EQ(e.Formular.Kinder[0].Items, f.items);
        EXPECT_EQ(e.Formular.Kinder[0].Rahmen.left(), 4);
    }
    // A "+" with nothing after it is still an open string.
    EXPECT_EQ(FormularLesen("object F: TForm\n  Caption = 'a' +").Fehler,
              QStringLiteral("Zeile 2: Zeichenkette ohne Ende."));
}

// The binary form stream, written here the way the platform stores it.
QByteArray kurz(const QByteArray& s)
{
    // One length byte, then the bytes, e.g. "Top" becomes 03 'T' 'o' 'p'.
    return char(s.size()) + s;
}
QByteArray ganz(const QByteArray& name, int wert)
{
    // Type byte 3, then a two-byte value with the low byte first, e.g. 240 gives F0 00.
    QByteArray b = kurz(name) + '\x03';
    b += char(wert & 0xFF);
    b += char((wert >> 8) & 0xFF);
    return b;
}
QByteArray text(const QByteArray& name, const QByteArray& wert)
{
    return kurz(name) + '\x06' + kurz(wert);
}
QByteArray komponente(const QByteArray& klasse, const QByteArray& name, const QByteArray& eigenschaften,
                      const QByteArray& kinder = {})
{
    // Property list ended by a zero byte, then the children, ended by another zero byte.
    return kurz(klasse) + kurz(name) + eigenschaften + '\0' + kinder + '\0';
}
QByteArray rahmen(int l, int t, int w, int h)
{
    return ganz("Left", l) + ganz("Top", t) + ganz("Width", w) + ganz("Height", h);
}

TEST(FormularBeschreibung, BinaryFormsGiveTheSameDescriptionAsText)
{
    const QByteArray kinder =
        komponente("TLabel", "Label1", rahmen(8, 8, 90, 13) + text("Caption", "Suchbegriff 'KVH'"))
        + komponente("TEdit", "Edit1", rahmen(120, 8, 200, 21))
        + komponente("TEdit", "Hhe", rahmen(120, 32, 80, 21))
        + komponente("TCheckBox", "Gesperrt", rahmen(8, 60, 100, 17) + text("Caption", "Gesperrt") + kurz("Checked") + '\x09')
        + komponente("TComboBox", "Gruppe",
                     rahmen(120, 84, 120, 21) + kurz("Items.Strings") + '\x01' + '\x06' + kurz("GRUPPENAUSWAHL") + '\x06'
                         + kurz("KVH") + '\0')
        // Class unknown to the editor, with a child position flag, a set,
        // a float, binary data and a collection: all skipped.
        + '\xF2' + '\x02' + '\x05'
        + komponente("TChart", "Chart1",
                     kurz("Anchors") + '\x0B' + kurz("akLeft") + kurz("") + kurz("Zoom") + '\x05' + QByteArray(10, '\x01')
                         + kurz("Data") + '\x0A' + QByteArray("\x02\0\0\0", 4) + "ab" + kurz("Series") + '\x0E'
                         + '\x01' + text("Title", "S1") + '\0' + '\0',
                     komponente("TLabel", "Serie", {}));
    // The same form as kFormular, including the OnCreate event, so any difference comes from the
    // reader and not from the input.
    const QByteArray binaer = "TPF0"
                              + komponente("TForm1", "Form1",
                                           ganz("Left", 0) + ganz("Top", 0) + ganz("ClientHeight", 240)
                                               + text("Caption", "Material") + kurz("OnCreate") + '\x07' + kurz("FormCreate"),
                                           kinder);
    const TFormularErgebnis b = FormularLesen(binaer);
    ASSERT_TRUE(b.Ok) << b.Fehler.toStdString();
    const TFormularErgebnis t = FormularLesen(QByteArray(kFormular));
    ASSERT_TRUE(t.Ok);
    // Held in a std::function so the lambda can call itself on each pair of children.
    const std::function<void(const TFormularElement&, const TFormularElement&)> gleich =
        [&](const TFormularElement& x, const TFormularElement& y) {
            SCOPED_TRACE(y.Name.toStdString());
            EXPECT_EQ(x.Klasse, y.Klasse);
            EXPECT_EQ(x.Name, y.Name);
            EXPECT_EQ(x.Rahmen, y.Rahmen);
            EXPECT_EQ(x.Caption, y.Caption);
            EXPECT_EQ(x.Items, y.Items);
            EXPECT_EQ(x.Checked, y.Checked);
            ASSERT_EQ(x.Kinder.size(), y.Kinder.size());
            for (qsizetype i = 0; i < x.Kinder.size(); ++i)
                gleich(x.Kinder[i], y.Kinder[i]);
        };
    gleich(b.Formular, t.Formular);
    // Only checks that the chart appears in the skip list. The binary stream's extra skipped
    // values are not pinned down.
    EXPECT_TRUE(b.Uebersprungen.contains(QStringLiteral("Klasse TChart (Chart1) übersprungen")));

    // Broken streams are refused with the byte where they went wrong.
    struct Fall {
        const char* name;
        QByteArray daten;
        QString fehler;
    };
    // Each panel takes 10 bytes: 7 for the class, 2 for the name and 1 zero byte ending its
    // properties.
    QByteArray tief = "TPF0";
    for (int i = 0; i < 40; ++i)
        tief += kurz("TPanel") + kurz("P") + '\0';
    // Offsets count from the start of the data. "Cut off" has 4+1+6 = 11 bytes, so the next short
    // string is missing at 11. "Unknown value type" puts byte 64 at offset 16 and reports 17, just
    // past it. "Too deep" fails after 4 + 33*10 = 334 bytes. "Bytes after the form" finds the 'x'
    // at 4+6+2+1+1 = 14.
    const Fall faelle[] = {
        {"cut off", QByteArray("TPF0\x06TForm1", 11), "Byte 11: Unerwartetes Ende der Formulardatei."},
        {"string longer than the file", "TPF0" + kurz("TForm") + kurz("F") + kurz("Caption") + '\x0C' + "\xFF\xFF\xFF\x7F",
         "Byte 25: Unerwartetes Ende der Formulardatei."},
        {"unknown value type", "TPF0" + kurz("TForm") + kurz("F") + kurz("Tag") + '\x40', "Byte 17: Unbekannter Werttyp 64."},
        {"too deep", tief, "Byte 334: Zu tief geschachtelt."},
        {"bytes after the form", "TPF0" + komponente("TForm", "F", {}) + "x", "Byte 14: Daten nach dem Ende des Formulars."},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const TFormularErgebnis e = FormularLesen(f.daten);
        EXPECT_FALSE(e.Ok);
        EXPECT_EQ(e.Fehler, f.fehler);
    }
}

} // namespace
