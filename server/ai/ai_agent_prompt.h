#pragma once

// What the AI agent tells the model and how it reads the answer: pure
// functions of the workspace's settings and the conversation, so that the
// wording and the reading are checked without a provider.

#include "server/ai/ai_chat.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace zerya::server {

// The keys of the workspace's `aiConfig` the agent works with, read as the
// application reads them (a boolean of another type: off, or on for the
// keys that default to on).
struct AgentSettings {
    bool enabled = false;
    bool whatsapp = true;
    QString tone;
    QString objective;
    QString knowledgeText;
    bool greetOnce = true;
    QString emojiLevel;  // "none", "low", "moderate"
    QString replyLength; // "short", "normal"
    bool noPricePolicy = true;
    bool catalogLookup = false;
    bool webPages = false;
    // Staff questions about the business's figures, answered even with the agent off.
    bool entrepriseLookup = false;
    QMap<QString, bool> entrepriseDomaines; // a domain without an entry is open
    QString entrepriseKnowledge;            // for recognised employees only
    bool clientContext = false;
    bool clientHistory = false; // only with clientContext
    bool setStage = false;
    bool setCity = false;
    bool setBusiness = false;
    bool handover = false;
    bool orders = false;
    bool sendFile = false;
    int followUpAfterHours = 0;
    bool followUpCompose = false;
    int replyDelaySeconds = 8; // clamped to 0–120

    static AgentSettings fromMap(const QVariantMap& aiConfig);
    // Closed only by a stored false.
    bool domainOpen(const QString& key) const { return entrepriseDomaines.value(key, true); }
};

struct AgentPageEntry {
    QString id;
    QString label;
    QString description;
};

// A catalogue article as the client may hear of it: never its cost.
struct AgentCatalogEntry {
    QString name;
    double price = 0;
    QString devise;
    bool service = false;
    QList<QPair<QString, double>> stock; // branch name → quantity; read only when stock is kept
};

struct AgentSale {
    QDateTime at;
    QList<QPair<QString, double>> totals; // currency → amount
    QStringList lines;                    // "2 × Panneau 300 W"
};

struct AgentQuickReply {
    QString id;
    QString title; // "/" and its shortcut, as the team knows it
    QString kind;  // "texte", "image", "vidéo", "document", "audio", with "boutons" or "liste"
    QString text;
};

struct AgentLine {
    bool fromClient = true;
    QString text;
};

// Everything the prompt is built from, read on the worker.
struct AgentContext {
    QString businessName;
    AgentSettings settings;
    bool agentWroteBefore = false;
    // The client as the conversation holds it; used only with `clientContext`.
    QString contactName;
    QString stage;
    QString city;
    QVariantMap business;
    QString subscriptionEnd;
    QStringList stageNames; // the pipeline, in order; offered with `setStage`
    QStringList cityNames;  // the branches; offered with `setCity`
    QList<AgentPageEntry> pages; // offered with `webPages`
    QList<AgentCatalogEntry> catalog; // with `catalogLookup`, in name order
    bool stockKept = false;           // the availability per branch is known
    QList<AgentSale> sales;           // with `clientHistory`, latest first
    QList<QPair<QString, double>> owed; // what the client's open invoices still owe, per currency
    QList<AgentQuickReply> quickReplies; // offered with `sendFile`
    QList<AgentLine> history;    // oldest first, the latest client message last
};

// The system turn then the conversation as user / assistant turns.
QList<ChatTurn> agentPrompt(const AgentContext& context);

struct AgentPageText {
    QString id;
    QString label;
    QString text; // empty when the page could not be read
};

// The same conversation with the pages' texts given, no more pages to ask for.
QList<ChatTurn> agentPromptWithPages(const AgentContext& context, const QList<AgentPageText>& pages);

// A follow-up the agent writes itself: the workspace's follow-up text as the instruction.
QList<ChatTurn> agentFollowUpPrompt(const AgentContext& context, const QString& instruction);

struct AgentHandoff {
    QString type; // "commande" or "attente"
    QString motif;
    QString detail;
};

struct AgentReply {
    QString answer;
    std::optional<AgentHandoff> handoff;
    QStringList pages; // known identifiers only, at most 3
    QString stage;
    QString city;
    QString business;
    QString quickReply; // the identifier in "envoi", checked by the sender
};

// The model's reply: one JSON object, fenced or with text around it
// tolerated; a reply that is no such object is the answer itself.
AgentReply readAgentReply(const QString& content, const QStringList& knownPages = {});

// Each page's text is cut to this many characters.
inline constexpr int kAgentPageChars = 6000;
inline constexpr int kAgentMaxPages = 3;
inline constexpr int kAgentHistory = 20;
inline constexpr int kAgentCatalogItems = 200;
inline constexpr int kAgentSales = 5;

} // namespace zerya::server
