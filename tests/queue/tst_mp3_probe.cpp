#include "Mp3Fixture.h"
#include "QueueWindow.h"
#include "TestEnvironment.h"
#include "TestWav.h"

#include "queue/FileQueue.h"
#include "queue/Mp3Probe.h"
#include "queue/QueueList.h"
#include "shell/MainWindow.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {
using Field = QueueRow::Field;

// The first bytes of a file, or all of it for -1.
QByteArray readPrefix(const QString& path, qint64 bytes)
{
    QFile file(path);
    // An unopenable file yields an empty array, which callers see only as missing bytes, not as an
    // error.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return bytes < 0 ? file.readAll() : file.read(bytes);
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Succeeds only when the file opens for writing and every byte lands; WriteOnly truncates any
    // existing file of that name.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The MP3 with the frame and byte counts of its Xing or Info header
// replaced; empty when it has no header with both counts.
QByteArray withXingCounts(QByteArray mp3, quint32 frames, quint32 bytes)
{
    // Xing is searched first, and Info only when no Xing tag is present.
    qsizetype at = mp3.indexOf("Xing");
    if (at < 0)
        at = mp3.indexOf("Info");
    // A big-endian flags word follows the tag, and the low two bits of its last byte (at +7) mark
    // frame and byte counts as present. Only with both set do the counts sit at +8 and +12, the
    // offsets overwritten below.
    if (at < 0 || (quint8(mp3[at + 7]) & 3) != 3)
        return QByteArray();
    // The counts are written big-endian into the copy taken by value, so the caller's array stays
    // as it was.
    qToBigEndian(frames, mp3.data() + at + 8);
    qToBigEndian(bytes, mp3.data() + at + 12);
    return mp3;
}
}

class Mp3ProbeTest : public QObject {
    Q_OBJECT
private:
    // Kept for the whole test object so every slot reads the same fixtures; the files go when the
    // object is destroyed.
    QTemporaryDir fixtures_;

    QString fixture(const QString& name) const { return fixtures_.filePath(name); }

private slots:
    void initTestCase()
    {
        // Pins the default locale so number text in the rows is formatted the same on every
        // machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QStringList tags{"--tt", "Title", "--ta", "Artist", "--tc", "Comment", "--ty", "1999"};
        QVERIFY(Mp3Fixture::encode(fixture("cbr128.mp3"), 1.0, QStringList{"-b", "128", "--cbr", "--add-id3v2"} + tags));
        QVERIFY(Mp3Fixture::writeCopyright(fixture("cbr128.mp3"), "Label"));
        QVERIFY(Mp3Fixture::encode(fixture("short128.mp3"), 0.1, {"-b", "128", "--cbr"}));
        QVERIFY(Mp3Fixture::encode(fixture("untagged160.mp3"), 1.0, {"-b", "160", "--cbr"}));
        QVERIFY(Mp3Fixture::encode(fixture("vbr.mp3"), 1.0, {"-V", "4"}));
        // Both quiet-start files encode the same PCM, 0.5 s quiet then 3.0 s noisy, and differ
        // only in whether lame writes its VBR header.
        const QByteArray quietStart = TestWav::pcm16(2, 44100, TestWav::quietThenNoisy(2, 44100, 0.5, 3.0));
        QVERIFY(Mp3Fixture::encodeWav(fixture("quietstart.mp3"), quietStart, {"-V", "2"}));
        QVERIFY(Mp3Fixture::encodeWav(fixture("quietstartbare.mp3"), quietStart, {"-V", "2", "-t"}));
        QVERIFY(Mp3Fixture::encode(fixture("mpeg2.mp3"), 1.0, {"--resample", "22.05", "-b", "32", "--cbr"}));
        QVERIFY(Mp3Fixture::encode(fixture("mpeg25.mp3"), 1.0, {"--resample", "8", "-b", "8", "--cbr"}));
        QVERIFY(Mp3Fixture::encode(fixture("v1only.mp3"), 1.0,
            {"-b", "96", "--id3v1-only", "--tt", "Old", "--ta", "Band", "--tc", "note", "--ty", "1987"}));
        QVERIFY(Mp3Fixture::encode(fixture("labelonly.mp3"), 1.0, {"-b", "64", "--cbr"}));
        QVERIFY(Mp3Fixture::writeCopyright(fixture("labelonly.mp3"), "Label"));
        QVERIFY(Mp3Fixture::encode(fixture("unicode.mp3"), 1.0, {"-b", "128", "--cbr"}));
        QVERIFY(Mp3Fixture::writeTags(fixture("unicode.mp3"), "Ünïcödé ☃", "Björk", "Ça va", 2001));

        // The ID3v2 size marks where audio starts in cbr128.mp3; it must exceed the 10-byte tag
        // header, or the slices below would hold no tag body.
        const qint64 tagSize = Mp3Fixture::id3v2Size(fixture("cbr128.mp3"));
        QVERIFY(tagSize > 10);
        QVERIFY(writeBytes(fixture("tagonly.mp3"), readPrefix(fixture("cbr128.mp3"), tagSize)));
        QVERIFY(writeBytes(fixture("cutintag.mp3"), readPrefix(fixture("cbr128.mp3"), 30)));
        // The whole tag plus 1000 bytes of audio, so the stream stops part-way through its frames.
        QVERIFY(writeBytes(fixture("cutinaudio.mp3"), readPrefix(fixture("cbr128.mp3"), tagSize + 1000)));
        // The tag of cbr128.mp3, 100 zero bytes, then all of vbr.mp3: the row must take its tags
        // from the first file and its 38 kbps rate from the second.
        QVERIFY(writeBytes(fixture("gapbeforeaudio.mp3"),
            readPrefix(fixture("cbr128.mp3"), tagSize) + QByteArray(100, '\0') + readPrefix(fixture("vbr.mp3"), -1)));
        QVERIFY(writeBytes(fixture("text.mp3"), QByteArray(5000, 'x')));
        QVERIFY(writeBytes(fixture("wave.mp3"), Mp3Fixture::wav(0.5, true)));
        // Only a four-byte header followed by zeros, with no real frame after it.
        QVERIFY(writeBytes(fixture("frameheader.mp3"), QByteArray::fromHex("fffb9064") + QByteArray(100, '\0')));
        const QByteArray vbr = readPrefix(fixture("vbr.mp3"), -1);
        const QByteArray cbr = readPrefix(fixture("untagged160.mp3"), -1);
        // Each patched copy keeps its real audio but carries counts the probe must reject. For
        // example, one frame claiming nearly 4 GB of bytes would imply an absurd rate.
        QVERIFY(writeBytes(fixture("xinghugesize.mp3"), withXingCounts(vbr, 1, 0xFFFFFFF0u)));
        QVERIFY(writeBytes(fixture("xinghugecount.mp3"), withXingCounts(vbr, 0x7FFFFFFFu, 5413)));
        // 100 bytes is less than the 417-byte frame that itself holds the VBR header.
        QVERIFY(writeBytes(fixture("xingbelowitsframe.mp3"), withXingCounts(vbr, 40, 100)));
        // The same check on the Info header of a CBR file: 38 frames claiming 0x10000000 bytes.
        QVERIFY(writeBytes(fixture("infohugesize.mp3"), withXingCounts(cbr, 38, 0x10000000u)));
    }

    void valuesOfTheProbedFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint8>("encoder");
        QTest::addColumn<QStringList>("values"); // bit rate, title, artist, copyright, comment

        // The encoder number only changes which columns the window shows, so values read through
        // Field are expected to match under encoders 1 and 0.
        QTest::newRow("CBR 128, SoundVQ") << "cbr128.mp3" << quint8(1)
                                          << QStringList{"128", "Title", "Artist", "Label - 1999", "Comment"};
        QTest::newRow("CBR 128, NTT") << "cbr128.mp3" << quint8(0)
                                      << QStringList{"128", "Title", "Artist", "Label - 1999", "Comment"};
        QTest::newRow("a tenth of a second") << "short128.mp3" << quint8(1) << QStringList{"128", "", "", "", ""};
        QTest::newRow("untagged 160") << "untagged160.mp3" << quint8(1) << QStringList{"160", "", "", "", ""};
        // lame writes its VBR header into a 417-byte frame at 128 kbps: the
        // 40 audio frames hold the other 4996 of 5413 bytes, 38.25 kbps.
        QTest::newRow("VBR") << "vbr.mp3" << quint8(1) << QStringList{"38", "", "", "", ""};
        QTest::newRow("VBR after a gap") << "gapbeforeaudio.mp3" << quint8(1)
                                         << QStringList{"38", "Title", "Artist", "Label - 1999", "Comment"};
        QTest::newRow("MPEG-2 32") << "mpeg2.mp3" << quint8(1) << QStringList{"32", "", "", "", ""};
        QTest::newRow("MPEG-2.5 8") << "mpeg25.mp3" << quint8(1) << QStringList{"8", "", "", "", ""};
        QTest::newRow("ID3v1 only") << "v1only.mp3" << quint8(1)
                                    << QStringList{"96", "Old", "Band", " - 1987", "note"};
        QTest::newRow("copyright without year") << "labelonly.mp3" << quint8(1)
                                                << QStringList{"64", "", "", "Label - 0", ""};
        QTest::newRow("non-ASCII tags") << "unicode.mp3" << quint8(1)
                                        << QStringList{"128", "Ünïcödé ☃", "Björk", " - 2001", "Ça va"};
        // Counts that no stream could have: the frames are counted instead.
        QTest::newRow("Xing byte count far too large") << "xinghugesize.mp3" << quint8(1)
                                                       << QStringList{"38", "", "", "", ""};
        QTest::newRow("Xing frame count far too large") << "xinghugecount.mp3" << quint8(1)
                                                        << QStringList{"38", "", "", "", ""};
        QTest::newRow("Xing byte count below its own frame") << "xingbelowitsframe.mp3" << quint8(1)
                                                             << QStringList{"38", "", "", "", ""};
        QTest::newRow("Info byte count far too large on CBR 160") << "infohugesize.mp3" << quint8(1)
                                                                   << QStringList{"160", "", "", "", ""};
    }

    void valuesOfTheProbedFile()
    {
        QFETCH(QString, name);
        QFETCH(quint8, encoder);
        QFETCH(QStringList, values);
        TestEnvironment env;
        QueueWindow window(env, encoder);
        // One file is added to an empty queue, so row 0 is the probed file.
        window.main().fileQueue().addFileToQueue(fixture(name));
        QCOMPARE(window.paths(), QStringList{fixture(name)});
        QCOMPARE(window.value(0, Field::Type), QString("MP3"));
        const QStringList probed{window.value(0, Field::Bitrate), window.value(0, Field::Title),
            window.value(0, Field::Artist), window.value(0, Field::Copyright), window.value(0, Field::Comment)};
        // Compared as one list so a mismatch shows all five fields at once.
        QCOMPARE(probed, values);
        // The last column is "Comment:" under either encoder.
        QCOMPARE(window.cell(0, window.headers().size() - 1), values[4]);
        // Any dialog the environment was not told to expect counts as unexpected; probing these
        // files must raise none.
        QCOMPARE(env.dialogs().unexpectedCount(), 0);
    }

    // A VBR stream that opens with silence has a 32 kbps first frame; without
    // its VBR header (lame -t) it still reads as the same stream with it:
    // the rate far above 128 kbps and the length of its 3.5 s.
    void vbrWithoutHeaderReadsAsWithIt()
    {
        // Read without a window, so only the probe's own rate and length are compared.
        const Mp3Probe bare = Mp3Probe::read(fixture("quietstartbare.mp3"));
        const Mp3Probe headed = Mp3Probe::read(fixture("quietstart.mp3"));
        // A reader that took the quiet first frame's 32 kbps as the stream's rate would fall far
        // below this bound.
        QVERIFY2(headed.bitrateKbps > 140, qPrintable(QString::number(headed.bitrateKbps)));
        QCOMPARE(bare.bitrateKbps, headed.bitrateKbps);
        QCOMPARE(bare.durationMs, headed.durationMs);
        // 3500 ms is the 0.5 s quiet plus 3.0 s noisy encoded in initTestCase, allowed to differ
        // by under 100 ms.
        QVERIFY2(qAbs(bare.durationMs - 3500) < 100, qPrintable(QString::number(bare.durationMs)));
    }

    // Audio cut short is admitted with whatever could be read.
    void audioCutShortIsAdmitted()
    {
        TestEnvironment env;
        QueueWindow window(env, 1);
        // The file holds the complete tag and 1000 audio bytes; the row still gets the tag's title
        // and the 128 kbps of the frames that are there.
        window.main().fileQueue().addFileToQueue(fixture("cutinaudio.mp3"));
        QCOMPARE(window.list().count(), 1);
        QCOMPARE(window.value(0, Field::Title), QString("Title"));
        QCOMPARE(window.value(0, Field::Bitrate), QString("128"));
    }

    // Without an MPEG audio frame there is nothing to convert: such a file is
    // refused silently, as one that cannot be opened.
    void filesWithoutAudioAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("tag without audio") << "tagonly.mp3";
        QTest::newRow("cut inside the tag") << "cutintag.mp3";
        QTest::newRow("text named mp3") << "text.mp3";
        QTest::newRow("WAV named mp3") << "wave.mp3";
        QTest::newRow("a lone frame header") << "frameheader.mp3";
    }

    void filesWithoutAudioAreRefused()
    {
        QFETCH(QString, name);
        TestEnvironment env;
        QueueWindow window(env, 1);
        window.main().fileQueue().addFileToQueue(fixture(name));
        // Refusal leaves no row, the status still "Ready!" and no dialog of any kind.
        QCOMPARE(window.list().count(), 0);
        QCOMPARE(window.main().statusText(), QString("Ready!"));
        QVERIFY(env.dialogs().shown().isEmpty());
    }

    void copyrightJoin_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("joined");
        // Empty text with 0 gives nothing; otherwise text and number are joined with " - ", and 0
        // is written out. A negative number alone drops the separator: "" with -5 gives "-5".
        QTest::newRow("neither") << "" << 0 << "";
        QTest::newRow("text only") << "Label" << 0 << "Label - 0";
        QTest::newRow("number only") << "" << 1999 << " - 1999";
        QTest::newRow("both") << "Label" << 1999 << "Label - 1999";
        QTest::newRow("text that reads 0") << "0" << 0 << "0 - 0";
        // 32767 is the top of qint16, the type the number is narrowed to below.
        QTest::newRow("largest number") << "" << 32767 << " - 32767";
        QTest::newRow("negative number alone") << "" << -5 << "-5";
        QTest::newRow("negative number with text") << "Label" << -5 << "Label - -5";
    }

    void copyrightJoin()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        QFETCH(QString, joined);
        // The int column is cast to qint16, the type joinCopyright takes.
        QCOMPARE(Mp3Probe::joinCopyright(text, qint16(number)), joined);
    }
};

QTEST_MAIN(Mp3ProbeTest)
#include "tst_mp3_probe.moc"
