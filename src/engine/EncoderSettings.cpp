#include "engine/EncoderSettings.h"

#include "core/AppContext.h"
#include "core/EncoderChoice.h"
#include "engine/TempFolder.h"

#include <QFileInfo>

void EncoderSettings::load(AppContext& context)
{
    const QString settingsGroup = QStringLiteral("Settings");
    SettingsStore& settings = context.settings();
    context.tempFolder = TempFolder::GetTempFolder(settings);
    context.svqPath = settings.get(settingsGroup, QStringLiteral("svqbatchpath"));
    const QString svqDefault = context.paths().svqDefaultLocation();
    if (context.svqPath.isEmpty() && QFileInfo(svqDefault).isFile()) {
        settings.save(settingsGroup, QStringLiteral("svqbatchpath"), svqDefault);
        context.svqPath = svqDefault;
    }
    const double encoder = EncoderChoice::stored(settings, context.paths());
    context.useEncoder = encoder >= 0 && encoder <= 255 ? quint8(encoder) : 0;
}
