#pragma once

// The workspace's unattended replies as the cloud reads them: the welcome and
// away messages with the opening hours (map "automation" of the workspace
// document) and the keyword rules (collection "keywordRules").

#include "common/models/auto_message_content.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariantMap>

namespace zerya::models {

struct AutomationConfig {
    bool welcomeEnabled = false;
    AutoMessageContent welcome;
    QString welcomeFallbackAgent; // what "{agent}" becomes when nobody is assigned
    bool awayEnabled = false;
    AutoMessageContent away;
    QString awayFallbackAgent;
    bool hoursEnabled = false;
    int startMinutes = 480; // after midnight, wall-clock
    int endMinutes = 1080;
    QList<int> days; // 1 = Monday … 7 = Sunday; empty: every day

    // What a screen shows until the stored configuration is loaded.
    static AutomationConfig defaults() { return {}; }

    // From the "automation" map; missing or malformed parts give the defaults.
    // Throws FormatError when a content key holds a value of the wrong type.
    static AutomationConfig fromMap(const QVariantMap& automation);
    // {"automation": {...}} for a merge into the workspace document: each
    // message with every content key, so the merge replaces it whole, and the
    // whole list of days. Other keys of the map ("testPhone") are left alone.
    QVariantMap toMap() const;

    QTime start() const { return QTime(startMinutes / 60, startMinutes % 60); }
    QTime end() const { return QTime(endMinutes / 60, endMinutes % 60); }

    bool operator==(const AutomationConfig&) const = default;
};

struct KeywordRule {
    inline static const QString kContains = QStringLiteral("contains");
    inline static const QString kExact = QStringLiteral("exact");
    // applyStage value: move the contact to the next sales stage.
    inline static const QString kNextStage = QStringLiteral("__next__");

    QString id;
    QStringList keywords; // as typed, trimmed; compared by the cloud
    QString matchType = kContains;
    AutoMessageContent content;
    QString applyStage; // "" leaves the stage, kNextStage, or a stage's name
    QString fallbackAgent;
    bool enabled = true;

    // Older documents may carry the reply only in "replyText". Throws
    // FormatError when a content key holds a value of the wrong type.
    static KeywordRule fromMap(const QString& id, const QVariantMap& map);

    bool operator==(const KeywordRule&) const = default;
};

} // namespace zerya::models
