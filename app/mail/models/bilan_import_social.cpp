/*
 * Decodes the server's import and name recovery answers, adds import batches into a running total
 * and words the outcome for the user.
 */
#include "mail/models/bilan_import_social.h"

#include "mail/models/lecture_stricte.h"

namespace zerya::models {

BilanImportSocial BilanImportSocial::fromMap(const QVariantMap& map)
{
    BilanImportSocial b;
    b.publications = lecture::entier(map, QStringLiteral("publications"));
    b.commentaires = lecture::entier(map, QStringLiteral("commentaires"));
    b.fils = lecture::entier(map, QStringLiteral("fils"));
    b.messages = lecture::entier(map, QStringLiteral("messages"));
    b.fini = lecture::vrai(map, QStringLiteral("fini"));
    return b;
}

BilanImportSocial BilanImportSocial::plus(const BilanImportSocial& autre) const
{
    BilanImportSocial b;
    b.publications = publications + autre.publications;
    b.commentaires = commentaires + autre.commentaires;
    b.fils = fils + autre.fils;
    b.messages = messages + autre.messages;
    // fini is taken from the newer batch, not combined, so order matters: call plus on the running
    // total with the latest batch as argument. A default total is already finished, and adding an
    // unfinished batch makes it unfinished.
    b.fini = autre.fini;
    return b;
}

NomsRetrouves NomsRetrouves::fromMap(const QVariantMap& map)
{
    NomsRetrouves n;
    n.trouves = lecture::entier(map, QStringLiteral("trouves"));
    n.manques = lecture::entier(map, QStringLiteral("manques"));
    n.total = lecture::entier(map, QStringLiteral("total"));
    n.raison = lecture::texte(map, QStringLiteral("raison"));
    return n;
}

QString NomsRetrouves::message(const QString& separator) const
{
    if (trouves == 0 && manques == 0)
        return QStringLiteral("Toutes les conversations portent déjà un nom.");
    QString texte = QStringLiteral("%1 nom(s) retrouvé(s)").arg(trouves);
    // With 3 found and 0 missed the text is "3 nom(s) retrouvé(s)."; with 2 missed the sentence
    // goes on instead of ending there.
    texte += manques < 1 ? QStringLiteral(".") : QStringLiteral(", %1 sans nom.").arg(manques);
    if (!raison.isEmpty())
        texte += separator + raison;
    return texte;
}

QString sansCodeEntreCrochets(const QString& text)
{
    // "[abc] Refus" has its match at 4, so the text from 6 on, "Refus", is returned. No match
    // gives -1 and leaves the text whole, as does a match at 0.
    const qsizetype fin = text.indexOf(QStringLiteral("] "));
    return fin >= 1 ? text.mid(fin + 2) : text;
}

} // namespace zerya::models
