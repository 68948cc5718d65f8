#pragma once

#include <QByteArray>
#include <QString>

// Checks minisign signatures with one Ed25519 public key: the plain form
// ("Ed", signing the file itself) and the prehashed form ("ED", signing the
// file's BLAKE2b-512 hash), each with its signed trusted comment.
class MinisignVerifier {
public:
    // publicKey: the base64 line of a minisign public key file; a whole
    // key file is accepted too, its last line counts.
    explicit MinisignVerifier(const QString& publicKey);

    bool hasValidKey() const { return !publicKey_.isEmpty(); }
    // Whether signatureFile holds a valid signature of file by the key;
    // when not, reason says why. trustedComment receives the signed comment
    // of a valid signature.
    bool verify(const QString& file, const QString& signatureFile, QString* reason = nullptr,
        QString* trustedComment = nullptr) const;

private:
    QByteArray keyId_;
    QByteArray publicKey_;
};
