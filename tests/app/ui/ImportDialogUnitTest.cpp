/*
 * Drives the import dialog TImportForm through its Zeigen hook, which receives the form while it
 * is shown. The hook reads and sets the controls found by object name, queues answers on the
 * scripted interaction service and returns the button code that ImportDialogAusfuehren then acts
 * on. The fixture installs that service and points the home folder and the kept import path at a
 * temporary folder. It also writes a three-sheet workbook there, so file choice, sheet filtering,
 * typed paths and the material picker can be checked against the TImportData that comes back and
 * the settings left behind. TearDown restores the previous service and empties both settings
 * again.
 */
#include "app/ui/ImportDialogUnit.h"

#include "Allgemeines/ui/ButtonEdit.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "platform/Interaction.h"
#include "support/QtPrinters.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <xlsxwriter.h>

#include <gtest/gtest.h>

#include <memory>

using namespace platform;

namespace {

// The dialog's controls by their names.
struct Steuer {
    // Looks up each control by its object name, so a renamed control shows up here as a null
    // pointer and a failed check before a test uses it.
    explicit Steuer(TImportForm& f)
        : ImportDateiDialog(f.findChild<TButtonEdit*>(QStringLiteral("ImportDateiDialog"))),
          ImportTypLabel(f.findChild<QLabel*>(QStringLiteral("ImportTypLabel"))),
          ImportAnzahl(f.findChild<QSpinBox*>(QStringLiteral("ImportAnzahl"))),
          AuftragHinzufuegen(f.findChild<QRadioButton*>(QStringLiteral("AuftragHinzufuegen"))),
          NeuerAuftrag(f.findChild<QRadioButton*>(QStringLiteral("NeuerAuftrag"))),
          ExcelSheetFilter(f.findChild<QLineEdit*>(QStringLiteral("ExcelSheetFilter"))),
          ExcelMaterial(f.findChild<TMaterialComboBox*>(QStringLiteral("ExcelMaterial")))
    {
        // One combined check covers all seven lookups; its message does not say which name was not
        // found.
        EXPECT_TRUE(ImportDateiDialog && ImportTypLabel && ImportAnzahl && AuftragHinzufuegen && NeuerAuftrag
                    && ExcelSheetFilter && ExcelMaterial);
    }
    // The file edit with its browse button; its text shows the chosen file's name plus any sheet
    // suffix, without the folder.
    TButtonEdit* ImportDateiDialog;
    QLabel* ImportTypLabel;
    QSpinBox* ImportAnzahl;
    QRadioButton* AuftragHinzufuegen;
    QRadioButton* NeuerAuftrag;
    // Sheet filter typed before a file is chosen; the settings keep it only when the dialog ends
    // with OK.
    QLineEdit* ExcelSheetFilter;
    // Material combo box whose pop-up runs the form's MaterialAuswaehlen hook instead of a list.
    TMaterialComboBox* ExcelMaterial;
};

class ImportDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The home folder is kept with a trailing separator, since paths are built by appending
        // names to it.
        Globals().HomeVerzeichnis = dir.path() + QLatin1Char('/');
        auto service = std::make_unique<ScriptedInteraction>();
        ui = service.get();
        // setInteraction hands back the service installed before, which TearDown puts back; ui
        // stays valid only while the scripted service is installed.
        vorher = setInteraction(std::move(service));
        // Cleared so that no filter kept by an earlier test reaches the dialog.
        Einstellungen().SetText(QStringLiteral("ExcelSheetFilter"), QString());
        // The kept import path: names typed without a folder land in this folder, as
        // SheetFilterWithNumberAndTypedNames checks.
        Einstellungen().SetText(QStringLiteral("ImportPfad"), dir.path());
        mappe = dir.filePath(QStringLiteral("Liste.xlsx"));
        // The workbook is written with libxlsxwriter; encodeName gives the path in the file
        // system's 8-bit encoding that its C interface takes.
        lxw_workbook* wb = workbook_new(QFile::encodeName(mappe).constData());
        // Sheets get indices 0, 1 and 2, and the middle one does not begin with "Daten", so a
        // filter of that word leaves out index 1. Each sheet gets one number in cell A1, so none
        // is empty.
        for (const char* name : {"Daten A", "Deckblatt", "Daten B"})
            worksheet_write_number(workbook_add_worksheet(wb, name), 0, 0, 1, nullptr);
        // workbook_close writes the file to disk; without LXW_NO_ERROR there is no workbook for
        // the tests.
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    void TearDown() override
    {
        // The returned scripted service is not kept and goes away here, so ui must not be used
        // after this line.
        setInteraction(std::move(vorher));
        Einstellungen().SetText(QStringLiteral("ExcelSheetFilter"), QString());
        Einstellungen().SetText(QStringLiteral("ImportPfad"), QString());
        ResetGlobals();
    }
    // Queues the answer to the next file dialog: OK, the chosen path, and the filter index, which
    // the dialog takes as the import type chosen in the file-type list.
    void dateiAntwort(const QString& datei, int filter)
    {
        DialogResult r;
        r.button = mrOk;
        r.value = datei;
        r.filterIndex = filter;
        ui->push(r);
    }

    QTemporaryDir dir;
    ScriptedInteraction* ui = nullptr;
    std::unique_ptr<Interaction> vorher;
    QString mappe;
};

TEST_F(ImportDialog, ChosenFileSheetsAndOptionsComeBack)
{
    TImportForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Auftrag Importieren"));
    TImportData data;
    // A BVN file as the current import, so the dialog opens with that type and that name.
    data.Datei = dir.filePath(QStringLiteral("alt.BVN"));
    data.Typ = itBVN3;
    data.Anzahl = 1;
    form.Zeigen = [&](TImportForm& f) {
        const Steuer c(f);
        // The edit shows the file's name only; the label names the type.
        EXPECT_EQ(c.ImportDateiDialog->text(), QStringLiteral("alt.BVN"));
        EXPECT_EQ(c.ImportTypLabel->text(), QStringLiteral("Datei von BVN 3 importieren"));
        EXPECT_TRUE(c.NeuerAuftrag->isChecked());
        // Typed before the file is chosen, so the sheet list offered below is filtered by it.
        c.ExcelSheetFilter->setText(QStringLiteral("daten"));
        dateiAntwort(mappe, itExcel);
        DialogResult blaetter;
        blaetter.button = mrOk;
        // Both offered sheets stay ticked, so both of their indices end up in the name.
        blaetter.checked = {true, true};
        ui->push(blaetter);
        // Runs the file dialog and then, for a workbook, the sheet check list; each consumes one
        // queued answer, in that order.
        f.DateiWaehlen();
        const QList<DialogRequest>& r = ui->requests();
        EXPECT_EQ(r.size(), 2);
        if (r.size() == 2) {
            EXPECT_EQ(r[0].kind, DialogKind::OpenFile);
            EXPECT_EQ(r[0].caption, QStringLiteral("Datei importieren"));
            // The file dialog opens on the current type's filter entry and on the current file's
            // path.
            EXPECT_EQ(r[0].filterIndex, itBVN3);
            EXPECT_EQ(r[0].filter, ImportFilter());
            EXPECT_EQ(r[0].value, data.Datei);
            EXPECT_EQ(r[1].kind, DialogKind::CheckList);
            EXPECT_EQ(r[1].caption, QStringLiteral("Zeichenblatt auswählen"));
            // Only the sheets whose names begin with the filter, ignoring case.
            EXPECT_EQ(r[1].items, (QStringList{QStringLiteral("#0.Daten A"), QStringLiteral("#2.Daten B")}));
        }
        // Each chosen sheet index is appended as "#n": sheets 0 and 2 give "Liste.xlsx#0#2".
        EXPECT_EQ(c.ImportDateiDialog->text(), QStringLiteral("Liste.xlsx#0#2"));
        EXPECT_EQ(c.ImportTypLabel->text(), QStringLiteral("Datei von Excel-Dateien importieren"));
        c.ImportAnzahl->setValue(12);
        c.AuftragHinzufuegen->setChecked(true);
        // OK makes ImportDialogAusfuehren copy the controls into data.
        return int(mrOk);
    };
    ASSERT_TRUE(form.ImportDialogAusfuehren(data));
    EXPECT_EQ(data.Datei, mappe + QStringLiteral("#0#2"));
    EXPECT_EQ(data.Typ, itExcel);
    EXPECT_EQ(data.Anzahl, 12);
    EXPECT_TRUE(data.Hinzufuegen);
    // The filter typed in the dialog is stored in the settings because the dialog ended with OK.
    EXPECT_EQ(Einstellungen().ExcelSheetFilter(), QStringLiteral("daten"));
}

TEST_F(ImportDialog, CancelChangesNothing)
{
    TImportForm form;
    TImportData data;
    data.Datei = QStringLiteral("x.csv");
    data.Typ = itExcel;
    form.Zeigen = [&](TImportForm& f) {
        Steuer(f).ExcelSheetFilter->setText(QStringLiteral("#1"));
        Steuer(f).ImportAnzahl->setValue(3);
        return int(mrCancel);
    };
    EXPECT_FALSE(form.ImportDialogAusfuehren(data));
    EXPECT_EQ(data.Datei, QStringLiteral("x.csv"));
    // Anzahl was never set, so 1 is the default of TImportData; the 3 set in the dialog is
    // discarded with Cancel.
    EXPECT_EQ(data.Anzahl, 1);
    EXPECT_EQ(Einstellungen().ExcelSheetFilter(), QString());
}

TEST_F(ImportDialog, SheetFilterWithNumberAndTypedNames)
{
    TImportForm form;
    TImportData data;
    // Type 0 names no import type, so the label reads plainly.
    data.Typ = 0;
    form.Zeigen = [&](TImportForm& f) {
        const Steuer c(f);
        EXPECT_EQ(c.ImportTypLabel->text(), QStringLiteral("Datei importieren"));
        // A filter of the form "#n" names sheet n directly. No check list is shown, which is why
        // only one request is recorded at the end.
        c.ExcelSheetFilter->setText(QStringLiteral("#1"));
        // itSEMA is answered although the file is a workbook; the type that comes back is the
        // filter index chosen, not what the file holds.
        dateiAntwort(mappe, itSEMA);
        f.DateiWaehlen();
        EXPECT_EQ(f.Datei(), mappe + QStringLiteral("#1"));
        // Typing names a file in the kept path's folder; emptying gives "*.*".
        c.ImportDateiDialog->setText(QStringLiteral("andere.WEB"));
        // Emitted by hand, as typing would: the dialog rebuilds its path on textEdited.
        Q_EMIT c.ImportDateiDialog->textEdited(QStringLiteral("andere.WEB"));
        EXPECT_EQ(f.Datei(), dir.filePath(QStringLiteral("andere.WEB")));
        Q_EMIT c.ImportDateiDialog->textEdited(QString());
        EXPECT_EQ(f.Datei(), dir.filePath(QStringLiteral("*.*")));
        Q_EMIT c.ImportDateiDialog->textEdited(QStringLiteral("b.web"));
        return int(mrOk);
    };
    ASSERT_TRUE(form.ImportDialogAusfuehren(data));
    // The last typed name wins, again placed in the kept folder.
    EXPECT_EQ(data.Datei, dir.filePath(QStringLiteral("b.web")));
    EXPECT_EQ(data.Typ, itSEMA);
    EXPECT_EQ(ui->requests().size(), 1);
}

// Typing a path into "Import-Datei" joined the previous folder with the
// whole text on every key ("/////auftraege//auftraege/..."); what is typed
// stays as typed: a path as it is, a name in the folder of the file shown.
TEST_F(ImportDialog, ATypedPathStaysAsTyped)
{
    TImportForm form;
    TImportData data;
    data.Datei = dir.filePath(QStringLiteral("alt.csv"));
    data.Typ = itExcel;
    struct Fall {
        const char* getippt;
        QString datei;
    };
    // An absolute path is kept whole; a relative path or a bare name is placed under the folder of
    // the file shown, which is alt.csv's folder.
    const Fall faelle[] = {
        {"/auftraege/kunde.csv", QStringLiteral("/auftraege/kunde.csv")},
        {"unter/neu.csv", dir.filePath(QStringLiteral("unter/neu.csv"))},
        {"b.web", dir.filePath(QStringLiteral("b.web"))},
    };
    // The same form runs once per case; each run works on a fresh copy of data, so earlier cases
    // leave no trace.
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.getippt);
        form.Zeigen = [&](TImportForm& dialog) {
            const Steuer c(dialog);
            c.ImportDateiDialog->setFocus();
            // Everything is selected so the typed keys replace the shown name instead of being
            // added to it.
            c.ImportDateiDialog->selectAll();
            // keyClicks sends one key at a time, so the dialog's handler runs after every
            // character; the final path results from many partial edits.
            QTest::keyClicks(c.ImportDateiDialog, QString::fromUtf8(f.getippt));
            EXPECT_EQ(c.ImportDateiDialog->text(), QString::fromUtf8(f.getippt));
            EXPECT_EQ(dialog.Datei(), f.datei);
            return int(mrOk);
        };
        TImportData d = data;
        ASSERT_TRUE(form.ImportDialogAusfuehren(d));
        EXPECT_EQ(d.Datei, f.datei);
    }
}

TEST_F(ImportDialog, MaterialDropDownRunsThePicker)
{
    TImportForm form;
    QString gefragt;
    // Receives the edit text as the search term and overwrites it with the choice; returning true
    // accepts it.
    form.MaterialAuswaehlen = [&](QString& s) {
        gefragt = s;
        s = QStringLiteral("KVH1224");
        return true;
    };
    Steuer(form).ExcelMaterial->setEditText(QStringLiteral("KVH"));
    // Opening the pop-up runs the picker and writes its result back as the combo's text.
    Steuer(form).ExcelMaterial->showPopup();
    EXPECT_EQ(gefragt, QStringLiteral("KVH"));
    EXPECT_EQ(Steuer(form).ExcelMaterial->currentText(), QStringLiteral("KVH1224"));
}

} // namespace
