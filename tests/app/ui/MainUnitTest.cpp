#include "app/ui/MainUnit.h"

#include "Allgemeines/LastfileUnit.h"
#include "Allgemeines/Lib.h"
#include "Allgemeines/ui/MyGrid.h"
#include "app/AuftragDokument.h"
#include "app/Globals.h"
#include "app/ProgrammStart.h"
#include "platform/Interaction.h"

#include <QDir>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

namespace {

class MainUnit : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
        oldCwd = QDir::currentPath();
        ResetGlobals();
        auto service = std::make_unique<ScriptedInteraction>();
        ui = service.get();
        setInteraction(std::move(service));
        SetCmdLineParams({"/HOME=" + dir.path()});
    }
    void TearDown() override
    {
        QDir::setCurrent(oldCwd);
        SetCmdLineParams({});
        setInteraction(nullptr);
        qputenv("XDG_CONFIG_HOME", oldConfig);
        ResetGlobals();
    }
    QStringList popupTexts(TMainForm& form) const
    {
        QStringList texts;
        const auto actions = form.QuorvaGrid()->PopupMenu()->actions();
        for (const QAction* a : actions)
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }

    QTemporaryDir dir;
    QByteArray oldConfig;
    QString oldCwd;
    ScriptedInteraction* ui = nullptr;
};

} // namespace

TEST_F(MainUnit, CreationAndStartFillTheWindow)
{
    TMainForm form;
    const QStringList before = popupTexts(form);
    form.FormCreate();
    EXPECT_EQ(Globals().BenutzerIni, GetIniFileName());
    EXPECT_TRUE(Globals().BenutzerIni.startsWith(dir.filePath("config") + "/"));
    ASSERT_NE(form.LastFiles(), nullptr);
    EXPECT_EQ(form.LastFiles()->capacity(), 6);

    TStartHooks hooks;
    form.StartHooksSetzen(hooks);
    hooks.StammdatenOeffnen = [] { return true; };
    TProgramm programm(form.Auftrag(), hooks);
    form.SetProgramm(&programm);
    form.PageControl()->setCurrentIndex(2);
    ASSERT_TRUE(programm.ProgrammStart());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.PageControl()->currentIndex(), 0);
    EXPECT_EQ(form.PageControl()->tabText(0), QStringLiteral("Auftragsliste"));
    const QStringList added{"-", "Markierte Zeilen kopieren", QStringLiteral("Kopierte Zeilen einf\u00FCgen"), "-",
                            "Gleiche Teile zusammenfassen"};
    EXPECT_EQ(popupTexts(form), before + added);

    // A modified order and Cancel keep the window open; No closes it and
    // stores the window position.
    Globals().Geaendert = true;
    ui->pushButton(mrCancel);
    EXPECT_FALSE(form.close());
    EXPECT_FALSE(form.Geschlossen());
    ui->pushButton(mrNo);
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(form.Geschlossen());
    EXPECT_FALSE(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Mirova\\ZORBEL", "WindowPos").isEmpty());
}

TEST_F(MainUnit, ClosedBeforeTheLoopCountsAsClosed)
{
    TMainForm form;
    form.FormCreate();
    TStartHooks hooks;
    form.StartHooksSetzen(hooks);
    hooks.StammdatenOeffnen = [] {
        MessageDlg(QStringLiteral("Fehler beim \u00D6ffnen der Stammdaten:\r\nkaputt"), MsgType::Error, {mrOk});
        return false;
    };
    TProgramm programm(form.Auftrag(), hooks);
    form.SetProgramm(&programm);
    EXPECT_FALSE(programm.ProgrammStart());
    EXPECT_TRUE(form.Geschlossen());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(programm.ExitCode(), StartFehlerExitCode);
}
