#pragma once

#include <QString>

// Shows an error, or writes "FEHLER: " + Text to the batch log.
void FehlerMelden(const QString& Text);
