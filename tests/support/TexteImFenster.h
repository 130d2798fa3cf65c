#pragma once

// The texts of a window that its widgets cut off, for the dialog tests: the
// window is shown at its default size (offscreen), every page of its tab
// widgets in turn.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSet>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionHeader>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

#include "platform/Interaction.h"
#include "platform/ui/QtInteraction.h"

#include <QInputDialog>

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

// What a heading needs beside its text: the margins, and the sort arrow
// where the view shows one (any column may become the sorted one).
inline int kopfRand(QHeaderView* kopf)
{
    constexpr int Probe = 1000;
    QStyleOptionHeader opt;
    opt.initFrom(kopf);
    opt.rect = QRect(0, 0, Probe, kopf->height());
    opt.orientation = Qt::Horizontal;
    opt.state |= QStyle::State_Horizontal;
    opt.sortIndicator = kopf->isSortIndicatorShown() ? QStyleOptionHeader::SortDown : QStyleOptionHeader::None;
    const int label = kopf->style()->subElementRect(QStyle::SE_HeaderLabel, &opt, kopf).width();
    return Probe - label;
}

// Headings of the view, and the texts of its cells on the rows in sight: a
// cell text that does not fit its column needs the whole text as tooltip.
inline void ansichtPruefen(QAbstractItemView* v, QHeaderView* kopf,
                           const std::function<void(const QWidget*, const QString&, int, int)>& melden)
{
    QAbstractItemModel* m = v->model();
    if (!m)
        return;
    const QModelIndex wurzel = v->rootIndex();
    const bool mitKopf = kopf && !kopf->isHidden();
    const int rand = mitKopf ? kopfRand(kopf) : 0;
    const bool umbruch = [v] {
        if (auto* t = qobject_cast<QTableView*>(v))
            return t->wordWrap();
        if (auto* t = qobject_cast<QTreeView*>(v))
            return t->wordWrap();
        return false;
    }();
    for (int c = 0; c < m->columnCount(wurzel); ++c) {
        if (kopf && kopf->isSectionHidden(c))
            continue;
        if (mitKopf) {
            const QString text = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            // The heading of the current column is drawn bold.
            QFont fett = kopf->font();
            fett.setBold(true);
            const int breiteste = std::max(textBreite(kopf->fontMetrics(), text),
                                           kopf->highlightSections() ? textBreite(QFontMetrics(fett, kopf), text) : 0);
            const int noetig = breiteste + rand;
            if (!text.isEmpty() && noetig > kopf->sectionSize(c))
                melden(v, text, noetig, kopf->sectionSize(c));
        }
        for (int r = 0; r < m->rowCount(wurzel); ++r) {
            const QModelIndex i = m->index(r, c, wurzel);
            const QRect zelle = v->visualRect(i);
            if (zelle.top() >= v->viewport()->height())
                break;
            const QString text = i.data(Qt::DisplayRole).toString();
            if (zelle.bottom() < 0 || zelle.isEmpty() || text.isEmpty())
                continue;
            if (i.data(Qt::ToolTipRole).toString() == text)
                continue;
            const int noetig = v->sizeHintForIndex(i).width();
            if (noetig <= zelle.width())
                continue;
            if (umbruch && text.contains(QLatin1Char(' '))) {
                const QVariant schrift = i.data(Qt::FontRole);
                const QFontMetrics fm(schrift.isValid() ? schrift.value<QFont>() : v->font());
                const int innen = zelle.width() - (noetig - fm.horizontalAdvance(text));
                const QRect umbrochen = fm.boundingRect(QRect(0, 0, innen, 100000), Qt::TextWordWrap, text);
                if (umbrochen.width() <= innen && umbrochen.height() <= zelle.height())
                    continue;
            }
            melden(v, text, noetig, zelle.width());
        }
    }
}

// The width a tool button needs for its caption: the text inside the
// button's frame, beside the arrow of a menu button.
inline int werkzeugKnopfBreite(const QToolButton* b)
{
    const QStyle* stil = b->style();
    int noetig = textBreite(b->fontMetrics(), b->text()) + 2 * stil->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
    if (b->popupMode() == QToolButton::MenuButtonPopup)
        noetig += stil->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, b);
    if (!b->icon().isNull() && b->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
        noetig += b->iconSize().width() + 4;
    return noetig;
}

// A caption that is its hint cut within a word ("Aus" of "Ausschneiden"). A
// single letter such as "F" for bold is a sign, and "Stammdaten" of
// "Stammdaten eingeben" a whole word.
inline bool gekuerzt(const QString& text, const QString& hinweis)
{
    if (text.size() < 2 || hinweis.size() <= text.size() || !hinweis.startsWith(text))
        return false;
    return text.back().isSpace() || (text.back().isLetterOrNumber() && hinweis.at(text.size()).isLetterOrNumber());
}

inline bool hatBuddy(const QWidget& fenster, const QWidget* w)
{
    const auto labels = fenster.findChildren<QLabel*>();
    return std::any_of(labels.begin(), labels.end(), [w](const QLabel* l) { return l->buddy() == w; });
}

inline void sichtbareTextePruefen(QWidget& fenster, QSet<QString>& fehler)
{
    const auto melden = [&](const QWidget* w, const QString& text, int noetig, int vorhanden) {
        fehler.insert(QStringLiteral("%1 „%2“: %3 Pixel nötig, %4 vorhanden")
                          .arg(name(w), text)
                          .arg(noetig)
                          .arg(vorhanden));
    };
    const auto ohneBeschriftung = [&](const QWidget* w) {
        fehler.insert(QStringLiteral("%1: ohne Beschriftung").arg(name(w)));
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
            if (b->text().trimmed().isEmpty() && !hatBuddy(fenster, b))
                ohneBeschriftung(b);
            else if (b->width() < b->sizeHint().width())
                melden(b, b->text(), b->sizeHint().width(), b->width());
        } else if (auto* b = qobject_cast<QToolButton*>(w)) {
            // A tool button shows an icon or its whole caption.
            const bool mitText = b->icon().isNull() || b->toolButtonStyle() != Qt::ToolButtonIconOnly;
            const QString text = b->text();
            if (!mitText)
                continue;
            if (text.trimmed().isEmpty() && b->icon().isNull() && !b->arrowType())
                ohneBeschriftung(b);
            else if (const int noetig = werkzeugKnopfBreite(b); noetig > b->width())
                melden(b, text, noetig, b->width());
            else if (gekuerzt(text, b->toolTip()))
                fehler.insert(QStringLiteral("%1 „%2“: gekürzt aus „%3“").arg(name(b), text, b->toolTip()));
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            const QString text = c->currentText();
            if (text.isEmpty())
                continue;
            int vorhanden = 0;
            int noetig = c->fontMetrics().horizontalAdvance(text);
            if (QLineEdit* e = c->lineEdit()) {
                // The edit's own margins: two pixels on either side; and
                // the cursor's pixel after the text.
                const QMargins m = e->textMargins();
                vorhanden = e->contentsRect().width() - m.left() - m.right() - 4;
                noetig += 1;
            } else {
                QStyleOptionComboBox opt;
                opt.initFrom(c);
                opt.editable = false;
                // The label leaves a pixel on either side of the field.
                vorhanden = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c)
                                .width()
                            - 2;
                if (!c->itemIcon(c->currentIndex()).isNull())
                    noetig += c->iconSize().width() + 4;
            }
            if (noetig > vorhanden)
                melden(c, text, noetig, vorhanden);
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            const int noetig = textBreite(g->fontMetrics(), g->title()) + 16;
            if (!g->title().isEmpty() && noetig > g->width())
                melden(g, g->title(), noetig, g->width());
        } else if (auto* t = qobject_cast<QTableView*>(w)) {
            ansichtPruefen(t, t->horizontalHeader(), melden);
        } else if (auto* t = qobject_cast<QTreeView*>(w)) {
            ansichtPruefen(t, t->header(), melden);
        }
    }
    // The title bar holds the title beside the window's icon and buttons.
    const int titel = platform::titleBarWidth(fenster.windowTitle());
    if (fenster.isWindow() && !fenster.windowTitle().isEmpty() && titel > fenster.width())
        melden(&fenster, fenster.windowTitle(), titel, fenster.width());
}

} // namespace detail

// "<class> <name> „<text>“: n Pixel nötig, m vorhanden" for every cut text,
// "<class> <name>: ohne Beschriftung" for a button without one.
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

// The input box that aufruf asks with (its first input request, answered
// with Cancel), as the program shows it.
inline std::unique_ptr<QWidget> eingabeFenster(const std::function<void()>& aufruf)
{
    auto* skript = new platform::ScriptedInteraction;
    std::unique_ptr<platform::Interaction> vorher = platform::setInteraction(std::unique_ptr<platform::Interaction>(skript));
    aufruf();
    platform::DialogRequest frage;
    bool gefragt = false;
    for (const platform::DialogRequest& r : skript->requests())
        if (r.kind == platform::DialogKind::Input && !gefragt) {
            frage = r;
            gefragt = true;
        }
    platform::setInteraction(std::move(vorher));
    EXPECT_TRUE(gefragt) << "keine Eingabe gefragt";
    return platform::inputDialog(frage);
}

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
