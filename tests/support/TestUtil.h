#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <QTemporaryDir>

#include <vector>

namespace testutil {

// Reads a whole file as bytes; an empty array when it cannot be read.
QByteArray readBytes(const QString& path);
// Writes bytes to a file, creating missing folders; false on failure.
bool writeBytes(const QString& path, const QByteArray& data);
// A file of the test's own data folder (tests/<folder>/data).
inline QString dataPath(const QString& name)
{
#ifdef QUORVA_TEST_DATA
    return QStringLiteral(QUORVA_TEST_DATA) + QLatin1Char('/') + name;
#else
    return name;
#endif
}
// Page count of a PDF file as pdfinfo reads it (at most 30 s), -1 on failure.
int pdfPageCount(const QString& path);
// Folder for pictures and other output worth keeping, below the build folder.
QString outputDir();

// Lowers the file-size limit of the test process, with SIGXFSZ ignored, so
// that writes past `bytes` fail (EFBIG) as on a full disk; restores both when
// it goes out of scope.
class FileSizeLimit {
public:
    explicit FileSizeLimit(long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long long m_oldLimit = 0;
    void (*m_oldHandler)(int) = nullptr;
};

// Lowers the limit of open files of the test process to the files open
// now, so that opening any further file fails (EMFILE) whoever runs the
// test (root included); restores it when it goes out of scope.
class OpenFileLimit {
public:
    OpenFileLimit();
    ~OpenFileLimit();
    OpenFileLimit(const OpenFileLimit&) = delete;
    OpenFileLimit& operator=(const OpenFileLimit&) = delete;

private:
    unsigned long long m_oldLimit = 0;
};

// The test program's own HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR in a
// temporary folder, set while it lives, so that nothing a test does (Qt's
// file-dialog history included) reaches the user's files. The test mains
// create one before the application object.
class EigeneBenutzerOrdner {
public:
    EigeneBenutzerOrdner();
    ~EigeneBenutzerOrdner();
    EigeneBenutzerOrdner(const EigeneBenutzerOrdner&) = delete;
    EigeneBenutzerOrdner& operator=(const EigeneBenutzerOrdner&) = delete;

private:
    // The variables as they were, put back when the folders go.
    struct Variable {
        const char* name;
        bool gesetzt;
        QByteArray wert;
    };
    std::vector<Variable> m_vorher;
    QTemporaryDir m_dir;
};

// A fresh machine while it lives: PATH holds no program (none that could
// open a file for the desktop), and every line Qt would print on standard
// error is collected instead (QtMeldungen) but the headless platform's own
// notes. Restores both when it goes out of scope.
class OhneDesktopStarter {
public:
    OhneDesktopStarter();
    ~OhneDesktopStarter();
    OhneDesktopStarter(const OhneDesktopStarter&) = delete;
    OhneDesktopStarter& operator=(const OhneDesktopStarter&) = delete;

    static QStringList& QtMeldungen();

private:
    QByteArray m_pfad;
    QTemporaryDir m_leer;
    QtMessageHandler m_vorher = nullptr;
};

} // namespace testutil
