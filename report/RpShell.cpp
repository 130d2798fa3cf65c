#include "report/RpReport.h"

#include "platform/GlobalState.h"
#include "platform/Interaction.h"
#include "platform/Process.h"
#include "platform/Registry.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUrl>

#include <algorithm>

namespace {

const QString CrLf = QStringLiteral("\r\n");
// No wait on the printer list may hang the window.
constexpr int LpstatTimeoutMs = 5000;

std::function<std::vector<TRpDrucker>()>& druckerQuelle()
{
    static std::function<std::vector<TRpDrucker>()> quelle;
    static const bool registered =
        platform::registerGlobalState(QStringLiteral("RpDruckerQuelle"), [] { quelle = nullptr; });
    Q_UNUSED(registered);
    return quelle;
}

// The command stored for the file's extension, ".pdf.open" or ".pdf.printto".
QString gespeicherterBefehl(const QString& path, const QString& verb)
{
    return platform::readRegistryText(platform::RegistryRoot::CurrentUser, QStringLiteral("Software\\Mirova"),
                                      u'.' + QFileInfo(path).suffix() + u'.' + verb);
}

// "device for NAME: URI" lines of `lpstat -v`, read in the C locale.
std::vector<TRpDrucker> lpstatDrucker()
{
    std::vector<TRpDrucker> liste;
    QProcess lpstat;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    lpstat.setProcessEnvironment(env);
    lpstat.setProcessChannelMode(QProcess::SeparateChannels);
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-v")});
    if (!lpstat.waitForStarted(LpstatTimeoutMs))
        return liste;
    if (!lpstat.waitForFinished(LpstatTimeoutMs)) {
        lpstat.kill();
        lpstat.waitForFinished(LpstatTimeoutMs);
        return liste;
    }
    const QString prefix = QStringLiteral("device for ");
    const QString text = QString::fromLocal8Bit(lpstat.readAllStandardOutput());
    for (const QString& zeile : text.split(u'\n')) {
        if (!zeile.startsWith(prefix))
            continue;
        const qsizetype trenner = zeile.indexOf(QStringLiteral(": "), prefix.size());
        if (trenner < 0)
            continue;
        liste.push_back({zeile.mid(prefix.size(), trenner - prefix.size()), QString(), zeile.mid(trenner + 2).trimmed()});
    }
    return liste;
}

void oeffnenFehler(const QString& fehler, const QString& path)
{
    platform::ShowMessage(QStringLiteral("OPEN ERROR: ") + fehler + CrLf + path);
}

class TDefaultRpShell final : public TRpShell {
public:
    bool OpenDocument(const QString& fileName) override
    {
        const QString path = QFileInfo(fileName).absoluteFilePath();
        const QString befehl = gespeicherterBefehl(path, QStringLiteral("open"));
        if (!befehl.isEmpty()) {
            platform::ProcessCommand cmd = platform::commandFromTemplate(befehl, {path});
            if (!befehl.contains(QStringLiteral("%1")))
                cmd.arguments.append(path);
            QString fehler;
            if (platform::startProgram(cmd, QString(), &fehler))
                return true;
            oeffnenFehler(QStringLiteral("Error 2 ") + fehler, path);
            return false;
        }
        if (!QFileInfo::exists(path)) {
            oeffnenFehler(QStringLiteral("Error 2 Das System kann die angegebene Datei nicht finden."), path);
            return false;
        }
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            return true;
        oeffnenFehler(QStringLiteral("Error 31 Kein Programm f\u00FCr %1 zugeordnet.").arg(QFileInfo(path).fileName()),
                      path);
        return false;
    }

    // The file goes over as one argument, whatever characters its name holds.
    bool StartProgram(const QString& program, const QStringList& arguments) override
    {
        QString error;
        if (platform::startProgram({program, arguments}, QString(), &error))
            return true;
        QStringList quoted;
        for (const QString& argument : arguments)
            quoted.append(u'"' + argument + u'"');
        platform::ShowMessage(QStringLiteral("Error bei ExecuteFile\r\n") + program + u' ' + quoted.join(u' ')
                              + QStringLiteral("\r\nDIR=\r\n") + error);
        return false;
    }

    bool PrintDocument(const QString& fileName, const QString& printerName) override
    {
        const QString path = QFileInfo(fileName).absoluteFilePath();
        if (printerName == QLatin1String("Monitor"))
            return OpenDocument(path);
        TRpDrucker drucker;
        if (!printerName.isEmpty()) {
            const std::vector<TRpDrucker> liste = SystemDrucker();
            const auto it = std::find_if(liste.begin(), liste.end(),
                                         [&](const TRpDrucker& d) { return d.Name == printerName; });
            if (it == liste.end()) {
                platform::ShowMessage(QStringLiteral("Unknown printer:") + printerName);
                return false;
            }
            drucker = *it;
        }
        QString befehl = gespeicherterBefehl(path, QStringLiteral("printto"));
        if (befehl.isEmpty())
            befehl = printerName.isEmpty() ? QStringLiteral("lp \"%1\"") : QStringLiteral("lp -d \"%2\" \"%1\"");
        const platform::ProcessCommand cmd =
            platform::commandFromTemplate(befehl, {path, printerName, drucker.Treiber, drucker.Anschluss});
        if (!cmd.program.isEmpty() && platform::startProgram(cmd, QString()))
            return true;
        OpenDocument(path);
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

std::vector<TRpDrucker> SystemDrucker()
{
    const auto& quelle = druckerQuelle();
    return quelle ? quelle() : lpstatDrucker();
}

bool PDFDateiAnzeigen(const QString& datei, const QString& programm)
{
    const std::unique_ptr<TRpShell> shell = CreateDefaultRpShell();
    const QString path = QFileInfo(datei).absoluteFilePath();
    return programm.isEmpty() ? shell->OpenDocument(path) : shell->StartProgram(programm, {path});
}

bool PDFDateiDrucken(const QString& datei, const QString& drucker)
{
    return CreateDefaultRpShell()->PrintDocument(datei, drucker);
}
