/*
 * A dialog for choosing a material across the levels of TMaterialAuswahl, with one table widget
 * per level. Choosing a row calls Waehlen on that level, then refills that level and the ones
 * after it; m_fuellen stops the refill's own currentCellChanged signals from choosing again. The
 * search-term edit has a lookup list, and leaving it positions the selection on the typed term.
 * MaterialAuswaehlen prepares the model for the current connection, shows the dialog and, on
 * accept, returns the edit's text. One shared instance is kept behind a guarded pointer.
 */
#include "app/ui/AuswahlForm.h"

#include "ui_AuswahlForm.h"

#include "Allgemeines/DBLookup.h"
#include "Allgemeines/DebugLog.h"
#include "Allgemeines/ui/LookupListBox.h"
#include "app/DataModul.h"
#include "app/Materialauswahl.h"
#include "app/VerarbeitungStammdaten.h"
#include "platform/GlobalState.h"
#include "platform/GuardedSlot.h"
#include "platform/Interaction.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {

QPointer<TAuswahlForm>& auswahlFormPtr()
{
    static QPointer<TAuswahlForm> form;
    // Registers once, through static initialisation, a cleanup that deletes the shared form. The
    // QPointer also becomes null if the form is destroyed some other way.
    static const bool registered = platform::registerGlobalState(QStringLiteral("AuswahlForm"), [] {
        delete form.data();
        form = nullptr;
    });
    Q_UNUSED(registered);
    return form;
}

} // namespace

TAuswahlForm::TAuswahlForm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::AuswahlForm>())
{
    m_ui->setupUi(this);
    m_listen = {m_ui->MaterialGrid, m_ui->tsDBGrid1,  m_ui->QualitaetGrid,
                m_ui->BreiteGrid,   m_ui->HoeheGrid, m_ui->SuchbegriffGrid};
    // The connection is looked up through a replaceable function. Zeigen can likewise replace
    // exec.
    Verbindung = []() -> TZConnection& { return DataModule1().Connection; };
    for (int stufe = 0; stufe < int(m_listen.size()); ++stufe) {
        connect(m_listen[size_t(stufe)], &QTableWidget::currentCellChanged, this,
                platform::guardedSlot([this, stufe](int zeile, int, int, int) {
                    if (!m_fuellen)
                        ZeileWaehlen(stufe, zeile);
                }));
    }
    connect(m_ui->OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ui->dxButton1, &QPushButton::clicked, this, &QDialog::reject);
    InstallLookupList(m_ui->Suchbegriff, [](QObject* sender, QStringList& items, const QString& text) {
        MaterialListeFuellen(sender, items, text);
    });
    m_ui->Suchbegriff->installEventFilter(this);
}

TAuswahlForm::~TAuswahlForm() = default;

QLineEdit* TAuswahlForm::Suchbegriff() const { return m_ui->Suchbegriff; }
QPushButton* TAuswahlForm::OKButton() const { return m_ui->OKButton; }
QPushButton* TAuswahlForm::dxButton1() const { return m_ui->dxButton1; }
QTableWidget* TAuswahlForm::Liste(int stufe) const { return m_listen.at(size_t(stufe)); }

void TAuswahlForm::listenZeigen(int abStufe)
{
    m_fuellen = true;
    // A negative start level is treated as 0. Items can be selected but not edited.
    for (int stufe = std::max(abStufe, 0); stufe < TMaterialAuswahl::Stufen; ++stufe) {
        QTableWidget* t = m_listen[size_t(stufe)];
        const int n = m_auswahl->Anzahl(stufe);
        t->setRowCount(n);
        for (int r = 0; r < n; ++r) {
            auto* item = new QTableWidgetItem(m_auswahl->Text(stufe, r));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            t->setItem(r, 0, item);
        }
        const int aktuell = m_auswahl->Zeile(stufe);
        if (aktuell >= 0)
            t->setCurrentCell(aktuell, 0);
    }
    m_fuellen = false;
    // The edit follows the search-term list when its current row changes.
    const QString begriff = m_auswahl->AktuellerSuchbegriff();
    // The edit is only rewritten when the term has changed, so typed text stays while the term is
    // the same.
    if (m_auswahl->Anzahl(TMaterialAuswahl::Suchbegriff) > 0 && begriff != m_begriff) {
        m_begriff = begriff;
        m_ui->Suchbegriff->setText(begriff);
        Log(QStringLiteral("DataChange"), begriff);
    }
}

void TAuswahlForm::ZeileWaehlen(int stufe, int zeile)
{
    // A cleared selection (row -1) or the row already chosen is ignored. After an error the lists
    // are still redrawn from that level.
    if (!m_auswahl || zeile < 0 || zeile == m_auswahl->Zeile(stufe))
        return;
    try {
        m_auswahl->Waehlen(stufe, zeile);
    } catch (const EDatabaseError& e) {
        platform::MessageDlg(e.Message(), platform::MsgType::Error, {platform::mrOk});
    }
    listenZeigen(stufe);
}

void TAuswahlForm::SuchbegriffPositionieren(const QString& Suchbegriff)
{
    if (!m_auswahl)
        return;
    try {
        m_auswahl->SuchbegriffPositionieren(Suchbegriff);
    } catch (const EDatabaseError& e) {
        platform::MessageDlg(e.Message(), platform::MsgType::Error, {platform::mrOk});
    }
    listenZeigen(0);
}

void TAuswahlForm::SuchbegriffExit()
{
    HideLookupList();
    SuchbegriffPositionieren(m_ui->Suchbegriff->text());
}

bool TAuswahlForm::MaterialAuswaehlen(QString& Suchbegriff)
{
    TZConnection& c = Verbindung();
    SetLookupConnection(&c);
    // A new selection model is built only when there is none or the connection has changed.
    if (!m_auswahl || m_verbindung != &c) {
        m_auswahl = std::make_unique<TMaterialAuswahl>(c);
        m_verbindung = &c;
    }
    try {
        m_auswahl->Oeffnen();
    } catch (const EDatabaseError& e) {
        platform::MessageDlg(e.Message(), platform::MsgType::Error, {platform::mrOk});
        return false;
    }
    m_ui->Suchbegriff->clear();
    // Clearing m_begriff makes the next listenZeigen write the edit again.
    m_begriff.clear();
    listenZeigen(0);
    SuchbegriffPositionieren(Suchbegriff);
    if (parentWidget()) {
        const QRect eltern = parentWidget()->window()->geometry();
        move(eltern.center() - rect().center());
    }
    const int ergebnis = Zeigen ? Zeigen(*this) : exec();
    HideLookupList();
    if (ergebnis != QDialog::Accepted)
        return false;
    Suchbegriff = m_ui->Suchbegriff->text();
    return true;
}

void TAuswahlForm::keyPressEvent(QKeyEvent* event)
{
    // Return moves on to the next control; only a list or a memo takes it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QWidget* w = focusWidget();
        if (!qobject_cast<QAbstractItemView*>(w) && !qobject_cast<QPlainTextEdit*>(w)
            && !qobject_cast<QTextEdit*>(w)) {
            focusNextChild();
            event->accept();
            return;
        }
        // Neither case reaches QDialog, so Return never triggers the default button or closes the
        // dialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TAuswahlForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->Suchbegriff && event->type() == QEvent::FocusOut)
        SuchbegriffExit();
    return QDialog::eventFilter(watched, event);
}

TAuswahlForm& AuswahlForm()
{
    QPointer<TAuswahlForm>& form = auswahlFormPtr();
    // Created lazily without a parent. AuswahlFormErzeugen gives it a parent only when no instance
    // exists yet.
    if (!form)
        form = new TAuswahlForm(nullptr);
    return *form;
}

void AuswahlFormErzeugen(QWidget* parent)
{
    QPointer<TAuswahlForm>& form = auswahlFormPtr();
    if (!form)
        form = new TAuswahlForm(parent);
}
