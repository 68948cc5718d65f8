#pragma once

#include <QString>

// Signs files with the minisign program and the test key pair kept in
// tests/update/keys (never the maker's key).
class TestSigner {
public:
    enum class Form { Prehashed, Legacy };
    // The version the test updates are published as.
    static inline const QString kUpdateVersion = QStringLiteral("0.5");

    // Writes file + ".minisig", its trusted comment naming the file's own
    // name and kUpdateVersion; whether minisign succeeded.
    static bool sign(const QString& file, Form form = Form::Prehashed);
    // The same with the trusted comment given.
    static bool signWithComment(const QString& file, const QString& trustedComment, Form form = Form::Prehashed);
    // The base64 line of the test public key.
    static QString publicKey();
    // A fresh key pair in folder; its public key line, empty on failure.
    static QString generateKey(const QString& folder);
    static bool signWith(const QString& secretKey, const QString& file, Form form);
};
