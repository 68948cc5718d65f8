#include "FileSizeLimit.h"
#include "TestFiles.h"

#include "engine/TemporaryFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
QString recordIn(const QString& folder)
{
    const QStringList records = QDir(folder).entryList({"Tolvane.job-*.tempfiles"}, QDir::Files);
    return records.size() == 1 ? folder + "/" + records.first() : QString();
}
}

class TemporaryFilesTest : public QObject {
    Q_OBJECT
private slots:
    // The record is rewritten when a file it names is gone. A rewrite the
    // disk cannot take leaves the old record whole, so that a start after a
    // crash still finds every file it named.
    void aRewriteThatFailsKeepsTheRecord()
    {
        QTemporaryDir folder;
        QStringList files;
        for (int i = 0; i < 20; ++i) {
            files << folder.filePath(QString("part %1.wav").arg(i));
            QFile(files.last()).open(QIODevice::WriteOnly);
        }
        TemporaryFiles temporaries(folder.path());
        for (const QString& file : files)
            temporaries.add(file);
        const QString record = recordIn(folder.path());
        const QByteArray before = readAll(record);
        QVERIFY(!before.isEmpty());

        QVERIFY(QFile::remove(files.takeFirst()));
        {
            const FileSizeLimit diskFull(before.size() / 2);
            temporaries.forgetRemoved();
        }
        QCOMPARE(readAll(record), before);

        const TemporaryFiles::Recovery recovery = TemporaryFiles::recoverAll(folder.path());
        QCOMPARE(recovery.removed, files);
        QCOMPARE(recordIn(folder.path()), QString());
    }
};

QTEST_GUILESS_MAIN(TemporaryFilesTest)
#include "tst_temporary_files.moc"
