#include "documents/DruckenUnit.h"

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
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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

    UrlRecorder m_geoeffnet;
};

TEST(DruckenName, FoldsUmlautsAndMarksTheDocuments)
{
    const struct {
        const char* datei;
        std::array<bool, DokumentAnzahl> dokumente;
        const char* name;
    } faelle[] = {
        {"/auftraege/Auftrag Müller.KVH", {true, false, true}, "Auftrag Muller_10100000.PDF"},
        {"Größe ÄÖÜ äöü.kvh", {false, false, false, false, false, false, false, true}, "Grosse AOU aou_00000001.PDF"},
        {"", {true, true, true, true, true, true, true, true}, "_11111111.PDF"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.datei);
        EXPECT_EQ(ZusammenfassungsName(QString::fromUtf8(f.datei), f.dokumente), QString::fromUtf8(f.name));
    }
}

TEST_F(Drucken, TwoDocumentsAreMergedInProcess)
{
    auftragUmbenennen(QStringLiteral("Auftrag Müller.KVH"));
    DokumenteErzeugen(auswahl({0, 2}), platform::mrOk, {});
    const QString a = home() + QStringLiteral("/A.PDF");
    const QString b = home() + QStringLiteral("/B.PDF");
    const QString ziel = home() + QStringLiteral("/Auftrag Muller_10100000.PDF");
    ASSERT_TRUE(QFileInfo::exists(ziel)) << meldungen().join(u'\n').toStdString();
    QString ausgabe;
    EXPECT_TRUE(rptest::QpdfCheck(ziel, &ausgabe)) << ausgabe.toStdString();
    const int erwartet = testutil::pdfPageCount(a) + testutil::pdfPageCount(b);
    EXPECT_GE(testutil::pdfPageCount(b), 1);
    EXPECT_EQ(testutil::pdfPageCount(ziel), erwartet);
    EXPECT_EQ(geoeffnet(), QStringList{ziel});
    EXPECT_EQ(meldungen(), QStringList());
}

TEST_F(Drucken, OneDocumentIsCopied)
{
    DokumenteErzeugen(auswahl({4}), platform::mrOk, {});
    const QString ziel = home() + QStringLiteral("/Auftrag7_00001000.PDF");
    ASSERT_TRUE(QFileInfo::exists(ziel)) << meldungen().join(u'\n').toStdString();
    EXPECT_EQ(testutil::readBytes(ziel), testutil::readBytes(home() + QStringLiteral("/A.PDF")));
    EXPECT_EQ(geoeffnet(), QStringList{ziel});
}

// After a failed merge the target of an earlier run must not be opened as new.
TEST_F(Drucken, StaleTargetIsNeverOpened)
{
    DokumenteErzeugen(auswahl({0, 3}), platform::mrOk, {});
    const QString ziel = home() + QStringLiteral("/Auftrag7_10010000.PDF");
    ASSERT_TRUE(QFileInfo::exists(ziel));
    m_geoeffnet.urls.clear();
    ASSERT_TRUE(testutil::writeBytes(home() + QStringLiteral("/B.PDF"), "kein PDF"));
    EXPECT_FALSE(PDFZusammenfassen(QStringLiteral("\"A.PDF\" \"B.PDF\" "), 2, ziel));
    EXPECT_FALSE(QFileInfo::exists(ziel));
    EXPECT_EQ(geoeffnet(), QStringList());
    ASSERT_EQ(meldungen().size(), 1);
    EXPECT_TRUE(meldungen()[0].startsWith(QStringLiteral("PDF-Datei konnte nicht erzeugt werden.\r\n") + ziel));

    // A single file that cannot be read: the copy fails, nothing is opened.
    ASSERT_TRUE(testutil::writeBytes(ziel, "alt"));
    EXPECT_FALSE(PDFZusammenfassen(QStringLiteral("\"fehlt.PDF\" "), 1, ziel));
    EXPECT_FALSE(QFileInfo::exists(ziel));
    EXPECT_EQ(geoeffnet(), QStringList());
    ASSERT_EQ(meldungen().size(), 3);
    EXPECT_TRUE(meldungen()[1].startsWith(QStringLiteral("COPY ") + home() + QStringLiteral("/fehlt.PDF TO ") + ziel));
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
    DokumenteErzeugen(auswahl({0}, false), mrAnzeigenBuchen, hooks);
    EXPECT_EQ(gebucht, 1);
    EXPECT_TRUE(Globals().Auftrag->BestandGebucht) << meldungen().join(u'\n').toStdString();
    DokumenteErzeugen(auswahl({0}, false), mrAnzeigenBuchen, hooks);
    DokumenteErzeugen(auswahl({0}, false), platform::mrOk, hooks);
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
    DokumenteErzeugen(auswahl({}, false), platform::mrOk, hooks);
    EXPECT_EQ(gebucht, 1);
    EXPECT_EQ(exportiert, 1);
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
    EXPECT_FALSE(StammdatenDrucken());
    ASSERT_EQ(meldungen().size(), 1);
    EXPECT_TRUE(meldungen()[0].contains(QStringLiteral("kein Programm eingestellt")));
}

// The database file of the connection string: a relative one lies in the
// home folder, an absolute one stays as it is.
TEST_F(Drucken, MaterialListGetsTheDatabaseFile)
{
    const QString skript = home() + QStringLiteral("/liste mit blank");
    const QString protokoll = home() + QStringLiteral("/liste.args");
    ASSERT_TRUE(testutil::writeBytes(skript, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + protokoll.toUtf8()
                                                 + "'\necho '%PDF-1.4' > \"$2\"\n"));
    QFile::setPermissions(skript, QFile::ReadOwner | QFile::ExeOwner);
    ASSERT_TRUE(WriteRegistry(HKEY_CURRENT_USER, QStringLiteral("Software\\Mirova"), QStringLiteral("Materialliste"),
                              u'"' + skript + QStringLiteral("\" -o \"%1\" \"/DB=%2\"")));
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
        EXPECT_TRUE(StammdatenDrucken());
        EXPECT_EQ(QString::fromUtf8(testutil::readBytes(protokoll)),
                  QStringLiteral("-o\n") + pdf + QStringLiteral("\n/DB=") + f.datei + u'\n');
        EXPECT_EQ(geoeffnet(), QStringList{pdf});
    }
    EXPECT_EQ(meldungen(), QStringList());
}

} // namespace

#include "DruckenUnitTest.moc"
