#include "app/FormularBeschreibung.h"

#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(e.Formular.Rahmen.height(), 240);
    QStringList namen;
    for (const TFormularElement& k : e.Formular.Kinder)
        namen << k.Klasse + QLatin1Char(':') + k.Name;
    EXPECT_EQ(namen, (QStringList{"TLabel:Label1", "TEdit:Edit1", "TEdit:Hhe", "TCheckBox:Gesperrt", "TComboBox:Gruppe"}));
    EXPECT_EQ(e.Formular.Kinder[0].Caption, QStringLiteral("Suchbegriff 'KVH'"));
    EXPECT_EQ(e.Formular.Kinder[1].Rahmen, QRect(120, 8, 200, 21));
    EXPECT_TRUE(e.Formular.Kinder[3].Checked);
    EXPECT_EQ(e.Formular.Kinder[4].Items, (QStringList{"GRUPPENAUSWAHL", "KVH"}));
    EXPECT_EQ(e.Uebersprungen, (QStringList{QStringLiteral("Eigenschaft Form1.OnCreate übersprungen"),
                                            QStringLiteral("Klasse TChart (Chart1) übersprungen")}));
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
        {"inherited", "inherited F: TForm\nend\n", "Die Datei ist keine Formularbeschreibung in Textform."},
        {"binary", QByteArray("TPF0\x06TForm1", 11), "Die Datei ist keine Formularbeschreibung in Textform."},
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

} // namespace
