/*
 * Drives the label-printing dialogs end to end with GoogleTest and Qt widgets. The fixture puts
 * several things into the globals: a temporary home folder, a label format file, a one-row order
 * and a scripted interaction. It also swaps the PDF shell for one that records open, start and
 * print calls instead of carrying them out. Each test queues actions for the modal dialogs in a
 * ModalSkript, and a 5 ms timer applies them while EtikettendruckZeigen blocks. The test then
 * checks the recorded shell calls, the saved settings, the loaded format and sheet, and the files
 * written. TearDown puts the interaction, globals and working directory back.
 */
#include "documents/ui/EtikettenForm.h"

#include "app/AuftragDokument.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "documents/EtikettFormat.h"
#include "documents/Etiketten.h"
#include "documents/PDF_Formulare.h"
#include "documents/ui/EtikettenEingabeForm.h"
#include "documents/ui/etikettendef.h"
#include "documents/ui/DokumenteAnbinden.h"
#include "documents/ui/PdfFenster.h"
#include "app/ui/MainUnit.h"
#include "platform/Interaction.h"
#include "report/RpReport.h"
#include "tests/support/TestUtil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Label format written as Muster.etk and copied under other names. Lines end in CRLF. The tests
// read its first field as ET_horizontal "3", expect only that field to become "2" after editing,
// and expect "Drucker 2" from it to reach the print call.
const QByteArray kDatei = "3|8|70|36|0|5|0|0|0|Drucker 2|297 x 210|||0|0|N|N|\r\nArial|10|0\r\n"
                          "{\\rtf1\\ansi <E>_<4>\\par}\r\n";

// One recorded shell call. art is "open", "print" or the started program, datei is the file or
// first argument, and drucker is filled only for print.
struct Aufruf {
    QString art;
    QString datei;
    QString drucker;
};

// Reports success for every call except ClosePdfReader. Each instance the factory creates appends
// to the same vector the fixture reads.
class AufzeichnendeShell : public TRpShell {
public:
    explicit AufzeichnendeShell(std::shared_ptr<std::vector<Aufruf>> aufrufe) : m_aufrufe(std::move(aufrufe)) {}
    bool OpenDocument(const QString& fileName) override
    {
        m_aufrufe->push_back({QStringLiteral("open"), fileName, QString()});
        return true;
    }
    bool StartProgram(const QString& program, const QStringList& arguments) override
    {
        // The program itself is recorded as art, so a configured reader shows up by its path
        // rather than as "open".
        m_aufrufe->push_back({program, arguments.value(0), QString()});
        return true;
    }
    bool PrintDocument(const QString& fileName, const QString& printerName, QString&) override
    {
        m_aufrufe->push_back({QStringLiteral("print"), fileName, printerName});
        return true;
    }
    bool ClosePdfReader(const QString&) override { return false; }

private:
    std::shared_ptr<std::vector<Aufruf>> m_aufrufe;
};

// Acts on the modal dialogs in the order they open.
class ModalSkript {
public:
    // The timer only fires while an event loop runs, which here means the nested loops of the
    // modal dialogs opened inside EtikettendruckZeigen.
    explicit ModalSkript(std::vector<std::function<void(QWidget*)>> schritte) : m_schritte(std::move(schritte))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            // m_letzter is a QPointer, so a deleted dialog reads as null. A merely hidden one is
            // forgotten as well, so a widget shown again counts as new.
            if (m_letzter && !m_letzter->isVisible())
                m_letzter = nullptr;
            // Each modal widget gets at most one step. Once the steps run out, ticks do nothing.
            if (!w || w == m_letzter || m_schritte.empty())
                return;
            m_letzter = w;
            // The step is copied and removed before it runs, because a click inside it can open a
            // nested modal dialog whose loop ticks again. That tick must find the next step, not
            // this one.
            auto schritt = m_schritte.front();
            m_schritte.erase(m_schritte.begin());
            schritt(w);
        });
        m_timer.start();
    }
    // True only when every step has been used, meaning that many distinct modal dialogs appeared.
    bool fertig() const { return m_schritte.empty(); }

private:
    QTimer m_timer;
    std::vector<std::function<void(QWidget*)>> m_schritte;
    QPointer<QWidget> m_letzter;
};

// Clicks the first button whose caption matches exactly. The click is synchronous, so a dialog it
// opens runs inside this call. If no button matches, it records a nonfatal failure and the test
// goes on.
void klicken(QWidget* dialog, const QString& text)
{
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        if (b->text() == text) {
            b->click();
            return;
        }
    }
    ADD_FAILURE() << "kein Knopf " << text.toStdString();
}

class EtikettenDialoge : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_altesVerzeichnis = QDir::currentPath();
        // The raw pointer stays usable until TearDown. Ownership goes to platform, and the
        // previous interaction is kept in m_alt.
        auto scripted = std::make_unique<platform::ScriptedInteraction>();
        m_scripted = scripted.get();
        m_alt = platform::setInteraction(std::move(scripted));
        // Label files, the order file and the default PDF location all sit in this temporary
        // folder.
        Globals().HomeVerzeichnis = m_dir.path() + QLatin1Char('/');
        ASSERT_TRUE(testutil::writeBytes(m_dir.filePath(QStringLiteral("Muster.etk")), kDatei));
        // A fresh order filled from KVH list text with one data row, so the print dialog has label
        // data.
        Globals().Auftrag = std::make_shared<TAuftragDokument>();
        QString text = QStringLiteral("KVH-Liste Ver 1.0:\r\nKunde=K\r\nHinweis=\r\nVerbucht=N\r\nImport=\r\nDaten:\r\n"
                                      "2|2,000|KVH0612|Sparren|||||\r\nOptimierung:\r\nEinstellungen:\r\n");
        Globals().Auftrag->TextZuAuftrag(text);
        // The tests expect the sheet to be named Dach_Etiketten.PDF after this order file.
        Globals().AuftragsDatei = m_dir.filePath(QStringLiteral("Dach.KVH"));
        // The shared_ptr is copied into the factory so that shells created later still write to
        // this fixture's vector.
        const auto aufrufe = m_aufrufe;
        PDF_Form().SetShellFabrik([aufrufe] { return std::make_unique<AufzeichnendeShell>(aufrufe); });
        // An empty PDFPfad makes the sheet land in the home folder, which the preview tests check.
        Einstellungen().SetText(QStringLiteral("PDFPfad"), QString());
        Einstellungen().EtikettDatei = QStringLiteral("Muster.etk");
        EtikettenEingabeAnbinden();
    }
    void TearDown() override
    {
        // Hands ownership back to the old interaction, which destroys the scripted one. m_scripted
        // must not be used after this.
        platform::setInteraction(std::move(m_alt));
        ResetGlobals();
        QDir::setCurrent(m_altesVerzeichnis);
    }

    QTemporaryDir m_dir;
    QString m_altesVerzeichnis;
    platform::ScriptedInteraction* m_scripted = nullptr;
    std::unique_ptr<platform::Interaction> m_alt;
    // Created at member initialisation so the vector exists before SetUp captures it.
    std::shared_ptr<std::vector<Aufruf>> m_aufrufe = std::make_shared<std::vector<Aufruf>>();
};

} // namespace

TEST_F(EtikettenDialoge, DropDownListsEachLabelFileOnce)
{
    // A second label file with an upper-case extension and a non-label file. The list must hold
    // both label spellings and leave out the .txt.
    ASSERT_TRUE(testutil::writeBytes(m_dir.filePath(QStringLiteral("Kanten.ETK")), kDatei));
    ASSERT_TRUE(testutil::writeBytes(m_dir.filePath(QStringLiteral("Notiz.txt")), "x"));
    TEtikettAuswahl* box = EtikettenForm()->Etikett();
    box->setCurrentText(QStringLiteral("Muster.etk"));
    // Dropped down twice to check the list is rebuilt rather than appended to.
    box->EtikettDropDown();
    box->EtikettDropDown();
    QStringList eintraege;
    for (int i = 0; i < box->count(); ++i)
        eintraege << box->itemText(i);
    EXPECT_EQ(eintraege, QStringList({"Kanten.ETK", "Muster.etk"}));
    EXPECT_EQ(box->currentText(), QStringLiteral("Muster.etk"));
}

// The clerk's road: "Etiketten", "Etiketten bearbeiten" on the preselected
// "Demo.ETK", a change, "Speichern" when closing, then "Vorschau": the
// preview prints the changed format, and the home folder holds it once.
TEST_F(EtikettenDialoge, EditedFormatIsTheOnePreviewed)
{
    ASSERT_TRUE(testutil::writeBytes(m_dir.filePath(QStringLiteral("Demo.ETK")), kDatei));
    Einstellungen().EtikettDatei = QStringLiteral("Demo.ETK");
    platform::DialogResult speichern;
    speichern.index = 0; // "Speichern"
    m_scripted->push(speichern);
    // The format dialog runs modally inside the click: clicked from a timer
    // of its own, so that the script goes on acting on it.
    ModalSkript skript({[](QWidget* d) {
                            // The click is posted with the dialog as context, so the timer lambda
                            // returns first. The format dialog then opens from this posted call
                            // while the script keeps running.
                            QTimer::singleShot(0, d, [d] { klicken(d, QStringLiteral("Etiketten bearbeiten")); });
                        },
                        [](QWidget* d) {
                            // The second modal widget is the format dialog opened by "Etiketten
                            // bearbeiten".
                            auto* format = qobject_cast<Tfo_etikettendef*>(d);
                            ASSERT_NE(format, nullptr);
                            EXPECT_EQ(format->EtikettName->text(), QStringLiteral("Demo.ETK"));
                            format->ET_horizontal->setFocus();
                            // Selecting everything first makes the typed "2" replace the old value
                            // instead of adding to it.
                            format->ET_horizontal->selectAll();
                            QTest::keyClicks(format->ET_horizontal, QStringLiteral("2"));
                            // The save question that follows is answered by the pushed
                            // DialogResult, not by a script step.
                            klicken(d, QStringLiteral("OK"));
                        },
                        [](QWidget* d) { klicken(d, QStringLiteral("Vorschau")); }});
    EtikettendruckZeigen();
    EXPECT_TRUE(skript.fertig());
    EXPECT_EQ(Einstellungen().EtikettDatei, QStringLiteral("Demo.ETK"));
    EXPECT_EQ(Etikettenformat().ET_horizontal, QStringLiteral("2"));
    EXPECT_EQ(Etikettenformat().EtikettName, QStringLiteral("Demo.ETK"));
    // The preview is the only shell call; saving the format goes through no shell.
    ASSERT_EQ(m_aufrufe->size(), 1u);
    EXPECT_EQ((*m_aufrufe)[0].art, QStringLiteral("open"));
    // The saved file must equal the original bytes with only the first field changed.
    QByteArray erwartet = kDatei;
    erwartet.replace("3|8|", "2|8|");
    EXPECT_EQ(testutil::readBytes(m_dir.filePath(QStringLiteral("Demo.ETK"))), erwartet);
    // Name filters match without regard to case, and hidden files are listed too. This matches
    // Demo.ETK and would also catch a stray copy.
    EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral("*.etk")}, QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("Demo.ETK"), QStringLiteral("Muster.etk")}));
    TEtikettAuswahl* box = EtikettenForm()->Etikett();
    box->EtikettDropDown();
    QStringList eintraege;
    for (int i = 0; i < box->count(); ++i)
        eintraege << box->itemText(i);
    EXPECT_EQ(eintraege, (QStringList{QStringLiteral("Demo.ETK"), QStringLiteral("Muster.etk")}));
}

TEST_F(EtikettenDialoge, CancelStillLoadsAndRemembersTheLabel)
{
    // Starting with no label set checks that the choice made in the dialog is stored even when it
    // is cancelled.
    Einstellungen().EtikettDatei.clear();
    ModalSkript skript({[](QWidget* d) {
        auto* form = qobject_cast<TEtikettenForm*>(d);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Etiketten drucken"));
        form->Etikett()->setCurrentText(QStringLiteral("Muster.etk"));
        klicken(d, QStringLiteral("Abbrechen"));
    }});
    EtikettendruckZeigen();
    EXPECT_TRUE(skript.fertig());
    EXPECT_EQ(Einstellungen().EtikettDatei, QStringLiteral("Muster.etk"));
    // "3" comes from kDatei, which shows the file was loaded on cancel.
    EXPECT_EQ(Etikettenformat().ET_horizontal, QStringLiteral("3"));
    EXPECT_TRUE(m_aufrufe->empty());
}

// The preview shows the sheet in the viewer even when the output settings
// name no reader.
TEST_F(EtikettenDialoge, PreviewOpensTheViewerWhateverTheOutputKind)
{
    // Output kinds -1 and 2 must still open the viewer. With 0 the configured reader is started.
    for (int ausgabe : {-1, 2, 0}) {
        SCOPED_TRACE(ausgabe);
        m_aufrufe->clear();
        // Set before each pass; the loop's last pass leaves the output kind at 0.
        PDFAusgabe().AusgabeEinstellungen.AusgabeID = ausgabe;
        PDFAusgabe().AusgabeEinstellungen.PfadAdobe = QStringLiteral("leser");
        ModalSkript skript({[](QWidget* d) { klicken(d, QStringLiteral("Vorschau")); }});
        EtikettendruckZeigen();
        ASSERT_EQ(m_aufrufe->size(), 1u);
        EXPECT_EQ((*m_aufrufe)[0].art, ausgabe == 0 ? QStringLiteral("leser") : QStringLiteral("open"));
        EXPECT_TRUE((*m_aufrufe)[0].datei.endsWith(QStringLiteral("Dach_Etiketten.PDF")));
        EXPECT_TRUE(QFileInfo::exists((*m_aufrufe)[0].datei));
        // The preview sheet is drawn with frames; the print test expects none.
        EXPECT_TRUE(Etikettenbogen().MitRahmen);
    }
}

// "Vorschau" on a fresh machine (no viewer set, no desktop program): the
// sheet shows in a window of the program's document viewer, and nothing is
// said or printed on standard error.
TEST_F(EtikettenDialoge, PreviewShowsTheSheetInTheProgramWithoutADesktopProgram)
{
    // Starts at -1 so that a failed assertion inside the block makes the final comparison fail
    // too.
    int seiten = -1;
    {
        testutil::OhneDesktopStarter frisch;
        TMainForm form;
        DokumenteAnbinden(form);
        // The window starts an order of its own: the fixture's rows go into it.
        QString text = QStringLiteral("KVH-Liste Ver 1.0:\r\nKunde=K\r\nHinweis=\r\nVerbucht=N\r\nImport=\r\n"
                                      "Daten:\r\n2|2,000|KVH0612|Sparren|||||\r\nOptimierung:\r\nEinstellungen:\r\n");
        Globals().Auftrag->TextZuAuftrag(text);
        // The real default shell replaces the recorder, so the sheet reaches the program's own
        // viewer window.
        PDF_Form().SetShellFabrik([] { return CreateDefaultRpShell(); });
        ModalSkript skript({[](QWidget* d) { klicken(d, QStringLiteral("Vorschau")); }});
        EtikettendruckZeigen();
        EXPECT_TRUE(skript.fertig());
        const QList<TPdfFenster*> fenster = PdfFenster();
        ASSERT_EQ(fenster.size(), 1);
        EXPECT_EQ(fenster[0]->Datei(), m_dir.filePath(QStringLiteral("Dach_Etiketten.PDF")));
        EXPECT_TRUE(fenster[0]->isVisible());
        EXPECT_EQ(fenster[0]->Dokument()->status(), QPdfDocument::Status::Ready);
        seiten = fenster[0]->Dokument()->pageCount();
        // Any message shown through the interaction fails the test.
        for (const platform::DialogRequest& r : m_scripted->requests())
            ADD_FAILURE() << r.text.toStdString();
        EXPECT_EQ(testutil::OhneDesktopStarter::QtMeldungen(), QStringList());
    }
    // Compared after the block closes the window and main form: the page count the viewer showed
    // must match the file on disk.
    EXPECT_EQ(seiten, testutil::pdfPageCount(m_dir.filePath(QStringLiteral("Dach_Etiketten.PDF"))));
}

TEST_F(EtikettenDialoge, PrintAsksForTheUsedLabelsFirst)
{
    ModalSkript skript({[](QWidget* d) { klicken(d, QStringLiteral("Drucken")); },
                        [](QWidget* d) {
                            auto* eingabe = qobject_cast<TEtikettenEingabeForm*>(d);
                            ASSERT_NE(eingabe, nullptr);
                            EXPECT_EQ(eingabe->windowTitle(), QStringLiteral("Etikettendruck"));
                            EXPECT_EQ(eingabe->VON_seite()->text(), QStringLiteral("1"));
                            EXPECT_EQ(eingabe->Anzahl()->value(), 0);
                            // One sheet of 3 x 8 labels minus one.
                            EXPECT_EQ(eingabe->Anzahl()->minimum(), 0);
                            EXPECT_EQ(eingabe->Anzahl()->maximum(), 23);
                            // QSpinBox clamps the value to its maximum, so an oversized entry
                            // reads back as 23.
                            eingabe->Anzahl()->setValue(400000);
                            EXPECT_EQ(eingabe->Anzahl()->value(), 23);
                            eingabe->Anzahl()->setValue(2);
                            klicken(d, QStringLiteral("OK"));
                        }});
    EtikettendruckZeigen();
    EXPECT_TRUE(skript.fertig());
    ASSERT_EQ(m_aufrufe->size(), 1u);
    EXPECT_EQ((*m_aufrufe)[0].art, QStringLiteral("print"));
    // The printer named in the label file is passed to the shell.
    EXPECT_EQ((*m_aufrufe)[0].drucker, QStringLiteral("Drucker 2"));
    // Printed sheets carry no frames, unlike the previews.
    EXPECT_FALSE(Etikettenbogen().MitRahmen);
    EXPECT_EQ(Etikettenbogen().Text(), QStringLiteral(" |0|1|1 ;  |0|1|1 ; A|1|2|1\nA|1|2|2 ;  ; "));

    // Cancelled in the second dialog: nothing printed.
    m_aufrufe->clear();
    ModalSkript abbruch({[](QWidget* d) { klicken(d, QStringLiteral("Drucken")); },
                         [](QWidget* d) { klicken(d, QStringLiteral("Abbrechen")); }});
    EtikettendruckZeigen();
    EXPECT_TRUE(abbruch.fertig());
    EXPECT_TRUE(m_aufrufe->empty());
}

TEST_F(EtikettenDialoge, MaterialChoiceUncheckedLeavesNoLabels)
{
    // Answers the material choice with OK and one unchecked entry.
    platform::DialogResult keins;
    keins.button = platform::mrOk;
    keins.checked = {false};
    m_scripted->push(keins);
    ModalSkript skript({[](QWidget* d) {
        // Both clicks happen in one step, because the material choice is answered through the
        // interaction and opens no modal widget.
        klicken(d, QStringLiteral("Material-Auswahl"));
        klicken(d, QStringLiteral("Vorschau"));
    }});
    EtikettendruckZeigen();
    // The choice list is left holding one empty string, not emptied.
    EXPECT_EQ(MaterialAuswahlListe(), QStringList({QString()}));
    QStringList texte;
    for (const platform::DialogRequest& r : m_scripted->requests())
        texte << r.text;
    EXPECT_TRUE(texte.contains(QStringLiteral("keine Etikettendaten vorhanden.\r\nBitte neu optimieren")));
    EXPECT_TRUE(m_aufrufe->empty());
}

TEST_F(EtikettenDialoge, TestPrintOfTheFormatDialogShowsAPreviewWithFrames)
{
    // Loads the format directly, without the print dialog. The Testdruck click then previews
    // synchronously.
    ASSERT_TRUE(EtikettLaden(m_dir.filePath(QStringLiteral("Muster.etk"))));
    Tfo_etikettendef dialog;
    dialog.TestdruckButton->click();
    ASSERT_EQ(m_aufrufe->size(), 1u);
    EXPECT_EQ((*m_aufrufe)[0].art, QStringLiteral("open"));
    EXPECT_TRUE(Etikettenbogen().MitRahmen);
}

// Both ways to a label sheet write it into the PDF folder of the settings.
TEST_F(EtikettenDialoge, LabelSheetsGoIntoTheConfiguredPdfFolder)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("pdf")));
    // The configured folder must exist, because it is created here rather than by the code under
    // test.
    Einstellungen().SetText(QStringLiteral("PDFPfad"), m_dir.filePath(QStringLiteral("pdf")));
    ASSERT_TRUE(EtikettLaden(m_dir.filePath(QStringLiteral("Muster.etk"))));
    Tfo_etikettendef dialog;
    const struct {
        const char* weg;
        std::function<void()> drucken;
    } faelle[] = {
        {"Vorschau",
         [] {
             ModalSkript skript({[](QWidget* d) { klicken(d, QStringLiteral("Vorschau")); }});
             EtikettendruckZeigen();
         }},
        {"Testdruck", [&dialog] { dialog.TestdruckButton->click(); }},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.weg);
        m_aufrufe->clear();
        // Removed before each case so the existence check proves this case wrote the file.
        QFile::remove(m_dir.filePath(QStringLiteral("pdf/Dach_Etiketten.PDF")));
        f.drucken();
        ASSERT_EQ(m_aufrufe->size(), 1u);
        EXPECT_EQ((*m_aufrufe)[0].datei, m_dir.filePath(QStringLiteral("pdf/Dach_Etiketten.PDF")));
        EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("pdf/Dach_Etiketten.PDF"))));
        // The home folder, the default location, must stay untouched when a PDF folder is set.
        EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("Dach_Etiketten.PDF"))));
    }
    // Neither way may show a message.
    EXPECT_EQ(m_scripted->requests().size(), 0);
}

// A label file past the size bound is refused before it is read: the
// message says so and nothing is printed with the format of before.
TEST_F(EtikettenDialoge, ALabelFileTooLargeIsRefusedAndNothingPrinted)
{
    QFile gross(m_dir.filePath(QStringLiteral("Gross.etk")));
    ASSERT_TRUE(gross.open(QIODevice::WriteOnly));
    // Extends the file with zero bytes to one byte past EtikettMaxBytes, the smallest size that
    // must be refused.
    ASSERT_TRUE(gross.resize(EtikettMaxBytes + 1));
    gross.close();
    Einstellungen().EtikettDatei = QStringLiteral("Gross.etk");
    ModalSkript skript({[](QWidget* d) { klicken(d, QStringLiteral("Vorschau")); }});
    EtikettendruckZeigen();
    EXPECT_TRUE(skript.fertig());
    // No preview is opened with whatever format was loaded before.
    EXPECT_TRUE(m_aufrufe->empty());
    QStringList texte;
    for (const platform::DialogRequest& r : m_scripted->requests())
        texte << r.text;
    // On failure, all messages shown are printed so the actual text can be seen.
    EXPECT_TRUE(texte.contains(QStringLiteral("Etikett Gross.etk kann nicht gelesen werden.\r\n"
                                              "Die Datei ist größer als 32 MB.")))
        << texte.join(u'|').toStdString();
}
