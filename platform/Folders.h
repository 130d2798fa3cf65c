#pragma once

#include <QString>

// Per-user folders and facts about the running executable.
namespace platform {

// $XDG_CONFIG_HOME, default ~/.config (the application-data folder).
QString userConfigFolder();
// $XDG_DATA_HOME, default ~/.local/share (the local application-data folder).
QString userDataFolder();
// A per-user folder below QDir::tempPath(), created with mode 0700 when
// missing. A folder of that name owned by someone else or reachable by
// others is not used; a fresh private folder takes its place. Empty when
// no private folder can be made.
QString tempFolder();

QString executablePath();
QString executableFolder();
// File name of the executable without folder and extension.
QString executableBaseName();

QString computerName();
QString loginName();

} // namespace platform
