/*
 * Builds a fixed-size progress window that is not modal, with a centred label above a 0–100 bar
 * that shows no text. Zeigen resets the bar, centres the window on the primary screen's free area
 * and shows it. Fortschritt rescales the bar to each new maximum, Beschriftung relabels it, and
 * Schliessen only hides it, so the same window can be shown again. Zeigen and Beschriftung process
 * pending events so that the change paints while the caller keeps working.
 */
#include "app/ui/ProgressForm.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

TProgressForm::TProgressForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProgressForm"));
    setWindowTitle(QStringLiteral("Optimierung läuft..."));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);
    setFont(QFont(QStringLiteral("Arial")));
    setFixedSize(463, 70);

    Material = new QLabel(this);
    Material->setObjectName(QStringLiteral("Material"));
    Material->setAlignment(Qt::AlignCenter);
    Material->setFixedWidth(445);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setFixedSize(445, 25);
    ProgressBar->setTextVisible(false);

    auto* spalte = new QVBoxLayout(this);
    spalte->setContentsMargins(9, 6, 9, 6);
    spalte->addWidget(Material, 0, Qt::AlignHCenter);
    spalte->addWidget(ProgressBar, 0, Qt::AlignHCenter);
}

void TProgressForm::Zeigen(const QString& material)
{
    Material->setText(material);
    ProgressBar->setValue(0);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    show();
    QCoreApplication::processEvents();
}

void TProgressForm::Schliessen()
{
    hide();
}

void TProgressForm::Fortschritt(int position, int maximum)
{
    // A maximum of zero or below becomes 1, so the range is never empty: position 7 of maximum 0
    // shows as 1 of 1, a full bar, and position 0 shows as an empty one.
    ProgressBar->setRange(0, std::max(maximum, 1));
    ProgressBar->setValue(std::clamp(position, 0, std::max(maximum, 1)));
}

void TProgressForm::Beschriftung(const QString& text)
{
    Material->setText(text);
    Material->repaint();
    QCoreApplication::processEvents();
}
