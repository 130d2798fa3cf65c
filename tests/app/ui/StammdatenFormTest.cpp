#include "app/ui/StammdatenForm.h"

#include "Allgemeines/ZTableModel.h"
#include "Allgemeines/ui/MyGrid.h"
#include "support/DbTestServer.h"
#include "app/DataModul.h"
#include "app/Globals.h"
#include "app/VerarbeitungStammdaten.h"
#include "platform/Interaction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QToolButton>

#include "support/TexteImFenster.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class Stammdaten : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetGlobals();
        auto service = std::make_unique<ScriptedInteraction>();
        ui = service.get();
        setInteraction(std::move(service));
        db = std::make_unique<dbtest::TestDatenbank>(dbtest::Backend::SQLite, schemaOrdner());
        conn = db->verbinden();
        Globals().Datenbank = db->verbindung();
        Globals().HomeVerzeichnis = db->home() + QLatin1Char('/');
        sql("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\", \"Gruppe\", \"KVHBreite\", \"Sonstiges1\") VALUES (?,?,?,?)",
            {"BSH1224", "BSH", 12.0, "N"});
        sql("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\", \"Gruppe\", \"KVHBreite\", \"Sonstiges1\") VALUES (?,?,?,?)",
            {"KVH0612", "KVH", 6.0, "J"});
        sql("INSERT INTO \"Rest\" (\"ID\", \"Restmaterial\", \"Laenge\", \"Bestand\", \"Gesperrt\", \"Usprung\") "
            "VALUES (?,?,?,?,?,?)",
            {4, "KVH0612", 2500.0, 5, "N", "A.KVH"});
        ASSERT_TRUE(StammdatenOeffnen());
        form = std::make_unique<TStammdatenForm>();
        form->FormularOrdner = db->home();
    }
    void TearDown() override
    {
        form.reset();
        DataModule1Freigeben();
        conn.reset();
        db.reset();
        setInteraction(nullptr);
        ResetGlobals();
    }
    void sql(const char* s, const QVariantList& w = {}) { conn->Ausfuehren(QString::fromUtf8(s), w); }
    QVariant wert(const char* s)
    {
        QSqlQuery q = conn->Ausfuehren(QString::fromUtf8(s));
        return q.next() ? q.value(0) : QVariant();
    }
    void formular(const QString& name, const QByteArray& text)
    {
        QFile f(db->home() + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    template <typename T>
    T* steuer(const char* name)
    {
        return form->findChild<QWidget*>(QStringLiteral("Datensatz"))->findChild<T*>(QString::fromLatin1(name));
    }

    ScriptedInteraction* ui = nullptr;
    std::unique_ptr<dbtest::TestDatenbank> db;
    std::unique_ptr<TZConnection> conn;
    std::unique_ptr<TStammdatenForm> form;
};

TEST_F(Stammdaten, GeneratedRecordPageShowsAndSavesEveryField)
{
    form->Zeigen = [&](TStammdatenForm& f) {
        auto* label2 = steuer<QLabel>("Label2");
        auto* edit2 = steuer<QLineEdit>("Edit2");
        EXPECT_TRUE(label2 && edit2);
        if (!edit2)
            return 0;
        EXPECT_EQ(label2->text(), QStringLiteral("Gruppe"));
        EXPECT_EQ(edit2->text(), QStringLiteral("BSH"));
        edit2->setText(QStringLiteral("Leimholz"));
        f.ZeileSetzen(1);   // moving on writes the record back
        EXPECT_EQ(edit2->text(), QStringLiteral("KVH"));
        EXPECT_FALSE(f.findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->isEnabled());
        EXPECT_TRUE(f.findChild<QToolButton*>(QStringLiteral("SpeedButton5"))->isEnabled());
        f.Suchen(QStringLiteral("b"));
        EXPECT_EQ(f.AktuelleZeile(), 0);
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSMaterial, true);
    EXPECT_EQ(wert("SELECT \"Gruppe\" FROM \"KVHBSH\" WHERE \"KVHSUCHBEGRIFF\" = 'BSH1224'").toString(),
              QStringLiteral("Leimholz"));
    EXPECT_TRUE(ui->requests().isEmpty());
}

// The generated record page gives each field name the room it needs.
TEST_F(Stammdaten, GeneratedRecordPageShowsWholeFieldNames)
{
    QStringList abgeschnitten;
    form->Zeigen = [&](TStammdatenForm& f) {
        abgeschnitten = testutil::abgeschnitteneTexte(*f.findChild<QWidget*>(QStringLiteral("Datensatz")));
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSMaterial, true);
    ASSERT_NE(steuer<QLabel>("Label2"), nullptr);
    EXPECT_EQ(abgeschnitten, QStringList());
}

TEST_F(Stammdaten, RecordFormFromTheDdfFile)
{
    formular(QStringLiteral("form_kvhbsh.ddf"), R"(object Form1: TForm1
  ClientHeight = 200
  object Label1: TLabel
    Left = 8
    Top = 8
    Width = 90
    Height = 13
    Caption = 'Breite'
  end
  object Edit5: TEdit
    Left = 120
    Top = 8
    Width = 80
    Height = 21
  end
  object Sonstiges1: TCheckBox
    Left = 8
    Top = 40
    Width = 90
    Height = 17
    Caption = 'Sonstiges'
  end
  object Gruppe: TComboBox
    Left = 120
    Top = 64
    Width = 120
    Height = 21
    Items.Strings = (
      'GRUPPENAUSWAHL')
  end
  object Bild: TImage
    Left = 0
  end
  object LaengenGrid: TMyGrid
    Left = 8
    Top = 100
    Width = 300
    Height = 100
  end
end
)");
    sql("INSERT INTO \"Laengen\" (\"KVHSUCHBEGRIFF\", \"Laenge\", \"Bestand\") VALUES (?,?,?)", {"bsh1224", 6.0, 4});
    form->Zeigen = [&](TStammdatenForm& f) {
        auto* breite = steuer<QLineEdit>("Edit5");
        auto* box = steuer<QCheckBox>("Sonstiges1");
        auto* gruppe = steuer<QComboBox>("Gruppe");
        EXPECT_TRUE(breite && box && gruppe);
        EXPECT_EQ(steuer<QWidget>("Bild"), nullptr);
        if (!breite || !box || !gruppe)
            return 0;
        EXPECT_EQ(steuer<QLabel>("Label1")->text(), QStringLiteral("Breite"));
        EXPECT_EQ(breite->geometry(), QRect(120, 8, 80, 21));
        EXPECT_EQ(breite->text(), QStringLiteral("12"));
        EXPECT_FALSE(box->isChecked());
        EXPECT_EQ(gruppe->currentText(), QStringLiteral("BSH"));
        QStringList liste;
        for (int i = 0; i < gruppe->count(); ++i)
            liste << gruppe->itemText(i);
        EXPECT_EQ(liste, (QStringList{"BSH", "KVH"}));
        auto* laengen = steuer<TMyGrid>("LaengenGrid");
        EXPECT_TRUE(laengen && laengen->Rows() == 1);
        if (laengen && laengen->Rows() == 1) {
            EXPECT_EQ(laengen->Model().Col(1).FieldName, QStringLiteral("Lfd"));
            EXPECT_EQ(laengen->GetCellText(1, 1), QStringLiteral("1"));
            EXPECT_EQ(laengen->GetCellText(3, 1), QStringLiteral("4"));
        }
        box->setChecked(true);
        breite->setText(QStringLiteral("14"));
        f.ZeileSetzen(1);
        EXPECT_TRUE(box->isChecked());
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSMaterial, true);
    EXPECT_EQ(wert("SELECT \"Sonstiges1\" FROM \"KVHBSH\" WHERE \"KVHSUCHBEGRIFF\" = 'BSH1224'").toString(),
              QStringLiteral("J"));
    EXPECT_DOUBLE_EQ(wert("SELECT \"KVHBreite\" FROM \"KVHBSH\" WHERE \"KVHSUCHBEGRIFF\" = 'BSH1224'").toDouble(), 14.0);
}

TEST_F(Stammdaten, ABrokenFormIsReportedAndThePageStaysEmpty)
{
    formular(QStringLiteral("Form_KVHBSH.DDF"), "object Form1: TForm1\n  object Edit1: TEdit\n    Left = 8\n");
    form->Zeigen = [&](TStammdatenForm&) {
        EXPECT_TRUE(form->findChild<QWidget*>(QStringLiteral("Datensatz"))->findChildren<QWidget*>().isEmpty());
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSMaterial, true);
    ASSERT_EQ(ui->requests().size(), 1);
    EXPECT_EQ(ui->requests().front().text, QStringLiteral("Fehler im Formular ") + db->home()
                                               + QStringLiteral("/Form_KVHBSH.DDF\r\nZeile 4: \"end\" fehlt."));
}

TEST_F(Stammdaten, RemnantCommandsWriteTheirOwnFields)
{
    form->Zeigen = [&](TStammdatenForm& f) {
        // "Gesperrt eingeben" writes the field Gesperrt, not the seventh column.
        ui->pushValue(QStringLiteral("J"));
        f.GesperrtEingeben();
        // -3 on a count of 5 gives 2; "abc" asks again; *7 sets 7.
        ui->pushValue(QStringLiteral("-3"));
        f.ZugangAbgangEingeben();
        EXPECT_EQ(wert("SELECT \"Bestand\" FROM \"Rest\" WHERE \"ID\" = 4").toInt(), 2);
        ui->pushValue(QStringLiteral("abc"));
        ui->pushValue(QStringLiteral("*7"));
        f.ZugangAbgangEingeben();
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSReste, false);
    EXPECT_EQ(wert("SELECT \"Gesperrt\" FROM \"Rest\" WHERE \"ID\" = 4").toString(), QStringLiteral("J"));
    EXPECT_EQ(wert("SELECT \"Usprung\" FROM \"Rest\" WHERE \"ID\" = 4").toString(), QStringLiteral("A.KVH"));
    EXPECT_EQ(wert("SELECT \"Bestand\" FROM \"Rest\" WHERE \"ID\" = 4").toInt(), 7);
    EXPECT_EQ(ui->requests().size(), 4);
}

TEST_F(Stammdaten, InsertingARemnantTakesTheNextID)
{
    form->Zeigen = [&](TStammdatenForm& f) {
        f.DatensatzEinfuegen();
        EXPECT_EQ(f.AktuelleZeile(), 1);
        f.ZeileSetzen(0);
        f.DatensatzDuplizieren();   // asks nothing, gets ID 6
        EXPECT_EQ(f.AktuelleZeile(), 2);
        ui->pushButton(mrOk);   // no answer: "Abbrechen" of the question
        f.DatensatzLoeschen(true);
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSReste, false);
    EXPECT_EQ(wert("SELECT COUNT(*) FROM \"Rest\" WHERE \"ID\" = 5").toInt(), 1);
    EXPECT_EQ(wert("SELECT \"Usprung\" FROM \"Rest\" WHERE \"ID\" = 6").toString(), QStringLiteral("A.KVH"));
    EXPECT_EQ(ui->requests().size(), 1);
}

TEST_F(Stammdaten, DuplicatingAMaterialAsksForTheNewSearchTerm)
{
    form->Zeigen = [&](TStammdatenForm& f) {
        ui->pushValue(QStringLiteral("BSH1428"));
        f.DatensatzDuplizieren();
        return 0;
    };
    form->StammdatenBearbeiten(DataModule1().DSMaterial, false);
    ASSERT_EQ(ui->requests().size(), 1);
    EXPECT_EQ(ui->requests().front().caption, QStringLiteral("Zeile duplizieren"));
    EXPECT_EQ(ui->requests().front().value, QStringLiteral("BSH1224"));
    EXPECT_EQ(wert("SELECT \"Gruppe\" FROM \"KVHBSH\" WHERE \"KVHSUCHBEGRIFF\" = 'BSH1428'").toString(),
              QStringLiteral("BSH"));
}

} // namespace
