// The AI's proposals to the team: a reply to a WhatsApp client, to a person
// on Messenger or Instagram, to a comment under the page's posts, and the
// four texts of an advertisement. Each goes through the platform's active
// provider, away from the worker, and is journalled with its cost like the
// agent's own calls; nothing is sent to anyone: the team reads, corrects
// and sends.

#include "server/functions.h"

#include "base/clock.h"
#include "base/values.h"
#include "common/models/catalog_item.h"
#include "common/models/montant_texte.h"
#include "common/models/record_reading.h"
#include "platform/cloud/cloud_value.h"
#include "server/ai/ai_agent_prompt.h"
#include "server/ai/ai_chat.h"
#include "server/call_context.h"
#include "server/function_table.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace zerya::server {

using namespace zerya::values;

namespace {

// Upper bounds on the length of the model's answer, handed to chatCompletion. The advertisement
// gets more because its four texts come back in a single JSON object, and an object cut before its
// closing brace can't be read.
constexpr int kAiSugMaxTokens = 600;
constexpr int kAiSugAdMaxTokens = 1500;
// Number of messages of an exchange shown to the model. The WhatsApp path fetches twice as many
// and stops here; the Messenger and Instagram path uses it directly as the query's limit.
constexpr int kAiSugHistory = 20;
constexpr int kAiSugMaxConsigne = 500;
// Applied in two ways: what is read from stored messages, posts and comments is silently cut to
// this length, while an advertisement text sent back for rewriting is refused beyond it.
constexpr int kAiSugMaxText = 5000;

// The two channel names under which writeAiUsage journals these calls, which keeps message
// proposals and advertisement texts apart in the usage entries.
const QString kAiSugChannel = QStringLiteral("proposition");
const QString kAiSugAdChannel = QStringLiteral("annonce");
const QString kAiSugNoProvider =
    QStringLiteral("Les suggestions de réponse viennent d'un fournisseur d'IA, qui n'est pas relié à ce poste.");
const QString kAiSugAdNoProvider =
    QStringLiteral("Les textes publicitaires sont écrits par un fournisseur d'IA, qui n'est pas relié à ce poste.");
// Used when a reply came back unsuccessful but carries no error text of its own.
const QString kAiSugNoAnswer = QStringLiteral("Le fournisseur d'IA n'a pas répondu. Réessayez.");

// Reads the provider inside the call's transaction, before the outside wait is built, so a
// workstation without one gets the caller's message and no request starts. The access is returned
// by value because the wait keeps its own copy after the transaction is left.
AiProviderAccess aiSugProvider(CallContext& ctx, const QString& missing)
{
    std::optional<AiProviderAccess> provider = activeChatProvider(ctx.tx());
    if (!provider)
        throw HttpsError::unavailable(missing);
    return *provider;
}

// Reads an optional text, trims it, then refuses it if it is too long instead of cutting it, so
// the user knows that part of the request would have been lost. Surrounding spaces don't count:
// 500 characters followed by ten spaces pass a limit of 500, while 501 characters are refused. A
// missing or blank value gives an empty string, which callers treat as not given.
QString aiSugLimited(const QVariantMap& data, const QString& key, int max, const QString& label)
{
    const QString value = args::optionalText(data, key).trimmed();
    if (value.size() > max)
        throw HttpsError::invalidArgument(
            QStringLiteral("%1 est trop long : %2 caractères au plus.").arg(label).arg(max));
    return value;
}

QString aiSugConsigne(CallContext& ctx)
{
    return aiSugLimited(ctx.data(), QStringLiteral("consigne"), kAiSugMaxConsigne, QStringLiteral("La consigne"));
}

// Takes displayName, then name, then a neutral wording. The guillemets are added here around a
// real name only, so the result can be dropped as it is into the opening sentences: « Zola » or
// l'entreprise.
QString aiSugBusinessName(const QVariantMap& tenant)
{
    QString name = text(tenant, QStringLiteral("displayName")).trimmed();
    if (name.isEmpty())
        name = text(tenant, QStringLiteral("name")).trimmed();
    return name.isEmpty() ? QStringLiteral("l'entreprise") : QStringLiteral("« %1 »").arg(name);
}

// What the workspace told its agent: its tone, its length and what it knows.
// The knowledge reaches every client conversation already; the staff's own
// instructions (`entrepriseKnowledge`) never go into a proposal to a client.
QStringList aiSugHouseRules(const AgentSettings& s)
{
    QStringList parts;
    parts << QStringLiteral("Ton : %1.").arg(s.tone.trimmed().isEmpty()
                                                 ? QStringLiteral("chaleureux, professionnel, vouvoiement")
                                                 : s.tone.trimmed());
    // Only "none" and "moderate" are recognised; an empty or unknown level falls to the restrained
    // middle choice. The reply length below works the same way: whatever isn't "short" means a few
    // sentences.
    if (s.emojiLevel == u"none")
        parts << QStringLiteral("N'utilise aucun emoji.");
    else if (s.emojiLevel == u"moderate")
        parts << QStringLiteral("Quelques emojis, avec mesure.");
    else
        parts << QStringLiteral("Un emoji au plus, et rarement.");
    parts << (s.replyLength == u"short" ? QStringLiteral("Une ou deux phrases.")
                                        : QStringLiteral("Quelques phrases au plus."));
    parts << QStringLiteral(
        "N'invente rien : ni prix, ni délai, ni promesse que la connaissance ci-dessous ne dise pas.");
    // The knowledge closes the list because the rule just before it speaks of what is
    // "ci-dessous". An empty knowledge is stated as "aucune" instead of being left out, so that
    // rule still has something to refer to and the model reads that no price or delay is known.
    parts << (s.knowledgeText.trimmed().isEmpty()
                  ? QStringLiteral("CONNAISSANCE DE L'ENTREPRISE : aucune.")
                  : QStringLiteral("CONNAISSANCE DE L'ENTREPRISE :\n") + s.knowledgeText.trimmed());
    return parts;
}

// Wraps the team member's wish in a label that tells the model to follow it and not to copy it
// into the message.
QString aiSugInstruction(const QString& consigne)
{
    return consigne.isEmpty()
               ? QString()
               : QStringLiteral("CONSIGNE du membre de l'équipe pour cette proposition (à suivre, pas à recopier) : "
                                "« %1 »")
                     .arg(consigne);
}

// The model's text as a message: no fence, no quotes around the whole.
QString aiSugPlain(const QString& content)
{
    // Without the multiline option, ^ and $ stand for the ends of the whole text, so a fence in
    // the middle stays. remove() takes out both matches in one pass: "```text\nBonjour !\n```"
    // becomes "Bonjour !". The trim before it matters, since a leading space would keep the
    // opening fence from matching.
    static const QRegularExpression kFence(QStringLiteral("^```[a-zA-Z]*\\s*|\\s*```$"));
    QString out = content.trimmed();
    out.remove(kFence);
    out = out.trimmed();
    // The size check keeps a lone quote from counting as both the opening and the closing one. A
    // single pair is removed, then the inside is trimmed again: "« Bonjour »" gives "Bonjour"
    // without the spaces that French puts inside guillemets.
    if (out.size() >= 2 && ((out.startsWith(u'"') && out.endsWith(u'"')) ||
                            (out.startsWith(u'«') && out.endsWith(u'»'))))
        out = out.mid(1, out.size() - 2).trimmed();
    return out;
}

// The wait and finish of one proposal: {ok, texte} or {ok: false, raison}.
OutsideWait aiSugPropose(const AiProviderAccess& provider, const QList<ChatTurn>& turns)
{
    // Two stages. The outer function does the slow request and has no CallContext, so it must not
    // touch the database; the inner one receives a fresh context for writing. Both capture by
    // value, because the function that built them has returned by the time they run.
    return [provider, turns]() -> OutsideFinish {
        const ChatReply reply = chatCompletion(provider, turns, kAiSugMaxTokens);
        // A provider that couldn't be reached is an error of the call. One that was reached but
        // gave an unsuccessful reply is handled in the finish, as an ordinary result with ok at
        // false and a reason to show.
        if (!reply.reached)
            throw HttpsError::unavailable(reply.error);
        return [provider, reply](CallContext& ctx) -> QVariant {
            if (!reply.ok())
                return QVariantMap{{QStringLiteral("ok"), false},
                                   {QStringLiteral("raison"), reply.error.isEmpty() ? kAiSugNoAnswer : reply.error}};
            // Journalled before the text is looked at, so an answer that turns out empty still
            // leaves its cost. An unsuccessful reply has returned above and writes no entry.
            writeAiUsage(ctx.tx(), ctx.tenant(), kAiSugChannel, provider, reply);
            const QString texte = aiSugPlain(reply.content);
            // A reply holding nothing but a fence or a pair of quotes ends here. The result then
            // has no raison, so whoever reads it must not count on that key being present whenever
            // ok is false.
            if (texte.isEmpty())
                return QVariantMap{{QStringLiteral("ok"), false}};
            return QVariantMap{{QStringLiteral("ok"), true}, {QStringLiteral("texte"), texte}};
        };
    };
}

// Nothing said yet and nothing asked: no call, and the reason.
OutsideWait aiSugNothingToAnswer()
{
    // Keeps the same two-stage shape as a real proposal, so the callers can return it in place of
    // aiSugPropose. The finish ignores its context: no provider was called, hence no usage entry.
    return []() -> OutsideFinish {
        return [](CallContext&) -> QVariant {
            return QVariantMap{{QStringLiteral("ok"), false},
                               {QStringLiteral("raison"),
                                QStringLiteral("Rien à quoi répondre : dites à l'IA ce que le message doit dire.")}};
        };
    };
}

// One message of an exchange, as the model will see it. fromThem tells the client's or
// correspondent's words from the company's and decides the turn's role; lists of these run from
// the oldest to the latest.
struct AiSugLine {
    bool fromThem = true;
    QString text;
};

// The system turn, the exchange as user / assistant turns, and the request last.
QList<ChatTurn> aiSugTurns(const QString& system, const QList<AiSugLine>& lines, const QString& request)
{
    // With a client's "Bonjour" and the team's "Bonsoir", the roles run system, user, assistant,
    // user. Neighbouring lines of the same side aren't merged, so when the client spoke last two
    // user turns follow each other. With no lines, just the system turn and the request remain,
    // and the consigne inside the system turn says what to write.
    QList<ChatTurn> turns{{QStringLiteral("system"), system}};
    for (const AiSugLine& line : lines)
        turns << ChatTurn{line.fromThem ? QStringLiteral("user") : QStringLiteral("assistant"), line.text};
    turns << ChatTurn{QStringLiteral("user"), request};
    return turns;
}

// The request travels under the same role as the client's own messages. The note in brackets at
// its head is what tells the model that these words come from the team and aren't part of the
// conversation to answer.
const QString kAiSugRequest = QStringLiteral(
    "[Note de l'équipe, pas du client] Propose maintenant le prochain message de l'entreprise. Réponds par le "
    "texte seul du message, prêt à envoyer : sans guillemets, sans Markdown, sans commentaire.");

// Builds the system turn as blocks separated by blank lines: the situation, the house rules with
// the knowledge, then the consigne. An empty consigne is left out altogether, so no blank block is
// added at the end.
QString aiSugSystem(const QString& opening, const AgentSettings& settings, const QString& consigne)
{
    QStringList parts{opening};
    parts << aiSugHouseRules(settings);
    if (!consigne.isEmpty())
        parts << aiSugInstruction(consigne);
    return parts.join(QStringLiteral("\n\n"));
}

// The tenant passed in may be an empty map when its document is absent; the settings are then read
// from whatever asMap makes of a missing aiConfig, and the house rules supply their own wording
// for an empty tone or knowledge.
AgentSettings aiSugSettings(const QVariantMap& tenant)
{
    return AgentSettings::fromMap(asMap(tenant.value(QStringLiteral("aiConfig"))));
}

// --- WhatsApp -------------------------------------------------------------------------------

// The conversations a sales agent works on are his own clients only (as the
// access rules give them to him); a clock-in station reads none.
void aiSugRequireConversation(CallContext& ctx, const QVariantMap& conversation)
{
    // Throws when the caller may not read the conversation and returns quietly otherwise. It must
    // run before the messages are read, since their text goes to the provider and shapes the
    // proposal. Roles other than "presence" and "commercial" pass without looking at the
    // conversation.
    const QString role = ctx.caller().role;
    if (role == u"presence")
        throw HttpsError::permissionDenied();
    if (role != u"commercial")
        return;
    const QString& me = ctx.caller().uid;
    // One of four grounds is enough: the conversation is assigned to him, he created it, it is
    // pending and he holds canHandoffs, or its agent is muted and he holds canAiSilence. A right
    // alone doesn't open a conversation; its state must match too. The type is tested before
    // toBool() because QVariant would also turn the string "true" or the number 1 into true, and
    // those must not count as muted.
    const bool mine = text(conversation, QStringLiteral("assignedTo")) == me ||
                      text(conversation, QStringLiteral("createdBy")) == me ||
                      (ctx.holds(QStringLiteral("canHandoffs")) &&
                       text(conversation, QStringLiteral("status")) == u"pending") ||
                      (ctx.holds(QStringLiteral("canAiSilence")) &&
                       conversation.value(QStringLiteral("aiMuted")).typeId() == QMetaType::Bool &&
                       conversation.value(QStringLiteral("aiMuted")).toBool());
    if (!mine)
        throw HttpsError::permissionDenied(QStringLiteral("Cette conversation n'est pas l'un de vos clients."));
}

// "suggererReponseWhatsApp": a reply to the client of a conversation, from its latest messages.
OutsideWait aiSugWhatsApp(CallContext& ctx)
{
    const QString convId = args::documentId(ctx.data(), QStringLiteral("convId"), QStringLiteral("La conversation"));
    const QString consigne = aiSugConsigne(ctx);
    const QString path = ctx.tenantPath(QStringLiteral("/conversations/")) + convId;
    const std::optional<QVariantMap> conversation = ctx.tx().get(path);
    if (!conversation)
        throw HttpsError::notFound(QStringLiteral("Cette conversation n'existe plus."));
    aiSugRequireConversation(ctx, *conversation);
    const AiProviderAccess provider = aiSugProvider(ctx, kAiSugNoProvider);

    // Asks for the latest messages first, and for 40 where 20 are wanted, because system notes and
    // messages without text or caption are dropped in the loop. If 5 of the 40 are dropped, the
    // latest 20 of the other 35 are kept; if 25 are dropped, the model sees 15.
    cloud::QuerySpec spec;
    spec.collectionPath = path + QStringLiteral("/messages");
    spec.orders = {{QStringLiteral("timestamp"), true}};
    spec.limit = kAiSugHistory * 2;
    QList<AiSugLine> lines;
    for (const cloud::local::StoredDoc& doc : ctx.tx().query(spec)) {
        if (lines.size() >= kAiSugHistory)
            break;
        if (text(doc.data, QStringLiteral("type")) == u"system")
            continue; // the team's notes are not the conversation
        QString line = text(doc.data, QStringLiteral("text")).trimmed();
        if (line.isEmpty())
            line = text(doc.data, QStringLiteral("caption")).trimmed();
        // The query runs backwards in time, so prepending restores the order in which things were
        // said. Only "incoming" marks the client; another or missing direction is taken as the
        // company's side.
        if (!line.isEmpty())
            lines.prepend({text(doc.data, QStringLiteral("direction")) == u"incoming", line.left(kAiSugMaxText)});
    }
    // An empty exchange is still worth a call when a consigne says what to write, for example to
    // open the conversation. Both must be empty to stop here.
    if (lines.isEmpty() && consigne.isEmpty())
        return aiSugNothingToAnswer();

    // A missing tenant document doesn't stop the proposal: the empty map leads to the neutral
    // company name.
    const QVariantMap tenant = ctx.tx().get(ctx.tenantPath()).value_or(QVariantMap());
    QString opening =
        QStringLiteral("Tu aides l'équipe de %1 à répondre à ses clients sur WhatsApp, en français. Tu proposes le "
                       "message qu'un membre de l'équipe enverra, au nom de l'entreprise, après l'avoir relu.")
            .arg(aiSugBusinessName(tenant));
    const QString contact = text(*conversation, QStringLiteral("contactName")).trimmed();
    if (!contact.isEmpty())
        opening += QStringLiteral(" Le client s'appelle %1.").arg(contact.left(200));
    return aiSugPropose(provider, aiSugTurns(aiSugSystem(opening, aiSugSettings(tenant), consigne), lines,
                                             kAiSugRequest));
}

// --- Messenger and Instagram ----------------------------------------------------------------

QString aiSugNetwork(const QString& reseau)
{
    // Anything other than "instagram" reads as Messenger, the name that private messages bear on
    // the Facebook side. Comments don't use this function, since there the same default must read
    // Facebook.
    return reseau == u"instagram" ? QStringLiteral("Instagram") : QStringLiteral("Messenger");
}

// "suggererReponseMessage": a reply in a thread of the page's private messages.
OutsideWait aiSugThread(CallContext& ctx)
{
    // No check of the caller's role is made here, unlike the WhatsApp path: access rests on the
    // canComments right given when the function is registered.
    const QString filId = args::documentId(ctx.data(), QStringLiteral("filId"), QStringLiteral("La conversation"));
    const QString consigne = aiSugConsigne(ctx);
    const QString path = ctx.tenantPath(QStringLiteral("/socialThreads/")) + filId;
    const std::optional<QVariantMap> thread = ctx.tx().get(path);
    if (!thread)
        throw HttpsError::notFound(QStringLiteral("Cette conversation n'existe plus."));
    const AiProviderAccess provider = aiSugProvider(ctx, kAiSugNoProvider);

    cloud::QuerySpec spec;
    spec.collectionPath = path + QStringLiteral("/messages");
    spec.orders = {{QStringLiteral("at"), true}};
    spec.limit = kAiSugHistory;
    QList<AiSugLine> lines;
    for (const cloud::local::StoredDoc& doc : ctx.tx().query(spec)) {
        QString line = text(doc.data, QStringLiteral("texte")).trimmed();
        // An attachment without words keeps its place in the exchange as a short mention. Without
        // it the model could answer an older message as if nothing had been sent since.
        if (line.isEmpty() && !text(doc.data, QStringLiteral("piece")).isEmpty())
            line = QStringLiteral("(une pièce jointe)");
        // The reverse test of the WhatsApp path: only "outgoing" is the company's, so a message
        // without a direction counts as the correspondent's.
        if (!line.isEmpty())
            lines.prepend({text(doc.data, QStringLiteral("direction")) != u"outgoing", line.left(kAiSugMaxText)});
    }
    if (lines.isEmpty() && consigne.isEmpty())
        return aiSugNothingToAnswer();

    const QVariantMap tenant = ctx.tx().get(ctx.tenantPath()).value_or(QVariantMap());
    // Both values go through a single arg() call, which fills the two places in one pass. With
    // chained calls, a company name containing "%2" would be taken for the second place.
    QString opening = QStringLiteral("Tu aides l'équipe de %1 à répondre aux messages privés reçus sur %2, en "
                                     "français. Tu proposes le message qu'un membre de l'équipe enverra, au nom de "
                                     "l'entreprise, après l'avoir relu.")
                          .arg(aiSugBusinessName(tenant),
                               aiSugNetwork(text(*thread, QStringLiteral("reseau"), QStringLiteral("facebook"))));
    const QString nom = text(*thread, QStringLiteral("nom")).trimmed();
    if (!nom.isEmpty())
        opening += QStringLiteral(" La personne s'appelle %1.").arg(nom.left(200));
    return aiSugPropose(provider, aiSugTurns(aiSugSystem(opening, aiSugSettings(tenant), consigne), lines,
                                             kAiSugRequest));
}

// "suggererReponseCommentaire": an answer to a comment, in public under it or in private to its author.
OutsideWait aiSugComment(CallContext& ctx)
{
    const QString commentId =
        args::requiredText(ctx.data(), QStringLiteral("commentId"), QStringLiteral("Le commentaire"));
    // The same default as for stored comments without a reseau, so a request that names no network
    // finds them.
    QString reseau = args::optionalText(ctx.data(), QStringLiteral("reseau"));
    if (reseau.isEmpty())
        reseau = QStringLiteral("facebook");
    const bool prive = args::flag(ctx.data(), QStringLiteral("prive"));
    const QString consigne = aiSugConsigne(ctx);

    // Looks up by the comment's own identifier field, not by document id. The network is compared
    // in the loop because a document without a reseau must count as facebook. It serves for the
    // comment and then for its parent, which is therefore sought on the same network.
    const auto findComment = [&ctx, &reseau](const QString& id) -> std::optional<QVariantMap> {
        cloud::QuerySpec spec;
        spec.collectionPath = ctx.tenantPath(QStringLiteral("/socialComments"));
        spec.filters.append({QStringLiteral("commentId"), cloud::FilterOp::Equal, id});
        for (const cloud::local::StoredDoc& doc : ctx.tx().query(spec))
            if (text(doc.data, QStringLiteral("reseau"), QStringLiteral("facebook")) == reseau)
                return doc.data;
        return std::nullopt;
    };
    const std::optional<QVariantMap> comment = findComment(commentId);
    if (!comment)
        throw HttpsError::notFound(QStringLiteral("Ce commentaire n'existe plus."));
    const AiProviderAccess provider = aiSugProvider(ctx, kAiSugNoProvider);

    QStringList context;
    const QString postCle = asText(comment->value(QStringLiteral("postCle")));
    // The key becomes the last segment of a document path, and a slash would make it point to
    // another level. Such a key is passed over without an error, as is a post that is gone: the
    // publication merely helps the proposal.
    if (!postCle.isEmpty() && !postCle.contains(u'/')) {
        const QString post = text(ctx.tx().get(ctx.tenantPath(QStringLiteral("/socialPosts/")) + postCle)
                                      .value_or(QVariantMap()),
                                  QStringLiteral("message"))
                                 .trimmed();
        if (!post.isEmpty())
            context << QStringLiteral("LA PUBLICATION :\n") + post.left(kAiSugMaxText);
    }
    const QString parentId = asText(comment->value(QStringLiteral("parentId")));
    // A comment whose parent is itself would otherwise be quoted twice. Just one level is
    // followed: the parent's own parent isn't sought, and a parent that is gone leaves its section
    // out.
    if (!parentId.isEmpty() && parentId != commentId)
        if (const std::optional<QVariantMap> parent = findComment(parentId)) {
            const QString said = text(*parent, QStringLiteral("message")).trimmed();
            if (!said.isEmpty())
                context << QStringLiteral("LE COMMENTAIRE AUQUEL IL RÉPOND :\n") + said.left(kAiSugMaxText);
        }
    QString author = text(*comment, QStringLiteral("auteurNom")).trimmed();
    const QString said = text(*comment, QStringLiteral("message")).trimmed();
    // The comment comes last, after the post and the parent, and is present even without words, so
    // context has at least one entry when it is joined below.
    context << QStringLiteral("LE COMMENTAIRE%1 :\n%2")
                   .arg(author.isEmpty() ? QString() : QStringLiteral(" de ") + author.left(200),
                        said.isEmpty() ? QStringLiteral("(sans texte)") : said.left(kAiSugMaxText));

    const QVariantMap tenant = ctx.tx().get(ctx.tenantPath()).value_or(QVariantMap());
    QString opening = QStringLiteral("Tu aides l'équipe de %1 à répondre aux commentaires laissés sous ses "
                                     "publications et ses publicités sur %2, en français. Tu proposes la réponse "
                                     "qu'un membre de l'équipe enverra, au nom de l'entreprise, après l'avoir relue.")
                          .arg(aiSugBusinessName(tenant),
                               reseau == u"instagram" ? QStringLiteral("Instagram") : QStringLiteral("Facebook"));
    // The flag changes what the model is told about its readers and nothing else in this function.
    // A public answer must stay short and free of personal data; a private one may go into detail.
    opening += prive ? QStringLiteral(" Cette réponse part en message privé à l'auteur du commentaire : elle peut "
                                      "entrer dans le détail et l'inviter à poursuivre en privé.")
                     : QStringLiteral(" Cette réponse est publique, sous le commentaire, lue de tous : courte, "
                                      "courtoise, sans donnée personnelle, et qui invite à écrire en privé pour la "
                                      "suite.");
    QString system = aiSugSystem(opening, aiSugSettings(tenant), consigne);
    // Unlike a conversation, the quoted texts go into the system turn under their headings, and
    // the single user turn holds just the request. A parent's words and the post thus can't be
    // mistaken for turns of a dialogue.
    system += QStringLiteral("\n\n") + context.join(QStringLiteral("\n\n"));
    const QList<ChatTurn> turns{{QStringLiteral("system"), system},
                                {QStringLiteral("user"),
                                 QStringLiteral("Propose la réponse à ce commentaire. Réponds par son texte seul, "
                                                "prêt à envoyer : sans guillemets, sans Markdown, sans commentaire.")}};
    return aiSugPropose(provider, turns);
}

// --- The ad studio's texts ------------------------------------------------------------------

const QStringList kAiSugAdTexts{QStringLiteral("accroche"), QStringLiteral("whatsapp"), QStringLiteral("objet"),
                                QStringLiteral("courriel")};

// Turns the chosen goal into a phrase that is placed after "But :" in the request and tells the
// model how to end its texts. An unknown code is refused, with no silent default, and is cut to 60
// characters in the message.
QString aiSugObjective(const QString& code)
{
    if (code == u"vendre")
        return QStringLiteral("vendre maintenant : la fin du texte pousse à acheter ou à venir aujourd'hui");
    if (code == u"promotion")
        return QStringLiteral("annoncer une promotion : la fin du texte dit jusqu'à quand en profiter");
    if (code == u"faire_connaitre")
        return QStringLiteral("faire connaître : présenter, sans pousser à l'achat");
    if (code == u"relancer")
        return QStringLiteral("relancer d'anciens clients : leur donner une raison de revenir");
    throw HttpsError::invalidArgument(QStringLiteral("Le but « %1 » n'existe pas.").arg(code.left(60)));
}

QString aiSugLanguage(const QString& langue)
{
    if (langue.isEmpty() || langue == u"français")
        return QStringLiteral("Tout en français.");
    // section() with -1 takes the last word, so "français et lingala" puts "lingala" into the
    // sentence. A language added here must therefore end with the name of the one that is mixed
    // in.
    if (langue == u"français et lingala" || langue == u"français et swahili")
        return QStringLiteral("Le message WhatsApp et l'accroche mêlent le français et le %1, comme on parle "
                              "vraiment ici ; l'objet et le courriel restent en français.")
            .arg(langue.section(QLatin1Char(' '), -1));
    throw HttpsError::invalidArgument(QStringLiteral("La langue « %1 » n'est pas proposée.").arg(langue.left(60)));
}

// The four keys quoted here must stay the same as in kAiSugAdTexts, which is what the answer is
// read by. A key renamed on one side alone would come back as an empty text.
const QString kAiSugAdFormat = QStringLiteral(
    "Réponds uniquement par un objet JSON, sans texte autour : {\"accroche\": \"l'accroche de la publicité "
    "Facebook, 90 caractères au plus\", \"whatsapp\": \"le message WhatsApp à quelqu'un qui vient d'écrire, qui "
    "finit par une question\", \"objet\": \"l'objet du courriel, 60 caractères au plus\", \"courriel\": \"le texte "
    "du courriel, qui a le droit d'expliquer\"}.");

// The texts of a copy given back by the model; none when it gave no such object.
std::optional<QVariantMap> aiSugAdTextsOf(const QString& content)
{
    // Takes everything from the first opening brace to the last closing one, which drops a fence
    // or a polite sentence around the object: "Voici : {...} Bonne vente" leaves "{...}". The test
    // below covers a missing brace, as indexOf and lastIndexOf then give -1, and braces in the
    // wrong order.
    const qsizetype open = content.indexOf(QLatin1Char('{'));
    const qsizetype close = content.lastIndexOf(QLatin1Char('}'));
    if (open < 0 || close <= open)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(content.mid(open, close - open + 1).toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    QVariantMap out;
    bool any = false;
    for (const QString& key : kAiSugAdTexts) {
        // A key that is missing or isn't a string becomes an empty text, so the result holds all
        // four keys. One filled text is enough to accept the copy: {"accroche": "Promo", "objet":
        // 5} gives "Promo" and three empty texts, while an object with none of them filled is
        // refused.
        const QJsonValue v = doc.object().value(key);
        const QString value = v.isString() ? v.toString().trimmed() : QString();
        any = any || !value.isEmpty();
        out.insert(key, value);
    }
    return any ? std::optional<QVariantMap>(out) : std::nullopt;
}

QString aiSugAdArticle(CallContext& ctx, const QString& articleId)
{
    // The identifier comes from the request and is appended to a path, so a slash would change
    // which document is read.
    if (articleId.contains(u'/'))
        throw HttpsError::invalidArgument(QStringLiteral("L'article n'est pas valide."));
    const std::optional<QVariantMap> doc = ctx.tx().get(ctx.tenantPath(QStringLiteral("/catalog/")) + articleId);
    if (!doc)
        throw HttpsError::notFound(QStringLiteral("Cet article n'est plus au catalogue."));
    // fromMap throws FormatError on a record it can't read. It is turned into an error with a
    // sentence the user can understand, and the advertisement isn't written from a half-read
    // article.
    models::CatalogItem item;
    try {
        item = models::CatalogItem::fromMap(articleId, *doc);
    } catch (const models::FormatError&) {
        throw HttpsError::failedPrecondition(QStringLiteral("La fiche de cet article est illisible."));
    }
    // The name, the sale price and its currency: never the cost.
    QString line = item.name.trimmed().left(300);
    // A price of zero is left out, or the model could announce it as an offer. A service named
    // "Coiffure" without a price gives "Coiffure (service)".
    if (item.pv > 0)
        line += QStringLiteral(", %1").arg(models::montantTexte(item.pv, item.devise));
    if (!item.isProduct())
        line += QStringLiteral(" (service)");
    return line;
}

// "generateAdCopy": the four texts of an advertisement, or the user's own version rewritten.
OutsideWait aiSugAdCopy(CallContext& ctx)
{
    // The language is checked before the two cases part, since both put its sentence into the
    // system turn.
    const QVariantMap& data = ctx.data();
    const QString langue = aiSugLanguage(args::optionalText(data, QStringLiteral("langue")).trimmed());
    QString system;
    QString user;
    QString articleId;
    // The mere presence of "precedent" chooses the rewriting, even if its texts are empty. In that
    // case the consigne is required, being the only statement of what to change, and articleId
    // stays empty, so the kept copy isn't tied to an article.
    if (data.contains(QStringLiteral("precedent"))) {
        const QString consigne = aiSugConsigne(ctx);
        if (consigne.isEmpty())
            throw HttpsError::invalidArgument(QStringLiteral("Dites ce qu'il faut changer."));
        const QVariantMap precedent = args::object(data, QStringLiteral("precedent"));
        QStringList current;
        // The texts are listed by key, as in "objet : Soldes", so the model can match each one to
        // the key it must give back. A text missing from the request appears with nothing after
        // the colon.
        for (const QString& key : kAiSugAdTexts)
            current << QStringLiteral("%1 : %2").arg(
                key, aiSugLimited(precedent, key, kAiSugMaxText, QStringLiteral("Le texte « %1 »").arg(key)));
        system = QStringLiteral("Tu reprends les textes publicitaires d'une entreprise africaine francophone. Pars "
                                "de la version donnée, celle de l'utilisateur, et ne change que ce que sa consigne "
                                "demande ; n'ajoute aucun fait qui n'y soit pas déjà. ") +
                 langue + QStringLiteral("\n\n") + kAiSugAdFormat;
        user = QStringLiteral("Consigne : %1\n\nVersion actuelle :\n%2").arg(consigne, current.join(u'\n'));
    } else {
        articleId = args::optionalText(data, QStringLiteral("articleId")).trimmed();
        const QString article =
            aiSugLimited(data, QStringLiteral("article"), 500, QStringLiteral("Ce que vous annoncez"));
        const QString description =
            aiSugLimited(data, QStringLiteral("description"), 2000, QStringLiteral("Ce qu'il faut dire"));
        const QString ville = aiSugLimited(data, QStringLiteral("ville"), 200, QStringLiteral("La succursale"));
        const QString objectif = aiSugObjective(args::optionalText(data, QStringLiteral("objectif"),
                                                                   QStringLiteral("vendre")).trimmed());
        const QString mediaType = args::optionalText(data, QStringLiteral("mediaType")).trimmed();
        // The catalogue article takes precedence over the free text, which is then ignored, though
        // its length has already been checked. The result is empty when neither was given, and the
        // next lines refuse that.
        QString announced = articleId.isEmpty() ? article : aiSugAdArticle(ctx, articleId);
        if (announced.isEmpty())
            throw HttpsError::invalidArgument(QStringLiteral("Dites ce que vous voulez annoncer."));
        system = QStringLiteral(
                     "Tu écris les textes publicitaires d'une entreprise africaine francophone : une accroche pour "
                     "une publicité Facebook, un message WhatsApp et un courriel avec son objet. Tu n'inventes "
                     "rien : ce qui n'est dit ni dans l'offre ni dans les points donnés ne figure pas dans les "
                     "textes (ni prix, ni date, ni condition). ") +
                 langue + QStringLiteral("\n\n") + kAiSugAdFormat;
        // Objective and offer are filled in one pass, so a percent sign followed by a digit in the
        // user's offer stays as typed. The optional points below are appended by plain
        // concatenation and leave no empty heading when absent.
        user = QStringLiteral("Offre : %1\nBut : %2").arg(announced, objectif);
        if (!description.isEmpty())
            user += QStringLiteral("\nÀ dire absolument : ") + description;
        if (!ville.isEmpty())
            user += QStringLiteral("\nSuccursale à nommer : ") + ville;
        // The model receives the type of the media and not the media itself, hence the order not
        // to describe it. A type that isn't empty and doesn't start with "video/" is treated as an
        // image.
        if (mediaType.startsWith(QStringLiteral("video/")))
            user += QStringLiteral("\nUne vidéo part avec l'annonce ; tu ne la vois pas : ne la décris pas.");
        else if (!mediaType.isEmpty())
            user += QStringLiteral("\nUne image part avec l'annonce ; tu ne la vois pas : ne la décris pas.");
    }
    // Looked up after the request has been checked, so a mistake in the form is reported first,
    // even where no provider is connected.
    const AiProviderAccess provider = aiSugProvider(ctx, kAiSugAdNoProvider);
    const QList<ChatTurn> turns{{QStringLiteral("system"), system}, {QStringLiteral("user"), user}};
    // The same two stages as aiSugPropose, but with failures thrown instead of returned as ok at
    // false: the caller receives either the texts or an error. articleId is captured as well,
    // because the finish stores it with the copy.
    return [provider, turns, articleId]() -> OutsideFinish {
        const ChatReply reply = chatCompletion(provider, turns, kAiSugAdMaxTokens);
        if (!reply.reached)
            throw HttpsError::unavailable(reply.error);
        return [provider, reply, articleId](CallContext& ctx) -> QVariant {
            if (!reply.ok())
                throw HttpsError::unavailable(reply.error.isEmpty() ? kAiSugNoAnswer : reply.error);
            // Written before the answer is parsed, so the cost is recorded whether or not the
            // texts can be used.
            writeAiUsage(ctx.tx(), ctx.tenant(), kAiSugAdChannel, provider, reply);
            std::optional<QVariantMap> copy = aiSugAdTextsOf(reply.content);
            if (!copy) {
                // The call was billed: its journal entry stays.
                ctx.tx().commit();
                // This throw must come after the commit: an exception leaving the finish with the
                // entry still pending would not keep it.
                throw HttpsError::unavailable(
                    QStringLiteral("Le fournisseur d'IA n'a pas rendu les textes attendus. Réessayez."));
            }
            // The identifier is generated here and not left to the store, because it is needed
            // twice: in the document's path and in the result given to the caller.
            const QString id = cloud::generateId();
            // Kept apart from the copy that is returned. The author, the article and the creation
            // time go to the database alone; createdAt is moreover a request for the server's time
            // and not yet a date that could be shown.
            QVariantMap kept = *copy;
            kept.insert(QStringLiteral("articleId"), articleId);
            kept.insert(QStringLiteral("byUid"), ctx.caller().uid);
            kept.insert(QStringLiteral("createdAt"), cloud::FieldValue::serverTimestamp());
            // Kept for the visuals, which name the copy they illustrate.
            ctx.tx().set(ctx.tenantPath(QStringLiteral("/adCopies/")) + id, kept);
            copy->insert(QStringLiteral("id"), id);
            return *copy;
        };
    };
}

} // namespace

// Registers the four functions under the names that callers use, so a name can't change here
// alone. The WhatsApp one is given no explicit access because its rule depends on the conversation
// and is applied in aiSugRequireConversation; the others have theirs checked from the table, and
// their bodies don't repeat it.
void addAiSuggestionFunctions(FunctionTable& table)
{
    table.addOutside(QStringLiteral("suggererReponseWhatsApp"), aiSugWhatsApp);
    table.addOutside(QStringLiteral("suggererReponseMessage"), aiSugThread,
                     Access::right(QStringLiteral("canComments")));
    table.addOutside(QStringLiteral("suggererReponseCommentaire"), aiSugComment,
                     Access::right(QStringLiteral("canComments")));
    table.addOutside(QStringLiteral("generateAdCopy"), aiSugAdCopy, Access::admin());
}

} // namespace zerya::server
