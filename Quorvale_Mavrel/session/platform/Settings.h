#pragma once

#include <QByteArray>
#include <QSettings>
#include <QStringList>
#include <memory>
#include <optional>

// The user's settings in one file, read through typed accessors. QSettings on Linux keeps text,
// so a value written as a boolean reads back as "true" or "false" after a restart; the
// accessors accept those stored forms and nothing else.
class Settings {
public:
    explicit Settings(const QString &file);

    // A boolean: true or false as stored, or the text "true"/"false"; nothing otherwise.
    std::optional<bool> boolean(const QString &key) const;
    // A list of texts; a single stored text counts as a one-element list; nothing otherwise.
    std::optional<QStringList> stringList(const QString &key) const;
    std::optional<QByteArray> data(const QString &key) const;
    // A text as stored; nothing for a list or bytes.
    std::optional<QString> string(const QString &key) const;

    void setBoolean(const QString &key, bool value);
    void setStringList(const QString &key, const QStringList &value);
    void setData(const QString &key, const QByteArray &value);
    void setString(const QString &key, const QString &value);

    void sync();

private:
    std::unique_ptr<QSettings> m_settings;
};
