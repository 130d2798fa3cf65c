#include "report/RpReport.h"

#include "Allgemeines/Lib.h"
#include "platform/Interaction.h"
#include "platform/Process.h"
#include "platform/Registry.h"

#include <QFileInfo>

namespace {

class TDefaultRpShell final : public TRpShell {
public:
    bool OpenDocument(const QString& fileName) override
    {
        return ExecuteFile(fileName, QString(), QString(), SW_SHOWMAXIMIZED, true);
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

    // The print command of the file's extension from the registry store,
    // else lp; a value is always exactly one argument of the command.
    bool PrintDocument(const QString& fileName, const QString& printerName) override
    {
        const QString path = QFileInfo(fileName).absoluteFilePath();
        const QString extension = u'.' + QFileInfo(path).suffix();
        QString command = platform::readRegistryText(platform::RegistryRoot::CurrentUser,
                                                     QStringLiteral("Software\\Mirova"),
                                                     extension + QStringLiteral(".printto"));
        if (command.isEmpty())
            command = printerName.isEmpty() ? QStringLiteral("lp \"%1\"") : QStringLiteral("lp -d \"%2\" \"%1\"");
        const platform::ProcessCommand cmd = platform::commandFromTemplate(command, {path, printerName});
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
