/*
 * Reads the temporary folder, the SoundVQ encoder's path and the chosen encoder from the user
 * settings into the shared context.
 */
#include "engine/EncoderSettings.h"

#include "core/AppContext.h"
#include "core/EncoderChoice.h"
#include "engine/TempFolder.h"

#include <QFileInfo>

void EncoderSettings::load(AppContext& context)
{
    UserSettings& settings = context.settings();
    context.tempFolder = TempFolder::chosenTempFolder(settings);
    context.svqPath = settings.value<Setting::SvqPath>();
    const QString svqDefault = context.paths().svqDefaultLocation();
    // An unset path takes the default location only when a file exists there. It is also stored in
    // the settings, so later loads find it set.
    if (context.svqPath.isEmpty() && QFileInfo(svqDefault).isFile()) {
        settings.set<Setting::SvqPath>(svqDefault);
        context.svqPath = svqDefault;
    }
    // Read last, after any default path has been written to the settings it is given.
    context.useEncoder = EncoderChoice::stored(settings, context.paths());
}
