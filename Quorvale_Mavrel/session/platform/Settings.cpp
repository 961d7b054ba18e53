#include "platform/Settings.h"

const QString Settings::previewLinesKey = QStringLiteral("previewLines");

Settings::Settings(const QString &file, QObject *parent)
    : QObject(parent), m_settings(std::make_unique<QSettings>(file, QSettings::IniFormat))
{
}

std::optional<bool> Settings::boolean(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

std::optional<QStringList> Settings::stringList(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() == QMetaType::QString)
        return QStringList{value.toString()};
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList texts;
        for (const QVariant &each : value.toList()) {
            if (each.typeId() != QMetaType::QString)
                return std::nullopt;
            texts.append(each.toString());
        }
        return texts;
    }
    return std::nullopt;
}

std::optional<QByteArray> Settings::data(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    return std::nullopt;
}

std::optional<QString> Settings::text(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return std::nullopt;
}

std::optional<qint64> Settings::integer(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    bool ok = false;
    qint64 number = 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::QString:
        number = value.toString().toLongLong(&ok);
        return ok ? std::optional<qint64>(number) : std::nullopt;
    default:
        return std::nullopt;
    }
}

void Settings::setBoolean(const QString &key, bool value)
{
    write(key, value);
}

void Settings::setStringList(const QString &key, const QStringList &value)
{
    write(key, value);
}

void Settings::setData(const QString &key, const QByteArray &value)
{
    write(key, value);
}

void Settings::setText(const QString &key, const QString &value)
{
    write(key, value);
}

void Settings::setInteger(const QString &key, qint64 value)
{
    write(key, value);
}

int Settings::previewLines() const
{
    const std::optional<qint64> lines = integer(previewLinesKey);
    return lines && *lines >= 0 && *lines <= 2 ? int(*lines) : 1;
}

void Settings::setPreviewLines(int lines)
{
    setInteger(previewLinesKey, lines);
}

void Settings::write(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, value);
    emit changed(key);
}

void Settings::sync()
{
    m_settings->sync();
}
