#pragma once

#include <QString>

// The folder picker. An empty Folder is first set to the current folder
// (so after Cancel it holds that folder). With a non-empty Root the picker
// stays below Root. OK sets Folder and gives true.
bool SelectFolder(QString& Folder, const QString& Root);
