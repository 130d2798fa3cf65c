/*
 * Tests the REFA export: optimisation plans become material or parts records, master data from the
 * tables Laengen and Rest completes them, and the chosen fields are written as a CSV, TXT or XLS
 * file beside the order file. Each test fills Globals().OptimierungsErgebnisse, stores settings
 * through the fixture's helper, then calls REFAExportieren with kind 1 (material) or 2 (parts), or
 * the command AuftragExportieren. The fixture points the per-user INI into the test's home folder,
 * so settings written there are read back by the export in the same test. Messages the code
 * reports are read afterwards through meldungen().
 */
#include "documents/ExportUnit.h"

#include "DokumentFixture.h"
#include "Allgemeines/ExcelZugriff.h"
#include "Allgemeines/MyGridModel.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "platform/IniFile.h"
#include "platform/Win1252.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFileInfo>

namespace {


// 3 bars with 2.5 m, 2.5 m, 1.2 m and a usable remnant.
TOptimierungsErgebnis teilePlan()
{
    // With 3 bars, the two 2500 pieces give 6 parts of 2.5 m and the 1200 piece gives 3 parts of
    // 1.2 m, as PartsLinesPerPlanOrPerPart shows; the 700 entry gives no part of its own there.
    return plan(QStringLiteral("KVH0612"), 3, 7000, {{1, 0, 2500}, {2, 0, 2500}, {3, 0, 1200}, {0, 0, 700}});
}

// Builds one file line the way the text export does, minus the line break: each value is followed
// by ';', so n fields give n semicolons and an empty value shows as nothing between two of them.
QString zeile(const TDatenRec& rec, bool teile, const QStringList& felder)
{
    QString text;
    for (const QString& w : ExportWerte(rec, teile, felder))
        text += w + u';';
    return text;
}

// Each test starts with a Laengen row for KVH0612 at 13.5 m and a settings file of its own under
// home().
class Export : public DokumentFixture {
protected:
    void SetUp() override
    {
        DokumentFixture::SetUp();
        // ExportEinstellungenSpeichern and ExportEinstellungenLaden work on this file, and
        // SettingsRoundTripInSectionEXPORT reads it directly.
        Globals().BenutzerIni = home() + QStringLiteral("/Benutzer.INI");
        // This row supplies the order number KVH0612-135 and the stock 4 that the 13,500 material
        // lines expect.
        sql(QStringLiteral("INSERT INTO \"Laengen\" (\"KVHSUCHBEGRIFF\", \"Laenge\", \"Bestand\", \"ArtikelNummer\") "
                           "VALUES ('KVH0612', 13.5, 4, 'KVH0612-135')"));
    }
    // Both exports get the same format; the material heading is switched on and the parts heading
    // off, which is why parts files below start without a heading.
    void einstellen(int format, const QStringList& material, const QStringList& teile, bool proTeil = false)
    {
        TExportEinstellungen e;
        e.Material = {format, true, material};
        e.Teile = {format, false, teile};
        e.ProTeilEineZeile = proTeil;
        // ASSERT_TRUE inside a helper leaves only the helper, so a failed save is reported but the
        // calling test goes on.
        ASSERT_TRUE(ExportEinstellungenSpeichern(e));
    }
    void freieEinstellung(const QString& key, const QString& wert)
    {
        TMyGridModel& frei = Einstellungen().Grid(QStringLiteral("SonstigesGrid"));
        const int z = frei.Rows() + 1;
        frei.SetRows(z);
        frei.SetCellText(SonstigesSpalte::Key, z, key);
        frei.SetCellText(SonstigesSpalte::Daten, z, wert);
    }
};

// Three plans of one material and bar length, one of them written in lower
// case, make one line; the stock decides what must be ordered.
TEST_F(Export, MaterialLinesSumBarsAndCompareStock)
{
    // Six bars of 13.5 m (3+2+1, one of them spelled in lower case) fall into one record, the 5 m
    // plan into another; only two records come back, so the plan with an empty material gives
    // none.
    const TOptimierungsErgebnisse plaene = {plan(QStringLiteral("KVH0612"), 3, 13500),
                                            plan(QStringLiteral("KVH0612"), 2, 13500),
                                            plan(QStringLiteral("kvh0612"), 1, 13500),
                                            plan(QStringLiteral("KVH0612"), 1, 5000), plan(QString(), 4, 5000)};
    const QStringList felder = {QStringLiteral("Länge"), QStringLiteral("Auftragsmenge"),
                                QStringLiteral("Bestellnummer"), QStringLiteral("Lagerbestand"),
                                QStringLiteral("Disposition")};
    // Stock 4 leaves 6 − 4 = 2 bars to order; stock 9 covers all 6, so the disposition is 0, not
    // negative.
    for (const int bestand : {4, 9}) {
        SCOPED_TRACE(bestand);
        // Only the 13.5 m row changes, so the 5 m line keeps its stock of 4 in both passes.
        sql(QStringLiteral("UPDATE \"Laengen\" SET \"Bestand\" = ? WHERE \"Laenge\" = 13.5"), {bestand});
        std::vector<TDatenRec> recs = MaterialDatensaetze(plaene);
        ASSERT_EQ(recs.size(), 2u);
        for (TDatenRec& r : recs)
            DatensatzErgaenzen(r);
        // Lengths are written in metres with a decimal comma and three places: 13500 becomes
        // 13,500.
        EXPECT_EQ(zeile(recs[0], false, felder.mid(0, 2)), QStringLiteral("13,500;6;"));
        EXPECT_EQ(zeile(recs[0], false, felder),
                  QStringLiteral("13,500;6;KVH0612-135;%1;%2;").arg(bestand).arg(bestand == 4 ? 2 : 0));
        // One 5 m bar against a stock of 4 needs nothing ordered.
        EXPECT_EQ(zeile(recs[1], false, felder), QStringLiteral("5,000;1;KVH0612-05;4;0;"));
    }
}

// The stock is found whichever spelling of the material the first plan
// has, as the quantity list finds it.
TEST_F(Export, StockIsFoundUnderEverySpellingOfTheMaterial)
{
    const QStringList felder = {QStringLiteral("Länge"), QStringLiteral("Material"), QStringLiteral("Bestellnummer"),
                                QStringLiteral("Auftragsmenge"), QStringLiteral("Lagerbestand"),
                                QStringLiteral("Disposition")};
    // The Material field keeps the first plan's spelling, yet the stock 4 is found each time; 1 +
    // 5 = 6 bars, so 2 are ordered.
    for (const QString& erste : {QStringLiteral("kvh0612"), QStringLiteral("Kvh0612"), QStringLiteral("KVH0612")}) {
        SCOPED_TRACE(erste.toStdString());
        std::vector<TDatenRec> recs =
            MaterialDatensaetze({plan(erste, 1, 5000), plan(QStringLiteral("KVH0612"), 5, 5000)});
        ASSERT_EQ(recs.size(), 1u);
        DatensatzErgaenzen(recs[0]);
        EXPECT_EQ(zeile(recs[0], false, felder), QStringLiteral("5,000;%1;KVH0612-05;6;4;2;").arg(erste));
    }
}

// A bar cut from a stock remnant is taken from that remnant, never
// ordered, as the quantity list shows it; a bar of the same size that is
// not a remnant stays a line of its own.
TEST_F(Export, RemnantBarsAreNeverOrdered)
{
    // Remnant 13 is 7100 long, has a stock of 1 and the article R-13.
    sql(QStringLiteral("INSERT INTO \"Rest\" (\"ID\", \"Restmaterial\", \"Laenge\", \"Bestand\", \"ArtikelNummer\") "
                       "VALUES (13, 'KVH Resttest', 7100, 1, 'R-13')"));
    // The last argument of the second plan ties it to remnant 13; the first plan has the same
    // material and length but no remnant, and stays a separate record.
    const TOptimierungsErgebnisse plaene = {plan(QStringLiteral("KVH Resttest"), 2, 7100),
                                            plan(QStringLiteral("KVH Resttest"), 1, 7100, {{4, 0, 3000}}, 13)};
    std::vector<TDatenRec> recs = MaterialDatensaetze(plaene);
    ASSERT_EQ(recs.size(), 2u);
    for (TDatenRec& r : recs)
        DatensatzErgaenzen(r);
    const QStringList felder = {QStringLiteral("Lieferant"), QStringLiteral("Bestellnummer"), QStringLiteral("Länge"),
                                QStringLiteral("Auftragsmenge"), QStringLiteral("Lagerbestand"),
                                QStringLiteral("Disposition")};
    // The ordinary bars find no Laengen row for this material, so there is no supplier, no order
    // number, no stock, and both bars are ordered.
    EXPECT_EQ(zeile(recs[0], false, felder), QStringLiteral(";;7,100;2;0;2;"));
    // The remnant line takes supplier REST and the remnant's article and stock, and orders
    // nothing.
    EXPECT_EQ(zeile(recs[1], false, felder), QStringLiteral("REST;R-13;7,100;1;1;0;"));

    // Also when the remnant's stock was used up meanwhile.
    sql(QStringLiteral("UPDATE \"Rest\" SET \"Bestand\" = 0 WHERE \"ID\" = 13"));
    // A new record is built after the update, so it reads the stock 0 and still orders nothing.
    TDatenRec rest = MaterialDatensaetze({plaene[1]}).at(0);
    DatensatzErgaenzen(rest);
    EXPECT_EQ(zeile(rest, false, felder), QStringLiteral("REST;R-13;7,100;1;0;0;"));
}

TEST_F(Export, MissingLengthHasNoArticleAndNoStock)
{
    // No Laengen row has 4321 for either material, so the bar count itself becomes the
    // disposition.
    for (const QString& material : {QStringLiteral("KVH0612"), QStringLiteral("ZZZ-letztes")}) {
        SCOPED_TRACE(material.toStdString());
        TDatenRec r = MaterialDatensaetze({plan(material, 2, 4321)}).at(0);
        DatensatzErgaenzen(r);
        EXPECT_EQ(r.Bestellnummer, QString());
        EXPECT_EQ(r.Lagerbestand, 0);
        EXPECT_EQ(r.Disposition, 2);
    }
}

TEST_F(Export, PartsLinesPerPlanOrPerPart)
{
    const QStringList felder = {QStringLiteral("Anzahl"), QStringLiteral("Teilelänge")};
    // The second argument chooses one record per plan (false) or one per part (true).
    const std::vector<TDatenRec> proPlan = TeileDatensaetze({teilePlan()}, false);
    ASSERT_EQ(proPlan.size(), 1u);
    EXPECT_EQ(proPlan[0].Teile, (std::vector<TDatenTeil>{{6, 2.5}, {3, 1.2}}));
    // In a per-plan record the part fields repeat once per part in plan order; part lengths use a
    // decimal point, unlike the comma of the material length.
    EXPECT_EQ(zeile(proPlan[0], true, felder), QStringLiteral("6;2.500;3;1.200;"));

    const std::vector<TDatenRec> proTeil = TeileDatensaetze({teilePlan()}, true);
    ASSERT_EQ(proTeil.size(), 2u);
    EXPECT_EQ(zeile(proTeil[0], true, felder), QStringLiteral("6;2.500;"));
    EXPECT_EQ(zeile(proTeil[1], true, felder), QStringLiteral("3;1.200;"));

    // All fields of a remnant bar: letter R, its stock from table Rest.
    TDatenRec rest = TeileDatensaetze({plan(QStringLiteral("KVH 60x120"), 1, 7100, {{4, 0, 3000}}, 12)}, false).at(0);
    DatensatzErgaenzen(rest);
    EXPECT_EQ(rest.Lieferant, QStringLiteral("REST"));
    EXPECT_EQ(zeile(rest, true, TeileFelder()), QStringLiteral("R;;1;3.000;1;KVH 60x120;7.100;R12;"));
}

TEST_F(Export, CsvFileBytes)
{
    einstellen(1, {QStringLiteral("Material"), QStringLiteral("Länge"), QStringLiteral("Auftragsmenge")},
               {QStringLiteral("Material"), QStringLiteral("Anzahl"), QStringLiteral("Teilelänge")});
    // The second plan has 7000 bars, so it gives its own material line at 7,000.
    Globals().OptimierungsErgebnisse = {plan(QStringLiteral("KVH0612"), 3, 13500), teilePlan()};
    const QString auftrag = home() + QStringLiteral("/Auftrag Süd.KVH");
    // Kind 1 writes the material export to the order file's name with .CSV; the bytes are
    // Windows-1252 with CRLF, the heading fields quoted and the values not.
    ASSERT_TRUE(REFAExportieren(auftrag, 1));
    EXPECT_EQ(testutil::readBytes(home() + QStringLiteral("/Auftrag Süd.CSV")),
              platform::toWin1252(u"\"Material\";\"Länge\";\"Auftragsmenge\";\r\n"
                                  u"KVH0612;13,500;3;\r\nKVH0612;7,000;3;\r\n"));
    // Parts without heading; the plan without pieces gives no line.
    ASSERT_TRUE(REFAExportieren(auftrag, 2));
    EXPECT_EQ(testutil::readBytes(home() + QStringLiteral("/Auftrag Süd.CSV")),
              QByteArray("KVH0612;6;2.500;3;1.200;\r\n"));
    // A kind other than 1 or 2 fails, and the following check shows it adds no message.
    EXPECT_FALSE(REFAExportieren(auftrag, 3));
    EXPECT_EQ(meldungen(), QStringList());
}

// An export whose file exists with its extension in another case (copied
// from Windows, say) replaces that file; a second one used to appear beside
// it, and the old one stayed in use.
TEST_F(Export, AnExistingExportInAnotherCaseIsTheOneReplaced)
{
    einstellen(1, {QStringLiteral("Material")}, {QStringLiteral("Anzahl")});
    Globals().OptimierungsErgebnisse = {plan(QStringLiteral("KVH0612"), 3, 13500)};
    const QString alt = home() + QStringLiteral("/Auftrag Süd.csv");
    ASSERT_TRUE(testutil::writeBytes(alt, "alt"));
    const QString auftrag = home() + QStringLiteral("/Auftrag Süd.KVH");
    // The existing lower-case .csv is chosen as the target instead of a new .CSV beside it.
    EXPECT_EQ(REFAZieldatei(auftrag, false), alt);
    ASSERT_TRUE(REFAExportieren(auftrag, 1));
    EXPECT_EQ(testutil::readBytes(alt), QByteArray("\"Material\";\r\nKVH0612;\r\n"));
    // Afterwards only the one file with this stem exists.
    EXPECT_EQ(QDir(home()).entryList({QStringLiteral("Auftrag Süd*")}, QDir::Files), QStringList{QStringLiteral("Auftrag Süd.csv")});
}

TEST_F(Export, HeadingQuotesEveryField)
{
    // Format 2 writes a .TXT file.
    einstellen(2, {}, {QStringLiteral("Material"), QStringLiteral("Anzahl")});
    // Load, change and save, so that only the parts heading is switched on and the rest stays as
    // stored.
    TExportEinstellungen e = ExportEinstellungenLaden();
    e.Teile.Ueberschrift = true;
    ASSERT_TRUE(ExportEinstellungenSpeichern(e));
    Globals().OptimierungsErgebnisse = {teilePlan()};
    ASSERT_TRUE(REFAExportieren(home() + QStringLiteral("/x.KVH"), 2));
    // Material is written once and Anzahl for each of the two parts: 6 and 3.
    EXPECT_EQ(testutil::readBytes(home() + QStringLiteral("/x.TXT")),
              QByteArray("\"Material\";\"Anzahl\";\r\nKVH0612;6;3;\r\n"));
}

TEST_F(Export, WorkbookReadsBackThroughTExcel)
{
    // Format 0 writes a workbook with the extension .XLS.
    einstellen(0, {QStringLiteral("Material"), QStringLiteral("Länge"), QStringLiteral("Auftragsmenge")}, {});
    Globals().OptimierungsErgebnisse = {plan(QStringLiteral("KVH0612"), 3, 13500)};
    ASSERT_TRUE(REFAExportieren(home() + QStringLiteral("/Mappe.KVH"), 1));
    TExcel excel;
    ASSERT_TRUE(excel.Open(home() + QStringLiteral("/Mappe.XLS")));
    ASSERT_TRUE(excel.SelectSheetByIndex(0));
    const QStringList erwartet[] = {{QStringLiteral("Material"), QStringLiteral("Länge"), QStringLiteral("Auftragsmenge")},
                                    {QStringLiteral("KVH0612"), QStringLiteral("13,500"), QStringLiteral("3")}};
    for (const QStringList& z : erwartet) {
        // CellText counts columns from 1 and Next moves to the next row; after the heading and one
        // data row the sheet is at its end.
        for (int c = 0; c < z.size(); ++c)
            EXPECT_EQ(excel.CellText(c + 1), z[c]) << c;
        excel.Next();
    }
    EXPECT_TRUE(excel.Eof());
}

TEST_F(Export, UnknownFieldIsNamedOncePerLine)
{
    // Gewicht is not an export field, yet it is kept in the heading and gives an empty value.
    einstellen(1, {QStringLiteral("Material"), QStringLiteral("Gewicht")}, {});
    Globals().OptimierungsErgebnisse = {plan(QStringLiteral("KVH0612"), 3, 13500), plan(QStringLiteral("KVH0612"), 1, 5000)};
    ASSERT_TRUE(REFAExportieren(home() + QStringLiteral("/u.KVH"), 1));
    // One message per data line: two plans of different length give two lines and two equal
    // messages.
    EXPECT_EQ(meldungen(), QStringList(2, QStringLiteral("Unbekanntes Feld: Gewicht")));
    EXPECT_EQ(testutil::readBytes(home() + QStringLiteral("/u.CSV")),
              QByteArray("\"Material\";\"Gewicht\";\r\nKVH0612;;\r\nKVH0612;;\r\n"));
}

TEST_F(Export, NothingWithoutPlansOrWithAnUnknownFormat)
{
    einstellen(1, {QStringLiteral("Material")}, {});
    Globals().OptimierungsErgebnisse.clear();
    // Without plans nothing is written and the only message says the order is not yet optimised.
    EXPECT_FALSE(REFAExportieren(home() + QStringLiteral("/n.KVH"), 1));
    EXPECT_EQ(meldungen(), QStringList{QStringLiteral("Der Auftrag ist noch nicht optimiert")});
    // Format 3 has no writer: the call fails with one message and no file appears.
    einstellen(3, {QStringLiteral("Material")}, {});
    Globals().OptimierungsErgebnisse = {teilePlan()};
    EXPECT_FALSE(REFAExportieren(home() + QStringLiteral("/n.KVH"), 1));
    EXPECT_EQ(meldungen().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/n.CSV")));
}

TEST_F(Export, SettingsRoundTripInSectionEXPORT)
{
    // Nothing stored: the offered fields in their default order.
    TExportEinstellungen vorgabe;
    // With nothing stored, loading gives each export all offered fields in their default order.
    vorgabe.Material.Felder = MaterialFelder();
    vorgabe.Teile.Felder = TeileFelder();
    EXPECT_EQ(ExportEinstellungenLaden(), vorgabe);
    TExportEinstellungen e;
    // Format 0 with heading off, to check that false is stored too.
    e.Material = {0, false, {QStringLiteral("Disposition"), QStringLiteral("Länge")}};
    // Names with a blank, a comma or quotes check how the list is quoted in the INI file.
    e.Teile = {2, true, {QStringLiteral("mit Blank"), QStringLiteral("Rest_ID"), QStringLiteral("a,\"b\"")}};
    e.ProTeilEineZeile = false;
    ASSERT_TRUE(ExportEinstellungenSpeichern(e));
    const platform::IniFile ini(Globals().BenutzerIni);
    // All seven keys are in section EXPORT, material first, then parts, then the per-part switch.
    EXPECT_EQ(ini.readSection(QStringLiteral("EXPORT")),
              (QStringList{QStringLiteral("REFA Dateiformat"), QStringLiteral("REFA Überschrift"),
                           QStringLiteral("REFA Felder"), QStringLiteral("REFA-Teile Dateiformat"),
                           QStringLiteral("REFA-Teile Überschrift"), QStringLiteral("REFA-Teile Felder"),
                           QStringLiteral("REFA-Teile ProTeilEineZeile")}));
    // A heading that is off is stored as 0.
    EXPECT_EQ(ini.readString(QStringLiteral("EXPORT"), QStringLiteral("REFA Überschrift")), QStringLiteral("0"));
    EXPECT_EQ(ini.readString(QStringLiteral("EXPORT"), QStringLiteral("REFA Felder")),
              QStringLiteral("Disposition,Länge"));
    // Names holding a blank, comma or quote are put in quotes with inner quotes doubled; Rest_ID
    // stays bare.
    EXPECT_EQ(ini.readRawValue(QStringLiteral("EXPORT"), QStringLiteral("REFA-Teile Felder")).value_or(QString()),
              QStringLiteral("\"mit Blank\",Rest_ID,\"a,\"\"b\"\"\""));
    // Loading gives back exactly what was saved, quoting included.
    EXPECT_EQ(ExportEinstellungenLaden(), e);

    // A stored name is selected even when no page offers it.
    QStringList vorhanden, ausgewaehlt;
    // FeldlistenLaden splits into the stored selection and the offered names not selected;
    // Lieferant is kept although MaterialFelder does not list it.
    FeldlistenLaden(MaterialFelder(), {QStringLiteral("Material"), QStringLiteral("Lieferant")}, vorhanden, ausgewaehlt);
    EXPECT_EQ(ausgewaehlt, (QStringList{QStringLiteral("Material"), QStringLiteral("Lieferant")}));
    // The available list keeps the offered order with the selected names taken out.
    EXPECT_EQ(vorhanden, (QStringList{QStringLiteral("Länge"), QStringLiteral("Bestellnummer"),
                                      QStringLiteral("Auftragsmenge"), QStringLiteral("Lagerbestand"),
                                      QStringLiteral("Disposition")}));
}

// A first export writes the default fields; a selection the user emptied
// is refused with a message, and no file is written.
TEST_F(Export, FieldsByDefaultOrAMessage)
{
    // No settings are stored here, so the first export uses the default fields with heading on.
    Globals().OptimierungsErgebnisse = {plan(QStringLiteral("KVH0612"), 3, 13500)};
    ASSERT_TRUE(REFAExportieren(home() + QStringLiteral("/erst.KVH"), 1));
    EXPECT_EQ(testutil::readBytes(home() + QStringLiteral("/erst.CSV")),
              platform::toWin1252(u"\"Länge\";\"Material\";\"Bestellnummer\";\"Auftragsmenge\";\"Lagerbestand\";"
                                  u"\"Disposition\";\r\n13,500;KVH0612;KVH0612-135;3;4;0;\r\n"));
    EXPECT_EQ(meldungen(), QStringList());

    // The material list is emptied, so the material export has nothing to write.
    einstellen(1, {}, {QStringLiteral("Anzahl")});
    EXPECT_FALSE(REFAExportieren(home() + QStringLiteral("/leer.KVH"), 1));
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/leer.CSV")));
    EXPECT_EQ(meldungen(), QStringList{QStringLiteral("Für den Export \"REFA Material\" sind keine Felder ausgewählt.\r\n"
                                                      "Bitte in den Exporteinstellungen Felder auswählen.")});
}

// The proposed name: the order file without extension or "REFA", in
// "REFA_Verzeichnis" when set; a relative name lies in the home folder.
TEST_F(Export, ExportFileName)
{
    // Names relative to the home folder are appended directly to this string, as the expected
    // values show.
    const QString h = Globals().HomeVerzeichnis;
    const struct {
        QString auftrag;
        QString verzeichnis;
        QString name;
    } faelle[] = {
        {QString(), QString(), h + QStringLiteral("REFA")},
        {QStringLiteral("/srv/auftraege/Auftrag 1.KVH"), QString(), QStringLiteral("/srv/auftraege/Auftrag 1")},
        {QStringLiteral("/srv/auftraege/Auftrag 1.KVH"), QStringLiteral("/srv/refa"), QStringLiteral("/srv/refa/Auftrag 1")},
        {QString(), QStringLiteral("refa"), h + QStringLiteral("refa/REFA")},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE((f.auftrag + u'|' + f.verzeichnis).toStdString());
        // The order file of the globals is the only input besides the folder argument.
        Globals().AuftragsDatei = f.auftrag;
        EXPECT_EQ(REFADateiname(f.verzeichnis), f.name);
    }

    // The export command proposes it in the folder of the settings.
    TMyGridModel& frei = Einstellungen().Grid(QStringLiteral("SonstigesGrid"));
    const int z = frei.Rows() + 1;
    frei.SetRows(z);
    frei.SetCellText(SonstigesSpalte::Key, z, QStringLiteral("REFA_Verzeichnis"));
    frei.SetCellText(SonstigesSpalte::Daten, z, QStringLiteral("/srv/refa"));
    // The tests run with a scripted interaction that records each dialog and answers from queued
    // results.
    auto* ui = dynamic_cast<platform::ScriptedInteraction*>(&platform::interaction());
    ASSERT_NE(ui, nullptr);
    // Cancel answers the file dialog, so nothing is exported; only the proposed name in the
    // request is checked.
    ui->pushButton(platform::mrCancel);
    AuftragExportieren(false);
    ASSERT_EQ(ui->requests().size(), 1);
    EXPECT_EQ(ui->requests()[0].value, QStringLiteral("/srv/refa/REFA"));
}

TEST_F(Export, ExportCommandAsksForFileAndKind)
{
    einstellen(1, {}, {QStringLiteral("Anzahl")});
    // Setting the INI file for the general settings gives the chosen export kind a place to be
    // stored.
    EinstellungenIni() = home() + QStringLiteral("/ZORBEL.INI");
    Globals().OptimierungsErgebnisse = {teilePlan()};
    platform::DialogResult antwort;
    antwort.button = platform::mrOk;
    antwort.value = home() + QStringLiteral("/Teile.KVH");
    // Filter 2 is the second entry of the dialog filter, REFA Teile, so the parts export is
    // written.
    antwort.filterIndex = 2;
    auto* ui = dynamic_cast<platform::ScriptedInteraction*>(&platform::interaction());
    ASSERT_NE(ui, nullptr);
    ui->push(antwort);
    AuftragExportieren(false);
    ASSERT_EQ(ui->requests().size(), 1);
    const platform::DialogRequest& r = ui->requests()[0];
    EXPECT_EQ(r.caption, QStringLiteral("Auftrag exportieren"));
    EXPECT_EQ(r.filter, QStringLiteral("REFA Material|*.*|REFA Teile|*.*"));
    // The name proposed for the fixture's order file, in the home folder since no REFA_Verzeichnis
    // is set.
    EXPECT_EQ(r.value, home() + QStringLiteral("/Auftrag7"));
    // Parts without a heading, with only Anzahl: 6 and 3 for the two parts of teilePlan.
    EXPECT_EQ(testutil::readBytes(home() + QStringLiteral("/Teile.CSV")), QByteArray("6;3;\r\n"));
    // The chosen kind is kept for the next export.
    EXPECT_EQ(Einstellungen().ExportFilterIndex, 2);

    // Unattended: the stored kind, the proposed name.
    AuftragExportieren(true);
    EXPECT_EQ(testutil::readBytes(home() + QStringLiteral("/Auftrag7.CSV")), QByteArray("6;3;\r\n"));
    EXPECT_EQ(ui->requests().size(), 1);

    // Again into Teile: the file with the format's extension exists, so the
    // user is asked; "Nein" keeps it.
    ASSERT_TRUE(testutil::writeBytes(home() + QStringLiteral("/Teile.CSV"), "alt"));
    // Teile.CSV exists, so each run asks before replacing: No keeps "alt", Yes writes the export.
    for (const int knopf : {platform::mrNo, platform::mrYes}) {
        SCOPED_TRACE(knopf);
        // The file dialog's answer is queued before the button for the question that follows it.
        ui->push(antwort);
        ui->pushButton(knopf);
        AuftragExportieren(false);
        const platform::DialogRequest& frage = ui->requests().back();
        EXPECT_EQ(frage.text, QStringLiteral("Die Datei\r\n") + home()
                                  + QStringLiteral("/Teile.CSV\r\nbesteht bereits. Soll sie ersetzt werden?"));
        EXPECT_EQ(testutil::readBytes(home() + QStringLiteral("/Teile.CSV")),
                  knopf == platform::mrNo ? QByteArray("alt") : QByteArray("6;3;\r\n"));
    }
}

// Before the first export by hand no kind is stored: the automatic export
// writes the material demand; a failure is reported.
TEST_F(Export, AutomaticExportUsesADefaultAndReportsFailure)
{
    einstellen(1, {QStringLiteral("Material"), QStringLiteral("Auftragsmenge")}, {});
    EinstellungenIni() = home() + QStringLiteral("/ZORBEL.INI");
    // Index 0 means no kind has been chosen yet; the automatic export then writes the material
    // demand.
    Einstellungen().ExportFilterIndex = 0;
    Globals().OptimierungsErgebnisse = {plan(QStringLiteral("KVH0612"), 3, 13500)};
    AuftragExportieren(true);
    EXPECT_EQ(testutil::readBytes(home() + QStringLiteral("/Auftrag7.CSV")),
              QByteArray("\"Material\";\"Auftragsmenge\";\r\nKVH0612;3;\r\n"));
    EXPECT_EQ(meldungen(), QStringList());

    // Without plans the export fails; its own message is followed by one naming the proposed file.
    Globals().OptimierungsErgebnisse.clear();
    AuftragExportieren(true);
    EXPECT_EQ(meldungen(), (QStringList{QStringLiteral("Der Auftrag ist noch nicht optimiert"),
                                        QStringLiteral("Der automatische REFA-Export wurde nicht geschrieben:\r\n")
                                            + home() + QStringLiteral("/Auftrag7")}));
}

// Export settings that are there but cannot be read (here the per-user
// file is a folder) write no export: the defaults wrote other fields, in
// another format, than the user chose, without a word.
TEST_F(Export, UnreadableSettingsWriteNoExport)
{
    // Making the per-user INI a folder leaves the settings present but unreadable.
    ASSERT_TRUE(QDir().mkdir(Globals().BenutzerIni));
    EinstellungenIni() = home() + QStringLiteral("/ZORBEL.INI");
    Einstellungen().ExportFilterIndex = 0;
    Globals().OptimierungsErgebnisse = {plan(QStringLiteral("KVH0612"), 3, 13500)};
    // The file list before and after must match, so not even a default export is written.
    const QStringList vorher = QDir(home()).entryList(QDir::Files);
    AuftragExportieren(true);
    EXPECT_EQ(QDir(home()).entryList(QDir::Files), vorher);
    EXPECT_EQ(meldungen(),
              (QStringList{QStringLiteral("Der Export wird nicht geschrieben: die Exporteinstellungen können nicht "
                                          "gelesen werden.\r\n")
                               + Globals().BenutzerIni + QStringLiteral(" ist ein Ordner, keine Datei."),
                           QStringLiteral("Der automatische REFA-Export wurde nicht geschrieben:\r\n") + home()
                               + QStringLiteral("/Auftrag7")}));
}

} // namespace

// The text file's readers take Windows-1252: a name it cannot hold is
// refused with its line and field, and the export before stays as it was;
// the workbook holds the name as typed.
TEST_F(Export, NamesOutsideWindows1252AreRefusedInTextAndKeptInTheWorkbook)
{
    // Ł is not a Windows-1252 character; it is used both in the order file name and in the second
    // plan's material.
    Globals().OptimierungsErgebnisse = {plan(QStringLiteral("KVH0612"), 3, 13500),
                                        plan(QStringLiteral("Łata 4x6"), 2, 5000, {{1, 0, 2500}, {2, 0, 2500}})};
    const QString auftrag = home() + QStringLiteral("/Łódź.KVH");
    for (const int format : {1, 2}) {
        SCOPED_TRACE(format);
        einstellen(format, {QStringLiteral("Länge"), QStringLiteral("Material")},
                   {QStringLiteral("Anzahl"), QStringLiteral("Material")});
        const QString datei = home() + (format == 1 ? QStringLiteral("/Łódź.CSV") : QStringLiteral("/Łódź.TXT"));
        // A file from an earlier export must survive the refused export.
        ASSERT_TRUE(testutil::writeBytes(datei, "alt"));
        EXPECT_FALSE(REFAExportieren(auftrag, 1));
        EXPECT_FALSE(REFAExportieren(auftrag, 2));
        EXPECT_EQ(testutil::readBytes(datei), QByteArray("alt"));
        // Only the last two messages belong to this pass, one for each kind.
        EXPECT_EQ(meldungen().mid(meldungen().size() - 2),
                  QStringList({QStringLiteral("FEHLER: Zeile 3, Feld \"Material\": \"Łata 4x6\" enthält Zeichen, "
                                              "die Windows-1252 nicht kennt (Ł). Die Exportdatei wird nicht "
                                              "geschrieben."),
                               QStringLiteral("FEHLER: Zeile 1, Feld \"Material\": \"Łata 4x6\" enthält Zeichen, "
                                              "die Windows-1252 nicht kennt (Ł). Die Exportdatei wird nicht "
                                              "geschrieben.")}));
    }
    einstellen(0, {QStringLiteral("Material"), QStringLiteral("Auftragsmenge")}, {});
    ASSERT_TRUE(REFAExportieren(auftrag, 1));
    TExcel excel;
    ASSERT_TRUE(excel.Open(home() + QStringLiteral("/Łódź.XLS")));
    ASSERT_TRUE(excel.SelectSheetByIndex(0));
    // Skip the heading and the KVH0612 row; the third row holds the name as typed with its 2 bars.
    excel.Next();
    excel.Next();
    EXPECT_EQ(excel.CellText(1), QStringLiteral("Łata 4x6"));
    EXPECT_EQ(excel.CellText(2), QStringLiteral("2"));
}

// The text line has no quoting: a value holding ";" or a line break would
// shift every field after it for the receiving system. Such a value is
// refused with its line and field, the export before stays, and the
// workbook, which has cells, keeps it.
TEST_F(Export, AValueHoldingTheSeparatorIsRefusedInTextAndKeptInTheWorkbook)
{
    const QString auftrag = home() + QStringLiteral("/Auftrag.KVH");
    // A semicolon, a LF and a CR are each refused alone.
    for (const QString& material : {QStringLiteral("KVH;0612"), QStringLiteral("KVH\n0612"),
                                    QStringLiteral("KVH\r0612")}) {
        SCOPED_TRACE(material.toStdString());
        Globals().OptimierungsErgebnisse = {plan(QStringLiteral("KVH0612"), 3, 13500), plan(material, 2, 5000)};
        einstellen(1, {QStringLiteral("Länge"), QStringLiteral("Material")}, {});
        const QString datei = home() + QStringLiteral("/Auftrag.CSV");
        ASSERT_TRUE(testutil::writeBytes(datei, "alt"));
        EXPECT_FALSE(REFAExportieren(auftrag, 1));
        EXPECT_EQ(testutil::readBytes(datei), QByteArray("alt"));
        EXPECT_EQ(meldungen().constLast(),
                  QStringLiteral("FEHLER: Zeile 3, Feld \"Material\": \"%1\" enthält das Trennzeichen \";\" oder "
                                 "einen Zeilenumbruch. Die Exportdatei wird nicht geschrieben.")
                      .arg(material));
    }
    // An article number from the master data is held to the same rule.
    sql(QStringLiteral("UPDATE \"Laengen\" SET \"ArtikelNummer\" = 'A;12' WHERE \"KVHSUCHBEGRIFF\" = 'KVH0612'"));
    Globals().OptimierungsErgebnisse = {plan(QStringLiteral("KVH0612"), 1, 13500)};
    einstellen(2, {QStringLiteral("Material"), QStringLiteral("Bestellnummer")}, {});
    EXPECT_FALSE(REFAExportieren(auftrag, 1));
    EXPECT_EQ(meldungen().constLast(),
              QStringLiteral("FEHLER: Zeile 2, Feld \"Bestellnummer\": \"A;12\" enthält das Trennzeichen \";\" "
                             "oder einen Zeilenumbruch. Die Exportdatei wird nicht geschrieben."));
    // Nothing was written under the .TXT name.
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/Auftrag.TXT")));

    Globals().OptimierungsErgebnisse = {plan(QStringLiteral("KVH;0612"), 2, 5000)};
    einstellen(0, {QStringLiteral("Material")}, {});
    // The workbook takes the value with its semicolon; one Next passes the heading row.
    ASSERT_TRUE(REFAExportieren(auftrag, 1));
    TExcel excel;
    ASSERT_TRUE(excel.Open(home() + QStringLiteral("/Auftrag.XLS")));
    ASSERT_TRUE(excel.SelectSheetByIndex(0));
    excel.Next();
    EXPECT_EQ(excel.CellText(1), QStringLiteral("KVH;0612"));
}
