/*
 * Reads a buyer's follow-up mark from its stored map and words its state and age. EtatSuivi wraps
 * one enum value, and its getters look up the matching constant row through spInfo.
 * SuiviProduit::fromMap resolves the state key first and gives up without one, then fills the
 * rest; libelle joins the state, the author and the age from depuis. The caller supplies `now`, so
 * the clock is not read here.
 */
#include "clientbase/models/suivi_produit.h"

#include "base/values.h"
#include "common/models/palette.h"

#include <algorithm>

namespace zerya::models {

namespace {

struct SpEtatInfo {
    const char* cle;
    const char* emoji;
    const char* libelle;
    const char* aide;
    bool ouvert;
    QRgb couleur; // 0: the theme's hint colour
};

// The enum value is the row index: the rows must keep the order of EtatSuivi::Valeur, or a state
// would take another one's key and wording.
const SpEtatInfo& spInfo(EtatSuivi::Valeur valeur)
{
    static const SpEtatInfo infos[] = {
        {"ok", "\U0001F7E2", "Tout va bien", "utilise le produit", false, palette::kFollowUpInUse},
        {"pas_demarre", "\U0001F7E1", "Pas encore démarré", "acquis, jamais lancé", true, palette::kFollowUpNotStarted},
        {"difficulte", "\U0001F7E0", "Difficulté / en attente", "formation, matériel, question", true,
         palette::kFollowUpDifficulty},
        {"injoignable", "\U0001F534", "Injoignable", "ne répond pas — à rappeler", true, palette::kFollowUpUnreachable},
        {"abandon", "\u26AB", "Abandonné", "ne s'en servira pas", false, 0},
    };
    return infos[valeur];
}

// ISO 8601 text as a local date-time; none when it does not read.
std::optional<QDateTime> spMoment(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // Text ending in "Z" is converted, so 10:00 UTC becomes 11:00 on a machine one hour ahead;
    // text without a zone is already local.
    return parsed.toLocalTime();
}

} // namespace

QString EtatSuivi::cle() const { return QString::fromUtf8(spInfo(m_valeur).cle); }
QString EtatSuivi::emoji() const { return QString::fromUtf8(spInfo(m_valeur).emoji); }
QString EtatSuivi::libelle() const { return QString::fromUtf8(spInfo(m_valeur).libelle); }
QString EtatSuivi::aide() const { return QString::fromUtf8(spInfo(m_valeur).aide); }
bool EtatSuivi::ouvert() const { return spInfo(m_valeur).ouvert; }

QColor EtatSuivi::couleur(const QColor& hint) const
{
    const QRgb rgb = spInfo(m_valeur).couleur;
    return rgb ? QColor::fromRgba(rgb) : hint;
}

const QList<EtatSuivi>& EtatSuivi::valeurs()
{
    // depuisCle walks this list, so a state left out of it could not be read back from its key.
    static const QList<EtatSuivi> all{ok, pasDemarre, difficulte, injoignable, abandon};
    return all;
}

std::optional<EtatSuivi> EtatSuivi::depuisCle(const QString& cle)
{
    for (const EtatSuivi etat : valeurs()) {
        if (etat.cle() == cle)
            return etat;
    }
    return std::nullopt;
}

std::optional<SuiviProduit> SuiviProduit::fromMap(const QVariantMap& map)
{
    const QVariant etat = map.value(QStringLiteral("etat"));
    if (etat.typeId() != QMetaType::QString)
        return std::nullopt;
    const std::optional<EtatSuivi> connu = EtatSuivi::depuisCle(etat.toString());
    // An unknown state rejects the whole mark. Going on would leave the default `ok` and show the
    // buyer as doing well.
    if (!connu)
        return std::nullopt;
    SuiviProduit s;
    s.conversationId = values::text(map, QStringLiteral("conversationId"));
    s.etat = *connu;
    s.type = values::text(map, QStringLiteral("type"));
    s.note = values::text(map, QStringLiteral("note"));
    s.by = values::text(map, QStringLiteral("by"));
    // An unreadable date does not reject the mark; libelle then ends with "date inconnue".
    s.at = spMoment(map.value(QStringLiteral("at")));
    s.clientName = values::text(map, QStringLiteral("clientName"));
    s.jourAchat = values::text(map, QStringLiteral("jourAchat"));
    return s;
}

QString SuiviProduit::libelle(const QDateTime& now) const
{
    QString out = etat.emoji() + QLatin1Char(' ') + etat.libelle();
    if (!by.isEmpty())
        out += QStringLiteral(" — ") + by;
    return out + QStringLiteral(", ") + depuis(at, now);
}

QString SuiviProduit::depuis(const std::optional<QDateTime>& at, const QDateTime& now)
{
    if (!at || !at->isValid())
        return QStringLiteral("date inconnue");
    // Whole units, truncated toward zero, of the absolute instants' gap.
    const qint64 ms = at->msecsTo(now);
    const qint64 minutes = ms / 60000;
    // A future moment gives a negative count, which also lands here; the floor of 1 covers it as
    // well as gaps under a minute.
    if (minutes < 60)
        return QStringLiteral("il y a %1 min").arg(std::max<qint64>(minutes, 1));
    const qint64 heures = ms / 3600000;
    if (heures < 24)
        return QStringLiteral("il y a %1 h").arg(heures);
    // Counts 24-hour spans, not calendar days: 47 hours give 1, hence "hier", even if the date is
    // two days back.
    const qint64 jours = ms / 86400000;
    if (jours == 1)
        return QStringLiteral("hier");
    if (jours < 31)
        return QStringLiteral("il y a %1 jours").arg(jours);
    // Months are blocks of 30 days: 31 days give 1 and 359 give 11, the last value worded in
    // months.
    const qint64 mois = jours / 30;
    if (mois <= 11)
        return QStringLiteral("il y a %1 mois").arg(mois);
    // From 360 to 364 days the months already reach 12 while 360 / 365 is still 0, so the floor
    // makes it one year; 730 days give 2.
    return QStringLiteral("il y a %1 an(s)").arg(std::max<qint64>(jours / 365, 1));
}

// 30 gives "J+30"; the number is not padded.
QString JalonSuivi::code() const
{
    return QStringLiteral("J+%1").arg(jours);
}

} // namespace zerya::models
