/*
 * Serves four HR calls: two have the AI draft a text, one hands out letter numbers, one sends a
 * stored letter. A draft runs in three steps: the handler reads the workspace and builds the
 * prompt on the worker, the wait asks the provider off it, and the finish records the usage and
 * returns the text without storing it. Sending loads the letter into one struct, works out once
 * what each channel can do, then walks the recipients and gathers refusals as sentences instead of
 * stopping at the first.
 */
#include "server/functions.h"

#include "base/clock.h"
#include "base/values.h"
#include "platform/cloud/cloud_value.h"
#include "platform/cloud/local/local_backend.h"
#include "server/ai/ai_chat.h"
#include "server/call_context.h"
#include "server/function_table.h"
#include "server/outbound/mail_channel.h"
#include "server/outbound/mail_out.h"
#include "server/outbound/templates_store.h"
#include "server/outbound/whatsapp_out.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

// Human resources: job descriptions and letter bodies drafted by the AI,
// letter numbers, and the sending of a stored letter to its recipients on
// WhatsApp and by e-mail.

namespace zerya::server {

namespace {

using cloud::FieldValue;
using values::asList;
using values::asMap;
using values::asText;

// Passed to chatCompletion for both kinds of draft, so raising it for job descriptions also raises
// it for letters.
constexpr int kRhMaxTokens = 1800;
// Counted in QString characters, not tokens. A stored job description over this length is cut,
// while a letter instruction over it is refused.
constexpr int kRhMaxPrompt = 4000;
// 10 × 1024 × 1024 = 10,485,760 bytes; a file of exactly that size still passes, as only a larger
// one is refused.
constexpr qint64 kRhMaxPdfBytes = 10 * 1024 * 1024;

// "Poste" would read as the job post being drafted: the computer is named.
const QString kRhNoProvider = QStringLiteral(
    "La rédaction par l'IA n'est pas disponible : aucun fournisseur d'IA n'est relié à cet ordinateur.");

// The counter behind the letter numbers: {"annee": year, "dernier": last number given}.
QString rhCounterPath(const CallContext& ctx)
{
    // The path hangs from the caller's workspace, so each workspace counts its letters on its own.
    return ctx.tenantPath(QStringLiteral("/rhCompteurs/lettres"));
}

// The text is trimmed before it is measured, so surrounding blanks do not count against the limit.
// Text that is too long is refused, not cut: a letter drafted from half an instruction could say
// the wrong thing without anyone noticing. Whether an empty result is acceptable is left to the
// caller.
QString rhLimited(const QVariantMap& data, const QString& key, int max, const QString& label)
{
    const QString text = args::optionalText(data, key).trimmed();
    if (text.size() > max)
        throw HttpsError::invalidArgument(QStringLiteral("%1 est trop long : %2 caractères au plus.").arg(label).arg(max));
    return text;
}

// The AI's text as plain lines: no Markdown emphasis, headings in capitals,
// every bullet a hyphen, at most one blank line in a row.
QString rhPlainText(const QString& reply, bool headingsInCapitals)
{
    // The space after the hashes is optional: "##Profil" is a heading just like "## Profil".
    static const QRegularExpression kHeading(QStringLiteral("^#{1,6}\\s*"));
    // A blank must follow the sign, so a line such as "–5 % de remise" keeps its dash.
    static const QRegularExpression kBullet(QStringLiteral("^[•*–·]\\s+"));
    static const QRegularExpression kEmphasis(QStringLiteral("\\*\\*|__"));
    QStringList out;
    // Starting at true drops blank lines at the top of the reply in the same way as repeated ones.
    bool blank = true;
    for (QString line : QString(reply).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n')) {
        line = line.trimmed();
        // Emphasis goes before the tests below, so "**# Mission**" is still seen as a heading and
        // a line holding only "****" counts as blank.
        line.remove(kEmphasis);
        // Skipping leaves `blank` as it was, so the blank lines on either side of a removed "---"
        // still merge into one.
        if (line == u"```" || line == u"---")
            continue;
        if (line.isEmpty()) {
            if (!blank)
                out << QString();
            blank = true;
            continue;
        }
        if (kHeading.match(line).hasMatch()) {
            line.remove(kHeading);
            // "## Profil :" loses its hashes, then its colon, then the space before it, and
            // becomes "PROFIL": the form the job description prompt asks for, restored when the
            // model answers in Markdown instead.
            if (headingsInCapitals) {
                while (line.endsWith(u':'))
                    line.chop(1);
                line = line.trimmed().toUpper();
            }
        } else {
            line.replace(kBullet, QStringLiteral("- "));
        }
        out << line;
        blank = false;
    }
    // A blank line is kept as soon as it is met, before knowing whether text follows, so those at
    // the end have to be taken off here.
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out.join(u'\n');
}

// The wait and finish of one AI drafting: `member` of the result holds the text.
OutsideWait rhDraft(const AiProviderAccess& provider, const QList<ChatTurn>& turns, const QString& member,
                    bool headingsInCapitals)
{
    // Everything is captured by value: this runs on the request's thread once the handler has
    // returned, when its CallContext no longer exists. For the same reason nothing of the
    // workspace can be read here.
    return [provider, turns, member, headingsInCapitals]() -> OutsideFinish {
        const ChatReply reply = chatCompletion(provider, turns, kRhMaxTokens);
        // A provider that was not reached ends the call here, before the worker is taken again for
        // a finish that would have nothing to write.
        if (!reply.reached)
            throw HttpsError::unavailable(reply.error);
        // The reply travels inside the finish, so if the host reruns this step after a write
        // conflict, the provider is not asked a second time.
        return [provider, reply, member, headingsInCapitals](CallContext& ctx) -> QVariant {
            if (!reply.ok())
                throw HttpsError::unavailable(reply.error.isEmpty()
                                                  ? QStringLiteral("Le fournisseur d'IA n'a pas répondu. Réessayez.")
                                                  : reply.error);
            // The usage is written in the same transaction as the result is given; a reply refused
            // just above throws first and leaves no usage recorded.
            writeAiUsage(ctx.tx(), ctx.tenant(), QStringLiteral("rh"), provider, reply);
            return QVariantMap{{member, rhPlainText(reply.content, headingsInCapitals)}};
        };
    };
}

// Called from the handlers, so that a workspace without a provider is refused before any wait
// begins. The provider is returned by value because the wait uses it after the transaction has
// ended.
AiProviderAccess rhProvider(CallContext& ctx)
{
    std::optional<AiProviderAccess> provider = activeChatProvider(ctx.tx());
    if (!provider)
        throw HttpsError::unavailable(kRhNoProvider);
    return *provider;
}

// The name in the invoice settings wins; the workspace document is read only when that one is
// blank. The result may be empty, and the prompts then leave the company out.
QString rhCompanyName(CallContext& ctx)
{
    const QVariantMap invoice = ctx.tx().get(ctx.tenantPath(QStringLiteral("/automations/invoice"))).value_or(QVariantMap());
    QString name = values::text(invoice, QStringLiteral("companyName")).trimmed();
    if (name.isEmpty())
        name = values::text(ctx.tx().get(ctx.tenantPath()).value_or(QVariantMap()), QStringLiteral("name")).trimmed();
    return name;
}

// "rhGenererFiche": the job description of a post, from its title and description.
OutsideWait rhGenererFiche(CallContext& ctx)
{
    const QString id = args::documentId(ctx.data(), QStringLiteral("id"), QStringLiteral("Le poste"));
    const std::optional<QVariantMap> poste = ctx.tx().get(ctx.tenantPath(QStringLiteral("/rhPostes/")) + id);
    if (!poste)
        throw HttpsError::notFound(QStringLiteral("Ce poste n'existe plus."));
    // Stored text is cut rather than refused, since the call carries only the post's id and the
    // caller has no shorter text to send instead.
    const QString titre = values::text(*poste, QStringLiteral("titre")).trimmed().left(200);
    const QString description = values::text(*poste, QStringLiteral("description")).trimmed().left(kRhMaxPrompt);
    // One of the two is enough: the prompt puts a bracketed remark in place of the other. This
    // comes before the search for a provider, so an empty post gets this refusal even where no AI
    // is linked.
    if (titre.isEmpty() && description.isEmpty())
        throw HttpsError::failedPrecondition(
            QStringLiteral("Donnez d'abord un titre ou quelques lignes de description au poste."));
    const AiProviderAccess provider = rhProvider(ctx);
    const QString company = rhCompanyName(ctx);

    // The layout asked for here matches what rhPlainText produces: headings in capitals on their
    // own line, points opening with a hyphen and a space. Change one and the other must follow. A
    // known company name fills %1 in brackets; otherwise the sentence simply closes there.
    const QString system = QStringLiteral(
        "Tu rédiges des fiches de poste en français pour une entreprise africaine francophone%1. "
        "Réponds par le texte seul de la fiche, sans Markdown, sans titre de document ni date. "
        "Organise-la en sections, chacune introduite par une ligne à elle seule, écrite en MAJUSCULES, "
        "de 3 à 40 caractères, sans deux-points (par exemple MISSION, ACTIVITÉS PRINCIPALES, "
        "RÉSULTATS ATTENDUS, PROFIL, RATTACHEMENT). Sous chaque titre, une ligne par point, "
        "commençant par « - » suivi d'une espace. Phrases courtes et concrètes, sans promesse "
        "que l'entreprise ne pourrait pas tenir.")
                               .arg(company.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(company));
    // Both values go into a single arg call, so a "%2" typed in the title stays as typed. Two
    // chained calls would replace it with the description.
    const QString user = QStringLiteral("Poste : %1\n\nCe que la personne fait et ce sur quoi on la juge :\n%2")
                             .arg(titre.isEmpty() ? QStringLiteral("(sans titre)") : titre,
                                  description.isEmpty() ? QStringLiteral("(non décrit)") : description);
    const QList<ChatTurn> turns{{QStringLiteral("system"), system}, {QStringLiteral("user"), user}};
    // The text comes back under "fiche", with any Markdown headings turned into capitals.
    return rhDraft(provider, turns, QStringLiteral("fiche"), true);
}

// "rhRedigerLettre": the body of a letter from the writer's instruction.
OutsideWait rhRedigerLettre(CallContext& ctx)
{
    ctx.tenant();
    const QVariantMap& data = ctx.data();
    const QString consigne = rhLimited(data, QStringLiteral("consigne"), kRhMaxPrompt, QStringLiteral("La consigne"));
    if (consigne.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Dites à l'IA ce que la lettre doit dire."));
    const QString objet = rhLimited(data, QStringLiteral("objet"), 300, QStringLiteral("L'objet"));
    const QString destinataire = rhLimited(data, QStringLiteral("destinataire"), 300, QStringLiteral("Le destinataire"));
    // Looked up after the arguments are checked, so a faulty request hears about its own fault
    // first.
    const AiProviderAccess provider = rhProvider(ctx);
    const QString company = rhCompanyName(ctx);

    const QString system = QStringLiteral(
        "Tu rédiges le corps de lettres et de notes adressées au personnel d'une entreprise%1, en français, "
        "sur un ton professionnel, clair et respectueux. Réponds par le corps seul : ni en-tête, ni date, "
        "ni ligne d'objet, ni signature ni nom de l'auteur, sans Markdown. Commence par la formule d'appel "
        "et termine par la formule de politesse. Sépare les paragraphes par une ligne vide.")
                               .arg(company.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(company));
    // The writer's words are appended rather than put through arg, so a "%1" in them is kept. The
    // subject and the recipient get a line only when given, which spares the model empty labels.
    QString user = QStringLiteral("Consigne : ") + consigne;
    if (!objet.isEmpty())
        user += QStringLiteral("\nObjet : ") + objet;
    if (!destinataire.isEmpty())
        user += QStringLiteral("\nDestinataire : ") + destinataire;
    const QList<ChatTurn> turns{{QStringLiteral("system"), system}, {QStringLiteral("user"), user}};
    // A letter body has no section titles to normalise, so a stray heading loses its hashes but
    // keeps its case.
    return rhDraft(provider, turns, QStringLiteral("corps"), false);
}

// "rhNumeroLettre": LT-{year}-{n on four digits}, n starting again at 1 each year.
// The call's transaction reads and writes the counter, so two calls never
// share a number.
QVariant rhNumeroLettre(CallContext& ctx)
{
    ctx.tenant();
    // The year is read in the computer's local time: east of UTC, a letter numbered just after
    // midnight on 1 January already belongs to the new year.
    const int year = zerya::now().toLocalTime().date().year();
    const QString path = rhCounterPath(ctx);
    const QVariantMap counter = ctx.tx().get(path).value_or(QVariantMap());
    // With a counter at 57 for the current year, this call gives 58; with the same counter left
    // from another year, it gives 1. A workspace without a counter also starts at 1, and a
    // negative stored number is taken as 0.
    const qint64 last = values::integer(counter, QStringLiteral("annee")) == year
                            ? std::max<qint64>(0, values::integer(counter, QStringLiteral("dernier")))
                            : 0;
    const qint64 next = last + 1;
    // Year and number are written together, so a new year's count cannot be paired with the old
    // year. The number is used up from here on: if the letter is then abandoned, its number stays
    // a gap.
    ctx.tx().set(path, {{QStringLiteral("annee"), year},
                        {QStringLiteral("dernier"), next},
                        {QStringLiteral("majLe"), FieldValue::serverTimestamp()}});
    // Four digits is the least width, not a limit: 7 gives 0007 and 12345 stays 12345, so numbers
    // sort as text only up to 9999.
    return QVariantMap{
        {QStringLiteral("numero"),
         QStringLiteral("LT-%1-%2").arg(year).arg(next, 4, 10, QLatin1Char('0'))}};
}

// "rhEnvoyerLettre" ------------------------------------------------------------------------

struct RhEnvoi {
    // These two count sends, not people: a recipient reached on both channels adds one to each.
    int whatsapp = 0;
    int email = 0;
    // Recipients with no phone and no address containing "@", whichever channels were chosen.
    int sansCanal = 0;
    // Full French sentences, for a recipient or a whole channel, returned to the caller as they
    // are.
    QStringList raisons;
};

// The letter as read once before the loop, so that each recipient gets the same content.
struct RhLettreEnvoyee {
    QString id;
    QString numero;
    QString objet;
    QString corps;
    QString pied;
    QString auteurNom;
    // True for a plain message, whose text is itself what goes out; both PDF members then stay
    // empty. False for a formal letter, where rhAttachPdf fills both or throws.
    bool message = false;
    // The same file is held twice because the channels differ: WhatsApp is given this address,
    // e-mail carries the bytes in `pdf`.
    QString pdfUrl;
    std::optional<MailAttachment> pdf;
};

// Refusals open with this name, so it must not be blank: without one they would begin with " :
// numéro WhatsApp invalide".
QString rhRecipientName(const QVariantMap& r)
{
    const QString nom = values::text(r, QStringLiteral("nom")).trimmed();
    return nom.isEmpty() ? QStringLiteral("Un destinataire") : nom;
}

// The letter's PDF: a file of the workspace's own storage, never an address
// elsewhere sent in its name.
void rhAttachPdf(CallContext& ctx, RhLettreEnvoyee& lettre, const QString& address)
{
    // Strict parsing refuses a malformed address, where the default mode would repair it into one
    // nobody wrote.
    const QUrl url(address, QUrl::StrictMode);
    bool inStorage = false;
    // An empty path ends the call. `inStorage` then only chooses the message: a file missing from
    // the storage, or an address that does not lead there.
    const QString file =
        url.isValid() ? mailStoredFile(ctx.tx().store().storageFolder(), ctx.tenant(), url, &inStorage) : QString();
    if (file.isEmpty())
        throw HttpsError::failedPrecondition(inStorage ? QStringLiteral("Le PDF de cette lettre est introuvable.")
                                                       : QStringLiteral("Le PDF de cette lettre est inaccessible."));
    QFile pdf(file);
    // The size is tested before the file is opened, so an oversized one is not loaded into memory.
    if (pdf.size() > kRhMaxPdfBytes)
        throw HttpsError::failedPrecondition(QStringLiteral("Le PDF dépasse 10 Mo et ne peut être joint."));
    if (!pdf.open(QIODevice::ReadOnly))
        throw HttpsError::failedPrecondition(QStringLiteral("Le PDF de cette lettre est introuvable."));
    const QString name = (lettre.numero.isEmpty() ? QStringLiteral("Lettre") : lettre.numero) + QStringLiteral(".pdf");
    lettre.pdf = MailAttachment{mailAttachmentName(name), QStringLiteral("application/pdf"), pdf.readAll()};
    // Kept fully encoded, because this string goes unchanged into the WhatsApp message as a link.
    lettre.pdfUrl = url.toString(QUrl::FullyEncoded);
}

// What a message says on WhatsApp: the subject in bold, the body, the signature line in italics.
QString rhMessageText(const RhLettreEnvoyee& l)
{
    // Missing parts are left out before the join, so a message without a subject does not open on
    // blank lines.
    QStringList parts;
    if (!l.objet.isEmpty())
        parts << QStringLiteral("*%1*").arg(l.objet);
    if (!l.corps.isEmpty())
        parts << l.corps;
    if (!l.pied.isEmpty())
        parts << QStringLiteral("_%1_").arg(l.pied);
    return parts.join(QStringLiteral("\n\n"));
}

// Reads "Lettre", then the number, then the subject after a dash, and shrinks to "Lettre" alone
// when both are missing. It serves as the WhatsApp caption and as the e-mail subject.
QString rhLetterCaption(const RhLettreEnvoyee& l)
{
    QString caption = QStringLiteral("Lettre");
    if (!l.numero.isEmpty())
        caption += QStringLiteral(" ") + l.numero;
    if (!l.objet.isEmpty())
        caption += QStringLiteral(" — ") + l.objet;
    return caption;
}

// The template chosen for this form in automations/lettres, when approved.
struct RhModele {
    QString name;
    QString lang;
    // The highest {{n}} found in the template's body, which is how many parameters have to be
    // supplied.
    int variables = 0;
    bool approved = false;
};

// The choice depends on the letter's form and not on the recipient, so it is made once per
// sending. An empty name means that no template was chosen; a name with `approved` false means
// that one was chosen but is not found or not accepted. rhSendWhatsapp words its refusal from that
// difference.
RhModele rhModele(CallContext& ctx, bool message)
{
    const QVariantMap settings = ctx.tx().get(ctx.tenantPath(QStringLiteral("/automations/lettres"))).value_or(QVariantMap());
    RhModele m;
    m.name = asText(settings.value(message ? QStringLiteral("messageTemplate") : QStringLiteral("lettreTemplate"))).trimmed();
    m.lang = asText(settings.value(message ? QStringLiteral("messageTemplateLang") : QStringLiteral("lettreTemplateLang")))
                 .trimmed();
    if (m.lang.isEmpty())
        m.lang = QStringLiteral("fr");
    if (m.name.isEmpty())
        return m;
    const std::optional<QVariantMap> found = findWhatsappTemplate(ctx.tx(), ctx.tenant(), m.name, m.lang);
    m.approved = found && asText(found->value(QStringLiteral("status"))) == u"APPROVED";
    if (!found)
        return m;
    static const QRegularExpression kVariable(QStringLiteral("\\{\\{(\\d+)\\}\\}"));
    for (const QVariant& item : asList(found->value(QStringLiteral("components")))) {
        const QVariantMap component = asMap(item);
        // Only the body's variables are counted here; the header's document is supplied separately
        // by rhSendWhatsapp.
        if (asText(component.value(QStringLiteral("type"))).compare(u"BODY", Qt::CaseInsensitive) != 0)
            continue;
        // The highest number counts, not the number of matches: "Bonjour {{1}}, {{2}}. Merci
        // {{1}}" needs two parameters, not three.
        auto it = kVariable.globalMatch(asText(component.value(QStringLiteral("text"))));
        while (it.hasNext())
            m.variables = std::max(m.variables, it.next().captured(1).toInt());
    }
    return m;
}

// One recipient on WhatsApp: a free message inside the 24-hour window, the
// chosen template outside it. Returns the reason when nothing could go.
QString rhSendWhatsapp(CallContext& ctx, const RhLettreEnvoyee& l, const RhModele& modele, const QString& phone,
                       const QString& nom)
{
    ServerTransaction& tx = ctx.tx();
    const QString conversationId = conversationIdForPhone(phone);
    // An international number has at most 15 digits. The number is quoted in the reason, cut to 40
    // characters, so that the sender can find the entry to correct.
    if (conversationId.size() < 8 || conversationId.size() > 15)
        return QStringLiteral("%1 : numéro WhatsApp invalide (%2).").arg(nom, phone.left(40));
    const QVariantMap conversation =
        tx.get(ctx.tenantPath(QStringLiteral("/conversations/")) + conversationId).value_or(QVariantMap());
    // With no conversation yet, or no expiry stored in it, the window counts as closed and the
    // template is needed.
    const std::optional<QDateTime> window = values::optionalDate(conversation, QStringLiteral("windowExpiresAt"));
    const QString fileName = (l.numero.isEmpty() ? QStringLiteral("Lettre") : l.numero) + QStringLiteral(".pdf");
    QVariantMap message;
    if (window && *window > zerya::now()) {
        if (l.message) {
            message = {{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), rhMessageText(l)}};
        } else {
            const QString caption = rhLetterCaption(l);
            message = {{QStringLiteral("type"), QStringLiteral("document")},
                       {QStringLiteral("mediaUrl"), l.pdfUrl},
                       {QStringLiteral("mimeType"), QStringLiteral("application/pdf")},
                       {QStringLiteral("fileName"), fileName},
                       {QStringLiteral("text"), caption},
                       {QStringLiteral("caption"), caption}};
        }
    } else {
        if (modele.name.isEmpty())
            return QStringLiteral("%1 : hors de la fenêtre de 24 h, et aucun modèle WhatsApp n'est choisi pour les %2.")
                .arg(nom, l.message ? QStringLiteral("messages") : QStringLiteral("lettres"));
        if (!modele.approved)
            return QStringLiteral("%1 : le modèle « %2 » (%3) n'est pas approuvé sur votre compte WhatsApp.")
                .arg(nom, modele.name, modele.lang);
        static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
        // WhatsApp refuses line breaks in a template parameter, so the message is flattened to
        // single spaces, then cut to 1024 characters.
        const QString body = QString(rhMessageText(l)).replace(kSpaces, QStringLiteral(" ")).left(1024);
        // The template's variables, in order: who it is for, the subject, the text (or the number).
        const QStringList known{nom, l.objet.isEmpty() ? QStringLiteral("-") : l.objet,
                                l.message ? body : (l.numero.isEmpty() ? QStringLiteral("-") : l.numero),
                                l.pied.isEmpty() ? QStringLiteral("-") : l.pied};
        QStringList params;
        QVariantList parameters;
        // A template with six variables gets the four known values, then "-" twice, so that each
        // place holds some text. The cap of 20 bounds the list whatever number the template's text
        // contains.
        for (int i = 0; i < std::min(modele.variables, 20); ++i) {
            params << known.value(i, QStringLiteral("-"));
            parameters << QVariantMap{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), params.last()}};
        }
        QVariantList components;
        // A formal letter travels as a document in the template's header, so the template chosen
        // for letters needs a document header and the one for messages does not.
        if (!l.message)
            components << QVariantMap{
                {QStringLiteral("type"), QStringLiteral("header")},
                {QStringLiteral("parameters"),
                 QVariantList{QVariantMap{{QStringLiteral("type"), QStringLiteral("document")},
                                          {QStringLiteral("document"),
                                           QVariantMap{{QStringLiteral("link"), l.pdfUrl},
                                                       {QStringLiteral("filename"), fileName}}}}}}};
        if (!parameters.isEmpty())
            components << QVariantMap{{QStringLiteral("type"), QStringLiteral("body")},
                                      {QStringLiteral("parameters"), parameters}};
        // The text given here keeps its line breaks and full length, unlike the flattened copy in
        // the parameters.
        message = {{QStringLiteral("type"), QStringLiteral("template")},
                   {QStringLiteral("templateName"), modele.name},
                   {QStringLiteral("templateLang"), modele.lang},
                   {QStringLiteral("text"), l.message ? rhMessageText(l) : QStringLiteral("📄 ") + rhLetterCaption(l)}};
        if (!params.isEmpty())
            message.insert(QStringLiteral("templateParams"), params);
        if (!components.isEmpty())
            message.insert(QStringLiteral("templateComponents"), components);
    }
    if (!l.auteurNom.isEmpty())
        message.insert(QStringLiteral("agentName"), l.auteurNom);
    // A refusal becomes this recipient's reason and the loop goes on to the next. Only HttpsError
    // is caught: a failure of the store still ends the whole call.
    try {
        writeOutgoingMessage(tx, ctx.tenant(), conversationId, message, nom);
    } catch (const HttpsError& e) {
        return QStringLiteral("%1 : %2").arg(nom, e.message());
    }
    return {};
}

// A message puts its text in the mail itself; a letter sends a short note with the PDF attached.
// Unlike rhSendWhatsapp, this lets refusals through, and the recipients' loop turns them into
// reasons.
void rhSendMail(CallContext& ctx, const MailChannelConfig& config, const RhLettreEnvoyee& l, const QString& to,
                const QString& nom)
{
    OutgoingMail mail = mailBase(config, config.senderEmail);
    // Each recipient gets a separate mail, so none of them sees the others' addresses.
    mail.to = {mailTo(to, nom)};
    if (l.message) {
        // A subject is a single header line, so simplified() folds any line break in it into a
        // space.
        mail.subject = (l.objet.isEmpty() ? QStringLiteral("Message à l'équipe") : l.objet).simplified();
        QStringList parts{QStringLiteral("Bonjour %1,").arg(nom)};
        if (!l.corps.isEmpty())
            parts << l.corps;
        if (!l.pied.isEmpty())
            parts << l.pied;
        mail.text = parts.join(QStringLiteral("\n\n"));
    } else {
        mail.subject = rhLetterCaption(l).simplified();
        mail.text = QStringLiteral("Bonjour %1,\n\nVeuillez trouver ci-joint la lettre %2%3.")
                        .arg(nom, l.numero, l.objet.isEmpty() ? QString() : QStringLiteral(" : ") + l.objet);
        if (!l.auteurNom.isEmpty())
            mail.text += QStringLiteral("\n\n") + l.auteurNom;
        if (l.pdf)
            mail.attachments << *l.pdf;
    }
    mail.messageId = newMessageId(config.senderEmail);
    writeMail(ctx.env(), mail);
}

// What is wrong with the letter or the request (letter gone, no right, no channel, no usable PDF)
// throws before the first send. What concerns one recipient or one channel goes into `raisons`,
// and the call still succeeds.
QVariant rhEnvoyerLettre(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const QString id = args::documentId(data, QStringLiteral("id"), QStringLiteral("La lettre"));
    const bool viaWhatsapp = args::flag(data, QStringLiteral("whatsapp"));
    const bool viaEmail = args::flag(data, QStringLiteral("email"));
    const QString pdfArgument = rhLimited(data, QStringLiteral("pdfUrl"), 4000, QStringLiteral("L'adresse du PDF"));
    const QString path = ctx.tenantPath(QStringLiteral("/rhLettres/")) + id;
    const std::optional<QVariantMap> doc = ctx.tx().get(path);
    if (!doc)
        throw HttpsError::notFound(QStringLiteral("Cette lettre n'existe plus."));
    // The right depends on who wrote the letter, known only once it is read, so it is checked here
    // and not by the table's access rule. The author needs no HR right to send their own letter.
    if (values::text(*doc, QStringLiteral("auteurUid")) != ctx.caller().uid) {
        try {
            ctx.requireRight(QStringLiteral("canHr"));
        } catch (const HttpsError&) {
            throw HttpsError::permissionDenied(
                QStringLiteral("Seul l'auteur de cette lettre ou les ressources humaines peuvent l'envoyer."));
        }
    }
    if (!viaWhatsapp && !viaEmail)
        throw HttpsError::invalidArgument(QStringLiteral("Choisissez au moins un canal : WhatsApp ou e-mail."));

    RhLettreEnvoyee lettre;
    lettre.id = id;
    // Fields shown on one line are simplified; the body is only trimmed, as simplifying it would
    // merge its paragraphs.
    lettre.numero = values::text(*doc, QStringLiteral("numero")).simplified();
    lettre.objet = values::text(*doc, QStringLiteral("objet")).simplified();
    lettre.corps = values::text(*doc, QStringLiteral("corps")).trimmed();
    lettre.pied = values::text(*doc, QStringLiteral("signaturePied")).trimmed();
    lettre.auteurNom = values::text(*doc, QStringLiteral("auteurNom")).trimmed();
    // Any other form, or none at all, is handled as a formal letter and therefore needs a PDF.
    lettre.message = values::text(*doc, QStringLiteral("forme")) == u"message";
    if (!lettre.message) {
        // The stored PDF is the letter's; the one sent along only stands in while none is stored.
        QString address = values::text(*doc, QStringLiteral("pdfUrl")).trimmed();
        if (address.isEmpty())
            address = pdfArgument;
        if (address.isEmpty())
            throw HttpsError::failedPrecondition(
                QStringLiteral("Le PDF de cette lettre n'est pas encore enregistré : ouvrez-la puis réessayez."));
        rhAttachPdf(ctx, lettre, address);
    }

    RhEnvoi envoi;
    const QVariantList destinataires = asList(doc->value(QStringLiteral("destinataires")));
    // The link and the template are looked up once, and only if WhatsApp was asked for.
    const bool whatsappLinked = viaWhatsapp && whatsappConnected(ctx.tx(), ctx.tenant());
    const RhModele modele = whatsappLinked ? rhModele(ctx, lettre.message) : RhModele{};
    std::optional<MailChannelConfig> mailConfig;
    QString mailRefused;
    // A mail channel that cannot send does not hold back WhatsApp: its refusal is kept and
    // reported once, after the loop.
    if (viaEmail) {
        try {
            mailConfig = mailSendingConfig(ctx);
        } catch (const HttpsError& e) {
            mailRefused = e.message();
        }
    }
    // A channel that is down fails in the same way for everyone, so its recipients are counted and
    // explained in one sentence rather than one each.
    int whatsappUnreached = 0;
    int mailUnreached = 0;
    for (const QVariant& item : destinataires) {
        const QVariantMap r = asMap(item);
        const QString nom = rhRecipientName(r);
        const QString phone = values::text(r, QStringLiteral("telephone")).trimmed();
        const QString email = values::text(r, QStringLiteral("email")).trimmed();
        // Only the "@" is looked for here. A mistyped address that has one goes on to the stricter
        // test below and earns a reason, instead of passing for a recipient without an address.
        if (phone.isEmpty() && !email.contains(u'@')) {
            ++envoi.sansCanal;
            continue;
        }
        if (viaWhatsapp && !phone.isEmpty()) {
            if (!whatsappLinked) {
                ++whatsappUnreached;
            } else if (const QString reason = rhSendWhatsapp(ctx, lettre, modele, phone, nom); reason.isEmpty()) {
                ++envoi.whatsapp;
            } else {
                envoi.raisons << reason;
            }
        }
        // Independent of the WhatsApp branch: with both channels chosen, a recipient who has both
        // gets the letter twice, and a failure on one does not prevent the other.
        if (viaEmail && email.contains(u'@')) {
            if (!mailConfig) {
                ++mailUnreached;
            } else if (email.size() > 254 || !isEmailAddress(email)) {
                envoi.raisons << QStringLiteral("%1 : adresse e-mail invalide (%2).").arg(nom, email.left(254));
            } else {
                try {
                    rhSendMail(ctx, *mailConfig, lettre, email, nom);
                    ++envoi.email;
                } catch (const HttpsError& e) {
                    envoi.raisons << QStringLiteral("%1 : %2").arg(nom, e.message());
                }
            }
        }
    }
    if (whatsappUnreached > 0)
        envoi.raisons << QStringLiteral("WhatsApp n'est pas relié à l'entreprise : %1 destinataire(s) sans envoi WhatsApp")
                             .arg(whatsappUnreached);
    if (mailUnreached > 0)
        envoi.raisons << mailRefused;
    // Called once for the whole sending, however many mails went out.
    if (envoi.email > 0)
        mailNoteSent(ctx);
    // When nothing went out the letter is left untouched, its last sending time included. The
    // increments add to earlier sendings: a letter at 3 e-mails that now goes to 2 more people
    // stands at 5.
    if (envoi.whatsapp > 0 || envoi.email > 0)
        ctx.tx().update(path, {{QStringLiteral("envoisWhatsApp"), FieldValue::increment(qint64(envoi.whatsapp))},
                               {QStringLiteral("envoisEmail"), FieldValue::increment(qint64(envoi.email))},
                               {QStringLiteral("dernierEnvoiAt"), FieldValue::serverTimestamp()}});
    return QVariantMap{{QStringLiteral("whatsapp"), envoi.whatsapp},
                       {QStringLiteral("email"), envoi.email},
                       {QStringLiteral("sansCanal"), envoi.sansCanal},
                       {QStringLiteral("raisons"), envoi.raisons}};
}

} // namespace

// The drafts are added as outside functions because a provider's answer may take long and would
// otherwise hold the worker. Only the job description requires canHr at the door; numbering and
// drafting a letter are open to signed-in callers, and sending makes its own check.
void addHrFunctions(FunctionTable& table)
{
    table.addOutside(QStringLiteral("rhGenererFiche"), rhGenererFiche, Access::right(QStringLiteral("canHr")));
    table.add(QStringLiteral("rhNumeroLettre"), rhNumeroLettre);
    table.addOutside(QStringLiteral("rhRedigerLettre"), rhRedigerLettre);
    table.add(QStringLiteral("rhEnvoyerLettre"), rhEnvoyerLettre);
}

} // namespace zerya::server
