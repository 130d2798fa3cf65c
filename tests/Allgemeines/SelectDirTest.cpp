/*
 * Tests SelectFolder against a scripted interaction service. The service records each dialog
 * request and answers it from a queued button or value.
 */
#include "Allgemeines/SelectDir.h"

#include "platform/Interaction.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Installs a fresh ScriptedInteraction as the global service. The returned reference is valid only
// until setInteraction replaces the service, so each test ends with setInteraction(nullptr).
ScriptedInteraction& scripted()
{
    auto service = std::make_unique<ScriptedInteraction>();
    ScriptedInteraction& ref = *service;
    setInteraction(std::move(service));
    return ref;
}

} // namespace

TEST(SelectDir, CancelLeavesTheCurrentFolder)
{
    ScriptedInteraction& ui = scripted();
    ui.pushButton(mrCancel);
    QString folder;
    // An empty start folder opens the dialog in the current directory. On cancel the call returns
    // false and folder still receives that directory.
    EXPECT_FALSE(SelectFolder(folder, QString()));
    EXPECT_EQ(folder, QDir::currentPath());
    ASSERT_EQ(ui.requests().size(), 1);
    EXPECT_EQ(ui.requests()[0].kind, DialogKind::Folder);
    EXPECT_EQ(ui.requests()[0].caption, QStringLiteral("Verzeichnis auswählen"));
    EXPECT_EQ(ui.requests()[0].folder, QDir::currentPath());
    setInteraction(nullptr);
}

TEST(SelectDir, OkTakesTheChosenFolder)
{
    ScriptedInteraction& ui = scripted();
    // A queued value acts as the folder the user chose; the second argument becomes the dialog's
    // root.
    ui.pushValue(QStringLiteral("/daten/aufträge"));
    QString folder = QStringLiteral("/daten");
    EXPECT_TRUE(SelectFolder(folder, QStringLiteral("/daten")));
    EXPECT_EQ(folder, QStringLiteral("/daten/aufträge"));
    EXPECT_EQ(ui.requests()[0].folder, QStringLiteral("/daten"));
    EXPECT_EQ(ui.requests()[0].root, QStringLiteral("/daten"));
    setInteraction(nullptr);
}
