#pragma once

#include <QIcon>

// The tool buttons of the text editor that Qt's standard icons do not
// cover; drawn here for a desktop whose icon theme has none for them.
enum class TWerkzeugSymbol {
    Ausschneiden,
    Kopieren,
    Einfuegen,
    Linksbuendig,
    Zentriert,
    Rechtsbuendig,
    Aufzaehlung,
    Tabelle,
    Bild,
    Textverarbeitung,
};

QIcon WerkzeugSymbol(TWerkzeugSymbol Symbol);
