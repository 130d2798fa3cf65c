#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class LogForm;
}

// The trace window: always on top, a memo of trace lines, "Löschen"
// empties it. Closing it switches the trace off for the run.
class TLogForm : public QWidget {
    Q_OBJECT
public:
    explicit TLogForm(QWidget* parent = nullptr);
    ~TLogForm() override;

    void AddLine(const QString& Line);
    QString Text() const;
    bool WasClosed() const { return m_closed; }
    // Scroll Lock pressed since the last call.
    bool TakeScrollLock();
    // Right edge of the primary screen.
    void PlaceAtRightEdge();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::LogForm> ui;
    bool m_closed = false;
    bool m_scrollLock = false;
};

// Plugs the window into the trace routines.
void InstallLogForm();
