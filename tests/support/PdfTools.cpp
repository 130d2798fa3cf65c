/*
 * Runs the poppler and qpdf command-line tools on a written PDF and turns their output into page
 * texts, font names, placed words or an uncompressed copy. Every call goes through Run, which
 * returns stdout followed by stderr and gives -1 as the exit code for a hang or a crash. The
 * readers return an empty result when the tool did not exit with 0, and UncompressedPdf when no
 * output file was written.
 */
#include "PdfTools.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace rptest {

namespace {

// Waits two minutes, then kills the tool and waits up to five seconds more for it to end.
QByteArray Run(const QString& program, const QStringList& arguments, int* exitCode)
{
    QProcess process;
    process.start(program, arguments);
    // A reader that hangs fails the check instead of the whole test program.
    const bool fertig = process.waitForFinished(120000);
    if (!fertig) {
        process.kill();
        process.waitForFinished(5000);
    }
    if (exitCode)
        *exitCode = fertig && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput() + process.readAllStandardError();
}

} // namespace

QStringList PdfPageTexts(const QString& fileName)
{
    int code = 0;
    const QByteArray out = Run(QStringLiteral("pdftotext"),
                               {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), fileName,
                                QStringLiteral("-")},
                               &code);
    if (code != 0)
        return {};
    // pdftotext ends each page with a form feed, so the split leaves an empty piece after the last
    // page, removed below.
    QStringList pages = QString::fromUtf8(out).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

bool QpdfCheck(const QString& fileName, QString* output)
{
    int code = 0;
    const QByteArray out = Run(QStringLiteral("qpdf"), {QStringLiteral("--check"), fileName}, &code);
    if (output)
        *output = QString::fromUtf8(out);
    return code == 0;
}

QStringList PdfFonts(const QString& fileName)
{
    int code = 0;
    const QStringList lines = QString::fromUtf8(Run(QStringLiteral("pdffonts"), {fileName}, &code)).split(u'\n');
    QStringList fonts;
    static const QRegularExpression tag(QStringLiteral("^[A-Z]{6}\\+"));
    // The first two lines of pdffonts are the heading and its dashes; each font's name is the
    // first column.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QString name = lines[i].section(u' ', 0, 0);
        if (!name.isEmpty())
            fonts << QString(name).remove(tag);
    }
    return code == 0 ? fonts : QStringList();
}

std::vector<PdfWord> PdfWords(const QString& fileName)
{
    int code = 0;
    const QString html = QString::fromUtf8(
        Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), fileName, QStringLiteral("-")}, &code));
    // One pattern finds both page starts and words, so the page count follows document order;
    // groups 1 to 3 are xMin, yMin and xMax, and yMax is not kept.
    static const QRegularExpression muster(QStringLiteral(
        "<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    std::vector<PdfWord> words;
    int page = 0;
    for (const QRegularExpressionMatch& m : muster.globalMatch(html)) {
        if (m.captured(0) == QLatin1String("<page ")) {
            ++page;
            continue;
        }
        QString text = m.captured(4);
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
        text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        // "&amp;" goes last, so the text "&amp;lt;" becomes "&lt;" and not "<".
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        // Fields in PdfWord's order: xMin is Left, xMax is Right, yMin is Top.
        words.push_back({text, m.captured(1).toDouble(), m.captured(3).toDouble(), m.captured(2).toDouble(), page});
    }
    return code == 0 ? words : std::vector<PdfWord>();
}

QString UncompressedPdf(const QString& fileName)
{
    // The folder and the copy in it are removed when dir goes away; only the text survives.
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("qdf.pdf"));
    int code = 0;
    Run(QStringLiteral("qpdf"), {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), fileName, target},
        &code);
    QFile file(target);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Latin-1 keeps each byte as one character, so binary streams survive in the text.
    return QString::fromLatin1(file.readAll());
}

} // namespace rptest
