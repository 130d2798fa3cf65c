// The demo home folder shows every part: its order, its label definition
// and its supplier price list work together as the README's first steps
// describe them.
#include "DokumentFixture.h"

#include "app/AuftragDokument.h"
#include "app/Globals.h"
#include "app/Lieferanten.h"
#include "documents/EtikettFormat.h"
#include "documents/Etiketten.h"
#include "documents/PDF_Formulare.h"
#include "platform/IniFile.h"
#include "support/PdfTools.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

class DemoHeim : public DokumentFixture {
protected:
    void SetUp() override
    {
        DokumentFixture::SetUp();
        m_altesVerzeichnis = QDir::currentPath();
        // The demo's files as scripts/demo-home copies them; the database is
        // the fixture's demo database.
        const QDir quelle(QStringLiteral(QUORVA_SOURCE_DIR "/scripts/demo"));
        QDirIterator it(quelle.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString datei = it.next();
            const QString ziel = home() + QLatin1Char('/') + quelle.relativeFilePath(datei);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(ziel).path()));
            if (!QFileInfo::exists(ziel)) {
                ASSERT_TRUE(QFile::copy(datei, ziel)) << ziel.toStdString();
            }
        }
        ASSERT_TRUE(QDir::setCurrent(home()));
        Globals().Auftrag->AuftragOeffnen(home() + QStringLiteral("/Demo-Auftrag.KVH"));
        ASSERT_EQ(meldungen(), QStringList());
    }
    void TearDown() override
    {
        Etikettenformat() = TEtikettFormat{};
        QDir::setCurrent(m_altesVerzeichnis);
        DokumentFixture::TearDown();
    }

    QString m_altesVerzeichnis;
};

} // namespace

// "Etiketten", the label definition the demo settings name, "Vorschau".
TEST_F(DemoHeim, LabelPreviewOfTheDemoOrder)
{
    const QString etikett = platform::IniFile(home() + QStringLiteral("/ZORBEL.INI"))
                                .readString(QStringLiteral("Etikett"), QStringLiteral("Etikett"));
    ASSERT_EQ(etikett, QStringLiteral("Demo.ETK"));
    ASSERT_TRUE(EtikettLaden(etikett));
    EXPECT_TRUE(Etikettenformat().Etiketten_text.startsWith("{\\rtf1"));
    ASSERT_TRUE(EtikettenDrucken(0, QStringLiteral("A"), true));
    EXPECT_EQ(meldungen(), QStringList());

    // The sheet goes to the viewer.
    ASSERT_EQ(m_aufrufe->size(), 1u);
    ASSERT_EQ(m_aufrufe->front().argumente.size(), 1);
    const QString datei = m_aufrufe->front().argumente.first();
    EXPECT_TRUE(rptest::QpdfCheck(datei));
    const QStringList seiten = rptest::PdfPageTexts(datei);
    ASSERT_EQ(seiten.size(), 1);
    const QString text = seiten.first().simplified();
    // One label per order row, each with its row's figures and the customer.
    for (const char* teil : {"8 Stk. x 3,200 m", "4 Stk. x 2,500 m", "6 Stk. x 1,850 m", "2 Stk. x 5,400 m", "Sparren",
                             "Stütze", "Kehlbalken", "Pfette"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(teil))) << teil << "\n" << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("Kunde: ALBRECHT")), 4) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Auftrag Demo-Auftrag - Etikett 1"))) << text.toStdString();
}

// The supplier price list offers bars for every KVH material of the demo
// order, each long enough for its pieces.
TEST_F(DemoHeim, SupplierListOffersTheOrdersMaterials)
{
    TLieferantenStammdaten daten;
    ASSERT_TRUE(LieferantenTabelleLesen(home() + QStringLiteral("/Lieferanten/Holzhandel_KVH.xlsx"),
                                        QStringLiteral("KVH"), daten));
    const TMyGridModel& grid = Globals().Auftrag->Grid();
    int kvh = 0;
    for (const TAuftragZeile& z : AuftragZeilenLesen(grid)) {
        if (!z.Material.startsWith(QLatin1String("KVH")))
            continue;
        ++kvh;
        const int i = LieferantenMaterialSuchen(z.Material, std::as_const(daten));
        ASSERT_GE(i, 0) << z.Material.toStdString();
        const auto& laengen = daten[size_t(i)].Laengen;
        EXPECT_TRUE(std::any_of(laengen.begin(), laengen.end(),
                                [&](const TLieferantenLaenge& l) { return l.Laenge >= z.Laenge && !l.ArtikelNummer.isEmpty(); }))
            << z.Material.toStdString();
    }
    EXPECT_EQ(kvh, 3);
}
