/*
 * Takes a trainee's payment in a dialog, adds it to the enrolment, then, if asked, registers the
 * amount as a sale and opens the sheet that delivers its invoice. The payment is written first and
 * stands on its own: a problem while invoicing is shown in a snack bar and undoes nothing. The
 * screen is held by a QPointer because it may close during a wait, so it is tested again before it
 * is used.
 */
#include "training/ui/paiement_stagiaire.h"

#include "base/errors.h"
#include "common/models/field_operation.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "training/ui/formation_saisie.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/sheets/alert_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

constexpr int kPaiementSnackMs = 6000;
constexpr int kPaiementLargeur = 420;

// A session controller, when there is one, has the last word, even if it has no user; the copy in
// the payment serves when there is no controller.
std::optional<models::AppUser> paiementUtilisateur(const PaiementStagiaire& paiement)
{
    if (paiement.context.auth)
        return paiement.context.auth->user();
    return paiement.user;
}

} // namespace

QString cleClientStagiaire(const models::Inscription& inscription)
{
    return inscription.conversationId.isEmpty() ? inscription.phone : inscription.conversationId;
}

// The enrolment's one phone number fills both the call and the WhatsApp number.
models::ClientDetails clientStagiaire(const models::Inscription& inscription)
{
    models::ClientDetails client;
    client.entreprise = inscription.nom;
    client.telAppel = inscription.phone;
    client.telWhatsapp = inscription.phone;
    client.email = inscription.email;
    return client;
}

QCoro::Task<void> encaisserStagiaire(QPointer<QWidget> ecran, PaiementStagiaire paiement)
{
    if (!ecran)
        co_return;
    // Refers into the coroutine's own copy of the payment, so it stays valid across the waits
    // until that copy is moved away.
    const models::Inscription& i = paiement.inscription;
    // The proposed amount. With 500 agreed and 200 paid the field opens on "300.00"; with 600 paid
    // the difference of -100 becomes 0 and the field opens empty. The user may type another
    // amount.
    const double reste = std::max(0.0, i.montantConvenu - i.montantPaye);

    QDialog* dialog = alertDialog(ecran, QStringLiteral("encaisserDialog"), QStringLiteral("Encaisser"));
    dialog->setMinimumWidth(kPaiementLargeur);
    // Unchecked cast: it relies on alertDialog() giving the dialog a vertical layout.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    auto* resume = new QLabel(i.nom + QStringLiteral(" — convenu ") + models::montantTexte(i.montantConvenu) + u' ' +
                                  i.devise + QStringLiteral(", déjà payé ") + models::montantTexte(i.montantPaye) + u' ' +
                                  i.devise + u'.',
                              dialog);
    resume->setObjectName(QStringLiteral("encaisserResume"));
    resume->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(resume, theme::TextRole::hint);
    lay->addWidget(resume);
    OptionsChampFormation optionsMontant;
    optionsMontant.autofocus = true;
    optionsMontant.clavier = ClavierFormation::decimal;
    const ChampFormation montant =
        champFormation(QStringLiteral("Montant reçu (") + i.devise + u')',
                       reste > 0 ? QString::number(reste, 'f', 2) : QString(), QStringLiteral("encaisserMontant"),
                       dialog, optionsMontant);
    lay->addWidget(montant.widget);
    auto* facture = new QCheckBox(QStringLiteral("Établir une facture"), dialog);
    facture->setObjectName(QStringLiteral("encaisserFacture"));
    facture->setChecked(true);
    lay->addWidget(facture);
    auto* aide = new QLabel(QStringLiteral("Même pièce que pour une vente : à envoyer sur WhatsApp, par e-mail, à "
                                           "imprimer, ou simplement à garder."),
                            dialog);
    aide->setWordWrap(true);
    aide->setContentsMargins(theme::space::xl, 0, 0, 0);
    theme::ZeryaTheme::setTextRole(aide, theme::TextRole::hint);
    lay->addWidget(aide);
    QLabel* erreur = erreurFormation(QStringLiteral("encaisserErreur"), dialog);
    lay->addWidget(erreur);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* annuler = addDialogAction(actions, dialog, QStringLiteral("encaisserAnnuler"), QStringLiteral("Annuler"));
    auto* enregistrer =
        boutonRougeFormation(QStringLiteral("Enregistrer"), QStringLiteral("encaisserEnregistrer"), dialog);
    actions->addWidget(enregistrer);
    QObject::connect(annuler, &QPushButton::clicked, dialog, &QDialog::reject);
    // Unlike "Annuler", this button is not wired straight to the dialog here: it goes to
    // validerFormation() with the check on the amount and the label for its message.
    validerFormation(dialog, enregistrer, erreur, [montant] { return refusMontantFormation(montant.texte(), true); });
    lay->addLayout(actions);

    double somme = 0;
    bool facturer = false;
    // The fields belong to the dialog, so they are read by this callback and not after the wait.
    // It writes into locals of the coroutine, which stay alive while it is suspended.
    std::function<void(int)> lire = [&somme, &facturer, montant, facture](int) {
        somme = lireMontantFormation(montant.texte());
        facturer = facture->isChecked();
    };
    const int resultat = co_await runAlertDialog(dialog, lire);
    // Written as a negation so that a value that is not a number is turned away along with zero
    // and negative ones.
    if (resultat != QDialog::Accepted || !(somme > 0))
        co_return;
    // A failed write ends here: the live list shows what the cloud holds.
    co_await paiement.repository->encaisser(i.id, somme);
    // The invoice is for the amount just received, not for the total paid so far. Moving the
    // payment ends the use of i, which refers into it.
    if (facturer && ecran)
        co_await facturerStagiaire(ecran, std::move(paiement), somme);
}

// Expects the payment to be recorded already. Without a user it returns with no message, as the
// invoice carries the user's name and idSuc.
QCoro::Task<void> facturerStagiaire(QPointer<QWidget> ecran, PaiementStagiaire paiement, double montant)
{
    const std::optional<models::AppUser> user = paiementUtilisateur(paiement);
    if (!user)
        co_return;
    const models::Inscription& i = paiement.inscription;
    const QString cle = cleClientStagiaire(i);
    // The sale is filed under this key, so without one the function stops before drawing an
    // invoice number.
    if (cle.isEmpty()) {
        if (ecran)
            SnackBar::showMessage(ecran,
                                  QStringLiteral("Paiement enregistré. Facture impossible : ") + i.nom +
                                      QStringLiteral(" n’a ni numéro WhatsApp ni discussion. Ajoutez son numéro "
                                                     "dans sa fiche."),
                                  SnackKind::Partial, kPaiementSnackMs, true);
        co_return;
    }
    const models::ClientDetails client = clientStagiaire(i);
    // The sale has a single line priced at the amount received, and is registered with that same
    // amount as both paid and due. A first payment of 200 out of 500 thus gives a settled invoice
    // of 200, and the next payment gives another one.
    models::OperationLine ligne;
    ligne.name = QStringLiteral("Formation « ") + paiement.session.titre + QStringLiteral(" »");
    ligne.nature = QStringLiteral("service");
    ligne.devise = i.devise;
    ligne.pa = 0;
    ligne.pv = montant;
    ligne.qte = 1;
    const QList<models::OperationLine> lignes{ligne};
    // Drawn once: the printed invoice and a queued replay carry the same.
    const QString numero = data::OperationRepository::newInvoiceNumber();
    const QString iu = data::OperationRepository::newIu();

    // Carries the error's text out of the try block; empty means that nothing failed.
    QString echec;
    try {
        // Built inside the try block, so a failure of the factory is reported like a failed
        // registration.
        const data::OperationRepository operations = paiement.operations();
        data::RegisterOptions options;
        options.note = QStringLiteral("Frais de formation — ") + paiement.session.titre;
        options.invoiceNumber = numero;
        options.iu = iu;
        const QString id = co_await operations.registerOperation(client, cle, i.devise, models::OperationKind::sale,
                                                                 lignes, montant, montant, QStringLiteral("email"),
                                                                 options);
        // Put together from the values just registered instead of being read back, so the sheet
        // has a full invoice even when no identifier came back. A change to what is registered
        // above has to be repeated here.
        models::FieldOperation operation;
        operation.id = id;
        operation.kind = models::OperationKind::sale;
        operation.conversationId = cle;
        operation.phone = i.phone;
        operation.contactName = i.nom;
        operation.client = client;
        operation.lines = lignes;
        operation.devise = i.devise;
        operation.paid = montant;
        operation.due = montant;
        operation.invoiceNumber = numero;
        operation.iu = iu;
        operation.userName = user->displayName;
        operation.idSuc = user->idSuc;
        operation.createdAt = QDateTime::currentDateTime();
        operation.paymentModeLabel = QStringLiteral("Cash");
        operation.delivered = true;
        // The sale is registered even if the screen has gone; the sheet alone is skipped.
        if (ecran) {
            ScreenArgs args;
            args.context = paiement.context;
            args.params.insert(QStringLiteral("operation"), QVariant::fromValue(operation));
            args.params.insert(QStringLiteral("tenantId"), operations.tenantId());
            // An empty identifier means the sale has not reached the cloud, so the sheet is asked
            // to print only and its title says why.
            if (id.isEmpty()) {
                args.params.insert(QStringLiteral("impressionSeule"), true);
                args.params.insert(QStringLiteral("titre"), QStringLiteral("Facture éditée — envoi impossible sans réseau"));
            } else {
                args.params.insert(QStringLiteral("titre"), QStringLiteral("Facture de formation"));
            }
            co_await openSheet(QStringLiteral("DocumentDeliverySheet"), std::move(args), ecran);
        }
    } catch (...) {
        echec = errorText(std::current_exception());
    }
    if (!echec.isEmpty() && ecran)
        SnackBar::showMessage(ecran, QStringLiteral("Paiement enregistré, facture impossible : ") + echec,
                              SnackKind::Failure, kPaiementSnackMs, true);
}

} // namespace zerya::ui
