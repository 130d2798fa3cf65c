#include "app/Laengenauswahl.h"

#include "Allgemeines/MyGridModel.h"
#include "app/Globals.h"
#include "platform/Interaction.h"
#include "platform/Win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Laengen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Globals().HomeVerzeichnis = dir.path() + QLatin1Char('/');
        Globals().AuftragsDatei = dir.filePath(QStringLiteral("Auftrag 7.KVH"));
        daten = {{QStringLiteral("KVH0612"), 0, 0, 0, {{5.0, 4, QStringLiteral("A5"), true}, {4.126, 0, {}, false}}},
                 {QStringLiteral("BSH1020"), 0, 0, 0, {{12.0, 0, {}, false}}},
                 {QStringLiteral("LÄRCHE"), 0, 0, 0, {{6.0, 0, {}, false}}}};
    }
    void TearDown() override { ResetGlobals(); }
    QByteArray lenBytes() const
    {
        QFile f(dir.filePath(QStringLiteral("Auftrag 7.LEN")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void lenSchreiben(const QByteArray& bytes) const
    {
        QFile f(dir.filePath(QStringLiteral("Auftrag 7.LEN")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // One run of the choice; the dialog sees the grid and may change it.
    int auswahl(const QString& lieferant, const std::function<int(TMyGridModel&)>& dialog,
                const QStringList& materialien = {QStringLiteral("kvh0612"), QStringLiteral("LÄRCHE")})
    {
        return Laengenauswahl(lieferant, daten, materialien, grid,
                              [&](const QString& caption) {
                                  letzteCaption = caption;
                                  return dialog(grid);
                              });
    }
    QStringList zeilen() const
    {
        QStringList z;
        for (int d = 1; d <= grid.Rows(); ++d) {
            const int r = grid.DataRowOf(d);
            z << grid.GetCellText(1, r) + "|" + grid.GetCellText(2, r) + "|" + grid.GetCellText(3, r);
        }
        return z;
    }

    QTemporaryDir dir;
    TLieferantenStammdaten daten;
    TMyGridModel grid;
    QString letzteCaption;
};

} // namespace

TEST_F(Laengen, TheGridOffersTheLengthsAndTheFileRoundTripsByteExact)
{
    ASSERT_EQ(auswahl(QStringLiteral("Holz"), [this](TMyGridModel&) {
                  EXPECT_EQ(zeilen(), (QStringList{"KVH0612|5,00 m|1", "KVH0612|4,13 m|1", "KVH0612||1",
                                                   QStringLiteral("LÄRCHE|6,00 m|1"), QStringLiteral("LÄRCHE||1")}));
                  grid.SetCellChecked(3, 1, false);
                  grid.SetCellText(2, 3, QStringLiteral("7,25"));
                  return 1;
              }),
              1);
    EXPECT_EQ(letzteCaption, QStringLiteral("Längenauswahl Holz"));
    // Lengths are written by value: 4,126 m keeps its third decimal.
    const QByteArray erwartet = platform::toWin1252(QStringLiteral(
        "Holz\r\nKVH0612¦5,00 m¦0¦\r\nKVH0612¦4,126 m¦1¦\r\nKVH0612¦7,25 m¦1¦\r\n"
        "LÄRCHE¦6,00 m¦1¦\r\nLÄRCHE¦¦1¦\r\n"));
    EXPECT_EQ(lenBytes(), erwartet);
    // 4,126 m shown as "4,13 m" is the offered length, not a special size.
    EXPECT_EQ(daten[0].Laengen, (std::vector<TLieferantenLaenge>{{5.0, 4, QStringLiteral("A5"), false},
                                                                 {4.126, 0, {}, true},
                                                                 {7.25, 99999, QStringLiteral("Sondergröße"), true}}));

    // The next time the choice and the special length come back, and OK
    // writes the same bytes again.
    daten[0].Laengen.pop_back();
    ASSERT_EQ(auswahl(QStringLiteral("Holz"), [this](TMyGridModel&) {
                  EXPECT_EQ(zeilen(), (QStringList{"KVH0612|5,00 m|0", "KVH0612|4,13 m|1", "KVH0612|7,25 m|1",
                                                   QStringLiteral("LÄRCHE|6,00 m|1"), QStringLiteral("LÄRCHE||1")}));
                  return 1;
              }),
              1);
    EXPECT_EQ(lenBytes(), erwartet);
    EXPECT_EQ(daten[0].Laengen.size(), 3u);
}

// A typed special length with dots that separate no thousands was read
// as another length ("1.2.3" as 123 m). It is refused with the row named,
// and the choice stays open; "7.25" is 7,25 m. "7 25" was read as 7 m.
TEST_F(Laengen, ATypedLengthThatIsNoNumberKeepsTheChoiceOpen)
{
    auto* skript = new platform::ScriptedInteraction;
    std::unique_ptr<platform::Interaction> vorher = platform::setInteraction(std::unique_ptr<platform::Interaction>(skript));
    QStringList getippt{QStringLiteral("1.2.3"), QStringLiteral("2,5.3 m"), QStringLiteral("7 25"),
                        QStringLiteral("7.25")};
    int gezeigt = 0;
    EXPECT_EQ(auswahl(QStringLiteral("Holz"), [&](TMyGridModel&) {
                  grid.SetCellText(2, 3, getippt.value(gezeigt++));
                  return 1;
              }),
              1);
    EXPECT_EQ(gezeigt, 4);
    QStringList meldungen;
    for (const platform::DialogRequest& r : skript->requests())
        meldungen << r.text;
    EXPECT_EQ(meldungen, (QStringList{QStringLiteral("Zeile 3: Länge „1.2.3“ ist keine Zahl."),
                                      QStringLiteral("Zeile 3: Länge „2,5.3 m“ ist keine Zahl."),
                                      QStringLiteral("Zeile 3: Länge „7 25“ ist keine Zahl.")}));
    ASSERT_EQ(daten[0].Laengen.size(), 3u);
    EXPECT_DOUBLE_EQ(daten[0].Laengen[2].Laenge, 7.25);
    platform::setInteraction(std::move(vorher));
}

TEST_F(Laengen, FileLinesOfAnotherSupplierAreIgnoredAndSpecialsAppended)
{
    lenSchreiben(platform::toWin1252(QStringLiteral("Holz\r\nKVH0612¦5,00 m¦0¦\r\n")));
    auswahl(QStringLiteral("Anders"), [this](TMyGridModel&) {
        EXPECT_EQ(grid.GetCellText(3, 1), QStringLiteral("1"));
        return 3;
    });
    // Cancel leaves the file alone.
    EXPECT_EQ(lenBytes(), platform::toWin1252(QStringLiteral("Holz\r\nKVH0612¦5,00 m¦0¦\r\n")));

    lenSchreiben(platform::toWin1252(QStringLiteral("Holz\r\nKVH0612¦7,25 m¦1¦\r\nKVH0612¦8 m¦1¦\r\n"
                                                    "KVH0612¦9 m¦0¦\r\nLÄRCHE¦4 m¦1¦\r\n")));
    auswahl(QStringLiteral("Holz"), [this](TMyGridModel&) {
        // The first fills the empty row, the next go after the material's rows.
        EXPECT_EQ(zeilen(), (QStringList{"KVH0612|5,00 m|1", "KVH0612|4,13 m|1", "KVH0612|7,25 m|1", "KVH0612|8,00 m|1",
                                         "KVH0612|9,00 m|0", QStringLiteral("LÄRCHE|6,00 m|1"),
                                         QStringLiteral("LÄRCHE|4,00 m|1")}));
        return 1;
    });
    // An unchecked length that is not offered is dropped.
    ASSERT_EQ(daten[0].Laengen.size(), 4u);
    EXPECT_DOUBLE_EQ(daten[0].Laengen[3].Laenge, 8.0);
}

// A file whose lines end with CR alone (old Macs) was one line: the
// supplier did not match and nothing was applied.
TEST_F(Laengen, LinesEndedByCrAloneAreLines)
{
    const QString text = QStringLiteral("Holz\r\nKVH0612¦7,25 m¦1¦\r\nKVH0612¦5,00 m¦0¦\r\n");
    QStringList erwartet;
    lenSchreiben(platform::toWin1252(text));
    auswahl(QStringLiteral("Holz"), [&](TMyGridModel&) {
        erwartet = zeilen();
        return 3;
    });
    ASSERT_TRUE(erwartet.contains(QStringLiteral("KVH0612|7,25 m|1")));
    ASSERT_TRUE(erwartet.contains(QStringLiteral("KVH0612|5,00 m|0")));
    lenSchreiben(platform::toWin1252(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\r"))));
    auswahl(QStringLiteral("Holz"), [&](TMyGridModel&) {
        EXPECT_EQ(zeilen(), erwartet);
        return 3;
    });
}

TEST_F(Laengen, NamesWithTheSeparatorAndLengthsThatPrintAlikeRoundTrip)
{
    const QString name = QStringLiteral("KVH¦S");
    daten = {{name, 0, 0, 0, {{6.0, 0, {}, false}}},
             {QStringLiteral("KVH0612"), 0, 0, 0, {{6.001, 0, {}, false}, {0, 3, {}, false}, {6.004, 0, {}, false}}}};
    const QStringList materialien{name, QStringLiteral("KVH0612")};
    const QStringList zeilenErwartet{name + "|6,00 m|1", name + "||1", "KVH0612|6,00 m|1", "KVH0612|6,00 m|0",
                                     "KVH0612||1"};
    // A length of 0 is not offered; the second 6,00 m is unchecked.
    ASSERT_EQ(auswahl(QStringLiteral("Holz"), [this](TMyGridModel&) {
                  EXPECT_EQ(zeilen(), (QStringList{QStringLiteral("KVH¦S|6,00 m|1"), QStringLiteral("KVH¦S||1"),
                                                   "KVH0612|6,00 m|1", "KVH0612|6,00 m|1", "KVH0612||1"}));
                  grid.SetCellChecked(3, 4, false);
                  return 1;
              }, materialien),
              1);
    EXPECT_TRUE(daten[1].Laengen[0].Verwenden);
    EXPECT_FALSE(daten[1].Laengen[1].Verwenden);
    EXPECT_FALSE(daten[1].Laengen[2].Verwenden);
    EXPECT_EQ(daten[1].Laengen.size(), 3u);

    // Reopened: no bogus row for the name, each mark on its own length; a
    // line with a length of 0 offers nothing.
    lenSchreiben(lenBytes() + platform::toWin1252(QStringLiteral("KVH0612¦0,00 m¦1¦\r\n")));
    ASSERT_EQ(auswahl(QStringLiteral("Holz"), [&](TMyGridModel&) {
                  EXPECT_EQ(zeilen(), zeilenErwartet);
                  return 1;
              }, materialien),
              1);
    EXPECT_TRUE(daten[1].Laengen[0].Verwenden);
    EXPECT_FALSE(daten[1].Laengen[2].Verwenden);
    EXPECT_EQ(daten[0].Laengen.size(), 1u);
    EXPECT_EQ(daten[1].Laengen.size(), 3u);
}

// A supplier or material name the code page cannot hold used to come back
// with "?": the file was then taken for another supplier's and the choice
// was lost. Such names are kept as their UTF-8 bytes, marked.
TEST_F(Laengen, NamesOutsideTheCodePageComeBack)
{
    const QString lieferant = QStringLiteral("Tartak Łódź");
    const QString material = QStringLiteral("ŁATA 6/12");
    daten = {{material, 0, 0, 0, {{5.0, 0, {}, false}, {6.0, 0, {}, false}}}};
    ASSERT_EQ(auswahl(lieferant, [this](TMyGridModel&) {
                  grid.SetCellChecked(3, 1, false);
                  return 1;
              }, {material}),
              1);
    const QString markiert = QStringLiteral("hex:") + QString::fromLatin1(material.toUtf8().toHex(','));
    EXPECT_EQ(lenBytes(), platform::toWin1252(QStringLiteral("hex:") + QString::fromLatin1(lieferant.toUtf8().toHex(','))
                                              + QStringLiteral("\r\n") + markiert + QStringLiteral("¦5,00 m¦0¦\r\n")
                                              + markiert + QStringLiteral("¦6,00 m¦1¦\r\n") + markiert
                                              + QStringLiteral("¦¦1¦\r\n")));
    ASSERT_EQ(auswahl(lieferant, [&](TMyGridModel&) {
                  EXPECT_EQ(zeilen(), (QStringList{material + "|5,00 m|0", material + "|6,00 m|1", material + "||1"}));
                  return 1;
              }, {material}),
              1);
    EXPECT_FALSE(daten[0].Laengen[0].Verwenden);
}

// The order read from "auftrag 8.kvh" keeps its choice in "auftrag 8.len"
// beside it, read and written there, not in a second "auftrag 8.LEN".
TEST_F(Laengen, TheOrdersFileIsUsedWhateverTheCaseOfItsExtension)
{
    Globals().AuftragsDatei = dir.filePath(QStringLiteral("auftrag 8.kvh"));
    QFile alt(dir.filePath(QStringLiteral("auftrag 8.len")));
    ASSERT_TRUE(alt.open(QIODevice::WriteOnly));
    alt.write(platform::toWin1252(QStringLiteral("Holz\r\nKVH0612¦5,00 m¦0¦\r\n")));
    alt.close();
    ASSERT_EQ(auswahl(QStringLiteral("Holz"), [this](TMyGridModel&) {
                  EXPECT_EQ(grid.GetCellText(3, 1), QStringLiteral("0"));
                  grid.SetCellChecked(3, 2, false);
                  return 1;
              }),
              1);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.len")}, QDir::Files),
              QStringList{QStringLiteral("auftrag 8.len")});
    ASSERT_TRUE(alt.open(QIODevice::ReadOnly));
    EXPECT_TRUE(alt.readAll().startsWith(platform::toWin1252(QStringLiteral("Holz\r\nKVH0612¦5,00 m¦0¦\r\nKVH0612¦4,126 m¦0¦\r\n"))));
}

TEST_F(Laengen, ResetDeletesTheFileAndNoRowsNeedNoDialog)
{
    lenSchreiben("Holz\r\n");
    EXPECT_EQ(auswahl(QStringLiteral("Holz"), [](TMyGridModel&) { return 4; }), 4);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Auftrag 7.LEN"))));

    // A material without data gives no row: no dialog, result 1.
    bool gezeigt = false;
    EXPECT_EQ(auswahl(QString(), [&](TMyGridModel&) { gezeigt = true; return 3; }, {QStringLiteral("FEHLT")}), 1);
    EXPECT_FALSE(gezeigt);
    EXPECT_EQ(auswahl(QString(), [](TMyGridModel&) { return 3; }), 3);
    EXPECT_EQ(letzteCaption, QStringLiteral("Längenauswahl Eigene Stammdaten"));
}

TEST_F(Laengen, InsertedRowsBelongToTheMaterialAbove)
{
    LaengenGridEinrichten(grid);
    LaengenGridFuellen(grid, daten, {QStringLiteral("KVH0612")});
    grid.InsertRowAt(2);
    LaengenZeileVorbereiten(grid, grid.Rows());
    EXPECT_TRUE(LaengeEditierbar(grid, grid.Rows()));
    EXPECT_FALSE(LaengeEditierbar(grid, 1));
    grid.SetCellText(2, grid.Rows(), QStringLiteral("3,5"));
    LaengenUebernehmen(grid, daten);
    ASSERT_EQ(daten[0].Laengen.size(), 3u);
    EXPECT_EQ(daten[0].Laengen[2], (TLieferantenLaenge{3.5, 99999, QStringLiteral("Sondergröße"), true}));
}

// The order's choice file is there but cannot be read (here a folder): a
// batch run used every length instead of the chosen ones, and the dialog
// showed other choices than the saved ones and saved over the file. Both
// now stop with the reason.
TEST_F(Laengen, AnUnreadableChoiceFileStopsTheRun)
{
    const QString len = dir.filePath(QStringLiteral("Auftrag 7.LEN"));
    ASSERT_TRUE(QDir().mkdir(len));
    auto dialoge = std::make_unique<platform::ScriptedInteraction>();
    platform::ScriptedInteraction* d = dialoge.get();
    auto vorher = platform::setInteraction(std::move(dialoge));
    const QString grund = QStringLiteral("Fehler beim Lesen von %1: %1 ist ein Ordner, keine Datei.\r\nDie "
                                         "gespeicherte Längenauswahl des Auftrags kann nicht gelesen werden; die "
                                         "Optimierung wird nicht gestartet.")
                              .arg(len);
    const TLieferantenStammdaten vorgabe = daten;
    EXPECT_FALSE(LaengenauswahlAnwenden(QStringLiteral("Holz"), daten, {QStringLiteral("KVH0612")}));
    bool gezeigt = false;
    EXPECT_EQ(auswahl(QStringLiteral("Holz"), [&](TMyGridModel&) { gezeigt = true; return 1; }), 3);
    QStringList texte;
    for (const platform::DialogRequest& r : d->requests())
        texte << r.text;
    platform::setInteraction(std::move(vorher));
    EXPECT_EQ(texte, (QStringList{grund, grund}));
    EXPECT_FALSE(gezeigt);
    EXPECT_EQ(daten, vorgabe);
    EXPECT_TRUE(QFileInfo(len).isDir());
}
