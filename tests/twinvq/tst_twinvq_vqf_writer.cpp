// VQF headers written for every mode, with a stream of zero bits behind
// them (silent long frames), as FFmpeg's demuxer and decoder read them.
#include "twinvq/VqfWriter.h"

#include "TwinVqModes.h"
#include "VqfProbe.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Twenty frames are enough for the duration check to round to a whole frame count.
constexpr int kFrames = 20;

// The header, then silent frames, then the header's data size patched in
// as the program does it.
QString writeVqf(const QString& path, const twinvq::StreamFormat& format, const twinvq::VqfWriter::Tags& tags,
    int frameSamples, qint64* dataBytes = nullptr)
{
    const twinvq::VqfWriter writer(format, tags);
    // The bits in one frame are the total bit rate times the frame's duration. Integer division
    // truncates: 96 kbit/s at 44100 Hz with 2048 samples gives 196608000/44100, or 4458 bits.
    const qint64 bits = qint64(format.totalKbps) * 1000 * frameSamples / format.sampleRate;
    // Frames are packed without byte alignment, so only the total is rounded up. For the example,
    // (20·4458+7)/8 = 11145 bytes.
    const qint64 data = (kFrames * bits + 7) / 8;
    QByteArray bytes(reinterpret_cast<const char*>(writer.header().data()), qsizetype(writer.header().size()));
    bytes += QByteArray(data, '\0');
    const auto size = twinvq::VqfWriter::dataSizeField(std::uint64_t(data));
    // The header's data size field is overwritten in place, leaving the length of the file
    // unchanged.
    bytes.replace(qsizetype(writer.dataSizeOffset()), 4, reinterpret_cast<const char*>(size.data()), 4);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    // The byte count is reported only once the file is written in full; a failure returns an empty
    // path and leaves the count untouched.
    if (dataBytes)
        *dataBytes = data;
    return path;
}

}

class VqfWriterTest : public QObject {
    Q_OBJECT

private slots:
    void everyModeReadsBack_data()
    {
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("totalKbps");
        QTest::addColumn<int>("frameSamples");
        for (const TwinVqMode& mode : kTwinVqModes) {
            for (int channels : {1, 2}) {
                // Each mode appears once per channel count, and the total rate is the per-channel
                // rate times the channels, e.g. 48 kbit/s stereo gives 96.
                QTest::addRow("%d Hz %d kbit/s x%d", mode.sampleRate, mode.kbpsPerChannel, channels)
                    << mode.sampleRate << channels << mode.kbpsPerChannel * channels << mode.frameSamples;
            }
        }
    }

    void everyModeReadsBack()
    {
        QFETCH(int, sampleRate);
        QFETCH(int, channels);
        QFETCH(int, totalKbps);
        QFETCH(int, frameSamples);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        qint64 dataBytes = 0;
        const QString path = writeVqf(dir.filePath("mode.vqf"), {sampleRate, channels, totalKbps}, {}, frameSamples, &dataBytes);
        QVERIFY(!path.isEmpty());

        const auto probe = VqfProbe::read(path);
        QVERIFY(probe);
        QCOMPARE(probe->format, "vqf");
        QCOMPARE(probe->codec, "twinvq");
        QCOMPARE(probe->channels, channels);
        QCOMPARE(probe->sampleRate, sampleRate);
        QCOMPARE(probe->bitRate, qint64(totalKbps) * 1000);
        // The frame count is recovered from the duration the demuxer reports, rounded to the
        // nearest whole frame.
        QCOMPARE(qRound(probe->seconds * sampleRate / frameSamples), kFrames);
        QCOMPARE(probe->tags.value("size"), QString::number(dataBytes));
        // With empty tags the only tag read back is the data size, which equals the zero bytes
        // written.
        QCOMPARE(probe->tags.keys(), QStringList{"size"});

        // Every frame decodes; the decoder holds the first two back.
        const auto decoded = VqfProbe::decode(path, channels);
        QVERIFY(decoded);
        QVERIFY2(decoded->complaints.isEmpty(), qPrintable(decoded->complaints.join('\n')));
        // Two frames are held back, so the samples equal 18 frames' worth.
        QCOMPARE(decoded->frames, qint64(kFrames - 2) * frameSamples);
    }

    void tagsReadBack_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<QString>("copyright");
        QTest::addColumn<QString>("comment");
        QTest::newRow("all four") << "Title" << "Artist" << "(c) 2026 Brellis" << "A comment";
        QTest::newRow("quotes and letters") << "He said \"hi\", she said 'bye'" << "Zoë Åström"
                                            << "© 1999 Łukasz" << "日本語のコメント";
        QTest::newRow("one empty") << "Only a title" << "" << "Brellis" << "";
        QTest::newRow("none") << "" << "" << "" << "";
        // The lengths 1, 2, 3 and 4 cover every remainder a padded or aligned field could hit, and
        // the backslash checks that no escaping is added.
        QTest::newRow("odd lengths") << "a" << "bc" << "def" << "ghij\\ back slash";
    }

    void tagsReadBack()
    {
        QFETCH(QString, title);
        QFETCH(QString, artist);
        QFETCH(QString, copyright);
        QFETCH(QString, comment);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const twinvq::VqfWriter::Tags tags {title.toStdString(), artist.toStdString(), copyright.toStdString(),
            comment.toStdString()};
        const QString path = writeVqf(dir.filePath("tags.vqf"), {44100, 2, 96}, tags, 2048);
        QVERIFY(!path.isEmpty());

        const auto probe = VqfProbe::read(path);
        QVERIFY(probe);
        QCOMPARE(probe->channels, 2);
        // The artist is read back under the key "author".
        QMap<QString, QString> expected = {{"title", title}, {"author", artist}, {"copyright", copyright},
            {"comment", comment}};
        // An empty tag is expected to be absent, not present with an empty value.
        expected.removeIf([](auto tag) { return tag.value().isEmpty(); });
        QMap<QString, QString> tagsRead = probe->tags;
        // The size tag always appears and is checked elsewhere, so it is set aside here.
        tagsRead.remove("size");
        QCOMPARE(tagsRead, expected);
        const auto decoded = VqfProbe::decode(path, 2);
        QVERIFY(decoded);
        QVERIFY2(decoded->complaints.isEmpty(), qPrintable(decoded->complaints.join('\n')));
    }

    void dataSizeStopsAtTheFieldsLimit()
    {
        using Field = std::array<std::uint8_t, 4>;
        // The field is big-endian: 0x01020304 is written as 1, 2, 3, 4.
        QCOMPARE(twinvq::VqfWriter::dataSizeField(0x01020304), (Field {1, 2, 3, 4}));
        // 2^32, one past the largest 32-bit value, saturates to four 0xFF bytes rather than
        // wrapping to zero.
        QCOMPARE(twinvq::VqfWriter::dataSizeField(0x1'0000'0000ull), (Field {0xFF, 0xFF, 0xFF, 0xFF}));
    }
};

QTEST_GUILESS_MAIN(VqfWriterTest)
#include "tst_twinvq_vqf_writer.moc"
