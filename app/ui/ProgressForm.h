#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

// "Optimierung läuft...": the material being optimized and the progress of
// its search. Shown without being modal.
class TProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* parent = nullptr);

    // Shows the window with the material's name and lets it paint.
    void Zeigen(const QString& material);
    void Schliessen();
    void Fortschritt(int position, int maximum);
    void Beschriftung(const QString& text);

    QLabel* Material = nullptr;
    QProgressBar* ProgressBar = nullptr;
};
