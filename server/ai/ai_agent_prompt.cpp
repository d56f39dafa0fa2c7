/*
 * Turns a workspace's settings and one conversation into the list of chat turns for the model,
 * then turns the model's text back into a structured reply. fromMap reads the stored map into
 * settings; the three prompt builders call agentPromptSystem with different offers, append their
 * own text if they have some, and let agentPromptTurns add the recent history. The JSON keys named
 * in the system text are the ones readAgentReply looks up, so the two must change together.
 * Nothing is kept between calls: a second round with page texts rebuilds the whole prompt from the
 * context.
 */
#include "server/ai/ai_agent_prompt.h"

#include "base/values.h"
#include "common/models/date_texte.h"
#include "common/models/montant_texte.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace zerya::server {

using namespace zerya::values;

namespace {

// Used when the stored tone is blank. It lands inside "Ton : %1.", so it carries no final full
// stop.
const QString kAgentPromptDefaultTone = QStringLiteral("chaleureux, professionnel, vouvoiement, messages courts");

// The type is checked before the value because QVariant::toBool converts other types too: the text
// "true" or the number 1 would come out true, yet both count as off here.
bool agentPromptTrue(const QVariantMap& m, const QString& key)
{
    const QVariant v = m.value(key);
    return v.typeId() == QMetaType::Bool && v.toBool();
}

// Off only for a stored false.
bool agentPromptNotFalse(const QVariantMap& m, const QString& key)
{
    // A missing key, a number or even the text "false" leaves the setting on, since none of them
    // is a stored boolean.
    const QVariant v = m.value(key);
    return !(v.typeId() == QMetaType::Bool && !v.toBool());
}

int agentPromptWhole(const QVariantMap& m, const QString& key, int fallback)
{
    const QVariant v = m.value(key);
    // The clamp comes before the cast to int, so a stored 5000000000 becomes 1000000 instead of
    // overflowing. Whatever is not a number, a missing key included, gives the fallback.
    return isNumberType(v.typeId()) ? int(std::clamp<qint64>(asInteger(v, fallback), -1000000, 1000000)) : fallback;
}

QString agentPromptEmojis(const QString& level)
{
    if (level == u"none")
        return QStringLiteral("N'utilise aucun emoji.");
    if (level == u"moderate")
        return QStringLiteral("Quelques emojis, avec mesure.");
    // Reached for "low" and for any unknown level, so an unexpected stored value still gives a
    // sparing rule.
    return QStringLiteral("Un emoji au plus, et rarement.");
}

QString agentPromptLength(const QString& length)
{
    if (length == u"short")
        return QStringLiteral("Réponses très courtes : une ou deux phrases.");
    return QStringLiteral("Réponses brèves et claires : quelques phrases au plus.");
}

// What the client record says, one line per known field.
QString agentPromptClient(const AgentContext& c)
{
    // Keys of the business map and the labels the model sees, in print order. Other keys of that
    // map are left out of the prompt.
    static const QList<QPair<QString, QString>> kBusinessLabels{
        {QStringLiteral("entreprise"), QStringLiteral("Entreprise")},
        {QStringLiteral("secteur"), QStringLiteral("Secteur")},
        {QStringLiteral("adresse"), QStringLiteral("Adresse")},
        {QStringLiteral("email"), QStringLiteral("E-mail")},
        {QStringLiteral("finAbonnement"), QStringLiteral("Fin d'abonnement")},
    };
    QStringList lines;
    // A blank value gives no line, so the model is not shown an empty field. Label and value go
    // through one arg call, which fills the markers in a single pass: a value containing "%2"
    // stays as it stands.
    const auto add = [&lines](const QString& label, const QString& value) {
        if (!value.trimmed().isEmpty())
            lines << QStringLiteral("- %1 : %2").arg(label, value.trimmed());
    };
    add(QStringLiteral("Nom"), c.contactName);
    add(QStringLiteral("Étape de vente"), c.stage);
    add(QStringLiteral("Succursale"), c.city);
    for (const auto& [key, label] : kBusinessLabels)
        add(label, asText(c.business.value(key)));
    add(QStringLiteral("Fin d'abonnement"), c.subscriptionEnd);
    // The subscription end can come from both the business map and subscriptionEnd. Identical
    // lines collapse into the first; if the two texts differ, both stay.
    lines.removeDuplicates();
    if (lines.isEmpty())
        return QStringLiteral("FICHE DU CLIENT : vide.");
    return QStringLiteral("FICHE DU CLIENT :\n") + lines.join(QLatin1Char('\n'));
}

// Amounts per currency on one line: "150 USD + 20 000 CDF".
QString agentPromptAmounts(const QList<QPair<QString, double>>& amounts)
{
    QStringList parts;
    for (const auto& [devise, amount] : amounts)
        parts << models::montantTexte(amount, devise);
    // An empty list gives an empty text, which is why agentPromptSales tests owed before calling
    // this for it.
    return parts.join(QStringLiteral(" + "));
}

// No limit is applied here: the prompt grows by one line per entry of c.catalog, in the order
// received.
QString agentPromptCatalog(const AgentContext& c)
{
    if (c.catalog.isEmpty())
        return QStringLiteral("CATALOGUE : aucun article.");
    QStringList lines;
    for (const AgentCatalogEntry& e : c.catalog) {
        // A price of zero or less is announced as "prix sur demande", so that an unpriced article
        // is not presented as free.
        QString line = QStringLiteral("- %1 : %2").arg(
            e.name, e.price > 0 ? models::montantTexte(e.price, e.devise) : QStringLiteral("prix sur demande"));
        // A service shows no availability, even when stock is kept and its stock list is filled.
        if (e.service) {
            line += QStringLiteral(" (service)");
        } else if (c.stockKept) {
            QStringList branches;
            // The threshold sits just above zero so that the remainder of a decimal calculation
            // does not count as stock: 0.005 prints "rupture", 0.5 prints the quantity. A negative
            // quantity prints "rupture" too.
            for (const auto& [branch, qte] : e.stock)
                branches << QStringLiteral("%1 : %2").arg(
                    branch, qte > 0.009 ? models::montantTexte(qte) : QStringLiteral("rupture"));
            // No branch entry means unknown, not out of stock; the separate wording keeps the
            // model from announcing a shortage.
            line += branches.isEmpty() ? QStringLiteral(" — disponibilité inconnue")
                                       : QStringLiteral(" — ") + branches.join(QStringLiteral(", "));
        }
        lines << line;
    }
    QString head = QStringLiteral("CATALOGUE (prix de vente réels");
    // The heading mentions quantities under the same flag that makes the loop print them.
    if (c.stockKept)
        head += QStringLiteral(", quantités en stock par succursale");
    head += QStringLiteral(") :\n");
    return head + lines.join(QLatin1Char('\n'));
}

QString agentPromptSales(const AgentContext& c)
{
    QStringList lines;
    for (const AgentSale& sale : c.sales) {
        // The day is the UTC one, whatever zone the time carries: 00:30 on the 5th at UTC+1 prints
        // the 4th.
        QString line = QStringLiteral("- %1 : %2").arg(models::dateTexte(sale.at.toUTC().date()),
                                                      agentPromptAmounts(sale.totals));
        if (!sale.lines.isEmpty())
            line += QStringLiteral(" — ") + sale.lines.join(QStringLiteral(", "));
        lines << line;
    }
    // Purchases and the amount owed are independent: the second line is written in both cases, so
    // a client with no listed purchase can still show something to pay.
    QString block = lines.isEmpty() ? QStringLiteral("ACHATS DU CLIENT : aucun.")
                                    : QStringLiteral("DERNIERS ACHATS DU CLIENT :\n") + lines.join(QLatin1Char('\n'));
    block += c.owed.isEmpty() ? QStringLiteral("\nReste à payer : rien.")
                              : QStringLiteral("\nReste à payer : %1.").arg(agentPromptAmounts(c.owed));
    return block;
}

// The caller checks that the list is not empty, otherwise the heading would stand alone. Each line
// starts with the identifier because that is what the model must send back in "envoi".
QString agentPromptQuickReplies(const AgentContext& c)
{
    QStringList lines;
    for (const AgentQuickReply& r : c.quickReplies) {
        QString line = QStringLiteral("- %1 : %2 (%3)").arg(r.id, r.title, r.kind);
        // simplified() folds line breaks and runs of spaces, which keeps each reply on one line. A
        // text of 200 characters shows its first 80 and an ellipsis; one of exactly 80 is shown
        // whole.
        const QString text = r.text.simplified();
        if (!text.isEmpty())
            line += QStringLiteral(" — « %1 »").arg(text.size() > 80 ? text.left(80) + QStringLiteral("…") : text);
        lines << line;
    }
    return QStringLiteral("RÉPONSES RAPIDES que tu peux envoyer au client (une au plus, son identifiant dans "
                          "\"envoi\", quand il demande ce qu'elle contient ; elle part après ta réponse) :\n") +
           lines.join(QLatin1Char('\n'));
}

// Collects paragraphs in a fixed order: role and style, knowledge and data, allowed actions, then
// the JSON format. The two flags let a caller withdraw an offer the settings allow; they cannot
// add one the settings refuse.
QString agentPromptSystem(const AgentContext& c, bool offerPages, bool offerReplies)
{
    const AgentSettings& s = c.settings;
    const QString name = c.businessName.trimmed().isEmpty() ? QStringLiteral("l'entreprise") : c.businessName.trimmed();
    QStringList parts;
    parts << QStringLiteral("Tu es l'assistant WhatsApp de « %1 ». Tu réponds aux clients au nom de l'entreprise, "
                            "en français.")
                 .arg(name);
    parts << QStringLiteral("Ton : %1.").arg(s.tone.trimmed().isEmpty() ? kAgentPromptDefaultTone : s.tone.trimmed());
    if (!s.objective.trimmed().isEmpty())
        parts << QStringLiteral("Objectif de la conversation : %1").arg(s.objective.trimmed());
    // With greetOnce off, neither sentence is given and greeting is left to the model.
    if (s.greetOnce)
        parts << (c.agentWroteBefore
                      ? QStringLiteral("Tu as déjà écrit dans cette conversation : ne salue pas de nouveau.")
                      : QStringLiteral("C'est ton premier message dans cette conversation : salue le client, une "
                                       "seule fois."));
    parts << agentPromptEmojis(s.emojiLevel);
    parts << agentPromptLength(s.replyLength);
    // The combined case must be tested first: the plain "no price at all" order would contradict
    // the catalogue printed further down.
    if (s.noPricePolicy && s.catalogLookup)
        parts << QStringLiteral("Ne donne aucun prix hors du catalogue ci-dessous : ses prix, tu peux les donner ; "
                                "pour tout autre tarif, oriente le client vers un conseiller.");
    else if (s.noPricePolicy)
        parts << QStringLiteral("Ne donne aucun prix : oriente le client vers un conseiller pour les tarifs.");
    parts << QStringLiteral("Ne promets rien que la connaissance ci-dessous ne dise pas.");

    // Missing knowledge is stated outright because the rule just above refers to "la connaissance
    // ci-dessous".
    if (!s.knowledgeText.trimmed().isEmpty())
        parts << QStringLiteral("CONNAISSANCE DE L'ENTREPRISE :\n") + s.knowledgeText.trimmed();
    else
        parts << QStringLiteral("CONNAISSANCE DE L'ENTREPRISE : aucune.");
    if (s.catalogLookup)
        parts << agentPromptCatalog(c);
    if (s.clientContext)
        parts << agentPromptClient(c);
    // clientHistory alone prints nothing; it needs clientContext as well.
    if (s.clientContext && s.clientHistory)
        parts << agentPromptSales(c);

    if (offerPages && s.webPages && !c.pages.isEmpty()) {
        QStringList lines;
        for (const AgentPageEntry& p : c.pages) {
            QString line = QStringLiteral("- %1 : %2").arg(p.id, p.label);
            if (!p.description.trimmed().isEmpty())
                line += QStringLiteral(" — ") + p.description.trimmed();
            lines << line;
        }
        // arg binds to the literal before the list is appended, so a "%1" inside a page
        // description is not replaced.
        parts << QStringLiteral("PAGES DU SITE que tu peux lire (au plus %1, nommées dans \"pages\", avant de "
                                "répondre, si ta connaissance ne suffit pas) :\n")
                         .arg(kAgentMaxPages) +
                     lines.join(QLatin1Char('\n'));
    }

    // Decided once and used twice: the list of replies and the "envoi" key must appear together,
    // or the model would be asked for an identifier it was never shown.
    const bool offerQuickReplies = offerReplies && s.sendFile && !c.quickReplies.isEmpty();
    if (offerQuickReplies)
        parts << agentPromptQuickReplies(c);

    // The handover and order rules can both be present. Only when both are off is the model told
    // to keep "transfert" null; the key itself stays in the format either way.
    if (s.handover)
        parts << QStringLiteral("Si le client demande une personne, est mécontent, négocie ou pose une question que "
                                "ta connaissance ne couvre pas, passe la main : \"transfert\" de type \"attente\".");
    if (s.orders)
        parts << QStringLiteral("Si le client confirme qu'il achète, note la commande : \"transfert\" de type "
                                "\"commande\", avec ce qu'il demande dans \"detail\". Tu n'engages aucun prix et "
                                "n'écris aucune facture.");
    if (!s.handover && !s.orders)
        parts << QStringLiteral("Laisse toujours \"transfert\" à null.");
    if (s.setStage && !c.stageNames.isEmpty())
        parts << QStringLiteral("Étapes de vente (\"etape\", seulement si la conversation y mène) : %1.")
                     .arg(c.stageNames.join(QStringLiteral(", ")));
    if (s.setCity && !c.cityNames.isEmpty())
        parts << QStringLiteral("Succursales (\"ville\", quand le client dit où il se trouve) : %1.")
                     .arg(c.cityNames.join(QStringLiteral(", ")));
    if (s.setBusiness)
        parts << QStringLiteral("Si le client dit le nom de son entreprise, donne-le dans \"entreprise\".");

    // The object is left open here. Each optional key below brings its own leading comma, and the
    // closing brace is added after the last one.
    QString format = QStringLiteral(
        "Réponds uniquement par un objet JSON, sans texte autour : {\"reponse\": \"le texte pour le client\", "
        "\"transfert\": null ou {\"type\": \"commande\" ou \"attente\", \"motif\": \"raison courte\", \"detail\": "
        "\"ce que le client demande\"}, \"pages\": [identifiants des pages à lire d'abord]");
    if (s.setStage)
        format += QStringLiteral(", \"etape\": null ou le nom d'une étape");
    if (s.setCity)
        format += QStringLiteral(", \"ville\": null ou le nom d'une succursale");
    if (s.setBusiness)
        format += QStringLiteral(", \"entreprise\": null ou le nom de l'entreprise du client");
    if (offerQuickReplies)
        format += QStringLiteral(", \"envoi\": null ou l'identifiant d'une réponse rapide");
    parts << format + QStringLiteral("}.");
    return parts.join(QStringLiteral("\n\n"));
}

QList<ChatTurn> agentPromptTurns(const QString& system, const QList<AgentLine>& history)
{
    QList<ChatTurn> turns;
    turns << ChatTurn{QStringLiteral("system"), system};
    // Keeps the last kAgentHistory lines: with 25 lines it starts at index 5. With 3 the
    // subtraction gives -17, so the signed type and the max with 0 are both needed.
    const qsizetype first = std::max<qsizetype>(0, history.size() - kAgentHistory);
    for (qsizetype i = first; i < history.size(); ++i) {
        const AgentLine& line = history[i];
        // Blank lines are dropped after the window is cut and are not replaced by older ones, so
        // fewer than 20 turns may follow the system turn.
        if (line.text.trimmed().isEmpty())
            continue;
        turns << ChatTurn{line.fromClient ? QStringLiteral("user") : QStringLiteral("assistant"), line.text};
    }
    return turns;
}

// The outermost JSON object of a text: code fences and words around it dropped.
std::optional<QJsonObject> agentPromptObject(const QString& content)
{
    // From the first "{" to the last "}": in 'Voici {"reponse":"ok"} merci' only the object is
    // parsed. A stray brace in the surrounding words makes the span invalid JSON, and
    // readAgentReply then treats the text as a plain answer.
    const qsizetype open = content.indexOf(QLatin1Char('{'));
    const qsizetype close = content.lastIndexOf(QLatin1Char('}'));
    if (open < 0 || close <= open)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(content.mid(open, close - open + 1).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    // One of the two main keys is required, so that an unrelated object such as {"a":1} is not
    // read as an empty reply.
    if (!object.contains(QStringLiteral("reponse")) && !object.contains(QStringLiteral("transfert")))
        return std::nullopt;
    return object;
}

// Null, a number and an absent key all give an empty text, leaving callers a single "nothing
// given" case.
QString agentPromptJsonText(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    return v.isString() ? v.toString().trimmed() : QString();
}

} // namespace

// whatsapp, greetOnce and noPricePolicy stay on unless false is stored; the other boolean fields
// need a stored true.
AgentSettings AgentSettings::fromMap(const QVariantMap& m)
{
    const QVariantMap channels = asMap(m.value(QStringLiteral("channels")));
    const QVariantMap tools = asMap(m.value(QStringLiteral("tools")));
    const QVariantMap actions = asMap(m.value(QStringLiteral("actions")));
    AgentSettings s;
    s.enabled = agentPromptTrue(m, QStringLiteral("enabled"));
    s.whatsapp = agentPromptNotFalse(channels, QStringLiteral("whatsapp"));
    s.tone = text(m, QStringLiteral("tone"));
    s.objective = text(m, QStringLiteral("objective"));
    s.knowledgeText = text(m, QStringLiteral("knowledgeText"));
    s.greetOnce = agentPromptNotFalse(m, QStringLiteral("greetOnce"));
    s.emojiLevel = text(m, QStringLiteral("emojiLevel"), QStringLiteral("low"));
    s.replyLength = text(m, QStringLiteral("replyLength"), QStringLiteral("normal"));
    s.noPricePolicy = agentPromptNotFalse(m, QStringLiteral("noPricePolicy"));
    s.catalogLookup = agentPromptTrue(tools, QStringLiteral("catalogLookup"));
    s.webPages = agentPromptTrue(tools, QStringLiteral("webPages"));
    s.entrepriseLookup = agentPromptTrue(tools, QStringLiteral("entrepriseLookup"));
    const QVariantMap domaines = asMap(tools.value(QStringLiteral("entrepriseDomaines")));
    for (auto it = domaines.begin(); it != domaines.end(); ++it)
        s.entrepriseDomaines.insert(it.key(), it.value().typeId() == QMetaType::Bool && it.value().toBool());
    s.entrepriseKnowledge = text(m, QStringLiteral("entrepriseKnowledge"));
    s.clientContext = agentPromptTrue(m, QStringLiteral("clientContext"));
    s.clientHistory = agentPromptTrue(m, QStringLiteral("clientHistory"));
    s.setStage = agentPromptTrue(actions, QStringLiteral("setStage"));
    s.setCity = agentPromptTrue(actions, QStringLiteral("setCity"));
    s.setBusiness = agentPromptTrue(actions, QStringLiteral("setBusiness"));
    s.handover = agentPromptTrue(actions, QStringLiteral("handover"));
    s.orders = agentPromptTrue(actions, QStringLiteral("orders"));
    s.sendFile = agentPromptTrue(actions, QStringLiteral("sendFile"));
    // A negative number becomes 0, the same as a missing one.
    s.followUpAfterHours = std::max(0, agentPromptWhole(m, QStringLiteral("followUpAfterHours"), 0));
    s.followUpCompose = agentPromptTrue(m, QStringLiteral("followUpCompose"));
    // A missing or non-numeric value gives 8, while 500 gives 120 and -3 gives 0.
    s.replyDelaySeconds = std::clamp(agentPromptWhole(m, QStringLiteral("replyDelaySeconds"), 8), 0, 120);
    return s;
}

// The first round: everything the settings allow is offered. If the reply names pages,
// agentPromptWithPages takes their texts for the next round.
QList<ChatTurn> agentPrompt(const AgentContext& context)
{
    return agentPromptTurns(agentPromptSystem(context, true, true), context.history);
}

// The page list is not offered again. The JSON format still names "pages", hence the closing
// sentence that asks for it to be left empty and ends the reading.
QList<ChatTurn> agentPromptWithPages(const AgentContext& context, const QList<AgentPageText>& pages)
{
    QStringList blocks;
    for (const AgentPageText& p : pages) {
        // An unreadable page keeps its heading with a notice, so the model can tell it was
        // requested but not obtained.
        const QString body = p.text.trimmed().isEmpty() ? QStringLiteral("(page illisible pour le moment)")
                                                         : p.text.left(kAgentPageChars);
        blocks << QStringLiteral("### %1 (%2)\n%3").arg(p.label, p.id, body);
    }
    const QString system = agentPromptSystem(context, false, true) +
                           QStringLiteral("\n\nTEXTE DES PAGES LUES :\n\n") + blocks.join(QStringLiteral("\n\n")) +
                           QStringLiteral("\n\nNe demande plus de pages : laisse \"pages\" vide.");
    return agentPromptTurns(system, context.history);
}

// Neither pages nor quick replies are offered. The settings may have put the handover and order
// rules in the system text, so the last sentence overrides them with a null "transfert".
QList<ChatTurn> agentFollowUpPrompt(const AgentContext& context, const QString& instruction)
{
    const QString system =
        agentPromptSystem(context, false, false) +
        QStringLiteral("\n\nRELANCE : le client n'a pas répondu à ton dernier message. Écris-lui une relance en "
                       "reprenant le fil de la conversation, selon cette consigne (une consigne, pas le message "
                       "à recopier) : « %1 ». Laisse \"transfert\" à null.")
            .arg(instruction.trimmed());
    return agentPromptTurns(system, context.history);
}

// Has no failure result: whatever cannot be read as a reply object comes back as answer, with the
// other fields left at their defaults. With knownPages empty, as by default, no page request gets
// through.
AgentReply readAgentReply(const QString& content, const QStringList& knownPages)
{
    AgentReply reply;
    const std::optional<QJsonObject> object = agentPromptObject(content);
    if (!object) {
        QString plain = content.trimmed();
        // A fenced answer without JSON inside is still the answer.
        static const QRegularExpression kFence(QStringLiteral("^```[a-zA-Z]*\\s*|\\s*```$"));
        // Without the multiline option, ^ and $ stand for the ends of the whole text, so fences in
        // the middle stay. "```json", a line "Bonjour" and "```" give "Bonjour".
        plain.remove(kFence);
        reply.answer = plain.trimmed();
        return reply;
    }
    // Can be empty while a handoff is set, since an object holding only "transfert" is accepted.
    reply.answer = agentPromptJsonText(*object, QStringLiteral("reponse"));
    const QJsonValue transfer = object->value(QStringLiteral("transfert"));
    if (transfer.isObject()) {
        const QJsonObject t = transfer.toObject();
        AgentHandoff h;
        // Only the exact text "commande" makes an order. A missing or misspelt type becomes
        // "attente", so the transfer is kept.
        h.type = agentPromptJsonText(t, QStringLiteral("type")) == u"commande" ? QStringLiteral("commande")
                                                                               : QStringLiteral("attente");
        h.motif = agentPromptJsonText(t, QStringLiteral("motif"));
        h.detail = agentPromptJsonText(t, QStringLiteral("detail"));
        reply.handoff = h;
    }
    for (const QJsonValue& v : object->value(QStringLiteral("pages")).toArray()) {
        const QString id = v.isString() ? v.toString().trimmed() : QString();
        // Drops unknown identifiers, repeats and whatever exceeds the limit: with "a" and "b"
        // known, ["a","a","x","b"] gives "a", "b". An entry that is not a text becomes an empty
        // identifier.
        if (knownPages.contains(id) && !reply.pages.contains(id) && reply.pages.size() < kAgentMaxPages)
            reply.pages << id;
    }
    // This value and the three below are passed on as the model wrote them, without comparison
    // with the names offered or the settings; empty means none was given.
    reply.stage = agentPromptJsonText(*object, QStringLiteral("etape"));
    reply.city = agentPromptJsonText(*object, QStringLiteral("ville"));
    reply.business = agentPromptJsonText(*object, QStringLiteral("entreprise"));
    reply.quickReply = agentPromptJsonText(*object, QStringLiteral("envoi"));
    return reply;
}

} // namespace zerya::server
