#include "queue/Mp3Probe.h"

#include "platform/RegularFile.h"

#include <taglib/id3v2frame.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegheader.h>
#include <taglib/mpegproperties.h>
#include <taglib/tfilestream.h>
#include <taglib/xingheader.h>

#include <QFile>

#include <cmath>
#include <utility>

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

// The frame that carries the VBR header: in nearly every file the one right
// after the ID3v2 tag, which spares a search through the file; else the
// first frame that search finds.
TagLib::MPEG::Header carrierFrame(TagLib::MPEG::File& file, const TagLib::MPEG::Properties& properties)
{
    const long afterTag = file.hasID3v2Tag() ? long(file.ID3v2Tag()->header()->completeTagSize()) : 0;
    const TagLib::MPEG::Header atTagEnd(&file, afterTag, false);
    if (atTagEnd.isValid() && atTagEnd.version() == properties.version() && atTagEnd.layer() == properties.layer()
        && atTagEnd.sampleRate() == properties.sampleRate())
        return atTagEnd;
    const long first = file.firstFrameOffset();
    return TagLib::MPEG::Header(&file, first >= 0 ? first : 0, false);
}

// The bit rates (kbps) a frame of this version and layer can have.
std::pair<int, int> bitrateRange(const TagLib::MPEG::Properties& properties)
{
    if (properties.version() == TagLib::MPEG::Header::Version1) {
        if (properties.layer() == 1)
            return {32, 448};
        return {32, properties.layer() == 2 ? 384 : 320};
    }
    if (properties.layer() == 1)
        return {32, 256};
    return {8, 160};
}

// The audio's average rate and its length.
struct AudioExtent {
    double bitsPerSecond = 0;
    double seconds = 0;
};

AudioExtent extentOf(double audioBytes, double frames, const TagLib::MPEG::Properties& properties)
{
    const double seconds = frames * samplesPerFrame(properties) / properties.sampleRate();
    return {seconds > 0 ? audioBytes * 8.0 / seconds : 0.0, seconds};
}

bool sameStream(const TagLib::MPEG::Header& frame, const TagLib::MPEG::Properties& properties)
{
    return frame.isValid() && frame.frameLength() > 0 && frame.version() == properties.version()
        && frame.layer() == properties.layer() && frame.sampleRate() == properties.sampleRate();
}

// Every frame header from the first frame to the last, stepping over junk
// between frames: the first frame's rate says nothing about the others in
// a VBR stream without a VBR header. A carrier of such a header holds no
// audio and is left out.
AudioExtent scanFrames(TagLib::MPEG::File& file, const TagLib::MPEG::Properties& properties, bool skipCarrier)
{
    const long last = file.lastFrameOffset();
    double frames = 0;
    double bytes = 0;
    bool carrier = skipCarrier;
    for (long offset = file.firstFrameOffset(); offset >= 0 && offset <= last;) {
        const TagLib::MPEG::Header frame(&file, offset, false);
        if (!sameStream(frame, properties)) {
            offset = file.nextFrameOffset(offset + 1);
            continue;
        }
        if (!carrier) {
            frames += 1;
            bytes += frame.frameLength();
        }
        carrier = false;
        offset += frame.frameLength();
    }
    return extentOf(bytes, frames, properties);
}

// The average over the audio frames when a VBR (Xing, Info or VBRI) header
// counts them, else from a scan of every frame. The header's byte count
// includes the frame that carries it, which holds no audio and is not
// counted among the frames, so its bytes come off; otherwise a one-second
// CBR 128 file would read 131. Counts that give an average no frame could
// have are not believed: the frames are scanned then.
AudioExtent audioExtent(TagLib::MPEG::File& file, const TagLib::MPEG::Properties& properties)
{
    const TagLib::MPEG::XingHeader* xing = properties.xingHeader();
    if (!xing || xing->totalFrames() == 0 || xing->totalSize() == 0)
        return scanFrames(file, properties, bool(xing));
    const TagLib::MPEG::Header carrier = carrierFrame(file, properties);
    const double audioBytes = double(xing->totalSize()) - (carrier.isValid() ? carrier.frameLength() : 0);
    const AudioExtent counted = extentOf(audioBytes, xing->totalFrames(), properties);
    const auto [lowest, highest] = bitrateRange(properties);
    const double kbps = std::nearbyint(counted.bitsPerSecond / 1000.0);
    if (audioBytes > 0 && kbps >= lowest && kbps <= highest)
        return counted;
    return scanFrames(file, properties, true);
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
    const int fd = RegularFile::openDescriptor(path);
    return fd < 0 ? Mp3Probe() : read(fd);
}

Mp3Probe Mp3Probe::read(int fd)
{
    Mp3Probe probe;
    // Read-only, so probing never counts as writing the user's file. The
    // stream closes the descriptor.
    TagLib::FileStream stream(fd, true);
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), true, TagLib::AudioProperties::Fast);
    // The properties find the first frame or leave the sample rate at 0.
    const TagLib::MPEG::Properties* properties = file.audioProperties();
    probe.hasAudio = properties && properties->sampleRate() > 0;
    if (probe.hasAudio) {
        const AudioExtent extent = audioExtent(file, *properties);
        probe.bitrateKbps = int(std::nearbyint(extent.bitsPerSecond / 1000.0));
        probe.durationMs = int(std::lround(extent.seconds * 1000.0));
    }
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
