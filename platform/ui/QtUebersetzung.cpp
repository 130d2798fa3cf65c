#include "platform/ui/QtUebersetzung.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <clocale>

namespace platform {

void deutschesGebietsschema()
{
    // LC_ALL and the categories Qt reads would beat LANG.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LC_TIME", "LC_NUMERIC", "LC_MONETARY", "LC_MEASUREMENT"})
        qunsetenv(name);
    qputenv("LANG", "de_DE.UTF-8");
    qputenv("LANGUAGE", "de");
}

bool qtDeutschLaden(QCoreApplication& app)
{
    std::setlocale(LC_NUMERIC, "C");
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

bool anzeigeVerlorenWarnung(const QString& text)
{
    // "... (error 1). Did the X11 server die?" from the event loop, "...: I/O
    // error (code 1)" from Xlib's handler.
    return text.startsWith(QLatin1String("The X11 connection broke"));
}

QString anzeigeVerlorenText()
{
    return QStringLiteral("Die Verbindung zum Bildschirm (X-Server) ist abgebrochen; das Programm wird beendet. "
                          "Nicht gespeicherte Änderungen des Auftrags sind verloren.");
}

} // namespace platform
