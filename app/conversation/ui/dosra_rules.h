#pragma once

// The values of the operator's two Dosra sheets (account creation and
// subscription extension), apart from their widgets.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>

class QRandomGenerator;

namespace zerya::ui::dosra {

// Lower-case letters and digits without the look-alikes i, l, o, 0 and 1.
inline constexpr QStringView kPasswordAlphabet = u"abcdefghjkmnpqrstuvwxyz23456789";
inline constexpr int kPasswordLength = 8;

// A new initial password. Drawn from the system's secure source unless a
// test hands its own generator.
QString generatePassword(QRandomGenerator* source = nullptr);

// The end of a subscription extended by `mois` months: from the current end
// ("yyyy-MM-dd") when it can be read and is not before today, else from
// today; the day of the month is kept, clamped to the target month's last
// day. "—" for fewer than one month.
QString nouvelleFin(const QString& finActuelle, int mois, const QDate& today);

// The months typed: a whole number, 0 otherwise.
int nbMois(const QString& text);
// The monthly amount typed, a decimal comma accepted; 0 when unreadable.
double prixMois(const QString& text);

// The sector choices: the workspace's, with the client's own first when it
// is not among them.
QStringList secteurOptions(const QStringList& secteurs, const QString& actuel);
// The currency choices: the workspace's codes, then the current one when missing.
QStringList deviseChoix(const QStringList& codes, const QString& actuelle);

// The error under a field of the account form; empty when it is valid.
QString erreurRequis(const QString& text);
QString erreurTelephone(const QString& text);
QString erreurEmail(const QString& text);
QString erreurMotDePasse(const QString& text);

} // namespace zerya::ui::dosra
