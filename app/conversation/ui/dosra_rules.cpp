/*
 * Turns typed text into values, choices and error messages for the two sheets, keeping no data
 * between calls. The readers fall back to a neutral value instead of failing, as nbMois does with
 * 0, which nouvelleFin answers with a dash. The checkers return an empty string for valid input
 * and a short message otherwise.
 */
#include "conversation/ui/dosra_rules.h"
#include "common/models/montant_saisi.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cmath>

namespace zerya::ui::dosra {

QString generatePassword(QRandomGenerator* source)
{
    QRandomGenerator* random = source ? source : QRandomGenerator::system();
    QString password;
    password.reserve(kPasswordLength);
    // bounded() excludes its upper limit, so the index stays within the alphabet.
    for (int i = 0; i < kPasswordLength; ++i)
        password += kPasswordAlphabet.at(random->bounded(int(kPasswordAlphabet.size())));
    return password;
}

QString nouvelleFin(const QString& finActuelle, int mois, const QDate& today)
{
    if (mois < 1)
        return QStringLiteral("—");
    const QString text = finActuelle.trimmed();
    QDate start = QDate::fromString(text, Qt::ISODate);
    // A full ISO timestamp is accepted too; only its date part counts.
    if (!start.isValid())
        start = QDateTime::fromString(text, Qt::ISODate).date();
    if (!start.isValid() || start < today)
        start = today;
    // QDate::addMonths clamps the day to the target month's last day.
    return start.addMonths(mois).toString(QStringLiteral("yyyy-MM-dd"));
}

int nbMois(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

double prixMois(const QString& text)
{
    return models::montantOuZero(text);
}

QStringList secteurOptions(const QStringList& secteurs, const QString& actuel)
{
    QStringList out = secteurs;
    // The comparison is exact, so a value that differs only in case is added as a further choice.
    if (!actuel.isEmpty() && !out.contains(actuel))
        out.prepend(actuel);
    return out;
}

QStringList deviseChoix(const QStringList& codes, const QString& actuelle)
{
    QStringList out = codes;
    if (!actuelle.isEmpty() && !out.contains(actuelle))
        out << actuelle;
    return out;
}

QString erreurRequis(const QString& text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("Champ requis") : QString();
}

QString erreurTelephone(const QString& text)
{
    int digits = 0;
    // Spaces, signs and dots are skipped: "12 34 56 78" has 8 digits and passes.
    for (QChar c : text)
        if (c >= u'0' && c <= u'9')
            ++digits;
    return digits >= 8 ? QString() : QStringLiteral("Numéro invalide");
}

QString erreurEmail(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QStringLiteral("Champ requis");
    static const QRegularExpression shape(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"));
    return shape.match(t).hasMatch() ? QString() : QStringLiteral("Email invalide");
}

QString erreurMotDePasse(const QString& text)
{
    return text.trimmed().size() < 6 ? QStringLiteral("6 caractères min.") : QString();
}

} // namespace zerya::ui::dosra
