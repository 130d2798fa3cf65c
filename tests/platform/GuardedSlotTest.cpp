/*
 * Tests runGuarded, which runs a command and passes the text of any escaped exception to a report
 * function, and guardedSlot, which wraps a member or lambda slot so a throw becomes a message
 * dialog through the scripted interaction while later signals still arrive.
 */
#include "platform/GuardedSlot.h"

#include "platform/Interaction.h"

#include <QObject>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace platform;

namespace {

// Installs a ScriptedInteraction only when the current interaction is of another kind, so recorded
// requests survive between calls.
ScriptedInteraction& dialoge()
{
    if (auto* s = dynamic_cast<ScriptedInteraction*>(&interaction()))
        return *s;
    setInteraction(std::make_unique<ScriptedInteraction>());
    return static_cast<ScriptedInteraction&>(interaction());
}

QStringList meldungen()
{
    QStringList texte;
    for (const DialogRequest& r : dialoge().requests())
        texte << r.text;
    return texte;
}

// A member slot of an object, to connect by pointer.
struct TZaehler {
    int Aufrufe = 0;
    QString Zuletzt;
    // Counts the call and stores the text before throwing, so the call with "kaputt" still counts.
    void Merken(const QString& text)
    {
        ++Aufrufe;
        Zuletzt = text;
        if (text == QLatin1String("kaputt"))
            throw std::runtime_error("Der Name \"kaputt\" ist nicht erlaubt.");
    }
};

} // namespace

TEST(GuardedSlot, RunGuardedHandsTheTextOfWhatEscapedToTheReport)
{
    struct Fall {
        const char* titel;
        std::function<void()> befehl;
        bool ok;
        QString text;
    };
    const Fall faelle[] = {
        {"nothing thrown", [] {}, true, QString()},
        {"a std::exception", [] { throw std::runtime_error("Datei fehlt: \"Aufträge.txt\""); }, false,
         QStringLiteral("Datei fehlt: \"Aufträge.txt\"")},
        {"anything else", [] { throw 42; }, false, QStringLiteral("Unbekannter Fehler")},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.titel);
        QStringList gemeldet;
        // runGuarded returns true only when nothing escaped; a report comes only on a throw, with
        // the std::exception text or "Unbekannter Fehler" for anything else.
        EXPECT_EQ(runGuarded(f.befehl, [&](const QString& text) { gemeldet << text; }), f.ok);
        EXPECT_EQ(gemeldet, f.ok ? QStringList() : QStringList{f.text});
    }
}

TEST(GuardedSlot, AThrowingSlotIsReportedAsAMessageAndLaterSignalsStillArrive)
{
    dialoge().clear();
    QObject sender;
    TZaehler zaehler;
    int ohneArgumente = 0;
    // A member slot with the signal's argument, a lambda that takes none.
    QObject::connect(&sender, &QObject::objectNameChanged, &sender, guardedSlot(&zaehler, &TZaehler::Merken));
    QObject::connect(&sender, &QObject::objectNameChanged, &sender, guardedSlot([&] { ++ohneArgumente; }));

    sender.setObjectName(QStringLiteral("kaputt"));
    sender.setObjectName(QStringLiteral("heil"));

    // Both name changes reach both slots: the throw on the first did not stop the second signal.
    EXPECT_EQ(zaehler.Aufrufe, 2);
    EXPECT_EQ(zaehler.Zuletzt, QStringLiteral("heil"));
    EXPECT_EQ(ohneArgumente, 2);
    ASSERT_EQ(dialoge().requests().size(), 1);
    EXPECT_EQ(dialoge().requests().front().kind, DialogKind::Message);
    EXPECT_EQ(meldungen(), QStringList{QStringLiteral("Der Name \"kaputt\" ist nicht erlaubt.")});
}
