/*
 * Loads an embedded page from the ":/site/" resources and fills its {{name}} placeholders with
 * escaped text or with another embedded page; each setter returns the page so calls chain.
 */
#include "SitePage.h"

#include <QFile>

SitePage::SitePage(const QString &name)
{
    QFile file(QStringLiteral(":/site/%1.html").arg(name));
    if (file.open(QIODevice::ReadOnly))
        m_html = QString::fromUtf8(file.readAll());
    Q_ASSERT_X(!m_html.isEmpty(), "SitePage", qPrintable(name));
}

SitePage &SitePage::setText(const QString &placeholder, const QString &text)
{
    replace(placeholder, text.toHtmlEscaped());
    return *this;
}

SitePage &SitePage::setPart(const QString &placeholder, const QString &partName)
{
    // Trimmed so the part's surrounding whitespace, such as a final newline, does not land in the
    // host page.
    replace(placeholder, QString::fromUtf8(SitePage(partName).html()).trimmed());
    return *this;
}

QByteArray SitePage::html() const
{
    return m_html.toUtf8();
}

void SitePage::replace(const QString &placeholder, const QString &html)
{
    m_html.replace(QStringLiteral("{{%1}}").arg(placeholder), html);
}
