/*
 * Edits a label's RTF text in a kept dialog built around a TRTFEditor. BearbeiteEtikettText loads
 * the text, switches off wrapping and scroll bars, places two grey lines at the label's right and
 * lower edge with BegrenzungSetzen, and fills the text's context menu with placeholders from the
 * current order grid. A chosen placeholder is typed at the cursor by itemClick. After the modal
 * run the edited RTF is compared with the original written by the same RTF writer to decide
 * whether anything changed.
 */
#include "documents/ui/EtikettBearbeitenUnit.h"

#include "ui_EtikettBearbeitenUnit.h"

#include "Allgemeines/Lib.h"
#include "Allgemeines/MyGridModel.h"
#include "app/AuftragDokument.h"
#include "app/Globals.h"
#include "documents/ui/RTF_Editor.h"
#include "platform/GlobalState.h"
#include "platform/GuardedSlot.h"
#include "report/rtf/Rtf.h"

#include <QApplication>
#include <QFrame>
#include <QMenu>
#include <QPointer>
#include <QTextEdit>

namespace {

// Pixels per millimetre of the guide lines.
constexpr double kPixelProMm = 3.8;

QPointer<TEtikettenTextForm>& formular()
{
    static QPointer<TEtikettenTextForm> form;
    // The reset deletes the window; the QPointer then reads null, and EtikettenTextForm builds a
    // new one.
    static const bool registered = platform::registerGlobalState(QStringLiteral("EtikettenTextForm"), [] { delete form.data(); });
    Q_UNUSED(registered);
    return form;
}

QStringList auftragsSpalten()
{
    QStringList koepfe;
    if (const auto& auftrag = Globals().Auftrag) {
        const TMyGridModel& grid = auftrag->Grid();
        // Grid columns count from 1; without a current order the list is empty and the menu has no
        // numbered placeholders.
        for (int c = 1; c <= grid.Cols(); ++c)
            koepfe << grid.Col(c).Heading;
    }
    return koepfe;
}

} // namespace

TEtikettenTextForm::TEtikettenTextForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TEtikettenTextForm>())
{
    ui->setupUi(this);
    m_editor = new TRTFEditor(this);
    ui->layout->addWidget(m_editor);
    // Both lines are children of the editor, so they sit over the text. They ignore the mouse, so
    // clicks under them still reach the text.
    for (QFrame** linie : {&m_begrenzungX, &m_begrenzungY}) {
        *linie = new QFrame(m_editor);
        (*linie)->setFrameShape(QFrame::NoFrame);
        (*linie)->setAutoFillBackground(true);
        QPalette p = (*linie)->palette();
        p.setColor(QPalette::Window, Qt::gray);
        (*linie)->setPalette(p);
        (*linie)->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_begrenzungX->setObjectName(QStringLiteral("BegrenzungX"));
    m_begrenzungY->setObjectName(QStringLiteral("BegrenzungY"));
    m_begrenzungX->resize(3, 3);
    m_begrenzungY->resize(3, 3);
    m_popupMenu = new QMenu(this);
    m_popupMenu->setObjectName(QStringLiteral("PopupMenu"));
    connect(m_popupMenu, &QMenu::triggered, this, platform::guardedSlot(this, &TEtikettenTextForm::itemClick));
    // Centred on the owner's window when there is one; otherwise the dialog keeps its own
    // position.
    if (QWidget* screen = parentWidget() ? parentWidget()->window() : nullptr)
        move(screen->geometry().center() - rect().center());
}

TEtikettenTextForm::~TEtikettenTextForm() = default;

void TEtikettenTextForm::BegrenzungSetzen(double BreiteMm, double HoeheMm)
{
    // E.g. 30 x 20 mm gives x = 114 and y = 76 px; a size of 0 counts as 20 mm, which is 76 px.
    const int x = int(RoundInt64((BreiteMm == 0 ? 20 : BreiteMm) * kPixelProMm));
    const int y = int(RoundInt64((HoeheMm == 0 ? 20 : HoeheMm) * kPixelProMm));
    // The lines mark the label's right and lower edge from the text's corner.
    const QRect text = m_editor->Text()->geometry();
    // The vertical line is 3 px longer than y, so it reaches through the horizontal line and the
    // corner stays closed: for 30 x 20 mm it stands at left+114, 79 px high.
    m_begrenzungX->setGeometry(text.left() + x, text.top(), 3, m_begrenzungY->height() + y);
    m_begrenzungY->setGeometry(text.left(), text.top() + y, x, 3);
    // Raised so they stay above the text widget, which is their sibling under the editor.
    m_begrenzungX->raise();
    m_begrenzungY->raise();
}

void TEtikettenTextForm::PlatzhalterMenueErzeugen(const QStringList& Spaltenkoepfe)
{
    m_popupMenu->clear();
    // Three fixed entries come first, then one per heading numbered from 1 (headings "Menge",
    // "Länge" give "<1> = Menge" and "<2> = Länge"), then five fixed ones.
    QStringList eintraege{QStringLiteral("<A> = Auftrag"), QStringLiteral("<K> = Kunde"),
                          QStringLiteral("<0> = Lfd. Nr.")};
    for (int n = 1; n <= Spaltenkoepfe.size(); ++n)
        eintraege << QStringLiteral("<%1> = %2").arg(n).arg(Spaltenkoepfe[n - 1]);
    eintraege << QStringLiteral("<E> = Einzelmenge") << QStringLiteral("<B> = Barcode")
              << QStringLiteral("<I> = lfd. Etiketten-Nr") << QStringLiteral("<U> = Rest-Ursprung")
              << QStringLiteral("<L> = Rest-Lagerort");
    for (const QString& e : eintraege)
        m_popupMenu->addAction(e);
}

void TEtikettenTextForm::itemClick(QAction* item)
{
    QString caption = item->text();
    // The token before " = " is taken from the caption, so every menu entry must keep that form.
    const QString platzhalter = NextTokenStr(caption, QStringLiteral(" = "));
    m_editor->Text()->textCursor().insertText(platzhalter);
}

TEtikettenTextForm* EtikettenTextForm()
{
    QPointer<TEtikettenTextForm>& form = formular();
    if (!form) {
        QWidget* owner = nullptr;
        // The last top-level main form found becomes the owner; without one the dialog has no
        // parent.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("TMainForm"))
                owner = w;
        form = new TEtikettenTextForm(owner);
        // Closing only hides the window, so the same instance is reused on the next call.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    return form;
}

bool BearbeiteEtikettText(QByteArray& Rtf, double BreiteMm, double HoeheMm)
{
    TEtikettenTextForm* form = EtikettenTextForm();
    // Shown and closed at once so that window and controls have their size.
    form->show();
    form->hide();
    TRTFEditor* editor = form->Editor();
    editor->SetRtfText(Rtf);
    QTextEdit* text = editor->Text();
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setLineWrapMode(QTextEdit::NoWrap);
    text->setAcceptRichText(true);
    // Placed after show/hide, because the text's geometry the lines start from is only valid then.
    form->BegrenzungSetzen(BreiteMm, HoeheMm);
    form->PlatzhalterMenueErzeugen(auftragsSpalten());
    editor->SetTextPopupMenu(form->PopupMenu());
    form->exec();
    const QByteArray neu = editor->RtfText();
    // Compared as written by us, so that a text opened and closed unchanged
    // does not count as changed.
    const bool geaendert = neu != RtfSchreiben(RtfLesen(Rtf).Dokument);
    // Written back even when the dialog was just closed, as the header states.
    Rtf = neu;
    return geaendert;
}
