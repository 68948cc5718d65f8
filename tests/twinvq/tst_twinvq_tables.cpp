// The decoder's tables as the build makes and the codec loads them: every
// value as the text has it, and every kind of damage refused with a message
// naming the file.
#include "twinvq/Tables.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <map>
#include <string>

#include <unistd.h>

namespace {

// Paths come from the build: the table file its generator produced and the text that file was
// generated from.
const QString kTablesFile = QStringLiteral(TWINVQ_TABLES_FILE);
const QString kTablesText = QStringLiteral(TWINVQ_TABLES_TEXT);

// One section of the text: its type word and every value word after its header line, in order,
// across as many lines as the section spans.
struct TextTable {
    QString type;
    QStringList values;
};

// The tables as the text states them, read independently of the generator.
std::map<QString, TextTable> readText()
{
    std::map<QString, TextTable> tables;
    // The text is read as Latin-1 and split into lines. Empty lines give no words below, so they
    // are harmless.
    const QStringList lines = QString::fromLatin1(readAll(kTablesText)).split('\n');
    TextTable* current = nullptr;
    for (const QString& line : lines) {
        // SkipEmptyParts means runs of spaces and trailing spaces yield no empty words that would
        // count as values.
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        if (words.value(0) == "table") {
            // The name is the second word and the type the third; the size word such as "13x5" is
            // not kept. Because operator[] returns any existing entry, a repeated name adds its
            // values to the earlier section.
            current = &tables[words.value(1)];
            current->type = words.value(2);
        } else if (words.value(0) == "index") {
            // An index section ends value collection, so its lines and anything up to the next
            // table header are ignored.
            current = nullptr;
        } else if (current) {
            // Lines before the first table header are dropped, since current is still null there.
            current->values += words;
        }
    }
    return tables;
}

template <typename T>
bool sameValues(std::span<const T> loaded, const QStringList& text)
{
    if (loaded.size() != std::size_t(text.size()))
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The decoder's float constants are doubles narrowed to float.
        const bool same = std::is_floating_point_v<T> ? loaded[std::size_t(i)] == T(text[i].toDouble())
                                                      : double(loaded[std::size_t(i)]) == text[i].toDouble();
        if (!same)
            return false;
    }
    return true;
}

// The type word picks the accessor, and any type other than i16, u16 or f32 is checked as u8. A
// lookup under the wrong type gives an empty span, which then fails on size.
bool sameTable(const twinvq::Tables& tables, const QString& name, const TextTable& text)
{
    const std::string key = name.toStdString();
    if (text.type == "i16")
        return sameValues(tables.i16(key), text.values);
    if (text.type == "u16")
        return sameValues(tables.u16(key), text.values);
    if (text.type == "f32")
        return sameValues(tables.f32(key), text.values);
    return sameValues(tables.u8(key), text.values);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // This succeeds only if the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs the build's generator on a text; its status, and its complaint.
int generate(const QString& text, const QString& output, QString* complaint = nullptr)
{
    // A run that does not finish within 30 seconds, or that crashes, is reported as -1. Otherwise
    // the generator's exit code is returned, and stderr is read only after it has finished.
    QProcess generator;
    generator.start(QStringLiteral(TWINVQ_TABLEGEN), {text, output});
    if (!generator.waitForFinished(30000))
        return -1;
    if (complaint)
        *complaint = QString::fromUtf8(generator.readAllStandardError()).trimmed();
    return generator.exitStatus() == QProcess::NormalExit ? generator.exitCode() : -1;
}

// A table file made by the generator from the real text after an edit.
QString generateEdited(const QDir& dir, const std::function<QByteArray(QByteArray)>& edit)
{
    // Both files go into the caller's directory as edited.txt and edited.bin. An empty path means
    // writing or generating failed, and the caller's non-empty check catches it.
    const QString text = dir.filePath("edited.txt");
    const QString output = dir.filePath("edited.bin");
    if (!writeFile(text, edit(readAll(kTablesText))) || generate(text, output) != 0)
        return {};
    return output;
}

// The real text without one section, up to the next one.
QByteArray withoutSection(QByteArray text, const QByteArray& header)
{
    // The cut runs from the header through the newline before the next "table " line, or before
    // "index " when no table follows. The next header therefore starts exactly where the removed
    // one did: in "...\ntable lsp44 f32 2\n0.1\ntable b ...", everything from "table lsp44"
    // through "0.1\n" goes.
    const qsizetype start = text.indexOf(header);
    const qsizetype next = text.indexOf("\ntable ", start + 1);
    return text.remove(start, (next < 0 ? text.indexOf("\nindex ", start) : next) + 1 - start);
}

QByteArray flipped(QByteArray bytes, qsizetype at)
{
    // XOR with 0x10 changes one bit of one byte, altering content while keeping the length the
    // same.
    bytes[at] = char(bytes[at] ^ 0x10);
    return bytes;
}

}

class TwinVqTablesTest : public QObject {
    Q_OBJECT

private slots:
    void everyValueAsTheTextHasIt()
    {
        std::string error;
        const auto tables = twinvq::Tables::load(kTablesFile.toStdString(), error);
        QVERIFY2(tables, error.c_str());
        const auto text = readText();
        // The text is expected to hold exactly 107 tables. Every one must load with the same
        // values, and a failure names the table.
        QCOMPARE(text.size(), std::size_t(107));
        for (const auto& [name, table] : text)
            QVERIFY2(sameTable(*tables, name, table), qPrintable(name));
    }

    void spotValues()
    {
        // Written out by hand from the decoder's tables, so a reader that
        // agrees with the text by the same mistake is still caught.
        std::string error;
        const auto tables = twinvq::Tables::load(kTablesFile.toStdString(), error);
        QVERIFY2(tables, error.c_str());
        // Each check takes a first, second or last element, so both ends of a table are covered.
        QCOMPARE(tables->u16("bark_tab_l08_512").front(), 7);
        QCOMPARE(tables->u16("bark_tab_l44_2048").back(), 512);
        QCOMPARE(tables->i16("cb0808l0").front(), 96);
        QCOMPARE(tables->i16("cb0808l0")[1], -12592);
        QCOMPARE(tables->f32("lsp08").front(), 0.2702f);
        QCOMPARE(tables->f32("lsp08").back(), 0.2531f);
        QCOMPARE(tables->u8("tab12").size(), std::size_t(165));
        QCOMPARE(tables->u8("tab12").back(), 1);
    }

    void peakRoundingIndex()
    {
        std::string error;
        const auto tables = twinvq::Tables::load(kTablesFile.toStdString(), error);
        QVERIFY2(tables, error.c_str());
        const auto& peaks = tables->peakRounding();
        // The index has 13 entries. Entry 0 has size 0 and no table; odd entries 1 to 11 have size
        // five times their index and name a u8 table. Even entries are not checked here.
        QCOMPARE(peaks.size(), std::size_t(13));
        QCOMPARE(peaks[0].size, 0);
        QVERIFY(peaks[0].tab.empty());
        const std::map<std::size_t, std::pair<int, const char*>> expected = {
            {1, {5, "tab8"}}, {3, {15, "tab12"}}, {5, {25, "tab10"}}, {7, {35, "tab7"}}, {9, {45, "tab9"}}, {11, {55, "tab11"}}};
        for (const auto& [index, entry] : expected) {
            QCOMPARE(peaks[index].size, entry.first);
            // Comparing data pointers shows the index refers to the very storage of the named
            // table, not to another table with equal values.
            QCOMPARE(peaks[index].tab.data(), tables->u8(entry.second).data());
            QCOMPARE(peaks[index].tab.size(), tables->u8(entry.second).size());
        }
    }

    void unknownOrMistypedNamesGiveNothing()
    {
        std::string error;
        const auto tables = twinvq::Tables::load(kTablesFile.toStdString(), error);
        QVERIFY2(tables, error.c_str());
        // An unknown name, or a real name asked for under the wrong type (lsp08 is f32, cb0808l0
        // is i16), gives an empty span rather than failing.
        QVERIFY(tables->i16("cb9999l0").empty());
        QVERIFY(tables->i16("lsp08").empty());
        QVERIFY(tables->f32("cb0808l0").empty());
        QVERIFY(tables->u8("").empty());
    }

    void damagedFilesAreRefused_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("setUp"); // how the file is made
        QTest::addColumn<QString>("message"); // %1: the file's path

        // "none" matches no set-up branch, so the file is never created.
        QTest::newRow("missing") << "missing.bin" << QByteArray("none")
                                 << "Cannot read '%1': No such file or directory";
        QTest::newRow("directory") << "folder.bin" << QByteArray("directory") << "Cannot read '%1': Is a directory";
        QTest::newRow("empty") << "empty.bin" << QByteArray("empty") << "'%1' is not a TwinVQ table file";
        QTest::newRow("wrong magic") << "magic.bin" << QByteArray("magic") << "'%1' is not a TwinVQ table file";
        // Twelve bytes are the eight magic bytes plus the four-byte format field the "version" row
        // rewrites, with nothing after them.
        QTest::newRow("header only") << "short.bin" << QByteArray("short") << "'%1' is damaged (it is cut short)";
        QTest::newRow("truncated") << "half.bin" << QByteArray("half") << "'%1' is damaged (checksum mismatch)";
        QTest::newRow("flipped value") << "value.bin" << QByteArray("value") << "'%1' is damaged (checksum mismatch)";
        QTest::newRow("flipped checksum") << "sum.bin" << QByteArray("sum") << "'%1' is damaged (checksum mismatch)";
        QTest::newRow("other version") << "version.bin" << QByteArray("version") << "'%1' has tables of format 2, not 1";
        // The edited rows all name edited.bin because generateEdited writes there and replaces the
        // path.
        QTest::newRow("table missing") << "edited.bin" << QByteArray("no lsp44") << "'%1' lacks the table lsp44";
        QTest::newRow("table cut") << "edited.bin" << QByteArray("tab8 cut")
                                   << "'%1' is damaged (the table tab8 has the wrong type or size)";
        QTest::newRow("no peak index") << "edited.bin" << QByteArray("no index")
                                       << "'%1' is damaged (its peak rounding index has 0 entries)";
        QTest::newRow("unreadable") << "locked.bin" << QByteArray("unreadable") << "Cannot read '%1': Permission denied";
    }

    void damagedFilesAreRefused()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, setUp);
        QFETCH(QString, message);
        // Permission bits do not stop a process with effective user id 0, so the refusal could not
        // happen under root.
        if (setUp == "unreadable" && geteuid() == 0)
            QSKIP("root reads any file");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString path = dir.filePath(fileName);
        const QByteArray real = readAll(kTablesFile);
        // A file over 1000 bytes keeps the 12-byte header, the halfway cut and the three-quarter
        // flip at distinct places in the file.
        QVERIFY(real.size() > 1000);
        if (setUp == "directory")
            QVERIFY(QDir().mkpath(path));
        else if (setUp == "empty")
            QVERIFY(writeFile(path, {}));
        else if (setUp == "magic")
            QVERIFY(writeFile(path, QByteArray("XVQTABLE") + real.mid(8)));
        else if (setUp == "short")
            QVERIFY(writeFile(path, real.left(12)));
        else if (setUp == "half")
            QVERIFY(writeFile(path, real.left(real.size() / 2)));
        else if (setUp == "value")
            QVERIFY(writeFile(path, flipped(real, real.size() * 3 / 4)));
        else if (setUp == "sum")
            QVERIFY(writeFile(path, flipped(real, real.size() - 1)));
        else if (setUp == "version")
            QVERIFY(writeFile(path, real.left(8) + QByteArray("\x02\0\0\0", 4) + real.mid(12)));
        else if (setUp == "unreadable")
            QVERIFY(writeFile(path, real) && QFile::setPermissions(path, {}));
        else if (setUp == "no lsp44")
            path = generateEdited(QDir(dir.path()), [](QByteArray text) { return withoutSection(text, "table lsp44 "); });
        else if (setUp == "tab8 cut")
            path = generateEdited(QDir(dir.path()), [](QByteArray text) {
                // The header drops from 13 rows of 5 to 12, together with one row of five values,
                // so 65 values become 60. The text stays consistent for the generator, but the
                // loader finds tab8 the wrong size.
                return text.replace("table tab8 u8 13x5\n0 0 0 1 1 ", "table tab8 u8 12x5\n");
            });
        else if (setUp == "no index")
            path = generateEdited(QDir(dir.path()), [](QByteArray text) { return text.left(text.indexOf("index ")); });
        QVERIFY(!path.isEmpty());

        // Presetting the error means a loader that fails without writing its message still fails
        // the comparison.
        std::string error = "unchanged";
        QVERIFY(!twinvq::Tables::load(path.toStdString(), error));
        QCOMPARE(QString::fromStdString(error), message.arg(path));
    }

    // The generator stops the build on a text it cannot take whole, naming
    // the line.
    void generatorRefusesBadText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("complaint");
        QTest::newRow("not a number") << QByteArray("table a i16 2\n1 x\n") << "line 2: 'x' is not a number";
        // The complaint prints the value with six decimals and 40000 exceeds the i16 maximum of
        // 32767.
        QTest::newRow("out of range") << QByteArray("table a i16 2\n1 40000\n") << "line 2: the value 40000.000000 does not fit a's type";
        // A 2x2 table needs four values, but the text ends after three, on the third line.
        QTest::newRow("too few values") << QByteArray("table a u8 2x2\n1 2\n3\n") << "line 3: the file ends where a value should be";
        QTest::newRow("unknown type") << QByteArray("table a i32 2\n1 2\n") << "line 1: unknown type 'i32'";
        // Table a exists with rows of 5, but the index's entry for size 5 names b, which is
        // absent.
        QTest::newRow("peak table missing") << QByteArray("table a u8 1x5\n0 0 0 0 0\nindex peak_rounding 2\n0:- 5:b\n")
                                            << "the peak rounding index names b, which is no u8 table with rows of 5";
        QTest::newRow("stray word") << QByteArray("tables a u8 1\n0\n") << "line 1: 'tables' starts no section";
    }

    void generatorRefusesBadText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, complaint);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString input = dir.filePath("bad.txt");
        const QString output = dir.filePath("bad.bin");
        QVERIFY(writeFile(input, text));
        QString said;
        // The generator must exit with 1, and its message must start with its own name and the
        // input path.
        QCOMPARE(generate(input, output, &said), 1);
        QCOMPARE(said, "twinvq_tablegen: " + input + ": " + complaint);
        // Only the input remains, so a refused text leaves no partial output behind.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files) == QStringList{"bad.txt"});
    }
};

QTEST_GUILESS_MAIN(TwinVqTablesTest)
#include "tst_twinvq_tables.moc"
