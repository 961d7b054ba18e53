/*
 * Builds a throwaway home folder whose NSS database trusts the test CA. The CA file and folder
 * come first, certutil then creates the database and imports the CA, and HOME is switched last, so
 * a step that throws leaves HOME as it was.
 */
#include "TrustedHome.h"

#include "support/TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <stdexcept>

namespace {

void certutil(const QStringList &arguments)
{
    QProcess process;
    // With stderr merged into stdout, the readAll() in the exception below carries certutil's own
    // complaint.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("certutil"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("certutil " + arguments.join(QLatin1Char(' ')).toStdString() + ": " + process.readAll().toStdString());
}

} // namespace

TrustedHome::TrustedHome()
{
    if (!m_home.isValid())
        throw std::runtime_error("no temporary HOME");
    const QString database = m_home.filePath(QStringLiteral(".pki/nssdb"));
    const QString ca = m_home.filePath(QStringLiteral("ca.pem"));
    QFile file(ca);
    if (!QDir().mkpath(database) || !file.open(QIODevice::WriteOnly) || file.write(TestCertificates::shared().ca().toPem()) < 0)
        throw std::runtime_error("cannot write the NSS database");
    // Closing flushes the PEM, which certutil reads by path from another process.
    file.close();
    const QString sql = QStringLiteral("sql:") + database;
    certutil({QStringLiteral("-N"), QStringLiteral("-d"), sql, QStringLiteral("--empty-password")});
    certutil({QStringLiteral("-A"), QStringLiteral("-d"), sql, QStringLiteral("-n"), QStringLiteral("Mavrel test CA"),
        QStringLiteral("-t"), QStringLiteral("C,,"), QStringLiteral("-i"), ca});
    qputenv("HOME", QFile::encodeName(m_home.path()));
}
