// Record forms ("Form_<table>.DDF") in text and binary form.
#include "app/FormularBeschreibung.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Win1252.h"

#include <cstdlib>

namespace {

// A string of the text form: printable ASCII quoted, the rest as #n.
QString zeichenkette(const QString& s)
{
    // Printable ASCII runs stay in quotes and other characters become #n; "a", tab, "b" gives
    // 'a'#9'b', and an empty string gives ''.
    QString t;
    bool offen = false;
    for (const QChar c : s) {
        const bool einfach = c.unicode() >= 32 && c.unicode() < 127;
        if (einfach != offen) {
            t += QLatin1Char('\'');
            offen = einfach;
        }
        if (!einfach)
            t += QLatin1Char('#') + QString::number(c.unicode());
        else if (c == QLatin1Char('\''))
            t += QStringLiteral("''");
        else
            t += c;
    }
    if (offen)
        t += QLatin1Char('\'');
    return t.isEmpty() ? QStringLiteral("''") : t;
}

// The description as a text form, long strings continued with "+".
QString text(const TFormularElement& el, const QString& einzug)
{
    QString t = einzug + QStringLiteral("object ") + el.Name + QStringLiteral(": ") + el.Klasse + u'\n';
    const QString innen = einzug + QStringLiteral("  ");
    const QRect& r = el.Rahmen;
    t += innen + QStringLiteral("Left = %1\n").arg(r.left()) + innen + QStringLiteral("Top = %1\n").arg(r.top())
         + innen + QStringLiteral("Width = %1\n").arg(r.width()) + innen + QStringLiteral("Height = %1\n").arg(r.height());
    // Long plain strings are cut in two, continued by "+".
    const auto sicher = [&](const QString& s) {
        const QString z = zeichenkette(s);
        // Only a string written as a single quoted run, with no doubled quote and no #n, is split:
        // after the first 20 characters of z, closed with "' +", and continued on the next line.
        const bool schlicht = z.size() == s.size() + 2 && !s.contains(u'\'');
        return schlicht && z.size() > 40 ? z.left(20) + QStringLiteral("' +\n") + innen + u'\'' + z.mid(20) : z;
    };
    if (!el.Caption.isEmpty())
        t += innen + QStringLiteral("Caption = \n") + innen + sicher(el.Caption) + u'\n';
    if (!el.Text.isEmpty())
        t += innen + QStringLiteral("Text = ") + sicher(el.Text) + u'\n';
    if (el.Checked)
        t += innen + QStringLiteral("Checked = True\n");
    if (!el.Items.isEmpty()) {
        t += innen + QStringLiteral("Items.Strings = (");
        for (const QString& i : el.Items)
            t += u'\n' + innen + QStringLiteral("  ") + sicher(i);
        t += QStringLiteral(")\n");
    }
    // Children follow their parent's properties, indented two more blanks each level.
    for (const TFormularElement& k : el.Kinder)
        t += text(k, innen);
    return t + einzug + QStringLiteral("end\n");
}

// Names the text form can hold as they are.
bool schreibbar(const TFormularElement& el)
{
    // A name with a control character, a colon or blanks at either end could not stand as it is in
    // the "object Name: Klasse" line.
    const auto sauber = [](const QString& s) {
        for (const QChar c : s)
            if (c.unicode() < 32 || c == QLatin1Char(':'))
                return false;
        return s == s.trimmed();
    };
    if (!sauber(el.Name) || !sauber(el.Klasse) || el.Klasse.isEmpty())
        return false;
    for (const TFormularElement& k : el.Kinder)
        if (!schreibbar(k))
            return false;
    return true;
}

bool gleich(const TFormularElement& a, const TFormularElement& b)
{
    // All fields and the number of children must match before the children are compared in order.
    if (a.Klasse != b.Klasse || a.Name != b.Name || a.Rahmen != b.Rahmen || a.Caption != b.Caption
        || a.Text != b.Text || a.Items != b.Items || a.Checked != b.Checked || a.Kinder.size() != b.Kinder.size())
        return false;
    for (qsizetype i = 0; i < a.Kinder.size(); ++i)
        if (!gleich(a.Kinder[i], b.Kinder[i]))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const TFormularErgebnis e = FormularLesen(fuzz::bytes(data, size));
    // Inputs that do not read, or whose names the text form cannot hold, are skipped without a
    // check.
    if (!e.Ok || !schreibbar(e.Formular))
        return 0;
    // A description read from either form, written as text, reads back alike.
    const QString geschrieben = text(e.Formular, QString());
    // The written text is encoded as Windows-1252 before reading, since FormularLesen takes bytes.
    const TFormularErgebnis wieder = FormularLesen(platform::toWin1252(geschrieben));
    if (!wieder.Ok || !gleich(e.Formular, wieder.Formular))
        std::abort();
    return 0;
}
