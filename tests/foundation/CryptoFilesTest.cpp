#include "support/Crypto.h"
#include "support/Files.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace {

const QByteArray key(32, 'k');

TEST(Crypto, SealsInTheStoredLayoutAndOpensBack)
{
    for (const QByteArray &plain : {QByteArray(), QByteArray("geheim"), QByteArray(100000, 'x')}) {
        const QByteArray sealed = Crypto::seal(plain, key);
        EXPECT_EQ(sealed.size(), Crypto::nonceSize + plain.size() + Crypto::tagSize);
        EXPECT_EQ(Crypto::open(sealed, key), plain);
    }
    EXPECT_NE(Crypto::seal("same", key), Crypto::seal("same", key)); // a fresh nonce each time
}

TEST(Crypto, RefusesTamperedShortOrWronglyKeyedBoxes)
{
    QByteArray sealed = Crypto::seal("geheim", key);
    QByteArray tampered = sealed;
    tampered[Crypto::nonceSize] = char(tampered[Crypto::nonceSize] ^ 1);
    EXPECT_THROW(Crypto::open(tampered, key), Crypto::Error);
    EXPECT_THROW(Crypto::open(sealed, QByteArray(32, 'o')), Crypto::Error);
    EXPECT_THROW(Crypto::open(sealed.left(27), key), Crypto::Error);
    EXPECT_THROW(Crypto::open(QByteArray(), key), Crypto::Error);
    EXPECT_THROW(Crypto::seal("x", QByteArray(16, 'k')), Crypto::Error);
}

TEST(Crypto, HashesToLowerCaseHex)
{
    EXPECT_EQ(Crypto::sha256Hex(""), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(Crypto::randomBytes(32).size(), 32);
}

class FilesTest : public TempDirTest {};

TEST_F(FilesTest, WritesPrivateFilesAtomicallyCreatingTheFolder)
{
    const QString file = path(QStringLiteral("a/b/cache.bin"));
    Files::writeAtomically(file, "eerste");
    Files::writeAtomically(file, "tweede");
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), QByteArray("tweede"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(FilesTest, ReportsAFolderThatCannotBeMade)
{
    Files::writeAtomically(path(QStringLiteral("plain")), "x");
    EXPECT_THROW(Files::writeAtomically(path(QStringLiteral("plain/inside")), "y"), Files::Error);
}

} // namespace
