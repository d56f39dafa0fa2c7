#pragma once

// The evening WhatsApp digest of the clients still waiting, as the workspace
// stores it under `aiConfig.handoffDigest`. The cloud sends it and writes
// `lastResult`; the application edits the rest.

#include <QMap>
#include <QString>
#include <QVariantMap>

namespace zerya::models {

struct AppUser;

struct HandoffDigest {
    static inline const QString kKey = QStringLiteral("handoffDigest");

    bool enabled = false;
    int hour = 18;  // 0 to 23
    int minute = 0; // 0 to 59
    QString templateName;
    QString lang = QStringLiteral("fr");
    QString defaultNumber;
    // Branch identifier → the number of its person in charge, as typed.
    QMap<QString, QString> numbers;
    QString lastResult; // the cloud's; never written back

    // Tolerant: a missing or odd value gives its default; hours and minutes
    // are cut to whole numbers and held within their range.
    static HandoffDigest fromMap(const QVariantMap& map);
    // The keys the application owns, ready to store: the names trimmed ("fr"
    // for an empty language), numbers reduced to their digits, and a branch
    // whose number holds no digit left out.
    QVariantMap toMap() const;
    // The same keys, each named by its path under `aiConfig`, for a write
    // that replaces them one by one: `numbers` goes whole (a branch emptied
    // loses its old number) and `lastResult` stays.
    QVariantMap replacedKeys() const;

    // "18 h 05 — heure de Lubumbashi".
    QString heureTexte() const;

    // The characters 0 to 9 of a typed number.
    static QString chiffres(const QString& typed);

    bool operator==(const HandoffDigest&) const = default;
};

// Only an administrator of the workspace edits the digest.
bool handoffDigestMayEdit(const AppUser* user);

} // namespace zerya::models
