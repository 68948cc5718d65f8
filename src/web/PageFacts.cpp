#include "web/PageFacts.h"

#include "core/AppContext.h"

#include <QFileInfo>
#include <QJsonArray>

QJsonObject PageFacts::of(const AppContext& context)
{
    const Paths& paths = context.paths();
    const QString ntt = paths.nttEncoderPath();
    const bool nttFound = QFileInfo(ntt).isFile();
    const bool svqFound = !context.svqPath.isEmpty() && QFileInfo(context.svqPath).isFile();
    return {
        {QStringLiteral("programFolder"), paths.programFolder()},
        {QStringLiteral("nttEncoder"), nttFound ? ntt : QString()},
        {QStringLiteral("nttEncoderPlaces"), QJsonArray::fromStringList(paths.nttEncoderPlaces())},
        {QStringLiteral("encoderReady"), context.useEncoder == 1 ? svqFound : nttFound},
    };
}
