#pragma once

#include "support/DescribedError.h"

#include <QByteArray>

// AES-256-GCM sealing in the layout of the stored files: 12-byte nonce, ciphertext, 16-byte tag.
namespace Crypto {

constexpr qsizetype keySize = 32;
constexpr qsizetype nonceSize = 12;
constexpr qsizetype tagSize = 16;

class Error : public DescribedError {
public:
    using DescribedError::DescribedError;
};

// Throws Crypto::Error for a key that is not 32 bytes.
QByteArray seal(const QByteArray &plaintext, const QByteArray &key);

// Throws Crypto::Error for a bad key, a sealed box shorter than nonce and tag, or a box that
// does not authenticate.
QByteArray open(const QByteArray &sealed, const QByteArray &key);

// Bytes from the operating system's secure random source; throws Crypto::Error when it fails.
QByteArray randomBytes(qsizetype count);

// Lower-case hex SHA-256 of the bytes.
QString sha256Hex(const QByteArray &bytes);

} // namespace Crypto
