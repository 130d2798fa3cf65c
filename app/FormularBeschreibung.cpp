#include "app/FormularBeschreibung.h"

#include "Allgemeines/DebugLog.h"
#include "platform/Win1252.h"

#include <QFile>

namespace {

constexpr int MaxTiefe = 32;

const QStringList& bekannteKlassen()
{
    static const QStringList klassen{"TLabel",       "TEdit",  "TComboBox", "TCheckBox", "TRadioButton",
                                     "TMemo",        "TShape", "TGroupBox", "TPanel",    "TButton",
                                     "TBitBtn",      "TMyGrid"};
    return klassen;
}

class Leser {
public:
    explicit Leser(const QString& text) : m_zeilen(text.split(QLatin1Char('\n'))) {}

    bool lesen(TFormularErgebnis& e)
    {
        QString zeile;
        if (!naechste(zeile))
            return fehler(e, QStringLiteral("Die Datei ist leer."));
        if (!zeile.startsWith(QLatin1String("object "), Qt::CaseInsensitive))
            return fehler(e, QStringLiteral("\"object\" erwartet."));
        if (!objekt(e, zeile, e.Formular, 0, true))
            return false;
        while (naechste(zeile))
            if (!zeile.isEmpty())
                return fehler(e, QStringLiteral("Text nach dem Ende des Formulars."));
        return true;
    }

private:
    bool naechste(QString& zeile)
    {
        while (m_pos < m_zeilen.size()) {
            zeile = m_zeilen.at(m_pos++).trimmed();
            if (!zeile.isEmpty())
                return true;
        }
        return false;
    }
    bool fehler(TFormularErgebnis& e, const QString& text)
    {
        e.Fehler = QStringLiteral("Zeile %1: %2").arg(m_pos).arg(text);
        return false;
    }

    // A quoted string with '' and #nn parts, joined by "+" over lines.
    bool zeichenkette(TFormularErgebnis& e, QString wert, QString& ergebnis)
    {
        ergebnis.clear();
        for (;;) {
            int i = 0;
            while (i < wert.size()) {
                const QChar c = wert.at(i);
                if (c == QLatin1Char('\'')) {
                    ++i;
                    QString teil;
                    for (;;) {
                        if (i >= wert.size())
                            return fehler(e, QStringLiteral("Zeichenkette ohne Ende."));
                        if (wert.at(i) == QLatin1Char('\'')) {
                            if (i + 1 < wert.size() && wert.at(i + 1) == QLatin1Char('\'')) {
                                teil += QLatin1Char('\'');
                                i += 2;
                                continue;
                            }
                            break;
                        }
                        teil += wert.at(i++);
                    }
                    ergebnis += teil;
                    ++i;
                } else if (c == QLatin1Char('#')) {
                    int j = ++i;
                    while (j < wert.size() && wert.at(j).isDigit())
                        ++j;
                    bool ok = false;
                    const int code = wert.mid(i, j - i).toInt(&ok);
                    if (!ok || code < 0 || code > 0xFFFF)
                        return fehler(e, QStringLiteral("Ungültiges Zeichen."));
                    ergebnis += QChar(char16_t(code));
                    i = j;
                } else if (c.isSpace()) {
                    ++i;
                } else if (c == QLatin1Char('+') && i == wert.size() - 1) {
                    if (!naechste(wert))
                        return fehler(e, QStringLiteral("Zeichenkette ohne Ende."));
                    i = -1;
                    break;
                } else {
                    return fehler(e, QStringLiteral("Unerwartetes Zeichen in einer Zeichenkette."));
                }
            }
            if (i != -1)
                return true;
        }
    }

    // A value that may run over several lines: ( ... ), < ... >, { ... }.
    bool wertLesen(TFormularErgebnis& e, const QString& anfang, QString& einfach, QStringList& liste)
    {
        einfach.clear();
        liste.clear();
        if (anfang.startsWith(QLatin1Char('('))) {
            QString rest = anfang.mid(1).trimmed();
            for (;;) {
                const bool ende = rest.endsWith(QLatin1Char(')'));
                if (ende)
                    rest.chop(1);
                if (!rest.isEmpty()) {
                    QString s;
                    if (rest.startsWith(QLatin1Char('\'')) || rest.startsWith(QLatin1Char('#'))) {
                        if (!zeichenkette(e, rest, s))
                            return false;
                    } else {
                        s = rest;
                    }
                    liste << s;
                }
                if (ende)
                    return true;
                if (!naechste(rest))
                    return fehler(e, QStringLiteral("\")\" fehlt."));
            }
        }
        const auto ueberspringen = [&](QChar zu) {
            QString rest = anfang;
            while (!rest.endsWith(zu))
                if (!naechste(rest))
                    return fehler(e, QStringLiteral("\"%1\" fehlt.").arg(zu));
            return true;
        };
        if (anfang.startsWith(QLatin1Char('<')))
            return ueberspringen(QLatin1Char('>'));
        if (anfang.startsWith(QLatin1Char('{')))
            return ueberspringen(QLatin1Char('}'));
        if (anfang.startsWith(QLatin1Char('\'')) || anfang.startsWith(QLatin1Char('#')))
            return zeichenkette(e, anfang, einfach);
        einfach = anfang;
        return true;
    }

    bool objekt(TFormularErgebnis& e, const QString& kopf, TFormularElement& el, int tiefe, bool wurzel)
    {
        if (tiefe > MaxTiefe)
            return fehler(e, QStringLiteral("Zu tief geschachtelt."));
        const QString rest = kopf.mid(kopf.indexOf(QLatin1Char(' ')) + 1).trimmed();
        const int doppelpunkt = rest.indexOf(QLatin1Char(':'));
        el.Name = doppelpunkt >= 0 ? rest.left(doppelpunkt).trimmed() : QString();
        el.Klasse = (doppelpunkt >= 0 ? rest.mid(doppelpunkt + 1) : rest).trimmed();
        if (el.Klasse.isEmpty())
            return fehler(e, QStringLiteral("Klasse fehlt."));
        int links = 0, oben = 0, breite = 0, hoehe = 0;
        QString zeile;
        while (naechste(zeile)) {
            if (zeile.compare(QLatin1String("end"), Qt::CaseInsensitive) == 0) {
                el.Rahmen = QRect(links, oben, breite, hoehe);
                return true;
            }
            if (zeile.startsWith(QLatin1String("object "), Qt::CaseInsensitive)
                || zeile.startsWith(QLatin1String("inherited "), Qt::CaseInsensitive)
                || zeile.startsWith(QLatin1String("inline "), Qt::CaseInsensitive)) {
                if (!zeile.startsWith(QLatin1String("object "), Qt::CaseInsensitive))
                    return fehler(e, QStringLiteral("\"object\" erwartet."));
                TFormularElement kind;
                if (!objekt(e, zeile, kind, tiefe + 1, false))
                    return false;
                if (bekannteKlassen().contains(kind.Klasse, Qt::CaseInsensitive)) {
                    el.Kinder << kind;
                } else {
                    e.Uebersprungen << QStringLiteral("Klasse %1 (%2) übersprungen").arg(kind.Klasse, kind.Name);
                    Log(e.Uebersprungen.back());
                }
                continue;
            }
            const int gleich = zeile.indexOf(QLatin1Char('='));
            if (gleich <= 0)
                return fehler(e, QStringLiteral("\"Eigenschaft = Wert\" oder \"end\" erwartet."));
            const QString name = zeile.left(gleich).trimmed();
            QString wert;
            QStringList liste;
            if (!wertLesen(e, zeile.mid(gleich + 1).trimmed(), wert, liste))
                return false;
            const QString n = name.toLower();
            if (n == QLatin1String("left"))
                links = wert.toInt();
            else if (n == QLatin1String("top"))
                oben = wert.toInt();
            else if (n == QLatin1String("width") || n == QLatin1String("clientwidth"))
                breite = wert.toInt();
            else if (n == QLatin1String("height") || n == QLatin1String("clientheight"))
                hoehe = wert.toInt();
            else if (n == QLatin1String("caption"))
                el.Caption = wert;
            else if (n == QLatin1String("text"))
                el.Text = wert;
            else if (n == QLatin1String("checked"))
                el.Checked = wert.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
            else if (n == QLatin1String("items.strings") || n == QLatin1String("lines.strings"))
                el.Items = liste;
            else if (!wurzel || n != QLatin1String("name")) {
                e.Uebersprungen << QStringLiteral("Eigenschaft %1.%2 übersprungen").arg(el.Name, name);
                Log(e.Uebersprungen.back());
            }
        }
        return fehler(e, QStringLiteral("\"end\" fehlt."));
    }

    QStringList m_zeilen;
    int m_pos = 0;
};

} // namespace

TFormularErgebnis FormularLesen(const QByteArray& text)
{
    TFormularErgebnis e;
    if (text.size() > FormularMaxGroesse) {
        e.Fehler = QStringLiteral("Die Formulardatei ist größer als %1 KB.").arg(FormularMaxGroesse / 1024);
        return e;
    }
    if (!text.startsWith("object")) {
        e.Fehler = QStringLiteral("Die Datei ist keine Formularbeschreibung in Textform.");
        return e;
    }
    Leser leser(platform::fromWin1252(text));
    e.Ok = leser.lesen(e);
    return e;
}

TFormularErgebnis FormularDateiLesen(const QString& datei)
{
    QFile f(datei);
    if (f.size() > FormularMaxGroesse) {
        TFormularErgebnis e;
        e.Fehler = QStringLiteral("Die Formulardatei ist größer als %1 KB.").arg(FormularMaxGroesse / 1024);
        return e;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        TFormularErgebnis e;
        e.Fehler = f.errorString();
        return e;
    }
    return FormularLesen(f.read(FormularMaxGroesse + 1));
}

QString FeldSteuerName(const QString& feldName)
{
    QString n;
    for (const QChar c : feldName)
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_'))
            n += c;
    return n;
}
