// Environment helpers of Lib.h: registry store, window positions, folders,
// command line, user name and keyboard.
#include "Allgemeines/Lib.h"

#include "Allgemeines/LaufzeitDialoge.h"
#include "platform/Folders.h"
#include "platform/GlobalState.h"
#include "platform/Interaction.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <cstring>
#include <optional>
#include <stdexcept>

namespace {

// Wraps access to the environment behind plain functions: a registry-like store reached through
// platform read and write calls, window bounds turned into a text value and restored against the
// current desktop, per-user folders, the user name, command-line lookup and the Enter-as-Tab
// decision. The command-line override and the chosen user name live in function-local statics
// registered with platform::registerGlobalState, whose callbacks reset them. SaveWindowPos writes
// a generic value and one named after the desktop size, and RestoreWindowPosEx prefers the
// size-specific one. GetCurrentUserName tries the command line, both registry roots and the
// computer name in turn, and fills a '?' placeholder with a name it asks for once.
const QString kMirovaKey = QStringLiteral("Software\\Mirova\\");
// Used as is for the user-name values; kMirovaKey instead ends in a backslash because an
// application name is appended to it.
const QString kUserNameKey = QStringLiteral("\\Software\\Mirova");

// An engaged optional replaces the real process arguments; the registered reset empties it so a
// global-state reset goes back to them. Registration happens once, through the static initialiser
// on the first call.
std::optional<QStringList>& cmdLineOverride()
{
    static std::optional<QStringList> params;
    static const bool registered = platform::registerGlobalState(QStringLiteral("CmdLineParams"), [] { params.reset(); });
    Q_UNUSED(registered);
    return params;
}

// An override wins even when it is an empty list. Without a QCoreApplication no arguments exist,
// and mid(1) drops the program name.
QStringList cmdLineParams()
{
    if (cmdLineOverride())
        return *cmdLineOverride();
    if (!QCoreApplication::instance())
        return {};
    return QCoreApplication::arguments().mid(1);
}

// Holds the name picked in askUserName, so later GetCurrentUserName calls reuse it until
// ClearChosenUserName or a global-state reset empties it.
QString& chosenUserName()
{
    static QString name;
    static const bool registered = platform::registerGlobalState(QStringLiteral("UserName"), [] { name.clear(); });
    Q_UNUSED(registered);
    return name;
}

QString appNameOr(const QString& appName)
{
    return appName.isEmpty() ? GetExeBaseName() : appName;
}

// Without a GUI application GetVirtualDesktopRect gives an empty rect, so the size is 0x0 and the
// value name becomes "WindowPos0x0".
QSize desktopSize()
{
    if (qGuiApp) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            return screen->geometry().size();
    }
    return GetVirtualDesktopRect().size();
}

// A 1920x1080 desktop gives "WindowPos1920x1080", so each desktop size keeps its own saved
// position.
QString windowPosName(const QSize& desktop)
{
    return QStringLiteral("WindowPos%1x%2").arg(desktop.width()).arg(desktop.height());
}

// Candidates come from "UserNames" under HKEY_CURRENT_USER, else HKEY_LOCAL_MACHINE; the first
// root with a non-empty list wins even if all its entries are blank, and "a; ;b" yields a and b.
// The appended last entry stands for free input. The loop repeats until a name is given and
// returns empty only in unattended mode.
QString askUserName()
{
    QStringList items;
    for (const TRegistryRoot root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        const QString list = ReadRegistryString(root, kUserNameKey, QStringLiteral("UserNames"));
        if (!list.isEmpty()) {
            for (const QString& n : list.split(u';', Qt::SkipEmptyParts))
                if (!n.trimmed().isEmpty())
                    items.append(n.trimmed());
            break;
        }
    }
    items.append(QStringLiteral("(Sonstige)"));
    const QString caption = QStringLiteral("Wer bist du?");
    for (;;) {
        if (platform::interaction().isUnattended())
            return {};
        const int index = ChoiceDialog(-1, items, caption);
        QString name;
        // The last entry opens a text query; input shorter than two characters, a cancelled query
        // or a negative index leaves name empty, which shows the hint and asks again.
        if (index == items.size() - 1) {
            QString value;
            if (platform::InputQuery(caption, QStringLiteral("Name"), value) && value.size() >= 2)
                name = value;
        } else if (index >= 0) {
            name = items.at(index);
        }
        if (!name.isEmpty())
            return name;
        platform::ShowMessage(QStringLiteral("Bitte Benutzernamen auswählen"));
    }
}

// Little-endian: 0x0102 becomes the bytes 02 01 00 00 00 00 00 00.
QByteArray int64Bytes(qint64 v)
{
    QByteArray b(8, '\0');
    for (int i = 0; i < 8; ++i)
        b[i] = char((quint64(v) >> (8 * i)) & 0xFF);
    return b;
}

// memcpy copies the raw IEEE bits without breaking aliasing rules; they are then stored in the
// same byte order as integers.
QByteArray doubleBytes(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    return int64Bytes(qint64(bits));
}

} // namespace

// --- Registry ---------------------------------------------------------------------

QString ReadRegistryString(TRegistryRoot Root, const QString& Key, const QString& Name)
{
    return platform::readRegistryText(Root, Key, Name);
}

// Small integer types and bool become Integer, floating values a fixed-point Binary, dates a
// Binary double and strings String. Any other type, including 64-bit integers, and every write to
// HKEY_LOCAL_MACHINE end in a shown "Registry Error" message and false.
bool WriteRegistry(TRegistryRoot Root, const QString& Key, const QString& Name, const QVariant& Value)
{
    platform::RegistryValue v;
    QString error;
    switch (Value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        v.type = platform::RegistryValue::Type::Integer;
        v.integer = Value.toInt();
        break;
    case QMetaType::Bool:
        v.type = platform::RegistryValue::Type::Integer;
        v.integer = Value.toBool() ? 1 : 0;
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        v.type = platform::RegistryValue::Type::Binary;
        // Stored as value times 10000, rounded by RoundInt64: 2.5 gives 25000, 1.23456 about
        // 12346. The long double product keeps the scaling from adding its own rounding before
        // that.
        v.binary = int64Bytes(RoundInt64(static_cast<long double>(Value.toDouble()) * 10000.0L));
        break;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        // The day count, as the variant conversion gives it.
        v.type = platform::RegistryValue::Type::Binary;
        v.binary = doubleBytes(VarToFloatDefault(Value, 0.0));
        break;
    case QMetaType::QString:
        v.type = platform::RegistryValue::Type::String;
        v.text = Value.toString();
        break;
    default:
        error = QStringLiteral("Ungültiger Typ für WriteRegistry");
        break;
    }
    // HKEY_LOCAL_MACHINE is refused before any write is tried and reported as a missing key.
    if (error.isEmpty() && Root == HKEY_LOCAL_MACHINE)
        error = QStringLiteral("Schlüssel für WriteRegistry nicht gefunden") + kCrLf + Key;
    // A failed write that gives no reason gets the generic text, so the shown message never lacks
    // a cause.
    if (error.isEmpty() && !platform::writeRegistryValue(Root, Key, Name, v, &error) && error.isEmpty())
        error = QStringLiteral("Schlüssel für WriteRegistry nicht gefunden") + kCrLf + Key;
    if (error.isEmpty())
        return true;
    platform::ShowMessage(QStringLiteral("Registry Error: ") + error);
    return false;
}

// --- Window position ----------------------------------------------------------------

QString WindowPosValue(const TFormBounds& Form, const QString& Extra)
{
    // The format is "<M|N>left/top/width/height/Extra": maximised at (10,20), 800x600 with Extra
    // "x" gives "M10/20/800/600/x".
    const QRect& r = Form.Bounds;
    return QStringLiteral("%1%2/%3/%4/%5/%6")
        .arg(QChar(Form.Maximized ? u'M' : u'N'))
        .arg(r.left())
        .arg(r.top())
        .arg(r.width())
        .arg(r.height())
        .arg(Extra);
}

// Reads the text of WindowPosValue back. Each NextInt call takes the next field off s, with 0 as
// the fallback, so what remains after the four reads is returned as Extra. Empty input changes
// nothing and returns false. A missing M/N prefix means not maximised.
bool ApplyWindowPosValue(const QString& Value, const QRect& Desktop, TFormBounds& Form, QString& Extra)
{
    if (Value.isEmpty())
        return false;
    QString s = Value;
    QChar state = u'N';
    if (s.startsWith(u'M') || s.startsWith(u'N')) {
        state = s.at(0);
        s.remove(0, 1);
    }
    int left = NextInt(s, u'/', 0);
    int top = NextInt(s, u'/', 0);
    const int width = NextInt(s, u'/', 0);
    const int height = NextInt(s, u'/', 0);
    // Only sizeable forms take the stored size; others keep their size but still get the position.
    if (Form.Sizeable)
        Form.Bounds.setSize(QSize(width, height));
    const int w = Form.Bounds.width();
    const int h = Form.Bounds.height();
    const int right = Desktop.left() + Desktop.width();
    const int bottom = Desktop.top() + Desktop.height();
    // At least 100 pixels must lie inside the desktop on each axis. On a desktop 0..1920 a form
    // 800 wide at left 1850 fails (1950 > 1920), and one at -750 fails too (-750+800-100 = -50 <
    // 0); both move to 0.
    if (left + w - 100 < Desktop.left() || left + 100 > right)
        left = 0;
    if (top + h - 100 < Desktop.top() || top + 100 > bottom)
        top = 0;
    Form.Bounds.moveTo(left, top);
    Extra = s;
    Form.Maximized = state == u'M';
    return true;
}

void SaveWindowPos(const TFormBounds& Form, const QString& AppName, const QString& Extra)
{
    // Both names are written so that a restore on a desktop of another size still finds the
    // generic value.
    const QString key = kMirovaKey + appNameOr(AppName);
    const QString value = WindowPosValue(Form, Extra);
    WriteRegistry(HKEY_CURRENT_USER, key, QStringLiteral("WindowPos"), value);
    WriteRegistry(HKEY_CURRENT_USER, key, windowPosName(desktopSize()), value);
}

bool RestoreWindowPosEx(TFormBounds& Form, const QString& AppName, bool AskReset, QString& Extra)
{
    const QString app = appNameOr(AppName);
    const QString key = kMirovaKey + app;
    // The name uses the primary-screen size, while ApplyWindowPosValue below checks against the
    // union of all screens.
    QString value = ReadRegistryString(HKEY_CURRENT_USER, key, windowPosName(desktopSize()));
    if (value.isEmpty())
        value = ReadRegistryString(HKEY_CURRENT_USER, key, QStringLiteral("WindowPos"));
    if (value.isEmpty())
        return false;
    // Holding Ctrl at startup offers a reset; when MessageDlgCaptions returns 1 the saved value is
    // ignored and false leaves the form's own bounds.
    if (AskReset && qGuiApp && (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier)) {
        const QString question =
            QStringLiteral("Soll die Fenster-Position für ") + app + QStringLiteral(" zurückgesetzt werden?");
        if (MessageDlgCaptions(question, platform::MsgType::Confirmation,
                               {QStringLiteral("Rücksetzen"), QStringLiteral("Nicht ändern")}) == 1)
            return false;
    }
    return ApplyWindowPosValue(value, GetVirtualDesktopRect(), Form, Extra);
}

// Starts from the primary screen and unites every screen's geometry; without a GUI application the
// rect stays empty.
QRect GetVirtualDesktopRect()
{
    QRect r;
    if (!qGuiApp)
        return r;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        r = primary->geometry();
    for (const QScreen* screen : QGuiApplication::screens())
        r = r.united(screen->geometry());
    return r;
}

// --- Folders and names -----------------------------------------------------------------

QString GetSpecialFolder(int Csidl)
{
    // Only these three ids are mapped; any other gives an empty string, which GetUserDataFolder
    // treats as having no folder.
    switch (Csidl) {
    case CSIDL_APPDATA:
        return platform::userConfigFolder();
    case CSIDL_LOCAL_APPDATA:
        return platform::userDataFolder();
    case CSIDL_PERSONAL:
        return QDir::homePath();
    default:
        return {};
    }
}

QString GetUserDataFolder(const QString& AppName, const QString& SubPath, int Csidl)
{
    // -1 selects CSIDL_APPDATA. With no special folder the relative "./" is used and nothing is
    // created; otherwise <special>/<app> is created if missing, and a failure throws
    // std::runtime_error.
    const QString special = GetSpecialFolder(Csidl == -1 ? CSIDL_APPDATA : Csidl);
    QString folder;
    if (special.isEmpty()) {
        folder = QStringLiteral("./");
    } else {
        folder = JoinPath(special, appNameOr(AppName));
        if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
            throw std::runtime_error(
                (QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(folder)).toStdString());
    }
    return SubPath.isEmpty() ? folder : JoinPath(folder, SubPath);
}

QString GetIniFileName(const QString& AppName, int Csidl)
{
    // The folder of GetUserDataFolder is created as a side effect of building the name.
    const QString app = appNameOr(AppName);
    // A file of that name in another letter case is the same INI.
    return platform::existingOrSame(JoinPath(GetUserDataFolder(app, QString(), Csidl), app + QStringLiteral(".INI")));
}

QString GetTempDir()
{
    const QString temp = platform::tempFolder();
    if (!temp.isEmpty())
        return JoinPath(temp, QString());
    // Used only when the platform reports no temp folder.
    return JoinPath(GetSpecialFolder(CSIDL_LOCAL_APPDATA), QStringLiteral("Temp/"));
}

QString GetExeBaseName()
{
    return platform::executableBaseName();
}

bool IsDirectory(const QString& Path)
{
    // A path ending in a separator is rejected outright, so "data/" is false, while the single "/"
    // still goes to QFileInfo.
    if (Path.size() > 1 && (Path.endsWith(u'/') || Path.endsWith(u'\\')))
        return false;
    return !Path.isEmpty() && QFileInfo(platform::toNativeSeparators(Path)).isDir();
}

QString GetComputerNameStr()
{
    return platform::computerName();
}

QString GetWindowsUserName()
{
    return platform::loginName();
}

// The order is /User=... (when UseCommandLine), UserName under HKEY_CURRENT_USER, then
// HKEY_LOCAL_MACHINE, then the computer name. A '?' marks where the chosen user name belongs:
// "Büro-?" with the chosen name "a" gives "Büro-a". With no chosen name the '?' stays.
QString GetCurrentUserName(bool AskIfNeeded, bool UseCommandLine)
{
    QString name;
    if (UseCommandLine)
        name = GetCmdLineValue(QStringLiteral("/User"));
    if (name.isEmpty())
        name = ReadRegistryString(HKEY_CURRENT_USER, kUserNameKey, QStringLiteral("UserName"));
    if (name.isEmpty())
        name = ReadRegistryString(HKEY_LOCAL_MACHINE, kUserNameKey, QStringLiteral("UserName"));
    if (name.isEmpty())
        name = GetComputerNameStr();
    if (name.contains(u'?')) {
        // An empty answer (unattended) is stored as empty, so the next call with AskIfNeeded asks
        // again.
        if (AskIfNeeded && chosenUserName().isEmpty())
            chosenUserName() = askUserName();
        if (!chosenUserName().isEmpty())
            FastReplace(u"?", chosenUserName(), name, false);
    }
    return name;
}

void ClearChosenUserName()
{
    chosenUserName().clear();
}

// --- Command line ----------------------------------------------------------------------

void SetCmdLineParams(const QStringList& Params)
{
    // An empty list also counts as an override and hides the real arguments.
    cmdLineOverride() = Params;
}

// The first parameter that StartsText finds beginning with "Name=" wins, and everything after the
// '=' is returned: "/User=x" gives "x".
QString GetCmdLineValue(const QString& Name, const QString& Default)
{
    const QString prefix = Name + u'=';
    for (const QString& p : cmdLineParams())
        if (StartsText(prefix, p))
            return p.mid(prefix.size());
    return Default;
}

bool HasCmdLineSwitch(const QString& Name)
{
    // "Debug" and "/Debug" both look for "/Debug", compared through TextEquals.
    const QString wanted = u'/' + (Name.startsWith(u'/') ? Name.mid(1) : Name);
    for (const QString& p : cmdLineParams())
        if (TextEquals(p, wanted))
            return true;
    return false;
}

// --- Keyboard ------------------------------------------------------------------------------

bool EnterAsTabApplies(const QObject* Focus, bool Always)
{
    // Always skips the class checks, but a null focus is still false.
    if (!Focus)
        return false;
    if (Always)
        return true;
    // Item views and multi-line editors keep Enter for themselves, as do classes whose name
    // contains Grid, Memo or RichEdit.
    if (Focus->inherits("QAbstractItemView") || Focus->inherits("QTextEdit") || Focus->inherits("QPlainTextEdit"))
        return false;
    const QString cls = QString::fromLatin1(Focus->metaObject()->className());
    for (const char16_t* part : {u"Grid", u"Memo", u"RichEdit"})
        if (FastPos(part, cls, true, 1) > 0)
            return false;
    return true;
}

void PostNextControl(QObject* Focus)
{
    // Posting queues the Tab behind the key event being handled, and the queue takes ownership of
    // the new event.
    if (Focus)
        QCoreApplication::postEvent(Focus, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
}
