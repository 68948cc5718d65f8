#include "core/EncoderChoice.h"

#include "platform/Paths.h"
#include "platform/SettingsStore.h"

#include <QFileInfo>

quint8 EncoderChoice::known(double stored)
{
    if (stored == kSoundVq)
        return kSoundVq;
    return stored == kOwn ? kOwn : kNtt;
}

bool EncoderChoice::writesEveryTag(quint8 encoder)
{
    return encoder == kSoundVq || encoder == kOwn;
}

bool EncoderChoice::offersEveryBitrate(quint8 encoder)
{
    return encoder == kSoundVq || encoder == kOwn;
}

quint8 EncoderChoice::fallback(const Paths& paths)
{
    return QFileInfo(paths.nttEncoderPath()).isFile() ? kNtt : kOwn;
}

double EncoderChoice::stored(const SettingsStore& settings, const Paths& paths)
{
    return settings.getNumber(QStringLiteral("Settings"), QStringLiteral("UseEncoder"), fallback(paths));
}
