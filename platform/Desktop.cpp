#include "platform/Desktop.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

namespace {

QtMessageHandler g_vorher = nullptr;
bool g_aktiv = false;
bool g_ohneStarter = false;

// Qt prints these notes when no desktop program is found (a platform
// without desktop services, such as the headless one, says it its own
// way); the caller says it in German instead.
void ohneStarterMerken(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg
        && (text.startsWith(QLatin1String("Unable to detect a launcher"))
            || text.startsWith(QLatin1String("Unable to detect a web browser"))
            || text.startsWith(QLatin1String("This plugin does not support QPlatformServices::open")))) {
        g_ohneStarter = true;
        return;
    }
    if (g_vorher)
        g_vorher(type, context, text);
}

} // namespace

bool openWithDesktop(const QUrl& url, QString* error)
{
    if (error)
        error->clear();
    if (!url.isValid())
        return false;
    // The notes come synchronously from this call on this thread; a nested
    // call keeps the outer filter.
    const bool aussen = !g_aktiv;
    if (aussen) {
        g_ohneStarter = false;
        g_vorher = qInstallMessageHandler(ohneStarterMerken);
        g_aktiv = true;
    }
    const bool geoeffnet = QDesktopServices::openUrl(url);
    const bool ohneStarter = g_ohneStarter;
    if (aussen) {
        qInstallMessageHandler(g_vorher);
        g_aktiv = false;
        g_vorher = nullptr;
    }
    if (geoeffnet)
        return true;
    if (error && ohneStarter)
        *error = url.isLocalFile()
                     ? QStringLiteral("Auf diesem Rechner ist kein Programm zum Öffnen von Dateien eingerichtet "
                                      "(xdg-open fehlt).")
                     : QStringLiteral("Auf diesem Rechner ist kein Programm zum Öffnen von Adressen eingerichtet "
                                      "(xdg-open fehlt).");
    return false;
}

} // namespace platform
