/*
 * Drives the Qt-backed dialog service through real modal dialogs on the offscreen platform.
 * whenModal queues a zero-delay timer that picks up the active modal widget once the service's
 * blocking call has opened it. The callback then reads or fills the dialog and closes it, so the
 * call can return. Each test therefore arms whenModal before the call that opens the dialog. Other
 * tests check input box sizing, the one-based filter index, handlers registered by name or kind
 * and their removal by the global reset, and when the service counts as unattended. Two tests
 * rerun the program as a child in the German locale.
 */
#include "platform/ui/QtInteraction.h"

#include "platform/GlobalState.h"
#include "platform/ui/QtUebersetzung.h"

#include "support/DeutscherKindlauf.h"
#include "support/QtPrinters.h"
#include "support/TexteImFenster.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace platform;

namespace {

// Runs act on the modal dialog as soon as it is open.
void whenModal(std::function<void(QWidget*)> act)
{
    // A zero-delay single shot fires on the next pass of an event loop, which is the nested loop
    // of the modal dialog the caller opens right after; act is moved into the lambda so the timer
    // owns it.
    QTimer::singleShot(0, [act = std::move(act)] {
        QWidget* w = QApplication::activeModalWidget();
        // ASSERT inside the lambda returns only from the lambda: with no modal widget, act is
        // skipped and the failure is recorded, but the dialog is not closed.
        ASSERT_NE(w, nullptr);
        act(w);
    });
}

// Clicks the first child button whose text matches exactly, mnemonic '&' included, as "&Ja" below;
// with no match it records a failure and leaves the dialog open.
void clickButton(QWidget* dialog, const QString& text)
{
    const auto buttons = dialog->findChildren<QAbstractButton*>();
    for (QAbstractButton* b : buttons) {
        if (b->text() == text) {
            b->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
}

} // namespace

TEST(QtInteraction, MessageButtonsAnswerTheirResult)
{
    QtInteraction service;
    struct Case { const char* click; int want; };
    // The texts keep the '&' of their mnemonics because clickButton compares raw button texts;
    // "Abbrechen" has none.
    const Case cases[] = {{"&Ja", mrYes}, {"&Nein", mrNo}, {"Abbrechen", mrCancel}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.click);
        QString shown;
        // Armed before ask, because ask blocks in the message box until a button closes it; shown
        // captures the box text for the check after it.
        whenModal([&](QWidget* w) {
            shown = qobject_cast<QMessageBox*>(w)->text();
            clickButton(w, c.click);
        });
        DialogRequest r;
        r.text = QStringLiteral("Soll die Datei a.KVH gespeichert werden?");
        r.msgType = MsgType::Confirmation;
        r.buttons = {mrYes, mrNo, mrCancel};
        EXPECT_EQ(service.ask(r).button, c.want);
        EXPECT_EQ(shown, r.text);
    }
}

TEST(QtInteraction, InputReturnsTextOrKeepsValueOnCancel)
{
    QtInteraction service;
    QString value = QStringLiteral("alt");
    whenModal([](QWidget* w) {
        auto* d = qobject_cast<QInputDialog*>(w);
        d->setTextValue(QStringLiteral("Nord"));
        d->accept();
    });
    // InputQuery goes through the globally set interaction, not the local service. setInteraction
    // hands back the interaction it replaces, as RpGridPrintTest keeps it to restore later, and
    // this assert expects one to be present.
    ASSERT_TRUE(setInteraction(std::make_unique<QtInteraction>()) != nullptr);
    EXPECT_TRUE(InputQuery(QStringLiteral("Wer bist du?"), QStringLiteral("Name"), value));
    EXPECT_EQ(value, QStringLiteral("Nord"));
    // Rejecting must leave value as the accept above set it, so the second check proves that
    // cancel does not overwrite it.
    whenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_FALSE(InputQuery(QStringLiteral("Wer bist du?"), QStringLiteral("Name"), value));
    EXPECT_EQ(value, QStringLiteral("Nord"));
    // Clears the global interaction so later tests do not use this one.
    setInteraction(nullptr);
}

// The input box was as wide as its field and buttons: the title "Etikett
// speichern" was cut, and so would a long prompt be.
TEST(QtInteraction, AnInputBoxShowsItsTitleAndPromptWhole)
{
    // Pairs of caption and prompt: a title wider than field and buttons, long prompts with special
    // characters, and a long title over a one-letter prompt.
    const std::pair<const char*, const char*> faelle[] = {
        {"Etikett speichern", "Dateiname"},
        {"Zugang / Abgang eingeben", "Zugang (+) oder Abgang (-) der Länge 12,500 m:"},
        {"Eingabe", "Übermaß Breite [cm] für alle Zeilen und eine lange Erklärung dazu:"},
        {"Ein sehr langer Titel eines Eingabefensters zum Prüfen", "x"},
    };
    for (const auto& [titel, frage] : faelle) {
        SCOPED_TRACE(titel);
        DialogRequest r;
        r.kind = DialogKind::Input;
        r.caption = QString::fromUtf8(titel);
        r.text = QString::fromUtf8(frage);
        // inputDialog builds the box without running it, so its title, label and cut texts can be
        // checked directly; the list of cut texts must be empty and is printed on failure.
        const std::unique_ptr<QInputDialog> box = inputDialog(r);
        EXPECT_EQ(box->windowTitle(), r.caption);
        EXPECT_EQ(box->labelText(), r.text);
        const QStringList abgeschnitten = testutil::abgeschnitteneTexte(*box);
        EXPECT_TRUE(abgeschnitten.isEmpty()) << abgeschnitten.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(QtInteraction, FileDialogUsesOneBasedFilterIndex)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QtInteraction service;
    QStringList filters;
    QString selected;
    whenModal([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        filters = d->nameFilters();
        selected = d->selectedNameFilter();
        // Selects the third name filter, while the request preselected the second.
        d->selectNameFilter(filters[2]);
        d->selectFile(dir.filePath("neu.csv"));
        QMetaObject::invokeMethod(d, "accept");
    });
    DialogRequest r;
    r.kind = DialogKind::SaveFile;
    r.folder = dir.path();
    r.filter = QStringLiteral("Excel|*.xls|Text|*.txt|CSV|*.csv");
    // One-based: 2 picks the second pair, Text, as the check on selected shows.
    r.filterIndex = 2;
    const DialogResult got = service.ask(r);
    // Each name|pattern pair of the pipe-separated filter becomes one Qt name filter written "name
    // (pattern)".
    EXPECT_EQ(filters, (QStringList{"Excel (*.xls)", "Text (*.txt)", "CSV (*.csv)"}));
    EXPECT_EQ(selected, QStringLiteral("Text (*.txt)"));
    EXPECT_EQ(got.button, mrOk);
    // The third filter chosen in the dialog comes back as 3, one-based like the request.
    EXPECT_EQ(got.filterIndex, 3);
    EXPECT_EQ(got.value, dir.filePath("neu.csv"));
}

// Qt's own file dialog in German at its size as the service shows it: no
// column heading or detail of a file is cut. The German texts need a program
// started in the German locale: this test program runs itself again for the
// second test below.
TEST(QtInteraction, FileDialogShowsGermanTextsWhole)
{
    // Passes the child's full test name and the environment variable that lets that test run
    // instead of skipping.
    testutil::imDeutschenKindBestanden(QStringLiteral("QtInteraction.GermanFileDialogOfTheChild"),
                                       QStringLiteral("QUORVA_DATEIDIALOG_PRUEFEN"));
}

TEST(QtInteraction, GermanFileDialogOfTheChild)
{
    // Without the variable this is the ordinary run of the parent program, so the test skips.
    if (qEnvironmentVariableIsEmpty("QUORVA_DATEIDIALOG_PRUEFEN"))
        GTEST_SKIP() << "runs in the child of FileDialogShowsGermanTextsWhole";
    ASSERT_TRUE(qtDeutschLaden(*qApp));
    // The program's font: Arial of 13 pixels.
    QFont schrift(QStringLiteral("Arial"));
    schrift.setPixelSize(13);
    QApplication::setFont(schrift);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Lieferanten")));
    // A 228-byte order file gives a small exact size to look for; with the PDF and the folder, the
    // list has three rows to wait for.
    for (const auto& [name, inhalt] : {std::pair{"Demo-Auftrag.KVH", QByteArray(228, 'a')},
                                       std::pair{"Anleitung.pdf", QByteArray("%PDF-1.4\n") + QByteArray(30000, ' ')}}) {
        QFile datei(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(datei.open(QIODevice::WriteOnly));
        datei.write(inhalt);
    }
    QStringList abgeschnitten;
    QString groesse;
    whenModal([&](QWidget* w) {
        auto* liste = w->findChild<QTreeView*>();
        ASSERT_NE(liste, nullptr);
        // The list is read on a thread of its own: the details come later.
        const auto zelle = [liste](int zeile, int spalte) {
            return liste->model()->index(zeile, spalte, liste->rootIndex()).data().toString();
        };
        // qWaitFor keeps events flowing until the list holds three rows and the order file's size
        // reads "228 Bytes", or it times out and the expectation fails.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QAbstractItemModel* m = liste->model();
            for (int r = 0; r < m->rowCount(liste->rootIndex()); ++r)
                if (zelle(r, 0) == QLatin1String("Demo-Auftrag.KVH"))
                    groesse = zelle(r, 1);
            return m->rowCount(liste->rootIndex()) == 3 && groesse == QLatin1String("228 Bytes");
        }));
        // Measured only after the details arrived, so the size column is filled when its texts are
        // checked for cuts.
        abgeschnitten = testutil::abgeschnitteneTexte(*w);
    });
    DialogRequest r;
    r.kind = DialogKind::OpenFile;
    r.folder = dir.path();
    r.caption = QStringLiteral("Auftrag öffnen");
    QtInteraction().ask(r);
    EXPECT_EQ(groesse, QStringLiteral("228 Bytes"));
    EXPECT_EQ(abgeschnitten, QStringList());
}

TEST(QtInteraction, RegisteredHandlersTakeTheirKinds)
{
    QtInteraction service;
    QStringList seen;
    // Registered by name; the request below spells the name in capitals and still reaches this
    // handler, so names match regardless of case.
    registerDialogHandler(QStringLiteral("Materialauswahl"), [&](const DialogRequest& r) {
        seen.append(r.name);
        DialogResult res;
        res.button = mrOk;
        res.value = QStringLiteral("KVH 6/12");
        return res;
    });
    // Registered for a dialog kind instead of a name; the Choice request carries no name.
    registerDialogHandler(DialogKind::Choice, [&](const DialogRequest& r) {
        seen.append(r.caption);
        DialogResult res;
        res.button = mrOk;
        res.index = 1;
        return res;
    });
    DialogRequest other;
    other.kind = DialogKind::Other;
    other.name = QStringLiteral("MATERIALAUSWAHL");
    EXPECT_EQ(service.ask(other).value, QStringLiteral("KVH 6/12"));
    DialogRequest choice;
    choice.kind = DialogKind::Choice;
    choice.caption = QStringLiteral("Wer bist du?");
    EXPECT_EQ(service.ask(choice).index, 1);
    // The order of seen shows that each request reached exactly one handler: the name for Other,
    // the kind for Choice.
    EXPECT_EQ(seen, (QStringList{"MATERIALAUSWAHL", QStringLiteral("Wer bist du?")}));

    unregisterDialogHandler(QStringLiteral("Materialauswahl"));
    unregisterDialogHandler(DialogKind::Choice);
    // An unknown kind says so and answers Cancel.
    QString shown;
    whenModal([&](QWidget* w) {
        shown = qobject_cast<QMessageBox*>(w)->text();
        clickButton(w, "OK");
    });
    // With both handlers removed, the Other request finds none: a message box names the dialog,
    // and ask answers Cancel though the box is closed with OK.
    EXPECT_EQ(service.ask(other).button, mrCancel);
    EXPECT_EQ(shown, QStringLiteral("Der Dialog \"MATERIALAUSWAHL\" ist in dieser Version nicht vorhanden."));
}

// A handler one case registered and never took back answers no dialog of
// the next case.
TEST(QtInteraction, GlobalResetRemovesRegisteredHandlers)
{
    QtInteraction service;
    registerDialogHandler(QStringLiteral("Materialauswahl"), [](const DialogRequest&) {
        DialogResult res;
        res.button = mrOk;
        return res;
    });
    DialogRequest other;
    other.kind = DialogKind::Other;
    other.name = QStringLiteral("Materialauswahl");
    ASSERT_EQ(service.ask(other).button, mrOk);

    // resetGlobalState drops the handler registered above without an unregister call, so the same
    // request now falls to the message box and Cancel.
    resetGlobalState();
    whenModal([](QWidget* w) { clickButton(w, "OK"); });
    EXPECT_EQ(service.ask(other).button, mrCancel);
}

TEST(QtInteraction, UnattendedInBatchRunsAndWithoutScreen)
{
    QtInteraction service;
    // The tests run on the offscreen platform: no screen to ask on.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    // The Qt service counts as unattended on offscreen by itself; ScriptedInteraction follows only
    // the batch flag set by setUnattendedRun.
    EXPECT_TRUE(service.isUnattended());
    setUnattendedRun(true);
    EXPECT_TRUE(ScriptedInteraction().isUnattended());
    EXPECT_TRUE(unattendedRun());
    // Set back to false, which ScriptedInteraction then reports, so later tests do not inherit a
    // batch run.
    setUnattendedRun(false);
    EXPECT_FALSE(ScriptedInteraction().isUnattended());
}
