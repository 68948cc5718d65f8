/*
 * Checks the platform layer against fixed inputs: the INI settings store, locale-dependent number
 * and time-stamp text, path splitting and file deletion, where the external encoders are looked
 * for, and the reading of WAV headers. Each slot that touches files makes its own TestEnvironment
 * and places files through its path() and writeFile(). init resets the default locale to US
 * English before every slot, so slots that switch locale do not affect the ones after them.
 * Data-driven slots pair a _data table with a body that fetches one row at a time.
 */
#include "TestEnvironment.h"
#include "TestWav.h"

#include "platform/LocaleText.h"
#include "platform/PathHelpers.h"
#include "platform/SettingsStore.h"
#include "platform/WavFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTest>
#include <QtEndian>

namespace {
// Letters a locale puts into its short date and long time apart from the
// fields: the AM/PM texts in either case, quoted words and letters outside the ASCII range,
// which the format does not read as fields.
QString lettersTheLocaleWrites(const QLocale& locale)
{
    // The day-period texts are also added in both cases, because a time format can print them
    // upper- or lower-case.
    const QString dayPeriods = locale.amText() + locale.pmText();
    QString letters = dayPeriods + dayPeriods.toUpper() + dayPeriods.toLower();
    const QString formats = locale.dateFormat(QLocale::ShortFormat) + locale.timeFormat(QLocale::LongFormat);
    // Splitting on the quote puts quoted text at odd indexes: "h 'Uhr' mm" splits into "h ", "Uhr"
    // and " mm", so the letters of "Uhr" at index 1 are kept.
    const QStringList parts = formats.split(QLatin1Char('\''));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        for (const QChar c : parts[i]) {
            // In unquoted parts only non-ASCII characters are kept, because ASCII letters there
            // are format fields such as d, M, y, h, m and s.
            if (i % 2 == 1 || c.unicode() > 127)
                letters += c;
        }
    }
    return letters;
}
}

class PlatformTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void settingsGetSaveAndDefaults()
    {
        TestEnvironment env;
        SettingsStore& settings = env.settings();
        // A numeric default comes back as text: the default 0 reads as "0".
        QCOMPARE(settings.get("Settings", "xCnt", 0), QString("0"));
        QCOMPARE(settings.get("Settings", "FirstRun", "Yes"), QString("Yes"));
        // Saving empty text stores a value that is present but empty, and get returns that in
        // place of its default.
        settings.save("Settings", "Path", QString());
        QCOMPARE(settings.get("Settings", "Path", "default"), QString());
        settings.save("Settings", "UseEncoder", "1");
        settings.save("Settings", "Comment", "a, b; c");
        // Saving a key twice keeps only the last value, which the reread below checks.
        settings.save("Settings", "UseEncoder", "0");

        // A second store over the same file sees what was saved, exactly.
        SettingsStore reread(settings.fileName());
        QCOMPARE(reread.get("Settings", "UseEncoder", 7), QString("0"));
        QCOMPARE(reread.get("Settings", "Comment"), QString("a, b; c"));
        // Section names must match in letter case: "settings" is not "Settings", so the default
        // comes back.
        QCOMPARE(reread.get("settings", "UseEncoder", "none"), QString("none"));
        QVERIFY(settings.fileName().startsWith(env.path("config/Tolvane/")));
    }

    void numberPatterns_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("whole");
        QTest::addColumn<QString>("decimal");
        // Decimal text keeps its separator even when no digits follow it: 0 gives "0.".
        QTest::newRow("zero") << 0.0 << "0" << "0.";
        QTest::newRow("one") << 1.0 << "1" << "1.";
        // A half rounds up: 2.5 gives 3 and not the 2 that round-half-even would give.
        QTest::newRow("half up") << 2.5 << "3" << "2.5";
        QTest::newRow("below half") << 0.49 << "0" << "0.49";
        QTest::newRow("two decimals half up") << 4.765 << "5" << "4.77";
        // 5000000 / 1048576 = 4.768..., which rounds to 4.77 with two decimals and to 5 as a whole
        // number.
        QTest::newRow("5000000 bytes in MB") << 5000000.0 / 1048576 << "5" << "4.77";
        QTest::newRow("trailing zero dropped") << 1.5 << "2" << "1.5";
        // 1.999 rounds to 2.00, and the zero decimals are dropped, which leaves "2.".
        QTest::newRow("rounds to whole") << 1.999 << "2" << "2.";
        // No digit grouping is applied, although US English groups thousands with commas.
        QTest::newRow("no grouping") << 1234567.0 << "1234567" << "1234567.";
    }

    void numberPatterns()
    {
        QFETCH(double, value);
        QFETCH(QString, whole);
        QFETCH(QString, decimal);
        QCOMPARE(LocaleText::formatWhole(value), whole);
        QCOMPARE(LocaleText::formatDecimal(value), decimal);
    }

    void decimalSeparatorFollowsLocale()
    {
        // This overrides init's locale for this slot only, and the next init restores it.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(LocaleText::formatDecimal(1.5), QString("1,5"));
        // 1234 gives "1234,": the separator stays and no group separator appears, although German
        // groups digits with dots.
        QCOMPARE(LocaleText::formatDecimal(1234.0), QString("1234,"));
        QCOMPARE(LocaleText::singleToText(1234.5f), QString("1234,5"));
        // toNumber reads with the default locale's separator, so "1234,5" gives 1234.5.
        QCOMPARE(LocaleText::toNumber("1234,5", 0), 1234.5);
        QCOMPARE(LocaleText::toNumber("12345", 0), 12345.0);
    }

    void timeStampUnderUnitedStates()
    {
        // A US short date and a long time with seconds and AM/PM, with no zone in the result.
        QCOMPARE(LocaleText::timeStamp(QDateTime(QDate(2026, 12, 5), QTime(2, 14, 7))), QString("12/5/2026 2:14:07 AM"));
        QCOMPARE(LocaleText::timeStamp(QDateTime(QDate(2026, 1, 30), QTime(14, 0, 59))), QString("1/30/2026 2:00:59 PM"));
        // At midnight the time part is left out and only the date remains.
        QCOMPARE(LocaleText::timeStamp(QDateTime(QDate(2026, 12, 5), QTime(0, 0))), QString("12/5/2026"));
    }

    // Every locale: the zone and whatever enclosed or introduced it are gone,
    // and every letter left is one the locale itself writes (its date, its
    // AM/PM text or a quoted word of its formats).
    void timeStampsInEveryLocale()
    {
        const QDateTime when(QDate(2026, 12, 5), QTime(14, 14, 7));
        // The local zone's abbreviation at this moment; it may be empty, and then the check on it
        // below is skipped.
        const QString zone = when.timeZoneAbbreviation();
        const auto locales = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        // Requiring more than 100 locales makes sure the loop covers a wide range of date and time
        // formats.
        QVERIFY(locales.size() > 100);
        for (const QLocale& locale : locales) {
            QLocale::setDefault(locale);
            const QString stamp = LocaleText::timeStamp(when);
            // Letters of the locale's own short date, such as month names, are allowed along with
            // the format's literal letters.
            const QString allowed = lettersTheLocaleWrites(locale) + LocaleText::shortDate(when.date());
            for (const QChar c : stamp) {
                // A bracket, ASCII or full-width, means something that enclosed the zone was left
                // behind; any other letter that is not allowed is taken as leftover zone text.
                if (QStringLiteral("()[]\uFF08\uFF09").contains(c) || (c.isLetter() && !allowed.contains(c)))
                    QFAIL(qPrintable(locale.name() + ": \"" + stamp + "\""));
            }
            QVERIFY2(zone.isEmpty() || !stamp.contains(zone), qPrintable(locale.name() + ": " + stamp));
            // Taking out the zone must not leave spaces at either end or a trailing comma.
            QVERIFY2(stamp == stamp.trimmed() && !stamp.endsWith(QLatin1Char(',')), qPrintable(locale.name() + ": " + stamp));
        }
    }

    void numberReading()
    {
        QCOMPARE(LocaleText::toNumber("32767", 0), 32767.0);
        // Surrounding spaces are trimmed; text that is not a number, including empty text, gives
        // back the second argument.
        QCOMPARE(LocaleText::toNumber(" 7 ", 0), 7.0);
        QCOMPARE(LocaleText::toNumber("abc", 3), 3.0);
        QCOMPARE(LocaleText::toNumber("", 5), 5.0);
    }

    void pathHelpers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("stripped");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << "/a/song.wav" << "/a/song" << "song.wav" << "/a";
        QTest::newRow("two dots") << "/m/a.b.mp3" << "/m/a.b" << "a.b.mp3" << "/m";
        QTest::newRow("no extension") << "/m/readme" << "/m/readme" << "readme" << "/m";
        // Only a dot in the file name starts an extension, never a dot in a folder name, so
        // "/m.d/x" stays whole.
        QTest::newRow("dot in folder") << "/m.d/x" << "/m.d/x" << "x" << "/m.d";
        QTest::newRow("dotless name in dotted folder") << "music/v1.0/takewav" << "music/v1.0/takewav" << "takewav"
                                                       << "music/v1.0";
        QTest::newRow("dots in folder and name") << "/v1.0/a.b.wav" << "/v1.0/a.b" << "a.b.wav" << "/v1.0";
        // A path without a slash has an empty folder.
        QTest::newRow("bare name") << "song.mp3" << "song" << "song.mp3" << "";
    }

    void pathHelpers()
    {
        QFETCH(QString, path);
        QFETCH(QString, stripped);
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QCOMPARE(PathHelpers::stripExtension(path), stripped);
        QCOMPARE(PathHelpers::fileNameOf(path), name);
        QCOMPARE(PathHelpers::folderOf(path), folder);
    }

    void deleteFileRetry()
    {
        TestEnvironment env;
        const QString file = env.writeFile("x/file.txt", "data");
        QVERIFY(PathHelpers::deleteFileRetry(file));
        QVERIFY(!QFile::exists(file));
        // Deleting a file that is gone and deleting with an empty path both return false.
        QVERIFY(!PathHelpers::deleteFileRetry(file));
        QVERIFY(!PathHelpers::deleteFileRetry(QString()));
    }

    void deleteFileRetryGivesTheReason()
    {
        TestEnvironment env;
        const QString file = env.writeFile("locked/file.txt", "data");
        // The folder's permissions are saved so they can be put back after the attempt.
        const QFileDevice::Permissions before = QFile::permissions(env.path("locked"));
        // Owner read and execute without write: the file can be opened, but it cannot be removed
        // from the folder.
        QVERIFY(QFile::setPermissions(env.path("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Root may delete in a read-only folder; then there is no reason to give.
        const bool lockedForUs = !QFileInfo(env.path("locked")).isWritable();
        QString reason;
        const bool deleted = PathHelpers::deleteFileRetry(file, &reason);
        // The permissions are restored before any check, so a failing QVERIFY, which returns at
        // once, cannot leave the folder locked.
        QFile::setPermissions(env.path("locked"), before);
        if (!lockedForUs)
            QSKIP("the folder stays writable for this user");
        QVERIFY(!deleted);
        QCOMPARE(reason, QString("Permission denied"));
        // The refused file is still in place.
        QVERIFY(QFile::exists(file));
    }

    void soundVqDefaultLocationIgnoresLetterCase()
    {
        TestEnvironment env;
        const Paths& paths = env.context().paths();
        // With nothing installed, the default is the expected path under the wine prefix's
        // drive_c.
        QCOMPARE(paths.svqDefaultLocation(), env.winePrefix() + "/drive_c/Program Files/YAMAHA/SoundVQenc/SVQbatch.exe");
        // Once a file exists at a path that differs only in letter case, its real spelling is
        // returned instead.
        const QString installed = env.writeFile("wine/drive_c/program files/Yamaha/soundvqenc/svqbatch.exe", "MZ");
        QCOMPARE(paths.svqDefaultLocation(), installed);
    }

    void logFolderFallsBackWhenProgramFolderIsNotWritable()
    {
        TestEnvironment env;
        // While the program folder can be written, logs go there.
        QCOMPARE(env.context().paths().logFolder(), env.programFolder());
        // A folder below a plain file can never be written, even by root.
        env.writeFile("blocker", "file");
        // The program folder lies below the plain file "blocker", so it can never be created.
        const Paths blocked(env.path("blocker/program"), env.path("data/Tolvane"), env.winePrefix());
        QCOMPARE(blocked.logFolder(), env.path("data/Tolvane"));
        // Falling back to the data folder also creates that folder.
        QVERIFY(QFileInfo(env.path("data/Tolvane")).isDir());
    }

    // A read-only program folder (an installed Tolvane) leaves the user's
    // own Tolvane folder, the data folder's parent, for VQenc.exe.
    void nttEncoderIsLookedForInBothPlaces_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("used");
        // With neither file present, the program folder's path is still returned.
        QTest::newRow("none") << QStringList() << "program";
        QTest::newRow("program folder") << QStringList{"program"} << "program";
        QTest::newRow("user folder") << QStringList{"data"} << "data";
        // When both folders hold the file, the program folder wins.
        QTest::newRow("both") << QStringList{"data", "program"} << "program";
        // A directory named VQenc.exe in the program folder does not count as the encoder, so the
        // data folder's file is used.
        QTest::newRow("a folder by that name") << QStringList{"data", "program/VQenc.exe"} << "data";
    }

    void nttEncoderIsLookedForInBothPlaces()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, used);
        TestEnvironment env;
        for (const QString& folder : present) {
            // An entry that ends in VQenc.exe is made as a directory of that name; every other
            // entry gets a VQenc.exe file inside it.
            if (folder.endsWith("VQenc.exe"))
                QDir().mkpath(env.path(folder));
            else
                env.writeFile(folder + "/VQenc.exe", "MZ");
        }
        const Paths& paths = env.context().paths();
        // The places are searched in this order: program folder first, then data folder.
        QCOMPARE(paths.nttEncoderPlaces(), (QStringList{env.programFolder(), env.path("data")}));
        QCOMPARE(paths.nttEncoderPath(), env.path(used + "/VQenc.exe"));
    }

    void wavFormat_data()
    {
        using TestWav::Sample;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("error");

        // Two channels of 16-bit samples in 400 bytes give 400 / (2 × 2) = 100 frames after a
        // 44-byte header (RIFF 12 + fmt 8 + 16 + data 8).
        const QByteArray stereo = TestWav::pcm16(2, 44100, QByteArray(400, '\x01'));
        QTest::newRow("canonical") << stereo << "2ch 44100 Hz 16-bit int at 44, 100 frames, canonical" << "";
        // The extensible fmt body is 40 bytes, so the data starts at 12 + 8 + 40 + 8 = 68; 0.01 s
        // at 48000 Hz is 480 frames.
        QTest::newRow("extensible 24-bit") << TestWav::toneWav(1, 48000, Sample::Int24, 0.01, true)
                                           << "1ch 48000 Hz 24-bit int extensible at 68, 480 frames" << "";
        // Float samples are recognised, and the format is not reported as canonical.
        QTest::newRow("float") << TestWav::toneWav(2, 22050, Sample::Float32, 0.01)
                               << "2ch 22050 Hz 32-bit float at 44, 220 frames" << "";
        // An odd-length chunk is padded to an even length.
        QTest::newRow("odd chunk before the data")
            << TestWav::pcm16(2, 44100, QByteArray(400, '\x01'), QByteArray("junk\x03\0\0\0abc\0", 12))
            << "2ch 44100 Hz 16-bit int at 56, 100 frames" << "";
        // A recorder that never finished its file: the samples run to its end.
        for (const quint32 declared : {0u, 0xFFFFFFFFu, 1000u}) {
            QByteArray unfinished = stereo;
            // Offset 40 is the data size field of a canonical header; with 0, all ones, or 1000
            // (more than the 401 bytes present), the frames are counted to the end of the file.
            qToLittleEndian(declared, unfinished.data() + 40);
            // The extra byte makes 401 bytes of samples, and 401 / 4 still gives 100 whole frames.
            QTest::addRow("data size %u", declared) << unfinished + "\x02"
                                                    << "2ch 44100 Hz 16-bit int at 44, 100 frames, canonical" << "";
        }
        // The samples after a canonical header are what the NTT encoder reads,
        // whatever follows them.
        QTest::newRow("chunk after the data") << stereo + QByteArray("LIST\0\0\0\0", 8)
                                              << "2ch 44100 Hz 16-bit int at 44, 100 frames, canonical" << "";
        QByteArray compressed = stereo;
        // Offset 20 holds the fmt chunk's format tag; 0x55 is 85, the number the error text
        // reports.
        compressed[20] = 0x55;
        QTest::newRow("compressed") << compressed << "" << "it holds compressed audio (format 85), not PCM";
        QByteArray twelveBit = stereo;
        // Offset 34 holds the bits per sample, and 12 is refused.
        twelveBit[34] = 12;
        QTest::newRow("12-bit") << twelveBit << "" << "its samples have 12 bits";
        QTest::newRow("not RIFF") << QByteArray(100, '\0') << "" << "it is not a RIFF/WAVE file";
        // Only the RIFF and fmt parts remain (12 + 8 + 16 = 36 bytes), so no data chunk is found.
        QTest::newRow("no data chunk") << stereo.left(36) << "" << "it has no data chunk";
    }

    void wavFormat()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shape);
        QFETCH(QString, error);
        TestEnvironment env;
        QString reason;
        // read gets the path of a file written from the row's bytes; reason is expected to stay
        // empty whenever a format comes back.
        const std::optional<WavFormat> format = WavFormat::read(env.writeFile("a.wav", bytes), &reason);
        QCOMPARE(reason, error);
        // A format is returned exactly when the row expects no error.
        QCOMPARE(format.has_value(), error.isEmpty());
        if (!format)
            return;
        // Every field goes into one line, so each row compares all of them with a single QCOMPARE.
        const QString described = QString("%1ch %2 Hz %3-bit %4%5 at %6, %7 frames%8")
                                      .arg(format->channels)
                                      .arg(format->sampleRate)
                                      .arg(format->bitsPerSample)
                                      .arg(format->samples == WavFormat::Samples::Float ? "float" : "int")
                                      .arg(format->extensible ? " extensible" : "")
                                      .arg(format->dataOffset)
                                      .arg(format->frames())
                                      .arg(format->isCanonical16Bit() ? ", canonical" : "");
        QCOMPARE(described, shape);
    }
};

// Provides main with a QCoreApplication and no GUI application object.
QTEST_GUILESS_MAIN(PlatformTest)
#include "tst_platform.moc"
