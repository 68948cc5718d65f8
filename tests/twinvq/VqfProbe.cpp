/*
 * Runs FFmpeg's command-line tools on a file and parses what they print. ffprobe's JSON output
 * gives the stream and container header. ffmpeg's raw 16-bit output is used only to count decoded
 * frames, and its error lines become complaints. Both go through one helper that runs a program
 * with a two-minute limit and returns its standard output.
 */
#include "VqfProbe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

std::optional<QByteArray> run(const QString& program, const QStringList& arguments, QByteArray* errors = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    // A timeout or abnormal exit kills the process and yields nothing; a normal exit with a
    // non-zero code still returns its output.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    // Standard error is read only when the caller passes somewhere to put it.
    if (errors)
        *errors = process.readAllStandardError();
    return process.readAllStandardOutput();
}

}

std::optional<VqfProbe> VqfProbe::read(const QString& path)
{
    const auto json = run(QStringLiteral("ffprobe"),
        {"-v", "error", "-show_streams", "-show_format", "-of", "json", path});
    if (!json)
        return std::nullopt;
    const QJsonObject root = QJsonDocument::fromJson(*json).object();
    const QJsonArray streams = root.value("streams").toArray();
    // Only files with exactly one stream are accepted, and the JSON of that single stream is then
    // read.
    if (streams.size() != 1)
        return std::nullopt;
    const QJsonObject stream = streams.first().toObject();
    const QJsonObject format = root.value("format").toObject();
    VqfProbe probe;
    probe.format = format.value("format_name").toString();
    probe.codec = stream.value("codec_name").toString();
    // channels comes as a JSON number, while sample rate, bit rate and duration are read as
    // strings and parsed from text, so a missing field gives 0.
    probe.channels = stream.value("channels").toInt();
    probe.sampleRate = stream.value("sample_rate").toString().toInt();
    probe.bitRate = stream.value("bit_rate").toString().toLongLong();
    probe.seconds = stream.value("duration").toString().toDouble();
    const QJsonObject tags = format.value("tags").toObject();
    // Every container tag is copied as a string, keyed by the tag name ffprobe prints.
    for (auto tag = tags.begin(); tag != tags.end(); ++tag)
        probe.tags.insert(tag.key(), tag.value().toString());
    return probe;
}

std::optional<VqfProbe::Decoded> VqfProbe::decode(const QString& path, int channels)
{
    QByteArray errors;
    const auto pcm = run(QStringLiteral("ffmpeg"),
        {"-nostdin", "-v", "error", "-i", path, "-f", "s16le", "-ac", QString::number(channels), "-"}, &errors);
    if (!pcm)
        return std::nullopt;
    Decoded decoded;
    // A frame is two bytes per channel, so 8820 bytes of stereo output are 2205 frames; a trailing
    // partial frame is dropped by the integer division.
    decoded.frames = pcm->size() / (2 * channels);
    for (const QString& line : QString::fromUtf8(errors).split('\n', Qt::SkipEmptyParts)) {
        // The end-of-stream line is dropped and every other non-empty stderr line counts as a
        // complaint.
        if (!line.endsWith(QStringLiteral("Input/output error")))
            decoded.complaints += line;
    }
    return decoded;
}
