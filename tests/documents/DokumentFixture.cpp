/*
 * Builds a fresh world for each document test. SetUp swaps in a scripted interaction and keeps the
 * previous one. It creates a temporary SQLite test database whose folder becomes the program's
 * home, seeds one remnant row, opens the master data, and loads a copy of the order file into the
 * globals. PDF form shells come from a factory that records every open and start into the shared
 * m_aufrufe list. TearDown releases the data module, then the database, then restores the
 * interaction. The static helpers read a written PDF back as text or as a page size.
 */
#include "DokumentFixture.h"

#include "app/AuftragDokument.h"
#include "app/DataModul.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "app/VerarbeitungStammdaten.h"
#include "documents/EtikettFormat.h"
#include "documents/PDF_Formulare.h"
#include "platform/Win1252.h"
#include "support/PdfTools.h"
#include "support/TestUtil.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>

namespace {

// Runs nothing; each call to open a file or start a program is appended to the vector it shares
// with the fixture, so a test can inspect m_aufrufe afterwards.
class AufzeichnendeShell : public TRpShell {
public:
    explicit AufzeichnendeShell(std::shared_ptr<std::vector<DokumentFixture::Aufruf>> aufrufe)
        : m_aufrufe(std::move(aufrufe))
    {
    }
    bool OpenDocument(const QString& fileName) override
    {
        // An empty program name marks an open by file, which sets these entries apart from
        // StartProgram calls.
        m_aufrufe->push_back({QString(), {fileName}});
        return true;
    }
    bool StartProgram(const QString& program, const QStringList& arguments) override
    {
        m_aufrufe->push_back({program, arguments});
        return true;
    }
    bool PrintDocument(const QString&, const QString&, QString&) override { return true; }
    bool ClosePdfReader(const QString&) override { return false; }

private:
    std::shared_ptr<std::vector<DokumentFixture::Aufruf>> m_aufrufe;
};

} // namespace

void DokumentFixture::SetUp()
{
    const QString schema = schemaOrdner();
    const QString auftrag = testutil::dataPath(QStringLiteral("Auftrag7.KVH"));
    auto interaktion = std::make_unique<platform::ScriptedInteraction>();
    // The raw pointer is taken before ownership moves, so meldungen() can still read the requests;
    // setInteraction hands back the previous interaction for TearDown.
    m_interaktion = interaktion.get();
    m_alteInteraktion = platform::setInteraction(std::move(interaktion));

    m_db = std::make_unique<dbtest::TestDatenbank>(dbtest::Backend::SQLite, schema, true);
    Globals().Datenbank = m_db->verbindung();
    // home() has no trailing slash, but the global home folder gets one.
    Globals().HomeVerzeichnis = m_db->home() + QLatin1Char('/');
    // Gives the database a remnant with ID 12 in "Regal R9" before the master data are opened.
    sql(QStringLiteral("INSERT INTO \"Rest\" (\"ID\", \"Restmaterial\", \"Laenge\", \"Bestand\", \"Lagerort\") "
                       "VALUES (12, 'KVH 60x120', 7100, 1, 'Regal R9')"));
    ASSERT_TRUE(StammdatenOeffnen());

    const QString datei = home() + QStringLiteral("/Auftrag7.KVH");
    // QFile::copy fails if the target already exists, and a fresh temporary folder per test avoids
    // that.
    ASSERT_TRUE(QFile::copy(auftrag, datei));
    Globals().Auftrag = std::make_shared<TAuftragDokument>();
    QString text = platform::fromWin1252(testutil::readBytes(datei));
    Globals().Auftrag->TextZuAuftrag(text);
    Globals().AuftragsDatei = datei;
    // Four plans after loading show that the order file was read and optimised; the row tests
    // count on that number.
    ASSERT_EQ(Globals().OptimierungsErgebnisse.size(), 4u);

    // The lambda captures a copy of the shared pointer, so every shell the form creates writes
    // into the same vector as the fixture.
    const auto aufrufe = m_aufrufe;
    PDF_Form().SetShellFabrik([aufrufe] { return std::make_unique<AufzeichnendeShell>(aufrufe); });
    Einstellungen().SetText(QStringLiteral("PDFPfad"), QString());
    PDFAusgabe().PDFPfad = QString();
}

void DokumentFixture::TearDown()
{
    // The data module lets go of the database before its folder goes.
    DataModule1Freigeben();
    m_db.reset();
    platform::setInteraction(std::move(m_alteInteraktion));
}

QString DokumentFixture::home() const
{
    return m_db->home();
}

void DokumentFixture::pdfIni(const QString& text)
{
    QString t = text;
    // Only bare LF characters are replaced, so text that already holds CR LF would end up with CR
    // CR LF.
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    ASSERT_TRUE(testutil::writeBytes(home() + QStringLiteral("/PDF.INI"), platform::toWin1252(t)));
}

void DokumentFixture::sql(const QString& statement, const QVariantList& werte)
{
    // Each statement opens its own connection and binds werte to its placeholders.
    auto conn = m_db->verbinden();
    conn->Ausfuehren(statement, werte);
}

QStringList DokumentFixture::meldungen() const
{
    QStringList texte;
    for (const platform::DialogRequest& r : m_interaktion->requests())
        texte << r.text;
    return texte;
}

QString DokumentFixture::layoutText(const QString& datei)
{
    return rptest::PdfPageTexts(datei).join(QLatin1Char('\f'));
}

QString DokumentFixture::seitenGroesse(const QString& datei)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {datei});
    p.waitForFinished(-1);
    for (const QString& zeile : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (zeile.startsWith(QLatin1String("Page size:"))) {
            // mid(10) drops "Page size:" and simplified() collapses the spacing, so parts 0 and 2
            // are width and height around the "x". If pdfinfo prints no such line, the result is
            // empty.
            const QStringList teile = zeile.mid(10).simplified().split(QLatin1Char(' '));
            return teile.value(0) + QStringLiteral(" x ") + teile.value(2);
        }
    }
    return QString();
}

TEtikettFormat etikettenFormat(const QString& horizontal, int anzahl, int sortierung, const QByteArray& text)
{
    TEtikettFormat f;
    f.ET_horizontal = horizontal;
    f.ET_vertikal = QStringLiteral("8");
    f.ET_Breite = QStringLiteral("70");
    f.ET_Hoehe = QStringLiteral("36");
    f.ET_linkerRand = QStringLiteral("0");
    f.ET_obererRand = QStringLiteral("5");
    f.ET_anzahl = anzahl;
    f.Etiketten_sortierung = sortierung;
    // The caller's text is placed between a fixed RTF header and \par, so it may itself hold RTF
    // control words.
    f.Etiketten_text = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fmodern Courier New;}}\\f0\\fs20 " + text + "\\par}";
    return f;
}

TOptimierungsErgebnis plan(const QString& material, int anzahl, double stange, const TOptimierteTeile& teile,
                           int restId)
{
    TOptimierungsErgebnis p;
    p.Anzahl = anzahl;
    p.Daten.Material = material;
    p.Daten.Stangenlaenge = stange;
    p.Daten.RestID = restId;
    p.Teile = teile;
    return p;
}
