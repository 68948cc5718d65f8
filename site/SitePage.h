#pragma once

#include <QByteArray>
#include <QString>

// One embedded HTML page with {{name}} placeholders filled in.
class SitePage
{
public:
    // name is relative to the embedded pages, without ".html", e.g. "parts/up-to-date".
    explicit SitePage(const QString &name);

    // Visitor-supplied text, so it is always HTML-escaped.
    SitePage &setText(const QString &placeholder, const QString &text);
    // Another embedded page, inserted as HTML.
    SitePage &setPart(const QString &placeholder, const QString &partName);

    QByteArray html() const;

private:
    void replace(const QString &placeholder, const QString &html);

    QString m_html;
};
