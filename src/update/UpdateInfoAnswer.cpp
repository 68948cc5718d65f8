#include "update/UpdateInfoAnswer.h"

#include "platform/PathHelpers.h"
#include "platform/UserSettings.h"

#include <QUrl>

namespace {
// Values go into the query as they are: a "#" or "&" in them must not end it.
QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}
}

UpdateInfoAnswer::UpdateInfoAnswer(const UserSettings& settings, QString executablePath, QSize screenPixels)
    : settings_(settings), executablePath_(std::move(executablePath)), screenPixels_(screenPixels)
{
}

// Only fixed positions count: the question in characters 1 to 3, a tag in
// 5 to 7 and a setting name from 9 on. The terms promise that only the
// start count leaves the machine, so every other name is answered as a
// missing one: the server does not get to choose what goes back.
QString UpdateInfoAnswer::fragmentFor(const QString& reply) const
{
    const QStringView question = QStringView(reply).left(3);
    if (question == u"grg") {
        const QString name = reply.mid(8);
        const std::optional<QString> count = name == QLatin1String(SettingsTable::entry(Setting::StartCount).key)
            ? settings_.text<Setting::StartCount>()
            : std::nullopt;
        const QString value = count.value_or(QStringLiteral("notfound"));
        return QStringLiteral("grg_") + encoded(reply.mid(4, 3)) + QLatin1Char('=') + encoded(value);
    }
    if (question == u"res")
        return QStringLiteral("res_%1x%2").arg(screenPixels_.width()).arg(screenPixels_.height());
    if (question == u"exe")
        return QStringLiteral("exe_") + encoded(PathHelpers::stripExtension(PathHelpers::fileNameOf(executablePath_)));
    return QString();
}
