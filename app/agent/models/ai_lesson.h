#pragma once

// A case the cloud keeps when a person writes to a client right after the
// AI agent answered: what was asked, both answers and a proposed rule. The
// cloud writes these documents and carries out every decision on them;
// the application only reads them.

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <array>
#include <optional>

namespace zerya::models {

// In tab order.
enum class StatutLecon { enAttente, retenue, ignoree };

namespace statut_lecon {

inline constexpr std::array<StatutLecon, 3> kTous{StatutLecon::enAttente, StatutLecon::retenue,
                                                  StatutLecon::ignoree};

// The stored `status`: "pending", "retenue", "ignoree".
QString code(StatutLecon statut);
// "À examiner", "Retenue", "Écartée".
QString libelle(StatutLecon statut);
// "À examiner", "Retenues", "Écartées".
QString onglet(StatutLecon statut);
// The state of a stored code; enAttente for any other text or none.
StatutLecon depuis(const std::optional<QString>& code);

} // namespace statut_lecon

struct AiLesson {
    QString id;
    QString contactName;
    QString phone;
    QString city;
    QString question;
    QString reponseIa;
    QString reponseHumaine;
    QString corrigePar;
    QString regle;
    bool pourLEquipe = false; // its rule may go to the procedures manual
    StatutLecon status = StatutLecon::enAttente;
    std::optional<QDateTime> decidedAt;
    QString decidedBy;

    // Throws FormatError when a text key (conversationId and cible
    // included) holds something else; `decidedAt` that is no date-time
    // reads as absent.
    static AiLesson fromMap(const QString& id, const QVariantMap& data);

    // The trimmed name when not blank, else the phone.
    QString titre() const;
    // "Retenue par Awa le 05/03/2026"; without decidedAt it ends after the
    // name; empty without decidedBy.
    QString ligneDecision() const;

    bool operator==(const AiLesson&) const = default;
};

// The learning switch of the workspace document: on unless
// `aiConfig.learningEnabled` is stored as the boolean false.
bool apprentissageActif(const QVariantMap& tenantData);

} // namespace zerya::models
