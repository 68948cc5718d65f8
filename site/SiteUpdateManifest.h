#pragma once

#include <QString>
#include <QStringList>
#include <QVersionNumber>

// The published update, read from <updates folder>/update.ini:
//
//   [update]
//   version=0.5
//   question=exe
//   files=ftp://ftp.brellis.example/tolvane/tolvane-0.5.bin, ftp://ftp.brellis.example/tolvane/readme.txt
//
// version:  offered to every client whose version is numerically lower (0.10 > 0.9).
// question: the "update information" reply, word for word: "exe", "res" or
//           "grg:TAG:SettingName" (TAG is three characters).
// files:    comma-separated ftp:// URLs the client downloads.
// No folder or no file means nothing is published.
class SiteUpdateManifest
{
public:
    explicit SiteUpdateManifest(const QString &folder);

    QString question() const;
    bool offersUpdateTo(const QString &clientVersion) const;
    // Empty when the client needs no update.
    QStringList filesFor(const QString &clientVersion) const;

private:
    QVersionNumber m_version;
    QString m_question;
    QStringList m_files;
};
