/*
 * Main window of the order editor. It builds menus, tool bar, info panel and grids in code and
 * wires them to one TAuftragDokument, which Globals().Auftrag also holds. Nearly every user action
 * runs through Befehl and so through BefehlAusfuehren with the document; befehlVerbinden first
 * commits an open cell editor. Edits, pastes, deletions and typed customer or remark text end in
 * AuftragGeaendert or getippt, which mark the order changed and restart a one-second timer whose
 * tick takes an undo snapshot. An application-wide event filter sends key presses to the grid
 * handling, F1 and Enter-as-Tab.
 */
#include "app/ui/MainUnit.h"

#include "Allgemeines/DebugLog.h"
#include "Allgemeines/GridLib.h"
#include "Allgemeines/LastfileUnit.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"
#include "Allgemeines/VistaTools.h"
#include "Allgemeines/ui/GridDrag.h"
#include "Allgemeines/ui/ImageCheckboxUnit.h"
#include "Allgemeines/ui/LookupListBox.h"
#include "Allgemeines/ui/MyGrid.h"
#include "Allgemeines/ui/MyPageControl.h"
#include "app/Anbindung.h"
#include "app/AuftragDokument.h"
#include "app/AuftragImport.h"
#include "app/AuftragText.h"
#include "app/Auftragsgrid.h"
#include "app/DataModul.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "app/Hauptfenster.h"
#include "app/MaterialTauschen.h"
#include "app/ProgrammStart.h"
#include "app/Schnittplanseite.h"
#include "app/VerarbeitungBuchung.h"
#include "app/VerarbeitungOptimierung.h"
#include "app/VerarbeitungPlan.h"
#include "app/VerarbeitungStammdaten.h"
#include "app/ui/AuswahlForm.h"
#include "app/ui/EinstellungenForm.h"
#include "app/ui/ImportDialogUnit.h"
#include "platform/ExceptionText.h"
#include "app/ui/LaengenEingabeForm.h"
#include "app/ui/OptForm.h"
#include "app/ui/ProgressForm.h"
#include "app/ui/StammdatenForm.h"
#include "app/ui/TauschenForm.h"
#include "platform/Interaction.h"
#include "platform/Paths.h"
#include "ui_MainUnit.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// The text field of a cell editor: a line edit or the field of a pick list.
QLineEdit* zellEditor(QWidget* fokus)
{
    // An editable combo box yields its line edit; any other widget that is not a QLineEdit gives
    // null.
    if (auto* liste = qobject_cast<QComboBox*>(fokus))
        return liste->lineEdit();
    return qobject_cast<QLineEdit*>(fokus);
}

QPalette infoFarben(QPalette p)
{
    // The window colours are replaced by the tooltip colours, so info panels look like a tooltip.
    p.setColor(QPalette::Window, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::WindowText, p.color(QPalette::ToolTipText));
    return p;
}

void statusBoxEinrichten(TImageCheckBox* box, const QString& an, const QString& aus)
{
    box->SetKind(TImageKind::imkButton);
    box->SetTextChecked(an);
    box->SetTextUnchecked(aus);
    // The box is disabled so the user cannot toggle it; only code sets its state, through
    // SetChecked.
    box->setEnabled(false);
    box->setMinimumSize(150, 24);
}

} // namespace

void TKundeBox::showPopup()
{
    // Unlike TMaterialComboBox, the callback runs first and the list still opens, so OnDropDown
    // can refill the items just before they show.
    if (OnDropDown)
        OnDropDown();
    QComboBox::showPopup();
}

QFont ProgrammSchrift()
{
    QFont schrift(QStringLiteral("Arial"));
    schrift.setPixelSize(13);
    return schrift;
}

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::MainForm>())
{
    setFont(ProgrammSchrift());
    ui->setupUi(this);
    m_pages = ui->PageControl;
    m_grid = ui->QuorvaGrid;
    m_plaene = ui->Schnittplaene;
    m_dokumente = ui->Dokumente;
    m_kunde = ui->Kunde;
    m_hinweis = ui->Hinweis;
    m_statusOptimiert = ui->StatusOptimiert;
    m_bestandGebucht = ui->BestandGebucht;
    m_gesamtcbm = ui->Gesamtcbm;

    seitenEinrichten();
    // The document works directly on the order grid's model; Globals().Auftrag shares the same
    // object, and the destructor clears that entry only while it still points here.
    m_auftrag = std::make_shared<TAuftragDokument>(&m_grid->Model());
    Globals().Auftrag = m_auftrag;
    // Default picker through AuswahlForm. The import, swap and settings forms all reach the picker
    // through this member.
    MaterialAuswaehlen = [](QString& suchbegriff) { return AuswahlForm().MaterialAuswaehlen(suchbegriff); };

    m_undoSaveTimer = new QTimer(this);
    m_undoSaveTimer->setObjectName(QStringLiteral("UndoSaveTimer"));
    // A repeating one-second timer that UndoSaveTimerTimer stops on its first tick; each restart
    // pushes the snapshot back, so a burst of typing yields one snapshot a second after the last
    // key.
    m_undoSaveTimer->setInterval(1000);
    connect(m_undoSaveTimer, &QTimer::timeout, this, [this] { Befehl([this] { UndoSaveTimerTimer(); }); });

    menuesAufbauen();
    toolbarAufbauen();
    infoPanelEinrichten();
    ui->VorschauPanel->setPalette(infoFarben(ui->VorschauPanel->palette()));
    // The status bar stays hidden, so the status tips set on actions are not shown anywhere in
    // this window.
    statusBar()->setVisible(false);

    dokumentVerbinden();
    // The filter sees events for every object in the application, not only this window;
    // eventFilter narrows them down to this window's key presses.
    qApp->installEventFilter(this);
    // An empty title shows the default caption "Quorva".
    titelZeigen(QString());
}

TMainForm::~TMainForm()
{
    // The filter goes first so no key reaches a window that is being torn down.
    qApp->removeEventFilter(this);
    // An open cell editor commits while the children go; this window's
    // handlers must not run then.
    TMyGridModel& model = m_grid->Model();
    model.OnEndCellEdit = nullptr;
    model.OnDeleteRow = nullptr;
    model.OnRowCountChanged = nullptr;
    // The document works on this window's grid model.
    if (Globals().Auftrag == m_auftrag)
        Globals().Auftrag.reset();
}

bool TMainForm::Befehl(const std::function<void()>& befehl)
{
    // The result of BefehlAusfuehren; callers treat false as a failed command (a refused paste, a
    // denied close, a key used up).
    return BefehlAusfuehren(m_auftrag.get(), befehl);
}

void TMainForm::befehlVerbinden(QAction* action, std::function<void()> befehl)
{
    // A tool button or menu takes no focus from an open cell editor: what
    // is typed there counts before the command, as when the cell is left.
    connect(action, &QAction::triggered, this, [this, befehl = std::move(befehl)] {
        Befehl([&] {
            // An editor counts only inside the order grid. editBeenden moves the focus back to the
            // grid so the typed text is stored before befehl reads the cells.
            if (offenerEditor())
                editBeenden();
            befehl();
        });
    });
}

QAction* TMainForm::aktion(const QString& name, const QString& caption, const QString& hint)
{
    // Tooltip and status tip both take the hint; rows of the table without a hint give empty tips.
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    return a;
}

void TMainForm::seitenEinrichten()
{
    QFont reiter(QStringLiteral("Arial"));
    reiter.setPointSize(16);
    reiter.setBold(true);
    // Active and inactive tabs share one bold 16-point font; only the palette colours them blue.
    m_pages->SetTabFont(reiter);
    m_pages->SetActiveTabFont(reiter);
    QPalette blau = m_pages->tabBar()->palette();
    blau.setColor(QPalette::WindowText, Qt::blue);
    blau.setColor(QPalette::ButtonText, Qt::blue);
    m_pages->tabBar()->setPalette(blau);
    m_pages->tabBar()->setMinimumHeight(28);

    // opInsertLine adds an insert row to the default options, and SetEditInsert turns on its edit
    // mode as well.
    m_grid->SetOptions(DefaultMyGridOptions | opInsertLine);
    m_grid->Model().DefaultRowHeight = 18;
    m_grid->Model().HeadingHeight = 18;
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->SetEditInsert(true);
    // Ctrl+Ins is the window's "Zeile einfügen"; two owners of one key run
    // neither, so the popup's "Kopieren" gives it up in this grid. Ctrl+C
    // and Ctrl+V, the keys a clerk tries first, copy and paste as the popup
    // does; an open cell editor keeps them for its text (the popup's keys
    // belong to the grid itself, not to its editor).
    const QList<QAction*> befehle = m_grid->PopupMenu()->actions();
    // value() gives null when the popup has fewer entries, and the shortcut is then skipped.
    // Kopieren loses its old key to Ctrl+C, while Einfuegen keeps its own key and gains Ctrl+V.
    if (QAction* kopieren = befehle.value(1))
        kopieren->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    if (QAction* einfuegen = befehle.value(2))
        einfuegen->setShortcuts({einfuegen->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V)});
    planSeiteEinrichten();
    // Switching to the plan tab redraws the plans; the documents tab runs its hook only when one
    // is installed, inside Befehl.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int) {
        if (m_pages->currentWidget() == m_plaene)
            SchnittplaeneAnzeigen();
        else if (m_pages->currentWidget() == m_dokumente && DokumentHooks.DokumenteZeigen)
            Befehl(DokumentHooks.DokumenteZeigen);
    });
}

void TMainForm::planSeiteEinrichten()
{
    m_plaene->SetOptions(DefaultMyGridOptions);
    TMyGridModel& plaene = m_plaene->Model();
    // Two read-only columns: 1 holds the material text, 2 the plan's index. FormResize gives
    // column 2 the rest of the width.
    plaene.SetCols(2);
    plaene.Col(1).FieldName = QStringLiteral("Material");
    plaene.Col(1).Width = 150;
    plaene.Col(1).ReadOnly = true;
    plaene.Col(2).ReadOnly = true;
    // Rows are 60 pixels tall to fit a drawing; with both headers hidden and fixed, the list
    // cannot be resized or reordered by the user.
    plaene.DefaultRowHeight = 60;
    plaene.HeadingHeight = 0;
    m_plaene->horizontalHeader()->hide();
    m_plaene->verticalHeader()->hide();
    m_plaene->horizontalHeader()->setSectionsMovable(false);
    m_plaene->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_plaene->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_plaene->setShowGrid(true);
    m_plaene->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_plaene->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Column 2 holds the plan's index and shows its drawing.
    m_plaene->OnPaintCell = [](TMyGrid* grid, QPainter& painter, const QRect& rect, int dataCol, int dataRow) {
        if (dataCol != 2)
            return false;
        // The row colour set by SchnittplaeneAnzeigen, or the base colour when the row has none.
        QColor farbe = grid->Model().RowColor(dataRow);
        if (!farbe.isValid())
            farbe = grid->palette().color(QPalette::Base);
        // The number in the cell selects the plan to draw; returning true keeps the grid from also
        // drawing it as text.
        SchnittplanZeichnen(grid->GetCellInt(2, dataRow), painter, rect, farbe, QString(), QString(), false);
        return true;
    };
}

QHash<QString, QAction*> TMainForm::aktionenAnlegen()
{
    using Handler = void (TMainForm::*)();
    // One row per action: object name, caption, optional hint, optional shortcut and the member
    // function it runs.
    struct TAktion {
        const char* name;
        const char16_t* caption;
        const char16_t* hint;  // nullptr: none
        QKeyCombination kurz;
        Handler handler;
    };
    // A default QKeyCombination stands for no shortcut; rows equal to it get none.
    const QKeyCombination ohne{};
    // MaterialTauschen and Materialtauschen1 run the same handler, one for the tool bar and one
    // for the menu; OnlineHelp and OnlineHilfe1 likewise share OnlineHelpClick.
    const TAktion tabelle[] = {
        {"DateiNeu", u"Neu...", u"Datei Neu...", ohne, &TMainForm::DateiNeuExecute},
        {"DateiOeffnen", u"Öffnen...", u"Datei Öffnen...", ohne, &TMainForm::DateiOeffnenExecute},
        {"DateiSpeichern", u"Speichern", u"Datei Speichern", ohne, &TMainForm::DateiSpeichernExecute},
        {"DateiSpeichernUnter", u"Speichern unter...", u"DAtei Speichern unter", ohne,
         &TMainForm::DateiSpeichernUnterExecute},
        {"DateiDrucken", u"Drucken", u"Datei drucken", ohne, &TMainForm::DateiDruckenExecute},
        {"Undo", u"Rückgängig", u"Letzte Aktion rückgängig machen", Qt::CTRL | Qt::Key_Z, &TMainForm::UndoExecute},
        {"Redo", u"Wiederherstellen", u"Letzte Aktion wiederherstellen", ohne, &TMainForm::RedoExecute},
        {"BearbeitenZeileEinfuegen", u"Zeile einfügen", u"Leerzeile einfügen", Qt::CTRL | Qt::Key_Insert,
         &TMainForm::BearbeitenZeileEinfuegenExecute},
        {"BearbeitenLoeschen", u"Zeile löschen", nullptr, Qt::CTRL | Qt::Key_Delete,
         &TMainForm::BearbeitenLoeschenExecute},
        {"Zeileduplizieren1", u"Zeile duplizieren", nullptr, Qt::CTRL | Qt::Key_D, &TMainForm::Zeileduplizieren1Click},
        {"Hilfe", u"Hilfe", u"Hilfe", ohne, &TMainForm::HilfeExecute},
        {"Database", u"Stammdaten", u"Stammdaten eingeben", ohne, &TMainForm::DatabaseExecute},
        {"Setup", u"Einstellungen", u"Grundeinstellungen", ohne, &TMainForm::SetupExecute},
        {"Import", u"Importieren", u"Auftrag importieren", ohne, &TMainForm::ImportExecute},
        {"Optimieren", u"Optimieren", u"Auftrag optimieren", ohne, &TMainForm::OptimierenExecute},
        {"Etikett", u"Etiketten", u"Etiketten drucken", ohne, &TMainForm::EtikettExecute},
        {"MaterialTauschen", u"Tauschen", u"Material tauschen", ohne, &TMainForm::MaterialTauschenExecute},
        {"Materialtauschen1", u"Material tauschen ...", nullptr, ohne, &TMainForm::MaterialTauschenExecute},
        {"Exportieren", u"Exportieren", u"Exportieren", ohne, &TMainForm::ExportierenExecute},
        {"DateiBeenden", u"Beenden", u"Programm beenden", ohne, &TMainForm::DateiBeendenClick},
        {"OnlineHelp", u"Online Hilfe", nullptr, ohne, &TMainForm::OnlineHelpClick},
        {"OnlineHilfe1", u"Allgemein", nullptr, ohne, &TMainForm::OnlineHelpClick},
        {"Fernwartung1", u"Fernwartung", nullptr, ohne, &TMainForm::Fernwartung1Click},
    };
    QHash<QString, QAction*> aktionen;
    for (const TAktion& z : tabelle) {
        const QString caption = QString::fromUtf16(z.caption);
        QAction* a = aktion(QString::fromLatin1(z.name), caption, z.hint ? QString::fromUtf16(z.hint) : QString());
        if (z.kurz != ohne)
            a->setShortcut(QKeySequence(z.kurz));
        // Every action goes through befehlVerbinden, so each handler runs inside Befehl after an
        // open cell editor is committed. The hash keys on the object name, which menuesAufbauen
        // uses for lookup.
        befehlVerbinden(a, [this, h = z.handler] { (this->*h)(); });
        aktionen.insert(a->objectName(), a);
    }
    return aktionen;
}

void TMainForm::menuesAufbauen()
{
    const QHash<QString, QAction*> aktionen = aktionenAnlegen();
    // An unknown name gives a null action from the hash.
    const auto a = [&aktionen](const char* name) { return aktionen.value(QString::fromLatin1(name)); };
    m_undo = a("Undo");
    m_redo = a("Redo");
    // Hilfe belongs to the window itself, not to a menu; F1 is handled separately in eventFilter.
    addAction(a("Hilfe"));

    QMenu* datei = menuBar()->addMenu(QStringLiteral("Datei"));
    datei->setObjectName(QStringLiteral("Datei1"));
    datei->addActions({a("DateiNeu"), a("DateiOeffnen"), a("DateiSpeichern"), a("DateiSpeichernUnter")});
    datei->addSeparator();
    datei->addActions({a("Setup"), a("DateiDrucken")});
    datei->addSeparator();
    // Six empty recent-file items, handed to TLastFiles in FormCreate. Each opens its own entry
    // through the document's LastFileOeffnen.
    for (int i = 1; i <= 6; ++i) {
        auto* item = datei->addAction(QString());
        item->setObjectName(QStringLiteral("LastFiles%1").arg(i));
        befehlVerbinden(item, [this, item] { m_auftrag->LastFileOeffnen(item); });
        m_lastFileItems.append(item);
    }
    datei->addSeparator();
    datei->addAction(a("DateiBeenden"));

    QMenu* bearbeiten = menuBar()->addMenu(QStringLiteral("Bearbeiten"));
    bearbeiten->setObjectName(QStringLiteral("Bearbeiten1"));
    bearbeiten->addActions({m_undo, m_redo});
    bearbeiten->addSeparator();
    bearbeiten->addActions({a("BearbeitenLoeschen"), a("BearbeitenZeileEinfuegen"), a("Zeileduplizieren1")});
    bearbeiten->addSeparator();
    bearbeiten->addAction(a("Materialtauschen1"));

    QMenu* extra = menuBar()->addMenu(QStringLiteral("Extra"));
    extra->setObjectName(QStringLiteral("Extra1"));
    // Setup sits in both Datei and Extra; one QAction serves both, so enabling it affects both
    // places.
    extra->addAction(a("Setup"));

    QMenu* hilfeMenue = menuBar()->addMenu(QStringLiteral("Hilfe"));
    hilfeMenue->setObjectName(QStringLiteral("Hilfe1"));
    hilfeMenue->addAction(a("OnlineHelp"));
    // OnlineHelp stays in the menu but hidden; OnlineHilfe1, the fixed first entry of the submenu,
    // runs the same handler.
    a("OnlineHelp")->setVisible(false);
    m_onlineHilfe = hilfeMenue->addMenu(QStringLiteral("Online-Hilfe"));
    m_onlineHilfe->setObjectName(QStringLiteral("OnlineHilfe"));
    m_onlineHilfe->addAction(a("OnlineHilfe1"));
    // The submenu rebuilds its file-based entries each time it is about to show.
    connect(m_onlineHilfe, &QMenu::aboutToShow, this, [this] { Befehl([this] { OnlineHilfeClick(); }); });
    hilfeMenue->addAction(a("Fernwartung1"));

    // A second set of six recent-file items for the drop-down of the Öffnen tool button.
    m_lastFilesMenu = new QMenu(this);
    m_lastFilesMenu->setObjectName(QStringLiteral("LastFilesMenu"));
    for (int i = 1; i <= 6; ++i) {
        auto* item = m_lastFilesMenu->addAction(QString());
        item->setObjectName(QStringLiteral("DropDownLastfiles%1").arg(i));
        befehlVerbinden(item, [this, item] { m_auftrag->LastFileOeffnen(item); });
        m_dropDownItems.append(item);
    }
}

void TMainForm::toolbarAufbauen()
{
    m_toolBar = addToolBar(QStringLiteral("ToolBar"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(22, 22));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    // Looks up actions by object name among this window's children, so menuesAufbauen must have
    // run first; m_undo and m_redo come from there too.
    const auto a = [this](const char* name) { return findChild<QAction*>(QLatin1String(name)); };
    const auto knopf = [this](QAction* action, QStyle::StandardPixmap bild, QMenu* menu = nullptr) {
        action->setIcon(style()->standardIcon(bild));
        m_toolBar->addAction(action);
        // widgetForAction gives the button made for the action; if it is not a QToolButton, the
        // name, size and menu are left alone.
        auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(action));
        if (!button)
            return;
        button->setObjectName(action->objectName() + QStringLiteral("Button"));
        button->setMinimumSize(70, 43);
        if (menu) {
            button->setMenu(menu);
            // MenuButtonPopup splits the button: the main part triggers the action and the arrow
            // opens the menu.
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    };
    // The tool buttons of undo and redo carry captions of their own.
    const auto eigenerKnopf = [this](QAction* ziel, const QString& caption) {
        auto* stellvertreter = new QAction(caption, this);
        stellvertreter->setObjectName(ziel->objectName() + QStringLiteral("Knopf"));
        stellvertreter->setToolTip(ziel->toolTip());
        stellvertreter->setEnabled(ziel->isEnabled());
        connect(stellvertreter, &QAction::triggered, ziel, &QAction::trigger);
        connect(ziel, &QAction::changed, stellvertreter, [ziel, stellvertreter] {
            stellvertreter->setEnabled(ziel->isEnabled());
        });
        return stellvertreter;
    };

    auto* importPopup = new QMenu(this);
    importPopup->setObjectName(QStringLiteral("ImportPopup"));
    connect(importPopup, &QMenu::aboutToShow, this, [this] {
        // The handler is posted to the next event-loop pass, so the settings dialog opens after
        // the popup has finished showing instead of inside aboutToShow.
        QTimer::singleShot(0, this, [this] { Befehl([this] { ImportPopupPopup(); }); });
    });
    auto* optPopup = new QMenu(this);
    optPopup->setObjectName(QStringLiteral("Optimierungseinstellungen"));
    auto* exportPopup = new QMenu(this);
    exportPopup->setObjectName(QStringLiteral("ExportPopup"));
    connect(exportPopup, &QMenu::aboutToShow, this, [this] {
        QTimer::singleShot(0, this, [this] { Befehl([this] { ExportPopupPopup(); }); });
    });

    knopf(a("DateiNeu"), QStyle::SP_FileIcon);
    knopf(a("DateiOeffnen"), QStyle::SP_DialogOpenButton, m_lastFilesMenu);
    knopf(a("DateiSpeichern"), QStyle::SP_DialogSaveButton);
    knopf(a("DateiDrucken"), QStyle::SP_FileDialogDetailedView);
    knopf(a("Etikett"), QStyle::SP_FileDialogListView);
    m_toolBar->addSeparator();
    knopf(eigenerKnopf(m_undo, QStringLiteral("Undo")), QStyle::SP_ArrowBack);
    knopf(eigenerKnopf(m_redo, QStringLiteral("Redo")), QStyle::SP_ArrowForward);
    m_toolBar->addSeparator();
    knopf(a("Database"), QStyle::SP_DirIcon);
    knopf(a("Setup"), QStyle::SP_FileDialogInfoView);
    knopf(a("MaterialTauschen"), QStyle::SP_BrowserReload);
    m_toolBar->addSeparator();
    knopf(a("Import"), QStyle::SP_ArrowDown, importPopup);
    knopf(a("Optimieren"), QStyle::SP_MediaPlay, optPopup);
    knopf(a("Exportieren"), QStyle::SP_ArrowUp, exportPopup);
}

void TMainForm::infoPanelEinrichten()
{
    ui->InfoPanel->setPalette(infoFarben(ui->InfoPanel->palette()));
    ui->Kunde->setMaxVisibleItems(KundenListeMax);
    // The customer list is refilled just before it opens, through KundeDropDown.
    ui->Kunde->OnDropDown = [this] { Befehl([this] { KundeDropDown(); }); };
    // While typing, KundenListeFuellen offers the customers that match the current text.
    InstallLookupList(m_kunde, [](QObject*, QStringList& items, const QString& text) { KundenListeFuellen(items, text); });
    statusBoxEinrichten(m_statusOptimiert, QStringLiteral("Optimiert"), QStringLiteral("Nicht Optimiert"));
    statusBoxEinrichten(m_bestandGebucht, QStringLiteral("Bestand gebucht"), QStringLiteral("Bestand nicht gebucht"));

    // The document always holds what the boxes show.
    connect(m_kunde, &QComboBox::editTextChanged, this, [this](const QString& text) {
        // Every change, typed or set by code, is stored cleaned in the document. Only changes
        // outside anzeigen count as typing and start the snapshot timer.
        m_auftrag->Kunde = AuftragTextBereinigt(text);
        if (!m_anzeigen)
            getippt();
    });
    // textChanged keeps the document up to date for every change, while textEdited, which fires
    // only for typing, marks the order changed; so no m_anzeigen check is needed here.
    connect(m_hinweis, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_auftrag->Hinweis = AuftragTextBereinigt(text);
    });
    connect(m_hinweis, &QLineEdit::textEdited, this, &TMainForm::getippt);
}

void TMainForm::dokumentVerbinden()
{
    TAuftragDokument& a = *m_auftrag;
    a.OnTitel = [this](const QString& titel) { titelZeigen(titel); };
    a.OnErsteSeite = [this] { m_pages->setCurrentIndex(0); };
    a.OnAnzeigen = [this] { anzeigen(); };
    // Clearing the results unticks Optimiert and empties the plan list.
    a.OnErgebnisLoeschen = [this] {
        m_statusOptimiert->SetChecked(false);
        m_plaene->Model().SetRows(0);
    };
    a.OnZeileBerechnen = [](int dataRow) { ZeileBerechnen(dataRow); };
    a.OnGesamtBerechnen = [] { GesamtBerechnen(); };
    // QPointer keeps the callback harmless if the label or the box goes before the document.
    a.OnGesamtAnzeigen = [label = QPointer<QLabel>(m_gesamtcbm)](const QString& text) {
        if (label)
            label->setText(text);
    };
    a.OnBestandGebucht = [box = QPointer<TImageCheckBox>(m_bestandGebucht)](bool gebucht) {
        if (box)
            box->SetChecked(gebucht);
    };
    gridVerbinden();
}

void TMainForm::gridVerbinden()
{
    TMyGridModel& model = m_grid->Model();
    model.OnEndCellEdit = [this](int dataCol, int dataRow) {
        Befehl([=, this] { QuorvaGridEndCellEdit(dataCol, dataRow); });
    };
    m_grid->OnMouseDown = [this](TMyGrid* grid, Qt::MouseButtons buttons, Qt::KeyboardModifiers, const QPoint& pos) {
        Befehl([=] { GridBeginDrag(grid, buttons, pos.x(), pos.y()); });
    };
    // Drag-over only decides whether the drop is accepted; the cell found is discarded.
    m_grid->OnDragOver = [](TMyGrid* grid, QObject* source, const QPoint& pos, bool& accept) {
        TDragOverCell cell;
        GridDragOverCell(grid, source, pos.x(), pos.y(), accept, cell);
    };
    // A finished drop counts as a change of the order.
    m_grid->OnDragDrop = [this](TMyGrid*, QObject*, const QPoint&) { Befehl([this] { AuftragGeaendert(); }); };
    m_grid->OnDblClickCell = [this](TMyGrid*, int dataCol, int dataRow) {
        Befehl([=, this] { QuorvaGridDblClickCell(dataCol, dataRow); });
    };
    m_grid->OnPopup = [this](TMyGrid*) { Befehl([this] { GridPopup(); }); };
    m_grid->OnRowChanged = [](TMyGrid* grid, int alt, int neu) { ZeilenWechselFarbe(grid->Model(), alt, neu); };
    m_grid->OnComboDropDown = [](TMyGrid*, int dataCol, int, QStringList& items) {
        // The pick list is loaded without the document; a failed load empties it rather than
        // showing part of it.
        if (!BefehlAusfuehren(nullptr, [&] { AuswahlListeLaden(items, dataCol); }))
            items.clear();
    };
    // Returns whether the picker chose something; a failed command leaves gewaehlt false.
    m_grid->OnButtonClick = [this](TMyGrid*, int dataCol, int, QString& text) {
        bool gewaehlt = false;
        Befehl([&] { gewaehlt = QuorvaGridButtonClick(dataCol, text); });
        return gewaehlt;
    };
    InstallLookupList(m_grid, [this](QObject* sender, QStringList& items, const QString& text) {
        items.clear();
        // Only the material column gets lookup suggestions.
        if (m_grid->CurrentDataCol() != spMaterial)
            return;
        // As the customer box: without the material table the list offers nothing.
        if (!BefehlAusfuehren(nullptr, [&] { MaterialListeFuellen(sender, items, text); }))
            items.clear();
    });
    model.OnDeleteRow = [this](int) {
        // While GleicheTeileZusammenfassen merges rows, single deletions are not reported; that
        // method reports once at the end.
        if (!m_zeilenSammeln)
            Befehl([this] { AuftragGeaendert(); });
    };
    // Pasted and duplicated rows change the order like typed ones; a paste
    // that would leave a figure no row can hold is refused whole.
    m_grid->OnPasteFromClipboard = [this](TMyGrid* grid, QString& text) {
        // Two ways to refuse a paste: an error text clears the text and is shown, and a failed
        // command clears it as well.
        if (!Befehl([&] {
                const QString fehler = GridEinfuegenFehler(grid->Model(), text, grid->Selection());
                if (!fehler.isEmpty()) {
                    text.clear();
                    platform::MessageDlg(fehler, platform::MsgType::Error, {platform::mrOk});
                }
            }))
            text.clear();
    };
    // Pasted cells end as typed ones, with the volumes of their rows.
    m_grid->OnPasted = [this](TMyGrid*, const TPastedRows& zeilen) {
        // The pasted range is copied into the command, which finishes those rows, recomputes their
        // volumes and reports one change.
        Befehl([this, zeilen] {
            EingefuegteZeilenAbschliessen(m_grid->Model(), zeilen.First, zeilen.Last);
            m_auftrag->VolumenBerechnen(zeilen.First, zeilen.Last);
            AuftragGeaendert();
        });
    };
    m_grid->OnDuplicate = [this](TMyGrid*) { Befehl([this] { ZeileDuplizieren(true); }); };
    // Any change in row count recomputes the totals.
    model.OnRowCountChanged = [](int, int) { GesamtBerechnen(); };
    // Moving or resizing a column only marks the layout as changed.
    m_grid->OnColMoved = [](TMyGrid*, int, int) { Globals().LayoutGeaendert = true; };
    m_grid->OnColResized = [](TMyGrid*, int, int) { Globals().LayoutGeaendert = true; };
}

void TMainForm::FormCreate()
{
    TGlobals& g = Globals();
    g.BenutzerIni = GetIniFileName();
    // The window position is restored under the key "ZORBEL", the same key
    // FensterpositionSpeichern saves under.
    RestoreWindowPos(this, QStringLiteral("ZORBEL"), true);
    // Both recent-file item lists go to TLastFiles; m_lastFiles owns it, and the document only
    // keeps a plain pointer to it.
    m_lastFiles = std::make_unique<TLastFiles>(g.BenutzerIni, m_lastFileItems, m_dropDownItems);
    m_auftrag->LastFiles = m_lastFiles.get();
    // Row copy and row paste entries are appended to the grid's popup; GridPopup enables them each
    // time it opens.
    QMenu* popup = m_grid->PopupMenu();
    popup->addSeparator();
    m_zeilenKopieren = popup->addAction(QStringLiteral("Markierte Zeilen kopieren"));
    m_zeilenKopieren->setObjectName(QStringLiteral("MarkierteZeilenKopieren"));
    befehlVerbinden(m_zeilenKopieren, [this] { ZeilenKopieren(); });
    m_zeilenEinfuegen = popup->addAction(QStringLiteral("Kopierte Zeilen einfügen"));
    befehlVerbinden(m_zeilenEinfuegen, [this] { ZeilenEinfuegen(); });
    m_zeilenEinfuegen->setObjectName(QStringLiteral("KopierteZeilenEinfuegen"));
    popup->addSeparator();
}

void TMainForm::StartHooksSetzen(TStartHooks& hooks)
{
    hooks.ErsteSeiteZeigen = [this] { m_pages->setCurrentIndex(0); };
    hooks.PopupZusammenfassenAnhaengen = [this] {
        QAction* item = m_grid->PopupMenu()->addAction(QStringLiteral("Gleiche Teile zusammenfassen"));
        befehlVerbinden(item, [this] { GleicheTeileZusammenfassen(); });
        item->setObjectName(QStringLiteral("GleicheTeileZusammenfassen"));
    };
    hooks.HauptfensterZeigen = [this] {
        show();
        // processEvents lets the window paint before the caller goes on.
        QCoreApplication::processEvents();
    };
    hooks.HauptfensterVerbergen = [this] { hide(); };
    hooks.HauptfensterSchliessen = [this] { close(); };
    hooks.FensterpositionSpeichern = [this] { SaveWindowPos(this, QStringLiteral("ZORBEL"), QString()); };
    hooks.StammdatenBearbeiten = [this] { Befehl([this] { DatabaseExecute(); }); };
    // The undo and redo actions are handed to the document's TUndo here, so their enabling follows
    // the history.
    m_auftrag->Undo().setUndoAction(m_undo);
    m_auftrag->Undo().setRedoAction(m_redo);
}

QStringList TMainForm::FehlendeAnbindungen() const
{
    // Each pair tells whether a hook is set and gives its name; the names of the hooks still empty
    // are returned.
    return ::FehlendeAnbindungen({
        {bool(MaterialAuswaehlen), "MaterialAuswaehlen"},
        {bool(Etikettendruck), "Etikettendruck"},
        {bool(DokumentHooks.Drucken), "Drucken"},
        {bool(DokumentHooks.Exportieren), "Exportieren"},
        {bool(DokumentHooks.ExportEinstellungen), "ExportEinstellungen"},
    });
}

void TMainForm::EinstellungenUebernehmen()
{
    // Copies the current order settings into the document; einstellungenZeigen calls it once the
    // settings dialog has closed.
    m_auftrag->Einstellungen = Einstellungen().AuftragEinstellungen();
}

void TMainForm::anzeigen()
{
    // m_anzeigen marks filling by code so the customer box's change handler does not take it as
    // typing.
    m_anzeigen = true;
    m_kunde->setEditText(m_auftrag->Kunde);
    m_hinweis->setText(m_auftrag->Hinweis);
    m_statusOptimiert->SetChecked(m_auftrag->StatusOptimiert);
    m_bestandGebucht->SetChecked(m_auftrag->BestandGebucht);
    m_anzeigen = false;
    // The grid's insert row is ensured after each display of the document.
    m_grid->EnsureInsertRow();
}

// A typed customer or remark is a change of the order that the close must
// not lose; it needs no snapshot now, the timer takes one.
void TMainForm::getippt()
{
    // Only marks the change and restarts the one-second wait; the snapshot follows on the timer's
    // tick.
    Globals().Geaendert = true;
    m_undoSaveTimer->start();
}

void TMainForm::titelZeigen(const QString& titel)
{
    setWindowTitle(titel.isEmpty() ? QStringLiteral("Quorva") : titel);
}

void TMainForm::AuftragGeaendert()
{
    // One grid command may notify more than once (a deletion before and
    // after it): the refused edit is asked about once.
    if (m_zuruecknehmen)
        return;
    // The hooks give ::AuftragGeaendert the booking reversal, a restart of the snapshot timer and
    // a way to take back a refused edit.
    TAenderungsHooks hooks([](const std::function<void()>& vorDemSpeichern) {
        return BestandZurueckbuchen(vorDemSpeichern);
    });
    // Stop then start makes the one-second wait count again from now.
    hooks.TimerNeustarten = [this] {
        m_undoSaveTimer->stop();
        m_undoSaveTimer->start();
    };
    hooks.AenderungZuruecknehmen = [this] {
        // The take-back is posted instead of run at once. m_zuruecknehmen stays true until it
        // runs, so later notices from the same grid command return early, and the command finishes
        // before its change is undone.
        m_zuruecknehmen = true;
        QTimer::singleShot(0, this, [this] {
            m_zuruecknehmen = false;
            m_auftrag->AenderungZuruecknehmen();
        });
    };
    ::AuftragGeaendert(*m_auftrag, hooks);
}

void TMainForm::QuorvaGridEndCellEdit(int dataCol, int dataRow)
{
    // A failed check (the material lookup) is reported, and the typed value
    // stays: the edit goes on to the row's volume and the edit notification.
    BefehlAusfuehren(nullptr, [&] { ZellEditEnde(m_grid->Model(), dataCol, dataRow, MaterialPruefungAusDatenbank()); });
    ZeileBerechnen(dataRow);
    AuftragGeaendert();
}

bool TMainForm::QuorvaGridButtonClick(int dataCol, QString& text)
{
    // Only the material column's button opens the picker; MaterialAuswaehlen writes the chosen
    // term into text.
    if (dataCol != spMaterial)
        return false;
    return MaterialAuswaehlen(text);
}

void TMainForm::QuorvaGridDblClickCell(int dataCol, int dataRow)
{
    // Only the material column of real data rows, from row 1 on, opens the picker on a double
    // click.
    if (dataCol != spMaterial || dataRow < 1)
        return;
    QString suchbegriff = m_grid->GetCellText(dataCol, dataRow);
    if (!MaterialAuswaehlen(suchbegriff))
        return;
    // The choice is written and then EndCellEdit is called, so it passes the same checks and
    // notices as a typed value.
    m_grid->SetCellText(dataCol, dataRow, suchbegriff);
    m_grid->Model().EndCellEdit(dataCol, dataRow);
}

void TMainForm::ZeileDuplizieren(bool kopie)
{
    TMyGridModel& model = m_grid->Model();
    const int zeile = m_grid->Selection().CurrentRow;
    // Nothing happens when the current display row maps to data row 0.
    if (model.DataRowOf(zeile) == 0)
        return;
    const int aktuell = ::ZeileDuplizieren(model, zeile, kopie);
    // Focus goes to the column named by the FeldFocus setting, or to column 1 when that lies
    // outside 1..Cols(): with 8 columns, 0 or 9 both give column 1.
    const int spalte = Einstellungen().FeldFocus();
    m_grid->SetCurrentDataCell(spalte >= 1 && spalte <= model.Cols() ? spalte : 1, model.DataRowOf(aktuell));
    AuftragGeaendert();
    // processEvents lets the grid show the new row before the command returns.
    QCoreApplication::processEvents();
}

void TMainForm::ZeilenKopieren()
{
    QGuiApplication::clipboard()->setText(ZeilenKopierenText(m_grid->Model(), m_grid->Selection().SelectedRows));
}

void TMainForm::ZeilenEinfuegen()
{
    const QString text = QGuiApplication::clipboard()->text();
    QString fehler;
    const int zeile = m_grid->Selection().CurrentRow;
    // The rows go in above the current row, or at the top without one.
    const int erste = zeile >= 1 && zeile <= m_grid->Model().Rows() ? zeile : 1;
    // Volumes are recomputed for the inserted range: with row 5 current and 3 rows pasted, rows 5
    // to 7. A count of 0 with no error text shows nothing.
    if (const int anzahl = ZeilenEinfuegenText(m_grid->Model(), zeile, text, &fehler); anzahl > 0) {
        m_auftrag->VolumenBerechnen(erste, erste + anzahl - 1);
        AuftragGeaendert();
    } else if (!fehler.isEmpty())
        platform::MessageDlg(fehler, platform::MsgType::Error, {platform::mrOk});
}

void TMainForm::GleicheTeileZusammenfassen()
{
    const int vorher = m_grid->Model().Rows();
    QString fehler;
    // m_zeilenSammeln keeps OnDeleteRow quiet while rows merge.
    m_zeilenSammeln = true;
    ::GleicheTeileZusammenfassen(m_grid->Model(), &fehler);
    m_zeilenSammeln = false;
    // An error is shown, but a merge that still changed the row count is recomputed and reported
    // below.
    if (!fehler.isEmpty())
        platform::MessageDlg(fehler, platform::MsgType::Error, {platform::mrOk});
    if (m_grid->Model().Rows() != vorher) {
        // The rows that kept a group's sum hold more pieces now.
        m_auftrag->VolumenBerechnen(1, m_grid->Model().Rows());
        AuftragGeaendert();
    }
}

void TMainForm::GridPopup()
{
    // Copy is enabled only when rows are selected, paste only when ZeilenEinfuegbar accepts the
    // clipboard text.
    if (m_zeilenKopieren)
        m_zeilenKopieren->setEnabled(!m_grid->Selection().SelectedRows.isEmpty());
    if (m_zeilenEinfuegen)
        m_zeilenEinfuegen->setEnabled(ZeilenEinfuegbar(QGuiApplication::clipboard()->text()));
}

QLineEdit* TMainForm::offenerEditor() const
{
    // An editor counts only if it has the focus and lies inside the order grid; an editor anywhere
    // else gives null.
    QLineEdit* editor = zellEditor(QApplication::focusWidget());
    return editor && m_grid->isAncestorOf(editor) ? editor : nullptr;
}

// Row commands work on the stored cells: the open edit ends first.
void TMainForm::editBeenden()
{
    // Moving the focus to the grid takes it from the cell editor, which ends the edit as leaving
    // the cell does; when the grid already has the focus nothing changes.
    if (QApplication::focusWidget() != m_grid)
        m_grid->setFocus();
}

bool TMainForm::QuorvaGridKeyDown(QKeyEvent* key)
{
    QLineEdit* editor = offenerEditor();
    // GridTastenAktion decides the action from the key, whether an editor is open, the current
    // cell and the copy-key setting.
    const TGridTastenDruck druck{key->key(),  key->modifiers(),        key->text(),
                                 bool(editor), m_grid->CurrentDataCol(), m_grid->CurrentDataRow()};
    const TGridTaste aktion = GridTastenAktion(druck, Einstellungen().KopierenTasten());
    switch (aktion) {
    // Moving on commits the edit first, then goes to the next row with or without a copy; true
    // marks the key as used.
    case TGridTaste::ZeileWeiterKopie:
    case TGridTaste::ZeileWeiterLeer:
        editBeenden();
        zeileWeiter(aktion == TGridTaste::ZeileWeiterKopie);
        return true;
    case TGridTaste::GridBefehl:
        // Other grid keys go to GridKeyCommand, whose result says whether the key was used.
        return GridKeyCommand(m_grid, key->key(), key->modifiers());
    case TGridTaste::DuplizierenKopie:
        editBeenden();
        ZeileDuplizieren(true);
        return true;
    case TGridTaste::DuplizierenLeer:
        editBeenden();
        ZeileDuplizieren(false);
        return true;
    case TGridTaste::ZeilenNeuLesen:
        // Return in an open cell editor commits it as Tab does, with the
        // checks of its column, and goes on; a material chosen in the
        // lookup list is taken first. Without an editor the grid goes on
        // itself. Posting a Tab instead would leave the text to whatever
        // runs before it.
        if (editor) {
            int taste = key->key();
            LookupListKeyDown(m_grid, taste, key->modifiers());
            if (QWidget* zelle = QApplication::focusWidget()) {
                QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                QApplication::sendEvent(zelle, &tab);
            }
        }
        // Rows are refreshed either way. The key counts as used only when an editor took it;
        // otherwise the grid handles Return itself.
        RefreshRows(m_grid->Model());
        return bool(editor);
    case TGridTaste::Makro:
        // The typed character may be replaced by a macro text.
        return makroEinsetzen(key->text().front(), editor);
    case TGridTaste::Keine:
        break;
    }
    return false;
}

void TMainForm::zeileWeiter(bool kopie)
{
    TMyGridModel& model = m_grid->Model();
    const int zeilen = model.Rows();
    const int ziel = ZeileWeiter(model, m_grid->Selection().CurrentRow, kopie);
    // A changed row count means ZeileWeiter added or removed rows, which is a change of the order.
    if (model.Rows() != zeilen)
        AuftragGeaendert();
    const int row = model.DataRowOf(ziel);
    // The cursor goes to the target row's first filled column and the view scrolls to it; a target
    // without a data row leaves the cursor where it is.
    if (row > 0) {
        m_grid->SetCurrentDataCell(ErsteGefuellteSpalte(model, row), row);
        m_grid->scrollTo(m_grid->currentIndex());
    }
}

bool TMainForm::makroEinsetzen(QChar zeichen, QLineEdit* editor)
{
    const int dataCol = m_grid->CurrentDataCol();
    const int dataRow = m_grid->CurrentDataRow();
    QString bisher = m_grid->GetCellText(dataCol, dataRow);
    // With an open editor the live text counts, minus any selection, since the typed key would
    // replace it: text "ABCD" with "CD" selected is matched as "AB".
    if (editor) {
        bisher = editor->text();
        if (editor->hasSelectedText())
            bisher.remove(editor->selectionStart(), editor->selectedText().size());
    }
    QString ersatz;
    // Macro texts come from the settings, looked up by grid and macro.
    const auto suche = [](const QString& grid, const QString& makro, QString& text) {
        return Einstellungen().MakroText(grid, makro, text);
    };
    // No replacement returns false, and the key is handled normally.
    if (!MakroErsetzung(dataCol, bisher, zeichen, suche, ersatz))
        return false;
    // Without an editor one is opened on the current cell so the text enters as an edit; if none
    // opens, the cell text is set directly.
    if (!editor) {
        m_grid->edit(m_grid->currentIndex());
        editor = offenerEditor();
    }
    if (editor)
        editor->setText(ersatz);
    else
        m_grid->SetCellText(dataCol, dataRow, ersatz);
    return true;
}

void TMainForm::UndoSaveTimerTimer()
{
    // Stopping on the first tick makes the repeating timer fire once per start.
    m_undoSaveTimer->stop();
    m_auftrag->Undo().Snapshot();
}

void TMainForm::DateiNeuExecute()
{
    m_auftrag->DateiNeuExecute();
    // A new order clears the history; its empty state becomes the first entry.
    TUndo& undo = m_auftrag->Undo();
    // currentIndex below 0 means the history is empty.
    if (undo.currentIndex() < 0)
        undo.Snapshot();
}

void TMainForm::DateiOeffnenExecute()
{
    m_auftrag->DateiOeffnenExecute();
}

void TMainForm::DateiSpeichernExecute()
{
    m_auftrag->DateiSpeichernExecute();
}

void TMainForm::DateiSpeichernUnterExecute()
{
    m_auftrag->DateiSpeichernUnterExecute();
}

void TMainForm::UndoExecute()
{
    TUndo& undo = m_auftrag->Undo();
    // Before a step is undone, the stock booking must be reversed through BuchungAufheben; a
    // refusal aborts the undo. With nothing to undo, no booking is asked about.
    if (undo.canUndo() && !BuchungAufheben(*m_auftrag, [] { return BestandZurueckbuchen(); }))
        return;
    // The order is marked changed only when the history index actually moved.
    const int vorher = undo.currentIndex();
    undo.Undo();
    // A restored state is no longer the one on disk.
    if (undo.currentIndex() != vorher)
        Globals().Geaendert = true;
}

void TMainForm::RedoExecute()
{
    TUndo& undo = m_auftrag->Undo();
    if (undo.canRedo() && !BuchungAufheben(*m_auftrag, [] { return BestandZurueckbuchen(); }))
        return;
    const int vorher = undo.currentIndex();
    undo.Redo();
    if (undo.currentIndex() != vorher)
        Globals().Geaendert = true;
}

void TMainForm::BearbeitenZeileEinfuegenExecute()
{
    // The empty row is inserted only while the grid has the focus.
    if (m_grid->hasFocus())
        m_grid->InsertEmptyRow();
    AuftragGeaendert();
}

void TMainForm::BearbeitenLoeschenExecute()
{
    if (m_grid->hasFocus())
        m_grid->DeleteSelection();
    AuftragGeaendert();
}

void TMainForm::Zeileduplizieren1Click()
{
    ZeileDuplizieren(true);
}

void TMainForm::DateiDruckenExecute()
{
    // Printing rests entirely on the installed Drucken hook; FehlendeAnbindungen names it when it
    // is unset.
    DokumentHooks.Drucken();
}

void TMainForm::ImportExecute()
{
    TEinstellungen& s = Einstellungen();
    const QString ordner = PfadAufloesen(s.ImportPfad());
    // The last import file of this session takes precedence over the IMP-Datei setting.
    const QString zuletzt = Globals().ImportDatei.isEmpty() ? s.SonstigesText(QStringLiteral("IMP-Datei"))
                                                            : Globals().ImportDatei;
    // The stored filter index, read leniently, with 0 when it is not a number.
    const int gespeichert = StrToIntTolerant(s.ImportFilterIndex(), 0);
    TImportData data;
    data.Datei = ImportDateiPfad(ordner, zuletzt);
    data.Typ = gespeichert;
    if (!ImportForm()->ImportDialogAusfuehren(data))
        return;
    // Only a changed type is written back to the settings and saved.
    if (data.Typ != gespeichert) {
        s.SetText(QStringLiteral("ImportFilterIndex"), QString::number(data.Typ));
        EinstellungenSchreiben(AktuellesAuftragsGrid());
    }
    // The import gets the document, the dialog's data, an environment built from the settings and
    // the current customer, a change notice and the booking reversal.
    AuftragImportieren(
        *m_auftrag, data, ImportUmgebungAusEinstellungen(m_kunde->currentText()), [this] { AuftragGeaendert(); },
        [this] { return BuchungAufheben(*m_auftrag, [] { return BestandZurueckbuchen(); }); });
}

TImportForm* TMainForm::ImportForm()
{
    // Created on first use as a child of this window and kept. Its picker calls this window's
    // MaterialAuswaehlen at the time of each call, so a later replacement of that member applies.
    if (!m_import) {
        m_import = new TImportForm(this);
        m_import->MaterialAuswaehlen = [this](QString& suchbegriff) { return MaterialAuswaehlen(suchbegriff); };
    }
    return m_import;
}

TProgressForm* TMainForm::ProgressForm()
{
    if (!m_progress)
        m_progress = new TProgressForm(this);
    return m_progress;
}

TLaengenEingabeForm* TMainForm::LaengenEingabeForm()
{
    if (!m_laengen)
        m_laengen = new TLaengenEingabeForm(this);
    return m_laengen;
}

void TMainForm::befehleSperren(bool sperren)
{
    // Only what the lock disables is enabled again: a hidden action reads as
    // disabled, and disabling it explicitly would keep it so when it is
    // shown later (a recent file added during the run).
    if (sperren) {
        // m_gesperrt records exactly the actions this lock turned off. QPointer skips those
        // deleted in between, such as online-help entries rebuilt during the run.
        m_gesperrt.clear();
        for (QAction* a : findChildren<QAction*>()) {
            if (!a->isEnabled())
                continue;
            m_gesperrt.append(QPointer<QAction>(a));
            a->setEnabled(false);
        }
    } else {
        for (const QPointer<QAction>& a : std::as_const(m_gesperrt))
            if (a)
                a->setEnabled(true);
        m_gesperrt.clear();
    }
    // Menu bar, tool bar and central widget are disabled as a whole too, which also blocks the
    // grid.
    menuBar()->setEnabled(!sperren);
    m_toolBar->setEnabled(!sperren);
    centralWidget()->setEnabled(!sperren);
}

void TMainForm::OptimierenExecute()
{
    // The run lets window messages through; nothing may start a second one
    // or change the order meanwhile.
    if (m_laeuft)
        return;
    // m_laeuft also makes closeEvent defer a close until the run ends.
    m_laeuft = true;
    befehleSperren(true);
    // Whatever ends the run, the window is usable again afterwards.
    const auto ende = qScopeGuard([this] {
        if (m_progress)
            m_progress->Schliessen();
        m_statusOptimiert->SetChecked(m_auftrag->StatusOptimiert);
        befehleSperren(false);
        m_laeuft = false;
        // A close requested during the run is carried out afterwards, posted so that this guard
        // finishes first.
        if (m_schliessenNachLauf) {
            m_schliessenNachLauf = false;
            QTimer::singleShot(0, this, &QWidget::close);
        }
    });
    TOptimierenHooks hooks;
    hooks.SpeichernUnter = [this] { return m_auftrag->DateiSpeichernUnterExecute(); };
    hooks.Laengenauswahl = [this](const QString& lieferant, TLieferantenStammdaten& daten, const QStringList& m) {
        return LaengenEingabeForm()->Laengenauswahl(lieferant, daten, m);
    };
    // OptionenDialog, when set, replaces the options form.
    hooks.OptFormAusfuehren = [this] {
        if (OptionenDialog)
            return OptionenDialog(*m_auftrag);
        TOptForm form(this);
        return form.OptFormAusfuehren(*m_auftrag);
    };
    // A protocol is wanted when Ctrl is held, or whatever StrgGedrueckt says when it is set.
    hooks.ProtokollGewuenscht = [this] {
        if (StrgGedrueckt)
            return StrgGedrueckt();
        return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
    };
    // The progress form is created on first use through ProgressForm.
    hooks.ProgressZeigen = [this](const QString& material) { ProgressForm()->Zeigen(material); };
    hooks.ProgressSchliessen = [this] { ProgressForm()->Schliessen(); };
    hooks.ProgressBar = [this](int position, int maximum) { ProgressForm()->Fortschritt(position, maximum); };
    hooks.ProgressLabel = [this](const QString& text) { ProgressForm()->Beschriftung(text); };
    hooks.SchnittplaeneAnzeigen = [this] { SchnittplaeneAnzeigen(); };
    // OptimierenVorbereiten may change the hooks before the run starts.
    if (OptimierenVorbereiten)
        OptimierenVorbereiten(hooks);
    Optimieren(hooks);
    // A failed run brings the old plans back.
    if (m_pages->currentWidget() == m_plaene)
        SchnittplaeneAnzeigen();
}

void TMainForm::SchnittplaeneAnzeigen()
{
    // Switching the tab fires currentChanged, whose handler calls this method again; that nested
    // call finds the page current and goes on to draw.
    if (m_pages->currentWidget() != m_plaene)
        m_pages->setCurrentWidget(m_plaene);
    FormResize();
    // With no results, the plan list keeps whatever it showed before.
    if (Globals().OptimierungsErgebnisse.empty())
        return;
    const std::vector<TSchnittplanZeile> zeilen = SchnittplanZeilen();
    TMyGridModel& m = m_plaene->Model();
    // Sizing to 0 first drops all old rows and their colours; then there is one row per plan line.
    m.SetRows(0);
    m.SetRows(int(zeilen.size()));
    for (std::size_t i = 0; i < zeilen.size(); ++i) {
        // Display row i+1 is mapped to its data row before its cells are filled.
        const int row = m.DataRowOf(int(i) + 1);
        m.SetCellText(1, row, zeilen[i].Text);
        m.SetCellInt(2, row, zeilen[i].Index);
        m.SetRowColor(row, zeilen[i].Farbe);
    }
}

void TMainForm::FormResize()
{
    // Column 2 takes the width left after column 1 and 24 pixels: an 800-pixel grid with column 1
    // at 150 gives 626. Widths of 0 or less and unchanged widths are skipped.
    const int breite = m_plaene->width() - m_plaene->Model().Col(1).Width - 24;
    if (breite > 0 && breite != m_plaene->Model().Col(2).Width) {
        m_plaene->Model().Col(2).Width = breite;
        m_plaene->Model().NotifyHeaderChanged();
    }
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMainForm::EtikettExecute()
{
    // Labels are printed by the Etikettendruck hook, which FehlendeAnbindungen names when it is
    // unset.
    Etikettendruck();
    // The settings file keeps the label definition chosen.
    EinstellungenSchreiben(AktuellesAuftragsGrid());
}

TTauschenForm* TMainForm::TauschenForm()
{
    if (!m_tauschen) {
        m_tauschen = new TTauschenForm(this);
        m_tauschen->MaterialWaehlen = [this](QString& suchbegriff) {
            return MaterialAuswaehlen(suchbegriff);
        };
    }
    return m_tauschen;
}

void TMainForm::MaterialTauschenExecute()
{
    // All swapped rows are one edit: one undo step.
    QList<int> zeilen;
    // Only when rows were swapped are they recomputed with the database check and one change
    // reported.
    if (TauschenForm()->MaterialTauschen(m_grid->Model(), &zeilen) > 0) {
        GetauschteZeilenBerechnen(zeilen, MaterialPruefungAusDatenbank());
        AuftragGeaendert();
    }
}

void TMainForm::ExportierenExecute()
{
    DokumentHooks.Exportieren();
}

void TMainForm::ExportPopupPopup()
{
    DokumentHooks.ExportEinstellungen();
}

void TMainForm::einstellungenZeigen(bool nurExcelImport)
{
    // A modal settings form on the current settings. It reads the current customer and the picker
    // through callbacks, and with nurExcelImport it opens on its Excel tab.
    TEinstellForm form(Einstellungen(), this);
    form.Kunde = [this] { return m_kunde->currentText(); };
    form.MaterialWaehlen = MaterialAuswaehlen;
    form.EinstellungenZeigen(nurExcelImport ? form.TabSheetExcel : nullptr);
    // The order settings are copied into the document after every close of the dialog.
    EinstellungenUebernehmen();
}

void TMainForm::ImportPopupPopup()
{
    einstellungenZeigen(true);
}

void TMainForm::SetupExecute()
{
    // The settings open only after the password check passes.
    if (PasswortAbfragen(QStringLiteral("Passwort")))
        einstellungenZeigen(false);
}

void TMainForm::DatabaseExecute()
{
    if (!PasswortAbfragen(QStringLiteral("StammdatenPasswort")))
        return;
    // The answer picks the data source: 1 material, 2 remnants, 3 addresses. Below 1 cancels, and
    // above 3 does nothing.
    const int wahl = TaskMessage(QStringLiteral("Stammdaten eingeben"), platform::MsgType::Information,
                                 {QStringLiteral("Material"), QStringLiteral("Reste"), QStringLiteral("Adressen")});
    if (wahl < 1)
        return;
    TDataModule1& d = DataModule1();
    TDataSource* quellen[] = {&d.DSMaterial, &d.DSReste, &d.DSAdressen};
    if (wahl <= 3)
        StammdatenBearbeiten(*quellen[wahl - 1]);
}

void TMainForm::zielOeffnen(const QString& ziel)
{
    if (!ziel.isEmpty())
        ExecuteFile(ziel);
}

void TMainForm::HilfeExecute()
{
    Log(QStringLiteral("HILFE"));
    // existingOrSame returns the path to use for the manual in the current directory.
    const QString anleitung = platform::existingOrSame(QDir::current().filePath(QStringLiteral("Anleitung.pdf")));
    // A missing manual is said plainly, not as the error of the opening program.
    if (!QFileInfo::exists(anleitung)) {
        platform::MessageDlg(QStringLiteral("Die Anleitung \"Anleitung.pdf\" ist nicht im Home-Verzeichnis ")
                                 + QDir::currentPath() + QStringLiteral("."),
                             platform::MsgType::Information, {platform::mrOk});
        return;
    }
    // The manual is a PDF like the documents: it opens in the same viewer.
    if (DokumentHooks.PdfOeffnen)
        DokumentHooks.PdfOeffnen(anleitung);
    else
        ExecuteFile(anleitung);
}

void TMainForm::OnlineHilfeClick()
{
    // Every entry except the first (OnlineHilfe1) is removed and deleted later, so each opening
    // rebuilds the list from the file.
    const QList<QAction*> alte = m_onlineHilfe->actions();
    for (qsizetype i = 1; i < alte.size(); ++i) {
        m_onlineHilfe->removeAction(alte[i]);
        alte[i]->deleteLater();
    }
    const QString datei = platform::existingOrSame(Globals().HomeVerzeichnis + QStringLiteral("Online-Hilfe.txt"));
    QString text;
    // A read error is shown, and the menu is then built from empty text.
    try {
        text = LoadFileToString(datei);
    } catch (const std::exception& e) {
        platform::MessageDlg(platform::exceptionText(e), platform::MsgType::Error, {platform::mrOk});
    }
    Log(QStringLiteral("HILFE1 Click"), datei, QStringLiteral("DATA=") + text);
    const QList<THilfeEintrag> eintraege = OnlineHilfeEintraege(text);
    for (const THilfeEintrag& e : eintraege) {
        QAction* item = m_onlineHilfe->addAction(e.Caption);
        item->setToolTip(e.Ziel);
        item->setStatusTip(e.Ziel);
        // Each entry opens its target; an empty target does nothing.
        befehlVerbinden(item, [this, ziel = e.Ziel] { zielOeffnen(ziel); });
    }
}

void TMainForm::OnlineHelpClick()
{
    const QString ziel = Einstellungen().SonstigesText(QStringLiteral("HilfeAllgemein"));
    if (ziel.isEmpty()) {
        platform::MessageDlg(QStringLiteral("Für die allgemeine Hilfe ist kein Ziel eingerichtet "
                                            "(Einstellung \"HilfeAllgemein\")."),
                             platform::MsgType::Information, {platform::mrOk});
        return;
    }
    zielOeffnen(ziel);
}

void TMainForm::Fernwartung1Click()
{
    const QString programm = Einstellungen().SonstigesText(QStringLiteral("Fernwartung"));
    if (programm.isEmpty()) {
        platform::MessageDlg(QStringLiteral("Für die Fernwartung ist kein Programm eingerichtet "
                                            "(Einstellung \"Fernwartung\")."),
                             platform::MsgType::Information, {platform::mrOk});
        return;
    }
    ExecuteFile(JoinPath(Globals().ProgrammVerzeichnis, programm));
}

void TMainForm::KundeDropDown()
{
    QStringList namen;
    // The list is refilled with all customers by an empty filter. clear() would wipe the edit
    // text, so it is kept and restored under m_anzeigen, so the restore is not taken as typing.
    KundenListeFuellen(namen, QString());
    m_anzeigen = true;
    const QString text = m_kunde->currentText();
    m_kunde->clear();
    m_kunde->addItems(namen);
    m_kunde->setEditText(text);
    m_anzeigen = false;
}

void TMainForm::DateiBeendenClick()
{
    close();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The run uses the order and the window; the close follows its end.
    if (m_laeuft) {
        m_schliessenNachLauf = true;
        event->ignore();
        return;
    }
    // What is typed in an open cell is part of the order the close asks about.
    if (offenerEditor())
        Befehl([this] { editBeenden(); });
    // A failed close query keeps the window and its order.
    bool erlaubt = true;
    // Without m_programm the close is allowed; with it, FormCloseQuery decides, and a failed query
    // refuses the close.
    if (m_programm && !Befehl([&] { erlaubt = m_programm->FormCloseQuery(); }))
        erlaubt = false;
    if (!erlaubt) {
        event->ignore();
        return;
    }
    // Marks that this window accepted its close.
    m_geschlossen = true;
    event->accept();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // Keys reach the focused control, or the window when none has the focus.
    QObject* empfaenger = QApplication::focusWidget();
    if (!empfaenger)
        empfaenger = this;
    // Only key presses aimed at the focus widget of the active window are handled. An application
    // filter sees an event again for each parent it reaches, and checking the receiver handles
    // each key once.
    if (event->type() != QEvent::KeyPress || !isActiveWindow() || watched != empfaenger)
        return QMainWindow::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // Keys meant for other windows, such as dialogs, pass through.
    if (!widget || widget->window() != this)
        return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Keys in the grid or its editors go to QuorvaGridKeyDown first.
    if (widget == m_grid || m_grid->isAncestorOf(widget)) {
        bool benutzt = false;
        // A key whose command failed is used up.
        if (!Befehl([&] { benutzt = QuorvaGridKeyDown(key); }) || benutzt)
            return true;
    }
    if (key->key() == Qt::Key_F1 || key->key() == Qt::Key_Help) {
        Befehl([this] { HilfeExecute(); });
        return true;
    }
    // Plain Return or Enter, the keypad included, goes to EnterAsTab; a null character back means
    // it used the key.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        QChar zeichen(u'\r');
        EnterAsTab(this, zeichen);
        if (zeichen.isNull())
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
