/*
 * Turns one field operation into the words, icon name, colour and menu values that a collections
 * row and its sheets show. Each function works from its arguments alone and changes nothing, so
 * they can be called in any order. The longest one builds the detail sheet as a flat list of typed
 * lines, using the small helpers to make value rows and separators and to put a dash in place of
 * empty text. The kind's label serves both as that sheet's title and inside the deletion question.
 */
#include "operations/ui/collections_actions/operation_texts.h"

#include "common/models/client_phone.h"
#include "common/documents/document_text.h"
#include "common/models/date_texte.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/formatters.h"

namespace zerya::ui::encaissements {

namespace {

// Amounts are doubles, so a discount or VAT counts as present only above this: 0.01 passes, while
// a rounding residue such as 0.004 is taken as none.
constexpr double kOpTxtCentime = 0.009;

const QString& opTxtTiret()
{
    static const QString s = QStringLiteral("—");
    return s;
}

// Only a truly empty text becomes the dash; one made of spaces is shown as it is.
QString opTxtOuTiret(const QString& text)
{
    return text.isEmpty() ? opTxtTiret() : text;
}

LigneDetail opTxtValeur(const QString& libelle, const QString& valeur)
{
    return {LigneDetail::Genre::valeur, libelle, valeur};
}

LigneDetail opTxtSeparateur()
{
    return {LigneDetail::Genre::separateur, {}, {}};
}

// The moment is moved to the device's time zone first, so the sheet shows the hour the reader's
// own clock would give.
QString opTxtDateHeure(const QDateTime& at)
{
    return models::dateAHeureTexte(at.toLocalTime());
}

} // namespace

QString libelleGenre(models::OperationKind kind)
{
    switch (kind) {
    case models::OperationKind::demo:
        return QStringLiteral("Frais de démonstration");
    case models::OperationKind::sale:
        return QStringLiteral("Vente");
    case models::OperationKind::invoice:
        return QStringLiteral("Facture à payer");
    }
    // With no default case, a compiler can warn when a kind is added and not handled. A value
    // outside the enum ends here with an empty label.
    return {};
}

QString iconeGenre(models::OperationKind kind)
{
    switch (kind) {
    case models::OperationKind::demo:
        return QStringLiteral("directions_car");
    case models::OperationKind::sale:
        return QStringLiteral("shopping_bag");
    case models::OperationKind::invoice:
        return QStringLiteral("description");
    }
    return {};
}

QColor couleurGenre(const models::FieldOperation& operation)
{
    switch (operation.kind) {
    case models::OperationKind::demo:
        return theme::brandRed();
    case models::OperationKind::sale:
        return theme::successGreen();
    case models::OperationKind::invoice:
        return operation.isSettled() ? theme::successGreen() : theme::warningOrange();
    }
    return theme::successGreen();
}

// Gives two to four entries: a user who is not an administrator, on an operation with nothing to
// deliver, gets just "remettre" and "ecrire". Delivery comes first when it is due, deletion last.
QStringList entreesMenu(const models::FieldOperation& operation, bool isAdmin)
{
    QStringList out;
    if (operation.awaitingDelivery())
        out << QStringLiteral("livrer");
    out << QStringLiteral("remettre") << QStringLiteral("ecrire");
    // An operation taken over from Dosra's history is final there.
    if (isAdmin && !operation.isImported())
        out << QStringLiteral("supprimer");
    return out;
}

// Three separators cut the list into four blocks: the title with the articles, the amounts, the
// client, then who collected the money, where and when.
QList<LigneDetail> lignesDetail(const models::FieldOperation& op)
{
    QList<LigneDetail> out;
    out << LigneDetail{LigneDetail::Genre::titre, libelleGenre(op.kind), {}};
    out << LigneDetail{LigneDetail::Genre::sousTitre,
                       QStringLiteral("N° ") + op.invoiceNumber + QStringLiteral(" · ") + op.iu,
                       {}};
    // The amount is unit price times quantity, before the discount and VAT that the next block
    // shows: 3 at 12.5 give 37.5.
    for (const models::OperationLine& line : op.lines)
        out << opTxtValeur(line.name + QStringLiteral(" × ") + QString::number(line.qte),
                           models::montantTexte(line.pv * double(line.qte), op.devise));

    out << opTxtSeparateur();
    for (const QString& devise : op.totalsDetail.keys()) {
        const models::TotauxDevise t = op.totalsDetail.value(devise);
        const bool remise = t.remise > kOpTxtCentime;
        const bool tva = t.tva > kOpTxtCentime;
        // A currency with neither discount nor VAT gets no rows here, not even a total. With a
        // gross of 100 and a discount of 10 but no VAT, it gets the subtotal, the discount and the
        // total, all read from the stored totals and not recomputed.
        if (!remise && !tva)
            continue;
        out << opTxtValeur(QStringLiteral("Sous-total ") + devise, models::montantTexte(t.brut, devise));
        if (remise) {
            QString libelle = QStringLiteral("Remise ");
            // The label repeats the discount as it was entered, an amount or a rate, while the
            // value column holds what it took off in this currency. Any other type leaves the bare
            // "Remise ".
            if (op.remiseType == models::RemiseType::montant)
                libelle += models::montantTexte(op.remiseValeur, devise);
            else if (op.remiseType == models::RemiseType::pourcentage)
                libelle += models::montantTexte(op.remiseValeur) + QStringLiteral(" %");
            out << opTxtValeur(libelle, QStringLiteral("-") + models::montantTexte(t.remise, devise));
        }
        if (tva) {
            out << opTxtValeur(QStringLiteral("Hors taxes ") + devise, models::montantTexte(t.ht, devise));
            out << opTxtValeur(QStringLiteral("TVA ") + devise, models::montantTexte(t.tva, devise));
        }
        // With VAT the total holds it, which the label says beside "Hors taxes".
        out << opTxtValeur((tva ? QStringLiteral("Total TTC ") : QStringLiteral("Total ")) + devise,
                           models::montantTexte(t.ttc, devise));
    }

    // From here on the amounts are in the operation's own currency, not in those of the loop
    // above.
    out << opTxtValeur(QStringLiteral("Encaissé"), models::montantTexte(op.paid, op.devise));
    if (op.kind != models::OperationKind::sale)
        out << opTxtValeur(QStringLiteral("Prix total"), models::montantTexte(op.due, op.devise));
    // With 100 due and 40 paid the row says 60. An exact payment or an overpayment gives no row.
    if (op.due - op.paid > 0)
        out << opTxtValeur(QStringLiteral("Reste à payer"), models::montantTexte(op.due - op.paid, op.devise));
    if (op.dueDate)
        out << opTxtValeur(QStringLiteral("Échéance"), documents::dateFr(op.dueDate->toLocalTime()));

    out << opTxtSeparateur();
    out << opTxtValeur(QStringLiteral("Client"), opTxtOuTiret(op.client.entreprise));
    out << opTxtValeur(QStringLiteral("Téléphone"), opTxtOuTiret(op.client.telAppel));
    // Without a WhatsApp number on the client's record, the operation's own phone stands in.
    out << opTxtValeur(QStringLiteral("WhatsApp"),
                       models::telephoneAffiche(op.client.telWhatsapp.isEmpty() ? op.phone : op.client.telWhatsapp));
    out << opTxtValeur(QStringLiteral("Adresse"), opTxtOuTiret(op.client.adresse));

    out << opTxtSeparateur();
    out << opTxtValeur(QStringLiteral("Encaissé par"), op.userName);
    out << opTxtValeur(QStringLiteral("Point de vente"), opTxtOuTiret(op.idSuc));
    out << opTxtValeur(QStringLiteral("Succursale"), op.city.isEmpty() ? QStringLiteral("Non affectée") : op.city);
    out << opTxtValeur(QStringLiteral("Date"), opTxtDateHeure(op.createdAt));
    if (op.note && !op.note->isEmpty())
        out << opTxtValeur(QStringLiteral("Note"), *op.note);
    return out;
}

// Lists just the lines whose nature is "produit", one per row with the quantity, then names the
// branch whose stock will go down. Without a city the sentence falls back on "la ville".
QString texteLivraison(const models::FieldOperation& op)
{
    QStringList produits;
    for (const models::OperationLine& line : op.lines)
        if (line.nature == QStringLiteral("produit"))
            produits << line.name + QStringLiteral(" × ") + QString::number(line.qte);
    const QString ville = op.city.isEmpty() ? QStringLiteral("la ville") : op.city;
    return produits.join(QLatin1Char('\n')) + QStringLiteral("\n\nLe stock de ") + ville
        + QStringLiteral(" sera décompté maintenant. À ne confirmer que si le client est bien reparti avec.");
}

// The kind's label is lowered because it falls in mid-sentence. The CRM warning is added just for
// an operation already synced there, while the reminder about the client's receipt always closes
// the text.
QString texteSuppression(const models::FieldOperation& op)
{
    QString text = QStringLiteral("Supprimer ") + libelleGenre(op.kind).toLower() + QStringLiteral(" de ")
        + models::montantTexte(op.paid, op.devise) + QStringLiteral(" (") + op.invoiceNumber
        + QStringLiteral(") encaissé par ") + op.userName + QStringLiteral(" ?\n\n");
    if (op.crmSynced)
        text += QStringLiteral("La vente sera annulée au CRM et le stock rendu. ");
    text += QStringLiteral("Le client garde le reçu déjà reçu sur WhatsApp — pensez à le prévenir.");
    return text;
}

} // namespace zerya::ui::encaissements
