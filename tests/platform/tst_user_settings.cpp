/*
 * Checks that each typed setting reads an existing INI file as the value the program means, reads
 * an absent key as its default, and writes the same text back. addRow builds one table row per
 * Setting, holding the INI text, read and copy functions instantiated for that setting, and the
 * expected stored and absent values as QVariants. The read and copy templates choose at compile
 * time between access through a column key, access with the table's fallback and raw stored
 * access, as SettingsTable reports for the setting.
 */
#include "TestEnvironment.h"

#include "platform/SettingsStore.h"
#include "platform/UserSettings.h"

#include <QFile>
#include <QLocale>
#include <QTest>

#include <functional>
#include <type_traits>

namespace {
using Read = std::function<QVariant(const UserSettings&)>;
using Copy = std::function<void(const UserSettings&, UserSettings&)>;

// Enums as their numbers, and nothing for a value that is not there, so
// that every row compares alike.
template <typename T>
QVariant shown(const T& value)
{
    if constexpr (std::is_enum_v<T>)
        return int(value);
    else
        return QVariant::fromValue(value);
}

template <typename T>
QVariant shown(const std::optional<T>& value)
{
    // An empty optional becomes an invalid QVariant, which compares equal to the rows' invalid
    // none.
    return value ? shown(*value) : QVariant();
}

// A column's width is asked for by the column's key.
const QString kColumn = QStringLiteral("Title");

// Read as the program reads it: with the table's default where it has one.
template <Setting setting>
QVariant read(const UserSettings& settings)
{
    // Settings for which takesPart holds are reached through a column key, here kColumn.
    if constexpr (SettingsTable::takesPart(setting))
        return shown(settings.value<setting>(kColumn));
    else if constexpr (SettingsTable::hasFallback(setting))
        return shown(settings.value<setting>());
    else
        return shown(settings.stored<setting>());
}

template <Setting setting>
void copy(const UserSettings& from, UserSettings& to)
{
    if constexpr (SettingsTable::takesPart(setting))
        to.set<setting>(kColumn, from.value<setting>(kColumn));
    else if constexpr (SettingsTable::hasFallback(setting))
        to.set<setting>(from.value<setting>());
    else
        to.set<setting>(*from.stored<setting>());
}

template <Setting setting>
void addRow(const char* name, const QByteArray& ini, const QVariant& stored, const QVariant& absent)
{
    // Read and Copy wrap the instantiated templates, so the test body can call them without
    // knowing the setting's type.
    QTest::newRow(name) << ini << Read(read<setting>) << Copy(copy<setting>) << stored << absent;
}
}

class UserSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void oldFilesReadTypedAndWriteBackTheSame_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<Read>("read");
        QTest::addColumn<Copy>("copy");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("absent");
        using enum Setting;
        // An invalid QVariant: the setting has no value when its key is absent.
        const QVariant none;
        // Yes/No text becomes a bool: No reads as false, and an absent key reads as true.
        addRow<FirstRun>("FirstRun", "[Settings]\nFirstRun=No\n", false, true);
        addRow<CheckSvqAtStartup>("CheckSVQAtStartup", "[Settings]\nCheckSVQAtStartup=No\n", false, true);
        addRow<UseEncoder>("UseEncoder", "[Settings]\nUseEncoder=2\n", int(EncoderKind::Own), none);
        addRow<SvqPath>("svqbatchpath", "[Settings]\nsvqbatchpath=/home/me/.wine/drive_c/SVQbatch.exe\n",
            "/home/me/.wine/drive_c/SVQbatch.exe", "");
        addRow<TempFolderChoice>("TempDirLoc", "[Settings]\nTempDirLoc=1\n", int(TempFolderPlace::System),
            int(TempFolderPlace::BesideSource));
        addRow<ChosenTempFolder>("TempSpecLoc", "[Settings]\nTempSpecLoc=/tmp/vqf\n", "/tmp/vqf", "");
        addRow<ConcurrentFiles>("ConcurrentFiles", "[Settings]\nConcurrentFiles=4\n", 4, none);
        addRow<QualityMode>("QualMode", "[Settings]\nQualMode=1\n", 1, 0);
        addRow<SkipExisting>("SkipIfVQF", "[Settings]\nSkipIfVQF=0\n", false, true);
        addRow<IdleProcess>("IdleProcess", "[Settings]\nIdleProcess=0\n", false, true);
        addRow<ShowEncoder>("ShowEncoder", "[Settings]\nShowEncoder=1\n", true, false);
        addRow<Mono>("StereoMono", "[Settings]\nStereoMono=1\n", true, false);
        addRow<FileDialogFolder>("Path", "[Settings]\nPath=/home/me/music\n", "/home/me/music", "");
        // A cancelled chooser stores empty text.
        addRow<AddDirectoryAnswer>("AddDirValue", "[Settings]\nAddDirValue=\n", "", "");
        addRow<LastScanFolder>("LastScanFolder", "[Settings]\nLastScanFolder=/home/me/music/new\n",
            "/home/me/music/new", "");
        // The lowest 16-bit value comes back unchanged, sign included.
        addRow<StartCount>("xCnt", "[Settings]\nxCnt=-32768\n", -32768, 0);
        addRow<AnonymousFtpPassword>("AnonymousFtpPassword", "[Settings]\nAnonymousFtpPassword=me@example.org\n",
            "me@example.org", "tolvane@brellis");
        addRow<UpdatePublicKey>("UpdatePublicKey",
            "[Settings]\nUpdatePublicKey=RWTestKeyOnlyForThisTestAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n",
            "RWTestKeyOnlyForThisTestAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
            "RWQ4Vfe2QBz4xU8mhAwp3Owcu65V2tqYau9qmgKqUqcBeE3VDZWpFHiN");
        addRow<RecordedVersion>("VersionInfo", "[VersionInfo]\nTolvane=0.3\n", "0.3", "");
        addRow<UpdateOldProgram>("AppPath", "[AutoUpdate]\nAppPath=/opt/tolvane/tolvane\n", "/opt/tolvane/tolvane", "");
        addRow<UpdateNewProgram>("NewAppPath", "[AutoUpdate]\nNewAppPath=/opt/tolvane/tolvane-update.exe\n",
            "/opt/tolvane/tolvane-update.exe", "");
        // Twips: fifteen to the pixel, in the locale's single-precision text.
        addRow<MainLeft>("MainLeft", "[Windows]\nMainLeft=2250\n", 150, none);
        addRow<MainTop>("MainTop", "[Windows]\nMainTop=-45\n", -3, none);
        addRow<MainWidth>("MainWidth", "[Windows]\nMainWidth=12000\n", 800, none);
        addRow<MainHeight>("MainHeight", "[Windows]\nMainHeight=9000\n", 600, none);
        addRow<MainState>("MainState", "[Windows]\nMainState=2\n", 2, 0);
        // The width is read through the Title column: 1500 twips / 15 = 100 pixels.
        addRow<ColumnWidth>("ColumnTitleWidth", "[Windows]\nColumnTitleWidth=1500\n", 100, 0);
    }

    // A file an earlier version wrote reads as the value it meant, an absent
    // key as the default the program has always used, and the value written
    // back gives the same bytes.
    void oldFilesReadTypedAndWriteBackTheSame()
    {
        QFETCH(QByteArray, ini);
        QFETCH(Read, read);
        QFETCH(Copy, copy);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, absent);
        TestEnvironment env;
        env.writeFile("config/Tolvane/Tolvane.ini", ini);
        // A store built without a file name is expected to open the INI file the environment wrote
        // just above.
        SettingsStore oldStore;
        const UserSettings old(oldStore);
        QCOMPARE(read(old), stored);

        SettingsStore emptyStore(env.path("empty.ini"));
        // empty.ini is never written, so every key reads as absent.
        QCOMPARE(read(UserSettings(emptyStore)), absent);

        const QString rewritten = env.path("rewritten.ini");
        SettingsStore rewrittenStore(rewritten);
        UserSettings fresh(rewrittenStore);
        // Only this one setting is copied into the fresh store, so the rewritten file must equal
        // the row's ini byte for byte, section header included.
        copy(old, fresh);
        QFile file(rewritten);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), ini);
    }
};

QTEST_GUILESS_MAIN(UserSettingsTest)
#include "tst_user_settings.moc"
