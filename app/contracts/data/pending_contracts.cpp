/*
 * Keeps unfinished contract attempts as one JSON array under a single preference, so that a later
 * try can find the same id, number, date and filled text. No copy is held in memory: each
 * operation reads the whole list again, and those that change it write it back whole. The list
 * runs from oldest to newest, which the trimming in put relies on. Entries of all tenants share
 * it, and a key prefix tells them apart.
 */
#include "contracts/data/pending_contracts.h"

#include "platform/prefs/preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QVariantMap>

namespace zerya::data {

namespace {

// Kept in the device's preferences. The signing token is left out: nothing
// holds it before the contract is written, so a resumed attempt draws a new one.
const QString kContractPendingPref = QStringLiteral("contracts/pendingGenerations");
// Counts the entries of all tenants together, so a busy tenant can push out another's oldest
// attempts.
constexpr qsizetype kContractPendingMax = 50;

using PendingEntries = QList<QPair<QString, PendingContract>>;

// The id and creation time are stored beside the contract map because contractPendingRead takes
// them from there. The date format has to stay the same on both sides.
QVariantMap contractPendingToMap(const QString& key, const PendingContract& attempt)
{
    QVariantMap contract = attempt.contract.toMap();
    contract.remove(QStringLiteral("signToken"));
    return {{QStringLiteral("key"), key},
            {QStringLiteral("id"), attempt.contract.id},
            {QStringLiteral("createdAt"), attempt.contract.createdAt.toString(Qt::ISODateWithMs)},
            {QStringLiteral("contract"), contract},
            {QStringLiteral("filledJson"), attempt.filledJson}};
}

PendingEntries contractPendingRead()
{
    PendingEntries out;
    const QVariant value = prefs::Preferences::instance().value(kContractPendingPref);
    // An INI file may hand back a text with commas as a list of texts.
    const QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                                   : value.toString();
    // Empty or broken text parses to a null document, whose array is empty: the result is no
    // attempts, not an error.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    for (const QJsonValue& item : doc.array()) {
        const QVariantMap entry = item.toObject().toVariantMap();
        const QVariantMap stored = entry.value(QStringLiteral("contract")).toMap();
        const QString key = entry.value(QStringLiteral("key")).toString();
        PendingContract attempt;
        try {
            attempt.contract = models::Contract::fromMap(entry.value(QStringLiteral("id")).toString(), stored);
        } catch (...) {
            continue; // a damaged note only costs a new number
        }
        attempt.contract.createdAt =
            QDateTime::fromString(entry.value(QStringLiteral("createdAt")).toString(), Qt::ISODateWithMs);
        attempt.contract.signToken = models::Contract::newToken();
        attempt.filledJson = entry.value(QStringLiteral("filledJson")).toString();
        // An attempt is usable only with its key, id, number and date. Entries skipped here are
        // also absent from the list put writes back, so the next put removes them from the
        // preferences.
        if (key.isEmpty() || attempt.contract.id.isEmpty() || attempt.contract.number.isEmpty() ||
            !attempt.contract.createdAt.isValid())
            continue;
        out.append({key, attempt});
    }
    return out;
}

void contractPendingWrite(const PendingEntries& entries)
{
    auto& preferences = prefs::Preferences::instance();
    // An empty list removes the preference instead of leaving "[]" behind.
    if (entries.isEmpty()) {
        preferences.remove(kContractPendingPref);
    } else {
        QJsonArray array;
        for (const auto& [key, attempt] : entries)
            array.append(QJsonObject::fromVariantMap(contractPendingToMap(key, attempt)));
        preferences.setValue(kContractPendingPref,
                             QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
    }
    preferences.sync();
}

} // namespace

QString PendingContracts::key(const QString& conversationId, const QString& templateId) const
{
    // Gives "t1\nc1\nm1" for tenant t1, conversation c1 and template m1. The line break after the
    // tenant matters to count and forget: the prefix "t1\n" doesn't match a key of tenant t10.
    return m_tenantId + QLatin1Char('\n') + conversationId + QLatin1Char('\n') + templateId;
}

std::optional<PendingContract> PendingContracts::find(const QString& conversationId, const QString& templateId) const
{
    const QString wanted = key(conversationId, templateId);
    // The first match is enough, because put leaves at most one entry per key.
    for (const auto& [k, attempt] : contractPendingRead())
        if (k == wanted)
            return attempt;
    return std::nullopt;
}

void PendingContracts::put(const QString& conversationId, const QString& templateId,
                           const std::optional<PendingContract>& attempt) const
{
    const QString wanted = key(conversationId, templateId);
    PendingEntries entries = contractPendingRead();
    // Removing before appending replaces an earlier attempt and moves it to the end, where it
    // counts as the newest. With no attempt given, only the removal happens, which is how a
    // finished one is cleared.
    entries.removeIf([&wanted](const auto& e) { return e.first == wanted; });
    if (attempt)
        entries.append({wanted, *attempt});
    // Attempts nobody resumed do not pile up: the oldest go first.
    while (entries.size() > kContractPendingMax)
        entries.removeFirst();
    contractPendingWrite(entries);
}

int PendingContracts::count() const
{
    const QString prefix = m_tenantId + QLatin1Char('\n');
    int count = 0;
    for (const auto& entry : contractPendingRead())
        count += entry.first.startsWith(prefix) ? 1 : 0;
    return count;
}

void PendingContracts::forget() const
{
    PendingEntries entries = contractPendingRead();
    const QString prefix = m_tenantId + QLatin1Char('\n');
    const qsizetype before = entries.size();
    entries.removeIf([&prefix](const auto& entry) { return entry.first.startsWith(prefix); });
    // Writes only when something was removed, which spares a needless save.
    if (entries.size() != before)
        contractPendingWrite(entries);
}

void PendingContracts::forgetAll()
{
    // Writing an empty list drops the preference itself, for every tenant on the device.
    contractPendingWrite({});
}

} // namespace zerya::data
