#include "app/Bestandsverwaltung.h"

#include "Allgemeines/DBLookup.h"
#include "Allgemeines/ExcelSpeichern.h"
#include "Allgemeines/MyGridModel.h"
#include "Allgemeines/ZTableModel.h"
#include "support/DbTestServer.h"
#include "app/DataModul.h"
#include "app/Globals.h"
#include "app/ResteImport.h"
#include "app/VerarbeitungOptimierung.h"
#include "app/VerarbeitungStammdaten.h"
#include "platform/Interaction.h"

#include <QFile>
#include <QSqlQuery>

#include <gtest/gtest.h>

using dbtest::Backend;
using namespace bestandspalte;

namespace {

TEST(Bestandsverwaltung, ReceiptsIssuesAndNewStockFollowEachOther)
{
    struct Fall {
        const char* name;
        int spalte;
        const char* zugang;
        const char* abgang;
        const char* neu;
        QStringList erwartet;   // Lager +, Lager -, Neuer Bestand
    };
    const Fall faelle[] = {
        {"receipt and issue", Zugang, "5", "2", "", {"5", "2", "13"}},
        {"issue only", Abgang, "", "4", "", {"", "4", "6"}},
        {"new stock below", NeuerBestand, "5", "", "7", {"", "3", "7"}},
        {"new stock above", NeuerBestand, "", "9", "12", {"2", "", "12"}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        TMyGridModel g;
        BestandGridEinrichten(g);
        g.SetRows(1);
        g.SetCellInt(AlterBestand, 1, 10);
        g.SetCellText(Zugang, 1, QString::fromLatin1(f.zugang));
        g.SetCellText(Abgang, 1, QString::fromLatin1(f.abgang));
        g.SetCellText(NeuerBestand, 1, QString::fromLatin1(f.neu));
        BestandRechnen(g, f.spalte, 1);
        EXPECT_EQ((QStringList{g.GetCellText(Zugang, 1), g.GetCellText(Abgang, 1), g.GetCellText(NeuerBestand, 1)}),
                  f.erwartet);
    }
}

// A paste into the stock panel goes cell by cell into receipts, issues and
// new stocks of the rows shown; anything else is refused whole.
TEST(Bestandsverwaltung, PastedTextFillsOnlyTheCellsThatTakeAStock)
{
    TMyGridModel g;
    BestandGridEinrichten(g);
    g.SetRows(2);
    struct Fall {
        const char* name;
        QString text;
        int spalte;
        int zeile;
        QStringList zellen;   // "column/row/text"
        QString fehler;
    };
    const QString nurDiese = QStringLiteral("“ kann hier nicht geändert werden; nur „Lager +“, „Lager -“ und „Neuer "
                                            "Bestand“ nehmen Zahlen auf. Der Bestand wurde nicht geändert.");
    const Fall faelle[] = {
        {"one figure", "15", NeuerBestand, 1, {"6/1/15"}, {}},
        {"a spreadsheet row", "2\t1\r\n", Zugang, 2, {"4/2/2", "5/2/1"}, {}},
        {"the grid's own block", "1\t\t3\t\r4\t5\t\t\r", Zugang, 1, {"4/1/1", "5/1/", "6/1/3", "4/2/4", "5/2/5", "6/2/"}, {}},
        {"lines ended by LF", "7\n8\n", NeuerBestand, 1, {"6/1/7", "6/2/8"}, {}},
        {"the old stock", "9", AlterBestand, 1, {}, QStringLiteral("„Alter Bestand") + nurDiese},
        {"a block reaching the check box", "1\t2", Gesperrt, 2, {}, QStringLiteral("„Gesperrt") + nurDiese},
        {"past the last column", "1\t2\t3\t4", Zugang, 1, {},
         QStringLiteral("Der Text reicht über die letzte Spalte hinaus; der Bestand wurde nicht geändert.")},
        {"past the last length", "1\n1\n", Zugang, 2, {},
         QStringLiteral("Der Text reicht über die letzte Länge hinaus; der Bestand wurde nicht geändert.")},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        QString fehler;
        QStringList zellen;
        for (const TBestandZelle& z : BestandZellen(g, BestandBlock(f.text), f.spalte, f.zeile, fehler))
            zellen << QStringLiteral("%1/%2/%3").arg(z.Spalte).arg(z.Zeile).arg(z.Text);
        EXPECT_EQ(zellen, f.zellen);
        EXPECT_EQ(fehler, f.fehler);
    }
}

// Scripted answers; vorFrage runs once before the next question is
// answered (another workstation acting while this one waits for the user).
class Dialoge : public platform::ScriptedInteraction {
public:
    platform::DialogResult ask(const platform::DialogRequest& request) override
    {
        if (vorFrage) {
            const std::function<void()> f = std::move(vorFrage);
            vorFrage = nullptr;
            f();
        }
        return ScriptedInteraction::ask(request);
    }
    std::function<void()> vorFrage;
};

class BestandTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        auto d = std::make_unique<Dialoge>();
        dialoge = d.get();
        alt = platform::setInteraction(std::move(d));
        db = std::make_unique<dbtest::TestDatenbank>(GetParam(), schemaOrdner());
        conn = db->verbinden();
        Globals().Datenbank = db->verbindung();
        Globals().HomeVerzeichnis = db->home() + QLatin1Char('/');
        sql("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\") VALUES (?)", {"KVH0612"});
        sql("INSERT INTO \"Laengen\" (\"KVHSUCHBEGRIFF\", \"Laenge\", \"Bestand\", \"Optimieren\") VALUES (?,?,?,?)",
            {"KVH0612", 6.0, 10, "J"});
        sql("INSERT INTO \"Laengen\" (\"KVHSUCHBEGRIFF\", \"Laenge\", \"Bestand\", \"Optimieren\") VALUES (?,?,?,?)",
            {"KVH0612", 4.5, 3, "N"});
        rest(3, "KVH0612", 2500, 1);
        rest(7, "KVH0612", 4200, 2);
        ASSERT_TRUE(StammdatenOeffnen());
    }
    void TearDown() override
    {
        DataModule1Freigeben();
        conn.reset();
        db.reset();
        platform::setInteraction(std::move(alt));
        ResetGlobals();
    }
    void sql(const char* statement, const QVariantList& werte = {})
    {
        conn->Ausfuehren(QString::fromUtf8(statement), werte);
    }
    QVariant wert(const char* statement, const QVariantList& werte = {})
    {
        QSqlQuery q = conn->Ausfuehren(QString::fromUtf8(statement), werte);
        return q.next() ? q.value(0) : QVariant();
    }
    void rest(int id, const QString& material, double laenge, int bestand)
    {
        sql("INSERT INTO \"Rest\" (\"ID\", \"Restmaterial\", \"Laenge\", \"Bestand\") VALUES (?,?,?,?)",
            {id, material, laenge, bestand});
    }
    // "ID|material|count|length" of every remnant, by ID.
    QStringList reste()
    {
        QStringList l;
        QSqlQuery q = conn->Ausfuehren(QStringLiteral(
            "SELECT \"ID\", \"Restmaterial\", \"Bestand\", \"Laenge\", \"Lagerort\" FROM \"Rest\" ORDER BY \"ID\""));
        while (q.next())
            l << QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(q.value(0).toInt())
                     .arg(q.value(1).toString())
                     .arg(q.value(2).toInt())
                     .arg(q.value(3).toDouble())
                     .arg(q.value(4).toString());
        return l;
    }
    QString mappe(const QString& name, const QList<QVariantList>& zeilen)
    {
        const QString datei = db->home() + QLatin1Char('/') + name;
        ExcelStart(datei, QStringLiteral("Reste"));
        ExcelWriteLine(QStringLiteral("ID;Material;Anzahl;Länge;Gesperrt;Lagerort;Ursprung"));
        ExcelNextRow();
        for (const QVariantList& z : zeilen) {
            for (int c = 0; c < z.size(); ++c)
                if (!z[c].isNull())
                    ExcelWriteValue(c, z[c]);
            ExcelNextRow();
        }
        ExcelSaveAndRelease();
        return datei;
    }
    void fuellen(TMyGridModel& g)
    {
        BestandGridEinrichten(g);
        BestandGridFuellen(g, QStringLiteral("kvh0612"));
    }

    // "material/length/stock/Optimieren" of every stock length.
    QStringList laengen()
    {
        QStringList l;
        QSqlQuery q = conn->Ausfuehren(QStringLiteral("SELECT \"KVHSUCHBEGRIFF\", \"Laenge\", \"Bestand\", \"Optimieren\" "
                                                      "FROM \"Laengen\" ORDER BY \"KVHSUCHBEGRIFF\", \"Laenge\""));
        while (q.next())
            l << QStringLiteral("%1/%2/%3/%4")
                     .arg(q.value(0).toString())
                     .arg(q.value(1).toDouble())
                     .arg(q.value(2).isNull() ? QStringLiteral("NULL") : q.value(2).toString(),
                          q.value(3).isNull() ? QStringLiteral("NULL") : q.value(3).toString());
        return l;
    }
    QStringList texte() const
    {
        QStringList t;
        for (const platform::DialogRequest& r : dialoge->requests())
            t << r.text;
        return t;
    }
    // The answer to the question of another workstation's change.
    void antworten(bool meineSpeichern)
    {
        platform::DialogResult antwort;
        antwort.index = meineSpeichern ? 0 : 1;
        dialoge->push(antwort);
    }
    // The panel filled at 10 bars of 6 m, 4 of them booked by another
    // workstation meanwhile, then 1 bar typed as receipt; what
    // BestandRechnen returns for it.
    bool zugangNachFremderBuchung(TMyGridModel& g)
    {
        sql("UPDATE \"Laengen\" SET \"Bestand\" = 10 WHERE \"Laenge\" = 6");
        fuellen(g);
        sql("UPDATE \"Laengen\" SET \"Bestand\" = 6 WHERE \"Laenge\" = 6");
        g.SetCellText(Zugang, 2, QStringLiteral("1"));
        return BestandRechnen(g, Zugang, 2);
    }

    Dialoge* dialoge = nullptr;
    std::unique_ptr<platform::Interaction> alt;
    std::unique_ptr<dbtest::TestDatenbank> db;
    std::unique_ptr<TZConnection> conn;
};

TEST_P(BestandTest, PanelListsTheLengthsAndWritesTheNewStock)
{
    TMyGridModel g;
    fuellen(g);
    ASSERT_EQ(g.Rows(), 2);
    EXPECT_EQ(g.GetCellText(Laenge, 1), QStringLiteral("4,500"));
    EXPECT_EQ(g.GetCellText(AlterBestand, 2), QStringLiteral("10"));
    EXPECT_FALSE(g.GetCellChecked(Gesperrt, 1));
    EXPECT_TRUE(g.GetCellChecked(Gesperrt, 2));

    g.SetCellText(Zugang, 2, QStringLiteral("5"));
    g.SetCellText(Abgang, 2, QStringLiteral("2"));
    BestandRechnen(g, Abgang, 2);
    EXPECT_EQ(BestandSchreiben(g, QStringLiteral("KVH0612"), 2), TBestandGeschrieben::Geschrieben);
    EXPECT_EQ(wert("SELECT \"Bestand\" FROM \"Laengen\" WHERE \"Laenge\" = 6").toInt(), 13);
    EXPECT_EQ(wert("SELECT \"Bestand\" FROM \"Laengen\" WHERE \"Laenge\" = 4.5").toInt(), 3);
    ASSERT_EQ(dialoge->requests().size(), 1);
    // The message names what changed (it used to be a bare "13", "13").
    EXPECT_EQ(dialoge->requests().front().text,
              QStringLiteral("KVH0612, Länge 6,000 m: Bestand von 10 auf 13 geändert."));
    EXPECT_EQ(g.GetCellText(AlterBestand, 2), QStringLiteral("13"));

    // A length without its record changes nothing and says so.
    g.SetCellFloat(Laenge, 1, 9.0);
    g.SetCellInt(NeuerBestand, 1, 1);
    dialoge->clear();
    EXPECT_EQ(BestandSchreiben(g, QStringLiteral("KVH0612"), 1), TBestandGeschrieben::Fehlt);
    ASSERT_EQ(dialoge->requests().size(), 1);
    EXPECT_EQ(dialoge->requests().front().text,
              QStringLiteral("Die Länge 9,000 m des Materials KVH0612 ist nicht vorhanden; der Bestand wurde "
                             "nicht gebucht."));
    EXPECT_EQ(wert("SELECT COUNT(*) FROM \"Laengen\"").toInt(), 2);
}

// The end of an edit used to write the stock whatever the cell held: "abc",
// "7,5", "1O" or an empty new stock read as 0, and an unchanged row was
// written (and announced) again.
TEST_P(BestandTest, PanelRefusesWhatIsNoWholeNumberAndWritesNothingUnchanged)
{
    const struct {
        const char* fall;
        int spalte;
        const char* text;
        const char* meldung;   // nullptr: nothing is said
    } faelle[] = {
        {"Buchstaben", Zugang, "abc", "Lager + „abc“ ist keine ganze Zahl (Länge 6,000 m); der Bestand wurde nicht geändert."},
        {"Bruch", Abgang, "7,5", "Lager - „7,5“ ist keine ganze Zahl (Länge 6,000 m); der Bestand wurde nicht geändert."},
        {"O statt 0", NeuerBestand, "1O",
         "Neuer Bestand „1O“ ist keine ganze Zahl (Länge 6,000 m); der Bestand wurde nicht geändert."},
        {"leerer neuer Bestand", NeuerBestand, "", nullptr},
        {"leerer Zugang", Zugang, "", nullptr},
        {"unveränderter neuer Bestand", NeuerBestand, "10", nullptr},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        TMyGridModel g;
        fuellen(g);
        ASSERT_EQ(g.GetCellText(Laenge, 2), QStringLiteral("6,000"));
        dialoge->clear();
        g.SetCellText(f.spalte, 2, QString::fromUtf8(f.text));
        // As the panel's end of an edit runs them.
        if (BestandRechnen(g, f.spalte, 2)) {
            EXPECT_EQ(BestandSchreiben(g, QStringLiteral("KVH0612"), 2), TBestandGeschrieben::Unveraendert);
        }
        EXPECT_EQ(wert("SELECT \"Bestand\" FROM \"Laengen\" WHERE \"Laenge\" = 6").toInt(), 10);
        QStringList texte;
        for (const platform::DialogRequest& r : dialoge->requests())
            texte << r.text;
        EXPECT_EQ(texte, f.meldung ? QStringList{QString::fromUtf8(f.meldung)} : QStringList{});
        // A refused cell is emptied.
        if (f.meldung) {
            EXPECT_EQ(g.GetCellText(f.spalte, 2), QString());
        }
        EXPECT_EQ(g.GetCellText(AlterBestand, 2), QStringLiteral("10"));
    }
}

// Renaming a material left its stock lengths under the old name; they
// follow the rename now, in its transaction.
TEST_P(BestandTest, RenamingAMaterialTakesItsStockLengthsAlong)
{
    const auto laengen = [this](const char* material) {
        return wert("SELECT COUNT(*) FROM \"Laengen\" WHERE \"KVHSUCHBEGRIFF\" = ?", {material}).toInt();
    };
    TZTable& material = DataModule1().Material;
    TZTableModel modell(material, {0});
    ASSERT_TRUE(modell.Aktualisieren());
    ASSERT_EQ(modell.rowCount(), 1);
    EXPECT_TRUE(modell.setData(modell.index(0, 0), QStringLiteral("KVH0612N")));
    EXPECT_EQ(laengen("KVH0612"), 0);
    EXPECT_EQ(laengen("KVH0612N"), 2);
    EXPECT_TRUE(dialoge->requests().isEmpty());

    // Lengths left under the new name clash with the material's own: the
    // rename is undone whole.
    sql("INSERT INTO \"Laengen\" (\"KVHSUCHBEGRIFF\", \"Laenge\", \"Bestand\") VALUES (?,?,?)", {"KVH0616", 6.0, 1});
    EXPECT_FALSE(modell.setData(modell.index(0, 0), QStringLiteral("KVH0616")));
    EXPECT_EQ(dialoge->requests().size(), 1);
    EXPECT_EQ(modell.data(modell.index(0, 0)).toString(), QStringLiteral("KVH0612N"));
    EXPECT_EQ(laengen("KVH0612N"), 2);
    EXPECT_EQ(laengen("KVH0616"), 1);
    EXPECT_EQ(wert("SELECT COUNT(*) FROM \"KVHBSH\" WHERE \"KVHSUCHBEGRIFF\" = 'KVH0612N'").toInt(), 1);
}

// The remnants of a renamed material stayed under the old name, where the
// optimizer no longer found them: stock silently dropped. They follow the
// rename in its transaction, and a rename that is undone leaves them.
TEST_P(BestandTest, RenamingAMaterialTakesItsRemnantsAlong)
{
    rest(9, "KVH0614", 3000, 1);
    const auto restIDs = [](const char* material) {
        TGroessenliste liste;
        ResteHinzufuegen(QString::fromUtf8(material), liste);
        QList<int> ids;
        for (const TGroessenlistenEintrag& e : liste)
            ids << e.RestID;
        return ids;
    };
    ASSERT_EQ(restIDs("KVH0612"), (QList<int>{3, 7}));
    TZTableModel modell(DataModule1().Material, {0});
    ASSERT_TRUE(modell.Aktualisieren());
    ASSERT_EQ(modell.rowCount(), 1);
    EXPECT_TRUE(modell.setData(modell.index(0, 0), QStringLiteral("KVH0612N")));
    EXPECT_EQ(texte(), QStringList());
    EXPECT_EQ(reste(), (QStringList{"3|KVH0612N|1|2500|", "7|KVH0612N|2|4200|", "9|KVH0614|1|3000|"}));
    EXPECT_EQ(restIDs("KVH0612N"), (QList<int>{3, 7}));
    EXPECT_EQ(restIDs("KVH0612"), QList<int>());

    // A rename undone whole (its lengths clash) leaves the remnants too.
    sql("INSERT INTO \"Laengen\" (\"KVHSUCHBEGRIFF\", \"Laenge\", \"Bestand\") VALUES (?,?,?)", {"KVH0616", 6.0, 1});
    EXPECT_FALSE(modell.setData(modell.index(0, 0), QStringLiteral("KVH0616")));
    EXPECT_EQ(reste(), (QStringList{"3|KVH0612N|1|2500|", "7|KVH0612N|2|4200|", "9|KVH0614|1|3000|"}));
}

// A remnant ID with a fraction was cut off and acted on another remnant
// (ID 3.7 with count 0 deleted remnant 3); a fractional count was cut too.
TEST_P(BestandTest, AFractionalIDOrCountIsAnErrorOfItsRow)
{
    const QStringList vorher = reste();
    const QString datei = mappe(QStringLiteral("bruch.xlsx"), {{3.7, "KVH0612", 0, 2500}, {7, "KVH0612", 2.5, 4200}});
    const TResteImportErgebnis e = ResteEinlesen(datei, false);
    EXPECT_TRUE(e.Ok);
    ASSERT_EQ(e.Protokoll.size(), 2);
    EXPECT_TRUE(e.Protokoll[0].startsWith(QStringLiteral("Zeile 2  keine ganze Zahl in Spalte 1: "))) << e.Protokoll[0].toStdString();
    EXPECT_TRUE(e.Protokoll[1].startsWith(QStringLiteral("Zeile 3  keine ganze Zahl in Spalte 3: "))) << e.Protokoll[1].toStdString();
    EXPECT_EQ(reste(), vorher);
}

TEST_P(BestandTest, AStockChangedElsewhereIsNotOverwrittenUnasked)
{
    for (const bool speichern : {false, true}) {
        SCOPED_TRACE(speichern ? "keep mine" : "drop mine");
        TMyGridModel g;
        zugangNachFremderBuchung(g);
        dialoge->clear();
        antworten(speichern);
        EXPECT_EQ(BestandSchreiben(g, QStringLiteral("KVH0612"), 2),
                  speichern ? TBestandGeschrieben::Geschrieben : TBestandGeschrieben::Verworfen);
        ASSERT_GE(dialoge->requests().size(), 1);
        EXPECT_EQ(dialoge->requests().front().text,
                  QStringLiteral("Achtung! Dieser Datensatz wurde soeben von einem anderen Benutzer geändert"));
        EXPECT_EQ(wert("SELECT \"Bestand\" FROM \"Laengen\" WHERE \"Laenge\" = 6").toInt(), speichern ? 11 : 6);
        EXPECT_EQ(g.GetCellText(AlterBestand, 2), speichern ? QStringLiteral("11") : QStringLiteral("6"));
    }
}

TEST_P(BestandTest, RemnantRowsCreateUpdateAndDelete)
{
    const QString probe = QStringLiteral("KVH'); DELETE FROM \"Rest\"; --");
    const QString datei = mappe(QStringLiteral("reste.xlsx"),
                                {{0, "KVH0612", 2, 3100, QVariant(), "Halle 2"},   // new: next ID
                                 {7, QVariant(), 5, QVariant()},                  // count of 7
                                 {3, "KVH0612", 0, 2500},                         // deletes 3
                                 {99, "KVH0612", 0, 1000},                        // unknown and 0: skipped
                                 {12, probe, 1, 1800}});                           // unknown material, kept literally
    const TResteImportErgebnis e = ResteEinlesen(datei, false);
    ASSERT_TRUE(e.Ok) << e.Fehler.toStdString();
    EXPECT_EQ(e.Protokoll, QStringList{QStringLiteral("Zeile 6  Material nicht gefunden: ") + probe});
    EXPECT_EQ(reste(), (QStringList{"7|KVH0612|5|4200|", "8|KVH0612|2|3100|Halle 2",
                                    QStringLiteral("12|%1|1|1800|").arg(probe)}));
    EXPECT_TRUE(DBSelectValues(QStringLiteral("Rest"), QStringLiteral("Restmaterial"), probe, nullptr, LookupGleich, 1));
}

TEST_P(BestandTest, AFailedImportLeavesTheOldRemnants)
{
    const QStringList vorher = reste();
    // Not a workbook: "Reste Löschen" must not have deleted anything.
    const QString kaputt = db->home() + QStringLiteral("/kaputt.xlsx");
    QFile f(kaputt);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("kein Arbeitsblatt");
    f.close();
    TResteImportErgebnis e = ResteEinlesen(kaputt, true);
    EXPECT_FALSE(e.Ok);
    EXPECT_EQ(e.Fehler, QStringLiteral("Excel-Datei ") + kaputt + QStringLiteral(" kann nicht geöffnet werden!"));
    EXPECT_EQ(reste(), vorher);

    // Cells that are no numbers: the row is left out, remnant 7 stays.
    const QString datei = mappe(QStringLiteral("zellen.xlsx"), {{7, "KVH0612", "null", 4200}, {"x7", "KVH0612", 0}});
    e = ResteEinlesen(datei, false);
    EXPECT_TRUE(e.Ok);
    EXPECT_EQ(e.Protokoll, (QStringList{"Zeile 2  keine Zahl in Spalte 3: null", "Zeile 3  keine Zahl in Spalte 1: x7"}));
    EXPECT_EQ(reste(), vorher);

    // An ID or count beyond the integer range is an error of its row.
    const QString gross = mappe(QStringLiteral("gross.xlsx"), {{1e20, "KVH0612", 1, 900}, {7, "KVH0612", -3e10, 900},
                                                               {0, "KVH0612", 2, 1500}});
    e = ResteEinlesen(gross, false);
    EXPECT_TRUE(e.Ok);
    ASSERT_EQ(e.Protokoll.size(), 2);
    EXPECT_TRUE(e.Protokoll[0].startsWith(QStringLiteral("Zeile 2  Zahl zu groß in Spalte 1: "))) << e.Protokoll[0].toStdString();
    EXPECT_TRUE(e.Protokoll[1].startsWith(QStringLiteral("Zeile 3  Zahl zu groß in Spalte 3: "))) << e.Protokoll[1].toStdString();
    EXPECT_EQ(reste(), vorher + QStringList{"8|KVH0612|2|1500|"});
    sql("DELETE FROM \"Rest\" WHERE \"ID\" = 8");

    // "Reste Löschen" with a good workbook replaces the remnants.
    const QString neu = mappe(QStringLiteral("neu.xlsx"), {{0, "KVH0612", 4, 2000}});
    e = ResteEinlesen(neu, true);
    EXPECT_TRUE(e.Ok);
    EXPECT_EQ(reste(), (QStringList{"1|KVH0612|4|2000|"}));
}

TEST_P(BestandTest, TheImportCommandAsksAndChecksTheFileType)
{
    ResteImportAuswahl(QStringLiteral("reste.csv"));
    ASSERT_EQ(dialoge->requests().size(), 1);
    EXPECT_EQ(dialoge->requests().front().text, QStringLiteral("Unbekannter Dateityp .CSV"));

    const QStringList vorher = reste();
    const QString datei = mappe(QStringLiteral("reste.XLSX"), {{0, "KVH0612", 1, 900}});
    dialoge->clear();
    platform::DialogResult abbrechen;
    abbrechen.index = 2;
    dialoge->push(abbrechen);
    ResteImportAuswahl(datei);
    ASSERT_EQ(dialoge->requests().size(), 1);
    EXPECT_EQ(dialoge->requests().front().text, QStringLiteral("Sollen alle vorhandenen Reste gelöscht werden?"));
    EXPECT_EQ(dialoge->requests().front().items,
              (QStringList{"Reste Löschen", QStringLiteral("Hinzufügen / Ändern"), "Abbrechen"}));
    EXPECT_EQ(reste(), vorher);

    platform::DialogResult hinzufuegen;
    hinzufuegen.index = 1;
    dialoge->push(hinzufuegen);
    ResteImportAuswahl(datei);
    EXPECT_EQ(reste(), vorher + QStringList{"8|KVH0612|1|900|"});
}


// A length added in the record page's lengths grid was stored with
// "Optimieren" NULL, not the table's 'J', and "Bestand" NULL: the stock
// panel showed it unlike a length added any other way.
TEST_P(BestandTest, ANewLengthOfTheLengthsGridGetsTheTableDefaults)
{
    // A length stored without the two fields, as by the record grid of the
    // table "Laengen"; and one whose flag is empty, which stays so.
    sql("INSERT INTO \"Laengen\" (\"KVHSUCHBEGRIFF\", \"Laenge\") VALUES (?,?)", {"KVH0612", 7.0});
    sql("UPDATE \"Laengen\" SET \"Optimieren\" = NULL WHERE \"Laenge\" = 4.5");
    ASSERT_EQ(laengen(), (QStringList{"KVH0612/4.5/3/NULL", "KVH0612/6/10/J", "KVH0612/7/0/J"}));
    TMyGridModel g;
    TLaengenStand gezeigt = LaengenGridFuellen(g, QStringLiteral("KVH0612"));
    int laenge = 0, bestand = 0, ort = 0;
    for (int i = 1; i <= g.Cols(); ++i) {
        const QString name = g.Col(i).FieldName.toLower();
        laenge = name == QLatin1String("laenge") ? i : laenge;
        bestand = name == QLatin1String("bestand") ? i : bestand;
        ort = name == QLatin1String("lagerort") ? i : ort;
    }
    ASSERT_TRUE(laenge > 0 && bestand > 0 && ort > 0);
    ASSERT_EQ(g.Rows(), 3);
    g.SetRows(5);
    g.SetCellText(laenge, 4, QStringLiteral("8,5"));
    g.SetCellText(bestand, 4, QStringLiteral("2"));
    g.SetCellText(laenge, 5, QStringLiteral("9"));
    g.SetCellText(ort, 5, QStringLiteral("Halle 3"));
    EXPECT_EQ(LaengenGridSchreiben(g, QStringLiteral("KVH0612"), gezeigt), QStringList());
    EXPECT_EQ(laengen(), (QStringList{"KVH0612/4.5/3/NULL", "KVH0612/6/10/J", "KVH0612/7/0/J", "KVH0612/8.5/2/J",
                                      "KVH0612/9/0/J"}));
    EXPECT_EQ(texte(), QStringList());

    // The stock panel shows the new lengths as the others.
    TMyGridModel panel;
    fuellen(panel);
    QStringList zeilen;
    for (int r = 1; r <= panel.Rows(); ++r)
        zeilen << panel.GetCellText(Laenge, r) + QLatin1Char('/') + panel.GetCellText(AlterBestand, r)
                + (panel.GetCellChecked(Gesperrt, r) ? QStringLiteral("/J") : QStringLiteral("/-"));
    EXPECT_EQ(zeilen, (QStringList{"4,500/3/-", "6,000/10/J", "7,000/0/J", "8,500/2/J", "9,000/0/J"}));
}

// Every lookup finds a material by its search term ignoring case. A rename
// (or a new material) to a case variant of another material was stored,
// and the rename took the stock lengths over to that material: a posting
// of either then changed the stock of both.
TEST_P(BestandTest, AMaterialNamedAsAnotherInOtherCaseIsRefused)
{
    sql("INSERT INTO \"KVHBSH\" (\"KVHSUCHBEGRIFF\") VALUES (?)", {"KVH0614"});
    sql("INSERT INTO \"Laengen\" (\"KVHSUCHBEGRIFF\", \"Laenge\", \"Bestand\", \"Optimieren\") VALUES (?,?,?,?)",
        {"KVH0614", 6.0, 1, "J"});
    const QStringList vorher = laengen();
    const auto materialien = [this] {
        QStringList l;
        QSqlQuery q = conn->Ausfuehren(QStringLiteral("SELECT \"KVHSUCHBEGRIFF\" FROM \"KVHBSH\" ORDER BY 1"));
        while (q.next())
            l << q.value(0).toString();
        return l;
    };
    TZTable& material = DataModule1().Material;
    TZTableModel modell(material, {0});
    ASSERT_TRUE(modell.Aktualisieren());
    ASSERT_EQ(modell.rowCount(), 2);
    ASSERT_EQ(modell.data(modell.index(0, 0)).toString(), QStringLiteral("KVH0612"));
    EXPECT_FALSE(modell.setData(modell.index(0, 0), QStringLiteral("kvh0614")));
    EXPECT_EQ(texte(), QStringList{QStringLiteral("Das Material KVH0614 ist bereits vorhanden; „kvh0614“ unterscheidet "
                                                  "sich davon nur in der Groß- und Kleinschreibung.")});
    EXPECT_EQ(modell.data(modell.index(0, 0)).toString(), QStringLiteral("KVH0612"));
    EXPECT_EQ(materialien(), (QStringList{"KVH0612", "KVH0614"}));
    EXPECT_EQ(laengen(), vorher);

    dialoge->clear();
    QVector<QVariant> neu(modell.columnCount());
    neu[0] = QStringLiteral("Kvh0612");
    EXPECT_FALSE(modell.Anfuegen(neu));
    EXPECT_EQ(texte().size(), 1);
    EXPECT_EQ(materialien(), (QStringList{"KVH0612", "KVH0614"}));

    // Its own name in another case is no other material.
    dialoge->clear();
    EXPECT_TRUE(modell.setData(modell.index(0, 0), QStringLiteral("kvh0612")));
    EXPECT_EQ(texte(), QStringList());
    EXPECT_EQ(materialien(), (QStringList{"KVH0614", "kvh0612"}));
    EXPECT_EQ(laengen(), (QStringList{"KVH0614/6/1/J", "kvh0612/4.5/3/N", "kvh0612/6/10/J"}));
}

// The stock panel asked about another workstation's booking, and then
// wrote over whatever was stored while the question waited, unseen; the
// message named the stock it had asked about.
TEST_P(BestandTest, AStockChangedWhileTheQuestionWaitsIsAskedAboutAgain)
{
    for (const bool speichern : {true, false}) {
        SCOPED_TRACE(speichern ? "keep mine" : "drop mine");
        TMyGridModel g;
        ASSERT_TRUE(zugangNachFremderBuchung(g));
        dialoge->clear();
        dialoge->vorFrage = [this] { sql("UPDATE \"Laengen\" SET \"Bestand\" = 2 WHERE \"Laenge\" = 6"); };
        antworten(true);
        antworten(speichern);
        EXPECT_EQ(BestandSchreiben(g, QStringLiteral("KVH0612"), 2),
                  speichern ? TBestandGeschrieben::Geschrieben : TBestandGeschrieben::Verworfen);
        const QString frage = QStringLiteral("Achtung! Dieser Datensatz wurde soeben von einem anderen Benutzer geändert");
        EXPECT_EQ(texte(), speichern ? (QStringList{frage, frage,
                                                    QStringLiteral("KVH0612, Länge 6,000 m: Bestand von 2 auf 11 geändert.")})
                                     : (QStringList{frage, frage}));
        EXPECT_EQ(wert("SELECT \"Bestand\" FROM \"Laengen\" WHERE \"Laenge\" = 6").toInt(), speichern ? 11 : 2);
        EXPECT_EQ(g.GetCellText(AlterBestand, 2), speichern ? QStringLiteral("11") : QStringLiteral("2"));
    }
}

// The same for the lengths grid of the record page: a change stored while
// its question waited was overwritten unseen, and a dropped change stayed
// in the grid, to be written by the next write-back unasked.
TEST_P(BestandTest, LengthsChangedWhileTheQuestionWaitsAreAskedAboutAgain)
{
    for (const bool speichern : {true, false}) {
        SCOPED_TRACE(speichern ? "keep mine" : "drop mine");
        sql("DELETE FROM \"Laengen\" WHERE \"Laenge\" > 7");
        sql("UPDATE \"Laengen\" SET \"Bestand\" = 10 WHERE \"Laenge\" = 6");
        TMyGridModel g;
        TLaengenStand gezeigt = LaengenGridFuellen(g, QStringLiteral("KVH0612"));
        int laenge = 0, bestand = 0;
        for (int i = 1; i <= g.Cols(); ++i) {
            laenge = g.Col(i).FieldName.compare(QLatin1String("Laenge"), Qt::CaseInsensitive) == 0 ? i : laenge;
            bestand = g.Col(i).FieldName.compare(QLatin1String("Bestand"), Qt::CaseInsensitive) == 0 ? i : bestand;
        }
        ASSERT_TRUE(laenge > 0 && bestand > 0);
        g.SetRows(3);
        g.SetCellText(laenge, 3, QStringLiteral("8"));
        g.SetCellText(bestand, 3, QStringLiteral("2"));
        // Another workstation posts twice: before the check and while the
        // question waits.
        sql("UPDATE \"Laengen\" SET \"Bestand\" = 9 WHERE \"Laenge\" = 6");
        dialoge->clear();
        dialoge->vorFrage = [this] { sql("UPDATE \"Laengen\" SET \"Bestand\" = 7 WHERE \"Laenge\" = 6"); };
        antworten(true);
        antworten(speichern);
        EXPECT_EQ(LaengenGridSchreiben(g, QStringLiteral("KVH0612"), gezeigt), QStringList());
        const QString frage = QStringLiteral("Achtung! Dieser Datensatz wurde soeben von einem anderen Benutzer geändert");
        EXPECT_EQ(texte(), (QStringList{frage, frage}));
        EXPECT_EQ(laengen(), speichern ? (QStringList{"KVH0612/4.5/3/N", "KVH0612/6/10/J", "KVH0612/8/2/J"})
                                       : (QStringList{"KVH0612/4.5/3/N", "KVH0612/6/7/J"}));
        // The grid shows what is stored, and the next write-back has nothing to write.
        EXPECT_EQ(g.Rows(), speichern ? 3 : 2);
        EXPECT_EQ(g.GetCellText(bestand, 2), speichern ? QStringLiteral("10") : QStringLiteral("7"));
        dialoge->clear();
        EXPECT_EQ(LaengenGridSchreiben(g, QStringLiteral("KVH0612"), gezeigt), QStringList());
        EXPECT_EQ(texte(), QStringList());
        EXPECT_EQ(laengen().size(), speichern ? 3 : 2);
    }
}

std::string backendName(const ::testing::TestParamInfo<Backend>& info)
{
    return dbtest::backendName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Backends, BestandTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName);

} // namespace
