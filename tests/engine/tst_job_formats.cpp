/*
 * Checks JobFormats, which turns a queue entry and the run options into an NTT encoder command
 * (display line, argument list and the positions of its path arguments) or a CRLF script for
 * SoundVQ, along with its mode-text and Windows-path helpers. Each data-driven slot pairs a _data
 * table with a slot that fetches the row and compares. The helpers settings, entry and scriptWith
 * build the rows. The last slot runs two WAVs through EngineFixture with the SoundVQ encoder and
 * checks the script left for the second entry against JobFormats::script itself.
 */
#include "EngineFixture.h"
#include "TestFiles.h"

#include "engine/JobFormats.h"
#include "engine/RunOptions.h"

#include <QDir>
#include <QLocale>
#include <QTest>

// A run's options for one file, and whether it was an MP3.
struct Format {
    // Only channelCount, channelBitrate and highQuality are set by settings(); every other option
    // keeps RunOptions' defaults in every row.
    RunOptions options;
    // Passed to the JobFormats calls as their last argument; when true, the comment gains a prefix
    // (NTT: "Tolvaned  ", script: "Tolvaned - ").
    bool fromMp3 = false;
};
Q_DECLARE_METATYPE(Format)
Q_DECLARE_METATYPE(BatchEntry)

namespace {
// Fixed date text, so expected comments never depend on the day the tests run.
const QString kDate = QStringLiteral("1/2/2024");

BatchEntry entry(const QString& title, const QString& comment, const QString& artist = {},
    const QString& copyright = QStringLiteral("-"))
{
    return BatchEntry{QStringLiteral("/a/song.wav"), title, artist, copyright, comment};
}

// Bitrate is per channel: settings(2, 48, …) means stereo at 96 in total, as the NTT rows' -b
// values show.
Format settings(int channels, int channelRate, bool high, bool fromMp3)
{
    Format format;
    format.options.channelCount = quint8(channels);
    format.options.channelBitrate = quint8(channelRate);
    format.options.highQuality = high;
    format.fromMp3 = fromMp3;
    return format;
}

// Used where a test needs some valid options and does not vary them.
const Format kStereoHigh = settings(2, 48, true, false);

// Every line, including the last, gets CRLF, so a list ending in "" gives a trailing blank line.
QByteArray crLfLines(const QList<QByteArray>& lines)
{
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// The thirteen lines with the fixed lines filled in around the five that vary.
QByteArray scriptWith(const QByteArray& tags, const QByteArray& mode, const QByteArray& channel, const QByteArray& quality,
    const QByteArray& input = "/a/song.wav")
{
    // The input defaults to the path script() is called with in the script slot, so most rows only
    // spell out what varies.
    QList<QByteArray> lines = {"[begin]", "input  = " + input, "folder = same", "output = /a/song.vqf"};
    lines += tags.split('\n');
    // The empty last element adds a blank line after [end], so the bytes end in two CRLFs.
    lines += {"mode = " + mode, "channel = " + channel, "quality = " + quality, "[end]", ""};
    return crLfLines(lines);
}
}

class JobFormatsTest : public QObject {
    Q_OBJECT
private slots:
    // NTT rows: -c is 1 for stereo and 0 for mono, -b is channels times channelBitrate, and -n is
    // 32 with highQuality and 16 without; -f stays 44 in every row.
    void nttCommand_data()
    {
        QTest::addColumn<Format>("settings");
        QTest::addColumn<BatchEntry>("entry");
        QTest::addColumn<QString>("rawPath");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("arguments");

        const QString comment = "Encoded on " + kDate;
        // 2 channels × 48 gives -b 96; the line quotes each tag and path and ends with one blank.
        QTest::newRow("stereo 96, high, from WAV")
            << settings(2, 48, true, false) << entry("T", comment) << "/a/song.raw"
            << "/prog/VQenc.exe -c 1 -b 96 -T \"T\" -C \"Encoded on 1/2/2024\" -f 44 -n 32 \"/a/song.raw\" \"/a/song.vqf\" "
            << QStringList{"-c", "1", "-b", "96", "-T", "T", "-C", comment, "-f", "44", "-n", "32", "/a/song.raw", "/a/song.vqf"};
        // Same as the first row, but the MP3 prefix is joined to the comment with two blanks.
        QTest::newRow("from MP3: two blanks after the prefix")
            << settings(2, 48, true, true) << entry("T", comment) << "/a/song.raw"
            << "/prog/VQenc.exe -c 1 -b 96 -T \"T\" -C \"Tolvaned  Encoded on 1/2/2024\" -f 44 -n 32 \"/a/song.raw\" \"/a/song.vqf\" "
            << QStringList{"-c", "1", "-b", "96", "-T", "T", "-C", "Tolvaned  " + comment, "-f", "44", "-n", "32",
                   "/a/song.raw", "/a/song.vqf"};
        // 1 × 40 gives -b 40, mono gives -c 0, normal quality gives -n 16; an empty title still
        // takes its own argument and a pair of quotes.
        QTest::newRow("mono 40, normal quality, empty title")
            << settings(1, 40, false, false) << entry("", "c") << "/a/song.raw"
            << "/prog/VQenc.exe -c 0 -b 40 -T \"\" -C \"c\" -f 44 -n 16 \"/a/song.raw\" \"/a/song.vqf\" "
            << QStringList{"-c", "0", "-b", "40", "-T", "", "-C", "c", "-f", "44", "-n", "16", "/a/song.raw", "/a/song.vqf"};
        // 2 × 40 gives -b 80, which no preset names directly.
        QTest::newRow("stereo 80")
            << settings(2, 40, true, false) << entry("T", "c") << "/a/song.raw"
            << "/prog/VQenc.exe -c 1 -b 80 -T \"T\" -C \"c\" -f 44 -n 32 \"/a/song.raw\" \"/a/song.vqf\" "
            << QStringList{"-c", "1", "-b", "80", "-T", "T", "-C", "c", "-f", "44", "-n", "32", "/a/song.raw", "/a/song.vqf"};
        // The strip failed: the encoder gets an empty input and produces nothing.
        QTest::newRow("no raw file")
            << settings(1, 48, true, false) << entry("T", "c") << ""
            << "/prog/VQenc.exe -c 0 -b 48 -T \"T\" -C \"c\" -f 44 -n 32 \"\" \"/a/song.vqf\" "
            << QStringList{"-c", "0", "-b", "48", "-T", "T", "-C", "c", "-f", "44", "-n", "32", "", "/a/song.vqf"};
        // As a Windows-1252 program would receive them.
        QTest::newRow("tags beyond Windows-1252")
            << settings(2, 48, true, false) << entry(QString::fromUtf8("Café ☃"), QString::fromUtf8("Ωmega 🎵")) << "/a/song.raw"
            << QString::fromUtf8("/prog/VQenc.exe -c 1 -b 96 -T \"Café ?\" -C \"?mega ?\" -f 44 -n 32 \"/a/song.raw\" \"/a/song.vqf\" ")
            << QStringList{"-c", "1", "-b", "96", "-T", QString::fromUtf8("Café ?"), "-C", "?mega ?", "-f", "44", "-n", "32",
                   "/a/song.raw", "/a/song.vqf"};
        // An argument list needs no escaping: quotes and blanks reach the encoder as they are.
        QTest::newRow("quotes and blanks in tags")
            << settings(2, 48, true, false) << entry("say \"hi\"", "a -b \"c\"") << "/a b/song.raw"
            << "/prog/VQenc.exe -c 1 -b 96 -T \"say \"hi\"\" -C \"a -b \"c\"\" -f 44 -n 32 \"/a b/song.raw\" \"/a/song.vqf\" "
            << QStringList{"-c", "1", "-b", "96", "-T", "say \"hi\"", "-C", "a -b \"c\"", "-f", "44", "-n", "32",
                   "/a b/song.raw", "/a/song.vqf"};
    }

    void nttCommand()
    {
        QFETCH(Format, settings);
        QFETCH(BatchEntry, entry);
        QFETCH(QString, rawPath);
        QFETCH(QString, line);
        QFETCH(QStringList, arguments);

        // The encoder path becomes the start of the line but not an element of the argument list.
        const JobFormats::NttCommand command = JobFormats::nttCommand("/prog/VQenc.exe", entry, rawPath, "/a/song.vqf", settings.options, settings.fromMp3);
        QCOMPARE(command.line, line);
        QCOMPARE(command.arguments, arguments);
        // Counting from zero, the raw path and the VQF path are the 13th and 14th arguments in
        // every row, indices 12 and 13, even when the raw path is empty.
        QCOMPARE(command.pathArguments, (QList<int>{12, 13}));
    }

    // Script rows: channel is "2" or "1" (not the NTT 1/0), quality is "High" or "Normal", and the
    // mode text comes from the per-channel rate alone.
    void script_data()
    {
        QTest::addColumn<Format>("settings");
        QTest::addColumn<BatchEntry>("entry");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("stereo 96, high, from WAV")
            << settings(2, 48, true, false) << entry("T", "Encoded on " + kDate, "A")
            << scriptWith("Title = \"T\"\nauthor = \"A\"\ncopyright = \"-\"\ncomment = \"Encoded on 1/2/2024\"",
                   "44KHz-48Kbps", "2", "High");
        // Mono at 8 per channel maps to 11KHz-8Kbps; the MP3 prefix here is joined with " - ".
        QTest::newRow("mono 8, normal, from MP3")
            << settings(1, 8, false, true) << entry("T", "c", "A", "(c) me")
            << scriptWith("Title = \"T\"\nauthor = \"A\"\ncopyright = \"(c) me\"\ncomment = \"Tolvaned - c\"",
                   "11KHz-8Kbps", "1", "Normal");
        // Empty title and artist are written as empty quotes, not replaced.
        QTest::newRow("empty title and artist stay empty")
            << settings(2, 16, true, false) << entry("", "c")
            << scriptWith("Title = \"\"\nauthor = \"\"\ncopyright = \"-\"\ncomment = \"c\"", "16KHz-16Kbps", "2", "High");
        // Tags are written in Windows-1252, and each character it lacks becomes '?', so the
        // expected bytes are given as escapes.
        QTest::newRow("Windows-1252, and '?' for what it cannot hold")
            << settings(2, 48, true, false) << entry(QString::fromUtf8("Café €5 ☃"), QString::fromUtf8("naïve ‘q’ 🎵."), "Ž")
            << scriptWith("Title = \"Caf\xe9 \x80" "5 ?\"\nauthor = \"\x8e\"\ncopyright = \"-\"\ncomment = \"na\xefve \x91q\x92 ?.\"",
                   "44KHz-48Kbps", "2", "High");
        // Each CR and each LF in a tag becomes a blank and each double quote becomes a single
        // quote, so "a\r\nb" turns into "a  b" and no tag can end its line early or close its
        // quotes.
        QTest::newRow("line breaks and quotes cannot break a line")
            << settings(2, 48, true, true) << entry("a\r\nb", "say \"hi\"\n", "x\"y", "\r")
            << scriptWith("Title = \"a  b\"\nauthor = \"x'y\"\ncopyright = \" \"\ncomment = \"Tolvaned - say 'hi' \"",
                   "44KHz-48Kbps", "2", "High");
    }

    void script()
    {
        QFETCH(Format, settings);
        QFETCH(BatchEntry, entry);
        QFETCH(QByteArray, expected);

        QCOMPARE(JobFormats::script(entry, "/a/song.wav", "/a/song.vqf", settings.options, settings.fromMp3), expected);
    }

    void scriptPathsAreNeitherQuotedNorBroken()
    {
        // Both paths hold a blank, a non-ASCII letter and a line break, to show the path lines are
        // written unquoted with the break replaced by a blank.
        const QByteArray bytes = JobFormats::script(entry("T", "c"), "/a b/é\nx.wav", "/a b/é\rx.vqf", kStereoHigh.options, false);
        const QList<QByteArray> lines = bytes.split('\n');
        // 13 CRLF-ended lines split on '\n' give 14 parts, the last empty; a break surviving in a
        // path would give more.
        QCOMPARE(lines.size(), 14);
        QCOMPARE(lines[1], QByteArray("input  = /a b/\xe9 x.wav\r"));
        QCOMPARE(lines[3], QByteArray("output = /a b/\xe9 x.vqf\r"));
    }

    // Per-channel rates of 8 and 10 give 11KHz, 16 gives 16KHz, 20 to 32 give 22KHz, and 40 and 48
    // give 44KHz; any other value, such as 0 or 64, falls back to 44KHz-48Kbps.
    void modeText_data()
    {
        QTest::addColumn<int>("channelRate");
        QTest::addColumn<QString>("mode");
        QTest::newRow("8") << 8 << "11KHz-8Kbps";
        QTest::newRow("10") << 10 << "11KHz-10Kbps";
        QTest::newRow("16") << 16 << "16KHz-16Kbps";
        QTest::newRow("20") << 20 << "22KHz-20Kbps";
        QTest::newRow("24") << 24 << "22KHz-24Kbps";
        QTest::newRow("32") << 32 << "22KHz-32Kbps";
        QTest::newRow("40") << 40 << "44KHz-40Kbps";
        QTest::newRow("48") << 48 << "44KHz-48Kbps";
        QTest::newRow("0") << 0 << "44KHz-48Kbps";
        QTest::newRow("64") << 64 << "44KHz-48Kbps";
    }

    void modeText()
    {
        QFETCH(int, channelRate);
        QFETCH(QString, mode);
        QCOMPARE(JobFormats::modeText(quint8(channelRate)), mode);
    }

    // A path is refused for a character outside Windows-1252, a colon, a component that is a
    // device name (any case, with or without an extension, even with trailing blanks), or a
    // component ending in a dot or blank; a device name inside a longer name is allowed.
    void windowsCanOpen_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("opens");
        QTest::newRow("plain") << "/music/Café & Bar/song.wav" << true;
        QTest::newRow("hidden, with a dot inside") << "/music/.song.tolvane-XXXXXX.vqf" << true;
        QTest::newRow("a device's name inside a longer one") << "/music/console/conga.wav" << true;
        QTest::newRow("beyond Windows-1252") << QString::fromUtf8("/music/日本.wav") << false;
        QTest::newRow("a colon") << "/music/a:b.wav" << false;
        for (const char* device : {"CON", "nul", "Aux", "prn", "com1", "LPT9", "conin$"}) {
            QTest::addRow("device %s", device) << QString("/music/%1.wav").arg(device) << false;
            QTest::addRow("device %s as a folder", device) << QString("/music/%1/song.wav").arg(device) << false;
        }
        QTest::newRow("a device's name with blanks before the extension") << "/music/con  .wav" << false;
        QTest::newRow("a folder ending in a dot") << "/music/album./song.wav" << false;
        QTest::newRow("a folder ending in a blank") << "/music/album /song.wav" << false;
        QTest::newRow("a name ending in a dot") << "/music/song." << false;
    }

    // Where it answers false, the encoder gets a name of the job's own.
    void windowsCanOpen()
    {
        QFETCH(QString, path);
        QFETCH(bool, opens);
        QCOMPARE(JobFormats::windowsCanOpen(path), opens);
    }

    // Each entry's "VQEnc.scr" lies in a private folder of its own, names a
    // hidden temporary output beside the VQF, and none is left once the
    // entry is over.
    void secondEntryScriptReplacesTheFirst()
    {
        // The expected comment below is built with QLocale(), so the default locale is pinned
        // first.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        EngineFixture fixture(EngineFixture::Encoder::SoundVq);
        // TMPDIR is pointed at a folder in the fixture for the run and restored afterwards, so a
        // VQEnc.scr left in the system temp folder would be seen by the check below.
        const QByteArray savedTemp = qgetenv("TMPDIR");
        QDir().mkpath(fixture.env().path("systemp"));
        qputenv("TMPDIR", fixture.env().path("systemp").toUtf8());
        const QString first = fixture.makeWav("music/first.wav");
        const QString second = fixture.makeWav("music/second.wav", 300, 1, 22050);
        fixture.queue(first);
        fixture.queue(second);

        fixture.startRun();
        fixture.runToEnd();
        qputenv("TMPDIR", savedTemp);

        // The run must have cleared its temporary folder by the end.
        QVERIFY(fixture.context().tempFolder.isEmpty());
        QVERIFY(!QFile::exists(fixture.env().path("systemp/VQEnc.scr")));
        // The encoder log's ".script" copy holds the last script written, which belongs to the
        // second entry.
        const QByteArray script = readAll(fixture.encoderLog() + ".script");
        const BatchEntry expected{second, "", "", "-", "Encoded on " + QLocale().toString(QDate::currentDate(), "M/d/yyyy")};
        QList<QByteArray> lines = script.split('\n');
        // The output line names a hidden file with a generated part beside the VQF, so only its
        // start and end are checked.
        const QByteArray output = lines.value(3);
        QVERIFY2(output.startsWith("output = " + fixture.env().path("music/.second.tolvane-").toUtf8()) && output.endsWith(".vqf\r"),
            output.constData());
        // Replacing the generated output name with the final VQF path lets the remaining lines be
        // compared byte for byte with a freshly built script.
        lines[3] = "output = " + fixture.env().path("music/second.vqf").toUtf8() + '\r';
        QCOMPARE(lines.join('\n'), JobFormats::script(expected, second, fixture.env().path("music/second.vqf"), kStereoHigh.options, false));
        const QList<QByteArray> invocations = readAll(fixture.encoderLog()).split('\n');
        // The second invocation's second tab-separated field is the script path it was handed.
        QVERIFY(invocations.value(1).split('\t').value(1).endsWith("/VQEnc.scr"));
        // Hidden entries are listed too, so any temporary output left beside the VQFs would make
        // this fail.
        QCOMPARE(QDir(fixture.env().path("music")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"first.vqf", "first.wav", "second.vqf", "second.wav"}));
        // No NTT command was built since the start: nothing follows the colon.
        QVERIFY2(fixture.logText().contains("] Command string: \r\n"), qPrintable(fixture.logText()));
    }
};

QTEST_MAIN(JobFormatsTest)
#include "tst_job_formats.moc"
