/*
 * Serves two calls on a client's purchases: one records how a product is going for a client, the
 * other attaches a client conversation to a sale that has none. Both sit behind the same access
 * gate and do their reads and writes through the call's `tx()`. A mark leaves two traces, a
 * document whose path is fixed by client and product, and a note added to the conversation.
 * Completing a sale derives the conversation from a phone number, creates it if needed, and only
 * then links the sale to it.
 */
#include "server/functions.h"

#include "base/clock.h"
#include "base/values.h"
#include "server/call_context.h"
#include "server/outbound/campaigns_send.h"
#include "server/client_record.h"
#include "server/function_table.h"
#include "platform/cloud/cloud_value.h"

#include <QUuid>

namespace zerya::server {

namespace {

using values::asMap;
using values::text;

const QString kPfRight = QStringLiteral("canProductFollowup");

// The states a mark may take, whether the client still needs a call, and
// how the client's internal note names it.
struct PfEtat {
    const char16_t* cle;
    // Copied into the stored mark, so changing it here leaves marks already written as they are.
    bool ouvert;
    const char16_t* libelle;
};
constexpr PfEtat kPfEtats[] = {
    {u"ok", false, u"\U0001F7E2 Tout va bien"},
    {u"pas_demarre", true, u"\U0001F7E1 Pas encore démarré"},
    {u"difficulte", true, u"\U0001F7E0 Difficulté / en attente"},
    {u"injoignable", true, u"\U0001F534 Injoignable"},
    {u"abandon", false, u"\u26AB Abandonné"},
};

// Exact, case-sensitive lookup. Null stands both for an empty state and for an unknown one; the
// caller has to tell them apart.
const PfEtat* pfEtat(const QString& cle)
{
    for (const PfEtat& etat : kPfEtats) {
        if (cle == etat.cle)
            return &etat;
    }
    return nullptr;
}

// The clock-in station writes to no client; others need the follow-up right.
void pfRequireFollowup(CallContext& ctx)
{
    ctx.tenant();
    ctx.refuseOtherWorkspace(QStringLiteral("Ce client appartient à une autre entreprise."));
    if (ctx.caller().role == u"presence")
        throw HttpsError::permissionDenied(QStringLiteral("Le compte de pointage ne suit pas les clients."));
    // The refusal is caught only to be thrown again with wording that names the follow-up right.
    try {
        ctx.requireRight(kPfRight);
    } catch (const HttpsError&) {
        throw HttpsError::permissionDenied(
            QStringLiteral("Réservé aux utilisateurs qui ont le droit du suivi produit."));
    }
}

// Trims first, then cuts, so outer spaces do not use up the length: "  abc " with a maximum of 2
// gives "ab". Text that is too long is shortened without an error.
QString pfText(const QVariantMap& data, const QString& key, int maxLength)
{
    return args::optionalText(data, key).trimmed().left(maxLength);
}

// One document per client and product; an empty state withdraws it.
QVariant pfMarkProductFollowup(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const QString conversationId = args::documentId(data, QStringLiteral("conversationId"), QStringLiteral("Le client"));
    const QString productId = args::documentId(data, QStringLiteral("productId"), QStringLiteral("Le produit"));
    const QString etat = args::optionalText(data, QStringLiteral("etat")).trimmed();
    const PfEtat* connu = pfEtat(etat);
    // After this test a null `connu` can only mean an empty state, which the withdrawal branch
    // below relies on.
    if (!etat.isEmpty() && !connu)
        throw HttpsError::invalidArgument(QStringLiteral("État de suivi inconnu."));
    if (!ctx.tx().exists(ctx.tenantPath(QStringLiteral("/conversations/") + conversationId)))
        throw HttpsError::notFound(QStringLiteral("Ce client est introuvable."));

    // The two-argument `arg` fills both places in one pass, so a percent sign inside an id is not
    // taken for a placeholder. The same pair always gives the same path, hence a later mark lands
    // on the earlier one.
    const QString path = ctx.tenantPath(QStringLiteral("/productFollowups/%1__%2").arg(conversationId, productId));
    if (!connu) {
        // A withdrawal returns here and adds no internal note; the notes of earlier marks stay.
        ctx.tx().remove(path);
        return QVariantMap{{QStringLiteral("removed"), true}};
    }
    QVariantMap mark{
        {QStringLiteral("etat"), etat},
        {QStringLiteral("ouvert"), connu->ouvert},
        {QStringLiteral("at"), zerya::now().toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("byUid"), ctx.caller().uid},
        {QStringLiteral("by"), ctx.callerName()},
        {QStringLiteral("conversationId"), conversationId},
        {QStringLiteral("productId"), productId},
        {QStringLiteral("productName"), pfText(data, QStringLiteral("productName"), 200)},
        {QStringLiteral("type"), pfText(data, QStringLiteral("type"), 40)},
        {QStringLiteral("note"), pfText(data, QStringLiteral("note"), 2000)},
        {QStringLiteral("jalon"), pfText(data, QStringLiteral("jalon"), 20)},
        {QStringLiteral("jourAchat"), pfText(data, QStringLiteral("jourAchat"), 10)},
        {QStringLiteral("clientName"), pfText(data, QStringLiteral("clientName"), 200)},
    };
    ctx.tx().set(path, mark);

    // The team sees the call in the client's internal notes too.
    const QString productName = text(mark, QStringLiteral("productName"));
    const QString jalon = text(mark, QStringLiteral("jalon"));
    const QString note = text(mark, QStringLiteral("note"));
    // For product "Caisse", milestone "J+7", state "ok" and note "RAS", the text reads "Suivi
    // Caisse · J+7 : 🟢 Tout va bien", then « RAS » on a second line. Without a product name the id
    // is shown; an empty milestone or note drops out with its separator.
    QString line = QStringLiteral("Suivi ") + (productName.isEmpty() ? productId : productName);
    if (!jalon.isEmpty())
        line += QStringLiteral(" · ") + jalon;
    line += QStringLiteral(" : ") + QString::fromUtf16(connu->libelle);
    if (!note.isEmpty())
        line += QStringLiteral("\n« ") + note + QStringLiteral(" »");
    // The random id makes every call add a note, so the conversation keeps the succession of
    // states while the mark holds just the latest.
    ctx.tx().set(ctx.tenantPath(QStringLiteral("/conversations/%1/notes/%2")
                                    .arg(conversationId, QUuid::createUuid().toString(QUuid::Id128))),
                 {{QStringLiteral("text"), line},
                  {QStringLiteral("authorUid"), ctx.caller().uid},
                  {QStringLiteral("authorName"), text(mark, QStringLiteral("by"))},
                  {QStringLiteral("createdAt"), cloud::FieldValue::serverTimestamp()}});
    return QVariantMap{{QStringLiteral("ok"), true}};
}

// A sale recorded without a client file gets one: the conversation of the
// number, created when the workspace has none. A sale already attached
// answers with its client, so a repeated request changes nothing.
QVariant pfCompleteImportedSale(CallContext& ctx)
{
    const QVariantMap& data = ctx.data();
    const QString operationId = args::documentId(data, QStringLiteral("operationId"), QStringLiteral("La vente"));
    const QString opPath = ctx.tenantPath(QStringLiteral("/operations/") + operationId);
    const std::optional<QVariantMap> operation = ctx.tx().get(opPath);
    if (!operation)
        throw HttpsError::notFound(QStringLiteral("Cette vente est introuvable."));
    // Tested before the phone numbers, so a repeated request succeeds even when its form is empty.
    const QString attached = text(*operation, QStringLiteral("conversationId")).trimmed();
    if (!attached.isEmpty())
        return QVariantMap{{QStringLiteral("conversationId"), attached}};

    const QString telWhatsapp = pfText(data, QStringLiteral("telWhatsapp"), 40);
    const QString telAppel = pfText(data, QStringLiteral("telAppel"), 40);
    // The digits serve as the conversation's id, which is how two sales with the same number reach
    // the same client. The WhatsApp number wins; the call number is tried only when the first
    // yields no digits.
    QString conversationId = campaigns::phoneDigits(telWhatsapp);
    if (conversationId.isEmpty())
        conversationId = campaigns::phoneDigits(telAppel);
    if (conversationId.isEmpty())
        throw HttpsError::invalidArgument(QStringLiteral("Indiquez un numéro WhatsApp ou d'appel valide."));

    QVariantMap fields{
        {QStringLiteral("entreprise"), pfText(data, QStringLiteral("entreprise"), 200)},
        {QStringLiteral("telWhatsapp"), telWhatsapp.isEmpty() ? conversationId : telWhatsapp},
        {QStringLiteral("telAppel"), telAppel},
        {QStringLiteral("email"), pfText(data, QStringLiteral("email"), 200).toLower()},
        {QStringLiteral("adresse"), pfText(data, QStringLiteral("adresse"), 500)},
        {QStringLiteral("idmClient"), pfText(data, QStringLiteral("idmClient"), 100)},
    };
    const QString convPath = ctx.tenantPath(QStringLiteral("/conversations/") + conversationId);
    // An existing conversation is left untouched: what the form says then goes to the sale alone.
    if (!ctx.tx().exists(convPath)) {
        const QString entreprise = text(fields, QStringLiteral("entreprise"));
        QVariantMap record = newClientConversation(entreprise.isEmpty() ? conversationId : entreprise, conversationId,
                                                   fields, QStringLiteral("vente"));
        // The city comes from the sale, as the form fields above do not carry one.
        record.insert(QStringLiteral("city"), text(*operation, QStringLiteral("city")));
        ctx.tx().set(convPath, record);
    }
    // The sale keeps what it knew of the client where the form left a blank.
    QVariantMap client = asMap(operation->value(QStringLiteral("client")));
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (!text(fields, it.key()).isEmpty())
            client.insert(it.key(), it.value());
    }
    QVariantMap update{
        {QStringLiteral("conversationId"), conversationId},
        {QStringLiteral("client"), client},
    };
    // Writing `conversationId` is what makes the next call for this sale stop at the early return.
    ctx.tx().update(opPath, update);
    return QVariantMap{{QStringLiteral("conversationId"), conversationId}};
}

} // namespace

void addProductFollowupFunctions(FunctionTable& table)
{
    // "productBuyers" lives with the product campaigns, which share it.
    table.add(QStringLiteral("markProductFollowup"), &pfMarkProductFollowup, Access::by(pfRequireFollowup));
    table.add(QStringLiteral("completeImportedSale"), &pfCompleteImportedSale, Access::by(pfRequireFollowup));
}

} // namespace zerya::server
