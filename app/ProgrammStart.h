#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TAuftragDokument;
class TLastFiles;

// What the start and the close need of the main window and of the other
// parts. EinstellungenSchreiben, StammdatenOeffnen, StammdatenBearbeiten
// and AutomatischerAblauf are required: without one the start refuses to
// run. The others may stay empty where nothing is to be done.
struct TStartHooks {
    // Settings file (ZORBEL.INI): sets Globals().Datenbank and the rest.
    // Gives the German reason when the file exists but cannot be read
    // (the start ends then), else "".
    std::function<QString(const QString& iniDatei)> EinstellungenLesen;
    std::function<bool()> EinstellungenSchreiben;
    // Connects the master database; shows its own error and gives false.
    std::function<bool()> StammdatenOeffnen;
    std::function<void()> ErsteSeiteZeigen;
    std::function<void()> PopupZusammenfassenAnhaengen;
    // Shows the main window and lets pending events through.
    std::function<void()> HauptfensterZeigen;
    std::function<void()> HauptfensterVerbergen;
    std::function<void()> HauptfensterSchliessen;
    std::function<void()> FensterpositionSpeichern;
    // Master-data-only start: fresh settings with their initial values.
    std::function<void()> EinstellungenErsetzen;
    // Master-data editing (runs until the editor closes).
    std::function<void()> StammdatenBearbeiten;
    // The batch run of a command file; closes the main window at its end.
    // True when every line ran. With errors of the start, the run logs
    // them (header first, inside its lock) and runs no line.
    std::function<bool(const QString& datei, const QStringList& startFehler)> AutomatischerAblauf;
    // Standard error of the process (batch starts).
    std::function<void(const QString& text)> FehlerAusgabe;
};

// The program's start routine and close query without a window.
class TProgramm {
public:
    TProgramm(TAuftragDokument& auftrag, TStartHooks hooks);
    ~TProgramm();
    TProgramm(const TProgramm&) = delete;
    TProgramm& operator=(const TProgramm&) = delete;

    // Runs the start. False when the program ends without its event loop;
    // ExitCode() then says how.
    // fehlendeTeile: the names of other parts of the program that are not
    // wired; like a missing required hook, they end the start at once.
    bool ProgrammStart(const QStringList& fehlendeTeile = {});
    int ExitCode() const { return m_exitCode; }
    const QString& EinstellungenIni() const { return m_einstellungenIni; }

    // The main window's close query: true when it may close.
    bool FormCloseQuery();

    TAuftragDokument& Auftrag() { return m_auftrag; }
    TStartHooks& Hooks() { return m_hooks; }

private:
    bool fehlerBeimStart(const QString& text);
    // An error that ends the start before the database is opened: in a
    // batch start it goes to the run's log as the database's does.
    bool startAbbrechen(const QString& text);
    bool stammdatenOeffnen();
    // The order of "/OPEN"; in a batch start a refused file (not a missing
    // one) ends the start.
    bool auftragOeffnen(const QString& datei);
    // Messages of a batch start: errors of the batch run, which logs them
    // as any run logs its errors, and standard error.
    void stapelFehlerMelden(const QStringList& meldungen);

    TAuftragDokument& m_auftrag;
    TStartHooks m_hooks;
    QString m_einstellungenIni;
    int m_exitCode = 0;
};

// Exit status of a start that could not go on, and of a batch run that
// stopped on an error.
inline constexpr int StartFehlerExitCode = 1;

// Exit status of a start without a graphical session.
inline constexpr int KeineAnzeigeExitCode = 2;
// Whether the arguments ask for a batch run ("/BATCH=<file>").
bool StapelStartIn(const QStringList& args);
// True when the process has no display: neither DISPLAY nor WAYLAND_DISPLAY
// is set and no Qt platform is chosen (QT_QPA_PLATFORM or "-platform").
bool AnzeigeFehlt(const QStringList& args);
// The one line, German and English, that says a graphical session is
// needed and how to run without one.
QString KeineAnzeigeText();

// The home folder of this start: "/HOME" or the current folder, absolute
// and with a trailing separator.
QString HomeVerzeichnisDesStarts();

// The required hooks of the start that are not set, by name.
QStringList FehlendeStartHooks(const TStartHooks& hooks);
// The start's error when parts of the program are not wired.
QString NichtAngebundenText(const QStringList& fehlend);

// Sets the start's hooks that read and write the settings file, with the
// column layout of the current order's grid.
void EinstellungenAnStartBinden(TStartHooks& hooks);
