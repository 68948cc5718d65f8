/*
 * Reads update.ini once, at construction, into a version, a question and a file list; the query
 * methods only compare against those values. A missing folder or file leaves them empty, so
 * nothing is offered.
 */
#include "SiteUpdateManifest.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

SiteUpdateManifest::SiteUpdateManifest(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("update.ini"));
    if (folder.isEmpty() || !QFileInfo(path).isFile())
        return;
    const QSettings ini(path, QSettings::IniFormat);
    m_version = QVersionNumber::fromString(ini.value(QStringLiteral("update/version")).toString());
    m_question = ini.value(QStringLiteral("update/question")).toString();
    // Spaces after the commas are trimmed, and empty entries, such as one after a trailing comma,
    // are then dropped.
    for (const QString &file : ini.value(QStringLiteral("update/files")).toStringList())
        m_files << file.trimmed();
    m_files.removeAll(QString());
}

QString SiteUpdateManifest::question() const
{
    return m_question;
}

bool SiteUpdateManifest::offersUpdateTo(const QString &clientVersion) const
{
    const QVersionNumber client = QVersionNumber::fromString(clientVersion);
    // Versions compare segment by segment as numbers: client "0.9" against "0.10" compares 9 with
    // 10, so the update is offered. A client version that does not parse is never offered one.
    return !m_files.isEmpty() && !client.isNull() && client < m_version;
}

QStringList SiteUpdateManifest::filesFor(const QString &clientVersion) const
{
    return offersUpdateTo(clientVersion) ? m_files : QStringList();
}
