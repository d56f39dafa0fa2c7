#pragma once

// The device's key-value preferences (theme, cached session, remembered
// choices), kept by QSettings in the user's configuration folder, or in the
// data folder's own file when another data folder is chosen. Never for
// secrets: those go to the system keyring.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

namespace zerya::prefs {

class Preferences {
public:
    // The process-wide store.
    static Preferences& instance();
    // Keeps the preferences in this INI file (an empty path goes back to the
    // user's store). Earlier references stay valid.
    static void useFile(const QString& path);

    bool contains(const QString& key) const;
    QVariant value(const QString& key) const;
    // None when absent or not a text.
    std::optional<QString> text(const QString& key) const;
    // None when absent; a single text reads as a one-element list.
    std::optional<QStringList> textList(const QString& key) const;
    std::optional<bool> flag(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    // Writes pending changes to disk.
    void sync();
    // The file that holds them, for what lives beside it.
    QString fileName() const;

private:
    Preferences();
    QSettings& store() const;

    mutable std::unique_ptr<QSettings> m_store;
};

} // namespace zerya::prefs
