#include "queue/Mp3Probe.h"

#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegproperties.h>
#include <taglib/xingheader.h>

#include <QFile>

#include <cmath>

namespace {
QString toQString(const TagLib::String& text)
{
    return QString::fromStdWString(text.toWString());
}

int samplesPerFrame(const TagLib::MPEG::Properties& properties)
{
    if (properties.layer() == 1)
        return 384;
    if (properties.layer() == 3 && properties.version() != TagLib::MPEG::Header::Version1)
        return 576;
    return 1152;
}

// Bits per second: exact from the VBR header when there is one, else the
// frame header's rate.
double bitsPerSecond(const TagLib::MPEG::Properties& properties)
{
    const TagLib::MPEG::XingHeader* xing = properties.xingHeader();
    if (xing && xing->totalFrames() > 0 && xing->totalSize() > 0 && properties.sampleRate() > 0) {
        const double seconds = double(xing->totalFrames()) * samplesPerFrame(properties) / properties.sampleRate();
        return xing->totalSize() * 8.0 / seconds;
    }
    return properties.bitrate() * 1000.0;
}

QString copyrightText(TagLib::MPEG::File& file)
{
    TagLib::ID3v2::Tag* tag = file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr;
    if (!tag)
        return QString();
    const TagLib::ID3v2::FrameList frames = tag->frameListMap()["TCOP"];
    return frames.isEmpty() ? QString() : toQString(frames.front()->toString());
}
}

Mp3Probe Mp3Probe::read(const QString& path)
{
    Mp3Probe probe;
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), true, TagLib::AudioProperties::Fast);
    if (const TagLib::MPEG::Properties* properties = file.audioProperties())
        probe.bitrateKbps = int(std::nearbyint(bitsPerSecond(*properties) / 1000.0));
    if (const TagLib::Tag* tag = file.tag()) {
        probe.title = toQString(tag->title());
        probe.artist = toQString(tag->artist());
        probe.comment = toQString(tag->comment());
        probe.copyright = joinCopyright(copyrightText(file), static_cast<qint16>(tag->year()));
    }
    return probe;
}

QString Mp3Probe::joinCopyright(const QString& text, qint16 number)
{
    const QString separator = (!text.isEmpty() || number > 0) ? QStringLiteral(" - ") : QString();
    const QString joined = text + separator + QString::number(number);
    return joined == QStringLiteral("0") ? QString() : joined;
}
