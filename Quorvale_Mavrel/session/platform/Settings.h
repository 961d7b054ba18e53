#pragma once

#include <QByteArray>
#include <QObject>
#include <QSettings>
#include <QStringList>
#include <memory>
#include <optional>

// The user's settings in one file, read through typed accessors. QSettings on Linux keeps text,
// so a value written as a boolean reads back as "true" or "false" after a restart; the
// accessors accept those stored forms and nothing else. QSettings tells nobody of a change, so
// every write through here announces its key: views that show a setting follow it at once.
class Settings : public QObject {
    Q_OBJECT

public:
    static const QString previewLinesKey;

    explicit Settings(const QString &file, QObject *parent = nullptr);

    // A boolean: true or false as stored, or the text "true"/"false"; nothing otherwise.
    std::optional<bool> boolean(const QString &key) const;
    // A list of texts; a single stored text counts as a one-element list; nothing otherwise.
    std::optional<QStringList> stringList(const QString &key) const;
    std::optional<QByteArray> data(const QString &key) const;
    // A text as stored; nothing for any other value.
    std::optional<QString> text(const QString &key) const;
    // A whole number, stored as a number or as its decimal text; nothing otherwise.
    std::optional<qint64> integer(const QString &key) const;

    // The preview lines under a mail's subject, 0 to 2; 1 when absent or anything else.
    int previewLines() const;
    void setPreviewLines(int lines);

    void setBoolean(const QString &key, bool value);
    void setStringList(const QString &key, const QStringList &value);
    void setData(const QString &key, const QByteArray &value);
    void setText(const QString &key, const QString &value);
    void setInteger(const QString &key, qint64 value);

    void sync();

signals:
    // A value was written under `key` (also when it equals the stored one).
    void changed(const QString &key);

private:
    void write(const QString &key, const QVariant &value);


    std::unique_ptr<QSettings> m_settings;
};
