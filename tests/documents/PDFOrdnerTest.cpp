/*
 * Tests how the folder for PDF output is chosen and passed to document runs. PDFOrdnerBestimmen
 * resolves a configured path against the home folder. When that folder is missing, it falls back
 * to home and adds a message. TPDFPfadVorgabe sets PDFAusgabe().PDFPfad for the length of its
 * scope and then restores the previous value. The print entries write into that passed-in folder,
 * not the folder named in the settings. A run with no passed-in folder must fail with a message
 * and leave no file, no list entry and no change to the letter.
 */
#include "documents/PDFOrdner.h"

#include "DokumentFixture.h"
#include "app/Einstellungen.h"
#include "documents/Dokumente.h"
#include "documents/PDF_Formulare.h"

#include <QDir>
#include <QFileInfo>

namespace {

using PDFOrdner = DokumentFixture;

TEST_F(PDFOrdner, HomeOrTheConfiguredFolderWhenItExists)
{
    // Saves the working directory so it can be restored at the end, and later tests still resolve
    // relative paths from the same place.
    const QString vorher = QDir::currentPath();
    const QString h = home();
    // Creates "pdf" first so that both the absolute and the relative case name a folder that
    // exists.
    ASSERT_TRUE(QDir(h).mkpath(QStringLiteral("pdf")));
    // Empty and existing paths give no message. A relative path such as "pdf" resolves under the
    // home folder passed as the first argument. A missing path, relative or absolute, yields home
    // plus a message with the path after a CRLF.
    const struct {
        QString pfad;
        TPDFOrdner soll;
    } faelle[] = {
        {QString(), {h, QString()}},
        {h + QStringLiteral("/pdf"), {h + QStringLiteral("/pdf"), QString()}},
        {QStringLiteral("pdf"), {h + QStringLiteral("/pdf"), QString()}},
        {QStringLiteral("/gibt/es/nicht"), {h, QStringLiteral("PDF-Pfad nicht gefunden:\r\n/gibt/es/nicht")}},
        {QStringLiteral("fehlt"), {h, QStringLiteral("PDF-Pfad nicht gefunden:\r\nfehlt")}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.pfad.toStdString());
        // Compares folder and message separately so that a failure shows which of the two differs.
        const TPDFOrdner ist = PDFOrdnerBestimmen(h, f.pfad);
        EXPECT_EQ(ist.Ordner, f.soll.Ordner);
        EXPECT_EQ(ist.Meldung, f.soll.Meldung);
    }
    QDir::setCurrent(vorher);
}

// The folder handed to the run counts, not what the settings say now.
TEST_F(PDFOrdner, TheHandedInFolderWinsOverTheSettings)
{
    ASSERT_TRUE(QDir(home()).mkpath(QStringLiteral("pdf")));
    ASSERT_TRUE(QDir(home()).mkpath(QStringLiteral("einstellung")));
    // Points the settings at a second folder, so a file landing there would show the settings had
    // won.
    Einstellungen().SetText(QStringLiteral("PDFPfad"), home() + QStringLiteral("/einstellung"));
    {
        // The inner block ends the hand-over before the checks, so the folder only applies during
        // the run.
        const TPDFPfadVorgabe vorgabe(home() + QStringLiteral("/pdf"));
        ASSERT_TRUE(StatistikDrucken(0, QStringLiteral("$")));
    }
    // The file name joins the order's base name with the document name under the passed-in folder.
    EXPECT_EQ(PDF_Form().Dateiname(), home() + QStringLiteral("/pdf/Auftrag7_Statistik.PDF"));
    EXPECT_TRUE(QFileInfo::exists(PDF_Form().Dateiname()));
    EXPECT_EQ(QDir(home() + QStringLiteral("/einstellung")).entryList(QDir::Files), QStringList());

    // DokumentDrucken takes its folder from TDokumentVorgaben. The settings value read into it is
    // replaced before the run.
    TDokumentVorgaben vorgaben = DokumentVorgabenAusEinstellungen();
    EXPECT_EQ(vorgaben.PDFPfad, home() + QStringLiteral("/einstellung"));
    vorgaben.PDFPfad = home() + QStringLiteral("/pdf");
    ASSERT_TRUE(DokumentDrucken(0, 0, QStringLiteral("$"), vorgaben));
    EXPECT_EQ(PDF_Form().Dateiname(), home() + QStringLiteral("/pdf/Auftrag7_Auftragsliste.PDF"));
    EXPECT_EQ(QDir(home() + QStringLiteral("/einstellung")).entryList(QDir::Files), QStringList());
    EXPECT_EQ(meldungen(), QStringList());
}

// An entry that hands over no folder writes nothing, least of all into
// the home folder, and says so.
TEST_F(PDFOrdner, ARunWithoutAHandedInFolderIsRefused)
{
    // Takes a snapshot of the home folder's files, so the end of the test can prove nothing was
    // written there.
    const QStringList vorher = QDir(home()).entryList(QDir::Files);
    // Clears any folder left over from earlier runs, so each entry below runs without one.
    PDFAusgabe().PDFPfad.reset();
    const struct {
        const char* name;
        std::function<bool()> lauf;
    } faelle[] = {
        {"Auftragsliste", [] { return AuftragslisteDrucken(0, QStringLiteral("$")); }},
        {"Statistik", [] { return StatistikDrucken(0, QStringLiteral("$")); }},
        {"Schnittliste", [] { return SchnittlisteDrucken(-1, QStringLiteral("$")); }},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.name);
        EXPECT_FALSE(f.lauf());
        // value(size - 1) returns an empty string on an empty list, so a missing message fails the
        // check instead of crashing.
        EXPECT_EQ(meldungen().value(meldungen().size() - 1), QStringLiteral("Dem Dokument wurde kein PDF-Ordner übergeben."));
    }
    // Each of the three refused entries adds exactly one message.
    EXPECT_EQ(meldungen().size(), 3);
    EXPECT_EQ(QDir(home()).entryList(QDir::Files), vorher);
    EXPECT_EQ(PDFAusgabe().PDFDateiListe, QStringList());
    // A refused run neither lists a file nor moves the letter on from 'A'.
    EXPECT_EQ(PDFAusgabe().PDFBuchstabe, QLatin1Char('A'));
}

// The folder lasts as long as its hand-over: a later run that forgets it
// does not inherit the last one's.
TEST_F(PDFOrdner, TheHandOverEndsWithItsScope)
{
    PDFAusgabe().PDFPfad.reset();
    {
        // Nested hand-overs stack: each restores the one that was active before it.
        const TPDFPfadVorgabe aussen(QStringLiteral("a"));
        {
            const TPDFPfadVorgabe innen(QStringLiteral("b"));
            EXPECT_EQ(PDFAusgabe().PDFPfad, std::optional<QString>(QStringLiteral("b")));
        }
        EXPECT_EQ(PDFAusgabe().PDFPfad, std::optional<QString>(QStringLiteral("a")));
    }
    EXPECT_EQ(PDFAusgabe().PDFPfad, std::nullopt);

    // DokumentDrucken passes a folder only for its own run; afterwards PDFPfad is empty again.
    ASSERT_TRUE(DokumentDrucken(1, 0, QStringLiteral("$"), DokumentVorgabenAusEinstellungen()));
    EXPECT_EQ(PDFAusgabe().PDFPfad, std::nullopt);
    // So a direct entry after it has no folder and is refused with exactly one message.
    EXPECT_FALSE(StatistikDrucken(0, QStringLiteral("$")));
    EXPECT_EQ(meldungen(), QStringList{QStringLiteral("Dem Dokument wurde kein PDF-Ordner übergeben.")});
}

} // namespace
