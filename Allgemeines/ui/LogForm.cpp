/*
 * Provides TLogForm, an always-on-top window that appends trace lines to a text box, and plugs it
 * into the trace output through a window factory. LogFormWindow holds one form in a QPointer, so
 * its calls do nothing once the form has been deleted. An event filter on the whole application
 * notes Scroll Lock presses, and TakeScrollLock reports each press once.
 */
#include "Allgemeines/ui/LogForm.h"

#include "ui_LogForm.h"

#include "Allgemeines/DebugLog.h"
#include "platform/Folders.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>

namespace {

class LogFormWindow : public TTraceWindow {
public:
    LogFormWindow() : m_form(new TLogForm) {}
    // If the form is already gone, data() is null and the delete does nothing.
    ~LogFormWindow() override { delete m_form.data(); }
    LogFormWindow(const LogFormWindow&) = delete;
    LogFormWindow& operator=(const LogFormWindow&) = delete;

    void Show() override
    {
        if (m_form)
            m_form->show();
    }
    bool IsVisible() const override { return m_form && m_form->isVisible(); }
    // A deleted form counts as closed.
    bool WasClosed() const override { return !m_form || m_form->WasClosed(); }
    void Close() override
    {
        if (m_form)
            m_form->close();
    }
    void AddLine(const QString& Line) override
    {
        if (m_form)
            m_form->AddLine(Line);
    }
    bool TakeScrollLock() override { return m_form && m_form->TakeScrollLock(); }

private:
    QPointer<TLogForm> m_form;
};

} // namespace

TLogForm::TLogForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), ui(std::make_unique<Ui::LogForm>())
{
    ui->setupUi(this);
    setWindowTitle(QFileInfo(platform::executablePath()).fileName());
    connect(ui->BitBtn2, &QPushButton::clicked, ui->Memo, &QPlainTextEdit::clear);
    // Filtering at the application sees key presses sent to every widget, not only this form.
    qApp->installEventFilter(this);
    PlaceAtRightEdge();
}

TLogForm::~TLogForm() = default;

void TLogForm::AddLine(const QString& Line)
{
    ui->Memo->appendPlainText(Line);
}

QString TLogForm::Text() const
{
    return ui->Memo->toPlainText();
}

bool TLogForm::TakeScrollLock()
{
    const bool pressed = m_scrollLock;
    // Reading clears the flag, so each press is reported once.
    m_scrollLock = false;
    return pressed;
}

void TLogForm::PlaceAtRightEdge()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->virtualGeometry();
        // With the virtual desktop starting at 0, a 1920-wide primary screen and a 400-wide form,
        // x becomes 1520; y is unchanged.
        move(desktop.left() + screen->geometry().width() - width(), y());
    }
}

void TLogForm::closeEvent(QCloseEvent* event)
{
    m_closed = true;
    QWidget::closeEvent(event);
}

bool TLogForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_ScrollLock)
        m_scrollLock = true;
    // The filter only watches and never consumes an event.
    return QWidget::eventFilter(watched, event);
}

void InstallLogForm()
{
    // A window still open at the end must go while the application exists.
    static const bool aufgeraeumt = [] {
        // qAddPostRoutine runs ResetTrace when the application object is destroyed, and the static
        // initialiser adds it only once.
        qAddPostRoutine(ResetTrace);
        return true;
    }();
    Q_UNUSED(aufgeraeumt);
    // Each use of the factory builds a new window with its own form.
    SetTraceWindowFactory([] { return std::make_unique<LogFormWindow>(); });
}
