// One workstation posting in a loop, for the test of concurrent postings:
//   BuchungArbeiter <connection string> <home folder> <rounds> <order file>
// Each round takes a bar of KVH0612 6 m, a bar of remnant 7 and creates a
// remnant. Exit code 0 when every posting went through; a message or a
// database error is written to stderr and ends it with 1.
#include "app/DataModul.h"
#include "app/Einstellungen.h"
#include "app/Globals.h"
#include "app/VerarbeitungBuchung.h"
#include "app/VerarbeitungStammdaten.h"
#include "platform/Interaction.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "BuchungArbeiter <Verbindung> <Home> <Runden> <Auftrag>\n");
        return 2;
    }
    bool gemeldet = false;
    platform::setInteraction(std::make_unique<platform::BatchInteraction>([&](const platform::DialogRequest& r) {
        std::fprintf(stderr, "%s\n", qPrintable(r.text));
        gemeldet = true;
    }));
    Einstellungen().SetState(QStringLiteral("Nachbestellen"), 1);
    Einstellungen().SetState(QStringLiteral("LagerortAbfragen"), 0);
    Globals().Datenbank = args.at(1);
    Globals().HomeVerzeichnis = args.at(2) + QLatin1Char('/');
    if (!StammdatenOeffnen())
        return 1;
    const int runden = args.at(3).toInt();
    try {
        for (int i = 0; i < runden && !gemeldet; ++i) {
            MaterialVerbuchen(QStringLiteral("KVH0612"), 1, 6000);
            TMaterialDaten rest;
            rest.RestID = 7;
            RestVerbuchen(rest, 1);
            RestAnlegen(1, QStringLiteral("KVH0612"), QStringLiteral("A"), 6000, 100 + i, args.at(4));
        }
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        gemeldet = true;
    }
    DataModule1Freigeben();
    return gemeldet ? 1 : 0;
}
