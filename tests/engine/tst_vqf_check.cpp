/*
 * Tests the read-back check of an encoder's VQF output. Each data row builds a stream byte by
 * byte, the test writes it to a temporary file and hands it to VqfCheck::problem, which returns an
 * empty string for a usable stream or a message naming the VQF. Through its last pointer argument
 * it also gives what the decoder said. A separate test covers an output that is missing or left
 * empty.
 */
#include "VqfHeader.h"

#include "engine/VqfCheck.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

// The read-back check on streams made byte by byte and decoded by the real
// decoder: the signature in front, a stream that must decode to its end, and
// the time of the first frame that does not.
namespace {
constexpr int kChannels = 2;
constexpr int kKbps = 96;
// At 96 kbit/s this is 96 * 1000 / 8 = 12000 bytes of stream per second.
constexpr std::size_t kBytesPerSecond = kKbps * 1000 / 8;

using Stream = std::function<QByteArray()>;

QByteArray header()
{
    const std::string bytes = vqfHeaderBytes({kChannels, kKbps, 44, {{"NAME", "song"}}});
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// Zero bits decode as silence; one bits from `brokenAt` on give the first
// frame starting there a window type no decoder takes.
QByteArray stream(double seconds, double brokenAt = -1)
{
    // For example, stream(4, 2.5) holds 48000 zero bytes. The 2400 bytes (kBytesPerSecond / 5)
    // from offset 30000 are set to 0xff, all after the header.
    QByteArray data(qsizetype(seconds * kBytesPerSecond), '\0');
    if (brokenAt >= 0)
        std::fill_n(data.begin() + qsizetype(brokenAt * kBytesPerSecond), kBytesPerSecond / 5, '\xff');
    return header() + data;
}
}

// Needed so that a QTest column can hold the std::function, which builds each row's bytes only
// when that row runs.
Q_DECLARE_METATYPE(Stream)

class VqfCheckTest : public QObject {
    Q_OBJECT
private slots:
    void judgesTheWholeStream_data()
    {
        QTest::addColumn<Stream>("bytes");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("decoderSaid");
        const QString notVqf = "'song.vqf' is not a VQF file";
        QTest::newRow("silent frames") << Stream([] { return stream(4); }) << 4.0 << "" << "";
        // Losing the last 100 bytes still passes: a cut-short final frame is not treated as
        // undecodable.
        QTest::newRow("the last frame cut short") << Stream([] { return stream(4).chopped(100); }) << 4.0 << "" << "";
        QTest::newRow("another signature")
            << Stream([] { return stream(4).replace(0, 4, "JUNK"); }) << 4.0 << notVqf << "";
        QTest::newRow("no signature")
            << Stream([] { return stream(4).replace(0, 12, QByteArray(12, '\0')); }) << 4.0 << notVqf << "";
        // The stream breaks at 2.5 s but the message says 0:02, and 65.5 s gives 1:05. The time is
        // shown as minutes and whole seconds with the fraction dropped.
        QTest::newRow("a broken frame after 2 s") << Stream([] { return stream(4, 2.5); }) << 4.0
                                                  << "'song.vqf' cannot be decoded after 0:02"
                                                  << "Invalid window type, broken sample?";
        QTest::newRow("a broken frame after a minute") << Stream([] { return stream(70, 65.5); }) << 70.0
                                                       << "'song.vqf' cannot be decoded after 1:05"
                                                       << "Invalid window type, broken sample?";
        QTest::newRow("a broken first frame") << Stream([] { return stream(4, 0); }) << 4.0
                                              << "'song.vqf' cannot be decoded after 0:00"
                                              << "Invalid window type, broken sample?";
    }

    void judgesTheWholeStream()
    {
        QFETCH(Stream, bytes);
        QFETCH(double, seconds);
        QFETCH(QString, problem);
        QFETCH(QString, decoderSaid);
        const QTemporaryDir folder;
        QFile file(folder.filePath("out.vqf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes());
        file.close();
        QString said;
        // seconds is the length the stream is expected to cover, as passed to the check.
        QCOMPARE(VqfCheck::problem(file.fileName(), "song.vqf", "song.wav", kChannels, seconds, &said), problem);
        QCOMPARE(said, decoderSaid);
    }

    // The output's name is reserved empty before the encoder starts.
    void anOutputLeftEmptyOrRemovedIsNoVqf()
    {
        const QTemporaryDir folder;
        const QString output = folder.filePath("out.vqf");
        // Nothing exists at the name yet; the second call covers a file that exists with no bytes.
        QCOMPARE(VqfCheck::problem(output, "song.vqf", "song.wav", kChannels, 4), QString("the encoder wrote no VQF"));
        QFile empty(output);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QCOMPARE(VqfCheck::problem(output, "song.vqf", "song.wav", kChannels, 4), QString("the encoder wrote no VQF"));
    }
};

QTEST_GUILESS_MAIN(VqfCheckTest)
#include "tst_vqf_check.moc"
