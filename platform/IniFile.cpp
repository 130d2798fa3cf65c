/*
 * Keeps an INI file as sections of raw lines, so writing it back preserves comments, unknown keys
 * and layout. setBytes splits the decoded text into an unnamed leading section plus one section
 * per header line, parsing each line once into key and value. Lookups scan sections, then lines,
 * in file order with case-insensitive names and take the first match. Writes rebuild a line's text
 * in place or insert a new line; toBytes joins header and line texts with CR LF. updateFile saves
 * through saveFileAtomically and refuses when an existing file could not be read.
 */
#include "platform/IniFile.h"

#include "platform/Paths.h"
#include "platform/SaveFile.h"
#include "platform/Win1252.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>

#include <cerrno>

namespace platform {
namespace {

// Only text is written back; key and value are derived from it and must be changed together with
// it.
struct Line {
    QString text;   // the line as read or built, without line end
    QString key;    // empty when the line is no key=value line
    QString value;  // trimmed and unquoted
};

// The first section has no header and holds the lines before the first header. It is never found
// by name and never removed by eraseSection.
struct Section {
    QString name;   // empty for the lines before the first header
    bool hasHeader = false;
    QString header;
    QList<Line> lines;
};

// Strips one pair of matching outer quotes: "\"a b\"" gives a b, while "\"a'" stays as it is
// because its ends differ and a lone quote is too short.
QString unquote(const QString& raw)
{
    const QString v = raw.trimmed();
    if (v.size() >= 2) {
        const QChar first = v.front();
        if ((first == u'"' || first == u'\'') && v.back() == first)
            return v.mid(1, v.size() - 2);
    }
    return v;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

Line parseLine(const QString& text)
{
    Line line;
    line.text = text;
    const QString trimmed = text.trimmed();
    // Blank lines and lines starting with ";" get no key and are kept verbatim.
    if (trimmed.isEmpty() || trimmed.startsWith(u';'))
        return line;
    const qsizetype eq = text.indexOf(u'=');
    // A line without "=" or starting with it has no key. Otherwise the value is everything after
    // the first "=", so "a=b=c" gives key a and value b=c.
    if (eq <= 0)
        return line;
    line.key = text.left(eq).trimmed();
    // A key of blanks only, as in " =x", trims to empty; the line then stays keyless and gets no
    // value.
    if (!line.key.isEmpty())
        line.value = unquote(text.mid(eq + 1));
    return line;
}

} // namespace

// readable stays true for a missing file, so updateFile may create it; it turns false only when an
// existing file could not be read.
struct IniFile::Data {
    QString fileName;
    QList<Section> sections;
    bool readable = true;
    QString error;

    // Only sections with a header match, so "" never finds the leading unnamed section; with
    // duplicate headers the first wins.
    qsizetype indexOf(const QString& name) const
    {
        for (qsizetype i = 0; i < sections.size(); ++i)
            if (sections[i].hasHeader && sameName(sections[i].name, name))
                return i;
        return -1;
    }
    const Section* findSection(const QString& name) const
    {
        const qsizetype i = indexOf(name);
        return i < 0 ? nullptr : &sections[i];
    }
    Section* findSection(const QString& name)
    {
        const qsizetype i = indexOf(name);
        return i < 0 ? nullptr : &sections[i];
    }
    // With a key repeated in a section, the first line holding it wins for every read.
    static const Line* findKey(const Section& s, const QString& key)
    {
        for (const Line& l : s.lines)
            if (!l.key.isEmpty() && sameName(l.key, key))
                return &l;
        return nullptr;
    }
};

IniFile::IniFile() : d(std::make_unique<Data>()) {}

IniFile::IniFile(const QString& fileName) : d(std::make_unique<Data>())
{
    d->fileName = fileName;
    QFile file(fileName);
    // A missing file leaves the object empty and readable, so the first updateFile creates it.
    if (!file.exists())
        return;
    // A folder or FIFO is named as such; opening a FIFO would wait for a writer.
    if (const QString keine = keineDateiGrund(fileName); !keine.isEmpty()) {
        d->readable = false;
        d->error = keine;
        return;
    }
    // errno is cleared so that the value handed on after a failed open comes from this open.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        d->readable = false;
        d->error = QStringLiteral("%1 kann nicht gelesen werden: %2").arg(fileName, dateiGrund(file, errno));
        return;
    }
    setBytes(file.readAll());
}

IniFile::~IniFile() = default;
// The copy gets its own Data, so edits through one IniFile never show in the other.
IniFile::IniFile(const IniFile& other) : d(std::make_unique<Data>(*other.d)) {}
IniFile& IniFile::operator=(const IniFile& other)
{
    if (this != &other)
        d = std::make_unique<Data>(*other.d);
    return *this;
}
// After a move the source holds no Data and may only be assigned to or destroyed.
IniFile::IniFile(IniFile&&) noexcept = default;
IniFile& IniFile::operator=(IniFile&&) noexcept = default;

const QString& IniFile::fileName() const { return d->fileName; }
bool IniFile::isReadable() const { return d->readable; }
const QString& IniFile::errorString() const { return d->error; }

void IniFile::setBytes(const QByteArray& bytes)
{
    // Starting with one empty headerless section keeps sections non-empty, which the back() below
    // relies on.
    d->sections.clear();
    d->sections.append(Section{});
    const QString text = fromWin1252(bytes);
    // CR LF, CR (old Macs) and LF all end a line.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineEnd);
    // A final line end leaves an empty last piece: "a=1\r\n" splits into "a=1" and "". Dropping it
    // keeps each save from adding one more blank line.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (const QString& raw : lines) {
        const QString trimmed = raw.trimmed();
        // Any line starting with "[" after trimming is a header, even "[x" without "]", whose name
        // is then everything after the bracket.
        if (trimmed.startsWith(u'[')) {
            Section s;
            s.hasHeader = true;
            s.header = raw;
            const qsizetype close = trimmed.indexOf(u']');
            // "[ Main ] ; c" gives the name "Main"; text after "]" survives only in header, which
            // is written back unchanged.
            s.name = (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
            d->sections.append(s);
            continue;
        }
        d->sections.back().lines.append(parseLine(raw));
    }
}

QByteArray IniFile::toBytes() const
{
    QString out;
    for (const Section& s : d->sections) {
        // The headerless section writes only its lines, so nothing is added before a file's first
        // header.
        if (s.hasHeader)
            out += s.header + QLatin1String("\r\n");
        for (const Line& l : s.lines)
            out += l.text + QLatin1String("\r\n");
    }
    return toWin1252(out);
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    if (const Section* s = d->findSection(section))
        if (const Line* l = Data::findKey(*s, key))
            return l->value;
    return defaultValue;
}

std::optional<QString> IniFile::readRawValue(const QString& section, const QString& key) const
{
    if (const Section* s = d->findSection(section))
        if (const Line* l = Data::findKey(*s, key))
            return l->text.mid(l->text.indexOf(u'=') + 1).trimmed();
    return std::nullopt;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    const QString text = readString(section, key);
    // A missing key and an empty value both give defaultValue.
    if (text.isEmpty())
        return defaultValue;
    bool ok = false;
    int value = 0;
    // As StrToIntDef: "$" and "0x" introduce hexadecimal numbers.
    if (text.startsWith(u'$'))
        value = text.mid(1).toInt(&ok, 16);
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toInt(&ok, 16);
    else
        value = text.toInt(&ok);
    // "$1F" and "0x1F" give 31, "-5" gives -5; "12abc" or a bare "$" fails to parse and gives
    // defaultValue.
    return ok ? value : defaultValue;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // A line break would start lines of its own on reading, and a name
    // with "=" would come back as another key.
    const auto umbruch = [](const QString& t) { return t.contains(u'\r') || t.contains(u'\n'); };
    // Both checks run before anything changes, so a refused write leaves the content and file as
    // they were.
    if (key.contains(u'=') || umbruch(key)) {
        d->error = QStringLiteral("Der Name \"%1\" in [%2] enthält \"=\" oder einen Zeilenumbruch "
                                  "und wird nicht gespeichert.")
                       .arg(key, section);
        return false;
    }
    if (umbruch(value)) {
        d->error = QStringLiteral("Der Wert von %1 in [%2] enthält einen Zeilenumbruch und wird nicht "
                                  "gespeichert.")
                       .arg(key, section);
        return false;
    }
    Section* s = d->findSection(section);
    // A new section goes at the end of the file, its header built from the trimmed name.
    if (!s) {
        Section fresh;
        fresh.hasHeader = true;
        fresh.name = section.trimmed();
        fresh.header = QLatin1Char('[') + fresh.name + QLatin1Char(']');
        d->sections.append(fresh);
        // The pointer is taken after the append, so it stays valid for the edits below, which
        // change only this section's lines.
        s = &d->sections.back();
    }
    // Only the first matching line is updated, the same one reads return. It is rebuilt as
    // key=value, keeping the key's spelling but not its former spacing.
    for (Line& l : s->lines) {
        if (!l.key.isEmpty() && sameName(l.key, key)) {
            l.text = l.key + QLatin1Char('=') + value;
            // value is derived as parseLine would derive it, so reads agree with what reloading
            // the written file gives.
            l.value = unquote(value);
            return true;
        }
    }
    // A new line is parsed like a read one, so its key is trimmed and its value unquoted exactly
    // as after a reload.
    Line line = parseLine(key.trimmed() + QLatin1Char('=') + value);
    // Keys go after the last key line so that trailing blank lines stay
    // between this section and the next.
    qsizetype at = s->lines.size();
    // With lines "a=1", "", "", at goes from 3 to 1, so the new key lands right after a=1.
    while (at > 0 && s->lines[at - 1].text.trimmed().isEmpty())
        --at;
    s->lines.insert(at, line);
    return true;
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeText(const QString& section, const QString& key, const QString& text)
{
    // The stored form passes through writeString, so its checks and error messages apply to it.
    return writeString(section, key, toStoredText(text));
}

QString IniFile::readText(const QString& section, const QString& key, const QString& defaultValue) const
{
    // The existence check separates a missing key, which gives defaultValue, from a present empty
    // value, which goes through fromStoredText.
    if (!valueExists(section, key))
        return defaultValue;
    return fromStoredText(readString(section, key));
}

bool IniFile::sectionExists(const QString& section) const
{
    return d->findSection(section) != nullptr;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    const Section* s = d->findSection(section);
    return s && Data::findKey(*s, key);
}

QStringList IniFile::readSection(const QString& section) const
{
    QStringList keys;
    if (const Section* s = d->findSection(section))
        for (const Line& l : s->lines)
            if (!l.key.isEmpty())
                keys.append(l.key);
    return keys;
}

QStringList IniFile::readSections() const
{
    QStringList names;
    for (const Section& s : d->sections)
        if (s.hasHeader)
            names.append(s.name);
    return names;
}

QStringList IniFile::readSectionValues(const QString& section) const
{
    QStringList pairs;
    if (const Section* s = d->findSection(section))
        for (const Line& l : s->lines)
            if (!l.key.isEmpty())
                pairs.append(l.key + QLatin1Char('=') + l.value);
    return pairs;
}

void IniFile::eraseSection(const QString& section)
{
    // Removes every section of that name, duplicates included, with all their lines; the
    // headerless leading section is never removed.
    d->sections.removeIf([&](const Section& s) { return s.hasHeader && sameName(s.name, section); });
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    if (Section* s = d->findSection(section))
        s->lines.removeIf([&](const Line& l) { return !l.key.isEmpty() && sameName(l.key, key); });
}

bool IniFile::updateFile()
{
    // What a file holds that could not be read would be lost.
    if (!d->readable) {
        // The read error kept from the constructor becomes the reason, so the message names both
        // the refusal and its cause.
        d->error = QStringLiteral("%1 wird nicht überschrieben: %2").arg(d->fileName, d->error);
        return false;
    }
    QString grund;
    if (!saveFileAtomically(d->fileName, toBytes(), &grund)) {
        d->error = QStringLiteral("nach %1 kann nicht geschrieben werden: %2").arg(d->fileName, grund);
        return false;
    }
    // Clears a message left by an earlier refused write, so errorString reflects this call.
    d->error.clear();
    return true;
}

} // namespace platform
