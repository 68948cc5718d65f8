/*
 * Gathers the encoder facts for the maker's pages into one JSON object. It checks the files on
 * disk afresh at every call.
 */
#include "web/PageFacts.h"

#include "core/AppContext.h"
#include "engine/OwnEncoder.h"

#include <QFileInfo>
#include <QJsonArray>

QJsonObject PageFacts::of(const AppContext& context)
{
    const Paths& paths = context.paths();
    const QString ntt = paths.nttEncoderPath();
    const bool nttFound = QFileInfo(ntt).isFile();
    // An empty path counts as not found without asking the file system.
    const bool svqFound = !context.svqPath.isEmpty() && QFileInfo(context.svqPath).isFile();
    const EncoderKind encoder = context.useEncoder;
    const QString ownProblem = encoder == EncoderKind::Own ? OwnEncoder::problem(paths) : QString();
    const bool ownReady = encoder == EncoderKind::Own && ownProblem.isEmpty();
    // encoderReady looks up the chosen kind by its integer value, so this order must match
    // EncoderKind's.
    const bool ready[] = {nttFound, svqFound, ownReady};
    return {
        {QStringLiteral("programFolder"), paths.programFolder()},
        {QStringLiteral("nttEncoder"), nttFound ? ntt : QString()},
        {QStringLiteral("nttEncoderPlaces"), QJsonArray::fromStringList(paths.nttEncoderPlaces())},
        {QStringLiteral("ownEncoder"), ownReady},
        {QStringLiteral("ownEncoderProblem"), ownProblem},
        {QStringLiteral("encoderReady"), ready[int(encoder)]},
    };
}
