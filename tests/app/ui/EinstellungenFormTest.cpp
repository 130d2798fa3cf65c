/*
 * Tests the settings dialog TEinstellForm: each test builds a TEinstellungen, opens the form on
 * it, finds controls by object name through w and drives them, then checks the controls, the
 * settings object, the INI file or a database. The fixture points the settings INI into a
 * temporary folder and installs a scripted interaction service that answers questions from queued
 * values and records every request; TearDown puts the previous service back and resets the
 * globals. Some tests show the window and send real key, mouse, focus or help events; others call
 * delegates, hooks and handlers directly.
 */
#include "app/ui/EinstellungenForm.h"

#include "Allgemeines/MyGridModel.h"
#include "Allgemeines/ui/ButtonEdit.h"
#include "Allgemeines/ui/ImageCheckboxUnit.h"
#include "Allgemeines/ui/MyGrid.h"
#include "Allgemeines/ui/TREdit.h"
#include "Allgemeines/DBLookup.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "platform/IniFile.h"
#include "platform/Interaction.h"

#include "support/QtPrinters.h"
#include "support/TestUtil.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QSqlQuery>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QHelpEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QToolTip>
#include <QTemporaryDir>

#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Shared fixture; every test here gets its own temporary INI location and a fresh scripted dialog
// service.
class EinstellFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The settings file name is set to a file inside m_dir, so confirming the dialog writes
        // there and the file is removed with the folder.
        EinstellungenIni() = m_dir.filePath(QStringLiteral("ZORBEL.INI"));
        // setInteraction hands back the service it replaces; it is kept in m_alt so TearDown can
        // reinstall it.
        m_alt = platform::setInteraction(std::make_unique<platform::ScriptedInteraction>());
    }
    void TearDown() override
    {
        platform::setInteraction(std::move(m_alt));
        EinstellungenIni().clear();
        ResetGlobals();
    }
    platform::ScriptedInteraction& dialoge()
    {
        // The cast holds only between SetUp and TearDown, while the ScriptedInteraction installed
        // in SetUp is the active service.
        return static_cast<platform::ScriptedInteraction&>(platform::interaction());
    }
    template <typename T> T* w(TEinstellForm& f, const char* name)
    {
        // Searches the form's whole child tree by object name; EXPECT rather than ASSERT marks the
        // test failed with the name and still returns null to the caller.
        T* widget = f.findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<platform::Interaction> m_alt;
};

TEST_F(EinstellFormTest, ControlsShowAndEditTheSettings)
{
    TEinstellungen e;
    TEinstellForm f(e);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Einstellungen"));
    // Defaults of a fresh TEinstellungen as the form shows them: a percent value with its suffix,
    // a grayed tri-state box, and no quantity mode chosen, so checkedId is -1.
    EXPECT_EQ(w<TRealEdit>(f, "RestAusnutzung")->text(), QStringLiteral("50 %"));
    EXPECT_EQ(w<TImageCheckBox>(f, "Nachbestellen")->State(), TCheckBoxState::cbGrayed);
    EXPECT_EQ(w<QLineEdit>(f, "KopierenTasten")->text(), QStringLiteral(",,"));
    EXPECT_EQ(w<QButtonGroup>(f, "MengenberechnungItems")->checkedId(), -1);
    EXPECT_EQ(w<TMyGrid>(f, "Standardgroessen")->GetCellText(2, 2), QStringLiteral("22,0 mm"));
    EXPECT_EQ(w<TMyGrid>(f, "ExcelGrid")->Rows(), 11);
    EXPECT_FALSE(w<QCheckBox>(f, "KeineArtikelImportierenKunde")->isEnabled());
    QStringList seiten;
    for (int i = 0; i < f.PageControl1->count(); ++i)
        seiten << f.PageControl1->tabText(i);
    EXPECT_EQ(seiten, (QStringList{"Bestand", "Kalkulation", "Pfade", "Excel Import", "Sonstiges", "Eingabe",
                                   "Material-Import", QStringLiteral("Größen")}));

    w<TRealEdit>(f, "MWST")->setText(QStringLiteral("7,0 %"));
    w<TButtonEdit>(f, "PDFPfad")->SetText(QStringLiteral("Ausgabe"));
    w<QPlainTextEdit>(f, "Stammverzeichnisse")->setPlainText(QStringLiteral("eins\nzwei"));
    w<QButtonGroup>(f, "MengenberechnungItems")->button(2)->setChecked(true);
    w<QSlider>(f, "FeldFocus")->setValue(5);
    w<QCheckBox>(f, "KopierenSchnitt")->setChecked(true);
    w<TImageCheckBox>(f, "LagerortAbfragen")->SetState(TCheckBoxState::cbChecked);
    w<TMyGrid>(f, "MakroSchnitt")->SetCellText(1, 1, QStringLiteral("g"));
    w<TMyGrid>(f, "MakroSchnitt")->SetCellText(2, 1, QStringLiteral("Gehrung"));
    // The checks below read e, so InEinstellungen must run first to copy the edited controls back
    // into the settings.
    f.InEinstellungen();

    // The text "7,0 %" is read with a decimal comma and its suffix dropped, giving 7.
    EXPECT_DOUBLE_EQ(e.MWST(), 7);
    EXPECT_EQ(e.PDFPfad(), QStringLiteral("Ausgabe"));
    EXPECT_EQ(e.Stammverzeichnisse(), (QStringList{"eins", "zwei"}));
    EXPECT_EQ(e.Mengenberechnung(), 2);
    EXPECT_EQ(e.FeldFocus(), 5);
    EXPECT_TRUE(e.Checked(QStringLiteral("KopierenSchnitt")));
    EXPECT_TRUE(e.LagerortAbfragen());
    QString text;
    // Column 1 of row 1 holds the macro key and column 2 its text, so looking up "g" yields
    // "Gehrung" through the out parameter.
    ASSERT_TRUE(e.MakroText(QStringLiteral("MakroSchnitt"), QStringLiteral("g"), text));
    EXPECT_EQ(text, QStringLiteral("Gehrung"));
}

// "2.5" pasted into MWST or Festpreis is 2,5, as every other number field
// of the program reads it, not 25.
TEST_F(EinstellFormTest, PastedDecimalPointsAreReadAsInEveryNumberField)
{
    TEinstellungen e;
    TEinstellForm f(e);
    // Shown and activated because the Ctrl+V shortcut and focus only reach widgets of an exposed,
    // active window.
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.activateWindow();
    for (const char* name : {"MWST", "Festpreis"}) {
        SCOPED_TRACE(name);
        TRealEdit* feld = w<TRealEdit>(f, name);
        // The page holding the field is made current, so the field is visible and can take focus.
        for (int i = 0; i < f.PageControl1->count(); ++i)
            if (f.PageControl1->widget(i)->isAncestorOf(feld))
                f.PageControl1->setCurrentIndex(i);
        QGuiApplication::clipboard()->setText(QStringLiteral("2.5"));
        feld->setFocus();
        // Selecting all makes the paste replace the field's default text rather than add to it.
        feld->selectAll();
        QTest::keyClick(feld, Qt::Key_V, Qt::ControlModifier);
        feld->clearFocus();
    }
    f.InEinstellungen();
    EXPECT_DOUBLE_EQ(e.MWST(), 2.5);
    EXPECT_DOUBLE_EQ(e.Festpreis(), 2.5);
}

TEST_F(EinstellFormTest, CuttingCostTypeSetsLabelAndCost)
{
    struct Fall { TCheckBoxState state; const char* label; bool enabled; };
    // Each of the three states of the type box has its own label; only the unchecked state, no
    // costs, disables the cost field.
    const Fall faelle[] = {{TCheckBoxState::cbUnchecked, "Keine Kosten", false},
                           {TCheckBoxState::cbChecked, "Kosten pro Schnitt", true},
                           {TCheckBoxState::cbGrayed, "Kosten pro Std.", true}};
    TEinstellungen e;
    TEinstellForm f(e);
    auto* typ = w<TImageCheckBox>(f, "ZuschnittskostenTyp");
    auto* kosten = w<TRealEdit>(f, "Zuschnittskosten");
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.label);
        // The click handler runs after the user's toggle.
        typ->SetState(fall.state);
        typ->OnClick(typ);
        EXPECT_EQ(f.KostenLabel->text(), QLatin1String(fall.label));
        EXPECT_EQ(kosten->isEnabled(), fall.enabled);
    }
    EXPECT_DOUBLE_EQ(kosten->Value(), 0); // the "Keine" state cleared it
}

TEST_F(EinstellFormTest, FeldFocusMarksItsCopyBoxBold)
{
    TEinstellungen e;
    TEinstellForm f(e);
    const char* boxen[] = {"KopierenMenge", "KopierenLaenge", "KopierenMaterial", "KopierenBemerkung",
                           "KopierenKennung", "KopierenSchnitt", "KopierenFestpreis", "KopierenUebermass"};
    // Slider positions count from 1 over the eight boxes in this order, so position 4 makes only
    // KopierenBemerkung bold; 1 and 8 check both ends.
    for (const int position : {1, 4, 8}) {
        w<QSlider>(f, "FeldFocus")->setValue(position);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(w<QCheckBox>(f, boxen[i])->font().bold(), i + 1 == position) << position << ' ' << boxen[i];
    }
}

TEST_F(EinstellFormTest, ConfirmWritesAndCancelRestoresTheFile)
{
    TEinstellungen e;
    TEinstellForm f(e);
    w<TRealEdit>(f, "AufschlagPRZ")->setText(QStringLiteral("15,0 %"));
    w<TMyGrid>(f, "Materialzuordnung")->SetCellText(1, 1, QStringLiteral("C24"));
    // Accepting returns true and writes the INI; the percentage is stored as shown, "15,0 %", in
    // section Grundwerte.
    EXPECT_TRUE(f.Abschliessen(QDialog::Accepted));
    EXPECT_EQ(platform::IniFile(EinstellungenIni()).readString(QStringLiteral("Grundwerte"), QStringLiteral("AufschlagPRZ")),
              QStringLiteral("15,0 %"));

    w<TRealEdit>(f, "AufschlagPRZ")->setText(QStringLiteral("99,0 %"));
    w<TMyGrid>(f, "Materialzuordnung")->SetCellText(1, 1, QStringLiteral("anders"));
    w<TMyGrid>(f, "Materialzuordnung")->SetRows(3);
    f.PageControl1->setCurrentIndex(3);
    // Rejecting returns false and restores what was last written: the edited field, the changed
    // cell and the row count all go back, and e keeps 15.
    EXPECT_FALSE(f.Abschliessen(QDialog::Rejected));
    EXPECT_EQ(w<TRealEdit>(f, "AufschlagPRZ")->text(), QStringLiteral("15,0 %"));
    EXPECT_EQ(w<TMyGrid>(f, "Materialzuordnung")->GetCellText(1, 1), QStringLiteral("C24"));
    // Eight rows come back though SetRows(3) had cut the grid, so a cancel restores the row count
    // as well as cell texts.
    EXPECT_EQ(w<TMyGrid>(f, "Materialzuordnung")->Rows(), 8);
    EXPECT_DOUBLE_EQ(e.AufschlagPRZ(), 15);
    // Cancelling also turns the dialog back to its first page, though page 3 was selected.
    EXPECT_EQ(f.PageControl1->currentIndex(), 0);
}

TEST_F(EinstellFormTest, InsertingAFreeSettingAsksKeyAndDescription)
{
    TEinstellungen e;
    TEinstellForm f(e);
    TMyGrid* g = w<TMyGrid>(f, "SonstigesGrid");
    // Answers are consumed in order: the first one answers the key question, the second the
    // description.
    dialoge().pushValue(QStringLiteral("Zeitbegrenzung"));
    dialoge().pushValue(QStringLiteral("Sekunden je Material"));
    g->InsertRowAt(1);
    // The inserted display row is mapped to its data row before the cells are read back.
    const int row = g->Model().DataRowOf(1);
    EXPECT_EQ(g->GetCellText(SonstigesSpalte::Key, row), QStringLiteral("Zeitbegrenzung"));
    EXPECT_EQ(g->GetCellText(SonstigesSpalte::Bezeichnung, row), QStringLiteral("Sekunden je Material"));
    ASSERT_EQ(dialoge().requests().size(), 2);
    EXPECT_EQ(dialoge().requests().at(0).caption, QStringLiteral("Key"));
    EXPECT_EQ(dialoge().requests().at(1).text, QStringLiteral("Hinweis:"));

    // Cancelling the second question leaves the new row empty.
    dialoge().clear();
    dialoge().pushValue(QStringLiteral("X"));
    // A key and then Cancel: the description question is cancelled and neither answer ends up in
    // the new row, so a key is never kept alone.
    dialoge().pushButton(platform::mrCancel);
    g->InsertRowAt(1);
    const int leer = g->Model().DataRowOf(1);
    EXPECT_EQ(g->GetCellText(SonstigesSpalte::Key, leer), QString());
    EXPECT_EQ(g->GetCellText(SonstigesSpalte::Bezeichnung, leer), QString());
    // Both inserts added a row: the cancelled question leaves an empty row rather than removing
    // it.
    EXPECT_EQ(g->Rows(), 6);
}

TEST_F(EinstellFormTest, RightClickOnTheDescriptionAsksForANewOne)
{
    TEinstellungen e;
    // Model rows count from 1 and view indexes from 0, so data row 2 is the cell at index(1, 0)
    // that is clicked below.
    e.Grid(QStringLiteral("SonstigesGrid")).SetCellText(SonstigesSpalte::Bezeichnung, 2, QStringLiteral("alt"));
    TEinstellForm f(e);
    TMyGrid* g = w<TMyGrid>(f, "SonstigesGrid");
    f.PageControl1->setCurrentIndex(4);
    // Shown so visualRect gives real positions for the synthetic clicks.
    f.show();
    dialoge().pushValue(QStringLiteral("neu"));
    QTest::mouseClick(g->viewport(), Qt::RightButton, {}, g->visualRect(g->model()->index(1, 0)).center());
    ASSERT_EQ(dialoge().requests().size(), 1);
    EXPECT_EQ(dialoge().requests().first().caption, QStringLiteral("Hinweis"));
    // The question starts with the current description, "alt", filled in as the value to edit.
    EXPECT_EQ(dialoge().requests().first().value, QStringLiteral("alt"));
    EXPECT_EQ(g->GetCellText(SonstigesSpalte::Bezeichnung, 2), QStringLiteral("neu"));

    // The value column and the left button ask nothing.
    QTest::mouseClick(g->viewport(), Qt::RightButton, {}, g->visualRect(g->model()->index(1, 1)).center());
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, 0)).center());
    EXPECT_EQ(dialoge().requests().size(), 1);
    f.hide();
}

TEST_F(EinstellFormTest, ReturnMovesToTheNextControlExceptInTheMemo)
{
    TEinstellungen e;
    TEinstellForm f(e);
    f.show();
    f.activateWindow();
    f.PageControl1->setCurrentIndex(2);
    auto* memo = w<QPlainTextEdit>(f, "Stammverzeichnisse");
    memo->setFocus();
    // In the multi-line memo Return inserts a line break and keeps focus: "a", Return, "b" gives
    // "a\nb".
    QTest::keyClicks(memo, QStringLiteral("a"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("b"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_EQ(f.focusWidget(), memo);

    auto* auftrag = w<TButtonEdit>(f, "Auftragspfad");
    auftrag->setFocus();
    // In a single-line field Return moves focus on like Tab instead of accepting the dialog.
    QTest::keyClick(auftrag, Qt::Key_Return);
    EXPECT_NE(f.focusWidget(), auftrag);
    EXPECT_TRUE(f.isVisible()); // Return does not close the dialog
    f.hide();
}

TEST_F(EinstellFormTest, PasswordCellsAreMasked)
{
    TEinstellungen e;
    TMyGridModel& s = e.Grid(QStringLiteral("SonstigesGrid"));
    // The key "passwort" marks row 1 for masking; row 2, with another key, is the unmasked case
    // for comparison.
    s.SetCellText(SonstigesSpalte::Key, 1, QStringLiteral("passwort"));
    s.SetCellText(SonstigesSpalte::Daten, 1, QStringLiteral("Fichte42"));
    s.SetCellText(SonstigesSpalte::Key, 2, QStringLiteral("IMP-Datei"));
    s.SetCellText(SonstigesSpalte::Daten, 2, QStringLiteral("a.IMP"));
    TEinstellForm f(e);
    TMyGrid* g = w<TMyGrid>(f, "SonstigesGrid");
    auto* delegate = qobject_cast<TSonstigesDelegate*>(g->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // DisplayColOf counts from 1, so one is subtracted to get the Qt view column.
    const int spalteDaten = g->Model().DisplayColOf(SonstigesSpalte::Daten) - 1;
    const QModelIndex passwort = g->model()->index(0, spalteDaten);
    const QModelIndex datei = g->model()->index(1, spalteDaten);
    // Anzeige is the text the delegate shows; for the password row it must not contain the stored
    // value.
    EXPECT_FALSE(delegate->Anzeige(passwort).contains(QStringLiteral("Fichte42")));
    EXPECT_EQ(delegate->Anzeige(datei), QStringLiteral("a.IMP"));

    QWidget parent;
    // The editor is parented to parent but owned by the unique_ptr; declared later, it is
    // destroyed before parent.
    std::unique_ptr<QWidget> editor(delegate->createEditor(&parent, QStyleOptionViewItem(), passwort));
    auto* line = qobject_cast<QLineEdit*>(editor.get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->echoMode(), QLineEdit::Password);
    std::unique_ptr<QWidget> offen(delegate->createEditor(&parent, QStyleOptionViewItem(), datei));
    EXPECT_EQ(qobject_cast<QLineEdit*>(offen.get())->echoMode(), QLineEdit::Normal);
}

TEST_F(EinstellFormTest, UnitCellsOfTheMappingOfferCmAndMm)
{
    TEinstellungen e;
    TEinstellForm f(e);
    for (const char* name : {"ExcelGrid", "ExcelGridKunde"}) {
        SCOPED_TRACE(name);
        TMyGrid* g = w<TMyGrid>(f, name);
        auto* delegate = qobject_cast<TExcelDelegate*>(g->itemDelegate());
        ASSERT_NE(delegate, nullptr);
        const int einheit = g->Model().DisplayColOf(ExcelSpalte::Einheit) - 1;
        for (int r = 1; r <= g->Rows(); ++r) {
            const QModelIndex index = g->model()->index(r - 1, einheit);
            // Only rows 3 to 5 of the unit column are editable; row r is view index r - 1.
            EXPECT_EQ(bool(index.flags() & Qt::ItemIsEditable), r >= 3 && r <= 5) << r;
        }
        QWidget parent;
        // View index 2 is row 3, the first editable unit cell, read back below with
        // GetCellText(..., 3).
        const QModelIndex laenge = g->model()->index(2, einheit);
        std::unique_ptr<QWidget> editor(delegate->createEditor(&parent, QStyleOptionViewItem(), laenge));
        auto* combo = qobject_cast<QComboBox*>(editor.get());
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->itemText(0), QStringLiteral("cm"));
        EXPECT_EQ(combo->itemText(1), QStringLiteral("mm"));
        combo->setCurrentText(QStringLiteral("mm"));
        // setModelData writes the combo's current text into the model, as committing the editor
        // would.
        delegate->setModelData(combo, g->model(), laenge);
        EXPECT_EQ(g->GetCellText(ExcelSpalte::Einheit, 3), QStringLiteral("mm"));
    }
}

TEST_F(EinstellFormTest, MaterialCellsOpenThePicker)
{
    TEinstellungen e;
    TEinstellForm f(e);
    QStringList gefragt;
    // MaterialWaehlen is the hook the cell button calls: it gets the cell text, may replace it and
    // returns whether the choice stands; "abbrechen" plays a cancel.
    f.MaterialWaehlen = [&gefragt](QString& material) {
        gefragt << material;
        if (material == QLatin1String("abbrechen"))
            return false;
        material = QStringLiteral("KVH1224");
        return true;
    };
    for (const char* name : {"MakroMaterial", "Materialzuordnung"}) {
        SCOPED_TRACE(name);
        TMyGrid* g = w<TMyGrid>(f, name);
        QWidget parent;
        std::unique_ptr<QWidget> editor(g->itemDelegate()->createEditor(&parent, QStyleOptionViewItem(),
                                                                          g->model()->index(0, 1)));
        auto* edit = qobject_cast<TButtonEdit*>(editor.get());
        ASSERT_NE(edit, nullptr);
        edit->SetText(QStringLiteral("KVH"));
        edit->OnButtonClick(edit);
        EXPECT_EQ(edit->Text(), QStringLiteral("KVH1224"));
        edit->SetText(QStringLiteral("abbrechen"));
        edit->OnButtonClick(edit);
        // A false return leaves the typed text unchanged.
        EXPECT_EQ(edit->Text(), QStringLiteral("abbrechen"));
        // The first column is plain text.
        std::unique_ptr<QWidget> erste(g->itemDelegate()->createEditor(&parent, QStyleOptionViewItem(),
                                                                         g->model()->index(0, 0)));
        EXPECT_EQ(qobject_cast<TButtonEdit*>(erste.get()), nullptr);
    }
    // Each of the two grids called the hook twice, each time with the text then in the editor.
    EXPECT_EQ(gefragt, (QStringList{"KVH", "abbrechen", "KVH", "abbrechen"}));
}

TEST_F(EinstellFormTest, ExcelPageWithoutCustomer)
{
    TEinstellungen e;
    TEinstellForm f(e);
    // An empty customer name disables the per-customer switch and hides the customer tab, index 1,
    // leaving the general page current.
    f.Kunde = [] { return QString(); };
    f.PageControl1->setCurrentWidget(f.TabSheetExcel);
    EXPECT_FALSE(f.ExcelImportFuerKunde->isEnabled());
    EXPECT_FALSE(f.ExcelPages->isTabVisible(1));
    EXPECT_EQ(f.ExcelPages->currentIndex(), 0);
}

TEST_F(EinstellFormTest, CustomerPageIsStoredAndShownForTheCustomer)
{
    // An empty file under the name in the connection string is created in the home folder before
    // Connect.
    QFile leer(m_dir.filePath(QStringLiteral("ZORBE.mdb")));
    ASSERT_TRUE(leer.open(QIODevice::WriteOnly));
    leer.close();
    TZConnection db;
    db.Database = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=ZORBE.mdb;Mode=ReadWrite;Extended");
    db.HomeVerzeichnis = m_dir.path();
    db.Connect();
    // Only the table and the two columns used here are created; customer KREUZER starts with no
    // mapping stored (NULL).
    db.Ausfuehren(QStringLiteral("CREATE TABLE \"Adressen\" (\"Suchwort\" TEXT NOT NULL PRIMARY KEY, \"Excel Import\" TEXT)"));
    db.Ausfuehren(QStringLiteral("INSERT INTO \"Adressen\" VALUES ('KREUZER', NULL)"));
    // The lookup connection is global, so it is cleared again at the end, before db goes out of
    // scope.
    SetLookupConnection(&db);

    // This test works on the global settings object instead of a local one.
    TEinstellungen& e = Einstellungen();
    TEinstellForm f(e);
    QString kunde = QStringLiteral("Kreuzer");
    // Kunde reads kunde by reference, so changing the variable later changes the customer the form
    // asks for; "Kreuzer" differs in case from the stored KREUZER and is still expected to be
    // found.
    f.Kunde = [&kunde] { return kunde; };
    f.PageControl1->setCurrentWidget(f.TabSheetExcel);
    EXPECT_TRUE(f.ExcelImportFuerKunde->isEnabled());
    EXPECT_FALSE(f.ExcelPages->isTabVisible(1)); // no mapping stored yet

    // The customer page starts as a copy of the general mapping.
    f.ExcelImportFuerKundeClick();
    EXPECT_TRUE(f.ExcelPages->isTabVisible(1));
    EXPECT_EQ(f.ExcelPages->currentIndex(), 1);
    // After the click the customer row holds exactly the general mapping in the text form
    // ExcelImportEinstellungen produces.
    QSqlQuery q = db.Ausfuehren(QStringLiteral("SELECT \"Excel Import\" FROM \"Adressen\""));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), e.ExcelImportEinstellungen());

    // Leaving the customer grid stores it again.
    TMyGrid* kundeGrid = w<TMyGrid>(f, "ExcelGridKunde");
    kundeGrid->SetCellText(ExcelSpalte::Spalte, 2, QStringLiteral("Q"));
    QFocusEvent raus(QEvent::FocusOut);
    // A synthetic focus-out sent straight to the grid is enough to trigger the store; the window
    // is never shown.
    QCoreApplication::sendEvent(kundeGrid, &raus);
    q = db.Ausfuehren(QStringLiteral("SELECT \"Excel Import\" FROM \"Adressen\""));
    ASSERT_TRUE(q.next());
    // The value Q in row 2 shows up in the stored text as its own CRLF-separated line, "Q||".
    EXPECT_TRUE(q.value(0).toString().contains(QStringLiteral("\r\nQ||\r\n")));

    // An unknown customer gets the message and no page.
    kunde = QStringLiteral("NIEMAND");
    f.ExcelImportFuerKundeClick();
    ASSERT_EQ(dialoge().requests().size(), 1);
    EXPECT_EQ(dialoge().requests().first().text, QStringLiteral("Kunde NIEMAND nicht gefunden!"));
    EXPECT_FALSE(f.ExcelPages->isTabVisible(1));

    SetLookupConnection(nullptr);
    // Global state this test changed is put back: the lookup connection is cleared and the global
    // settings are reset.
    EinstellungenStammdatenModus();
}

TEST_F(EinstellFormTest, FreeSettingsShowTheirWholeDescription)
{
    TEinstellungen e;
    TMyGridModel& s = e.Grid(QStringLiteral("SonstigesGrid"));
    const QString lang = QStringLiteral("Passwort der Einstellungen (leer: keins, sonst bei jedem Öffnen gefragt)");
    s.SetCellText(SonstigesSpalte::Bezeichnung, 1, lang);
    s.SetCellText(SonstigesSpalte::Key, 1, QStringLiteral("Passwort"));
    s.SetCellText(SonstigesSpalte::Key, 2, QStringLiteral("OhneText"));
    TEinstellForm f(e);
    f.AusEinstellungen();
    f.PageControl1->setCurrentIndex(4);
    f.show();
    // Pending events are processed so layout and column sizing are done before widths are read.
    QCoreApplication::processEvents();
    TMyGrid* g = w<TMyGrid>(f, "SonstigesGrid");
    const int spalte = g->Model().DisplayColOf(SonstigesSpalte::Bezeichnung) - 1;
    // The description column must be wider than the text's pixel width in the grid's font, so the
    // long description is not cut.
    EXPECT_GT(g->columnWidth(spalte), g->fontMetrics().horizontalAdvance(lang));

    // The hint holds the description and the key it is read by.
    const auto hinweis = [&](int row) {
        const QRect zelle = g->visualRect(g->model()->index(row, spalte));
        // A ToolTip help event at the cell centre goes to the viewport, where item views handle
        // hints; QToolTip::text then returns what was shown.
        QHelpEvent hilfe(QEvent::ToolTip, zelle.center(), g->viewport()->mapToGlobal(zelle.center()));
        QCoreApplication::sendEvent(g->viewport(), &hilfe);
        return QToolTip::text();
    };
    // Description and key are on separate lines; a row without description shows only its key.
    EXPECT_EQ(hinweis(0), lang + QStringLiteral("\nPasswort"));
    EXPECT_EQ(hinweis(1), QStringLiteral("OhneText"));
    QToolTip::hideText();

    // Every page's tab is within the strip at the default size.
    const QTabBar* reiter = f.PageControl1->tabBar();
    // Each tab's right edge must lie within the tab bar's width, so no tab is pushed out of the
    // strip.
    for (int i = 0; i < reiter->count(); ++i)
        EXPECT_LE(reiter->tabRect(i).right(), reiter->width()) << i;
}

// The page of the settings form that holds an object, empty when none.
QString seiteVon(TEinstellForm& f, QObject* o)
{
    // Walks up the parent chain; the first ancestor that is a direct page of PageControl1 names
    // the page, so nested tab widgets such as ExcelPages are passed over.
    for (; o; o = o->parent())
        if (auto* w = qobject_cast<QWidget*>(o); w && f.PageControl1->indexOf(w) >= 0)
            return f.PageControl1->tabText(f.PageControl1->indexOf(w));
    return QString();
}

TEST_F(EinstellFormTest, EverySettingHasExactlyOneControlOfItsClassOnItsPage)
{
    TEinstellungen e;
    TEinstellForm f(e);
    const auto bindungen = EinstellBindungen();
    const auto& elemente = e.Steuerelemente();
    // Bindings and the settings' control list run in parallel: entry i of each must describe the
    // same setting by name and class.
    ASSERT_EQ(bindungen.size(), elemente.size());
    for (size_t i = 0; i < elemente.size(); ++i) {
        const TSteuerelement& element = *elemente[i];
        const TEinstellBindung& b = bindungen[i];
        SCOPED_TRACE(element.Name.toStdString());
        EXPECT_EQ(QLatin1String(b.Name), element.Name);
        EXPECT_EQ(KlassenName(b.Klasse), KlassenName(element.Klasse));
        const QList<QObject*> gefunden = f.Steuerelemente(element.Name, element.Klasse);
        // Exactly one control of the setting's name and class must exist on the form, and
        // Steuerelement must return that same one.
        ASSERT_EQ(gefunden.size(), 1);
        EXPECT_EQ(f.Steuerelement(element.Name), gefunden.front());
        // The control must also sit on the page the binding names.
        EXPECT_EQ(seiteVon(f, gefunden.front()), QString::fromUtf16(b.Seite));
    }
    // A control of another class under a setting's name is no binding.
    EXPECT_TRUE(f.Steuerelemente(QStringLiteral("FeldFocus"), TSteuerelementKlasse::TEdit).isEmpty());
    EXPECT_EQ(f.Steuerelement(QStringLiteral("PageControl1")), nullptr);
}

TEST_F(EinstellFormTest, EveryPageRenders)
{
    TEinstellungen e;
    TEinstellForm f(e);
    // A fixed size, so every page image has the same dimensions.
    f.resize(700, 560);
    const QString ordner = testutil::outputDir() + QStringLiteral("/Einstellungen");
    ASSERT_TRUE(QDir().mkpath(ordner));
    for (int i = 0; i < f.PageControl1->count(); ++i) {
        SCOPED_TRACE(i);
        f.PageControl1->setCurrentIndex(i);
        // grab renders the current page; the image is saved to the test output folder and read
        // back to check the file was written whole.
        const QPixmap bild = f.grab();
        EXPECT_EQ(bild.size(), f.size());
        const QString datei = ordner + QStringLiteral("/Seite%1.png").arg(i + 1);
        ASSERT_TRUE(bild.save(datei));
        EXPECT_EQ(QImage(datei).size(), f.size());
    }
}

} // namespace
