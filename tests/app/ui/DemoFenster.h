/*
 * Fixture that brings up the main form the way program start does, on a demo SQLite database in a
 * temporary home, with every dialog answered by a scripted interaction service. SetUp redirects
 * the config folder, installs the service, builds the database and the command line, creates the
 * form, lets it fill the start hooks, replaces three of them, starts the program and opens master
 * data. TearDown undoes these steps and restores environment, working folder and globals. Tests
 * reach the window through form, the program through programm, and queue answers or read requests
 * through ui.
 */
#pragma once

// The main window on the demo database, started as the program starts it,
// with scripted answers; for tests that optimize through the window.

#include "app/ui/MainUnit.h"

#include "Allgemeines/Lib.h"

#include "app/DataModul.h"
#include "app/Globals.h"
#include "app/ProgrammStart.h"
#include "app/VerarbeitungStammdaten.h"
#include "platform/Interaction.h"
#include "support/DbTestServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class DemoFenster : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        // Config is redirected into the temporary folder, so settings the program writes at start
        // vanish with dir; the old value is put back in TearDown.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
        oldCwd = QDir::currentPath();
        auto service = std::make_unique<platform::ScriptedInteraction>();
        // The raw pointer is taken before ownership moves into setInteraction, so tests can still
        // queue answers and read requests.
        ui = service.get();
        platform::setInteraction(std::move(service));
        // The demo database lies in the program's home folder.
        db = std::make_unique<dbtest::TestDatenbank>(dbtest::Backend::SQLite, schemaOrdner(), true);
        // The command line is set as if the program had been started with /HOME=, so program start
        // looks for its data in the database's home.
        SetCmdLineParams({"/HOME=" + db->home()});

        form = std::make_unique<TMainForm>();
        form->FormCreate();
        // The form fills the hooks first; the next three lines replace those entries, so master
        // data and settings report success and the automatic run is declined.
        form->StartHooksSetzen(hooks);
        hooks.StammdatenOeffnen = [] { return true; };
        hooks.EinstellungenSchreiben = [] { return true; };
        hooks.AutomatischerAblauf = [](const QString&, const QStringList&) { return false; };
        programm = std::make_unique<TProgramm>(form->Auftrag(), hooks);
        form->SetProgramm(programm.get());
        ASSERT_TRUE(programm->ProgrammStart());
        // Assigned after ProgrammStart and before StammdatenOeffnen, so the test connection is the
        // one in the globals when master data are opened.
        Globals().Datenbank = db->verbindung();
        ASSERT_TRUE(StammdatenOeffnen());
        // Requests made during start-up are dropped, so a test sees only the dialogs it triggers
        // itself.
        ui->clear();
        form->StrgGedrueckt = [] { return false; };
    }
    void TearDown() override
    {
        // The form holds a pointer to the program and goes first; the data module is released
        // before the database is dropped.
        form.reset();
        programm.reset();
        DataModule1Freigeben();
        db.reset();
        QDir::setCurrent(oldCwd);
        SetCmdLineParams({});
        platform::setInteraction(nullptr);
        qputenv("XDG_CONFIG_HOME", oldConfig);
        ResetGlobals();
    }

    QTemporaryDir dir;
    QByteArray oldConfig;
    QString oldCwd;
    platform::ScriptedInteraction* ui = nullptr;
    TStartHooks hooks;
    std::unique_ptr<TProgramm> programm;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<dbtest::TestDatenbank> db;
};
