/*
 * Checks minisign signatures with libsodium's Ed25519. The constructor takes the key id and public
 * key from the last line of a base64 public key. verify() reads a four-line signature file and
 * matches its key id and algorithm. It then checks the signature over the file itself ("Ed") or
 * over its BLAKE2b hash ("ED"), and next the global signature over the signature bytes followed by
 * the trusted comment. The first step that fails returns false with its reason.
 */
#include "update/MinisignVerifier.h"

#include <QFile>
#include <QStringList>

#include <sodium.h>

#include <optional>

namespace {
constexpr qsizetype kAlgorithmBytes = 2;
constexpr qsizetype kKeyIdBytes = 8;
// The largest BLAKE2b output, 64 bytes, which is what the "ED" form signs.
constexpr qsizetype kHashBytes = crypto_generichash_BYTES_MAX;
const QByteArray kUntrustedPrefix("untrusted comment: ");
const QByteArray kTrustedPrefix("trusted comment: ");

struct Signature {
    QByteArray algorithm;
    QByteArray keyId;
    QByteArray signature;
    QByteArray trustedComment;
    QByteArray globalSignature;
};

std::optional<QByteArray> decodeBase64(const QByteArray& text)
{
    // Surrounding blanks are trimmed; any other byte outside base64 makes the whole line
    // unreadable.
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

std::optional<Signature> readSignature(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Windows line ends are accepted by chopping a trailing carriage return from each line.
    QList<QByteArray> lines = file.readAll().split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    // Expected order: untrusted comment, base64 signature, trusted comment, base64 global
    // signature; a trailing newline only adds an empty fifth entry.
    if (lines.size() < 4 || !lines[0].startsWith(kUntrustedPrefix) || !lines[2].startsWith(kTrustedPrefix))
        return std::nullopt;
    const auto main = decodeBase64(lines[1]);
    const auto global = decodeBase64(lines[3]);
    // The main line decodes to 2 algorithm bytes, 8 key-id bytes and a 64-byte signature, 74 in
    // all; the global signature is 64 bytes alone.
    if (!main || !global || main->size() != kAlgorithmBytes + kKeyIdBytes + crypto_sign_BYTES
        || global->size() != crypto_sign_BYTES)
        return std::nullopt;
    return Signature{main->left(kAlgorithmBytes), main->mid(kAlgorithmBytes, kKeyIdBytes),
        main->mid(kAlgorithmBytes + kKeyIdBytes), lines[2].mid(kTrustedPrefix.size()), *global};
}

std::optional<QByteArray> blake2bOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    crypto_generichash_state state;
    // No key, and the full 64-byte output.
    crypto_generichash_init(&state, nullptr, 0, kHashBytes);
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    qint64 got = 0;
    // Read in 64 KiB chunks, so a large file never sits in memory whole.
    while ((got = file.read(chunk.data(), chunk.size())) > 0)
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(chunk.constData()), got);
    // A read error ends the loop with -1 and gives no hash, rather than a hash of part of the
    // file.
    if (got < 0)
        return std::nullopt;
    QByteArray hash(kHashBytes, Qt::Uninitialized);
    crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(hash.data()), kHashBytes);
    return hash;
}

// The bytes the signature covers: the file itself, or its hash.
std::optional<QByteArray> signedMessage(const QString& path, const QByteArray& algorithm)
{
    // Only "ED" hashes; verify() has already refused every algorithm other than "Ed" and "ED".
    if (algorithm == "ED")
        return blake2bOf(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool signatureHolds(const QByteArray& signature, const QByteArray& message, const QByteArray& publicKey)
{
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
               reinterpret_cast<const unsigned char*>(message.constData()), message.size(),
               reinterpret_cast<const unsigned char*>(publicKey.constData()))
        == 0;
}

bool refuse(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
    return false;
}
}

MinisignVerifier::MinisignVerifier(const QString& publicKey)
{
    // If libsodium cannot start, keyId_ and publicKey_ stay empty.
    if (sodium_init() < 0)
        return;
    const QStringList lines = publicKey.trimmed().split(QLatin1Char('\n'));
    // Only the last line is decoded, so a key text with its untrusted comment line above it works
    // too.
    const auto decoded = decodeBase64(lines.last().toLatin1());
    // A key is "Ed", 8 key-id bytes and 32 key bytes, 42 in all; anything else leaves the key
    // unset.
    if (!decoded || decoded->size() != kAlgorithmBytes + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES
        || !decoded->startsWith("Ed"))
        return;
    keyId_ = decoded->mid(kAlgorithmBytes, kKeyIdBytes);
    publicKey_ = decoded->mid(kAlgorithmBytes + kKeyIdBytes);
}

bool MinisignVerifier::verify(
    const QString& file, const QString& signatureFile, QString* reason, QString* trustedComment) const
{
    if (!hasValidKey())
        return refuse(reason, QStringLiteral("no valid public key"));
    const auto signature = readSignature(signatureFile);
    if (!signature)
        return refuse(reason, QStringLiteral("unreadable signature file ") + signatureFile);
    // The key id is compared first, so a file signed with another key gets that reason rather than
    // a signature mismatch.
    if (signature->keyId != keyId_)
        return refuse(reason, QStringLiteral("signed with another key"));
    if (signature->algorithm != "Ed" && signature->algorithm != "ED")
        return refuse(reason, QStringLiteral("unknown signature algorithm"));
    const auto message = signedMessage(file, signature->algorithm);
    if (!message)
        return refuse(reason, QStringLiteral("cannot read ") + file);
    if (!signatureHolds(signature->signature, *message, publicKey_))
        return refuse(reason, QStringLiteral("the signature does not match ") + file);
    // The global signature binds the trusted comment to this very signature, so an edited comment,
    // or one taken from another signature file, fails.
    if (!signatureHolds(signature->globalSignature, signature->signature + signature->trustedComment, publicKey_))
        return refuse(reason, QStringLiteral("the trusted comment was altered"));
    // The comment is handed out only after both signatures held.
    if (trustedComment)
        *trustedComment = QString::fromUtf8(signature->trustedComment);
    return true;
}
