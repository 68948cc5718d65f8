/*
 * Builds MP3 test files: WAV input from TestWav, encoding by running the lame command, ID3v2 tags
 * written through TagLib, and a reader for the tag size stored in a file's header. encode goes
 * through wav and encodeWav. The tag writers open the file and save it in place, so the MP3 must
 * already exist.
 */
#include "Mp3Fixture.h"

#include "TestWav.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <cmath>
#include <numbers>

namespace Mp3Fixture {

QByteArray frames(qsizetype bytes)
{
    QByteArray frame = QByteArray::fromHex("fffb9000");
    frame.append(QByteArray(417 - frame.size(), '\0'));
    QByteArray all;
    // One frame is the 4-byte header followed by zeros up to 417 bytes; whole copies are appended
    // until the size is reached, and then the last copy is cut.
    while (all.size() < bytes)
        all += frame;
    all.truncate(bytes);
    return all;
}

namespace {
constexpr int kSampleRate = 44100;

TagLib::String toTagLib(const QString& text)
{
    return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8);
}
}

QByteArray wav(double seconds, bool silent)
{
    return TestWav::pcm16(1, kSampleRate, TestWav::tone(1, kSampleRate, seconds, silent ? 0.0 : 0.4));
}

bool encode(const QString& mp3, double seconds, const QStringList& lameArgs)
{
    return encodeWav(mp3, wav(seconds), lameArgs);
}

bool encodeWav(const QString& mp3, const QByteArray& wavBytes, const QStringList& lameArgs)
{
    // lame reads a temporary WAV beside the target file, which is removed once lame has run,
    // whatever the result.
    const QString source = mp3 + QStringLiteral(".source.wav");
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly) || file.write(wavBytes) < 0)
        return false;
    file.close();
    QProcess lame;
    lame.start(QStringLiteral("lame"), QStringList{QStringLiteral("--quiet")} + lameArgs + QStringList{source, mp3});
    // Success needs lame to finish within 60 seconds with exit code 0 and to leave a non-empty
    // file.
    const bool done = lame.waitForFinished(60000) && lame.exitStatus() == QProcess::NormalExit && lame.exitCode() == 0;
    QFile::remove(source);
    return done && QFileInfo(mp3).size() > 0;
}

bool writeTags(const QString& mp3, const QString& title, const QString& artist, const QString& comment,
    unsigned year)
{
    TagLib::MPEG::File file(QFile::encodeName(mp3).constData());
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
    tag->setTitle(toTagLib(title));
    tag->setArtist(toTagLib(artist));
    tag->setComment(toTagLib(comment));
    tag->setYear(year);
    // Only the ID3v2 tag is saved, and no other tag in the file is stripped.
    return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone);
}

bool writeCopyright(const QString& mp3, const QString& text)
{
    TagLib::MPEG::File file(QFile::encodeName(mp3).constData());
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
    // Existing TCOP frames are removed first so that only the new one remains; the tag takes
    // ownership of the added frame.
    tag->removeFrames("TCOP");
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame("TCOP", TagLib::String::UTF8);
    frame->setText(toTagLib(text));
    tag->addFrame(frame);
    return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone);
}

qint64 id3v2Size(const QString& mp3)
{
    QFile file(mp3);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = file.read(10);
    if (header.size() < 10 || !header.startsWith("ID3"))
        return 0;
    qint64 size = 0;
    for (int i = 6; i < 10; ++i)
        size = (size << 7) | (quint8(header[i]) & 0x7f);
    return 10 + size;
}

}
