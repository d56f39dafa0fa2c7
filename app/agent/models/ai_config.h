#pragma once

// What a workspace decides about its AI agent, kept in the workspace
// document under `aiConfig`. The agent runs in the cloud, which reads the
// same map; other keys of that map (`learningEnabled`, `handoffDigest`)
// belong to their own screens and survive every save of this record.

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

struct AiConfig {
    static inline const QString kDefaultTone = QStringLiteral("chaleureux, professionnel, vouvoiement, messages courts");

    bool enabled = false;
    bool whatsapp = true;
    bool email = false; // no control here: carried through
    bool messenger = false;
    QString tone = kDefaultTone;
    QString objective;
    QString knowledgeText;
    bool greetOnce = true;
    QString emojiLevel = QStringLiteral("low");    // "none", "low" or "moderate"
    QString replyLength = QStringLiteral("normal"); // "short" or "normal"
    bool noPricePolicy = true;
    bool catalogLookup = false;
    bool webPages = false;
    bool entrepriseLookup = false;
    // Domain key → open; a domain without an entry is open.
    QMap<QString, bool> entrepriseDomaines;
    QString entrepriseKnowledge;
    bool actionSetStage = false;
    bool actionSetCity = false;
    bool actionSetBusiness = false;
    bool actionHandover = false;
    bool actionOrders = false;
    bool actionSendFile = false;
    bool notifyTeam = false; // no control here: carried through
    bool missedCallReply = false;
    bool clientContext = false;
    bool clientHistory = false;
    int followUpAfterHours = 0; // 0: never
    bool followUpCompose = false;
    int replyDelaySeconds = 8;
    std::optional<QString> defaultCityId; // no control here: carried through

    // A missing map reads as an empty one. Throws FormatError when the map,
    // `channels`, `tools`, `actions` or the domains are not maps, a text is
    // not a text or a number not a number; a boolean of another type reads
    // false (true for whatsapp, greetOnce and noPricePolicy).
    static AiConfig fromMap(const std::optional<QVariantMap>& map);
    // The 18 keys (19 with a non-empty defaultCityId), nested maps whole.
    QVariantMap toMap() const;

    // Whether a domain stays open to the staff's questions.
    bool domaineOuvert(const QString& key) const { return entrepriseDomaines.value(key, true); }

    bool operator==(const AiConfig&) const = default;
};

} // namespace zerya::models
