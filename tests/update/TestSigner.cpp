/*
 * Signs files with the minisign command line, using the test key pair or a secret key given by
 * path, and reads public key lines back from .pub files. Each signing call builds an argument list
 * and passes it to runMinisign, which counts as success only a process that ends normally with
 * exit code 0 within 20 seconds. The Legacy form adds "-l"; otherwise minisign signs in its
 * default prehashed form.
 */
#include "TestSigner.h"

#include "update/TrustedComment.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace {
const QString kKeyFolder = QStringLiteral(TOLVANE_TEST_KEYS);

bool runMinisign(const QStringList& arguments)
{
    QProcess minisign;
    // Standard input reads from the null device, so any prompt minisign makes gets end of file at
    // once instead of blocking the test.
    minisign.setStandardInputFile(QProcess::nullDevice());
    minisign.start(QStringLiteral(TOLVANE_MINISIGN), arguments);
    // waitForFinished returns false both on timeout and when the program cannot start, so either
    // case counts as failure.
    return minisign.waitForFinished(20000) && minisign.exitStatus() == QProcess::NormalExit && minisign.exitCode() == 0;
}

QString lastLineOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // trimmed drops the file's final line end, so last() gives the last line of text rather than
    // an empty string; an unreadable file gives an empty string.
    return QString::fromLatin1(file.readAll()).trimmed().split(QLatin1Char('\n')).last();
}
}

bool TestSigner::sign(const QString& file, Form form)
{
    return signWithComment(file, TrustedComment::make(QFileInfo(file).fileName(), kUpdateVersion), form);
}

bool TestSigner::signWithComment(const QString& file, const QString& trustedComment, Form form)
{
    // -S signs, -s names the secret key, -t sets the trusted comment and -m names the file;
    // minisign writes the signature to file + ".minisig".
    QStringList arguments{QStringLiteral("-S"), QStringLiteral("-s"), kKeyFolder + QStringLiteral("/test.key"),
        QStringLiteral("-t"), trustedComment, QStringLiteral("-m"), file};
    if (form == Form::Legacy)
        arguments << QStringLiteral("-l");
    return runMinisign(arguments);
}

bool TestSigner::signWith(const QString& secretKey, const QString& file, Form form)
{
    // No -t is passed here, so the trusted comment is whatever minisign writes by default.
    QStringList arguments{QStringLiteral("-S"), QStringLiteral("-s"), secretKey, QStringLiteral("-m"), file};
    if (form == Form::Legacy)
        arguments << QStringLiteral("-l");
    return runMinisign(arguments);
}

QString TestSigner::publicKey()
{
    return lastLineOf(kKeyFolder + QStringLiteral("/test.pub"));
}

QString TestSigner::generateKey(const QString& folder)
{
    const QString publicFile = folder + QStringLiteral("/other.pub");
    // -G makes a key pair and -W stores the secret key without a password, so no prompt is needed;
    // an empty string means generation failed.
    if (!runMinisign({QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-p"), publicFile,
            QStringLiteral("-s"), folder + QStringLiteral("/other.key")}))
        return QString();
    return lastLineOf(publicFile);
}
