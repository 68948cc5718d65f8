#include "TestFiles.h"
#include "TestWav.h"
#include "OldHeaderStrip.h"
#include "engine/LegacyHeaderRecord.h"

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

// An earlier version stripped a WAV's header in place; a user may upgrade
// after it crashed. The first start gives the WAV back byte for byte, once.
class LegacyHeaderTest : public QObject {
    Q_OBJECT
private slots:
    void recoveryAfterACrash_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("extraChunk");
        QTest::newRow("plain name") << "song.wav" << false;
        QTest::newRow("upper-case extension") << "Song.WAV" << false;
        QTest::newRow("line break in the name, header with an extra chunk") << "two\nlines.wav" << true;
    }

    void recoveryAfterACrash()
    {
        QFETCH(QString, name);
        QFETCH(bool, extraChunk);
        QTemporaryDir folder;
        QTemporaryDir records;
        const QByteArray bytes = wavBytes(2, 32000, 5000, extraChunk);
        const QString wav = write(folder.filePath(name), bytes);
        QVERIFY(setModificationTime(wav, kOldTime));
        QVERIFY(!OldHeaderStrip::leave(records.path(), wav).isEmpty());

        LegacyHeaderRecord next(records.path());
        const LegacyHeaderRecord::Outcome outcome = next.recover();
        QCOMPARE(outcome.restored, wav);
        QVERIFY(outcome.lost.isEmpty());
        QCOMPARE(readAll(wav), bytes);
        QCOMPARE(modificationTime(wav), kOldTimeValue);
        QCOMPARE(filesIn(folder.path()), QStringList{name});
        QVERIFY(!QFileInfo::exists(next.recordPath()));
        QCOMPARE(next.recover().restored, QString());
    }

    // Whatever stands at the WAV's name now is never overwritten: the WAV
    // comes back beside it.
    void recoveryNeverOverwrites()
    {
        QTemporaryDir folder;
        QTemporaryDir records;
        const QByteArray bytes = wavBytes(2, 44100, 100);
        const QString wav = write(folder.filePath("song.wav"), bytes);
        QVERIFY(!OldHeaderStrip::leave(records.path(), wav).isEmpty());
        write(wav, "a new file");

        const QString beside = folder.filePath("song (restored).wav");
        QCOMPARE(LegacyHeaderRecord(records.path()).recover().restored, beside);
        QCOMPARE(readAll(wav), QByteArray("a new file"));
        QCOMPARE(readAll(beside), bytes);
        QCOMPARE(filesIn(folder.path()), (QStringList{"song (restored).wav", "song.wav"}));
    }

    // A record that cannot be replayed (its ".raw" is gone: the user moved
    // the folder) is said once, naming the WAV, and then dropped.
    void recordThatCannotBeReplayedIsSaidOnce()
    {
        QTemporaryDir folder;
        QTemporaryDir records;
        const QString wav = write(folder.filePath("song.wav"), wavBytes(2, 44100, 100));
        QVERIFY(QFile::remove(OldHeaderStrip::leave(records.path(), wav)));
        LegacyHeaderRecord next(records.path());
        QCOMPARE(next.recover().lost, wav);
        QVERIFY(!QFileInfo::exists(next.recordPath()));
        QCOMPARE(next.recover().lost, QString());
        QCOMPARE(filesIn(folder.path()), QStringList());
    }
};

QTEST_MAIN(LegacyHeaderTest)
#include "tst_wav_header.moc"
