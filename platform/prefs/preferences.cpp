/*
 * Serves the preferences from one QSettings, created when first needed. The accessors all go
 * through store(), which picks the file from the override path at that moment and keeps it until
 * useFile() drops it. The typed getters give nullopt instead of a default, so the fallback is the
 * caller's choice.
 */
#include "platform/prefs/preferences.h"

#include <QSettings>

namespace zerya::prefs {

namespace {

QString& overrideFile()
{
    static QString path;
    return path;
}

} // namespace

Preferences::Preferences() = default;

Preferences& Preferences::instance()
{
    static Preferences prefs;
    return prefs;
}

void Preferences::useFile(const QString& path)
{
    // The path is set before the reset, so the next store() opens the new file. The old QSettings
    // writes its pending changes as it is destroyed.
    overrideFile() = path;
    instance().m_store.reset();
}

QSettings& Preferences::store() const
{
    if (!m_store) {
        m_store = overrideFile().isEmpty()
                      ? std::make_unique<QSettings>()
                      : std::make_unique<QSettings>(overrideFile(), QSettings::IniFormat);
    }
    return *m_store;
}

bool Preferences::contains(const QString& key) const
{
    return store().contains(key);
}

QVariant Preferences::value(const QString& key) const
{
    return store().value(key);
}

std::optional<QString> Preferences::text(const QString& key) const
{
    const QVariant v = store().value(key);
    // A value of another type, such as a list, counts as absent rather than being converted.
    if (!v.isValid() || v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<QStringList> Preferences::textList(const QString& key) const
{
    const QVariant v = store().value(key);
    if (!v.isValid())
        return std::nullopt;
    // The INI format stores an empty list as an empty value.
    if (v.typeId() == QMetaType::QString)
        return v.toString().isEmpty() ? QStringList() : QStringList{v.toString()};
    return v.toStringList();
}

std::optional<bool> Preferences::flag(const QString& key) const
{
    const QVariant v = store().value(key);
    if (!v.isValid())
        return std::nullopt;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // An INI file gives booleans back as text. The match is exact: "True" or "1" gives nullopt.
    const QString t = v.toString();
    if (t == u"true")
        return true;
    if (t == u"false")
        return false;
    return std::nullopt;
}

void Preferences::setValue(const QString& key, const QVariant& value)
{
    store().setValue(key, value);
}

void Preferences::remove(const QString& key)
{
    store().remove(key);
}

void Preferences::sync()
{
    store().sync();
}

QString Preferences::fileName() const
{
    return store().fileName();
}

} // namespace zerya::prefs
