#include "TestFiles.h"
#include "TestWav.h"
#include "engine/WavHeaderStrip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

namespace {
void putLE(QByteArray& bytes, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

// A PCM WAV whose bytes all differ from zero after the header, optionally
// with a LIST chunk between "fmt " and "data".
QByteArray wavBytes(int channels, int rate, int dataBytes, bool extraChunk = false)
{
    QByteArray list;
    if (extraChunk) {
        QByteArray info = "INFOISFT";
        putLE(info, 14, 4);
        info += QByteArray("Tolvane tests") + '\0';
        list = "LIST";
        putLE(list, quint32(info.size()), 4);
        list += info;
    }
    QByteArray samples;
    for (int i = 0; i < dataBytes; ++i)
        samples.append(char(1 + (i * 7 + rate) % 251));
    return TestWav::pcm16(channels, rate, samples, list);
}

QString write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// An old modification time with nanoseconds, as a copied or downloaded file has.
constexpr timespec kOldTime{1000000000, 123456789};

bool setModificationTime(const QString& path, const timespec& time)
{
    const timespec times[2] = {{0, UTIME_OMIT}, time};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

std::pair<qint64, qint64> modificationTime(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {-1, -1};
    return {qint64(status.st_mtim.tv_sec), qint64(status.st_mtim.tv_nsec)};
}

const std::pair<qint64, qint64> kOldTimeValue{kOldTime.tv_sec, kOldTime.tv_nsec};

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::System, QDir::Name | QDir::IgnoreCase);
}
}

class WavHeaderTest : public QObject {
    Q_OBJECT
private slots:
    void stripAndRestore_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("rawName");

        QTest::newRow("canonical") << "song.wav" << wavBytes(2, 44100, 4000) << "song.raw";
        QTest::newRow("header with an extra chunk") << "song.wav" << wavBytes(2, 44100, 4000, true) << "song.raw";
        QTest::newRow("upper-case extension") << "Song.WAV" << wavBytes(1, 22050, 100) << "Song.raw";
        QTest::newRow("dots and blanks") << "a.b c.wav" << wavBytes(1, 8000, 10) << "a.b c.raw";
        QTest::newRow("name without '.wav'") << "take2wav" << wavBytes(2, 48000, 400) << "take2wav.raw";
        QTest::newRow("exactly a header") << "empty.wav" << wavBytes(2, 44100, 0) << "empty.raw";
    }

    void stripAndRestore()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, rawName);
        QTemporaryDir folder;
        QTemporaryDir records;
        const QString wav = write(folder.filePath(name), bytes);
        QVERIFY(setModificationTime(wav, kOldTime));
        WavHeaderStrip strip(records.path());

        const QString raw = strip.StripWavHeader(wav);
        QCOMPARE(raw, folder.filePath(rawName));
        QCOMPARE(filesIn(folder.path()), QStringList{rawName});
        const QByteArray stripped = readAll(raw);
        QCOMPARE(stripped.size(), bytes.size());
        QCOMPARE(stripped.left(44), QByteArray(44, '\0'));
        QCOMPARE(stripped.mid(44), bytes.mid(44));
        QCOMPARE(strip.StrippedWavPath(), wav);
        QVERIFY(QFileInfo::exists(strip.recordPath()));

        QCOMPARE(strip.RestoreWavHeader(raw), wav);
        QCOMPARE(filesIn(folder.path()), QStringList{name});
        QCOMPARE(readAll(wav), bytes);
        QCOMPARE(modificationTime(wav), kOldTimeValue);
        QVERIFY(!QFileInfo::exists(strip.recordPath()));
    }

    void refusedStripLeavesEverything_data()
    {
        QTest::addColumn<QByteArray>("wav");
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<bool>("recordFolderExists");

        QTest::newRow(".raw of the same name exists") << wavBytes(2, 44100, 100) << QByteArray("someone else's") << true;
        QTest::newRow("shorter than a header") << wavBytes(2, 44100, 0).left(43) << QByteArray() << true;
        QTest::newRow("empty file") << QByteArray() << QByteArray() << true;
        QTest::newRow("no place for the header record") << wavBytes(2, 44100, 100) << QByteArray() << false;
    }

    void refusedStripLeavesEverything()
    {
        QFETCH(QByteArray, wav);
        QFETCH(QByteArray, raw);
        QFETCH(bool, recordFolderExists);
        QTemporaryDir folder;
        QTemporaryDir records;
        const QString wavPath = write(folder.filePath("song.wav"), wav);
        if (!raw.isEmpty())
            write(folder.filePath("song.raw"), raw);
        const QStringList before = filesIn(folder.path());
        WavHeaderStrip strip(recordFolderExists ? records.path() : records.filePath("missing"));

        QCOMPARE(strip.StripWavHeader(wavPath), QString());
        QCOMPARE(filesIn(folder.path()), before);
        QCOMPARE(readAll(wavPath), wav);
        if (!raw.isEmpty())
            QCOMPARE(readAll(folder.filePath("song.raw")), raw);
        QCOMPARE(strip.StrippedWavPath(), QString());
        QVERIFY(!QFileInfo::exists(strip.recordPath()));
        QCOMPARE(strip.RestoreWavHeader(QString()), QString());
        QCOMPARE(strip.recoverPending(), QString());
    }

    void missingFileIsRefused()
    {
        QTemporaryDir folder;
        WavHeaderStrip strip(folder.path());
        QCOMPARE(strip.StripWavHeader(folder.filePath("gone.wav")), QString());
        QCOMPARE(filesIn(folder.path()), QStringList());
    }

    // A file that can be renamed but not written: the rename is taken back.
    // The WAV is a link to a kernel file that refuses writes even to root.
    void failureAfterTheRenameIsUndone()
    {
        if (readAll("/proc/version").size() < WavHeaderStrip::kHeaderBytes)
            QSKIP("needs a readable /proc/version of at least 44 bytes");
        QTemporaryDir folder;
        QTemporaryDir records;
        const QString wav = folder.filePath("linked.wav");
        QVERIFY(QFile::link("/proc/version", wav));
        WavHeaderStrip strip(records.path());

        QCOMPARE(strip.StripWavHeader(wav), QString());
        QCOMPARE(filesIn(folder.path()), QStringList{"linked.wav"});
        QCOMPARE(QFileInfo(wav).symLinkTarget(), QString("/proc/version"));
        QCOMPARE(strip.StrippedWavPath(), QString());
        QVERIFY(!QFileInfo::exists(strip.recordPath()));
        QCOMPARE(strip.recoverPending(), QString());
    }

    void twoFilesInARowEachGetTheirOwnHeader()
    {
        QTemporaryDir folder;
        QTemporaryDir records;
        const QByteArray firstBytes = wavBytes(2, 44100, 300);
        const QByteArray secondBytes = wavBytes(1, 11025, 200, true);
        const QString first = write(folder.filePath("first.wav"), firstBytes);
        const QString second = write(folder.filePath("second.wav"), secondBytes);
        WavHeaderStrip strip(records.path());

        QCOMPARE(strip.RestoreWavHeader(strip.StripWavHeader(first)), first);
        QCOMPARE(strip.RestoreWavHeader(strip.StripWavHeader(second)), second);
        QCOMPARE(readAll(first), firstBytes);
        QCOMPARE(readAll(second), secondBytes);
        QCOMPARE(strip.StrippedWavPath(), second);
        QCOMPARE(filesIn(folder.path()), (QStringList{"first.wav", "second.wav"}));
    }

    void recoveryAfterACrash_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain name") << "song.wav";
        QTest::newRow("upper-case extension") << "Song.WAV";
        QTest::newRow("line break in the name") << "two\nlines.wav";
    }

    // A strip whose program ended before the restore: the next start finds
    // the record and gives the WAV back byte for byte, once.
    void recoveryAfterACrash()
    {
        QFETCH(QString, name);
        QTemporaryDir folder;
        QTemporaryDir records;
        const QByteArray previous = wavBytes(1, 8000, 50);
        const QByteArray bytes = wavBytes(2, 32000, 5000, true);
        const QString earlier = write(folder.filePath("earlier.wav"), previous);
        const QString wav = write(folder.filePath(name), bytes);
        QVERIFY(setModificationTime(wav, kOldTime));
        auto crashed = std::make_unique<WavHeaderStrip>(records.path());
        QCOMPARE(crashed->RestoreWavHeader(crashed->StripWavHeader(earlier)), earlier);
        QVERIFY(!crashed->StripWavHeader(wav).isEmpty());
        crashed.reset();

        WavHeaderStrip next(records.path());
        QCOMPARE(next.recoverPending(), wav);
        QCOMPARE(readAll(wav), bytes);
        QCOMPARE(modificationTime(wav), kOldTimeValue);
        QCOMPARE(readAll(earlier), previous);
        QCOMPARE(filesIn(folder.path()), (QStringList{"earlier.wav", name}));
        QVERIFY(!QFileInfo::exists(next.recordPath()));
        QCOMPARE(next.recoverPending(), QString());
    }

    // Whatever stands at the WAV's name now is never overwritten: the WAV
    // comes back beside it, and the next strip is free to go.
    void recoveryNeverOverwrites()
    {
        QTemporaryDir folder;
        QTemporaryDir records;
        const QByteArray bytes = wavBytes(2, 44100, 100);
        const QString wav = write(folder.filePath("song.wav"), bytes);
        QString raw;
        {
            WavHeaderStrip crashed(records.path());
            raw = crashed.StripWavHeader(wav);
        }
        write(wav, "a new file");

        WavHeaderStrip next(records.path());
        const QString beside = folder.filePath("song (restored).wav");
        QCOMPARE(next.recoverPending(), beside);
        QCOMPARE(readAll(wav), QByteArray("a new file"));
        QCOMPARE(readAll(beside), bytes);
        QCOMPARE(filesIn(folder.path()), (QStringList{"song (restored).wav", "song.wav"}));
        QVERIFY(!QFileInfo::exists(next.recordPath()));
        QCOMPARE(next.RestoreWavHeader(next.StripWavHeader(beside)), beside);
    }

    void recordOfAVanishedFileIsDropped()
    {
        QTemporaryDir folder;
        QTemporaryDir records;
        const QString wav = write(folder.filePath("song.wav"), wavBytes(2, 44100, 100));
        {
            WavHeaderStrip crashed(records.path());
            QFile::remove(crashed.StripWavHeader(wav));
        }
        WavHeaderStrip next(records.path());
        QCOMPARE(next.recoverPending(), QString());
        QVERIFY(!QFileInfo::exists(next.recordPath()));
        QCOMPARE(filesIn(folder.path()), QStringList());
    }
};

QTEST_MAIN(WavHeaderTest)
#include "tst_wav_header.moc"
