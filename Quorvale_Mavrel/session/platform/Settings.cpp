#include "platform/Settings.h"

Settings::Settings(const QString &file) : m_settings(std::make_unique<QSettings>(file, QSettings::IniFormat)) {}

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

std::optional<QString> Settings::string(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return std::nullopt;
}

void Settings::setString(const QString &key, const QString &value)
{
    m_settings->setValue(key, value);
}

void Settings::setBoolean(const QString &key, bool value)
{
    m_settings->setValue(key, value);
}

void Settings::setStringList(const QString &key, const QStringList &value)
{
    m_settings->setValue(key, value);
}

void Settings::setData(const QString &key, const QByteArray &value)
{
    m_settings->setValue(key, value);
}

void Settings::sync()
{
    m_settings->sync();
}
