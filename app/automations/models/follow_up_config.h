#pragma once

// Settings of the automatic follow-up sequences that the server runs: the
// ordinary sequence, the one for contacts who came from an advertisement,
// the pace limits and the sales stages set along the way. Stage values are
// texts as the stage field writes them: empty leaves the stage unchanged,
// "__next__" moves to the next stage, otherwise a stage's name.

#include "common/models/auto_message_content.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct FollowUpStep {
    AutoMessageContent content; // sent while WhatsApp's 24-hour window is open
    int delayHours = 24; // silence before this step, counted from the previous one
    QString templateName; // sent when the window is closed; empty: not sent then
    QString templateLang = QStringLiteral("fr");
    QString stageOnSend;
    QString stageOnReply;

    // "J+n" for whole days, otherwise "n h".
    QString delayLabel() const;
    bool hasTemplate() const;
    // A step that cannot be sent ends the sequence there.
    bool isUsable() const;

    // The content's keys and the step's own, in one flat map.
    static FollowUpStep fromMap(const QVariantMap& map);
    QVariantMap toMap() const;

    bool operator==(const FollowUpStep&) const = default;
};

struct FollowUpConfig {
    // Ranges the editor keeps the values within.
    static constexpr int kMinPerDay = 1, kMaxPerDay = 5;
    static constexpr int kMinSecondAfterHours = 1, kMaxSecondAfterHours = 24;
    static constexpr int kMaxStopAfterDays = 90;

    bool enabled = false;
    QList<FollowUpStep> steps;
    bool autoStart = false;
    QString stageOnNewContact;
    QString stageOnFirstReply;
    int fastReplyHours = 0; // 0: off
    QString stageOnFastReply;
    int maxPerDay = 2;
    int secondAfterHours = 4;
    int stopAfterDays = 7; // 0: never
    QList<FollowUpStep> stepsPub; // empty: advertisement contacts follow `steps`
    int stopAfterDaysPub = 0; // 0: as stopAfterDays

    // Written with designated initializers; a field left empty keeps its value.
    struct Changes {
        std::optional<bool> enabled = std::nullopt;
        std::optional<QList<FollowUpStep>> steps = std::nullopt;
        std::optional<bool> autoStart = std::nullopt;
        std::optional<QString> stageOnNewContact = std::nullopt;
        std::optional<QString> stageOnFirstReply = std::nullopt;
        std::optional<int> fastReplyHours = std::nullopt;
        std::optional<QString> stageOnFastReply = std::nullopt;
        std::optional<int> maxPerDay = std::nullopt;
        std::optional<int> secondAfterHours = std::nullopt;
        std::optional<int> stopAfterDays = std::nullopt;
        std::optional<QList<FollowUpStep>> stepsPub = std::nullopt;
        std::optional<int> stopAfterDaysPub = std::nullopt;
    };
    FollowUpConfig copyWith(const Changes& changes) const;

    // An empty map (no document) gives the defaults. Throws FormatError when
    // a step's message holds a value of the wrong type.
    static FollowUpConfig fromMap(const QVariantMap& map);
    // Every key, stage texts and template names trimmed; no `updatedAt`.
    QVariantMap toMap() const;

    bool operator==(const FollowUpConfig&) const = default;
};

} // namespace zerya::models
