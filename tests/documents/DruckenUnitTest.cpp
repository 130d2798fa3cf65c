#include "documents/DruckenUnit.h"

#include "documents/Dokumente.h"
#include "documents/EtikettFormat.h"
#include "documents/Etiketten.h"

#include "DokumentFixture.h"
#include "Allgemeines/Lib.h"
#include "app/AuftragDokument.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "app/VerarbeitungBuchung.h"
#include "Allgemeines/MyGridModel.h"
#include "platform/Registry.h"
#include "support/PdfTools.h"
#include "support/TestUtil.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

namespace {

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};

// Files are opened through the desktop, which the test records.
class Drucken : public DokumentFixture {
protected:
    void SetUp() override
    {
        DokumentFixture::SetUp();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_geoeffnet, "open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        DokumentFixture::TearDown();
    }
    QStringList geoeffnet() const
    {
        QStringList dateien;
        for (const QUrl& url : m_geoeffnet.urls)
            dateien << url.toLocalFile();
        return dateien;
    }
    static TDruckAuswahl auswahl(std::initializer_list<int> dokumente, bool zusammenfassen = true)
    {
        TDruckAuswahl a;
        a.Einstellungen.AusgabeID = 2;
        a.Zusammenfassen = zusammenfassen;
        for (const int d : dokumente)
            a.Dokumente[size_t(d)] = true;
        return a;
    }
    void auftragUmbenennen(const QString& name)
    {
        const QString neu = home() + u'/' + name;
        ASSERT_TRUE(QFile::rename(Globals().AuftragsDatei, neu));
        Globals().AuftragsDatei = neu;
    }

    // A material list program that logs its arguments, one a line, into
    // the returned file and writes the PDF named by the second one.
    QString materiallisteEinrichten()
    {
        const QString skript = home() + QStringLiteral("/liste mit blank");
        const QString protokoll = home() + QStringLiteral("/liste.args");
        EXPECT_TRUE(testutil::writeBytes(skript, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + protokoll.toUtf8()
                                                     + "'\necho '%PDF-1.4' > \"$2\"\n"));
        QFile::setPermissions(skript, QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_TRUE(WriteRegistry(HKEY_CURRENT_USER, QStringLiteral("Software\\Mirova"),
                                  QStringLiteral("Materialliste"),
                                  u'"' + skript + QStringLiteral("\" -o \"%1\" \"/DB=%2\"")));
        return protokoll;
    }

    UrlRecorder m_geoeffnet;
};

QStringList dateienIn(const QString& ordner)
{
    QStringList dateien = QDir(ordner).entryList(QDir::Files);
    dateien.sort();
    return dateien;
}

QStringList dateienPlus(QStringList dateien, const QString& datei)
{
    dateien << QFileInfo(datei).fileName();
    dateien.sort();
    return dateien;
}

// The merged file is named after the order, readably, whichever documents
// it holds; umlauts stay, so that no two orders share a merged file.
TEST(DruckenName, NamesTheDocumentsAfterTheOrder)
{
    const struct {
        const char* datei;
        const char* name;
    } faelle[] = {
        {"/auftraege/Auftrag Müller.KVH", "Auftrag Müller_Dokumente.PDF"},
        {"/auftraege/Auftrag Muller.KVH", "Auftrag Muller_Dokumente.PDF"},
        {"Größe ÄÖÜ äöü.kvh", "Größe ÄÖÜ äöü_Dokumente.PDF"},
        {"", "Unbekannt_Dokumente.PDF"},
        // Only ".KVH" is an extension: "Auftrag 12.03" and "Auftrag 12.04"
        // both wrote "Auftrag 12_Dokumente.PDF".
        {"/auftraege/Auftrag 12.03", "Auftrag 12.03_Dokumente.PDF"},
        {"/auftraege/Auftrag 12.04", "Auftrag 12.04_Dokumente.PDF"},
        {"/auftraege/Auftrag 12.03.KVH", "Auftrag 12.03_Dokumente.PDF"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.datei);
        EXPECT_EQ(ZusammenfassungsName(QString::fromUtf8(f.datei)), QString::fromUtf8(f.name));
    }
}

// A target whose name does not end in ".PDF" gets it, as the file dialog
// adds it.
TEST(DruckenName, TargetFilesGetTheirExtension)
{
    const struct {
        const char* eingabe;
        const char* ziel;
    } faelle[] = {
        {"/pdf/Ziel", "/pdf/Ziel.PDF"},
        {"/pdf/Ziel.pdf", "/pdf/Ziel.pdf"},
        {"/pdf/Ziel.PDF", "/pdf/Ziel.PDF"},
        {"/pdf.ordner/Ziel", "/pdf.ordner/Ziel.PDF"},
        // A dot in the name is no extension: "12.03" was kept as the
        // extension, and so was ".txt".
        {"/pdf/Angebot 12.03", "/pdf/Angebot 12.03.PDF"},
        {"Ziel.txt", "Ziel.txt.PDF"},
        {"/pdf/v1.2.", "/pdf/v1.2.PDF"},
        {"/pdf/Ziel.", "/pdf/Ziel.PDF"},
        {"/pdf/Ziel..", "/pdf/Ziel.PDF"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.eingabe);
        EXPECT_EQ(PDFZielName(QString::fromUtf8(f.eingabe)), QString::fromUtf8(f.ziel));
    }
    // A PDF of that name in lower case is the file meant, not a second one
    // beside it.
    QTemporaryDir ordner;
    ASSERT_TRUE(testutil::writeBytes(ordner.filePath(QStringLiteral("Angebot.pdf")), "alt"));
    EXPECT_EQ(PDFZielName(ordner.filePath(QStringLiteral("Angebot"))), ordner.filePath(QStringLiteral("Angebot.pdf")));
    EXPECT_EQ(PDFZielName(ordner.filePath(QStringLiteral("Angebot."))), ordner.filePath(QStringLiteral("Angebot.pdf")));
}

// Collected files are merged in the program; none of them stays behind,
// neither beside the documents nor in their private folder. An order name
// with double quotes and blanks is merged like any other, and one with
// umlauts leaves the merged file of an order named without them alone.
TEST_F(Drucken, TwoDocumentsAreMergedInProcess)
{
    const QString anderer = home() + QStringLiteral("/Auftrag Muller_Dokumente.PDF");
    ASSERT_TRUE(testutil::writeBytes(anderer, "Dokumente von Auftrag Muller"));
    for (const QString& auftrag : {QStringLiteral("Auftrag Müller.KVH"), QStringLiteral("Auf\"trag \"B\".KVH")}) {
        SCOPED_TRACE(auftrag.toStdString());
        auftragUmbenennen(auftrag);
        // Page counts of the two documents written alone.
        ASSERT_TRUE(AuftragslisteDrucken(0, QStringLiteral("$")));
        const int auftragsliste = testutil::pdfPageCount(PDF_Form().Dateiname());
        ASSERT_TRUE(SchnittplaeneDrucken(0, QStringLiteral("$"), false));
        const int schnittplaene = testutil::pdfPageCount(PDF_Form().Dateiname());
        ASSERT_GE(schnittplaene, 1);
        const QStringList vorher = dateienIn(home());

        m_geoeffnet.urls.clear();
        DokumenteErzeugen(auswahl({0, 2}), platform::mrOk, AusgabeVorgabenAusEinstellungen(), {});
        const QString ziel = home() + u'/' + ZusammenfassungsName(auftrag);
        ASSERT_TRUE(QFileInfo::exists(ziel)) << meldungen().join(u'\n').toStdString();
        QString ausgabe;
        EXPECT_TRUE(rptest::QpdfCheck(ziel, &ausgabe)) << ausgabe.toStdString();
        EXPECT_EQ(testutil::pdfPageCount(ziel), auftragsliste + schnittplaene);
        EXPECT_EQ(geoeffnet(), QStringList{ziel});
        EXPECT_EQ(meldungen(), QStringList());

        EXPECT_EQ(dateienIn(home()), dateienPlus(vorher, ziel));
        ASSERT_EQ(PDFAusgabe().PDFDateiListe.size(), 2);
        for (const QString& gesammelt : PDFAusgabe().PDFDateiListe) {
            EXPECT_FALSE(QFileInfo::exists(gesammelt)) << gesammelt.toStdString();
            EXPECT_FALSE(QFileInfo::exists(QFileInfo(gesammelt).path())) << gesammelt.toStdString();
        }
        EXPECT_EQ(testutil::readBytes(anderer), QByteArray("Dokumente von Auftrag Muller"));
        QFile::remove(ziel);
    }
}

// Without merging, several documents to one named target file all land
// in it, in list order; none replaces another.
TEST_F(Drucken, SeveralDocumentsToOneTargetFileAreMergedIntoIt)
{
    ASSERT_TRUE(StatistikDrucken(0, QStringLiteral("$")));
    const int statistik = testutil::pdfPageCount(PDF_Form().Dateiname());
    ASSERT_TRUE(SchnittlisteDrucken(0, QStringLiteral("$")));
    const int schnittliste = testutil::pdfPageCount(PDF_Form().Dateiname());
    const QStringList vorher = dateienIn(home());

    TDruckAuswahl a = auswahl({1, 3}, false);
    const QString ziel = home() + QStringLiteral("/Ziel \"1\".PDF");
    a.Einstellungen.Ausgabe = ziel;
    DokumenteErzeugen(a, platform::mrOk, AusgabeVorgabenAusEinstellungen(), {});
    ASSERT_EQ(testutil::pdfPageCount(ziel), statistik + schnittliste) << meldungen().join(u'\n').toStdString();
    const QStringList seiten = rptest::PdfPageTexts(ziel);
    EXPECT_TRUE(seiten.first().contains(QStringLiteral("Statistik")));
    EXPECT_TRUE(seiten.last().contains(QStringLiteral("Schnittliste")));
    EXPECT_EQ(dateienIn(home()), dateienPlus(vorher, ziel));
    // A PDF file is left where it is, as a single document's would be, and
    // the user is told where it went.
    EXPECT_EQ(geoeffnet(), QStringList());
    EXPECT_FALSE(PDFAusgabe().PDFSammeln);
    EXPECT_EQ(meldungen(), QStringList{QStringLiteral("Das PDF-Dokument wurde gespeichert:\r\n") + ziel});

    // One document writes the target itself.
    QFile::remove(ziel);
    a.Dokumente = auswahl({3}).Dokumente;
    DokumenteErzeugen(a, platform::mrOk, AusgabeVorgabenAusEinstellungen(), {});
    EXPECT_EQ(testutil::pdfPageCount(ziel), schnittliste);
    EXPECT_EQ(meldungen().mid(1), QStringList{QStringLiteral("Das PDF-Dokument wurde gespeichert:\r\n") + ziel});

    // Without a target file each document has its own, and all are named.
    a.Einstellungen.Ausgabe.clear();
    a.Dokumente = auswahl({1, 3}).Dokumente;
    DokumenteErzeugen(a, platform::mrOk, AusgabeVorgabenAusEinstellungen(), {});
    EXPECT_EQ(meldungen().mid(2), QStringList{QStringLiteral("Die PDF-Dokumente wurden gespeichert:\r\n") + home()
                                             + QStringLiteral("/Auftrag7_Statistik.PDF\r\n") + home()
                                             + QStringLiteral("/Auftrag7_Schnittliste.PDF")});
    EXPECT_EQ(geoeffnet(), QStringList());
}

TEST_F(Drucken, OneDocumentIsCopied)
{
    DokumenteErzeugen(auswahl({4}), platform::mrOk, AusgabeVorgabenAusEinstellungen(), {});
    const QString ziel = home() + QStringLiteral("/Auftrag7_Dokumente.PDF");
    ASSERT_TRUE(QFileInfo::exists(ziel)) << meldungen().join(u'\n').toStdString();
    EXPECT_TRUE(rptest::PdfPageTexts(ziel).join(u'\f').contains(QStringLiteral("Mengenliste")));
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/A.PDF")));
    EXPECT_EQ(geoeffnet(), QStringList{ziel});
}

// The output run writes into the PDF folder of the settings, merged or
// one file per document; the home folder gets nothing.
TEST_F(Drucken, OutputRunWritesIntoTheConfiguredPdfFolder)
{
    ASSERT_TRUE(QDir(home()).mkpath(QStringLiteral("pdf")));
    Einstellungen().SetText(QStringLiteral("PDFPfad"), home() + QStringLiteral("/pdf"));
    PDFAusgabe().PDFPfad.reset();
    const QStringList vorher = dateienIn(home());
    DokumenteErzeugen(auswahl({4}), platform::mrOk, AusgabeVorgabenAusEinstellungen(), {});
    EXPECT_EQ(dateienIn(home() + QStringLiteral("/pdf")), QStringList{QStringLiteral("Auftrag7_Dokumente.PDF")});
    DokumenteErzeugen(auswahl({3}, false), platform::mrOk, AusgabeVorgabenAusEinstellungen(), {});
    EXPECT_EQ(dateienIn(home() + QStringLiteral("/pdf")),
              (QStringList{QStringLiteral("Auftrag7_Dokumente.PDF"), QStringLiteral("Auftrag7_Schnittliste.PDF")}));
    EXPECT_EQ(dateienIn(home()), vorher);
    EXPECT_EQ(meldungen(), QStringList{QStringLiteral("Das PDF-Dokument wurde gespeichert:\r\n") + home()
                                       + QStringLiteral("/pdf/Auftrag7_Schnittliste.PDF")});
}

// After a failed merge the target of an earlier run is not opened as new;
// it stays as it was, and nothing is left beside it.
TEST_F(Drucken, StaleTargetIsNeverOpened)
{
    DokumenteErzeugen(auswahl({0, 3}), platform::mrOk, AusgabeVorgabenAusEinstellungen(), {});
    const QString ziel = home() + QStringLiteral("/Auftrag7_Dokumente.PDF");
    ASSERT_TRUE(QFileInfo::exists(ziel));
    const QByteArray frueher = testutil::readBytes(ziel);
    m_geoeffnet.urls.clear();
    ASSERT_TRUE(AuftragslisteDrucken(0, QStringLiteral("$")));
    ASSERT_TRUE(testutil::writeBytes(home() + QStringLiteral("/B.PDF"), "kein PDF"));
    const QStringList vorher = dateienIn(home());
    EXPECT_FALSE(PDFZusammenfassen({PDF_Form().Dateiname(), QStringLiteral("B.PDF")}, ziel));
    EXPECT_EQ(testutil::readBytes(ziel), frueher);
    EXPECT_EQ(dateienIn(home()), vorher);
    EXPECT_EQ(geoeffnet(), QStringList());
    ASSERT_EQ(meldungen().size(), 1);
    EXPECT_TRUE(meldungen()[0].startsWith(QStringLiteral("PDF-Datei konnte nicht erzeugt werden.\r\n") + ziel));

    // A single file that cannot be read: the copy fails, nothing is opened.
    ASSERT_TRUE(testutil::writeBytes(ziel, "alt"));
    EXPECT_FALSE(PDFZusammenfassen({QStringLiteral("fehlt.PDF")}, ziel));
    EXPECT_EQ(testutil::readBytes(ziel), QByteArray("alt"));
    EXPECT_EQ(geoeffnet(), QStringList());
    ASSERT_EQ(meldungen().size(), 3);
    EXPECT_TRUE(meldungen()[1].startsWith(QStringLiteral("COPY ") + home() + QStringLiteral("/fehlt.PDF TO ") + ziel));
}

// A label sheet never takes the documents' target file, nor a letter of
// a merge: it is written to a file of its own.
TEST_F(Drucken, LabelSheetKeepsItsOwnFile)
{
    TEtikettFormat f;
    f.ET_horizontal = QStringLiteral("3");
    f.ET_vertikal = QStringLiteral("8");
    f.ET_Breite = QStringLiteral("70");
    f.ET_Hoehe = QStringLiteral("36");
    f.ET_linkerRand = QStringLiteral("0");
    f.ET_obererRand = QStringLiteral("5");
    f.ET_anzahl = 1;
    f.Etiketten_text = "{\\rtf1\\ansi\\f0\\fs20 <E>\\par}";
    Etikettenformat() = f;
    const QString ziel = home() + QStringLiteral("/Ziel.PDF");
    ASSERT_TRUE(testutil::writeBytes(ziel, "Dokumente"));
    TDruckAuswahl a = auswahl({}, false);
    a.Einstellungen.Ausgabe = ziel;
    for (const bool sammeln : {false, true}) {
        SCOPED_TRACE(sammeln);
        PDFAusgabe().AusgabeEinstellungen = a.Einstellungen;
        PDFAusgabe().Zuruecksetzen(sammeln);
        ASSERT_TRUE(EtikettenDrucken(0, QStringLiteral("A"), true)) << meldungen().join(u'\n').toStdString();
        const QString etiketten = home() + QStringLiteral("/Auftrag7_Etiketten.PDF");
        EXPECT_EQ(PDF_Form().Dateiname(), etiketten);
        EXPECT_TRUE(rptest::QpdfCheck(etiketten));
        EXPECT_EQ(testutil::readBytes(ziel), QByteArray("Dokumente"));
        EXPECT_EQ(PDFAusgabe().PDFBuchstabe, QLatin1Char('A'));
        QFile::remove(etiketten);
    }
}

// One "Anzeigen" on an order without plans says so once, however many of
// the checked documents need plans; the order list is still written.
TEST_F(Drucken, AnOrderWithoutPlansIsReportedOnce)
{
    Globals().OptimierungsErgebnisse.clear();
    for (const bool zusammenfassen : {false, true}) {
        SCOPED_TRACE(zusammenfassen);
        QFile::remove(home() + QStringLiteral("/Auftrag7_Auftragsliste.PDF"));
        const qsizetype vorher = meldungen().size();
        DokumenteErzeugen(auswahl({0, 1, 2, 4, 5, 6}, zusammenfassen), platform::mrOk,
                          AusgabeVorgabenAusEinstellungen(), {});
        QStringList soll{QStringLiteral("Der Auftrag wurde noch nicht optimiert!")};
        if (!zusammenfassen)
            soll << QStringLiteral("Das PDF-Dokument wurde gespeichert:\r\n") + home()
                    + QStringLiteral("/Auftrag7_Auftragsliste.PDF");
        EXPECT_EQ(meldungen().mid(vorher), soll);
        EXPECT_EQ(PDFAusgabe().PDFDateiListe.size(), 1);
        EXPECT_EQ(QFileInfo::exists(home() + QStringLiteral("/Auftrag7_Auftragsliste.PDF")), !zusammenfassen);
    }
}

TEST_F(Drucken, AnzeigenUndBuchenPostsOnce)
{
    int gebucht = 0;
    TAusgabeHooks hooks;
    hooks.Buchen = [&] {
        ++gebucht;
        return BestandVerbuchen();
    };
    int exportiert = 0;
    hooks.AutomatischExportieren = [&] { ++exportiert; };
    // Stock is kept; "Soll der Lagerbestand verbucht werden" is answered with OK.
    Einstellungen().SetState(QStringLiteral("Nachbestellen"), 1);
    auto* ui = dynamic_cast<platform::ScriptedInteraction*>(&platform::interaction());
    ASSERT_NE(ui, nullptr);
    ui->pushButton(platform::mrOk);
    DokumenteErzeugen(auswahl({0}, false), mrAnzeigenBuchen, AusgabeVorgabenAusEinstellungen(), hooks);
    EXPECT_EQ(gebucht, 1);
    EXPECT_TRUE(Globals().Auftrag->BestandGebucht) << meldungen().join(u'\n').toStdString();
    DokumenteErzeugen(auswahl({0}, false), mrAnzeigenBuchen, AusgabeVorgabenAusEinstellungen(), hooks);
    DokumenteErzeugen(auswahl({0}, false), platform::mrOk, AusgabeVorgabenAusEinstellungen(), hooks);
    EXPECT_EQ(gebucht, 1);
    EXPECT_EQ(exportiert, 0);
    // Without merging each document keeps its own name and nothing is opened here.
    EXPECT_TRUE(QFileInfo::exists(home() + QStringLiteral("/Auftrag7_Auftragsliste.PDF")));
    EXPECT_EQ(geoeffnet(), QStringList());
}

TEST_F(Drucken, AutomaticPostingAndExportFollowTheSettings)
{
    Einstellungen().SetState(QStringLiteral("BestandAutomatisch"), 1);
    TMyGridModel& frei = Einstellungen().Grid(QStringLiteral("SonstigesGrid"));
    const int zeile = frei.Rows() + 1;
    frei.SetRows(zeile);
    frei.SetCellText(SonstigesSpalte::Key, zeile, QStringLiteral("AutomatischerREFAExport"));
    frei.SetCellText(SonstigesSpalte::Daten, zeile, QStringLiteral("J"));
    int gebucht = 0;
    int exportiert = 0;
    TAusgabeHooks hooks;
    hooks.Buchen = [&] { return ++gebucht > 0; };
    hooks.AutomatischExportieren = [&] { ++exportiert; };
    DokumenteErzeugen(auswahl({}, false), platform::mrOk, AusgabeVorgabenAusEinstellungen(), hooks);
    EXPECT_EQ(gebucht, 1);
    EXPECT_EQ(exportiert, 1);
}

// Posting is the first step of an output run: asked for, or by the
// settings for every output, and never twice.
TEST_F(Drucken, PostingStepRunsWhenAskedOrAutomaticAndOnlyOnce)
{
    const struct {
        bool anzeigenBuchen;
        bool automatisch;
        bool gebuchtVorher;
        bool hooksErgebnis;
        int wantAufrufe;
        bool want;
    } faelle[] = {
        {false, false, false, true, 0, false},
        {true, false, false, true, 1, true},
        {false, true, false, true, 1, true},
        {true, true, true, true, 0, false},
        {true, false, false, false, 1, false},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.anzeigenBuchen << f.automatisch << f.gebuchtVorher << f.hooksErgebnis);
        Globals().Auftrag->BestandGebucht = f.gebuchtVorher;
        int aufrufe = 0;
        TAusgabeHooks hooks;
        hooks.Buchen = [&] {
            ++aufrufe;
            return f.hooksErgebnis;
        };
        TAusgabeVorgaben v;
        v.BestandAutomatisch = f.automatisch;
        EXPECT_EQ(AusgabeBuchen(f.anzeigenBuchen, v, hooks), f.want);
        EXPECT_EQ(aufrufe, f.wantAufrufe);
    }
}

TEST_F(Drucken, ChoicesRoundTripThroughTheRegistryStore)
{
    TDruckAuswahl a = auswahl({1, 2, 7});
    a.Einstellungen.Ausgabe = QStringLiteral("/tmp/x \"y\".PDF");
    a.Einstellungen.Ausrichtung = QLatin1Char('Q');
    a.Einstellungen.PfadAdobe = QStringLiteral("/opt/leser/bin/leser");
    a.SchwarzWeiss = true;
    ASSERT_TRUE(AusgabeEinstellungenSpeichern(QStringLiteral("LP-ZORBEL"), a));
    EXPECT_EQ(AusgabeEinstellungenLaden(QStringLiteral("LP-ZORBEL")), a);
    // Characters beyond Windows-1252 come back as they were.
    a.Einstellungen.PfadFoxit = QStringLiteral("/opt/Čtečka/reader");
    a.Einstellungen.Ausgabe = QStringLiteral("/srv/Łódź/Ausgabe €.PDF");
    ASSERT_TRUE(AusgabeEinstellungenSpeichern(QStringLiteral("LP-ZORBEL"), a));
    EXPECT_EQ(AusgabeEinstellungenLaden(QStringLiteral("LP-ZORBEL")), a);
    EXPECT_EQ(meldungen(), QStringList());
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, QStringLiteral("LP-ZORBEL"), QStringLiteral("Formulare")),
              QStringLiteral("NJJNNNNJJ"));

    // A short value leaves the rest unchecked; no number reads as 0.
    ASSERT_TRUE(WriteRegistry(HKEY_CURRENT_USER, QStringLiteral("LP-ZORBEL"), QStringLiteral("Formulare"),
                              QStringLiteral("JnJ")));
    ASSERT_TRUE(WriteRegistry(HKEY_CURRENT_USER, QStringLiteral("LP-ZORBEL"), QStringLiteral("AusgabeID"),
                              QStringLiteral("x")));
    const TDruckAuswahl kurz = AusgabeEinstellungenLaden(QStringLiteral("LP-ZORBEL"));
    EXPECT_EQ(kurz.Dokumente, (std::array<bool, DokumentAnzahl>{true, false, true}));
    EXPECT_FALSE(kurz.SchwarzWeiss);
    EXPECT_EQ(kurz.Einstellungen.AusgabeID, 0);
}

TEST_F(Drucken, MaterialListNeedsACommand)
{
    EXPECT_FALSE(StammdatenDrucken(QString()));
    ASSERT_EQ(meldungen().size(), 1);
    EXPECT_TRUE(meldungen()[0].contains(QStringLiteral("kein Programm eingestellt")));
}

// The database file of the connection string: a relative one lies in the
// home folder, an absolute one stays as it is.
TEST_F(Drucken, MaterialListGetsTheDatabaseFile)
{
    const QString protokoll = materiallisteEinrichten();
    const QString pdf = home() + QStringLiteral("/Mervolan.PDF");
    const struct {
        QString verbindung;
        QString datei;
    } faelle[] = {
        {QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=ZORBE.mdb;"), home() + QStringLiteral("/ZORBE.mdb")},
        {QStringLiteral("Data Source=/srv/daten/ZORBE.mdb"), QStringLiteral("/srv/daten/ZORBE.mdb")},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.verbindung.toStdString());
        m_geoeffnet.urls.clear();
        Globals().Datenbank = f.verbindung;
        EXPECT_TRUE(StammdatenDrucken(QString()));
        EXPECT_EQ(QString::fromUtf8(testutil::readBytes(protokoll)),
                  QStringLiteral("-o\n") + pdf + QStringLiteral("\n/DB=") + f.datei + u'\n');
        EXPECT_EQ(geoeffnet(), QStringList{pdf});
    }
    EXPECT_EQ(meldungen(), QStringList());
}

// The material list goes into the folder handed in, whatever the settings
// say; a folder that is missing is said, and the home folder is used.
TEST_F(Drucken, MaterialListGoesIntoTheHandedInFolder)
{
    const QString protokoll = materiallisteEinrichten();
    ASSERT_TRUE(QDir(home()).mkpath(QStringLiteral("pdf")));
    ASSERT_TRUE(QDir(home()).mkpath(QStringLiteral("einstellung")));
    Einstellungen().SetText(QStringLiteral("PDFPfad"), home() + QStringLiteral("/einstellung"));
    const struct {
        QString pfad;
        QString pdf;
        QStringList meldungen;
    } faelle[] = {
        {home() + QStringLiteral("/pdf"), home() + QStringLiteral("/pdf/Mervolan.PDF"), {}},
        {QString(), home() + QStringLiteral("/Mervolan.PDF"), {}},
        {DokumentVorgabenAusEinstellungen().PDFPfad, home() + QStringLiteral("/einstellung/Mervolan.PDF"), {}},
        {QStringLiteral("/gibt/es/nicht"), home() + QStringLiteral("/Mervolan.PDF"),
         {QStringLiteral("PDF-Pfad nicht gefunden:\r\n/gibt/es/nicht")}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.pfad.toStdString());
        m_geoeffnet.urls.clear();
        const qsizetype gesagt = meldungen().size();
        EXPECT_TRUE(StammdatenDrucken(f.pfad));
        EXPECT_EQ(QString::fromUtf8(testutil::readBytes(protokoll)).split(u'\n').value(1), f.pdf);
        EXPECT_EQ(geoeffnet(), QStringList{f.pdf});
        EXPECT_EQ(meldungen().mid(gesagt), f.meldungen);
    }
}

} // namespace

#include "DruckenUnitTest.moc"
