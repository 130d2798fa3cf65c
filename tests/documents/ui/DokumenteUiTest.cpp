/*
 * Google Test cases that drive the documents part of the main window through a scripted
 * interaction layer, so dialogs, messages and file choices are recorded and answered without a
 * person. The fixture installs a ScriptedInteraction before each test, points the home folder at a
 * temporary directory, and puts the previous interaction back afterwards. Most tests build a
 * TMainForm, bind the documents code to it with DokumenteAnbinden, fill the grid, and then check
 * the PDF files written, the viewer windows listed by PdfFenster and the messages recorded.
 * Blocking dialogs are driven by a QTimer::singleShot(0, ...) queued before the blocking call, so
 * its lambda runs inside the dialog's own event loop. Registry values under LP-ZORBEL and
 * Software\Mirova preset the output choices and the external viewer command.
 */
#include "documents/ui/DokumentAnsicht.h"
#include "documents/ui/DokumenteAnbinden.h"
#include "documents/ui/DruckForm.h"
#include "documents/ui/ExportForm.h"
#include "documents/ui/PdfFenster.h"

#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"
#include "Allgemeines/ui/MyGrid.h"
#include "Allgemeines/ui/MyPageControl.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "app/ui/MainUnit.h"
#include "documents/PDF_Formulare.h"
#include "platform/Interaction.h"
#include "platform/Registry.h"
#include "report/RpReport.h"
#include "support/PdfTools.h"
#include "support/TestUtil.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPdfDocument>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets its own temporary home folder and a scripted interaction whose recorded requests
// it can inspect.
class DokumenteUi : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp before the interaction is swapped or the home folder is
        // set.
        ASSERT_TRUE(m_dir.isValid());
        auto scripted = std::make_unique<platform::ScriptedInteraction>();
        // The raw pointer is taken before ownership moves into setInteraction; it stays usable
        // only while that interaction is installed, which lasts until TearDown.
        m_ui = scripted.get();
        // setInteraction hands back the interaction it replaces; it is kept so TearDown can put it
        // back.
        m_alt = platform::setInteraction(std::move(scripted));
        // The trailing slash gives the home folder in the form of a directory path that ends in a
        // separator.
        Globals().HomeVerzeichnis = m_dir.path() + u'/';
    }
    void TearDown() override
    {
        // Installing the saved interaction replaces the scripted one, so m_ui must not be used
        // after this line.
        platform::setInteraction(std::move(m_alt));
        // Clears the home folder set in SetUp and any other global state a test changed, so the
        // next test starts from defaults.
        ResetGlobals();
    }
    // Keeps only the requests of kind Message, in the order they were made; save-file requests and
    // button questions are left out, so an empty list means nothing was said to the user.
    QStringList meldungen() const
    {
        QStringList texte;
        for (const platform::DialogRequest& r : m_ui->requests())
            if (r.kind == platform::DialogKind::Message)
                texte << r.text;
        return texte;
    }

    // The directory and its contents are removed when the fixture is destroyed, which also removes
    // every PDF the test wrote there.
    QTemporaryDir m_dir;
    // Not owning; the interaction itself is owned by the platform layer while installed.
    platform::ScriptedInteraction* m_ui = nullptr;
    // The interaction that was installed before the test, returned to the platform layer in
    // TearDown.
    std::unique_ptr<platform::Interaction> m_alt;
};

using OhneStarter = testutil::OhneDesktopStarter;

// Looks a child up by object name anywhere below the parent; a missing child records a non-fatal
// failure naming it and returns null, so the test keeps running.
template <class T>
T* kind(QObject* eltern, const char* name)
{
    T* w = eltern->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

TEST_F(DokumenteUi, PageDokumenteShowsTheWrittenPdf)
{
    TMainForm form;
    DokumenteAnbinden(form);
    // The quotes in the order file name check that the PDF name is derived from it unchanged: the
    // extension is dropped and "_Auftragsliste.PDF" appended, giving Auftrag
    // "Nord"_Auftragsliste.PDF.
    Globals().AuftragsDatei = m_dir.filePath(QStringLiteral("Auftrag \"Nord\".KVH"));
    TMyGridModel& grid = form.QuorvaGrid()->Model();
    // Sixty rows, each with a number, a length written with a decimal comma and a material text,
    // give the order list enough content to run over at least one page.
    grid.SetRows(60);
    for (int r = 1; r <= 60; ++r) {
        grid.SetCellText(1, r, QString::number(r));
        grid.SetCellText(2, r, QStringLiteral("4,5"));
        grid.SetCellText(3, r, QStringLiteral("KVH 60x120"));
    }
    auto* ansicht = form.DokumenteSeite()->findChild<TDokumentAnsicht*>();
    ASSERT_NE(ansicht, nullptr);
    // Showing the documents page writes the order list and loads it into the view, which the
    // checks below rely on.
    form.PageControl()->setCurrentWidget(form.DokumenteSeite());
    const QString datei = PDF_Form().Dateiname();
    EXPECT_EQ(datei, m_dir.filePath(QStringLiteral("Auftrag \"Nord\"_Auftragsliste.PDF")));
    EXPECT_EQ(ansicht->Dokument()->status(), QPdfDocument::Status::Ready);
    // The page count read by the external tool must match the count the view loaded, so the view
    // shows the whole file that was written.
    const int seiten = testutil::pdfPageCount(datei);
    EXPECT_GE(seiten, 1);
    EXPECT_EQ(ansicht->Dokument()->pageCount(), seiten);
    EXPECT_EQ(meldungen(), QStringList());

    // A document that needs plans says so; the view stays empty.
    ansicht->DocumentControl()->setCurrentIndex(1);
    // Index 1 selects a document that needs cutting plans; without them the view is left with no
    // pages and exactly one message.
    EXPECT_EQ(ansicht->Dokument()->pageCount(), 0);
    EXPECT_EQ(meldungen(), QStringList{QStringLiteral("Der Auftrag wurde noch nicht optimiert!")});

    // Back to the order list: shown again; the cut list needs no plans either.
    ansicht->DocumentControl()->setCurrentIndex(3);
    // Index 3 is the cut list: it loads and its file name ends in "_Schnittliste.PDF".
    EXPECT_EQ(ansicht->Dokument()->status(), QPdfDocument::Status::Ready);
    EXPECT_TRUE(PDF_Form().Dateiname().endsWith(QStringLiteral("_Schnittliste.PDF")));
}

// F1 opens the manual like any PDF: in the viewer of the registry store.
TEST_F(DokumenteUi, ManualOpensInTheConfiguredPdfViewer)
{
    // The working directory is process-wide, so it is saved here and set back at the end.
    const QString alt = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    const QString anleitung = m_dir.filePath(QStringLiteral("Anleitung.pdf"));
    // The manual is placed in the new working directory, where F1 is expected to find it.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVA_SOURCE_DIR "/scripts/demo/Anleitung.pdf"), anleitung));
    const QString betrachter = m_dir.filePath(QStringLiteral("betrachter.sh"));
    const QString merker = m_dir.filePath(QStringLiteral("geoeffnet.txt"));
    // The fake viewer writes its first argument into geoeffnet.txt beside itself; printf %s adds
    // no newline, so the file holds exactly the path it was given.
    ASSERT_TRUE(testutil::writeBytes(betrachter, "#!/bin/sh\nprintf %s \"$1\" > \"$(dirname \"$0\")/geoeffnet.txt\"\n"));
    ASSERT_TRUE(QFile::setPermissions(betrachter, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    platform::RegistryValue befehl;
    // The stored command quotes the viewer path and passes the file as "%1".
    befehl.text = QLatin1Char('"') + betrachter + QStringLiteral("\" \"%1\"");
    ASSERT_TRUE(platform::writeRegistryValue(platform::RegistryRoot::CurrentUser, QStringLiteral("Software\\Mirova"),
                                             QStringLiteral(".pdf.open"), befehl));
    {
        TMainForm form;
        DokumenteAnbinden(form);
        form.HilfeExecute();
    }
    // The viewer runs as its own process, so the marker file is polled for up to 200 × 50 ms = 10
    // seconds.
    for (int i = 0; i < 200 && !QFile::exists(merker); ++i)
        QTest::qWait(50);
    // One more short wait after the file appears, so the script has finished writing the path into
    // it.
    QTest::qWait(50);
    EXPECT_EQ(QString::fromUtf8(testutil::readBytes(merker)), anleitung);
    EXPECT_EQ(meldungen(), QStringList());
    // The empty command is written back so later tests do not find this viewer; the result of this
    // write is not checked.
    befehl.text.clear();
    platform::writeRegistryValue(platform::RegistryRoot::CurrentUser, QStringLiteral("Software\\Mirova"),
                                 QStringLiteral(".pdf.open"), befehl);
    QDir::setCurrent(alt);
}

// F1 on a fresh machine (no viewer set, no desktop program): the manual
// opens in a window of the document viewer, the same window again on a
// second F1, and nothing is said or printed on standard error.
TEST_F(DokumenteUi, ManualOpensInTheOwnViewerWithoutADesktopProgram)
{
    const QString alt = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    const QString anleitung = m_dir.filePath(QStringLiteral("Anleitung.pdf"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVA_SOURCE_DIR "/scripts/demo/Anleitung.pdf"), anleitung));
    const int seiten = testutil::pdfPageCount(anleitung);
    ASSERT_GE(seiten, 1);
    {
        // Stays alive for the whole scope so both key presses and the message checks run under it.
        OhneStarter frisch;
        TMainForm form;
        DokumenteAnbinden(form);
        // The window must be shown and active, with focus on a child, for the F1 key press to
        // reach the window's help command.
        form.show();
        // Two presses: the second must bring back the same single window, so the list still holds
        // one entry after each press.
        for (int mal = 1; mal <= 2; ++mal) {
            SCOPED_TRACE(mal);
            QApplication::setActiveWindow(&form);
            form.Hinweis()->setFocus();
            QTest::keyClick(form.Hinweis(), Qt::Key_F1);
            const QList<TPdfFenster*> fenster = PdfFenster();
            // Exactly one viewer window after each press, showing the manual with its file name as
            // the title and all its pages.
            ASSERT_EQ(fenster.size(), 1);
            EXPECT_EQ(fenster[0]->Datei(), anleitung);
            EXPECT_TRUE(fenster[0]->isVisible());
            EXPECT_EQ(fenster[0]->windowTitle(), QStringLiteral("Anleitung.pdf"));
            EXPECT_EQ(fenster[0]->Dokument()->status(), QPdfDocument::Status::Ready);
            EXPECT_EQ(fenster[0]->Dokument()->pageCount(), seiten);
        }
        EXPECT_EQ(meldungen(), QStringList());
        EXPECT_EQ(OhneStarter::QtMeldungen(), QStringList());
    }
    // The windows go with the main window.
    EXPECT_EQ(PdfFenster(), QList<TPdfFenster*>());
    QDir::setCurrent(alt);
}

// "Anzeigen" with a reader entry: without a reader program, or with one
// that cannot be started (said as before), the document shows in the
// program's own viewer.
TEST_F(DokumenteUi, ReaderOutputWithoutAReaderShowsTheDocumentInTheProgram)
{
    // Held by a pointer so it can be ended before the page counts are compared at the end.
    auto frisch = std::make_unique<OhneStarter>();
    TMainForm form;
    DokumenteAnbinden(form);
    Globals().AuftragsDatei = m_dir.filePath(QStringLiteral("Auftrag.KVH"));
    form.QuorvaGrid()->Model().SetCellText(1, 1, QStringLiteral("2"));
    const QString datei = m_dir.filePath(QStringLiteral("Auftrag_Auftragsliste.PDF"));
    const QString fehlt = m_dir.filePath(QStringLiteral("fehlt/leser"));
    std::vector<int> seiten;
    // Two cases: no reader path at all, and a path to a program that does not exist.
    for (const QString& leser : {QString(), fehlt}) {
        SCOPED_TRACE(leser.toStdString());
        // "JNNNNNNNN" selects only the first document, the order list, whose file
        // Auftrag_Auftragsliste.PDF is expected below; AusgabeID 0 is the reader kind.
        ASSERT_TRUE(WriteRegistry(HKEY_CURRENT_USER, QStringLiteral("LP-ZORBEL"), QStringLiteral("Formulare"),
                                  QStringLiteral("JNNNNNNNN")));
        ASSERT_TRUE(WriteRegistry(HKEY_CURRENT_USER, QStringLiteral("LP-ZORBEL"), QStringLiteral("AusgabeID"),
                                  QStringLiteral("0")));
        ASSERT_TRUE(WriteRegistry(HKEY_CURRENT_USER, QStringLiteral("LP-ZORBEL"), QStringLiteral("PfadAdobe"), leser));
        // Requests are cleared each round so the message checks see only this round.
        m_ui->clear();
        // Queued before the blocking call so the click runs inside the print dialog's event loop
        // and starts "Anzeigen".
        QTimer::singleShot(0, &form, [] { kind<QPushButton>(DruckFormInstanz(), "Anzeigen")->click(); });
        form.DateiDruckenExecute();
        const QList<TPdfFenster*> fenster = PdfFenster();
        ASSERT_EQ(fenster.size(), 1);
        EXPECT_EQ(fenster[0]->Datei(), datei);
        EXPECT_EQ(fenster[0]->Dokument()->status(), QPdfDocument::Status::Ready);
        // Page counts are only collected here; they are compared after the fixture object is gone,
        // when the counting tools can run.
        seiten.push_back(fenster[0]->Dokument()->pageCount());
        if (leser.isEmpty()) {
            EXPECT_EQ(meldungen(), QStringList());
        } else {
            ASSERT_EQ(meldungen().size(), 1);
            // A missing reader is reported with "Error 2 bei ExecuteFile", a line break and the
            // reader path, and the document still shows in the program's window.
            EXPECT_TRUE(meldungen()[0].startsWith(QStringLiteral("Error 2 bei ExecuteFile\r\n") + fehlt))
                << meldungen()[0].toStdString();
        }
    }
    EXPECT_EQ(OhneStarter::QtMeldungen(), QStringList());
    frisch.reset();
    // The tools that count pages are on PATH again.
    EXPECT_EQ(seiten, std::vector<int>(2, testutil::pdfPageCount(datei)));
}

// A viewer set in the registry store is still used; one that cannot be
// started is said, and the file then shows in the program.
TEST_F(DokumenteUi, AConfiguredViewerThatCannotStartLeavesTheFileToTheProgram)
{
    OhneStarter frisch;
    TMainForm form;
    DokumenteAnbinden(form);
    const QString datei = m_dir.filePath(QStringLiteral("Blatt.pdf"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVA_SOURCE_DIR "/scripts/demo/Anleitung.pdf"), datei));
    platform::RegistryValue befehl;
    // The command names a program that does not exist in the temporary folder.
    befehl.text = QStringLiteral("\"") + m_dir.filePath(QStringLiteral("kein-leser")) + QStringLiteral("\" \"%1\"");
    ASSERT_TRUE(platform::writeRegistryValue(platform::RegistryRoot::CurrentUser, QStringLiteral("Software\\Mirova"),
                                             QStringLiteral(".pdf.open"), befehl));
    // OpenDocument reports success although the viewer could not start, because the file then
    // opens in the program's own window.
    EXPECT_TRUE(CreateDefaultRpShell()->OpenDocument(datei));
    ASSERT_EQ(meldungen().size(), 1);
    EXPECT_TRUE(meldungen()[0].startsWith(QStringLiteral("OPEN ERROR: Error 2 "))) << meldungen()[0].toStdString();
    ASSERT_EQ(PdfFenster().size(), 1);
    EXPECT_EQ(PdfFenster()[0]->Datei(), datei);
    // A file that is no PDF is said, and no window stays open.
    ASSERT_TRUE(testutil::writeBytes(m_dir.filePath(QStringLiteral("kaputt.pdf")), "kein PDF"));
    // With the command cleared the own viewer is used directly, so the bad file is tested without
    // any start attempt.
    befehl.text.clear();
    ASSERT_TRUE(platform::writeRegistryValue(platform::RegistryRoot::CurrentUser, QStringLiteral("Software\\Mirova"),
                                             QStringLiteral(".pdf.open"), befehl));
    // A file whose bytes are no PDF makes OpenDocument return false and adds a message naming the
    // file.
    EXPECT_FALSE(CreateDefaultRpShell()->OpenDocument(m_dir.filePath(QStringLiteral("kaputt.pdf"))));
    EXPECT_EQ(meldungen().last(),
              QStringLiteral("Die Datei ist kein lesbares PDF-Dokument:\r\n") + m_dir.filePath(QStringLiteral("kaputt.pdf")));
    // Still one window: the one for Blatt.pdf stays, and no window is left for the unreadable
    // file.
    EXPECT_EQ(PdfFenster().size(), 1);
    EXPECT_EQ(OhneStarter::QtMeldungen(), QStringList());
}

// Viewer windows: one per file, the same one again for the same file; a
// window the user closed is never taken for the next file, also before
// its deletion has run; a file that is missing or no PDF is said as what
// it is, and a window whose file can no longer be shown closes.
TEST_F(DokumenteUi, ViewerWindowsOpenCloseAndFailPlainly)
{
    // Parent widget for every viewer window opened in this test.
    QWidget eltern;
    const QString a = m_dir.filePath(QStringLiteral("a.pdf"));
    const QString b = m_dir.filePath(QStringLiteral("b.pdf"));
    for (const QString& datei : {a, b})
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVA_SOURCE_DIR "/scripts/demo/Anleitung.pdf"), datei));
    // Counts only windows that are visible and loaded, sorted by file name, so a closed window or
    // one that failed to load is not listed.
    const auto offen = [] {
        QStringList dateien;
        for (const TPdfFenster* f : PdfFenster())
            if (f->isVisible() && f->Dokument()->status() == QPdfDocument::Status::Ready)
                dateien << QFileInfo(f->Datei()).fileName();
        dateien.sort();
        return dateien;
    };
    TPdfFenster* fensterA = PdfFensterZeigen(a, &eltern);
    ASSERT_NE(fensterA, nullptr);
    ASSERT_NE(PdfFensterZeigen(b, &eltern), nullptr);
    // A second request for the same file returns the window already open for it.
    EXPECT_EQ(PdfFensterZeigen(a, &eltern), fensterA);
    EXPECT_EQ(offen(), (QStringList{"a.pdf", "b.pdf"}));

    // Closed, then shown again before the event loop ran.
    fensterA->close();
    // The closed window is hidden at once, before its deferred deletion.
    EXPECT_EQ(offen(), QStringList{"b.pdf"});
    // The window for a.pdf is closing but not yet deleted; showing a.pdf again must give a usable
    // window, not the closing one.
    ASSERT_NE(PdfFensterZeigen(a, &eltern), nullptr);
    // Runs the pending deletion; a.pdf must still be listed, so the window shown above is not the
    // one just deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(offen(), (QStringList{"a.pdf", "b.pdf"}));

    const QString fehlt = m_dir.filePath(QStringLiteral("fehlt.pdf"));
    const QString kaputt = m_dir.filePath(QStringLiteral("kaputt.pdf"));
    // The file starts with a PDF header but holds no document, so it cannot be loaded.
    ASSERT_TRUE(testutil::writeBytes(kaputt, "%PDF-1.4\nkein Inhalt"));
    EXPECT_EQ(PdfFensterZeigen(fehlt, &eltern), nullptr);
    EXPECT_EQ(PdfFensterZeigen(kaputt, &eltern), nullptr);
    // b.pdf was overwritten by something that is no PDF.
    ASSERT_TRUE(testutil::writeBytes(b, "kein PDF"));
    // The open window for b.pdf cannot show the new content: the call returns null and that window
    // closes.
    EXPECT_EQ(PdfFensterZeigen(b, &eltern), nullptr);
    // The closing window is deleted here, which leaves only the window for a.pdf.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(offen(), QStringList{"a.pdf"});
    EXPECT_EQ(PdfFenster().size(), 1);
    // Each failure is said in call order, and a missing file is worded differently from an
    // unreadable one.
    EXPECT_EQ(meldungen(), (QStringList{QStringLiteral("PDF-Dokument nicht vorhanden:\r\n") + fehlt,
                                        QStringLiteral("Die Datei ist kein lesbares PDF-Dokument:\r\n") + kaputt,
                                        QStringLiteral("Die Datei ist kein lesbares PDF-Dokument:\r\n") + b}));
}

// The demo manual names menu items as the window has them.
TEST_F(DokumenteUi, DemoManualNamesMenuItemsThatExist)
{
    // The text of every page of the demo manual, joined into one string.
    const QString text = rptest::PdfPageTexts(QStringLiteral(QUORVA_SOURCE_DIR "/scripts/demo/Anleitung.pdf")).join(u'\n');
    TMainForm form;
    // Matches „Menu > Item“ in German quotes: capture 1 is the menu title, which cannot contain
    // quotes or '>', and capture 2 is the item.
    static const QRegularExpression pfad(QStringLiteral("„([^„“>]+) > ([^„“]+)“"));
    int gefunden = 0;
    for (const QRegularExpressionMatch& m : pfad.globalMatch(text)) {
        ++gefunden;
        SCOPED_TRACE(m.captured(0).toStdString());
        QStringList eintraege;
        // Finds the top-level menu whose text equals the captured title and collects its visible
        // items with "..." removed, so "Drucken..." matches "Drucken".
        for (QAction* menue : form.menuBar()->actions())
            if (menue->text() == m.captured(1) && menue->menu())
                for (QAction* a : menue->menu()->actions())
                    if (a->isVisible())
                        eintraege << QString(a->text()).remove(QStringLiteral("..."));
        EXPECT_TRUE(eintraege.contains(m.captured(2))) << eintraege.join(u'|').toStdString();
    }
    // At least five matches are needed, so the check cannot pass by finding no menu paths in the
    // text.
    EXPECT_GE(gefunden, 5);
    EXPECT_FALSE(text.contains(QStringLiteral("Hilfe > Hilfe")));
}

// "PDF-Dokument": a target typed without an extension gets ".PDF", the
// overwrite question covers that full name, and the dialog shows the
// chosen target.
TEST_F(DokumenteUi, OutputDialogNamesAndShowsThePdfTarget)
{
    TDruckForm dialog;
    // The label that shows the chosen PDF file.
    auto* name = kind<QLabel>(&dialog, "AusgabeDateiName");
    const QString ziel = m_dir.filePath(QStringLiteral("Ziel"));
    // The answer is queued before Setzen, because Setzen asks for a file at once when the PDF kind
    // has none.
    m_ui->pushValue(ziel);
    TDruckAuswahl a;
    // AusgabeID 2 is the PDF file kind; with no file set, Setzen makes one SaveFile request whose
    // default suffix is "PDF".
    a.Einstellungen.AusgabeID = 2;
    dialog.Setzen(a);
    ASSERT_EQ(m_ui->requests().size(), 1);
    EXPECT_EQ(m_ui->requests()[0].kind, platform::DialogKind::SaveFile);
    EXPECT_EQ(m_ui->requests()[0].defaultSuffix, QStringLiteral("PDF"));
    // The typed name has no extension, so ".PDF" is appended: "Ziel" becomes "Ziel.PDF".
    EXPECT_EQ(dialog.Auswahl().Einstellungen.Ausgabe, ziel + QStringLiteral(".PDF"));
    EXPECT_TRUE(name->isVisibleTo(&dialog));
    // The label shows only the file name, the tooltip the full path.
    EXPECT_EQ(name->text(), QStringLiteral("Datei: Ziel.PDF"));
    EXPECT_EQ(name->toolTip(), ziel + QStringLiteral(".PDF"));

    // The full name exists: asked about, kept on "Nein", taken on "Ja".
    ASSERT_TRUE(testutil::writeBytes(m_dir.filePath(QStringLiteral("Neu.PDF")), "alt"));
    // Each round queues a file name and a button answer; "Nein" must leave the earlier target in
    // place, "Ja" must take the new one.
    for (const int antwort : {platform::mrNo, platform::mrYes}) {
        m_ui->pushValue(m_dir.filePath(QStringLiteral("Neu")));
        m_ui->pushButton(antwort);
        dialog.AusgabePDFDateiClick();
        // The overwrite question names the full file with the added ".PDF", since only that name
        // exists.
        EXPECT_EQ(m_ui->requests().back().text, QStringLiteral("Die Datei ") + m_dir.filePath(QStringLiteral("Neu.PDF"))
                                                    + QStringLiteral(" ist bereits vorhanden.\r\nSoll sie ersetzt werden?"));
        EXPECT_EQ(name->text(), antwort == platform::mrYes ? QStringLiteral("Datei: Neu.PDF")
                                                           : QStringLiteral("Datei: Ziel.PDF"));
    }
    // Choosing a target writes nothing: the existing file keeps its content.
    EXPECT_EQ(testutil::readBytes(m_dir.filePath(QStringLiteral("Neu.PDF"))), QByteArray("alt"));
    // A name the dialog gave with its extension is taken as it is.
    m_ui->pushValue(m_dir.filePath(QStringLiteral("Neu.PDF")));
    const qsizetype vorher = m_ui->requests().size();
    dialog.AusgabePDFDateiClick();
    // Only the save dialog itself is counted: no overwrite question follows although Neu.PDF
    // exists.
    EXPECT_EQ(m_ui->requests().size(), vorher + 1);
    EXPECT_EQ(dialog.Auswahl().Einstellungen.Ausgabe, m_dir.filePath(QStringLiteral("Neu.PDF")));

    // A reader kind shows no file.
    a.Einstellungen.AusgabeID = 0;
    // Switching to the reader kind hides the file label.
    dialog.Setzen(a);
    EXPECT_FALSE(name->isVisibleTo(&dialog));
}

TEST_F(DokumenteUi, OutputDialogKeepsItsChoices)
{
    TDruckForm dialog;
    TDruckAuswahl a;
    a.Einstellungen.AusgabeID = 1;
    a.Einstellungen.PfadFoxit = QStringLiteral("/opt/leser");
    // Every field is set away from its default so the round trip below can show that each one is
    // kept.
    a.Einstellungen.Ausrichtung = QLatin1Char('Q');
    a.Zusammenfassen = true;
    // The first three documents are given; the rest of the DokumentAnzahl entries stay false.
    a.Dokumente = {true, false, true};
    a.SchwarzWeiss = true;
    dialog.Setzen(a);
    // Auswahl returns exactly what Setzen was given.
    EXPECT_EQ(dialog.Auswahl(), a);
    auto* schwarzWeiss = kind<QCheckBox>(&dialog, "SchwarzWeissDrucken");
    auto* liste = kind<QListWidget>(&dialog, "Documents");
    EXPECT_TRUE(schwarzWeiss->isEnabled());
    // Kind 1 shows only its own button, with the reader path as its tooltip.
    EXPECT_FALSE(kind<QToolButton>(&dialog, "AusgabeAdobe")->isVisibleTo(&dialog));
    EXPECT_TRUE(kind<QToolButton>(&dialog, "AusgabeFoxit")->isVisibleTo(&dialog));
    EXPECT_EQ(kind<QToolButton>(&dialog, "AusgabeFoxit")->toolTip(), QStringLiteral("/opt/leser"));

    // Unchecking the cutting plans takes black and white away.
    dialog.DocumentsClick(liste->item(2));
    // Entry 2 was checked; the click unchecks it, and black and white is disabled with it.
    EXPECT_FALSE(schwarzWeiss->isEnabled());
    // Checks entry 4 so the double click below has a checked entry to work on.
    dialog.DocumentsClick(liste->item(4));

    // A double click produces only that document, as "Anzeigen" would.
    dialog.DocumentsDblClick(liste->item(4));
    // The double click closes the dialog as accepted, with entry 4 as the only checked document.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Auswahl().Dokumente, (std::array<bool, DokumentAnzahl>{false, false, false, false, true}));

    // "Anzeigen + Buchen" ends with 8.
    QTimer::singleShot(0, &dialog, [&] { kind<QPushButton>(&dialog, "AnzeigenBuchen")->click(); });
    // Queued before exec, which blocks; the button's result code is what exec returns.
    EXPECT_EQ(dialog.exec(), mrAnzeigenBuchen);
}

TEST_F(DokumenteUi, PdfFileWithoutNameAsksForOne)
{
    TDruckForm dialog;
    TDruckAuswahl a;
    a.Einstellungen.AusgabeID = 2;
    // Queued before Setzen, which asks for the file at once.
    m_ui->pushValue(m_dir.filePath(QStringLiteral("Ziel.PDF")));
    dialog.Setzen(a);
    ASSERT_EQ(m_ui->requests().size(), 1);
    EXPECT_EQ(m_ui->requests()[0].caption, QStringLiteral("PDF-Dokument speichern unter"));
    // The filter is given as description and pattern pairs separated by '|'.
    EXPECT_EQ(m_ui->requests()[0].filter, QStringLiteral("PDF-Dokument|*.PDF|Alle Dateien|*.*"));
    EXPECT_EQ(dialog.Auswahl().Einstellungen.Ausgabe, m_dir.filePath(QStringLiteral("Ziel.PDF")));
    EXPECT_EQ(kind<QToolButton>(&dialog, "AusgabePDFDatei")->toolTip(), m_dir.filePath(QStringLiteral("Ziel.PDF")));
}

// Choosing another kind in the open dialog shows that kind's button at
// once; "PDF-Dokument" without a file asks for one.
TEST_F(DokumenteUi, OutputDialogFollowsTheKind)
{
    TDruckForm dialog;
    TDruckAuswahl a;
    a.Einstellungen.AusgabeID = 0;
    a.Einstellungen.PfadAdobe = QStringLiteral("/opt/acro");
    dialog.Setzen(a);
    // A reader kind with its path set asks nothing.
    EXPECT_TRUE(m_ui->requests().isEmpty());
    auto* art = kind<QComboBox>(&dialog, "Ausgabe");
    // Each step selects a kind in the combo box and names the one button that must then be
    // visible.
    const struct {
        int art;
        const char* sichtbar;
    } schritte[] = {{2, "AusgabePDFDatei"}, {1, "AusgabeFoxit"}, {0, "AusgabeAdobe"}, {2, "AusgabePDFDatei"}};
    // One answer for the whole loop: only the first switch to kind 2 asks, the last one reuses
    // that file.
    m_ui->pushValue(m_dir.filePath(QStringLiteral("Neu.PDF")));
    for (const auto& s : schritte) {
        SCOPED_TRACE(s.art);
        art->setCurrentIndex(s.art);
        // Exactly one of the three buttons is visible after each step.
        for (const char* knopf : {"AusgabeAdobe", "AusgabeFoxit", "AusgabePDFDatei"})
            EXPECT_EQ(kind<QToolButton>(&dialog, knopf)->isVisibleTo(&dialog), qstrcmp(knopf, s.sichtbar) == 0) << knopf;
    }
    // Asked once: the second time the file is known.
    ASSERT_EQ(m_ui->requests().size(), 1);
    EXPECT_EQ(m_ui->requests()[0].caption, QStringLiteral("PDF-Dokument speichern unter"));
    EXPECT_EQ(dialog.Auswahl().Einstellungen.AusgabeID, 2);
    EXPECT_EQ(dialog.Auswahl().Einstellungen.Ausgabe, m_dir.filePath(QStringLiteral("Neu.PDF")));
    EXPECT_EQ(kind<QToolButton>(&dialog, "AusgabePDFDatei")->toolTip(), m_dir.filePath(QStringLiteral("Neu.PDF")));
}

// "Drucken" in the window: cancelled, nothing is written or stored.
TEST_F(DokumenteUi, PrintCommandOpensTheOutputDialog)
{
    TMainForm form;
    DokumenteAnbinden(form);
    // Runs inside the dialog's event loop, checks the dialog is open and cancels it.
    QTimer::singleShot(0, &form, [] {
        ASSERT_NE(DruckFormInstanz(), nullptr);
        EXPECT_TRUE(DruckFormInstanz()->isVisible());
        kind<QPushButton>(DruckFormInstanz(), "Abbrechen")->click();
    });
    form.DateiDruckenExecute();
    // After cancelling no PDF file was counted and the document choices were not stored.
    EXPECT_EQ(PDFAusgabe().PDFDateiAnzahl, 0);
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, QStringLiteral("LP-ZORBEL"), QStringLiteral("Formulare")),
              QString());
    EXPECT_EQ(meldungen(), QStringList());
}

// "Anzeigen" writes the checked document and keeps the choices.
TEST_F(DokumenteUi, PrintCommandWritesTheCheckedDocuments)
{
    TMainForm form;
    DokumenteAnbinden(form);
    Globals().AuftragsDatei = m_dir.filePath(QStringLiteral("Auftrag.KVH"));
    form.QuorvaGrid()->Model().SetCellText(1, 1, QStringLiteral("2"));
    // The preset choices are read when the dialog opens: only the order list, PDF file kind, and
    // the target Einzeln.PDF.
    ASSERT_TRUE(WriteRegistry(HKEY_CURRENT_USER, QStringLiteral("LP-ZORBEL"), QStringLiteral("Formulare"),
                              QStringLiteral("JNNNNNNNN")));
    ASSERT_TRUE(WriteRegistry(HKEY_CURRENT_USER, QStringLiteral("LP-ZORBEL"), QStringLiteral("AusgabeID"),
                              QStringLiteral("2")));
    ASSERT_TRUE(WriteRegistry(HKEY_CURRENT_USER, QStringLiteral("LP-ZORBEL"), QStringLiteral("Ausgabe"),
                              m_dir.filePath(QStringLiteral("Einzeln.PDF"))));
    QTimer::singleShot(0, &form, [] { kind<QPushButton>(DruckFormInstanz(), "Anzeigen")->click(); });
    form.DateiDruckenExecute();
    // Only the one checked document is written, giving one page.
    EXPECT_EQ(testutil::pdfPageCount(m_dir.filePath(QStringLiteral("Einzeln.PDF"))), 1);
    // The choices are stored back after the run; "N" is stored for combining files.
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, QStringLiteral("LP-ZORBEL"), QStringLiteral("Zusammenfassen")),
              QStringLiteral("N"));
    // A PDF file as the output is named: it opens in no reader.
    EXPECT_EQ(meldungen(), QStringList{QStringLiteral("Das PDF-Dokument wurde gespeichert:\r\n")
                                       + m_dir.filePath(QStringLiteral("Einzeln.PDF"))});
}

// The document view and the output dialog write into the PDF folder of
// the settings as they stand at the run.
TEST_F(DokumenteUi, PreviewAndOutputWriteIntoTheConfiguredPdfFolder)
{
    TMainForm form;
    DokumenteAnbinden(form);
    Globals().AuftragsDatei = m_dir.filePath(QStringLiteral("Auftrag.KVH"));
    form.QuorvaGrid()->Model().SetCellText(1, 1, QStringLiteral("2"));
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("pdf")));
    // The PDF folder is set after the window exists, so both runs below must read it when they
    // start.
    Einstellungen().SetText(QStringLiteral("PDFPfad"), m_dir.filePath(QStringLiteral("pdf")));

    form.PageControl()->setCurrentWidget(form.DokumenteSeite());
    // The order list preview is written into the configured folder, not beside the order file.
    EXPECT_EQ(PDF_Form().Dateiname(), m_dir.filePath(QStringLiteral("pdf/Auftrag_Auftragsliste.PDF")));
    EXPECT_EQ(testutil::pdfPageCount(PDF_Form().Dateiname()), 1);

    ASSERT_TRUE(WriteRegistry(HKEY_CURRENT_USER, QStringLiteral("LP-ZORBEL"), QStringLiteral("Formulare"),
                              QStringLiteral("NNNJNNNNN")));
    ASSERT_TRUE(WriteRegistry(HKEY_CURRENT_USER, QStringLiteral("LP-ZORBEL"), QStringLiteral("AusgabeID"),
                              QStringLiteral("2")));
    ASSERT_TRUE(WriteRegistry(HKEY_CURRENT_USER, QStringLiteral("LP-ZORBEL"), QStringLiteral("Ausgabe"),
                              QStringLiteral("Einzeln.PDF")));
    QTimer::singleShot(0, &form, [] { kind<QPushButton>(DruckFormInstanz(), "Anzeigen")->click(); });
    form.DateiDruckenExecute();
    // The bare name is placed in the configured PDF folder.
    EXPECT_EQ(testutil::pdfPageCount(m_dir.filePath(QStringLiteral("pdf/Einzeln.PDF"))), 1);
    // No PDF file is left in the temporary folder itself.
    EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral("*.PDF")}, QDir::Files), QStringList());
    EXPECT_EQ(meldungen(), QStringList{QStringLiteral("Das PDF-Dokument wurde gespeichert:\r\n")
                                       + m_dir.filePath(QStringLiteral("pdf/Einzeln.PDF"))});
}

// The export button's drop-down edits and stores the settings.
TEST_F(DokumenteUi, ExportDropDownStoresTheSettings)
{
    TMainForm form;
    DokumenteAnbinden(form);
    // The user settings file is placed in the temporary folder, so the stored settings are read
    // back from there.
    Globals().BenutzerIni = m_dir.filePath(QStringLiteral("Benutzer.INI"));
    QTimer::singleShot(0, &form, [] {
        // The export dialog is modal; this lambda runs inside its event loop, where it is the
        // active modal widget.
        auto* dialog = qobject_cast<TExportForm*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Until fields are chosen every offered one is: take all back, then
        // choose one.
        kind<QPushButton>(dialog, "BitBtn18")->click();
        const auto treffer = kind<QListWidget>(dialog, "MatListBox1")->findItems(QStringLiteral("Material"),
                                                                                 Qt::MatchExactly);
        // Exactly one offered field is named "Material".
        ASSERT_EQ(treffer.size(), 1);
        treffer.front()->setSelected(true);
        // Moves the selected field to the chosen list.
        kind<QToolButton>(dialog, "BitBtn16")->click();
        // Closes the dialog; the check after the call shows the settings were stored.
        kind<QPushButton>(dialog, "dxButton3")->click();
    });
    form.ExportPopupPopup();
    // Loading the stored settings gives exactly the one chosen field.
    EXPECT_EQ(ExportEinstellungenLaden().Material.Felder, QStringList{QStringLiteral("Material")});
}

TEST_F(DokumenteUi, ExportDialogMovesFields)
{
    TExportForm dialog;
    TExportEinstellungen e;
    e.Material = {2, false, {QStringLiteral("Disposition"), QStringLiteral("Lieferant")}};
    e.Teile = {0, true, {}};
    e.ProTeilEineZeile = false;
    dialog.Setzen(e);
    // The settings given to the dialog come back unchanged.
    EXPECT_EQ(dialog.Einstellungen(), e);
    auto* links = kind<QListWidget>(&dialog, "MatListBox1");
    auto* rechts = kind<QListWidget>(&dialog, "MatListBox2");
    // The left list offers five fields besides the two already chosen.
    ASSERT_EQ(links->count(), 5);
    links->item(0)->setSelected(true);
    links->item(3)->setSelected(true);
    // The two selected fields are appended after the chosen ones in list order, so entry 0 is
    // "Länge" and entry 3 "Auftragsmenge".
    kind<QToolButton>(&dialog, "BitBtn16")->click();
    EXPECT_EQ(dialog.Einstellungen().Material.Felder,
              (QStringList{QStringLiteral("Disposition"), QStringLiteral("Lieferant"), QStringLiteral("Länge"),
                           QStringLiteral("Auftragsmenge")}));
    rechts->item(1)->setSelected(true);
    // Moves the selected chosen field back; it lands at the end of the offered list.
    kind<QToolButton>(&dialog, "BitBtn17")->click();
    EXPECT_EQ(links->item(links->count() - 1)->text(), QStringLiteral("Lieferant"));
    kind<QPushButton>(&dialog, "BitBtn18T")->click();
    // Taking all parts fields back fills the parts list with eight fields.
    EXPECT_EQ(kind<QListWidget>(&dialog, "MatListBox1T")->count(), 8);
    kind<QPushButton>(&dialog, "BitBtn18")->click();
    // Taking all material fields back empties the chosen list.
    EXPECT_EQ(dialog.Einstellungen().Material.Felder, QStringList());
    EXPECT_EQ(links->count(), 6);
}

} // namespace
