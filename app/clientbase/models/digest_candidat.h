#pragma once

// The evening digest as the cloud composes it: the counts of a dry run, the
// clients with something to receive today, and the texts the sending
// screens build from them. The cloud holds every rule; these only read.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

// One client with a digest to receive today.
struct DigestCandidat {
    QString id;
    QString nom;
    QString phone; // without the plus sign
    QString email;
    QString genre; // "jour", "silence" or "jalon"
    QString corps; // the message exactly as it will go out
    bool dejaVu = false;
    bool dejaWa = false;
    bool dejaMail = false;
    bool whatsappPossible = true;
    int nbExtras = 0;

    bool emailPossible() const { return email.contains(QLatin1Char('@')); }

    static DigestCandidat fromMap(const QVariantMap& map);
};

// The value under a key as text: a whole number stored as a real keeps all
// its digits; absent, null or a list gives "".
QString digestTexte(const QVariant& value);

// The candidates of the kind (empty: every kind) whose "nom phone email",
// lower-cased, contains the query (already trimmed and lower-cased).
QList<DigestCandidat> filtrerCandidats(const QList<DigestCandidat>& candidats, const QString& genre,
                                       const QString& requete);

// True when the shown list is not empty and every one of its candidates is
// selected: the selection button then reads "Aucun".
bool tousSelectionnes(const QList<DigestCandidat>& filtres, const QStringList& selection);
// "Aucun" takes the shown candidates out of the selection, "Tout" adds those
// missing at the end; hidden ones stay either way.
QStringList basculerTout(const QList<DigestCandidat>& filtres, QStringList selection);

// "🟠 Silencieux", "🎉 Jalon", else "🟢 Journée".
QString libelleGenre(const QString& genre);
// What was already sent today; empty when nothing.
QString statutCandidat(const DigestCandidat& c);
// The hint line under a row's title.
QString detailsCandidat(const DigestCandidat& c);
// "par e-mail", "par WhatsApp ET par e-mail", else "par WhatsApp".
QString phraseCanal(const QString& canal);
// "{w} WhatsApp, {m} e-mail" and the failures, with a full stop.
QString texteEnvoiDigest(qint64 whatsapp, qint64 email, qint64 echecs);

// The reply of a dry run or of a send made at once.
struct EssaiDigest {
    qint64 envoyes = 0;
    QVariantMap compte;
    QVariantMap ecartes;

    static EssaiDigest fromMap(const QVariantMap& reply);
    // The seven lines of a dry run.
    QString resume() const;
};

// The manual sending list.
struct ListeDigest {
    QList<DigestCandidat> candidats;
    std::optional<qint64> instantaneAge; // minutes

    static ListeDigest fromMap(const QVariantMap& reply);
};

struct EnvoiDigest {
    qint64 whatsapp = 0;
    qint64 email = 0;
    qint64 echecs = 0;

    static EnvoiDigest fromMap(const QVariantMap& reply);
};

} // namespace zerya::models
