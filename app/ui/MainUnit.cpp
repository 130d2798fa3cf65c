#include "app/ui/MainUnit.h"

#include "Allgemeines/LastfileUnit.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/ui/MyGrid.h"
#include "app/AuftragDokument.h"
#include "app/Globals.h"
#include "app/ProgrammStart.h"
#include "platform/Interaction.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

QLabel* platzhalter(const QString& was, QWidget* parent)
{
    auto* label = new QLabel(was + QStringLiteral(" ist in dieser Version noch nicht vorhanden."), parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    resize(1024, 700);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    m_grid = new TMyGrid(m_pages);
    m_grid->setObjectName(QStringLiteral("QuorvaGrid"));
    m_pages->addTab(m_grid, QStringLiteral("Auftragsliste"));
    m_pages->addTab(platzhalter(QStringLiteral("Die Seite \"Schnittpl\u00E4ne\""), m_pages), QStringLiteral("Schnittpl\u00E4ne"));
    m_pages->addTab(platzhalter(QStringLiteral("Die Seite \"Dokumente\""), m_pages), QStringLiteral("Dokumente"));
    setCentralWidget(m_pages);

    m_auftrag = std::make_shared<TAuftragDokument>(&m_grid->Model());
    Globals().Auftrag = m_auftrag;
    m_auftrag->OnTitel = [this](const QString& titel) { titelZeigen(titel); };
    m_auftrag->OnErsteSeite = [this] { m_pages->setCurrentIndex(0); };

    auto* neu = new QAction(QStringLiteral("Neu..."), this);
    connect(neu, &QAction::triggered, this, [this] { m_auftrag->DateiNeuExecute(); });
    auto* oeffnen = new QAction(QStringLiteral("\u00D6ffnen..."), this);
    connect(oeffnen, &QAction::triggered, this, [this] { m_auftrag->DateiOeffnenExecute(); });
    auto* speichern = new QAction(QStringLiteral("Speichern"), this);
    connect(speichern, &QAction::triggered, this, [this] { m_auftrag->DateiSpeichernExecute(); });
    auto* speichernUnter = new QAction(QStringLiteral("Speichern unter..."), this);
    connect(speichernUnter, &QAction::triggered, this, [this] { m_auftrag->DateiSpeichernUnterExecute(); });
    m_undo = new QAction(QStringLiteral("R\u00FCckg\u00E4ngig"), this);
    m_undo->setObjectName(QStringLiteral("Undo"));
    connect(m_undo, &QAction::triggered, this, [this] { m_auftrag->Undo().Undo(); });
    m_redo = new QAction(QStringLiteral("Wiederherstellen"), this);
    m_redo->setObjectName(QStringLiteral("Redo"));
    connect(m_redo, &QAction::triggered, this, [this] { m_auftrag->Undo().Redo(); });
    auto* beenden = new QAction(QStringLiteral("Beenden"), this);
    beenden->setObjectName(QStringLiteral("DateiBeenden"));
    beenden->setStatusTip(QStringLiteral("Programm beenden"));
    connect(beenden, &QAction::triggered, this, &TMainForm::DateiBeendenClick);

    QMenu* datei = menuBar()->addMenu(QStringLiteral("Datei"));
    datei->addActions({neu, oeffnen, speichern, speichernUnter});
    datei->addSeparator();
    for (int i = 1; i <= 6; ++i) {
        auto* item = datei->addAction(QString());
        item->setObjectName(QStringLiteral("LastFiles%1").arg(i));
        connect(item, &QAction::triggered, this, [this, item] { m_auftrag->LastFileOeffnen(item); });
        m_lastFileItems.append(item);
    }
    datei->addSeparator();
    datei->addAction(beenden);
    QMenu* bearbeiten = menuBar()->addMenu(QStringLiteral("Bearbeiten"));
    bearbeiten->addActions({m_undo, m_redo});

    m_lastFilesMenu = new QMenu(this);
    m_lastFilesMenu->setObjectName(QStringLiteral("LastFilesMenu"));
    for (int i = 1; i <= 6; ++i) {
        auto* item = m_lastFilesMenu->addAction(QString());
        item->setObjectName(QStringLiteral("DropDownLastfiles%1").arg(i));
        connect(item, &QAction::triggered, this, [this, item] { m_auftrag->LastFileOeffnen(item); });
        m_dropDownItems.append(item);
    }
    QToolBar* toolBar = addToolBar(QStringLiteral("ToolBar"));
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    toolBar->addAction(neu);
    toolBar->addAction(oeffnen);
    if (auto* knopf = qobject_cast<QToolButton*>(toolBar->widgetForAction(oeffnen))) {
        knopf->setMenu(m_lastFilesMenu);
        knopf->setPopupMode(QToolButton::MenuButtonPopup);
    }
    toolBar->addAction(speichern);
    toolBar->addSeparator();
    toolBar->addActions({m_undo, m_redo});
    titelZeigen(QString());
}

TMainForm::~TMainForm()
{
    // The document works on this window's grid model.
    if (Globals().Auftrag == m_auftrag)
        Globals().Auftrag.reset();
}

void TMainForm::FormCreate()
{
    TGlobals& g = Globals();
    g.BenutzerIni = GetIniFileName();
    RestoreWindowPos(this, QStringLiteral("ZORBEL"), true);
    m_lastFiles = std::make_unique<TLastFiles>(g.BenutzerIni, m_lastFileItems, m_dropDownItems);
    m_auftrag->LastFiles = m_lastFiles.get();
    QMenu* popup = m_grid->PopupMenu();
    popup->addSeparator();
    popup->addAction(QStringLiteral("Markierte Zeilen kopieren"), this,
                     [this] { nochNichtVorhanden(QStringLiteral("Das Kopieren von Auftragszeilen")); });
    popup->addAction(QStringLiteral("Kopierte Zeilen einf\u00FCgen"), this,
                     [this] { nochNichtVorhanden(QStringLiteral("Das Einf\u00FCgen von Auftragszeilen")); });
    popup->addSeparator();
}

void TMainForm::StartHooksSetzen(TStartHooks& hooks)
{
    hooks.ErsteSeiteZeigen = [this] { m_pages->setCurrentIndex(0); };
    hooks.PopupZusammenfassenAnhaengen = [this] {
        m_grid->PopupMenu()->addAction(QStringLiteral("Gleiche Teile zusammenfassen"), this,
                                       [this] { nochNichtVorhanden(QStringLiteral("Das Zusammenfassen gleicher Teile")); });
    };
    hooks.HauptfensterZeigen = [this] {
        show();
        QCoreApplication::processEvents();
    };
    hooks.HauptfensterVerbergen = [this] { hide(); };
    hooks.HauptfensterSchliessen = [this] { close(); };
    hooks.FensterpositionSpeichern = [this] { SaveWindowPos(this, QStringLiteral("ZORBEL"), QString()); };
    m_auftrag->Undo().setUndoAction(m_undo);
    m_auftrag->Undo().setRedoAction(m_redo);
}

void TMainForm::DateiBeendenClick()
{
    close();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (m_programm && !m_programm->FormCloseQuery()) {
        event->ignore();
        return;
    }
    m_geschlossen = true;
    event->accept();
}

void TMainForm::titelZeigen(const QString& titel)
{
    setWindowTitle(titel.isEmpty() ? QStringLiteral("Quorva") : titel);
}

void TMainForm::nochNichtVorhanden(const QString& was)
{
    platform::MessageDlg(was + QStringLiteral(" ist in dieser Version noch nicht vorhanden."),
                         platform::MsgType::Information, {platform::mrOk});
}
