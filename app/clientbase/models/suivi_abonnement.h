#pragma once

// The subscription ladder: what was done at each step of a subscriber's
// schedule, the file the cloud keeps per client, and the remembered
// relaunch choices.

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

// The client's answer to a gesture, in the order the sheet offers them.
enum class IssueEchelon { promesse, paye, echelonnement, difficulte, injoignable, refus };

struct IssueEchelonInfo {
    QString cle;
    QString emoji;
    QString libelle;
    bool arreteRappels = false;
};

inline constexpr IssueEchelon kIssuesEchelon[] = {IssueEchelon::promesse,   IssueEchelon::paye,
                                                  IssueEchelon::echelonnement, IssueEchelon::difficulte,
                                                  IssueEchelon::injoignable, IssueEchelon::refus};

const IssueEchelonInfo& infoIssue(IssueEchelon issue);
// The first answer whose key is exactly `cle`.
std::optional<IssueEchelon> issueDepuisCle(const QString& cle);

// The gesture kinds, in the order the gesture sheet offers them.
inline const QString kGestesEchelon[] = {QStringLiteral("appel"),  QStringLiteral("whatsapp"),
                                         QStringLiteral("email"),  QStringLiteral("visite"),
                                         QStringLiteral("courrier"), QStringLiteral("suspension"),
                                         QStringLiteral("note")};

// Label and emoji of a gesture kind; any other kind is a note.
QString nomActionEchelon(const QString& type);
QString emojiActionEchelon(const QString& type);

// The subscription end in words, `days` from today to it.
QString echeanceLisible(int days);

struct GesteEchelon {
    QString type;
    std::optional<IssueEchelon> issue;
    QString note;
    QString by;
    std::optional<QDateTime> at; // local time
    QString promisPour;

    static GesteEchelon fromMap(const QVariantMap& map);
    // "☎️ Appelé par Awa, il y a 2 h — a promis de payer".
    QString libelle(const QDateTime& now) const;
};

struct SuiviAbonnement {
    QMap<QString, GesteEchelon> echelons;
    bool clos = false;
    std::optional<IssueEchelon> issue;
    QString promisPour;
    QString dernierEchelon;
    QString dernierPar;
    std::optional<QDateTime> dernierAt;

    // The empty file stands for a client without a document.
    static SuiviAbonnement fromMap(const QVariantMap& map);
};

struct RelancePrefs {
    QString templateName;
    QString rawBody;
    bool withButton = true;

    static RelancePrefs fromMap(const QVariantMap& map);
};

} // namespace zerya::models
