/*
 * Tests the label definition dialog, which shows the global label format Etikettenformat() and
 * writes each edit into it at once. The fixture makes a temporary folder both the current and the
 * home folder, writes Muster.etk there from kDatei and names it in the format. It also installs a
 * scripted interaction that answers prompts and records requests, replaces the printer list and
 * shows the dialog, which loads the named file. Tests then check what is shown, how edits and
 * rules change the live format, how the paper size is swapped between stored and shown order, and
 * when closing, saving and "save as" ask or write files; TearDown undoes the setup.
 */
#include "documents/ui/etikettendef.h"

#include "app/Globals.h"
#include "documents/EtikettFormat.h"
#include "documents/ui/EtikettBearbeitenUnit.h"
#include "documents/ui/RTF_Editor.h"
#include "platform/Interaction.h"
#include "platform/Registry.h"
#include "report/RpReport.h"
#include "tests/support/TestUtil.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A saved label format: a pipe-separated line, a font line and the RTF text, each ended by \r\n.
// ShowsTheFormatLoadedAgain expects 3, 8, 70, 36 and 5 as across, down, width, height and top
// margin, paper "297 x 210" and printer "Drucker 2".
const QByteArray kDatei = "3|8|70|36|0|5|0|1|1|Drucker 2|297 x 210|||0|1|J|N|\r\nArial|10|1\r\n{\\rtf1 Text}\r\n";

class EtikettDialog : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The tests change the process's current folder; the old one is put back in TearDown.
        m_altesVerzeichnis = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        auto scripted = std::make_unique<platform::ScriptedInteraction>();
        m_scripted = scripted.get();
        m_alt = platform::setInteraction(std::move(scripted));
        Globals().HomeVerzeichnis = m_dir.path() + QLatin1Char('/');
        // Reset before naming the file, so the dialog's values come only from Muster.etk.
        Etikettenformat() = TEtikettFormat();
        ASSERT_TRUE(testutil::writeBytes(m_dir.filePath(QStringLiteral("Muster.etk")), kDatei));
        Etikettenformat().EtikettName = QStringLiteral("Muster.etk");
        m_dialog = std::make_unique<Tfo_etikettendef>();
        // Set before show, so the printer box offers these two names.
        m_dialog->Druckerliste = [] { return QStringList{QStringLiteral("Drucker 1"), QStringLiteral("Drucker 2")}; };
        m_dialog->show();
    }
    void TearDown() override
    {
        // The dialog goes first, while the format and interaction it uses are still in place.
        m_dialog.reset();
        Etikettenformat() = TEtikettFormat();
        platform::setInteraction(std::move(m_alt));
        ResetGlobals();
        QDir::setCurrent(m_altesVerzeichnis);
    }
    // Closes through OK, answering the save question with the caption.
    void schliessen(int Knopf)
    {
        // The answer index is the button chosen: 0 "Speichern", 1 "Nicht Speichern", the order of
        // the question's items in ClosingAsksWhetherToSave.
        platform::DialogResult antwort;
        antwort.index = Knopf;
        m_scripted->push(antwort);
        m_dialog->OKButton->click();
    }

    QTemporaryDir m_dir;
    QString m_altesVerzeichnis;
    platform::ScriptedInteraction* m_scripted = nullptr;
    std::unique_ptr<platform::Interaction> m_alt;
    std::unique_ptr<Tfo_etikettendef> m_dialog;
};

} // namespace

TEST_F(EtikettDialog, ShowsTheFormatLoadedAgain)
{
    Tfo_etikettendef& d = *m_dialog;
    EXPECT_EQ(d.EtikettName->text(), QStringLiteral("Muster.etk"));
    EXPECT_EQ(d.ET_horizontal->text(), QStringLiteral("3"));
    EXPECT_EQ(d.ET_vertikal->text(), QStringLiteral("8"));
    EXPECT_EQ(d.ET_Breite->text(), QStringLiteral("70"));
    EXPECT_EQ(d.ET_Hoehe->text(), QStringLiteral("36"));
    EXPECT_EQ(d.ET_obererRand->text(), QStringLiteral("5"));
    // "L x B" stored, width x height of the sheet shown.
    EXPECT_EQ(d.Papiergroesse->text(), QStringLiteral("210 x 297"));
    EXPECT_TRUE(d.ET_anzahl[0]->isChecked());
    EXPECT_TRUE(d.Etiketten_sortierung[1]->isChecked());
    EXPECT_TRUE(d.Restetiketten->isChecked());
    EXPECT_FALSE(d.NurRestetiketten->isChecked());
    EXPECT_TRUE(d.Sortierung_RestID->isChecked());
    EXPECT_FALSE(d.Sortierung_Schnittplan->isChecked());
    EXPECT_FALSE(d.MitFestpreisTeilen->isChecked());
    EXPECT_EQ(d.Etikettendrucker->currentText(), QStringLiteral("Drucker 2"));
    // The two listed printers plus one further entry.
    EXPECT_EQ(d.Etikettendrucker->count(), 3);
    EXPECT_EQ(d.EtikettenDruckrichtung->currentIndex(), 1);
    // The loaded text keeps the \r\n that ended it in the file.
    EXPECT_EQ(Etikettenformat().Etiketten_text, QByteArray("{\\rtf1 Text}\r\n"));
}

// The box lists the printers the print checks names against, after an
// entry for the default printer, which stores an empty name.
TEST_F(EtikettDialog, PrinterChoiceFromTheSystemListWithTheDefaultPrinter)
{
    // A printer source with two printers; the scope guard sets an empty source again however the
    // test ends.
    SetDruckerQuelle([] {
        return std::vector<TRpDrucker>{{QStringLiteral("Buero"), QString(), QStringLiteral("ipp://buero"), true},
                                       {QStringLiteral("Halle"), QString(), QStringLiteral("socket://halle"), false}};
    });
    const auto zurueck = qScopeGuard([] { SetDruckerQuelle({}); });
    // A new dialog, built after the source is set and without the fixture's Druckerliste, so it
    // lists the source's names.
    m_dialog = std::make_unique<Tfo_etikettendef>();
    m_dialog->show();
    QComboBox* box = m_dialog->Etikettendrucker;
    QStringList eintraege;
    for (int i = 0; i < box->count(); ++i)
        eintraege << box->itemText(i);
    EXPECT_EQ(eintraege, (QStringList{QStringLiteral("(Standarddrucker)"), QStringLiteral("Buero"), QStringLiteral("Halle")}));

    // A printer chosen from the list passes the print's check.
    box->setCurrentIndex(2);
    // Choosing a printer writes its name into the live format at once.
    EXPECT_EQ(Etikettenformat().Etikettendrucker, QStringLiteral("Halle"));
    // Registers "true %1 %2" as PDF print command; true ignores its arguments and succeeds, so the
    // print below runs without a real printer.
    ASSERT_TRUE(platform::writeRegistryValue(platform::RegistryRoot::CurrentUser, QStringLiteral("Software\\Mirova"),
                                             QStringLiteral(".pdf.printto"),
                                             {platform::RegistryValue::Type::String, QStringLiteral("true %1 %2"), 0, {}}));
    const QString pdf = m_dir.filePath(QStringLiteral("etiketten.pdf"));
    ASSERT_TRUE(testutil::writeBytes(pdf, "%PDF-1.4\n"));
    EXPECT_TRUE(PDFDateiDrucken(pdf, Etikettenformat().Etikettendrucker));
    // No message: the chosen name passed the check against the source's list.
    EXPECT_TRUE(m_scripted->requests().isEmpty());

    // Back to the default printer: the list's first entry, or an empty box.
    box->setCurrentIndex(0);
    EXPECT_EQ(Etikettenformat().Etikettendrucker, QString());
    box->setCurrentIndex(1);
    // Clearing the editable text stores an empty name as well.
    box->setEditText(QString());
    EXPECT_EQ(Etikettenformat().Etikettendrucker, QString());
    // Showing an empty name again selects the default entry and keeps the name empty.
    m_dialog->FormatAnzeigen();
    EXPECT_EQ(box->currentText(), QStringLiteral("(Standarddrucker)"));
    EXPECT_EQ(Etikettenformat().Etikettendrucker, QString());
}

// The stored "L x B" (length down the sheet, then width) against width x
// height as shown; the exchange is its own inverse.
TEST(Papiergroesse, ShownAsWidthByHeight)
{
    // The numbers swap around their separator, which keeps its form and any padding: "100X50,5"
    // becomes "50,5X100". Text that is not exactly two parts, as "", "A4", "297 x" or "1 x 2 x 3",
    // comes back unchanged.
    const struct {
        const char* gespeichert;
        const char* angezeigt;
    } faelle[] = {
        {"297 x 210", "210 x 297"}, {"100X50,5", "50,5X100"}, {" 297x210 ", " 210x297 "}, {"210 x 297", "297 x 210"},
        {"", ""},                   {"A4", "A4"},             {"297 x", "297 x"},         {"1 x 2 x 3", "1 x 2 x 3"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.gespeichert);
        const QString gespeichert = QString::fromLatin1(f.gespeichert);
        EXPECT_EQ(PapiergroesseSeitenTauschen(gespeichert), QString::fromLatin1(f.angezeigt));
        EXPECT_EQ(PapiergroesseSeitenTauschen(PapiergroesseSeitenTauschen(gespeichert)), gespeichert);
    }
}

// The paper size typed as width x height is stored as "L x B"; editing
// another field leaves the stored text as it was.
TEST_F(EtikettDialog, PaperSizeTypedAsWidthByHeight)
{
    Tfo_etikettendef& d = *m_dialog;
    // Editing another field writes the format without touching the stored paper text.
    d.ET_Breite->setText(QStringLiteral("52"));
    EXPECT_EQ(Etikettenformat().Papiergroesse, QStringLiteral("297 x 210"));
    d.Papiergroesse->clear();
    // Typed as width by height, stored swapped.
    QTest::keyClicks(d.Papiergroesse, QStringLiteral("105 x 148"));
    EXPECT_EQ(Etikettenformat().Papiergroesse, QStringLiteral("148 x 105"));
    QString name = Etikettenformat().EtikettName;
    // The written file holds the stored order between pipes.
    ASSERT_TRUE(EtikettSpeichern(name, false));
    EXPECT_TRUE(testutil::readBytes(m_dir.filePath(QStringLiteral("Muster.etk"))).contains("|148 x 105|"));
}

// The third sorting item is a single blank: not offered, but a format that
// holds it keeps it.
TEST_F(EtikettDialog, BlankSortingItemIsHiddenAndKept)
{
    Tfo_etikettendef& d = *m_dialog;
    // Hidden in the dialog, so only a loaded format can hold it.
    EXPECT_FALSE(d.Etiketten_sortierung[2]->isVisibleTo(&d));
    Etikettenformat().Etiketten_sortierung = 2;
    // Showing format 2 checks neither visible sorting button.
    d.FormatAnzeigen();
    EXPECT_FALSE(d.Etiketten_sortierung[0]->isChecked());
    EXPECT_FALSE(d.Etiketten_sortierung[1]->isChecked());
    // An unrelated edit writes the format with the hidden choice still 2.
    d.ET_Breite->setText(QStringLiteral("52"));
    EXPECT_EQ(Etikettenformat().Etiketten_sortierung, 2);
}

TEST_F(EtikettDialog, EditsGoIntoTheLiveFormatAndFollowTheRules)
{
    Tfo_etikettendef& d = *m_dialog;
    d.ET_Breite->clear();
    // The text goes into the format as typed, decimal comma included.
    QTest::keyClicks(d.ET_Breite, QStringLiteral("48,5"));
    EXPECT_EQ(Etikettenformat().ET_Breite, QStringLiteral("48,5"));
    d.ET_horizontal->clear();
    // Only two characters reach the field, so "123" becomes "12".
    QTest::keyClicks(d.ET_horizontal, QStringLiteral("123"));
    EXPECT_EQ(Etikettenformat().ET_horizontal, QStringLiteral("12"));
    // The two sorting choices exclude each other: picking the cut plan clears the rest-ID order.
    d.Sortierung_Schnittplan->click();
    EXPECT_FALSE(Etikettenformat().Sortierung_RestID);
    d.EtikettenDruckrichtung->setCurrentIndex(0);
    EXPECT_EQ(Etikettenformat().EtikettenDruckrichtung, 0);

    // Choosing the second count forces sorting 0 and checks its button.
    d.ET_anzahl[1]->click();
    EXPECT_EQ(Etikettenformat().ET_anzahl, 1);
    EXPECT_EQ(Etikettenformat().Etiketten_sortierung, 0);
    EXPECT_TRUE(d.Etiketten_sortierung[0]->isChecked());

    // Labels for rests only turn rest labels on and set the second sorting and the first count, in
    // the dialog and in the format.
    d.NurRestetiketten->click();
    EXPECT_TRUE(d.Restetiketten->isChecked());
    EXPECT_TRUE(d.Etiketten_sortierung[1]->isChecked());
    EXPECT_TRUE(d.ET_anzahl[0]->isChecked());
    EXPECT_TRUE(Etikettenformat().NurRestetiketten);
    EXPECT_TRUE(Etikettenformat().Restetiketten);
    EXPECT_EQ(Etikettenformat().ET_anzahl, 0);

    // Finishing the height edit sizes the text panel to 1500 by 140 for a height of 36.
    d.ET_Hoehe->setText(QStringLiteral("36"));
    Q_EMIT d.ET_Hoehe->editingFinished();
    EXPECT_EQ(d.Etiketten_text->size(), QSize(1500, 140));

    double breite = -1, hoehe = -1;
    // Replaces the label text editor: records the size it is given and returns new RTF with true.
    d.TextBearbeiten = [&](QByteArray& Rtf, double B, double H) {
        breite = B;
        hoehe = H;
        Rtf = "{\\rtf1 neu}";
        return true;
    };
    d.TextBearbeitenButton->click();
    // The width arrives as a number, 48,5 typed giving 48.5; the height is the loaded 36.
    EXPECT_EQ(breite, 48.5);
    EXPECT_EQ(hoehe, 36.0);
    // The returned RTF goes into the format and is shown as plain text.
    EXPECT_EQ(Etikettenformat().Etiketten_text, QByteArray("{\\rtf1 neu}"));
    EXPECT_EQ(d.Etiketten_text->toPlainText(), QStringLiteral("neu"));
}

TEST_F(EtikettDialog, TextIsEditedInTheLabelTextEditor)
{
    Tfo_etikettendef& d = *m_dialog;
    d.ET_Breite->setText(QStringLiteral("50"));
    d.ET_Hoehe->setText(QStringLiteral("30"));
    bool gesehen = false;
    // Without a replacement the label text form opens modally; this zero timer fires inside its
    // loop, types "Neu " at the start and closes it.
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<TEtikettenTextForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        gesehen = true;
        QTextEdit* text = form->Editor()->Text();
        text->moveCursor(QTextCursor::Start);
        text->insertPlainText(QStringLiteral("Neu "));
        // Closing the window still hands the edited text back.
        form->close();
    });
    d.TextBearbeitenButton->click();
    EXPECT_TRUE(gesehen);
    EXPECT_EQ(d.Etiketten_text->toPlainText(), QStringLiteral("Neu Text"));
    EXPECT_TRUE(Etikettenformat().Etiketten_text.contains("Neu Text")) << Etikettenformat().Etiketten_text.toStdString();
}

TEST_F(EtikettDialog, ChangeInTheOutsideWordProcessor)
{
    Tfo_etikettendef& d = *m_dialog;
    // With no command, editing outside shows one message and leaves the text as loaded.
    d.RtfEditorBefehl = [] { return QString(); };
    d.EtikettAendern();
    ASSERT_EQ(m_scripted->requests().size(), 1);
    EXPECT_TRUE(m_scripted->requests()[0].text.startsWith(QStringLiteral("Es ist kein Programm zum Bearbeiten")));
    EXPECT_EQ(Etikettenformat().Etiketten_text, QByteArray("{\\rtf1 Text}\r\n"));

    const QString skript = m_dir.filePath(QStringLiteral("textverarbeitung.sh"));
    // The script changes "Text" to "Anders" in the file it gets as $1; the dialog reads the file
    // back into panel and format.
    ASSERT_TRUE(testutil::writeBytes(skript, "#!/bin/sh\nsed -i 's/Text/Anders/' \"$1\"\n"));
    QFile::setPermissions(skript, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    d.RtfEditorBefehl = [&] { return QLatin1Char('"') + skript + QLatin1Char('"'); };
    d.EtikettAendern();
    EXPECT_EQ(d.Etiketten_text->toPlainText(), QStringLiteral("Anders"));
    EXPECT_TRUE(Etikettenformat().Etiketten_text.contains("Anders"));
}

TEST_F(EtikettDialog, TextPanelShowsTheLabelTextAndInsertsFields)
{
    Tfo_etikettendef& d = *m_dialog;
    EXPECT_EQ(d.Etiketten_text->toPlainText(), QStringLiteral("Text"));
    EXPECT_EQ(d.Etiketten_text->width(), 1500);
    d.Etiketten_text->moveCursor(QTextCursor::End);
    d.Feld_einf()->setEditText(QStringLiteral(" <E> laufende Nummer"));
    // Inserts the entry through its first '>': " <E> laufende Nummer" adds " <E>", leading blank
    // included, and writes it to the format.
    d.FeldEinfuegen();
    EXPECT_EQ(d.Etiketten_text->toPlainText(), QStringLiteral("Text <E>"));
    EXPECT_TRUE(Etikettenformat().Etiketten_text.contains("Text <E>")) << Etikettenformat().Etiketten_text.toStdString();
    d.Feld_einf()->setEditText(QStringLiteral("ohne"));
    // An entry without '>' goes in whole.
    d.FeldEinfuegen();
    EXPECT_EQ(d.Etiketten_text->toPlainText(), QStringLiteral("Text <E>ohne"));
}

TEST_F(EtikettDialog, ClosingAsksWhetherToSave)
{
    // A change, so OK asks whether to save.
    m_dialog->ET_vertikal->setText(QStringLiteral("9"));
    schliessen(1); // "Nicht Speichern"
    // Not saving leaves the file's bytes as written in SetUp.
    EXPECT_EQ(testutil::readBytes(m_dir.filePath(QStringLiteral("Muster.etk"))), kDatei);
    ASSERT_EQ(m_scripted->requests().size(), 1);
    const platform::DialogRequest frage = m_scripted->requests().first();
    EXPECT_EQ(frage.text, QStringLiteral("Soll das Etikett gespeichert werden?"));
    EXPECT_EQ(frage.items, (QStringList{QStringLiteral("Speichern"), QStringLiteral("Nicht Speichern")}));

    m_dialog->show();
    EXPECT_EQ(m_dialog->ET_vertikal->text(), QStringLiteral("8")); // loaded again
    m_dialog->ET_vertikal->setText(QStringLiteral("9"));
    // Saving rewrites the file with only the down count changed from 8 to 9.
    schliessen(0); // "Speichern"
    QByteArray erwartet = kDatei;
    erwartet.replace("3|8|", "3|9|");
    EXPECT_EQ(testutil::readBytes(m_dir.filePath(QStringLiteral("Muster.etk"))), erwartet);
}

TEST_F(EtikettDialog, SaveAsShowsTheNewName)
{
    // The pushed value answers the name prompt; ".etk" is added.
    m_scripted->pushValue(QStringLiteral("Zweit"));
    m_dialog->SpeichernUnterButton->click();
    EXPECT_EQ(m_dialog->EtikettName->text(), QStringLiteral("Zweit.etk"));
    EXPECT_EQ(testutil::readBytes(m_dir.filePath(QStringLiteral("Zweit.etk"))), kDatei);

    m_dialog->SpeichernUnterButton->click(); // cancelled
    EXPECT_EQ(m_dialog->EtikettName->text(), QStringLiteral("Zweit.etk"));
    // The cancelled save wrote nothing: only the two files exist.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("Muster.etk"), QStringLiteral("Zweit.etk")}));
}

// The first "Etiketten bearbeiten" of a home folder without a label
// definition opens the editor without an error about a file.
TEST_F(EtikettDialog, EditingWithoutADefinitionOpensTheEditor)
{
    m_dialog.reset();
    Etikettenformat() = TEtikettFormat();
    // Cleared so only requests from this editing count.
    m_scripted->clear();
    bool gezeigt = false;
    // EtikettBearbeiten shows the dialog modally; the timer fires inside that loop, notes whether
    // the dialog is visible and presses OK.
    QTimer::singleShot(0, [&] {
        gezeigt = fo_etikettendef()->isVisible();
        fo_etikettendef()->OKButton->click();
    });
    // An empty name, as for a home folder without a label definition.
    EtikettBearbeiten(QString());
    EXPECT_TRUE(gezeigt);
    // Nothing was changed: nothing to ask about.
    EXPECT_TRUE(m_scripted->requests().isEmpty());
}

// "OK" asked "Soll das Etikett gespeichert werden?" also when nothing had
// changed, and right after "Speichern unter". It asks about a change since
// the format was shown or saved; a field typed and typed back is none.
TEST_F(EtikettDialog, OkAsksOnlyAboutAChange)
{
    // Types as a user does: focus the field, select all with Ctrl+A, then type, so the text
    // replaces what was there.
    const auto tippen = [this](QLineEdit* feld, const char* text) {
        QApplication::setActiveWindow(m_dialog.get());
        feld->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(text));
    };
    // Counts the save questions among all requests so far.
    const auto fragen = [this] {
        int n = 0;
        for (const platform::DialogRequest& r : m_scripted->requests())
            n += r.text == QStringLiteral("Soll das Etikett gespeichert werden?");
        return n;
    };
    // Unchanged: OK closes without asking.
    QTest::mouseClick(m_dialog->OKButton, Qt::LeftButton);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(fragen(), 0);

    m_dialog->show();
    // Typed 9 and back to 8: no change, so no question.
    tippen(m_dialog->ET_vertikal, "9");
    tippen(m_dialog->ET_vertikal, "8");
    QTest::mouseClick(m_dialog->OKButton, Qt::LeftButton);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(fragen(), 0);

    m_dialog->show();
    tippen(m_dialog->ET_vertikal, "9");
    // "Save as" right after a change; the following OK finds nothing new and asks nothing.
    m_scripted->pushValue(QStringLiteral("Zweit"));
    QTest::mouseClick(m_dialog->SpeichernUnterButton, Qt::LeftButton);
    QTest::mouseClick(m_dialog->OKButton, Qt::LeftButton);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(fragen(), 0);
    QByteArray zweit = kDatei;
    zweit.replace("3|8|", "3|9|");
    // Zweit.etk holds the change, a down count of 9.
    EXPECT_EQ(testutil::readBytes(m_dir.filePath(QStringLiteral("Zweit.etk"))), zweit);

    m_dialog->show();
    // A real change asks once; not saving leaves both files as they were.
    tippen(m_dialog->ET_vertikal, "7");
    schliessen(1); // "Nicht Speichern"
    EXPECT_EQ(fragen(), 1);
    EXPECT_EQ(testutil::readBytes(m_dir.filePath(QStringLiteral("Zweit.etk"))), zweit);
    EXPECT_EQ(testutil::readBytes(m_dir.filePath(QStringLiteral("Muster.etk"))), kDatei);
}

// A new format without a name: "Speichern" on closing writes no ".etk",
// says why and keeps the dialog open with what was typed.
TEST_F(EtikettDialog, ClosingAFormatWithoutANameKeepsTheDialogOpen)
{
    m_dialog->hide();
    // A format without a name and no file left in the folder.
    Etikettenformat().EtikettName.clear();
    ASSERT_TRUE(QFile::remove(m_dir.filePath(QStringLiteral("Muster.etk"))));
    m_dialog->show();
    m_dialog->ET_vertikal->setText(QStringLiteral("9"));
    schliessen(0); // "Speichern"
    // The save cannot happen, so the dialog stays open and no file is written.
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
    // The save question and one message about the missing name.
    ASSERT_EQ(m_scripted->requests().size(), 2);
    EXPECT_TRUE(m_scripted->requests().back().text.startsWith(QStringLiteral("Das Etikett hat keinen Namen")));
    EXPECT_EQ(m_dialog->ET_vertikal->text(), QStringLiteral("9"));
    // Not saving closes the dialog.
    schliessen(1); // "Nicht Speichern"
    EXPECT_FALSE(m_dialog->isVisible());
}
