/*
 * Reads the lessons the cloud stores and gives their states a stored code, a singular label and a
 * tab title. fromMap is strict about texts but lenient about the status, which passes through
 * statut_lecon::depuis and falls back to enAttente. ligneDecision reuses the singular label to
 * tell who decided. apprentissageActif stands apart: it reads the workspace document, not a
 * lesson.
 */
#include "agent/models/ai_lesson.h"

#include "common/models/date_texte.h"
#include "common/models/record_reading.h"

namespace zerya::models {

namespace statut_lecon {

QString code(StatutLecon statut)
{
    // No default branch, so a compiler can warn when a new state is not handled; enAttente leaves
    // the switch for the return below.
    switch (statut) {
    case StatutLecon::retenue:
        return QStringLiteral("retenue");
    case StatutLecon::ignoree:
        return QStringLiteral("ignoree");
    case StatutLecon::enAttente:
        break;
    }
    return QStringLiteral("pending");
}

QString libelle(StatutLecon statut)
{
    switch (statut) {
    case StatutLecon::retenue:
        return QStringLiteral("Retenue");
    case StatutLecon::ignoree:
        return QStringLiteral("Écartée");
    case StatutLecon::enAttente:
        break;
    }
    return QStringLiteral("À examiner");
}

QString onglet(StatutLecon statut)
{
    switch (statut) {
    case StatutLecon::retenue:
        return QStringLiteral("Retenues");
    case StatutLecon::ignoree:
        return QStringLiteral("Écartées");
    case StatutLecon::enAttente:
        break;
    }
    return QStringLiteral("À examiner");
}

StatutLecon depuis(const std::optional<QString>& stored)
{
    // Compares with code() instead of a second list of texts, so both directions stay in step. A
    // new state must be in kTous, or its stored code reads as enAttente.
    for (StatutLecon statut : kTous)
        if (stored && *stored == code(statut))
            return statut;
    return StatutLecon::enAttente;
}

} // namespace statut_lecon

AiLesson AiLesson::fromMap(const QString& id, const QVariantMap& data)
{
    // A missing key becomes an empty text; a value of another type makes reading::text throw,
    // which ends fromMap.
    const auto text = [&data](const char* key) { return reading::text(data, QString::fromLatin1(key)).value_or(QString()); };
    AiLesson lesson;
    lesson.id = id;
    lesson.contactName = text("contactName");
    lesson.phone = text("phone");
    lesson.city = text("city");
    lesson.question = text("question");
    lesson.reponseIa = text("reponseIa");
    lesson.reponseHumaine = text("reponseHumaine");
    lesson.corrigePar = text("corrigePar");
    lesson.regle = text("regle");
    lesson.decidedBy = text("decidedBy");
    // Not shown, but part of a readable lesson.
    text("conversationId");
    // The result is dropped on purpose: the call is made for its type check, and without it a
    // lesson with a malformed value would be accepted.
    text("cible");
    lesson.pourLEquipe = reading::isTrue(data.value(QStringLiteral("pourLEquipe")));
    const QVariant status = data.value(QStringLiteral("status"));
    // Unlike the texts above, a status of another type does not throw; it counts as undecided.
    lesson.status = statut_lecon::depuis(status.typeId() == QMetaType::QString ? std::optional(status.toString())
                                                                               : std::nullopt);
    lesson.decidedAt = reading::cloudTimestamp(data.value(QStringLiteral("decidedAt")));
    return lesson;
}

QString AiLesson::titre() const
{
    const QString name = contactName.trimmed();
    // The blank test uses the trimmed name, so a name of spaces gives the phone.
    return name.isEmpty() ? phone : name;
}

QString AiLesson::ligneDecision() const
{
    if (decidedBy.isEmpty())
        return {};
    QString line = statut_lecon::libelle(status) + QStringLiteral(" par ") + decidedBy;
    if (decidedAt)
        line += QStringLiteral(" le ") + dateTexte(*decidedAt);
    return line;
}

bool apprentissageActif(const QVariantMap& tenantData)
{
    const QVariant config = tenantData.value(QStringLiteral("aiConfig"));
    if (!reading::isMap(config))
        return true;
    const QVariant stored = config.toMap().value(QStringLiteral("learningEnabled"));
    // Only a real boolean turns learning off: the text "false" or the number 0 leaves it on.
    return !(stored.typeId() == QMetaType::Bool && !stored.toBool());
}

} // namespace zerya::models
