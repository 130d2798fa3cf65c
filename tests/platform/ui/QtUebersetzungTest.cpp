#include "platform/ui/QtUebersetzung.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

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
