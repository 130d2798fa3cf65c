/*
 * Opens and prints PDF files for reports, starts viewer programs and lists printers.
 * TDefaultRpShell, made by CreateDefaultRpShell, first looks for a command stored per file
 * extension in the registry. Without one it falls back to the desktop opener, an in-program viewer
 * set with SetEigenePdfAnzeige, or lp. Printer lists come from a source set with SetDruckerQuelle,
 * else from lpstat and lpoptions run in the C locale with timeouts. Both replaceable functions are
 * statics registered with registerGlobalState, whose reset clears them. PDFDateiAnzeigen and
 * PDFDateiDrucken wrap the shell for callers and show its messages.
 */
#include "report/RpReport.h"

#include "Allgemeines/Lib.h"
#include "platform/Desktop.h"
#include "platform/GlobalState.h"
#include "platform/Interaction.h"
#include "platform/Process.h"
#include "platform/Registry.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUrl>

#include <algorithm>

namespace {

// No wait on the printer list may hang the window.
constexpr int LpstatTimeoutMs = 5000;

std::function<std::vector<TRpDrucker>()>& druckerQuelle()
{
    // A function-local static, registered once on the first call; the reset empties it so
    // SystemDrucker falls back to lpstat.
    static std::function<std::vector<TRpDrucker>()> quelle;
    static const bool registered =
        platform::registerGlobalState(QStringLiteral("RpDruckerQuelle"), [] { quelle = nullptr; });
    Q_UNUSED(registered);
    return quelle;
}

// The command stored for the file's extension, ".pdf.open" or ".pdf.printto".
QString gespeicherterBefehl(const QString& path, const QString& verb)
{
    // E.g. "report.pdf" with "open" reads ".pdf.open"; a name without suffix reads "..open".
    return platform::readRegistryText(platform::RegistryRoot::CurrentUser, QStringLiteral("Software\\Mirova"),
                                      u'.' + QFileInfo(path).suffix() + u'.' + verb);
}

// Standard output of a CUPS client program run in the C locale; "" when
// it cannot start or does not end in time.
QString cupsAusgabe(const QString& programm, const QStringList& argumente)
{
    QProcess prozess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The C locale keeps lpstat's lines in the English form whose prefixes lpstatDrucker matches,
    // whatever the user's language.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    prozess.setProcessEnvironment(env);
    // Only standard output is read, so error text never mixes into the parsed lines.
    prozess.setProcessChannelMode(QProcess::SeparateChannels);
    prozess.start(programm, argumente);
    if (!prozess.waitForStarted(LpstatTimeoutMs))
        return QString();
    if (!prozess.waitForFinished(LpstatTimeoutMs)) {
        // Killed and waited for again so the program does not outlive the QProcess.
        prozess.kill();
        prozess.waitForFinished(LpstatTimeoutMs);
        return QString();
    }
    return QString::fromLocal8Bit(prozess.readAllStandardOutput());
}

// The printers of `lpstat -d -v` ("system default destination: NAME",
// "device for NAME: URI"), each with its make and model from `lpoptions`.
std::vector<TRpDrucker> lpstatDrucker()
{
    std::vector<TRpDrucker> liste;
    const QString text = cupsAusgabe(QStringLiteral("lpstat"), {QStringLiteral("-d"), QStringLiteral("-v")});
    const QString prefix = QStringLiteral("device for ");
    const QString standardPrefix = QStringLiteral("system default destination: ");
    QString standard;
    for (const QString& zeile : text.split(u'\n')) {
        if (zeile.startsWith(standardPrefix)) {
            standard = zeile.mid(standardPrefix.size()).trimmed();
            continue;
        }
        if (!zeile.startsWith(prefix))
            continue;
        const qsizetype trenner = zeile.indexOf(QStringLiteral(": "), prefix.size());
        if (trenner < 0)
            continue;
        // E.g. "device for P1: URI" gives the name P1 and the text after ": " as its device.
        liste.push_back({zeile.mid(prefix.size(), trenner - prefix.size()), QString(), zeile.mid(trenner + 2).trimmed()});
    }
    // The default is marked after the loop, so its line may come before or after the device lines;
    // each printer costs one lpoptions call with its own timeout.
    for (TRpDrucker& d : liste) {
        d.Standard = d.Name == standard;
        d.Treiber = CupsOptionWert(cupsAusgabe(QStringLiteral("lpoptions"), {QStringLiteral("-p"), d.Name}),
                                   QStringLiteral("printer-make-and-model"));
    }
    return liste;
}

TPdfAnzeige& eigeneAnzeige()
{
    static TPdfAnzeige anzeige;
    static const bool registered =
        platform::registerGlobalState(QStringLiteral("RpEigenePdfAnzeige"), [] { anzeige = nullptr; });
    Q_UNUSED(registered);
    return anzeige;
}

void oeffnenFehler(const QString& fehler, const QString& path)
{
    platform::ShowMessage(QStringLiteral("OPEN ERROR: ") + fehler + kCrLf + path);
}

class TDefaultRpShell final : public TRpShell {
public:
    bool OpenDocument(const QString& fileName) override
    {
        const QString path = QFileInfo(fileName).absoluteFilePath();
        const QString befehl = gespeicherterBefehl(path, QStringLiteral("open"));
        if (!befehl.isEmpty()) {
            platform::ProcessCommand cmd = platform::commandFromTemplate(befehl, {path});
            // A template without %1 gets the path appended as the last argument.
            if (!befehl.contains(QStringLiteral("%1")))
                cmd.arguments.append(path);
            QString fehler;
            if (platform::startProgram(cmd, QString(), &fehler))
                return true;
            // A failed stored command still gets the in-program viewer, which returns false when
            // none is set.
            oeffnenFehler(QStringLiteral("Error 2 ") + fehler, path);
            return InEigenerPdfAnzeige(path);
        }
        // Existence is only checked on the paths without a stored command.
        if (!QFileInfo::exists(path)) {
            oeffnenFehler(QStringLiteral("Error 2 Das System kann die angegebene Datei nicht finden."), path);
            return false;
        }
        // A fresh machine has no desktop program for PDF files: the
        // program shows them itself.
        if (EigenePdfAnzeigeGesetzt())
            return InEigenerPdfAnzeige(path);
        // The desktop opener's reason, if any, is appended to the message.
        QString grund;
        if (platform::openWithDesktop(QUrl::fromLocalFile(path), &grund))
            return true;
        oeffnenFehler(QStringLiteral("Error 31 Kein Programm für %1 zugeordnet.").arg(QFileInfo(path).fileName())
                          + (grund.isEmpty() ? QString() : u' ' + grund),
                      path);
        return false;
    }

    // The file goes over as one argument, whatever characters its name holds.
    // A failure is reported as the environment helpers report ExecuteFile.
    bool StartProgram(const QString& program, const QStringList& arguments) override
    {
        QString error;
        if (platform::startProgram({program, arguments}, QString(), &error))
            return true;
        // 5 when the program file exists, 2 when it does not.
        const int code = QFileInfo::exists(program) ? 5 : 2;
        QStringList quoted;
        for (const QString& argument : arguments)
            quoted.append(u'"' + argument + u'"');
        // The message lists the program and each argument in quotes.
        platform::ShowMessage(QStringLiteral("Error %1 bei ExecuteFile\r\n").arg(code) + program + u' '
                              + quoted.join(u' ') + QStringLiteral("\r\nDIR=\r\nError %1 ").arg(code) + error);
        return false;
    }

    bool PrintDocument(const QString& fileName, const QString& printerName, QString& Grund) override
    {
        Grund.clear();
        const QString path = QFileInfo(fileName).absoluteFilePath();
        // Opened instead of printed; Grund stays empty, so OpenDocument reports its own failures.
        if (printerName == QLatin1String("Monitor"))
            return OpenDocument(path);
        // The printer box's "print to file": the written PDF is the output.
        if (printerName == QLatin1String("Ausgabe in Datei")) {
            platform::ShowMessage(QStringLiteral("Ausgabe in Datei:\r\n") + path);
            return QFileInfo::exists(path);
        }
        // The named printer, or the default one, with its make and model
        // and its device URI for the stored command's %3 and %4.
        const std::vector<TRpDrucker> liste = SystemDrucker();
        const auto it = std::find_if(liste.begin(), liste.end(), [&](const TRpDrucker& d) {
            // An empty name picks the printer marked Standard.
            return printerName.isEmpty() ? d.Standard : d.Name == printerName;
        });
        // An unknown named printer fails before any command runs.
        if (!printerName.isEmpty() && it == liste.end()) {
            Grund = QStringLiteral("Unbekannter Drucker: ") + printerName;
            return false;
        }
        // With no default printer the entry is empty, so %3 and %4 expand to nothing.
        const TRpDrucker drucker = it == liste.end() ? TRpDrucker() : *it;
        QString befehl = gespeicherterBefehl(path, QStringLiteral("printto"));
        if (befehl.isEmpty())
            befehl = printerName.isEmpty() ? QStringLiteral("lp \"%1\"") : QStringLiteral("lp -d \"%2\" \"%1\"");
        const platform::ProcessCommand cmd =
            platform::commandFromTemplate(befehl, {path, printerName, drucker.Treiber, drucker.Anschluss});
        // Waited for: only its end says whether the spooler took the file.
        const platform::ProcessResult r = platform::runAndWait(cmd, QString(), true);
        // Success needs a started, uncrashed command with exit code 0.
        if (r.started && !r.crashed && r.exitCode == 0)
            return true;
        const QString programm = u'"' + cmd.program + u'"';
        if (!r.started) {
            Grund = cmd.program.isEmpty() ? QStringLiteral("Der Druckbefehl ist leer.") : r.error + u'.';
            // The file is opened for viewing even though printing failed.
            OpenDocument(path);
            return false;
        }
        Grund = r.crashed ? QStringLiteral("Der Druckbefehl %1 ist abgestürzt.").arg(programm)
                          : QStringLiteral("Der Druckbefehl %1 endete mit dem Status %2.").arg(programm).arg(r.exitCode);
        // What the command said, within reason.
        const QString ausgabe = r.output.trimmed();
        if (!ausgabe.isEmpty())
            Grund += QStringLiteral("\r\n") + (ausgabe.size() > 1000 ? ausgabe.left(1000) + QStringLiteral(" …") : ausgabe);
        return false;
    }

    // Readers on this platform do not lock the files they show.
    bool ClosePdfReader(const QString&) override { return false; }
};

} // namespace

std::unique_ptr<TRpShell> CreateDefaultRpShell()
{
    return std::make_unique<TDefaultRpShell>();
}

void SetDruckerQuelle(std::function<std::vector<TRpDrucker>()> quelle)
{
    druckerQuelle() = std::move(quelle);
}

QString CupsOptionWert(const QString& Optionen, const QString& Name)
{
    // Options are blank-separated name=value tokens, matched only at a token's start, e.g. "a=1
    // printer-make-and-model='Generic PS'" gives "Generic PS".
    const QString prefix = Name + u'=';
    qsizetype i = 0;
    while (i < Optionen.size()) {
        while (i < Optionen.size() && Optionen[i].isSpace())
            ++i;
        const bool treffer = QStringView(Optionen).mid(i).startsWith(prefix);
        if (treffer)
            i += prefix.size();
        // One option: its value may be quoted and may escape with "\".
        QString wert;
        QChar quote;
        // Inside quotes blanks belong to the value; quote marks are dropped and a backslash takes
        // the next character as it is.
        while (i < Optionen.size() && (!quote.isNull() || !Optionen[i].isSpace())) {
            const QChar c = Optionen[i++];
            if (c == u'\\' && i < Optionen.size())
                wert += Optionen[i++];
            else if (quote.isNull() && (c == u'\'' || c == u'"'))
                quote = c;
            else if (c == quote)
                quote = QChar();
            else
                wert += c;
        }
        // A token that did not match is read whole and skipped; no match at all gives "".
        if (treffer)
            return wert;
    }
    return QString();
}

std::vector<TRpDrucker> SystemDrucker()
{
    const auto& quelle = druckerQuelle();
    // A source set with SetDruckerQuelle wins over lpstat.
    return quelle ? quelle() : lpstatDrucker();
}

void SetEigenePdfAnzeige(TPdfAnzeige anzeige)
{
    eigeneAnzeige() = std::move(anzeige);
}

bool EigenePdfAnzeigeGesetzt()
{
    return bool(eigeneAnzeige());
}

bool InEigenerPdfAnzeige(const QString& datei)
{
    const TPdfAnzeige& anzeige = eigeneAnzeige();
    // False when no viewer is set; the viewer gets the absolute path.
    return anzeige && anzeige(QFileInfo(datei).absoluteFilePath());
}

bool PDFDateiAnzeigen(const QString& datei, const QString& programm)
{
    const std::unique_ptr<TRpShell> shell = CreateDefaultRpShell();
    const QString path = QFileInfo(datei).absoluteFilePath();
    if (programm.isEmpty())
        return shell->OpenDocument(path);
    // With a program given, its failure falls back to the in-program viewer.
    return shell->StartProgram(programm, {path}) || InEigenerPdfAnzeige(path);
}

bool PDFDateiDrucken(const QString& datei, const QString& drucker)
{
    QString grund;
    if (CreateDefaultRpShell()->PrintDocument(datei, drucker, grund))
        return true;
    // A failure with no reason shows nothing here, as with "Monitor", where OpenDocument has shown
    // its own message.
    if (!grund.isEmpty())
        platform::ShowMessage(QStringLiteral("Das Dokument wurde nicht gedruckt:\r\n") + QFileInfo(datei).absoluteFilePath()
                              + QStringLiteral("\r\n") + grund);
    return false;
}
