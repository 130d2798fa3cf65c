#pragma once

// The texts of a window that its widgets cut off, for the dialog tests: the
// window is shown at its default size (offscreen), every page of its tab
// widgets in turn.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QSet>
#include <QStringList>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace testutil {

namespace detail {

inline int textBreite(const QFontMetrics& fm, QString text)
{
    text.remove(QLatin1Char('&'));
    int breite = 0;
    for (const QString& zeile : text.split(QLatin1Char('\n')))
        breite = std::max(breite, fm.horizontalAdvance(zeile));
    return breite;
}

inline QString name(const QWidget* w)
{
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
}

inline void sichtbareTextePruefen(QWidget& fenster, QSet<QString>& fehler)
{
    const auto melden = [&](const QWidget* w, const QString& text, int noetig, int vorhanden) {
        fehler.insert(QStringLiteral("%1 „%2“: %3 Pixel nötig, %4 vorhanden")
                          .arg(name(w), text)
                          .arg(noetig)
                          .arg(vorhanden));
    };
    for (QWidget* w : fenster.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&fenster))
            continue;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->text().isEmpty() || l->wordWrap() || !l->pixmap().isNull())
                continue;
            int noetig = 0;
            if (l->textFormat() == Qt::RichText
                || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()))) {
                QTextDocument doc;
                doc.setDefaultFont(l->font());
                doc.setDocumentMargin(0);
                doc.setHtml(l->text());
                noetig = int(std::ceil(doc.idealWidth()));
            } else {
                noetig = textBreite(l->fontMetrics(), l->text());
            }
            const int vorhanden = l->contentsRect().width() - 2 * l->margin();
            if (noetig > vorhanden)
                melden(l, l->text(), noetig, vorhanden);
        } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            auto* b = static_cast<QAbstractButton*>(w);
            if (!b->text().isEmpty() && b->width() < b->sizeHint().width())
                melden(b, b->text(), b->sizeHint().width(), b->width());
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            const int noetig = textBreite(g->fontMetrics(), g->title()) + 16;
            if (!g->title().isEmpty() && noetig > g->width())
                melden(g, g->title(), noetig, g->width());
        } else if (auto* t = qobject_cast<QTableView*>(w)) {
            QHeaderView* kopf = t->horizontalHeader();
            if (!kopf || kopf->isHidden() || !t->model())
                continue;
            const int rand = 2 * kopf->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, kopf);
            for (int c = 0; c < t->model()->columnCount(); ++c) {
                if (kopf->isSectionHidden(c))
                    continue;
                const QString text = t->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
                const int noetig = textBreite(kopf->fontMetrics(), text) + rand;
                if (!text.isEmpty() && noetig > kopf->sectionSize(c))
                    melden(t, text, noetig, kopf->sectionSize(c));
            }
        }
    }
    // The title bar holds the title beside the window's icon and buttons.
    constexpr int TitelRand = 80;
    const int titel = textBreite(QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")), fenster.windowTitle());
    if (fenster.isWindow() && titel + TitelRand > fenster.width())
        melden(&fenster, fenster.windowTitle(), titel + TitelRand, fenster.width());
}

} // namespace detail

// "<class> <name> „<text>“: n Pixel nötig, m vorhanden" for every cut text.
inline QStringList abgeschnitteneTexte(QWidget& fenster)
{
    fenster.show();
    QApplication::processEvents();
    QSet<QString> fehler;
    detail::sichtbareTextePruefen(fenster, fehler);
    for (QTabWidget* tabs : fenster.findChildren<QTabWidget*>()) {
        const int vorher = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            detail::sichtbareTextePruefen(fenster, fehler);
        }
        tabs->setCurrentIndex(vorher);
    }
    fenster.hide();
    QStringList liste(fehler.begin(), fehler.end());
    liste.sort();
    return liste;
}

// A window of a dialog test, made afresh for the check.
struct PruefFenster {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> erzeugen;
};

// Expects no cut text in any of the windows.
inline void fensterPruefen(const std::vector<PruefFenster>& fenster)
{
    for (const PruefFenster& f : fenster) {
        SCOPED_TRACE(f.name);
        std::unique_ptr<QWidget> w = f.erzeugen();
        const QStringList abgeschnitten = abgeschnitteneTexte(*w);
        EXPECT_TRUE(abgeschnitten.isEmpty()) << abgeschnitten.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace testutil
