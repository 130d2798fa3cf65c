#include "PdfTools.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace rptest {

namespace {

QByteArray Run(const QString& program, const QStringList& arguments, int* exitCode)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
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

QString UncompressedPdf(const QString& fileName)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("qdf.pdf"));
    int code = 0;
    Run(QStringLiteral("qpdf"), {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), fileName, target},
        &code);
    QFile file(target);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll());
}

} // namespace rptest
