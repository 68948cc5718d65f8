/*
 * Tests signature checks on update files and the parsing of signed trusted comments. TestSigner
 * signs each file in either the legacy or the prehashed form. The file, the trusted comment or the
 * signature layout may then be altered, and MinisignVerifier must accept only intact pairs. It
 * must give a reason exactly when it refuses. Further tests cover the key: another generated key,
 * the default configured key, a key saved in settings, unusable keys and a missing signature file.
 * TrustedComment::parse must find exactly one non-empty file name.
 */
#include "TestEnvironment.h"
#include "TestSigner.h"

#include "update/MinisignVerifier.h"
#include "update/TrustedComment.h"
#include "update/UpdateSettings.h"

#include <QFile>
#include <QTest>

namespace {
// Applies one substitution to a file and fails the test if the text is absent, so a tampering that
// changed nothing cannot count as a valid signature.
void replaceInFile(const QString& path, const QByteArray& from, const QByteArray& to)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray text = file.readAll();
    QVERIFY(text.contains(from));
    text.replace(from, to);
    // Truncates and rewinds before writing, so the new text replaces the old in full.
    file.resize(0);
    file.seek(0);
    file.write(text);
}
}

class UpdateSignatureTest : public QObject {
    Q_OBJECT
private slots:
    void checksSignatures_data()
    {
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<QString>("tampering");
        QTest::addColumn<bool>("valid");
        // Each tampering is tried on both signature forms: 8 rows in all.
        for (const bool legacy : {false, true}) {
            const char* form = legacy ? "legacy" : "prehashed";
            QTest::addRow("%s intact", form) << legacy << "" << true;
            QTest::addRow("%s file changed", form) << legacy << "file" << false;
            QTest::addRow("%s trusted comment changed", form) << legacy << "comment" << false;
            QTest::addRow("%s signature file damaged", form) << legacy << "signature" << false;
        }
    }

    void checksSignatures()
    {
        QFETCH(bool, legacy);
        QFETCH(QString, tampering);
        QFETCH(bool, valid);
        TestEnvironment env;
        const QString file = env.writeFile("program/tolvane-update.exe", QByteArray(70000, 'p') + "end of program");
        QVERIFY(TestSigner::sign(file, legacy ? TestSigner::Form::Legacy : TestSigner::Form::Prehashed));
        const QString signature = file + ".minisig";
        if (tampering == "file")
            replaceInFile(file, "end of program", "end of Program");
        else if (tampering == "comment")
            replaceInFile(signature, "\ntrusted comment: ", "\ntrusted comment: x");
        else if (tampering == "signature")
            replaceInFile(signature, "\n", "\n\n");
        QString reason;
        QCOMPARE(MinisignVerifier(TestSigner::publicKey()).verify(file, signature, &reason), valid);
        // A reason is given exactly when verification fails.
        QCOMPARE(reason.isEmpty(), valid);
    }

    void acceptsOnlyTheConfiguredKey()
    {
        TestEnvironment env;
        const QString file = env.writeFile("program/aupdate.exe", "updater");
        QVERIFY(TestSigner::sign(file));
        const QString otherKey = TestSigner::generateKey(env.root());
        QVERIFY(!otherKey.isEmpty());
        QString reason;
        QVERIFY(!MinisignVerifier(otherKey).verify(file, file + ".minisig", &reason));
        QCOMPARE(reason, QString("signed with another key"));
        // The built-in maker key is not the test key either.
        QVERIFY(!MinisignVerifier(UpdateSettings(env.context().settings()).publicKey()).verify(file, file + ".minisig"));
        // With the test key saved under Settings/UpdatePublicKey, UpdateSettings returns it and
        // the same signature verifies.
        env.settings().save("Settings", "UpdatePublicKey", TestSigner::publicKey());
        QVERIFY(MinisignVerifier(UpdateSettings(env.context().settings()).publicKey()).verify(file, file + ".minisig"));
    }

    void refusesWithoutAUsableKey()
    {
        TestEnvironment env;
        const QString file = env.writeFile("program/aupdate.exe", "updater");
        QVERIFY(TestSigner::sign(file));
        // An empty key string is not a valid key.
        QVERIFY(!MinisignVerifier("").hasValidKey());
        QVERIFY(!MinisignVerifier("not base64 at all!").verify(file, file + ".minisig"));
        // A valid key, but no signature file at that path.
        QVERIFY(!MinisignVerifier(TestSigner::publicKey()).verify(file, env.path("program/none.minisig")));
    }

    void givesTheSignedTrustedComment()
    {
        TestEnvironment env;
        const QString file = env.writeFile("program/aupdate.exe", "updater");
        QVERIFY(TestSigner::sign(file));
        QString comment;
        // The reason pointer may be null; the trusted comment comes out through the fourth
        // argument.
        QVERIFY(MinisignVerifier(TestSigner::publicKey()).verify(file, file + ".minisig", nullptr, &comment));
        QCOMPARE(comment, QString("file:aupdate.exe version:0.5"));
    }

    void readsTheNameAndVersionOfATrustedComment_data()
    {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("version");
        // Round trip: what make builds, parse must read back.
        QTest::newRow("as made") << TrustedComment::make("aupdate.exe", "0.5") << "aupdate.exe" << "0.5";
        // Tabs, double spaces and extra words around file: and version: are allowed.
        QTest::newRow("other words beside") << "timestamp:1765500000\tfile:tolvane-update.exe  version:1.2 hashed"
                                            << "tolvane-update.exe" << "1.2";
        // A file entry with no version does not parse.
        QTest::newRow("minisign's own comment") << "timestamp:1765500000\tfile:aupdate.exe\thashed" << "" << "";
        QTest::newRow("no file") << "version:0.5" << "" << "";
        QTest::newRow("empty name") << "file: version:0.5" << "" << "";
        // Two file: entries make the name ambiguous, so nothing parses.
        QTest::newRow("two names") << "file:a file:b version:0.5" << "" << "";
        QTest::newRow("empty") << "" << "" << "";
    }

    void readsTheNameAndVersionOfATrustedComment()
    {
        QFETCH(QString, comment);
        QFETCH(QString, fileName);
        QFETCH(QString, version);
        const auto parsed = TrustedComment::parse(comment);
        // A row expects a parse exactly when it names a file.
        QCOMPARE(parsed.has_value(), !fileName.isEmpty());
        if (parsed) {
            QCOMPARE(parsed->fileName(), fileName);
            QCOMPARE(parsed->version(), version);
        }
    }
};

QTEST_GUILESS_MAIN(UpdateSignatureTest)
#include "tst_update_signature.moc"
