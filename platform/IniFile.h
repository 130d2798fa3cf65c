#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// A settings file with the Windows profile semantics the system relies on:
// Windows-1252 and CR LF on disk (LF accepted), section and key names
// compared ignoring case, sections, comments and unknown keys kept in file
// order, values trimmed with one pair of surrounding quotes removed.
// Changes stay in memory until updateFile().
namespace platform {

class IniFile {
public:
    // Reads the file when it exists; a missing file is an empty INI.
    explicit IniFile(const QString& fileName);
    IniFile();
    ~IniFile();
    IniFile(const IniFile&);
    IniFile& operator=(const IniFile&);
    IniFile(IniFile&&) noexcept;
    IniFile& operator=(IniFile&&) noexcept;

    const QString& fileName() const;
    // False when an existing file could not be read (its error in errorString()).
    bool isReadable() const;

    QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    // The value trimmed but with its quotes; nullopt when the key is missing.
    std::optional<QString> readRawValue(const QString& section, const QString& key) const;
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    // False, with nothing written and the German reason in errorString(),
    // for a key holding "=", CR or LF, or a value holding CR or LF.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);
    // A path or a user's text: marked where Windows-1252 cannot hold it
    // (toStoredText), so that it reads back byte for byte; values of older
    // files read as readString reads them.
    bool writeText(const QString& section, const QString& key, const QString& text);
    QString readText(const QString& section, const QString& key, const QString& defaultValue = {}) const;

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    // Key names of a section in file order.
    QStringList readSection(const QString& section) const;
    QStringList readSections() const;
    // "key=value" lines of a section as stored (values trimmed and unquoted).
    QStringList readSectionValues(const QString& section) const;
    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);

    // Replaces the content by the given file bytes / gives the bytes to write.
    void setBytes(const QByteArray& bytes);
    QByteArray toBytes() const;

    // Writes the file atomically; on failure the old file stays untouched,
    // the result is false and errorString() holds the German message. A
    // file that exists but could not be read is never written over.
    bool updateFile();
    const QString& errorString() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace platform
