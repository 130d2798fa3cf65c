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

    bool StartProgram(const QString& program, const QStringList& arguments) override
    {
        QStringList quoted;
        for (const QString& argument : arguments)
            quoted.append(u'"' + argument + u'"');
        return ExecuteFile(program, quoted.join(u' '), QString(), SW_SHOWMAXIMIZED, true);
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
