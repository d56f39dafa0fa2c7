#pragma once

// A staff letter or message, a document of `rhLettres`, with the words the
// screens and the letter's PDF print about it. The cloud numbers, drafts and
// sends letters; these records only carry and describe them.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantMap>

#include <optional>

namespace zerya::models {

// In this order on the composer's switch.
enum class FormeLettre { lettre, message };

inline constexpr FormeLettre kFormesLettre[] = {FormeLettre::lettre, FormeLettre::message};

// `message` for the text "message" alone, `lettre` for any other text.
FormeLettre formeDepuis(QStringView texte);
// "lettre" or "message", as stored.
QString cleForme(FormeLettre forme);
// "Lettre officielle", "Message à l'équipe".
QString libelleForme(FormeLettre forme);
// The line under the composer's switch.
QString explicationForme(FormeLettre forme);

// One recipient, taken from a worker record: `uid` is that worker's user
// account, which lets the letter show in the recipient's own list.
struct DestinataireLettre {
    QString travailleurId;
    QString nom;
    QString telephone; // WhatsApp number, may be empty
    QString email;     // may be empty
    QString uid;       // may be empty: a worker without an account

    // Missing texts are empty; a text key holding another type throws FormatError.
    static DestinataireLettre fromMap(const QVariantMap& data);
    // Exactly the five keys.
    QVariantMap toMap() const;

    bool operator==(const DestinataireLettre&) const = default;
};

struct Lettre {
    QString id; // empty until stored
    QString numero;
    QString objet;
    QString corps; // paragraphs separated by blank lines
    QString auteurUid;
    QString auteurNom;
    QString auteurPoste;
    QString signatureUrl;
    FormeLettre forme = FormeLettre::lettre;
    QString signaturePied; // may be empty: see piedEffectif()
    QList<DestinataireLettre> destinataires;
    QStringList destinatairesUid; // the non-empty uid of the recipients, in order
    QDateTime creeeLe;
    QString pdfUrl;
    // Kept by the sending side, never written from here.
    int envoisWhatsApp = 0;
    int envoisEmail = 0;
    std::optional<QDateTime> dernierEnvoiAt;
    bool redigeeParIA = false;

    // Missing keys give the defaults, `creeeLe` the current local time;
    // dates may be timestamps or epoch milliseconds, a text is no date. A
    // text key holding another type throws FormatError.
    static Lettre fromMap(const QString& id, const QVariantMap& data);
    // The fourteen written keys: no identifier, no send counters.
    // `destinatairesUid` is taken from the recipients, so that a letter built
    // without it still reaches their lists.
    QVariantMap toMap() const;
    // Only these three may change; new recipients rebuild `destinatairesUid`.
    Lettre copyWith(std::optional<QList<DestinataireLettre>> destinataires = std::nullopt,
                    std::optional<QString> pdfUrl = std::nullopt,
                    std::optional<bool> redigeeParIA = std::nullopt) const;

    static QStringList uidsDe(const QList<DestinataireLettre>& destinataires);

    bool estEnvoyee() const { return envoisWhatsApp > 0 || envoisEmail > 0; }
    // `signaturePied` trimmed, or the line derived from the author's post.
    QString piedEffectif() const;
    // "Aucun destinataire", up to three names, or "{n} destinataires".
    QString aQui() const;
    // The letter's "À …" line: the one name, the team, or empty for nobody.
    QString ligneDestinataire() const;
    // The names under that line, for two to six recipients only; else empty.
    QString nomsDestinataires() const;

    bool operator==(const Lettre&) const = default;
};

// The signature line of a message from a job title and a display name:
// "Message du Directeur Général", "Message de la Directrice", "Message de
// l'Administrateur", "Message de Awa" without a title; empty for neither.
QString piedDepuisLePoste(const QString& poste, const QString& nom);

// The letters of the two live lists (written by the user, addressed to the
// user) as one: each identifier once, the second list's copy winning,
// newest first.
QList<Lettre> fondre(const QList<Lettre>& ecrites, const QList<Lettre>& recues);

// The templates used outside WhatsApp's 24-hour window
// (`automations/lettres`).
struct ModelesLettre {
    QString lettre; // header DOCUMENT; empty when not chosen
    QString lettreLangue = QStringLiteral("fr");
    QString message; // no header
    QString messageLangue = QStringLiteral("fr");

    // Missing members: empty names, "fr" languages.
    static ModelesLettre fromMap(const QVariantMap& data);
    QVariantMap toMap() const;
    ModelesLettre copyWith(std::optional<QString> lettre = std::nullopt,
                           std::optional<QString> lettreLangue = std::nullopt,
                           std::optional<QString> message = std::nullopt,
                           std::optional<QString> messageLangue = std::nullopt) const;

    bool operator==(const ModelesLettre&) const = default;
};

// The outcome of one sending.
struct RapportEnvoiLettre {
    int whatsapp = 0;
    int email = 0;
    int sansCanal = 0; // recipients with neither number nor address
    QStringList raisons;

    // The sending function's result; missing members give 0 and no reason.
    static RapportEnvoiLettre fromMap(const QVariantMap& resultat);
    // "Envoyé à 2 sur WhatsApp et 1 par e-mail — 1 sans numéro ni adresse."
    QString resume() const;

    bool operator==(const RapportEnvoiLettre&) const = default;
};

} // namespace zerya::models
