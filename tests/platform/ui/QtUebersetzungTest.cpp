/*
 * Checks that qtDeutschLaden gives Qt's standard buttons and its own file dialog German texts, and
 * that a file list model shows German sizes and dates in a child process started in the German
 * locale. For the second check the test program reruns itself: the parent test only starts the
 * child, and the child test skips unless its environment variable is set.
 */
#include "platform/ui/QtUebersetzung.h"

#include "support/DeutscherKindlauf.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QFile>
#include <QFileSystemModel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Drops the '&' mnemonic markers so texts compare without them; the copy taken by value is
// changed, not the caller's string.
QString ohneKuerzel(QString text)
{
    return text.remove(QLatin1Char('&'));
}

} // namespace

TEST(QtUebersetzung, StandardDialogsSpeakGerman)
{
    ASSERT_TRUE(platform::qtDeutschLaden(*qApp));

    QDialogButtonBox knoepfe(QDialogButtonBox::Save | QDialogButtonBox::Cancel | QDialogButtonBox::Yes
                             | QDialogButtonBox::No);
    EXPECT_EQ(ohneKuerzel(knoepfe.button(QDialogButtonBox::Save)->text()), QStringLiteral("Speichern"));
    EXPECT_EQ(ohneKuerzel(knoepfe.button(QDialogButtonBox::Cancel)->text()), QStringLiteral("Abbrechen"));
    EXPECT_EQ(ohneKuerzel(knoepfe.button(QDialogButtonBox::Yes)->text()), QStringLiteral("Ja"));
    EXPECT_EQ(ohneKuerzel(knoepfe.button(QDialogButtonBox::No)->text()), QStringLiteral("Nein"));

    // Qt's own file dialog, as the desktop-less session shows it.
    QFileDialog dialog;
    // Forces Qt's widget dialog, so its labels and button box exist as children that findChildren
    // can reach.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList beschriftungen;
    for (const QLabel* l : dialog.findChildren<QLabel*>())
        beschriftungen << ohneKuerzel(l->text());
    EXPECT_TRUE(beschriftungen.contains(QStringLiteral("Dateiname:"))) << beschriftungen.join('|').toStdString();
    const auto* box = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ohneKuerzel(box->button(QDialogButtonBox::Cancel)->text()), QStringLiteral("Abbrechen"));
}

// The file dialogs' list in a program started after deutschesGebietsschema:
// this test program runs itself again for the second test below.
TEST(QtUebersetzung, FileListShowsGermanDatesAndSizes)
{
    testutil::imDeutschenKindBestanden(QStringLiteral("QtUebersetzung.GermanFileListOfTheChild"),
                                       QStringLiteral("QUORVA_DATEILISTE_PRUEFEN"));
}

TEST(QtUebersetzung, GermanFileListOfTheChild)
{
    if (qEnvironmentVariableIsEmpty("QUORVA_DATEILISTE_PRUEFEN"))
        GTEST_SKIP() << "runs in the child of FileListShowsGermanDatesAndSizes";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile datei(dir.filePath(QStringLiteral("x.txt")));
    ASSERT_TRUE(datei.open(QIODevice::WriteOnly));
    // 2100 bytes read as "2,05 KiB": 2100 / 1024 is about 2.05, written with the German decimal
    // comma.
    datei.write(QByteArray(2100, 'a'));
    datei.close();
    QFileSystemModel modell;
    QSignalSpy geladen(&modell, &QFileSystemModel::directoryLoaded);
    const QModelIndex wurzel = modell.setRootPath(dir.path());
    // The model loads the folder on another thread; waits up to 10 seconds for directoryLoaded
    // before counting rows.
    ASSERT_TRUE(geladen.wait(10000));
    ASSERT_EQ(modell.rowCount(wurzel), 1);
    EXPECT_EQ(modell.data(modell.index(0, 1, wurzel)).toString(), QStringLiteral("2,05 KiB"));
    const QString datum = modell.data(modell.index(0, 3, wurzel)).toString();
    // Column 3 holds the date: two-digit day, month and year with dots, then hours and minutes.
    EXPECT_TRUE(datum.contains(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d$"))))
        << datum.toStdString();
}
