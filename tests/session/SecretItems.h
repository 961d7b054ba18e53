#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// Direct access to the Secret Service for tests: writes items as another program (or an older
// version) would, and reads back what the keychain wrote, labels and attributes included.
namespace SecretItems {

struct Item {
    QString label;
    QHash<QString, QString> attributes;
    QByteArray secret;
};

// Adds an item under a schema of its own, beside whatever is there.
void add(const QString &service, const QString &account, const QByteArray &secret, const QString &label = QStringLiteral("test"));
// Every item with this service (and account, when given), secrets loaded.
QList<Item> find(const QString &service, const QString &account = {});
// Locks the default collection.
bool lock();

} // namespace SecretItems
