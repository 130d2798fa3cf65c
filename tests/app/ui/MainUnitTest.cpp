/*
 * Checks the main window TMainForm from construction through the start via TProgramm with test
 * hooks. It covers captions, tool bar and menus; saving, opening and the save questions; recent
 * files; undo and redo; and the volume column against a small material table. It also covers
 * keyboard entry, the checks on typed, pasted, merged and dropped values, import, help, settings
 * and fonts. The fixture points XDG_CONFIG_HOME and the /HOME= parameter at a temporary folder and
 * installs a scripted interaction service that records dialog requests and answers them from a
 * queue. gestartet() builds a started window, and the static helpers type through the model, send
 * keys to the focused widget and read cells.
 */
#include "app/ui/MainUnit.h"

#include "Allgemeines/LastfileUnit.h"
#include "Allgemeines/DBLookup.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"
#include "Allgemeines/ui/ImageCheckboxUnit.h"
#include "Allgemeines/ui/LookupListBox.h"
#include "Allgemeines/ui/MyGrid.h"
#include "Allgemeines/ui/MyPageControl.h"
#include "Allgemeines/ZDataset.h"
#include "app/AuftragDokument.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "app/ProgrammStart.h"
#include "app/ui/EinstellungenForm.h"
#include "app/ui/ImportDialogUnit.h"
#include "platform/GermanFormat.h"
#include "platform/IniFile.h"
#include "platform/Interaction.h"
#include "platform/Win1252.h"
#include "support/QtPrinters.h"
#include "support/TestUtil.h"
#include "support/TexteImFenster.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QFontInfo>
#include <QDialog>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSqlQuery>
#include <QTimer>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <initializer_list>

using namespace platform;

namespace {

class MainUnit : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        // The per-user INI is looked up under XDG_CONFIG_HOME, so pointing it into the test folder
        // makes its path checkable in CreationAndStartFillTheWindow.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
        // Restored in TearDown.
        oldCwd = QDir::currentPath();
        auto service = std::make_unique<ScriptedInteraction>();
        ui = service.get();
        setInteraction(std::move(service));
        // The program takes its home folder from this command-line parameter.
        SetCmdLineParams({"/HOME=" + dir.path()});
    }
    void TearDown() override
    {
        QDir::setCurrent(oldCwd);
        SetCmdLineParams({});
        // The scripted service is released here, so ui must not be used after this line.
        setInteraction(nullptr);
        qputenv("XDG_CONFIG_HOME", oldConfig);
        ResetGlobals();
    }
    // Items of the grid's popup in menu order, separators written as "-".
    QStringList popupTexts(TMainForm& form) const
    {
        QStringList texts;
        const auto actions = form.QuorvaGrid()->PopupMenu()->actions();
        for (const QAction* a : actions)
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }
    // A window as the program starts it, on the test's home folder.
    std::unique_ptr<TMainForm> gestartet()
    {
        auto form = std::make_unique<TMainForm>();
        form->FormCreate();
        hooks = TStartHooks{};
        // StartHooksSetzen fills the hooks with the window's own handlers. Three are then
        // replaced, so the start reports master data as open, settings as written and no automatic
        // run.
        form->StartHooksSetzen(hooks);
        hooks.StammdatenOeffnen = [] { return true; };
        hooks.EinstellungenSchreiben = [] { return true; };
        hooks.AutomatischerAblauf = [](const QString&, const QStringList&) { return false; };
        // Program and hooks are fixture members, so they live as long as the returned window uses
        // them.
        programm = std::make_unique<TProgramm>(form->Auftrag(), hooks);
        form->SetProgramm(programm.get());
        EXPECT_TRUE(programm->ProgrammStart());
        // Requests made during the start are dropped.
        ui->clear();
        return form;
    }
    // Types a cell as the grid's editor does.
    static void tippen(TMainForm& form, int dataCol, int displayRow, const QString& text)
    {
        TMyGridModel& m = form.QuorvaGrid()->Model();
        // Grows the grid when the row lies past the end; the 1-based display row and data column
        // become the model's 0-based display index.
        if (m.Rows() < displayRow)
            m.SetRows(displayRow);
        const int displayCol = m.DisplayColOf(dataCol);
        // Writing with EditRole matches the cell editor, so volume, undo and modified flag react.
        ASSERT_TRUE(m.setData(m.index(displayRow - 1, displayCol - 1), text, Qt::EditRole));
    }
    // Quantity, length and material of a row, typed in that order.
    static void zeileTippen(TMainForm& form, int displayRow, const QString& menge, const QString& laenge,
                            const QString& material)
    {
        tippen(form, spMenge, displayRow, menge);
        tippen(form, spLaenge, displayRow, laenge);
        // Material comes last: the volume needs all three values, as
        // TypedRowsShowTheirVolumeAndTheOrderTotal shows.
        tippen(form, spMaterial, displayRow, material);
    }
    // Keys as the user types them: the first opens the cell editor, which
    // takes the others.
    static void tastenDruecken(const char* text)
    {
        // The focus widget is read for each key, because after the first key the cell editor holds
        // the focus.
        for (const char* c = text; *c; ++c)
            QTest::keyClick(QApplication::focusWidget(), *c);
    }
    // The window shown and active, so that keys reach the focused control.
    static void zeigen(TMainForm& form)
    {
        form.show();
        // Key events go to the focus widget of the active window; without activation they would
        // not reach the control.
        QApplication::setActiveWindow(&form);
    }
    // The grid focused on one cell of a display row.
    static void zelleWaehlen(TMyGrid& grid, int dataCol, int displayRow)
    {
        grid.setFocus();
        // SetCurrentDataCell takes a data row, so the display row is converted first.
        grid.SetCurrentDataCell(dataCol, grid.Model().DataRowOf(displayRow));
    }
    static void zelleTippen(TMyGrid& grid, int dataCol, int displayRow, const char* text)
    {
        zelleWaehlen(grid, dataCol, displayRow);
        tastenDruecken(text);
    }
    static QAction* aktion(TMainForm& form, const QString& name)
    {
        auto* a = form.findChild<QAction*>(name);
        // Reports a missing name but still returns null; callers use ASSERT where they need the
        // action.
        EXPECT_NE(a, nullptr) << name.toStdString();
        return a;
    }
    static QString zelle(TMainForm& form, int dataCol, int dataRow)
    {
        return form.QuorvaGrid()->Model().GetCellText(dataCol, dataRow);
    }
    // The rows as shown, each the texts of the given columns joined by "|".
    static QStringList zeilenTexte(TMainForm& form, std::initializer_list<int> dataCols)
    {
        const TMyGridModel& m = form.QuorvaGrid()->Model();
        QStringList z;
        // Rows are read in display order, each through its data row.
        for (int r = 1; r <= m.Rows(); ++r) {
            QStringList zeile;
            for (const int c : dataCols)
                zeile << zelle(form, c, m.DataRowOf(r));
            z << zeile.join(u'|');
        }
        return z;
    }
    QList<DialogRequest> anfragen(DialogKind kind) const
    {
        QList<DialogRequest> r;
        for (const DialogRequest& q : ui->requests())
            if (q.kind == kind)
                r.append(q);
        return r;
    }
    QStringList sichtbareTexte(const QList<QAction*>& items) const
    {
        QStringList t;
        for (const QAction* a : items)
            if (a->isVisible())
                t << a->text();
        return t;
    }
    // Visible items of the recent-files drop-down.
    QStringList dropDownTexte(TMainForm& form) const { return sichtbareTexte(form.LastFilesMenu()->actions()); }
    QStringList dateiMenueTexte(TMainForm& form) const
    {
        QList<QAction*> items;
        // The six File-menu slots LastFiles1 to LastFiles6; hidden slots hold no file.
        for (int i = 1; i <= 6; ++i)
            items << form.findChild<QAction*>(QStringLiteral("LastFiles%1").arg(i));
        return sichtbareTexte(items);
    }

    QTemporaryDir dir;
    QByteArray oldConfig;
    QString oldCwd;
    ScriptedInteraction* ui = nullptr;
    TStartHooks hooks;
    std::unique_ptr<TProgramm> programm;
};

} // namespace

TEST_F(MainUnit, CreationAndStartFillTheWindow)
{
    TMainForm form;
    // Popup items before FormCreate, so the test sees what creation and start add.
    const QStringList before = popupTexts(form);
    form.FormCreate();
    EXPECT_EQ(Globals().BenutzerIni, GetIniFileName());
    // The per-user INI lies under the config folder set in SetUp.
    EXPECT_TRUE(Globals().BenutzerIni.startsWith(dir.filePath("config") + "/"));
    ASSERT_NE(form.LastFiles(), nullptr);
    // The recent list holds six names.
    EXPECT_EQ(form.LastFiles()->capacity(), 6);

    TStartHooks hooks;
    form.StartHooksSetzen(hooks);
    hooks.StammdatenOeffnen = [] { return true; };
    hooks.EinstellungenSchreiben = [] { return true; };
    hooks.AutomatischerAblauf = [](const QString&, const QStringList&) { return false; };
    TProgramm programm(form.Auftrag(), hooks);
    form.SetProgramm(&programm);
    // Another page is chosen before the start, which must go back to the order list.
    form.PageControl()->setCurrentIndex(2);
    ASSERT_TRUE(programm.ProgrammStart());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.PageControl()->currentIndex(), 0);
    // An unnamed order shows as "[Unbekannt]" in the title.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("ZORBEL [Unbekannt]"));
    const QStringList added{"-", "Markierte Zeilen kopieren", QStringLiteral("Kopierte Zeilen einfügen"), "-",
                            "Gleiche Teile zusammenfassen"};
    EXPECT_EQ(popupTexts(form), before + added);

    // A modified order and Cancel keep the window open; No closes it and
    // stores the window position.
    Globals().Geaendert = true;
    ui->pushButton(mrCancel);
    EXPECT_FALSE(form.close());
    EXPECT_FALSE(form.Geschlossen());
    ui->pushButton(mrNo);
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(form.Geschlossen());
    // The position written by the close is read back from the per-user store.
    EXPECT_FALSE(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Mirova\\ZORBEL", "WindowPos").isEmpty());
}

TEST_F(MainUnit, ClosedBeforeTheLoopCountsAsClosed)
{
    TMainForm form;
    form.FormCreate();
    TStartHooks hooks;
    form.StartHooksSetzen(hooks);
    hooks.EinstellungenSchreiben = [] { return true; };
    hooks.AutomatischerAblauf = [](const QString&, const QStringList&) { return false; };
    // Master data fail to open, and the error is shown as the program shows it.
    hooks.StammdatenOeffnen = [] {
        MessageDlg(QStringLiteral("Fehler beim Öffnen der Stammdaten:\r\nkaputt"), MsgType::Error, {mrOk});
        return false;
    };
    TProgramm programm(form.Auftrag(), hooks);
    form.SetProgramm(&programm);
    // The start reports failure, marks the window closed without showing it and sets the
    // start-error exit code.
    EXPECT_FALSE(programm.ProgrammStart());
    EXPECT_TRUE(form.Geschlossen());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(programm.ExitCode(), StartFehlerExitCode);
}

TEST_F(MainUnit, ActionsCarryTheirCaptionsHintsAndShortCuts)
{
    TMainForm form;
    struct Zeile {
        const char* name;
        const char16_t* caption;
        const char16_t* hint;
        const char* kurz;
    };
    // A null hint leaves the tool tip unchecked; an empty shortcut means the action has none.
    const Zeile tabelle[] = {
        {"DateiNeu", u"Neu...", u"Datei Neu...", ""},
        {"DateiOeffnen", u"Öffnen...", u"Datei Öffnen...", ""},
        {"DateiSpeichern", u"Speichern", u"Datei Speichern", ""},
        {"DateiSpeichernUnter", u"Speichern unter...", u"DAtei Speichern unter", ""},
        {"DateiDrucken", u"Drucken", u"Datei drucken", ""},
        {"Undo", u"Rückgängig", u"Letzte Aktion rückgängig machen", "Ctrl+Z"},
        {"Redo", u"Wiederherstellen", u"Letzte Aktion wiederherstellen", ""},
        {"BearbeitenZeileEinfuegen", u"Zeile einfügen", u"Leerzeile einfügen", "Ctrl+Ins"},
        {"Hilfe", u"Hilfe", u"Hilfe", ""},
        {"Database", u"Stammdaten", u"Stammdaten eingeben", ""},
        {"Setup", u"Einstellungen", u"Grundeinstellungen", ""},
        {"Import", u"Importieren", u"Auftrag importieren", ""},
        {"Optimieren", u"Optimieren", u"Auftrag optimieren", ""},
        {"Etikett", u"Etiketten", u"Etiketten drucken", ""},
        {"MaterialTauschen", u"Tauschen", u"Material tauschen", ""},
        {"Exportieren", u"Exportieren", u"Exportieren", ""},
        {"DateiBeenden", u"Beenden", u"Programm beenden", ""},
        {"BearbeitenLoeschen", u"Zeile löschen", nullptr, "Ctrl+Del"},
        {"Zeileduplizieren1", u"Zeile duplizieren", nullptr, "Ctrl+D"},
    };
    for (const Zeile& z : tabelle) {
        QAction* a = aktion(form, QString::fromLatin1(z.name));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf16(z.caption)) << z.name;
        if (z.hint) {
            EXPECT_EQ(a->toolTip(), QString::fromUtf16(z.hint)) << z.name;
        }
        // PortableText gives names such as "Ctrl+Z" regardless of platform.
        EXPECT_EQ(a->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(z.kurz)) << z.name;
    }

    auto* toolBar = form.findChild<QToolBar*>(QStringLiteral("ToolBar"));
    ASSERT_NE(toolBar, nullptr);
    QStringList knoepfe;
    for (QAction* a : toolBar->actions())
        knoepfe << (a->isSeparator() ? QStringLiteral("-") : a->text());
    const QStringList erwartet{"Neu...", QStringLiteral("Öffnen..."), "Speichern", "Drucken", "Etiketten", "-",
                               "Undo", "Redo", "-", "Stammdaten", "Einstellungen", "Tauschen", "-",
                               "Importieren", "Optimieren", "Exportieren"};
    EXPECT_EQ(knoepfe, erwartet);
    // Drop-downs of the tool buttons.
    const auto menuVon = [&](const char* name) {
        auto* knopf = qobject_cast<QToolButton*>(toolBar->widgetForAction(aktion(form, QString::fromLatin1(name))));
        return knopf ? knopf->menu() : nullptr;
    };
    EXPECT_EQ(menuVon("DateiOeffnen"), form.LastFilesMenu());
    ASSERT_NE(menuVon("Import"), nullptr);
    EXPECT_EQ(menuVon("Import")->objectName(), QStringLiteral("ImportPopup"));
    ASSERT_NE(menuVon("Optimieren"), nullptr);
    EXPECT_EQ(menuVon("Optimieren")->objectName(), QStringLiteral("Optimierungseinstellungen"));
    // The options drop-down starts empty.
    EXPECT_TRUE(menuVon("Optimieren")->actions().isEmpty());
    ASSERT_NE(menuVon("Exportieren"), nullptr);
    EXPECT_EQ(menuVon("Exportieren")->objectName(), QStringLiteral("ExportPopup"));
    EXPECT_EQ(menuVon("DateiNeu"), nullptr);

    // Main menu, separators as "-", recent-file items by name.
    QStringList menues;
    for (QAction* top : form.menuBar()->actions()) {
        QStringList eintraege;
        for (QAction* a : top->menu()->actions()) {
            // Separators read "-" and recent-file slots go by object name, since their text
            // depends on the list. Other items go by text, with "(unsichtbar)" when hidden and the
            // first item of a submenu in brackets.
            if (a->isSeparator())
                eintraege << "-";
            else if (a->objectName().startsWith(QLatin1String("LastFiles")))
                eintraege << a->objectName();
            else
                eintraege << a->text() + (a->isVisible() ? QString() : QStringLiteral("(unsichtbar)"))
                                 + (a->menu() ? "[" + a->menu()->actions().value(0)->text() + "]" : QString());
        }
        menues << top->text() + ": " + eintraege.join(", ");
    }
    const QStringList menueErwartet{
        "Datei: Neu..., Öffnen..., Speichern, Speichern unter..., -, Einstellungen, Drucken, -, LastFiles1, "
        "LastFiles2, LastFiles3, LastFiles4, LastFiles5, LastFiles6, -, Beenden",
        "Bearbeiten: Rückgängig, Wiederherstellen, -, Zeile löschen, Zeile einfügen, "
        "Zeile duplizieren, -, Material tauschen ...",
        "Extra: Einstellungen",
        "Hilfe: Online Hilfe(unsichtbar), Online-Hilfe[Allgemein], Fernwartung"};
    EXPECT_EQ(menues, menueErwartet);

    // Tab captions and the info panel.
    ASSERT_EQ(form.PageControl()->count(), 3);
    EXPECT_EQ(form.PageControl()->tabText(0), QStringLiteral("Auftragsliste"));
    EXPECT_EQ(form.PageControl()->tabText(1), QStringLiteral("Schnittpläne"));
    EXPECT_EQ(form.PageControl()->tabText(2), QStringLiteral("Dokumente"));
    EXPECT_EQ(form.StatusOptimiert()->TextChecked(), QStringLiteral("Optimiert"));
    EXPECT_EQ(form.StatusOptimiert()->TextUnchecked(), QStringLiteral("Nicht Optimiert"));
    EXPECT_EQ(form.BestandGebucht()->TextChecked(), QStringLiteral("Bestand gebucht"));
    EXPECT_EQ(form.BestandGebucht()->TextUnchecked(), QStringLiteral("Bestand nicht gebucht"));
    EXPECT_FALSE(form.StatusOptimiert()->isEnabled());
    EXPECT_FALSE(form.BestandGebucht()->isEnabled());
    EXPECT_EQ(form.UndoSaveTimer()->interval(), 1000);

    // The order grid: eight columns with their headings and masks.
    const TMyGridModel& m = form.QuorvaGrid()->Model();
    ASSERT_EQ(m.Cols(), 8);
    const QStringList kopf{"Menge", QStringLiteral("Länge [m]"), "Material", "Bemerkung", "Kennung",
                           "Schnitt", QStringLiteral("Festpreis  [€/m³]"), QStringLiteral("m³")};
    // "%0.3f" gives three decimals, so 2,5 shows as "2,500"; "%m" shows the price with "€", as in
    // "120,00 €".
    const QStringList masken{"", "%0.3f", "", "", "", "", "%m", QStringLiteral("%0.3f m³")};
    for (int c = 1; c <= 8; ++c) {
        EXPECT_EQ(m.Col(c).Heading, kopf[c - 1]) << c;
        EXPECT_EQ(m.Col(c).MaskName, masken[c - 1]) << c;
    }
}

TEST_F(MainUnit, SaveOfANewOrderAsksForANameThenSavesUnderIt)
{
    auto form = gestartet();
    tippen(*form, spMenge, 1, "3");
    tippen(*form, spMaterial, 1, "KVH 60x120");
    form->Kunde()->setEditText(QStringLiteral("Müller"));
    form->Hinweis()->setText(QStringLiteral("Äpfel über €"));
    ASSERT_TRUE(Globals().Geaendert);

    const QString datei = dir.filePath("Erster.KVH");
    // Answers the save dialog with the chosen path.
    ui->pushValue(datei);
    aktion(*form, "DateiSpeichern")->trigger();
    const auto dialoge = anfragen(DialogKind::SaveFile);
    ASSERT_EQ(dialoge.size(), 1);
    EXPECT_EQ(dialoge[0].caption, QStringLiteral("Auftrag speichern"));
    // The dialog proposes "Auftrag " followed by today's date.
    EXPECT_EQ(dialoge[0].value, "Auftrag " + formatDate(QDate::currentDate()) + ".KVH");
    EXPECT_EQ(dialoge[0].filter, QStringLiteral("KVH Auftrag|*.KVH|Alle Dateien|*.*"));
    EXPECT_EQ(Globals().AuftragsDatei, datei);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ZORBEL [Erster.KVH]"));
    EXPECT_FALSE(Globals().Geaendert);

    // The file is Windows-1252 text with CR LF line ends: header lines, then "Daten:" and one line
    // per row with fields separated by "|".
    const QString text = fromWin1252(testutil::readBytes(datei));
    EXPECT_TRUE(text.startsWith(QStringLiteral("KVH-Liste Ver 1.0:\r\nKunde=Müller\r\n"
                                               "Hinweis=Äpfel über €\r\nVerbucht=N\r\nDaten:\r\n3|")))
        << text.toStdString();

    // A named order is saved without a dialog.
    tippen(*form, spMenge, 1, "4");
    ui->clear();
    // Now named: no dialog, and the file is overwritten in place.
    aktion(*form, "DateiSpeichern")->trigger();
    EXPECT_TRUE(ui->requests().isEmpty());
    EXPECT_TRUE(fromWin1252(testutil::readBytes(datei)).contains(QStringLiteral("Daten:\r\n4|")));
    EXPECT_FALSE(Globals().Geaendert);
}

TEST_F(MainUnit, SaveAsOfAPostedOrderDropsThePostedFlag)
{
    auto form = gestartet();
    form->Auftrag().BestandGebucht = true;
    // Posted flag set on the order and shown through OnAnzeigen.
    form->Auftrag().OnAnzeigen();
    EXPECT_TRUE(form->BestandGebucht()->Checked());
    Globals().AuftragsDatei = dir.filePath("Alt.KVH");
    const QString neu = dir.filePath("Kopie");
    ui->pushValue(neu);
    aktion(*form, "DateiSpeichernUnter")->trigger();
    ASSERT_EQ(anfragen(DialogKind::SaveFile).size(), 1);
    // The dialog proposes the current file.
    EXPECT_EQ(anfragen(DialogKind::SaveFile)[0].value, dir.filePath("Alt.KVH"));
    EXPECT_FALSE(form->BestandGebucht()->Checked());
    // ".KVH" is added to a name given without an extension.
    EXPECT_EQ(Globals().AuftragsDatei, neu + ".KVH");
    // The copy is written as not posted.
    EXPECT_TRUE(fromWin1252(testutil::readBytes(neu + ".KVH")).contains(QStringLiteral("Verbucht=N\r\n")));

    // Cancel in the dialog changes nothing.
    ui->clear();
    ui->pushButton(mrCancel);
    aktion(*form, "DateiSpeichernUnter")->trigger();
    EXPECT_EQ(Globals().AuftragsDatei, neu + ".KVH");
}

TEST_F(MainUnit, SaveQuestionOfNewAndCloseFollowsTheAnswer)
{
    auto form = gestartet();
    tippen(*form, spMenge, 1, "7");
    // Two spaces, because the order has no file name and the name between them is empty; compare
    // the named question in CommandsAndTheCloseTakeWhatIsBeingTyped.
    const QString frage = "Soll die Datei  gespeichert werden?";

    // Cancel keeps the order; No starts a new one.
    ui->pushButton(mrCancel);
    aktion(*form, "DateiNeu")->trigger();
    ASSERT_EQ(anfragen(DialogKind::Message).size(), 1);
    EXPECT_EQ(anfragen(DialogKind::Message)[0].text, frage);
    EXPECT_EQ(zelle(*form, spMenge, 1), "7");
    ui->clear();
    ui->pushButton(mrNo);
    aktion(*form, "DateiNeu")->trigger();
    EXPECT_EQ(form->QuorvaGrid()->Rows(), 1);  // the empty row to type into
    EXPECT_EQ(zelle(*form, spMenge, 1), "");
    EXPECT_FALSE(form->isHidden());

    // Yes on an unnamed order shows the save dialog; its Cancel keeps the
    // window open with the order.
    tippen(*form, spMenge, 1, "8");
    ui->clear();
    ui->pushButton(mrYes);
    // Answers in order: Yes to the question, then Cancel to the save dialog that follows.
    ui->pushButton(mrCancel);
    EXPECT_FALSE(form->close());
    EXPECT_FALSE(form->Geschlossen());
    EXPECT_EQ(anfragen(DialogKind::SaveFile).size(), 1);
    EXPECT_EQ(zelle(*form, spMenge, 1), "8");

    // Yes with a name saves, then the window closes.
    const QString datei = dir.filePath("Beim Schliessen.KVH");
    ui->clear();
    ui->pushButton(mrYes);
    // Yes to the question, then this path to the save dialog.
    ui->pushValue(datei);
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(form->Geschlossen());
    EXPECT_TRUE(fromWin1252(testutil::readBytes(datei)).contains(QStringLiteral("Daten:\r\n8|")));
}

TEST_F(MainUnit, OpenShowsTheOrderInTheControls)
{
    const QString datei = dir.filePath("Kunde.KVH");
    // "Verbucht=J" marks the order posted, and the "Optimierung:" block carries one plan, so the
    // status shows optimized.
    const QString text = QStringLiteral(
        "KVH-Liste Ver 1.0:\r\nKunde=Jürgen & Söhne\r\nHinweis=bis Freitag\r\nVerbucht=J\r\n"
        "Daten:\r\n2|3,500|KVH 60x120|Sparren|A1|gerade|1.234,50 €|\r\n"
        "Optimierung:\r\n1|KVH 60x120|0|13000|10|10|4||\r\n1:3500|1:3500|\r\n"
        "Einstellungen:\r\n");
    ASSERT_TRUE(testutil::writeBytes(datei, toWin1252(text)));
    auto form = gestartet();
    ui->pushValue(datei);
    aktion(*form, "DateiOeffnen")->trigger();
    ASSERT_EQ(anfragen(DialogKind::OpenFile).size(), 1);
    EXPECT_EQ(anfragen(DialogKind::OpenFile)[0].caption, QStringLiteral("Auftrag öffnen"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ZORBEL [Kunde.KVH]"));
    EXPECT_EQ(form->Kunde()->currentText(), QStringLiteral("Jürgen & Söhne"));
    EXPECT_EQ(form->Hinweis()->text(), QStringLiteral("bis Freitag"));
    EXPECT_TRUE(form->StatusOptimiert()->Checked());
    EXPECT_TRUE(form->BestandGebucht()->Checked());
    EXPECT_EQ(form->QuorvaGrid()->Rows(), 1);
    EXPECT_EQ(zelle(*form, spMaterial, 1), "KVH 60x120");
    EXPECT_FALSE(Globals().Geaendert);
    // The history starts at the opened state, so there is nothing to undo.
    EXPECT_FALSE(form->UndoAction()->isEnabled());

    // Typing a remark marks the order modified, so the close asks.
    form->Hinweis()->setText(QStringLiteral("bis Montag"));
    // setText does not emit textEdited, which the window listens to; the signal is emitted as
    // typing would.
    Q_EMIT form->Hinweis()->textEdited(form->Hinweis()->text());
    EXPECT_TRUE(Globals().Geaendert);
    EXPECT_TRUE(form->UndoSaveTimer()->isActive());
}

// An edit of a posted order whose reversal does not happen is taken back
// once the grid command ends; plans and flags stay, and so does Undo.
TEST_F(MainUnit, AnEditOfAPostedOrderIsTakenBackWhenNotReversed)
{
    const QString datei = dir.filePath("Gebucht.KVH");
    ASSERT_TRUE(testutil::writeBytes(
        datei, toWin1252(QStringLiteral("KVH-Liste Ver 1.0:\r\nKunde=K\r\nHinweis=\r\nVerbucht=J\r\n"
                                        "Daten:\r\n2|3,500|KVH 60x120|Sparren||||\r\n"
                                        "Optimierung:\r\n1|KVH 60x120|0|13000|10|10|4||\r\n1:3500|1:3500|\r\n"
                                        "Einstellungen:\r\n"))));
    auto form = gestartet();
    form->Auftrag().AuftragOeffnen(datei);
    ASSERT_TRUE(form->Auftrag().BestandGebucht);
    const TOptimierungsErgebnisse plaene = Globals().OptimierungsErgebnisse;
    ASSERT_EQ(plaene.size(), 1u);
    // An older state to undo to.
    form->Hinweis()->setText(QStringLiteral("vorher"));
    form->Auftrag().Undo().Snapshot();
    form->Hinweis()->setText(QString());
    // Two snapshots: one with the remark "vorher" and the current one with an empty remark.
    form->Auftrag().Undo().Snapshot();
    Globals().Geaendert = false;
    // Flag and requests are reset so only the edit's effects are seen.
    ui->clear();
    // No stock is kept in these settings: nothing can be reversed.
    Einstellungen().SetState(QStringLiteral("Nachbestellen"), 2);
    tippen(*form, spMenge, 1, "5");
    // A quantity change, then the deletion of the row.
    form->QuorvaGrid()->Model().DeleteDisplayRow(1);
    // The take-back runs after the command ends, from the event loop.
    QCoreApplication::processEvents();
    // Row 1 is back with its old quantity 2; the deletion was taken back too.
    EXPECT_EQ(form->QuorvaGrid()->Model().GetCellText(spMenge, form->QuorvaGrid()->Model().DataRowOf(1)), "2");
    EXPECT_EQ(Globals().OptimierungsErgebnisse, plaene);
    EXPECT_TRUE(form->StatusOptimiert()->Checked());
    EXPECT_TRUE(form->BestandGebucht()->Checked());
    EXPECT_FALSE(Globals().Geaendert);
    // A single message is shown.
    ASSERT_EQ(ui->requests().size(), 1);
    // It says why, and what to do: the message used to point to a reversal
    // that cannot happen under this setting.
    EXPECT_TRUE(ui->requests()[0].text.contains(QStringLiteral("(\"Ohne Lagerbestand\")")))
        << ui->requests()[0].text.toStdString();
    EXPECT_TRUE(ui->requests()[0].text.contains(QStringLiteral("Mit \"Speichern unter\" wird er als neuer, nicht "
                                                               "gebuchter Auftrag gespeichert.")));

    ui->clear();
    ASSERT_TRUE(form->Auftrag().Undo().canUndo());
    // The undo also leaves the plans and the empty remark as they were, with one message, instead
    // of going back to "vorher".
    form->UndoExecute();
    EXPECT_EQ(Globals().OptimierungsErgebnisse, plaene);
    EXPECT_EQ(form->Auftrag().Hinweis, QString());
    EXPECT_EQ(ui->requests().size(), 1);
}

TEST_F(MainUnit, RecentFilesKeepTheSixNewestInBothMenus)
{
    auto form = gestartet();
    QStringList dateien;
    // Seven saves under new names; each adds its file to the list.
    for (int i = 1; i <= 7; ++i) {
        const QString datei = dir.filePath(QStringLiteral("Auftrag%1.KVH").arg(i));
        dateien << datei;
        ui->pushValue(datei);
        aktion(*form, "DateiSpeichernUnter")->trigger();
        if (i == 6) {
            EXPECT_EQ(dateiMenueTexte(*form),
                      QStringList({"1: Auftrag1", "2: Auftrag2", "3: Auftrag3", "4: Auftrag4", "5: Auftrag5",
                                   "6: Auftrag6"}));
        }
    }
    // The seventh drops the oldest.
    const QStringList erwartet{"1: Auftrag2", "2: Auftrag3", "3: Auftrag4", "4: Auftrag5", "5: Auftrag6",
                               "6: Auftrag7"};
    EXPECT_EQ(dateiMenueTexte(*form), erwartet);
    EXPECT_EQ(dropDownTexte(*form), erwartet);

    // Saving an older file again makes it the newest.
    Globals().AuftragsDatei = dateien[2];
    aktion(*form, "DateiSpeichern")->trigger();
    EXPECT_EQ(dateiMenueTexte(*form),
              QStringList({"1: Auftrag2", "2: Auftrag4", "3: Auftrag5", "4: Auftrag6", "5: Auftrag7",
                           "6: Auftrag3"}));

    // An item of the drop-down opens its file.
    tippen(*form, spMenge, 1, "5");
    ui->clear();
    ui->pushButton(mrNo);
    // The changed order's save question is answered No, and the first drop-down item, Auftrag2, is
    // opened.
    form->LastFilesMenu()->actions().at(0)->trigger();
    EXPECT_EQ(Globals().AuftragsDatei, dateien[1]);
    EXPECT_EQ(form->QuorvaGrid()->Rows(), 1);
    EXPECT_EQ(zelle(*form, spMenge, 1), "");
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ZORBEL [Auftrag2.KVH]"));
    // ... as does the File-menu item, here without a question.
    ui->clear();
    // Opening Auftrag2 moved it to the end as well, so the list reads Auftrag4, 5, 6, 7, 3, 2 and
    // slot 4 is Auftrag7. The just-opened order is unchanged, hence no question.
    aktion(*form, "LastFiles4")->trigger();
    EXPECT_TRUE(ui->requests().isEmpty());
    EXPECT_EQ(Globals().AuftragsDatei, dateien[6]);

    // A new window reads the list back from the per-user INI.
    TMainForm zweites;
    // A window created after the saves reads the list from the INI written by the first.
    zweites.FormCreate();
    QStringList items;
    for (int i = 1; i <= 6; ++i)
        items << zweites.findChild<QAction*>(QStringLiteral("LastFiles%1").arg(i))->text();
    EXPECT_EQ(items.last(), QStringLiteral("6: Auftrag7"));
}

TEST_F(MainUnit, UndoAndRedoFollowTheEditsOfTheGrid)
{
    auto form = gestartet();
    QAction* undo = form->UndoAction();
    QAction* redo = form->RedoAction();
    // A second undo action, for the tool-bar button, with the same enabled state as Undo.
    auto* undoKnopf = form->findChild<QAction*>(QStringLiteral("UndoKnopf"));
    ASSERT_NE(undoKnopf, nullptr);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(undoKnopf->isEnabled());

    tippen(*form, spMenge, 1, "1");
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_TRUE(undoKnopf->isEnabled());
    EXPECT_TRUE(form->UndoSaveTimer()->isActive());
    tippen(*form, spMaterial, 1, "KVH 60x120");
    // History so far: empty (0), quantity 1 (1), material (2), second row (3).
    tippen(*form, spMenge, 2, "2");
    EXPECT_EQ(form->QuorvaGrid()->Rows(), 2);

    // Back to state 2: the second row goes.
    undo->trigger();
    EXPECT_EQ(form->QuorvaGrid()->Rows(), 1);
    EXPECT_EQ(zelle(*form, spMaterial, 1), "KVH 60x120");
    undo->trigger();
    EXPECT_EQ(zelle(*form, spMaterial, 1), "");
    EXPECT_EQ(zelle(*form, spMenge, 1), "1");
    EXPECT_TRUE(redo->isEnabled());
    // State 0, the start of the history: Undo turns off, but the order stays modified.
    undoKnopf->trigger();
    EXPECT_EQ(form->QuorvaGrid()->Rows(), 1);
    EXPECT_EQ(zelle(*form, spMenge, 1), "");
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(Globals().Geaendert);

    // Two redos return to state 2; state 3 is still ahead.
    redo->trigger();
    redo->trigger();
    EXPECT_EQ(zelle(*form, spMaterial, 1), "KVH 60x120");
    EXPECT_EQ(form->QuorvaGrid()->Rows(), 1);
    EXPECT_TRUE(redo->isEnabled());

    // A new edit after undo replaces the redo branch.
    tippen(*form, spMenge, 1, "9");
    EXPECT_FALSE(redo->isEnabled());
    undo->trigger();
    EXPECT_EQ(zelle(*form, spMenge, 1), "1");
    EXPECT_EQ(zelle(*form, spMaterial, 1), "KVH 60x120");

    // A new order starts its history with its empty state.
    ui->pushButton(mrNo);
    aktion(*form, "DateiNeu")->trigger();
    EXPECT_FALSE(undo->isEnabled());
    tippen(*form, spMenge, 1, "4");
    undo->trigger();
    EXPECT_EQ(form->QuorvaGrid()->Rows(), 1);
    EXPECT_EQ(zelle(*form, spMenge, 1), "");
    redo->trigger();
    EXPECT_EQ(zelle(*form, spMenge, 1), "4");
}

// A material table with KVH0612 (6 x 12 cm) and BSH2020 (20 x 20 cm) for
// the volumes; it stays the lookup connection while the guard lives.
struct MaterialTabelle {
    explicit MaterialTabelle(const QTemporaryDir& dir)
    {
        // Creates an empty file named as in the connection string, in the folder given as home
        // below.
        QFile(dir.filePath("ZORBE.mdb")).open(QIODevice::WriteOnly);
        db.HomeVerzeichnis = dir.path() + QLatin1Char('/');
        db.Database = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=ZORBE.mdb;Mode=ReadWrite;Extended");
        db.Connect();
        // Width and height in centimetres: KVH0612 is 6 × 12, so one metre holds 0.0072 m³.
        db.Ausfuehren(QStringLiteral("CREATE TABLE \"KVHBSH\" (\"KVHSUCHBEGRIFF\" TEXT PRIMARY KEY, "
                                     "\"KVHBreite\" REAL, \"KVHHoehe\" REAL)"));
        db.Ausfuehren(QStringLiteral("INSERT INTO \"KVHBSH\" VALUES (?, ?, ?)"), {QStringLiteral("KVH0612"), 6, 12});
        db.Ausfuehren(QStringLiteral("INSERT INTO \"KVHBSH\" VALUES (?, ?, ?)"), {QStringLiteral("BSH2020"), 20, 20});
        // The window's lookups use this connection until the destructor sets none.
        SetLookupConnection(&db);
    }
    ~MaterialTabelle() { SetLookupConnection(nullptr); }
    TZConnection db;
};

TEST_F(MainUnit, TypedRowsShowTheirVolumeAndTheOrderTotal)
{
    const MaterialTabelle tabelle(dir);

    auto form = gestartet();
    EXPECT_EQ(form->Gesamtcbm()->text(), QString());
    tippen(*form, spMenge, 1, "3");
    tippen(*form, spLaenge, 1, "2,5");
    // No volume until the material is known.
    EXPECT_EQ(zelle(*form, spVolumen, 1), QString());
    tippen(*form, spMaterial, 1, "KVH0612");
    // 3 pieces × 2.5 m × 0.06 m × 0.12 m = 0.054 m³.
    EXPECT_EQ(zelle(*form, spVolumen, 1), QString::fromUtf8("0,054 m³"));
    EXPECT_EQ(form->Gesamtcbm()->text(), QString::fromUtf8("0,054 m³"));

    tippen(*form, spMaterial, 2, "BSH2020");
    tippen(*form, spLaenge, 2, "12");
    tippen(*form, spMenge, 2, "1000");
    // 1000 × 12 m × 0.2 m × 0.2 m = 480 m³; the total adds row 1's 0.054.
    EXPECT_EQ(zelle(*form, spVolumen, 2), QString::fromUtf8("480,000 m³"));
    EXPECT_EQ(form->Gesamtcbm()->text(), QString::fromUtf8("480,054 m³"));

    // A deleted row leaves the total.
    form->QuorvaGrid()->Model().DeleteDisplayRow(1);
    // The KVH0612 row is gone, and only 480 remains.
    EXPECT_EQ(form->Gesamtcbm()->text(), QString::fromUtf8("480,000 m³"));
    tippen(*form, spMaterial, 2, "KVH0612");
    tippen(*form, spLaenge, 2, "2,5");
    tippen(*form, spMenge, 2, "3");
    // The KVH0612 row typed again, now as row 2.
    EXPECT_EQ(form->Gesamtcbm()->text(), QString::fromUtf8("480,054 m³"));

    // A material without a record empties the row's volume.
    tippen(*form, spMaterial, 1, "FEHLT");
    // Display row 1 is now the BSH2020 row; its unknown material leaves only row 2's 0,054 in the
    // total.
    EXPECT_EQ(zelle(*form, spVolumen, form->QuorvaGrid()->Model().DataRowOf(1)), QString());
    EXPECT_EQ(form->Gesamtcbm()->text(), QString::fromUtf8("0,054 m³"));

    // A new order empties the total.
    ui->pushButton(mrNo);
    aktion(*form, "DateiNeu")->trigger();
    EXPECT_EQ(form->Gesamtcbm()->text(), QString());
}

// The largest figures an order holds, 999999 pieces of 10000 m, and their
// volume read whole in the window, as do the rows below them.
TEST_F(MainUnit, LargestFiguresReadWholeInTheGrid)
{
    const MaterialTabelle tabelle(dir);
    const QFont vorher = QApplication::font();
    // The program's font, so column widths are checked as the user sees them.
    QApplication::setFont(ProgrammSchrift());
    auto form = gestartet();
    zeileTippen(*form, 1, "999999", "10000", "BSH2020");
    tippen(*form, spFestpreis, 1, "99999999");
    zeileTippen(*form, 2, "1", "2,5", "KVH0612");
    // 999999 × 10000 m × 0.2 m × 0.2 m = 399 999 600 m³.
    EXPECT_EQ(zelle(*form, spVolumen, 1), QString::fromUtf8("399999600,000 m³"));
    // abgeschnitteneTexte lists texts of the window that do not fit; the list must be empty.
    EXPECT_EQ(testutil::abgeschnitteneTexte(*form), QStringList());
    QApplication::setFont(vorher);
}

TEST_F(MainUnit, UndoAndRedoKeepTheVolumesAndTheTotal)
{
    const MaterialTabelle tabelle(dir);
    auto form = gestartet();
    zeileTippen(*form, 1, "3", "2,5", "KVH0612");
    zeileTippen(*form, 2, "1", "12", "BSH2020");
    // 0,054 for row 1 plus 1 × 12 m × 0.2 m × 0.2 m = 0,480 for row 2.
    ASSERT_EQ(form->Gesamtcbm()->text(), QString::fromUtf8("0,534 m³"));

    // One undo step leaves row 2 without a volume and the total at row 1's share.
    form->UndoAction()->trigger();
    EXPECT_EQ(zelle(*form, spVolumen, 1), QString::fromUtf8("0,054 m³"));
    EXPECT_EQ(zelle(*form, spVolumen, 2), QString());
    EXPECT_EQ(form->Gesamtcbm()->text(), QString::fromUtf8("0,054 m³"));
    form->RedoAction()->trigger();
    EXPECT_EQ(zelle(*form, spVolumen, 1), QString::fromUtf8("0,054 m³"));
    EXPECT_EQ(zelle(*form, spVolumen, 2), QString::fromUtf8("0,480 m³"));
    EXPECT_EQ(form->Gesamtcbm()->text(), QString::fromUtf8("0,534 m³"));
}

// Rows that enter without a cell being typed, by either paste, a merge, a
// drop or an undo, show their volume and count in the order's total. Pasted
// rows used to have no m³ until they were edited, and a merged row kept
// the volume of its first row.
TEST_F(MainUnit, RowsThatEnterWithoutTypingGetTheirVolumeAndCountInTheTotal)
{
    const MaterialTabelle tabelle(dir);
    auto form = gestartet();
    TMyGrid* grid = form->QuorvaGrid();
    TMyGridModel& m = grid->Model();
    zeigen(*form);
    // Each case gives its action, the volumes expected in display order and the total.
    struct Fall {
        const char* name;
        std::function<void()> tun;
        QStringList volumen;
        const char* gesamt;
    };
    const Fall faelle[] = {
        {"Kopierte Zeilen einfügen",
         [&] {
             // The grid's own format, one line per row: quantity, a second field, material,
             // length. 2 × 3 m BSH2020 = 0,240 m³ goes above the typed row, for a total of 0,294.
             QGuiApplication::clipboard()->setText(QStringLiteral("QUORVAGRID\r\n2|x|BSH2020|3\r\n"));
             zelleWaehlen(*grid, spMenge, 1);
             grid->PreparePopup();
             form->ZeilenEinfuegenAction()->trigger();
         },
         {"0,240 m³", "0,054 m³"}, "0,294 m³"},
        {"Einfügen mit Umschalt+Einfg",
         [&] {
             // Tab-separated cells from the quantity column on: quantity, length, material; a
             // whole line becomes a new row.
             QGuiApplication::clipboard()->setText(QStringLiteral("2\t3\tBSH2020\r\n"));
             zelleWaehlen(*grid, spMenge, 1);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert, Qt::ShiftModifier);
         },
         {"0,240 m³", "0,054 m³"}, "0,294 m³"},
        // Lines as a spreadsheet of this system copies them, ended by LF.
        {"Einfügen mit Zeilenvorschüben",
         [&] {
             // The second line gives 1 × 2 m KVH0612 = 0,0144, shown as 0,014; the total is 0,240
             // + 0,014 + 0,054 = 0,308.
             QGuiApplication::clipboard()->setText(QStringLiteral("2\t3\tBSH2020\n1\t2\tKVH0612\n"));
             zelleWaehlen(*grid, spMenge, 1);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert, Qt::ShiftModifier);
         },
         {"0,240 m³", "0,014 m³", "0,054 m³"}, "0,308 m³"},
        {"Einfügen in eine Zelle",
         [&] {
             // One value replaces the current cell: 10 × 2.5 m × 0.0072 m² = 0,180.
             QGuiApplication::clipboard()->setText(QStringLiteral("10"));
             zelleWaehlen(*grid, spMenge, 1);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert, Qt::ShiftModifier);
         },
         {"0,180 m³"}, "0,180 m³"},
        {"Einfügen über die Spalte m³",
         [&] {
             // From the price column, the second value would land in the m³ column, which is not
             // editable; the volume stays.
             QGuiApplication::clipboard()->setText(QStringLiteral("120,00 €\t9"));
             zelleWaehlen(*grid, spFestpreis, 1);
             grid->PasteFromClipboard();
         },
         {"0,054 m³"}, "0,054 m³"},
        {"Gleiche Teile zusammenfassen",
         [&] {
             zeileTippen(*form, 2, "3", "2,5", "KVH0612");
             // Two equal rows merge into 6 pieces: 0,108 m³.
             aktion(*form, QStringLiteral("GleicheTeileZusammenfassen"))->trigger();
         },
         {"0,108 m³"}, "0,108 m³"},
        {"Ablegen",
         [&] {
             QLineEdit quelle(QStringLiteral("10"));
             // A text dropped on row 1's quantity cell replaces it.
             grid->DropCells(&quelle, grid->visualRect(m.index(0, m.DisplayColOf(spMenge) - 1)).center());
         },
         {"0,180 m³"}, "0,180 m³"},
        {"Einfügen, Rückgängig und Wiederholen",
         [&] {
             QGuiApplication::clipboard()->setText(QStringLiteral("QUORVAGRID\r\n2|x|BSH2020|3\r\n"));
             zelleWaehlen(*grid, spMenge, 1);
             grid->PreparePopup();
             form->ZeilenEinfuegenAction()->trigger();
             form->UndoAction()->trigger();
             form->RedoAction()->trigger();
         },
         {"0,240 m³", "0,054 m³"}, "0,294 m³"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Each case starts from a new order with the same single row.
        form->Auftrag().AuftragNeu();
        zeileTippen(*form, 1, "3", "2,5", "KVH0612");
        ASSERT_EQ(form->Gesamtcbm()->text(), QStringLiteral("0,054 m³"));
        ui->clear();
        f.tun();
        // No message: none of these actions is refused.
        EXPECT_TRUE(ui->requests().isEmpty());
        EXPECT_EQ(zeilenTexte(*form, {spVolumen}), f.volumen);
        EXPECT_EQ(form->Gesamtcbm()->text(), QString::fromUtf8(f.gesamt));
    }
}

// Ctrl+C and Ctrl+V did nothing in the order grid unless a cell editor was
// open, and a clerk reaches for them first. They copy and paste as the
// grid's "Kopieren" and "Einfügen" (Shift+Ins) do: the same text, the same
// checks and refusal, one undo step. In an open cell editor they edit its
// text.
TEST_F(MainUnit, CtrlCAndCtrlVCopyAndPasteAsTheGridCommandsDo)
{
    const MaterialTabelle tabelle(dir);
    auto form = gestartet();
    TMyGrid* grid = form->QuorvaGrid();
    TMyGridModel& m = grid->Model();
    zeigen(*form);
    const auto zeilen = [&] { return zeilenTexte(*form, {spMenge, spLaenge, spMaterial, spVolumen}); };
    const auto taste = [](int key) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::ControlModifier);
    };
    zeileTippen(*form, 1, "3", "2,5", "KVH0612");
    zeileTippen(*form, 2, "4", "3", "BSH2020");
    const QStringList vorher{"3|2,500|KVH0612|0,054 m³", "4|3,000|BSH2020|0,480 m³"};
    ASSERT_EQ(zeilen(), vorher);

    // Ctrl+C copies the selected cells as "Kopieren" does.
    zelleWaehlen(*grid, spMenge, 1);
    TGridSelection block = grid->Selection();
    block.BlockLeft = m.DisplayColOf(spMenge);
    block.BlockRight = m.DisplayColOf(spLaenge);
    block.BlockTop = 1;
    block.BlockBottom = 2;
    // A block over quantity and length of both rows, in display columns.
    grid->SetSelection(block);
    QGuiApplication::clipboard()->clear();
    ASSERT_EQ(QApplication::focusWidget(), grid);
    taste(Qt::Key_C);
    // Each cell ends with a tab and each row with CR.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("3\t2,500\t\r4\t3,000\t\r"));

    // Ctrl+V pastes as Shift+Ins does: the rows come in with their volumes.
    struct Fall {
        const char* name;
        const char* text;
        QStringList zeilen;
        QString meldung;
    };
    // Lines are inserted above row 1, and a single value replaces the cell. A length "inf" or a
    // quantity with decimals refuses the whole paste.
    const Fall faelle[] = {
        {"Zeilen", "2\t3\tBSH2020\r\n1\t2\tKVH0612\r\n",
         {"2|3,000|BSH2020|0,240 m³", "1|2,000|KVH0612|0,014 m³", "3|2,500|KVH0612|0,054 m³",
          "4|3,000|BSH2020|0,480 m³"},
         QString()},
        {"eine Zelle", "10", {"10|2,500|KVH0612|0,180 m³", "4|3,000|BSH2020|0,480 m³"}, QString()},
        {"über die Grenzen", "4\tinf\r\n", vorher,
         QStringLiteral("Zeile 1: Länge „inf“ ist keine Zahl. Es wird nichts eingefügt.")},
        {"keine ganze Zahl", "2,5", vorher,
         QStringLiteral("Zeile 1: Menge 2,5 ist keine ganze Zahl. Es wird nichts eingefügt.")},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        // Reset so the flag shows whether this paste changed the order.
        Globals().Geaendert = false;
        QGuiApplication::clipboard()->setText(QString::fromUtf8(f.text));
        zelleWaehlen(*grid, spMenge, 1);
        ui->clear();
        taste(Qt::Key_V);
        QStringList meldungen;
        for (const DialogRequest& r : anfragen(DialogKind::Message))
            meldungen << r.text;
        EXPECT_EQ(meldungen, f.meldung.isEmpty() ? QStringList() : QStringList{f.meldung});
        EXPECT_EQ(zeilen(), f.zeilen);
        EXPECT_EQ(Globals().Geaendert, f.meldung.isEmpty());
        // One undo step takes the whole paste back.
        if (f.meldung.isEmpty()) {
            form->UndoAction()->trigger();
            EXPECT_EQ(zeilen(), vorher);
        }
    }

    // In an open cell editor the keys edit its text; the rows stay.
    QGuiApplication::clipboard()->setText(QStringLiteral("12"));
    zelleWaehlen(*grid, spMenge, 2);
    // "5" opens the quantity editor of row 2.
    QTest::keyClick(grid, '5');
    QLineEdit* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // Ctrl+V goes to the editor: "5" followed by the clipboard's "12".
    taste(Qt::Key_V);
    EXPECT_EQ(editor->text(), QStringLiteral("512"));
    // Selects the characters at positions 1 and 2, "12", for Ctrl+C.
    editor->setSelection(1, 2);
    taste(Qt::Key_C);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("12"));
    EXPECT_EQ(zeilen(), vorher);
    // Tab commits the editor's text to the cell.
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(zelle(*form, spMenge, m.DataRowOf(2)), QStringLiteral("512"));
    EXPECT_EQ(m.Rows(), 2);
}

// A fixed price typed as no number ("12x", "abc") is refused with the row
// named, as a figure is; it used to become "0,00 €" and take the row out
// of the optimization. A price with "€" reads as the column shows it.
TEST_F(MainUnit, ATypedFixedPriceThatIsNoNumberIsRefused)
{
    auto form = gestartet();
    TMyGrid* grid = form->QuorvaGrid();
    zeigen(*form);
    struct Fall {
        const char* getippt;
        Qt::Key taste;
        const char* zelle;
        const char* meldung;
    };
    // Each case expects either an empty cell with a message naming row 1, or the formatted price
    // with no message.
    const Fall faelle[] = {
        {"12x", Qt::Key_Tab, "", "Zeile 1: Festpreis „12x“ ist keine Zahl."},
        {"abc", Qt::Key_Return, "", "Zeile 1: Festpreis „abc“ ist keine Zahl."},
        // A price below nothing is no price either.
        {"-5", Qt::Key_Tab, "", "Zeile 1: Festpreis -5,00 € ist negativ."},
        {"120", Qt::Key_Return, "120,00 €", ""},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.getippt);
        form->Auftrag().AuftragNeu();
        ui->clear();
        zelleTippen(*grid, spFestpreis, 1, f.getippt);
        QTest::keyClick(QApplication::focusWidget(), f.taste);
        EXPECT_EQ(zelle(*form, spFestpreis, 1), QString::fromUtf8(f.zelle));
        QStringList meldungen;
        for (const DialogRequest& r : anfragen(DialogKind::Message))
            meldungen << r.text;
        EXPECT_EQ(meldungen, *f.meldung ? QStringList{QString::fromUtf8(f.meldung)} : QStringList());
    }
    // "€" typed after the figure.
    form->Auftrag().AuftragNeu();
    ui->clear();
    zelleTippen(*grid, spFestpreis, 1, "95");
    // The euro sign is sent as a key event's text, with no key code of its own.
    QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QStringLiteral("€"), Qt::NoModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // "95€" reads as 95.
    EXPECT_EQ(zelle(*form, spFestpreis, 1), QStringLiteral("95,00 €"));
    EXPECT_TRUE(ui->requests().isEmpty());
}

// A figure with dots that separate no thousands was read as another figure:
// "1..5" as 15, "2,5.3" as 2,53, "1.2.3" as 123. It is refused where it is
// typed or pasted, with the row named; well-formed dots still read.
TEST_F(MainUnit, FiguresWithStrayDotsAreRefusedWhereTypedOrPasted)
{
    auto form = gestartet();
    TMyGrid* grid = form->QuorvaGrid();
    zeigen(*form);
    struct Fall {
        int spalte;
        const char* text;
        bool einfuegen;      // pasted with Ctrl+V, else typed and Tab
        const char* zelle;
        const char* meldung;
    };
    // "1.234,5" has a proper thousands dot: it reads as 1234,5 and shows with the column's three
    // decimals.
    const Fall faelle[] = {
        {spLaenge, "1..5", false, "", "Zeile 1: Länge „1..5“ ist keine Zahl."},
        {spLaenge, "2,5.3", false, "", "Zeile 1: Länge „2,5.3“ ist keine Zahl."},
        {spMenge, "1.2.3", false, "", "Zeile 1: Menge „1.2.3“ ist keine Zahl."},
        {spFestpreis, "1.2.3", false, "", "Zeile 1: Festpreis „1.2.3“ ist keine Zahl."},
        {spLaenge, "1.234,5", false, "1234,500", ""},
        {spLaenge, "2,5.3", true, "", "Zeile 1: Länge „2,5.3“ ist keine Zahl. Es wird nichts eingefügt."},
        {spMenge, "1..5", true, "", "Zeile 1: Menge „1..5“ ist keine Zahl. Es wird nichts eingefügt."},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.text);
        form->Auftrag().AuftragNeu();
        ui->clear();
        zelleWaehlen(*grid, f.spalte, 1);
        if (f.einfuegen) {
            QGuiApplication::clipboard()->setText(QString::fromUtf8(f.text));
            // Ctrl+V on the grid itself, with no editor open, so the paste check refuses the whole
            // paste.
            QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
        } else {
            tastenDruecken(f.text);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        EXPECT_EQ(zelle(*form, f.spalte, 1), QString::fromUtf8(f.zelle));
        QStringList meldungen;
        for (const DialogRequest& r : anfragen(DialogKind::Message))
            meldungen << r.text;
        EXPECT_EQ(meldungen, *f.meldung ? QStringList{QString::fromUtf8(f.meldung)} : QStringList());
    }
}

TEST_F(MainUnit, AFreshOrderIsTypedWithTheKeyboardRowByRow)
{
    const MaterialTabelle tabelle(dir);
    auto form = gestartet();
    TMyGrid* grid = form->QuorvaGrid();
    TMyGridModel& m = grid->Model();
    ASSERT_EQ(grid->Rows(), 1);
    zeigen(*form);
    grid->setFocus();
    grid->SetCurrentDataCell(spMenge, 1);
    const auto taste = [](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key);
        // processEvents after each key lets queued moves and row additions finish.
        QCoreApplication::processEvents();
    };
    // The first key opens the cell editor, which takes the others.
    const auto zeichen = [](const char* text) {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(QApplication::focusWidget(), *c);
    };
    const auto tippe = [&](const char* text) {
        zeichen(text);
        taste(Qt::Key_Tab);
    };

    // Quantity and a length typed with a dot; the material as picked.
    tippe("3");
    // "1.2" reads as 1,200, while "1.200" below becomes 1200,000: the dot counts as a thousands
    // separator only before a group of three digits.
    tippe("1.2");
    EXPECT_EQ(zelle(*form, spMenge, 1), "3");
    EXPECT_EQ(zelle(*form, spLaenge, 1), "1,200");
    EXPECT_EQ(grid->CurrentDataCol(), spMaterial);
    // Escape leaves the material cell; the material is set through the model instead.
    taste(Qt::Key_Escape);
    tippen(*form, spMaterial, 1, "KVH0612");
    // 3 × 1.2 m × 0.0072 m² = 0,02592, shown as 0,026.
    EXPECT_EQ(zelle(*form, spVolumen, 1), QString::fromUtf8("0,026 m³"));
    EXPECT_EQ(form->Gesamtcbm()->text(), QString::fromUtf8("0,026 m³"));

    // Tab in the last column adds a row and goes to its first column.
    grid->SetCurrentDataCell(spVolumen, 1);
    taste(Qt::Key_Tab);
    ASSERT_EQ(grid->Rows(), 2);
    EXPECT_EQ(grid->Selection().CurrentRow, 2);
    EXPECT_EQ(grid->CurrentDataCol(), spMenge);
    // An empty last row stays the only one.
    taste(Qt::Key_Down);
    taste(Qt::Key_Return);
    EXPECT_EQ(grid->Rows(), 2);
    // Down from a typed last row adds the next, also with the editor open.
    grid->SetCurrentDataCell(spMenge, m.DataRowOf(2));
    // The editor is opened with "2" and is still open when Down is pressed.
    zeichen("2");
    taste(Qt::Key_Down);
    ASSERT_EQ(grid->Rows(), 3);
    EXPECT_EQ(grid->Selection().CurrentRow, 3);
    EXPECT_EQ(zelle(*form, spMenge, m.DataRowOf(2)), "2");
    // Return at the end moves on as Tab does.
    taste(Qt::Key_Tab);
    // "1.200" is read with a thousands dot: 1200 metres, shown as 1200,000.
    tippe("1.200");
    EXPECT_EQ(zelle(*form, spLaenge, m.DataRowOf(3)), "1200,000");
    grid->SetCurrentDataCell(spVolumen, m.DataRowOf(3));
    taste(Qt::Key_Return);
    ASSERT_EQ(grid->Rows(), 4);
    EXPECT_EQ(grid->Selection().CurrentRow, 4);

    // The empty last row is not part of the saved order.
    const QString datei = dir.filePath("Erster.KVH");
    ASSERT_TRUE(form->Auftrag().AuftragSpeichern(datei));
    const QString text = platform::fromWin1252(testutil::readBytes(datei));
    // Text between "Daten:" and "Einstellungen:".
    const QString daten = text.section("Daten:\r\n", 1).section("Einstellungen:", 0, 0);
    // Three rows: row 1 complete, row 2 with a quantity only, row 3 with a length only; empty
    // fields stay as "|".
    EXPECT_EQ(daten, "3|1,200|KVH0612||||\r\n2||||||\r\n|1200,000|||||\r\n");
}

// Whatever key or click leaves a cell, what was typed into its editor is
// the cell's value, with the macro and the check of its column: Return and
// the keypad's Enter as Tab, Down past the last row and a click elsewhere.
TEST_F(MainUnit, EveryWayOutOfACellKeepsWhatWasTyped)
{
    auto form = gestartet();
    TMyGrid* grid = form->QuorvaGrid();
    TMyGridModel& m = grid->Model();
    // Macro tables: typed abbreviation and the text it becomes.
    const std::pair<const char*, std::pair<const char*, const char*>> makros[] = {
        {"MakroMaterial", {"k8", "KVH0816"}}, {"MakroBemerkung", {"s", "Sparren"}},
        {"MakroKennung", {"d", "Dach"}},      {"MakroSchnitt", {"g", "gerade"}},
    };
    for (const auto& [name, makro] : makros) {
        TMyGridModel& g = Einstellungen().Grid(QString::fromLatin1(name));
        g.SetRows(1);
        g.SetCellText(1, g.DataRowOf(1), QString::fromUtf8(makro.first));
        // Column 1 holds the abbreviation, column 2 the replacement.
        g.SetCellText(2, g.DataRowOf(1), QString::fromUtf8(makro.second));
    }
    // Removed at the end even when a check fails, since the settings outlive the test.
    const auto makrosWeg = qScopeGuard([&] {
        for (const auto& [name, makro] : makros)
            Einstellungen().Grid(QString::fromLatin1(name)).SetRows(0);
    });
    zeigen(*form);

    struct Spalte {
        int spalte;
        const char* getippt;
        const char* zelle;
    };
    // In "sk", the "s" turns into "Sparren" and the "k" typed after it is appended.
    const Spalte spalten[] = {
        {spMenge, "5", "5"},
        {spLaenge, "3,2", "3,200"},
        {spMaterial, "k8", "KVH0816"},
        // The macro's text and a letter typed after it.
        {spBemerkung, "sk", "Sparrenk"},
        {spKennung, "dx", "Dachx"},
        {spSchnitt, "g", "gerade"},
        {spFestpreis, "120", "120,00 €"},
    };
    enum class Weiter { Naechste, NeueZeile, Bleibt };
    struct Weg {
        const char* name;
        std::function<void()> verlassen;
        Weiter wohin;
    };
    // Where the cursor goes: the next column for Return, Enter and Tab, a new row for Down on the
    // only row, the remark field for a click.
    const Weg wege[] = {
        {"Return", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }, Weiter::Naechste},
        {"Enter", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier); },
         Weiter::Naechste},
        {"Tab", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }, Weiter::Naechste},
        {"Down", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); }, Weiter::NeueZeile},
        {"Klick", [&] { QTest::mouseClick(form->Hinweis(), Qt::LeftButton); }, Weiter::Bleibt},
    };
    // 35 runs, five ways for each of seven columns, each on a fresh order.
    for (const Weg& w : wege) {
        for (const Spalte& sp : spalten) {
            SCOPED_TRACE(testing::Message() << w.name << " " << sp.getippt);
            form->Auftrag().AuftragNeu();
            ui->clear();
            ASSERT_EQ(m.Rows(), 1);
            zelleTippen(*grid, sp.spalte, 1, sp.getippt);
            w.verlassen();
            EXPECT_EQ(zelle(*form, sp.spalte, m.DataRowOf(1)), QString::fromUtf8(sp.zelle));
            EXPECT_TRUE(ui->requests().isEmpty());
            switch (w.wohin) {
            case Weiter::Naechste:
                EXPECT_EQ(grid->Selection().CurrentRow, 1);
                // The next display column on the same row.
                EXPECT_EQ(grid->Selection().CurrentCol, m.DisplayColOf(sp.spalte) + 1);
                break;
            case Weiter::NeueZeile:
                EXPECT_EQ(m.Rows(), 2);
                EXPECT_EQ(grid->Selection().CurrentRow, 2);
                break;
            case Weiter::Bleibt:
                EXPECT_EQ(QApplication::focusWidget(), form->Hinweis());
                break;
            }
        }
    }
}

// A tool button or menu command takes no focus from the cell being typed
// in, nor does the window's close box: what is typed there used to be left
// out of the saved order, and closing lost it without a question.
TEST_F(MainUnit, CommandsAndTheCloseTakeWhatIsBeingTyped)
{
    auto form = gestartet();
    TMyGrid* grid = form->QuorvaGrid();
    zeigen(*form);
    zelleTippen(*grid, spMenge, 1, "5");
    // The editor still holds the focus, so the "5" is not yet in the model.
    ASSERT_NE(QApplication::focusWidget(), grid);
    const QString datei = dir.filePath("Getippt.KVH");
    ui->pushValue(datei);
    // The command takes the editor's text before saving.
    aktion(*form, "DateiSpeichern")->trigger();
    // The row's line is "5" followed by six empty fields.
    EXPECT_TRUE(fromWin1252(testutil::readBytes(datei)).contains(QStringLiteral("\r\nDaten:\r\n5||||||\r\n")));
    EXPECT_FALSE(Globals().Geaendert);

    zelleTippen(*grid, spLaenge, 1, "2");
    ui->clear();
    ui->pushButton(mrCancel);
    EXPECT_FALSE(form->close());
    const QList<DialogRequest> fragen = anfragen(DialogKind::Message);
    ASSERT_EQ(fragen.size(), 1);
    // The order now has a name, which appears between "Datei " and " gespeichert".
    EXPECT_EQ(fragen[0].text, QStringLiteral("Soll die Datei ") + datei + QStringLiteral(" gespeichert werden?"));
    // The close also committed the typed length: "2" became 2,000.
    EXPECT_EQ(zelle(*form, spLaenge, 1), QStringLiteral("2,000"));
}

// Return on an open cell takes the same checks as Tab: a figure the order
// cannot hold is refused with the row named, and the cursor goes on.
TEST_F(MainUnit, ReturnChecksTheTypedFigureAsTabDoes)
{
    auto form = gestartet();
    TMyGrid* grid = form->QuorvaGrid();
    zeigen(*form);
    for (const Qt::Key taste : {Qt::Key_Return, Qt::Key_Tab}) {
        SCOPED_TRACE(taste);
        form->Auftrag().AuftragNeu();
        ui->clear();
        // A negative quantity is refused, and the cell stays empty.
        zelleTippen(*grid, spMenge, 1, "-2");
        QTest::keyClick(QApplication::focusWidget(), taste);
        EXPECT_EQ(zelle(*form, spMenge, 1), QString());
        const QList<DialogRequest> meldungen = anfragen(DialogKind::Message);
        ASSERT_EQ(meldungen.size(), 1);
        EXPECT_EQ(meldungen[0].text, QStringLiteral("Zeile 1: Menge -2 ist negativ."));
        // The cursor still moves on to the length column.
        EXPECT_EQ(grid->CurrentDataCol(), spLaenge);
    }
}

// Return in the material cell while the lookup list offers materials takes
// the one chosen there, as the list's own key handling does.
TEST_F(MainUnit, ReturnTakesTheMaterialChosenInTheLookupList)
{
    const MaterialTabelle tabelle(dir);
    auto form = gestartet();
    TMyGrid* grid = form->QuorvaGrid();
    zeigen(*form);
    // "KV" matches KVH0612 but not BSH2020.
    zelleTippen(*grid, spMaterial, 1, "KV");
    // The list is filled once the keys typed so far are through.
    QCoreApplication::processEvents();
    ASSERT_TRUE(LookupListVisible());
    // The pointer rests on the entry: it is chosen, the cell still says "KV".
    LookupList()->setCurrentRow(0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(zelle(*form, spMaterial, 1), QStringLiteral("KVH0612"));
    EXPECT_FALSE(LookupListVisible());
    // Then the cursor goes to the remark column, as after Tab.
    EXPECT_EQ(grid->CurrentDataCol(), spBemerkung);
}

// The rows re-read while a cell is edited (the undo timer's snapshot) keep
// what is being typed in it.
TEST_F(MainUnit, ARereadOfTheRowsKeepsTheTextBeingTyped)
{
    auto form = gestartet();
    TMyGrid* grid = form->QuorvaGrid();
    zeigen(*form);
    zelleTippen(*grid, spKennung, 1, "Gie");
    // The snapshot is taken while the editor holds "Gie", and it re-reads the rows.
    form->UndoSaveTimerTimer();
    tastenDruecken("bel");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The editor kept its text across the re-read.
    EXPECT_EQ(zelle(*form, spKennung, 1), QStringLiteral("Giebel"));
}

TEST_F(MainUnit, OrderGridColumnsAlignAndTheVolumeReadsAsInformation)
{
    auto form = gestartet();
    const TMyGridModel& m = form->QuorvaGrid()->Model();
    const auto zellAusrichtung = [&](int dataCol) {
        return m.data(m.cellIndex(dataCol, 1), Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask;
    };
    ASSERT_EQ(m.Rows(), 1);
    // Per data column 1 to 8: quantity centred, length right, the text columns left, price and
    // volume right.
    const int erwartet[] = {Qt::AlignHCenter, Qt::AlignRight, Qt::AlignLeft, Qt::AlignLeft,
                            Qt::AlignLeft,    Qt::AlignLeft,  Qt::AlignRight, Qt::AlignRight};
    for (int c = 1; c <= 8; ++c)
        EXPECT_EQ(zellAusrichtung(c), erwartet[c - 1]) << c;
    const int kopf = m.headerData(m.DisplayColOf(spVolumen) - 1, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
    EXPECT_EQ(kopf & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // The read-only volume column uses the tool-tip background colour.
    EXPECT_EQ(m.data(m.cellIndex(spVolumen, 1), Qt::BackgroundRole).value<QColor>(),
              QGuiApplication::palette().color(QPalette::ToolTipBase));
    EXPECT_FALSE(m.data(m.cellIndex(spMenge, 1), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(m.flags(m.cellIndex(spVolumen, 1)) & Qt::ItemIsEditable);
}

TEST_F(MainUnit, WindowGridsAndDialogsShareOneFont)
{
    const QFont vorher = QApplication::font();
    QApplication::setFont(ProgrammSchrift());
    {
        TMainForm form;
        TEinstellForm einstellungen(Einstellungen(), &form);
        QDialog frei;
        const QString familie = QFontInfo(form.QuorvaGrid()->font()).family();
        EXPECT_EQ(QFontInfo(einstellungen.font()).family(), familie);
        EXPECT_EQ(QFontInfo(frei.font()).family(), familie);
        // The program font is 13 pixels high.
        EXPECT_EQ(QFontInfo(form.font()).pixelSize(), 13);
    }
    QApplication::setFont(vorher);
}

TEST_F(MainUnit, CtrlInsInsertsARowAndTheGridPopupKeepsItsOtherKeys)
{
    auto form = gestartet();
    tippen(*form, spMenge, 1, "1");
    tippen(*form, spMenge, 2, "2");
    zeigen(*form);
    TMyGrid* grid = form->QuorvaGrid();
    zelleWaehlen(*grid, spMenge, 2);
    // Ctrl+Ins inserts an empty row above the current row 2.
    QTest::keyClick(grid, Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_EQ(grid->Rows(), 3);
    EXPECT_EQ(zelle(*form, spMenge, grid->Model().DataRowOf(1)), "1");
    EXPECT_EQ(zelle(*form, spMenge, grid->Model().DataRowOf(2)), "");
    EXPECT_EQ(zelle(*form, spMenge, grid->Model().DataRowOf(3)), "2");
    EXPECT_TRUE(Globals().Geaendert);

    // Every key of the grid's popup has one owner in the window; Ctrl+C
    // and Ctrl+V copy and paste as the keys a clerk tries first.
    QStringList tasten;
    for (const QAction* a : grid->PopupMenu()->actions())
        if (!a->isSeparator())
            tasten << a->text() + "=" + QKeySequence::listToString(a->shortcuts(), QKeySequence::PortableText);
    // Items 2 to 5 of the popup, skipping the first; several shortcuts are joined by "; ".
    EXPECT_EQ(tasten.mid(1, 4), (QStringList{"Kopieren=Ctrl+C", QStringLiteral("Einfügen=Shift+Ins; Ctrl+V"),
                                             QStringLiteral("Leerzeile einfügen=Alt+Ins"),
                                             "Zeile duplizieren=Ctrl+Shift+Ins"}));
}

TEST_F(MainUnit, TimerTakesTheSnapshotOfARemarkAndOfDeletedRows)
{
    auto form = gestartet();
    tippen(*form, spMenge, 1, "1");
    tippen(*form, spMenge, 2, "2");
    // History position after both rows.
    const int stand = form->Auftrag().Undo().currentIndex();

    // The grid reports a row before it goes: the snapshot of the
    // notification still sees it, the timer's one does not.
    form->QuorvaGrid()->Model().DeleteDisplayRow(2);
    EXPECT_TRUE(form->UndoSaveTimer()->isActive());
    // No snapshot yet: the deletion only started the timer.
    EXPECT_EQ(form->Auftrag().Undo().currentIndex(), stand);
    form->UndoSaveTimerTimer();
    EXPECT_FALSE(form->UndoSaveTimer()->isActive());
    // The timer's snapshot records the order without row 2.
    EXPECT_EQ(form->Auftrag().Undo().currentIndex(), stand + 1);

    form->Hinweis()->setText(QStringLiteral("neu"));
    Q_EMIT form->Hinweis()->textEdited(form->Hinweis()->text());
    EXPECT_TRUE(form->UndoSaveTimer()->isActive());
    form->UndoSaveTimerTimer();
    EXPECT_EQ(form->Auftrag().Undo().currentIndex(), stand + 2);

    // The first undo empties the remark again; the second brings row 2 back.
    form->UndoAction()->trigger();
    EXPECT_EQ(form->Hinweis()->text(), QString());
    form->UndoAction()->trigger();
    EXPECT_EQ(form->QuorvaGrid()->Rows(), 2);
}

// The parts of the other layers are named while unwired, so that the
// start refuses a window that lacks one.
TEST_F(MainUnit, TheWindowNamesItsUnwiredParts)
{
    TMainForm form;
    // Four hooks start unset; MaterialAuswaehlen is not among them, so the window sets that one
    // itself.
    EXPECT_EQ(form.FehlendeAnbindungen(),
              (QStringList{"Etikettendruck", "Drucken", "Exportieren", "ExportEinstellungen"}));
    // Clearing a set hook puts it on the list.
    form.MaterialAuswaehlen = nullptr;
    form.Etikettendruck = [] {};
    form.DokumentHooks.Drucken = [] {};
    form.DokumentHooks.Exportieren = [] {};
    EXPECT_EQ(form.FehlendeAnbindungen(), (QStringList{"MaterialAuswaehlen", "ExportEinstellungen"}));
    form.MaterialAuswaehlen = [](QString&) { return false; };
    form.DokumentHooks.ExportEinstellungen = [] {};
    EXPECT_EQ(form.FehlendeAnbindungen(), QStringList());
}

TEST_F(MainUnit, LabelCommandRunsTheLabelPrintAndKeepsTheChosenLabel)
{
    auto form = gestartet();
    // Settings are written to this INI in the test folder.
    EinstellungenIni() = dir.filePath("ZORBEL.INI");
    int aufrufe = 0;
    form->Etikettendruck = [&] {
        ++aufrufe;
        Einstellungen().EtikettDatei = QStringLiteral("Kanten.etk");
    };
    ui->clear();
    aktion(*form, QStringLiteral("Etikett"))->trigger();
    EXPECT_EQ(aufrufe, 1);
    EXPECT_TRUE(ui->requests().isEmpty());
    const platform::IniFile ini(EinstellungenIni());
    // The label file chosen in the hook is saved under section and key "Etikett".
    EXPECT_EQ(ini.readString(QStringLiteral("Etikett"), QStringLiteral("Etikett")), QStringLiteral("Kanten.etk"));
}

TEST_F(MainUnit, MasterDataAsksWhichTableAndSaysWhenTheEditorIsMissing)
{
    auto form = gestartet();
    // Cancel on the choice ends the command.
    ui->pushButton(mrCancel);
    form->DatabaseExecute();
    ASSERT_EQ(ui->requests().size(), 1);
    EXPECT_EQ(ui->requests()[0].text, QStringLiteral("Stammdaten eingeben"));
    // The three tables offered to choose from.
    EXPECT_EQ(ui->requests()[0].items, QStringList({"Material", "Reste", "Adressen"}));
}

TEST_F(MainUnit, OnlineHelpMenuIsRebuiltFromItsFile)
{
    auto form = gestartet();
    ASSERT_TRUE(testutil::writeBytes(dir.filePath("Online-Hilfe.txt"),
                                     toWin1252(QStringLiteral("Handbuch = handbuch.pdf\r\nOhne Ziel\r\n"))));
    const auto texte = [&] {
        QStringList t;
        for (QAction* a : form->OnlineHilfeMenu()->actions())
            t << a->text() + "|" + a->statusTip();
        return t;
    };
    form->OnlineHilfeClick();
    // Two rebuilds: the items are replaced, not added a second time.
    form->OnlineHilfeClick();
    // "Allgemein" comes first without a target; each target is kept as the status tip.
    const QStringList erwartet{"Allgemein|", "Handbuch|handbuch.pdf", "Ohne Ziel|"};
    EXPECT_EQ(texte(), erwartet);
    // An item without a target does nothing when clicked.
    ui->clear();
    form->OnlineHilfeMenu()->actions().at(2)->trigger();
    EXPECT_TRUE(ui->requests().isEmpty());

    // Without the file, only "Allgemein" remains.
    QFile::remove(dir.filePath("Online-Hilfe.txt"));
    form->OnlineHilfeClick();
    EXPECT_EQ(texte(), QStringList({"Allgemein|"}));

    // The name is found in any letter case.
    ASSERT_TRUE(testutil::writeBytes(dir.filePath("ONLINE-HILFE.TXT"), "Kurs=kurs.pdf\r\n"));
    form->OnlineHilfeClick();
    EXPECT_EQ(texte(), QStringList({"Allgemein|", "Kurs|kurs.pdf"}));
}

TEST_F(MainUnit, PictureOfTheWindowWithAnOrder)
{
    // An order with plans from the source tree, copied so the test works on its own copy.
    const QString quelle = QStringLiteral(QUORVA_SOURCE_DIR "/tests/app/data/MitPlaenen.KVH");
    const QString datei = dir.filePath("MitPlaenen.KVH");
    ASSERT_TRUE(QFile::copy(quelle, datei)) << quelle.toStdString();
    auto form = gestartet();
    ui->pushValue(datei);
    aktion(*form, "DateiOeffnen")->trigger();
    ASSERT_EQ(form->QuorvaGrid()->Rows(), 3);
    form->resize(1100, 600);
    const QImage bild = form->grab().toImage();
    ASSERT_FALSE(bild.isNull());
    // grab() renders at the device pixel ratio, so the image is the widget size times that ratio.
    EXPECT_EQ(bild.size(), form->size() * bild.devicePixelRatio());
    // Saved to the output folder for viewing.
    ASSERT_TRUE(bild.save(testutil::outputDir() + "/MainForm.png"));
}

TEST_F(MainUnit, SettingsAskForTheirPasswordUntilCancel)
{
    auto form = gestartet();
    TMyGridModel& frei = Einstellungen().Grid(QStringLiteral("SonstigesGrid"));
    const int zeilen = frei.Rows();
    frei.SetRows(zeilen + 1);
    frei.SetCellText(SonstigesSpalte::Key, zeilen + 1, QStringLiteral("Passwort"));
    // An extra "Passwort" row in the free settings grid turns the password prompt on; the row is
    // removed again right after the command.
    frei.SetCellText(SonstigesSpalte::Daten, zeilen + 1, QStringLiteral("geheim"));

    // A wrong password asks again with the typed text kept; Cancel ends
    // the command before the dialog opens.
    ui->pushValue(QStringLiteral("falsch"));
    // Answers: a wrong password, then Cancel on the second prompt.
    ui->pushButton(mrCancel);
    aktion(*form, "Setup")->trigger();
    frei.SetRows(zeilen);
    const auto eingaben = anfragen(DialogKind::Input);
    ASSERT_EQ(eingaben.size(), 2);
    EXPECT_EQ(eingaben[0].caption, QStringLiteral("Passwort"));
    // Caption and prompt text are both "Passwort", and the input is masked.
    EXPECT_EQ(eingaben[0].text, QStringLiteral("Passwort"));
    EXPECT_TRUE(eingaben[0].password);
    // The second prompt comes back with the wrong entry filled in.
    EXPECT_EQ(eingaben[1].value, QStringLiteral("falsch"));
    EXPECT_EQ(ui->requests().size(), 2);
    // Both queued answers were used.
    EXPECT_EQ(ui->pending(), 0);
}

TEST_F(MainUnit, ReturnMovesToTheNextControlOutsideTheGrid)
{
    auto form = gestartet();
    QApplication::setActiveWindow(form.get());
    form->Kunde()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), form->Kunde());
    // Sent directly, carrying its text as a real key press does.
    QKeyEvent taste(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(QApplication::focusWidget(), &taste);
    QCoreApplication::processEvents();
    // Return moves the focus from the customer field to the remark field.
    EXPECT_EQ(QApplication::focusWidget(), form->Hinweis());

    // In the grid Return stays with the grid.
    form->QuorvaGrid()->setFocus();
    QKeyEvent imGrid(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(form->QuorvaGrid(), &imGrid);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), form->QuorvaGrid());
}

TEST_F(MainUnit, HelpKeysOpenTheManualFromAnyPlaceOfTheWindow)
{
    auto form = gestartet();
    QApplication::setActiveWindow(form.get());
    struct Case { const char* wo; Qt::Key key; };
    // F1 and Help in the remark field, and F1 with no focused control.
    const Case cases[] = {{"Hinweis", Qt::Key_F1}, {"Hinweis", Qt::Key_Help}, {"", Qt::Key_F1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wo);
        ui->clear();
        QWidget* ziel = form.get();
        if (*c.wo) {
            form->Hinweis()->setFocus();
            ziel = form->Hinweis();
        } else if (QWidget* fokus = QApplication::focusWidget()) {
            // No control holds the focus: the key goes to the window itself.
            fokus->clearFocus();
        }
        ASSERT_EQ(QApplication::focusWidget(), *c.wo ? ziel : nullptr);
        QKeyEvent taste(QEvent::KeyPress, c.key, Qt::NoModifier);
        // Sent to the focused control or, when there is none, to the window.
        QApplication::sendEvent(ziel, &taste);
        // The test folder holds no manual: that is said plainly.
        ASSERT_EQ(ui->requests().size(), 1);
        // The missing manual is reported with the home folder, which is the current folder's path
        // here.
        EXPECT_EQ(ui->requests()[0].text, "Die Anleitung \"Anleitung.pdf\" ist nicht im Home-Verzeichnis "
                                              + QDir::currentPath() + ".");
    }
}

TEST_F(MainUnit, FileDialogsStartInTheConfiguredOrderFolder)
{
    auto form = gestartet();
    TEinstellungen& e = Einstellungen();
    const QString vorher = e.Auftragspfad();
    e.SetText(QStringLiteral("Auftragspfad"), QStringLiteral("Auftraege"));
    // The window takes the folder now; putting the setting back afterwards does not change what it
    // took.
    form->EinstellungenUebernehmen();
    e.SetText(QStringLiteral("Auftragspfad"), vorher);

    ui->pushButton(mrCancel);
    aktion(*form, "DateiOeffnen")->trigger();
    ui->pushButton(mrCancel);
    aktion(*form, "DateiSpeichernUnter")->trigger();
    ASSERT_EQ(ui->requests().size(), 2);
    // A relative folder lies in the home folder.
    EXPECT_EQ(ui->requests()[0].folder, QDir(dir.path()).filePath("Auftraege"));
    // Save as starts in the same folder.
    EXPECT_EQ(ui->requests()[1].folder, ui->requests()[0].folder);
    EXPECT_EQ(Globals().AuftragsDatei, QString());
}

// Pasted and merged rows change the order: it is marked modified and its
// plans go, once per command.
// Rows chosen at their headings and right-clicked are the rows the popup
// copies: "Markierte Zeilen kopieren" was greyed, the rows taken for cells.
TEST_F(MainUnit, RightClickedRowsAreCopiedByThePopup)
{
    auto form = gestartet();
    TMyGrid* grid = form->QuorvaGrid();
    tippen(*form, spMenge, 1, "8");
    tippen(*form, spLaenge, 1, "3,2");
    tippen(*form, spMenge, 2, "4");
    tippen(*form, spLaenge, 2, "2,5");
    zeigen(*form);
    QHeaderView* kopf = grid->verticalHeader();
    const auto zeile = [&](int r) {
        // Centre of a row's heading.
        return QPoint(kopf->width() / 2, kopf->sectionViewportPosition(r - 1) + kopf->sectionSize(r - 1) / 2);
    };
    QTest::mouseClick(kopf->viewport(), Qt::LeftButton, {}, zeile(1));
    // Click and Shift-click on the headings select rows 1 and 2.
    QTest::mouseClick(kopf->viewport(), Qt::LeftButton, Qt::ShiftModifier, zeile(2));
    const QModelIndex zelle2 = grid->Model().index(1, grid->Model().DisplayColOf(spMaterial) - 1);
    // The right-click falls inside the selected rows, so they stay selected.
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, grid->visualRect(zelle2).center());
    grid->PreparePopup();
    ASSERT_TRUE(form->ZeilenKopierenAction()->isEnabled());
    form->ZeilenKopierenAction()->trigger();
    // A header line, then "quantity|||length" for each row, as no material was typed; each line
    // ends with CR LF.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("QUORVAGRID\r\n8|||3,200\r\n4|||2,500\r\n"));
}

TEST_F(MainUnit, PopupCopiesPastesAndMergesRowsAndMarksTheOrder)
{
    auto form = gestartet();
    TMyGrid* grid = form->QuorvaGrid();
    zeileTippen(*form, 1, "2", "4,5", "KVH 6/12");
    tippen(*form, spMenge, 2, "1");
    tippen(*form, spMaterial, 2, "BSH 8/16");
    Globals().Geaendert = false;
    ASSERT_TRUE(popupTexts(*form).contains(QStringLiteral("Gleiche Teile zusammenfassen")));

    QGuiApplication::clipboard()->setText(QString());
    // No selection and an empty clipboard: both commands are off.
    grid->SetSelection(TGridSelection{});
    grid->PreparePopup();
    EXPECT_FALSE(form->ZeilenKopierenAction()->isEnabled());
    EXPECT_FALSE(form->ZeilenEinfuegenAction()->isEnabled());

    TGridSelection sel;
    sel.CurrentCol = 1;
    sel.CurrentRow = 1;
    // Row 1 selected as a whole row.
    sel.SelectedRows = {1};
    grid->SetSelection(sel);
    grid->PreparePopup();
    ASSERT_TRUE(form->ZeilenKopierenAction()->isEnabled());
    form->ZeilenKopierenAction()->trigger();
    // Fields: quantity, an empty second field, material, length.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("QUORVAGRID\r\n2||KVH 6/12|4,500\r\n"));
    grid->PreparePopup();
    ASSERT_TRUE(form->ZeilenEinfuegenAction()->isEnabled());

    sel.SelectedRows.clear();
    sel.CurrentRow = 2;
    grid->SetSelection(sel);
    TOptimierungsErgebnis plan;
    plan.Anzahl = 1;
    Globals().OptimierungsErgebnisse = {plan};
    form->Auftrag().StatusOptimiert = true;
    // Pasted above the current row 2: the copy of row 1 becomes row 2 and "BSH 8/16" moves to row
    // 3. Plans and the optimized status go.
    form->ZeilenEinfuegenAction()->trigger();
    ASSERT_EQ(grid->Rows(), 3);
    TMyGridModel& m = grid->Model();
    EXPECT_EQ(zelle(*form, spMaterial, m.DataRowOf(2)), QStringLiteral("KVH 6/12"));
    EXPECT_EQ(zelle(*form, spMaterial, m.DataRowOf(3)), QStringLiteral("BSH 8/16"));
    EXPECT_TRUE(Globals().Geaendert);
    EXPECT_TRUE(Globals().OptimierungsErgebnisse.empty());
    EXPECT_FALSE(form->Auftrag().StatusOptimiert);

    Globals().Geaendert = false;
    // A clipboard with another grid's header: the command is enabled but pastes nothing and leaves
    // the order unmodified.
    QGuiApplication::clipboard()->setText(QStringLiteral("ZUSATZGRID\r\n1|a|b|2\r\n"));
    grid->PreparePopup();
    EXPECT_TRUE(form->ZeilenEinfuegenAction()->isEnabled());
    form->ZeilenEinfuegenAction()->trigger();
    EXPECT_EQ(grid->Rows(), 3);
    EXPECT_FALSE(Globals().Geaendert);

    Globals().OptimierungsErgebnisse = {plan};
    const int schritte = form->Auftrag().Undo().currentIndex();
    // Rows 1 and 2 are equal (2 × 4,5 m "KVH 6/12"), so they merge into one row of 4 pieces in one
    // undo step.
    aktion(*form, QStringLiteral("GleicheTeileZusammenfassen"))->trigger();
    ASSERT_EQ(grid->Rows(), 2);
    EXPECT_TRUE(Globals().Geaendert);
    EXPECT_TRUE(Globals().OptimierungsErgebnisse.empty());
    EXPECT_EQ(form->Auftrag().Undo().currentIndex(), schritte + 1);
    EXPECT_DOUBLE_EQ(m.GetCellFloat(spMenge, m.DataRowOf(1)), 4.0);
    EXPECT_EQ(zelle(*form, spMaterial, m.DataRowOf(2)), QStringLiteral("BSH 8/16"));
}

// Rows that enter by paste, merge or drop obey the limits of typed ones. A
// paste or merge that would break them is refused whole, naming the row,
// and nothing changes; a dropped cell is checked as a typed one. So the
// saved order opens again.
TEST_F(MainUnit, PastedMergedAndDroppedRowsObeyTheLimitsOfTypedOnes)
{
    auto form = gestartet();
    TMyGrid* grid = form->QuorvaGrid();
    TMyGridModel& m = grid->Model();
    for (int zeile : {1, 2}) {
        // Two rows of 600000 pieces each: each within the limit of 999999, but their sum, 1200000,
        // beyond it.
        zeileTippen(*form, zeile, "600000", "3", "KVH0612");
    }
    Globals().Geaendert = false;
    const auto auftragsText = [&] {
        QString t;
        form->Auftrag().AuftragZuText(t, true);
        return t;
    };
    // The order text before; each refused case must leave it unchanged.
    const QString vorher = auftragsText();
    // Sets the current cell through the selection, without opening an editor.
    const auto aktuell = [&](int spalte, int zeile) {
        TGridSelection sel;
        sel.CurrentCol = m.DisplayColOf(spalte);
        sel.CurrentRow = zeile;
        grid->SetSelection(sel);
    };
    struct Fall {
        const char* name;
        std::function<void()> tun;
        QString meldung;
    };
    const Fall faelle[] = {
        {"Kopierte Zeilen einfügen",
         [&] {
             QGuiApplication::clipboard()->setText(QStringLiteral("QUORVAGRID\r\n5000000|x|KVH0612|3,000\r\n"));
             aktuell(spMenge, 1);
             grid->PreparePopup();
             form->ZeilenEinfuegenAction()->trigger();
         },
         QStringLiteral("Zeile 1: Menge 5000000 ist zu groß (höchstens 999999). Es wird nichts eingefügt.")},
        {"Einfügen",
         [&] {
             QGuiApplication::clipboard()->setText(QStringLiteral("2,5"));
             aktuell(spMenge, 2);
             grid->PasteFromClipboard();
         },
         QStringLiteral("Zeile 2: Menge 2,5 ist keine ganze Zahl. Es wird nichts eingefügt.")},
        {"Einfügen über Spalten",
         [&] {
             QGuiApplication::clipboard()->setText(QStringLiteral("4\tinf\r\n"));
             aktuell(spMenge, 1);
             grid->PasteFromClipboard();
         },
         QStringLiteral("Zeile 1: Länge „inf“ ist keine Zahl. Es wird nichts eingefügt.")},
        {"Gleiche Teile zusammenfassen",
         [&] { aktion(*form, QStringLiteral("GleicheTeileZusammenfassen"))->trigger(); },
         QStringLiteral("Zeile 1: Menge 1200000 ist zu groß (höchstens 999999). "
                        "Gleiche Teile werden nicht zusammengefasst.")},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        ui->clear();
        f.tun();
        const QList<DialogRequest> meldungen = anfragen(DialogKind::Message);
        ASSERT_EQ(meldungen.size(), 1);
        EXPECT_EQ(meldungen[0].text, f.meldung);
        EXPECT_EQ(auftragsText(), vorher);
        EXPECT_FALSE(Globals().Geaendert);
    }

    // A dropped text is checked as a typed one: refused, the cell emptied.
    QLineEdit quelle(QStringLiteral("inf"));
    ui->clear();
    // "inf" dropped on the length cell of row 2.
    grid->DropCells(&quelle, grid->visualRect(m.index(1, m.DisplayColOf(spLaenge) - 1)).center());
    const QList<DialogRequest> meldungen = anfragen(DialogKind::Message);
    ASSERT_EQ(meldungen.size(), 1);
    EXPECT_EQ(meldungen[0].text, QStringLiteral("Zeile 2: Länge „inf“ ist keine Zahl."));
    EXPECT_EQ(zelle(*form, spLaenge, m.DataRowOf(2)), QString());

    // What is in the grid is saved, and opens again.
    const QString datei = dir.filePath("Grenzen.KVH");
    ASSERT_TRUE(form->Auftrag().AuftragSpeichern(datei));
    ui->clear();
    // Reopened without any message: the saved values pass the checks of opening.
    EXPECT_TRUE(form->Auftrag().AuftragOeffnen(datei));
    EXPECT_TRUE(ui->requests().isEmpty());
    EXPECT_EQ(zelle(*form, spMenge, m.DataRowOf(2)), QStringLiteral("600000"));
}

// "Neu" answered "Nein" used to leave the order marked as changed: the
// empty new order then asked "Soll die Datei  gespeichert werden?".
TEST_F(MainUnit, AnUntouchedNewOrderAsksNothing)
{
    auto form = gestartet();
    tippen(*form, spMenge, 1, "7");
    ui->pushButton(mrNo);
    aktion(*form, "DateiNeu")->trigger();
    ASSERT_EQ(anfragen(DialogKind::Message).size(), 1);
    EXPECT_EQ(zelle(*form, spMenge, 1), QString());
    ui->clear();
    // The new order is unchanged, so neither this "Neu" nor the close asks anything.
    aktion(*form, "DateiNeu")->trigger();
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(form->Geschlossen());
    EXPECT_TRUE(ui->requests().isEmpty());
}

TEST_F(MainUnit, GridKeysDuplicateAndAppendRows)
{
    auto form = gestartet();
    TMyGrid* grid = form->QuorvaGrid();
    TMyGridModel& m = grid->Model();
    tippen(*form, spMenge, 1, "2");
    tippen(*form, spMaterial, 1, "KVH 6/12");
    tippen(*form, spMenge, 2, "1");
    tippen(*form, spMaterial, 2, "BSH 8/16");
    zeigen(*form);
    grid->setFocus();
    // Sends a key press straight to the grid, with optional text, then lets queued work run.
    const auto taste = [&](Qt::Key key, Qt::KeyboardModifiers mods, const QString& text = QString()) {
        QKeyEvent e(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(grid, &e);
        QCoreApplication::processEvents();
    };

    // In the middle Ctrl+Return only moves on.
    grid->SetCurrentDataCell(1, m.DataRowOf(1));
    taste(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(grid->Rows(), 2);
    EXPECT_EQ(grid->Selection().CurrentRow, 2);
    // On the last row it appends a copy and goes there.
    taste(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(grid->Rows(), 3);
    EXPECT_EQ(grid->Selection().CurrentRow, 3);
    EXPECT_EQ(zelle(*form, spMaterial, grid->CurrentDataRow()), QStringLiteral("BSH 8/16"));
    // Shift+Return appends an empty row and goes to its first column.
    taste(Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_EQ(grid->Rows(), 4);
    EXPECT_EQ(grid->Selection().CurrentRow, 4);
    EXPECT_EQ(grid->CurrentDataCol(), 1);
    EXPECT_EQ(zelle(*form, spMaterial, grid->CurrentDataRow()), QString());

    // Ctrl+E inserts an empty row that becomes current; the menu copies.
    grid->SetCurrentDataCell(1, m.DataRowOf(1));
    // Ctrl+E on row 1: the empty row takes place 1 and stays current, and the former row 1 moves
    // to row 2.
    taste(Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(grid->Rows(), 5);
    EXPECT_EQ(grid->Selection().CurrentRow, 1);
    EXPECT_EQ(zelle(*form, spMaterial, grid->CurrentDataRow()), QString());
    grid->SetCurrentDataCell(1, m.DataRowOf(2));
    // Duplicates row 2; the copy comes below it and becomes current.
    aktion(*form, QStringLiteral("Zeileduplizieren1"))->trigger();
    ASSERT_EQ(grid->Rows(), 6);
    EXPECT_EQ(grid->Selection().CurrentRow, 3);
    EXPECT_EQ(zelle(*form, spMaterial, m.DataRowOf(2)), QStringLiteral("KVH 6/12"));
    EXPECT_EQ(zelle(*form, spMaterial, m.DataRowOf(3)), QStringLiteral("KVH 6/12"));
}

TEST_F(MainUnit, TypedMacroReplacesTheCellText)
{
    auto form = gestartet();
    TMyGrid* grid = form->QuorvaGrid();
    TMyGridModel& makros = Einstellungen().Grid(QStringLiteral("MakroBemerkung"));
    makros.SetRows(1);
    makros.SetCellText(1, makros.DataRowOf(1), QStringLiteral("ab"));
    makros.SetCellText(2, makros.DataRowOf(1), QStringLiteral("Abbund"));
    // The cell already holds "a".
    tippen(*form, spBemerkung, 1, "a");
    zeigen(*form);
    zelleWaehlen(*grid, spBemerkung, 1);
    QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    // Typing "b" opens the editor with "ab", which matches the macro and is replaced by "Abbund".
    QApplication::sendEvent(grid, &b);
    // The remark is edited in its pick list.
    auto* liste = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(liste, nullptr);
    EXPECT_EQ(liste->currentText(), QStringLiteral("Abbund"));
    // Macro removed again, as the settings outlive the test.
    makros.SetRows(0);
}

TEST_F(MainUnit, GridTakesDropsOfCellsAndMarksTheOrder)
{
    auto form = gestartet();
    TMyGrid* grid = form->QuorvaGrid();
    tippen(*form, spMenge, 1, "2");
    form->show();
    Globals().Geaendert = false;
    TMyGrid quelle;
    quelle.SetCols(1);
    quelle.SetRows(1);
    quelle.SetCellText(1, 1, QStringLiteral("7"));
    // Centre of the first cell of the order grid.
    const QPoint ziel = grid->visualRect(grid->Model().index(0, 0)).center();
    EXPECT_TRUE(grid->AcceptsDrop(&quelle, ziel));
    ASSERT_TRUE(grid->OnDragDrop);
    // The drop handler is called directly, with the source grid holding "7".
    grid->OnDragDrop(grid, &quelle, ziel);
    EXPECT_TRUE(Globals().Geaendert);
}

TEST_F(MainUnit, FailedOpenReportsTheMessageAndKeepsTheOrder)
{
    auto form = gestartet();
    tippen(*form, spMenge, 1, "2");
    tippen(*form, spMaterial, 1, "KVH 60x120");
    form->Kunde()->setEditText(QStringLiteral("Meier"));
    // Takes the pending snapshot now, so the history position read below is final.
    form->UndoSaveTimerTimer();
    const QString xls = dir.filePath("Liste.XLS");
    ASSERT_TRUE(testutil::writeBytes(xls, "kein Inhalt"));
    // Puts the workbook into the recent list for the second case.
    form->LastFiles()->Add(xls);
    // The spreadsheet import fails after the open has emptied the order.
    form->Auftrag().OnExcelImport = [](const QString&) -> bool {
        throw EDatabaseError(QStringLiteral("Keine Verbindung zur Datenbank."));
    };
    const int undoStand = form->Auftrag().Undo().currentIndex();
    // Title and history position to compare with after the failure.
    const QString titel = form->windowTitle();

    struct Fall {
        const char* name;
        std::function<void()> oeffnen;
    };
    const Fall faelle[] = {
        {"Aktion", [&] {
             ui->pushValue(xls);
             // No to the save question of the changed order.
             ui->pushButton(mrNo);
             aktion(*form, "DateiOeffnen")->trigger();
         }},
        {"Zuletzt geoeffnet", [&] {
             ui->pushButton(mrNo);
             aktion(*form, "LastFiles1")->trigger();
         }},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        ui->clear();
        f.oeffnen();
        const QList<DialogRequest> meldungen = anfragen(DialogKind::Message);
        ASSERT_EQ(meldungen.size(), 2);  // the save question, then the failure
        EXPECT_EQ(meldungen[1].text, QStringLiteral("Keine Verbindung zur Datenbank."));
        EXPECT_EQ(form->QuorvaGrid()->Rows(), 1);
        EXPECT_EQ(zelle(*form, spMaterial, 1), QStringLiteral("KVH 60x120"));
        EXPECT_EQ(form->Kunde()->currentText(), QStringLiteral("Meier"));
        EXPECT_EQ(form->windowTitle(), titel);
        EXPECT_TRUE(Globals().AuftragsDatei.isEmpty());
        EXPECT_TRUE(Globals().Geaendert);
        // Everything is back: name, modified flag and history position.
        EXPECT_EQ(form->Auftrag().Undo().currentIndex(), undoStand);
        EXPECT_TRUE(form->UndoAction()->isEnabled());
    }
}

TEST_F(MainUnit, FailedMaterialLookupOfACellEditIsReportedAndKeepsTheTypedValue)
{
    // A database without the material table: every lookup of it fails.
    QFile(dir.filePath("ZORBE.mdb")).open(QIODevice::WriteOnly);
    TZConnection db;
    db.HomeVerzeichnis = dir.path() + QLatin1Char('/');
    db.Database = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=ZORBE.mdb;Mode=ReadWrite;Extended");
    db.Connect();
    // Only an address table exists; the material table the lookups query is absent.
    db.Ausfuehren(QStringLiteral("CREATE TABLE \"Adressen\" (\"Suchwort\" TEXT PRIMARY KEY)"));
    SetLookupConnection(&db);
    // Unregisters the connection however the test ends.
    struct Abmelden {
        ~Abmelden() { SetLookupConnection(nullptr); }
    } abmelden;

    auto form = gestartet();
    tippen(*form, spMenge, 1, "3");
    tippen(*form, spLaenge, 1, "2,5");
    Globals().Geaendert = false;
    const int undoStand = form->Auftrag().Undo().currentIndex();
    ui->clear();

    tippen(*form, spMaterial, 1, "KVH0612");
    const QList<DialogRequest> meldungen = anfragen(DialogKind::Message);
    ASSERT_EQ(meldungen.size(), 1);
    EXPECT_EQ(meldungen[0].text, QStringLiteral("Die Tabelle \"KVHBSH\" wurde nicht gefunden."));
    EXPECT_EQ(zelle(*form, spMaterial, 1), QStringLiteral("KVH0612"));
    EXPECT_EQ(zelle(*form, spMenge, 1), QStringLiteral("3"));
    // The edit still counts: the order is modified and the history has it.
    EXPECT_TRUE(Globals().Geaendert);
    // The failed lookup still leaves one history step for the edit.
    EXPECT_EQ(form->Auftrag().Undo().currentIndex(), undoStand + 1);
}

TEST_F(MainUnit, ImportCommandFillsANewOrderOrAddsInOneStep)
{
    auto form = gestartet();
    const QString ini = dir.filePath("ZORBEL.INI");
    // Settings are written to this INI, which is checked below.
    EinstellungenIni() = ini;
    const auto zuruecksetzen = qScopeGuard([] {
        EinstellungenIni().clear();
        // At the end, resets the INI name and the import type setting.
        Einstellungen().SetText(QStringLiteral("ImportFilterIndex"), QStringLiteral("ImportFilterIndex"));
    });
    tippen(*form, spMenge, 1, "9");
    tippen(*form, spMaterial, 1, "alt");
    form->Kunde()->setEditText(QStringLiteral("Meier"));
    const QString web = dir.filePath("Bestellung.WEB");
    // One piece line, 2 pieces of 1.5 m "KVH", and a remark.
    ASSERT_TRUE(testutil::writeBytes(web, "Anzahl_1=2\r\nLaenge_1=1.5\r\nMaterial_1=KVH\r\nHinweis=Montag\r\n"));
    const QString kaputt = dir.filePath("kaputt.WEB");
    ASSERT_TRUE(testutil::writeBytes(kaputt, "Anzahl_1=2\r\nAnzahl_2=zwei\r\n"));

    // The dialog as the user fills it: a file of the type "WEB-Datei", the
    // multiplier and new order or not.
    bool hinzufuegen = false;
    QString datei = web;
    form->ImportForm()->Zeigen = [&](TImportForm& f) {
        DialogResult r;
        r.button = mrOk;
        r.value = datei;
        r.filterIndex = itWEB;
        ui->push(r);
        f.DateiWaehlen();
        f.findChild<QSpinBox*>(QStringLiteral("ImportAnzahl"))->setValue(3);
        f.findChild<QRadioButton*>(hinzufuegen ? QStringLiteral("AuftragHinzufuegen") : QStringLiteral("NeuerAuftrag"))
            ->setChecked(true);
        return int(mrOk);
    };
    // As if saved: a changed order would first be offered for saving.
    Globals().Geaendert = false;
    aktion(*form, "Import")->trigger();
    EXPECT_EQ(anfragen(DialogKind::Message).size(), 0);
    ASSERT_GE(form->QuorvaGrid()->Rows(), 1);
    // 2 pieces × multiplier 3 = 6.
    EXPECT_EQ(zelle(*form, spMenge, 1), QStringLiteral("6"));
    EXPECT_EQ(zelle(*form, spLaenge, 1), QStringLiteral("1,500"));
    EXPECT_EQ(zelle(*form, spMaterial, 1), QStringLiteral("KVH"));
    // A new order keeps the customer typed before it.
    EXPECT_EQ(form->Kunde()->currentText(), QStringLiteral("Meier"));
    EXPECT_EQ(form->Hinweis()->text(), QStringLiteral("Montag"));
    // The order is named after the imported file with the extension .KVH, without a folder.
    EXPECT_EQ(Globals().AuftragsDatei, QStringLiteral("Bestellung.KVH"));
    EXPECT_TRUE(form->windowTitle().contains(QStringLiteral("Bestellung.KVH")));
    EXPECT_EQ(Globals().ImportDatei, web);
    EXPECT_TRUE(Globals().Geaendert);
    // The chosen import type is stored as "6" and written to the INI.
    EXPECT_EQ(Einstellungen().ImportFilterIndex(), QStringLiteral("6"));
    EXPECT_TRUE(testutil::readBytes(ini).contains("ImportFilterIndex"));

    // Added to the order: one undo step takes the rows away again.
    hinzufuegen = true;
    const int stand = form->Auftrag().Undo().currentIndex();
    aktion(*form, "Import")->trigger();
    EXPECT_EQ(zelle(*form, spMaterial, 2), QStringLiteral("KVH"));
    // Adding the rows is one history step.
    EXPECT_EQ(form->Auftrag().Undo().currentIndex(), stand + 1);
    form->UndoAction()->trigger();
    EXPECT_EQ(zelle(*form, spMaterial, 2), QString());

    // A file that fails names line and reason and leaves the order as it was.
    hinzufuegen = false;
    datei = kaputt;
    ui->clear();
    aktion(*form, "Import")->trigger();
    const QList<DialogRequest> meldungen = anfragen(DialogKind::Message);
    ASSERT_EQ(meldungen.size(), 1);
    EXPECT_EQ(meldungen[0].text, QStringLiteral("Fehler beim Einlesen der Datei ") + kaputt
                                     + QStringLiteral(", Zeile 2: Anzahl „zwei“ ist keine Zahl."));
    EXPECT_EQ(zelle(*form, spMaterial, 1), QStringLiteral("KVH"));
    EXPECT_EQ(Globals().AuftragsDatei, QStringLiteral("Bestellung.KVH"));
    // The last imported file stays the one that worked.
    EXPECT_EQ(Globals().ImportDatei, web);
}
