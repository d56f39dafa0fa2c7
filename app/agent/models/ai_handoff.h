#pragma once

// One line of the lists of clients left to the staff by the AI agent (or a
// colleague): what the agent recorded in its handoff document, with the
// contact data of the live conversation for a client still waiting. The same
// record serves the conversations where the agent is muted.

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>

namespace zerya::cloud {
struct DocumentSnapshot;
}

namespace zerya::models {

struct AiHandoff {
    QString id;
    QString type = QStringLiteral("attente");  // "commande" or "attente"
    QString status = QStringLiteral("pending"); // "pending" or "resolved"
    QString conversationId;
    QString contactName;
    QString entreprise;
    QString email;
    QString phone;
    QString city;
    QString motif;
    QString detail;
    int rappels = 0;
    std::optional<QDateTime> createdAt; // local time
    QString resolvedByName;
    bool hasHandoffDoc = false;

    static AiHandoff fromHandoffDoc(const cloud::DocumentSnapshot& doc);
    // A client waiting: contact data from the conversation, the agent's
    // record from the handoff when there is one.
    static AiHandoff fromConversation(const cloud::DocumentSnapshot& conversation,
                                      const std::optional<AiHandoff>& handoff = std::nullopt);

    bool isResolved() const { return status == QLatin1String("resolved"); }
    bool isCommande() const { return type == QLatin1String("commande"); }

    // Whole hours waited until now (zerya::now()), never below 0.
    int heures() const;
    int heures(const QDateTime& now) const;
    // "à l'instant", "{h} h" or "{d} j".
    QString age() const;
    QString age(const QDateTime& now) const;
    // The name, else "+" and the number, else the conversation.
    QString titre() const;
    // 0 to 3; 0 for a resolved line.
    int urgence() const;
    int urgence(const QDateTime& now) const;
};

// "à l'instant", "{h} h" or "{d} j" for a wait of whole hours.
QString ageTexte(int heures);
// 0 to 3 for a wait of whole hours.
int urgenceDe(int heures);

// The period a list covers.
enum class PeriodeHandoff { aujourdhui, semaine, mois, personnalisee };

// Start (included) and end (excluded), local times. The chosen range of
// `personnalisee` is the screen's: here it reads as today.
std::pair<QDateTime, QDateTime> bornes(PeriodeHandoff periode, const QDateTime& now);

// The three figures of an agent's activity report. A figure whose server read
// failed is counted from the device's cache (0 when that fails too, or for a
// count); one that reached the cap of documents read may be short.
struct ChiffreRapport {
    int valeur = 0;
    bool echec = false;
    bool plafonne = false;
};

struct ChiffresRapport {
    ChiffreRapport enAttente;
    ChiffreRapport iaMuette;
    ChiffreRapport resolusParMoi;
};

} // namespace zerya::models
