#include "support/Crypto.h"

#include <QCryptographicHash>
#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace Crypto {
namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newContext()
{
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context)
        throw Error(QStringLiteral("versleuteling niet beschikbaar"));
    return context;
}

void checkKey(const QByteArray &key)
{
    if (key.size() != keySize)
        throw Error(QStringLiteral("sleutel moet 32 bytes zijn"));
}

const uchar *bytes(const QByteArray &data)
{
    return reinterpret_cast<const uchar *>(data.constData());
}

uchar *bytes(QByteArray &data)
{
    return reinterpret_cast<uchar *>(data.data());
}

} // namespace

QByteArray seal(const QByteArray &plaintext, const QByteArray &key)
{
    checkKey(key);
    const QByteArray nonce = randomBytes(nonceSize);
    QByteArray ciphertext(plaintext.size(), Qt::Uninitialized);
    QByteArray tag(tagSize, Qt::Uninitialized);

    CipherContext context = newContext();
    int length = 0;
    bool ok = EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonceSize), nullptr) == 1
        && EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(nonce)) == 1
        && (plaintext.isEmpty() || EVP_EncryptUpdate(context.get(), bytes(ciphertext), &length, bytes(plaintext), int(plaintext.size())) == 1)
        && EVP_EncryptFinal_ex(context.get(), bytes(ciphertext) + length, &length) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int(tagSize), bytes(tag)) == 1;
    if (!ok)
        throw Error(QStringLiteral("versleutelen mislukt"));
    return nonce + ciphertext + tag;
}

QByteArray open(const QByteArray &sealed, const QByteArray &key)
{
    checkKey(key);
    if (sealed.size() < nonceSize + tagSize)
        throw Error(QStringLiteral("versleutelde gegevens te kort"));
    const QByteArray nonce = sealed.left(nonceSize);
    const QByteArray ciphertext = sealed.mid(nonceSize, sealed.size() - nonceSize - tagSize);
    QByteArray tag = sealed.right(tagSize);
    QByteArray plaintext(ciphertext.size(), Qt::Uninitialized);

    CipherContext context = newContext();
    int length = 0;
    bool ok = EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonceSize), nullptr) == 1
        && EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(nonce)) == 1
        && (ciphertext.isEmpty() || EVP_DecryptUpdate(context.get(), bytes(plaintext), &length, bytes(ciphertext), int(ciphertext.size())) == 1)
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int(tagSize), tag.data()) == 1
        && EVP_DecryptFinal_ex(context.get(), bytes(plaintext) + length, &length) == 1;
    if (!ok)
        throw Error(QStringLiteral("ontsleutelen mislukt"));
    return plaintext;
}

QByteArray randomBytes(qsizetype count)
{
    QByteArray result(count, Qt::Uninitialized);
    if (count > 0 && RAND_bytes(bytes(result), int(count)) != 1)
        throw Error(QStringLiteral("geen veilige willekeurige bytes"));
    return result;
}

QString sha256Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

} // namespace Crypto
