/*
 * Takes a mobile payment from entry, through the wait for the customer's code, to success, failure
 * or a timeout. m_etape holds the current step and afficher rebuilds the page from it, so a change
 * of state must be followed by afficher or allerA. lancer sends the request and starts two timers,
 * one for the countdown and one for polling; a final answer goes to appliquerFinal, which runs the
 * caller's onPaid before showing the verdict. While waiting the page refuses to close, because it
 * is what records the sale. ouvrir waits for the page to be destroyed and returns the verdict.
 */
#include "operations/ui/payments/mobile_payment_screen.h"

#include "base/clock.h"
#include "base/completion.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/montant_saisi.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "session/section_registry.h"
#include "widgets/basics/formatters.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/placeholder_page.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>

// Lets a QVariant carry the shared pointer from ouvrir to createMobilePaymentScreen through the
// screen parameters. The macro specialises a Qt template, so it has to stand outside the
// namespace.
Q_DECLARE_METATYPE(std::shared_ptr<zerya::ui::MobilePaymentScreen::Deps>)

namespace zerya::ui {

namespace {

// Shown when the money has been taken but onPaid threw; %1 receives the error text. It must keep
// telling the user not to ask for the payment again, since a second request would debit the
// customer twice.
const QString kMomoAttention = QStringLiteral(
    "ATTENTION : le paiement est bien passé, mais l'enregistrement a échoué (%1). Ressaisissez l'opération en "
    "mode « Cash » — ne redemandez PAS le paiement.");

QLabel* momoLabel(const QString& text, const QString& name, const QString& style = {})
{
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

QLabel* momoHint(const QString& text, const QString& name)
{
    QLabel* label = momoLabel(text, name);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    return label;
}

// Ends with a semicolon, as momoDisplay does, so that the two can be joined into one style sheet.
QString momoColour(const QColor& colour)
{
    return QStringLiteral("color: %1;").arg(theme::css(colour));
}

// The countdown and the big glyphs of the waiting and verdict steps, above the type scale.
constexpr int kMomoCountdownPx = 32;
constexpr int kMomoGlyphPx = 40;
constexpr int kMomoVerdictPx = 48;

QString momoDisplay(int px)
{
    return QStringLiteral("font-size: %1px; ").arg(px);
}

} // namespace

// The order matters: the currency is chosen first, construire creates the fields, then the number
// and the amount are filled in, and afficher comes last because it reads all of them to decide
// whether the payment button is enabled.
MobilePaymentScreen::MobilePaymentScreen(Deps deps, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("MobilePaymentScreen"));
    setAttribute(Qt::WA_DeleteOnClose);
    if (!m_deps.service)
        m_deps.service = std::make_shared<services::MobilePaymentService>();
    m_devise = deviseInitiale(m_deps.montants);
    construire();
    m_numero->setText(services::MobilePaymentService::normaliserNumero(m_deps.phone));
    recalculerMontant();
    afficher();
}

MobilePaymentScreen::~MobilePaymentScreen()
{
    // Both timers call back into this object, so they must not outlive it.
    arreterSuivi();
}

// With amounts in both CDF and USD the page starts on CDF, the first key in that order; an empty
// basket falls back to USD.
QString MobilePaymentScreen::deviseInitiale(const QMap<QString, double>& montants)
{
    // QMap keeps its keys in character order.
    return montants.isEmpty() ? QStringLiteral("USD") : montants.firstKey();
}

double MobilePaymentScreen::lireNombre(const QString& texte, int decimales)
{
    models::ReglesMontant regles;
    regles.decimales = decimales;
    return models::montantOuZero(texte, regles);
}

// Adds up the basket in one currency, the rate being the number of CDF for 1 USD. With 10 USD,
// 1000 CDF and a rate of 2800, the total in USD is 10 + 1000 / 2800 = 10.357…, rounded to 10.36;
// in CDF it is 1000 + 10 × 2800 = 29000.
double MobilePaymentScreen::totalConverti(const QMap<QString, double>& montants, const QString& devise,
                                          const QString& tauxTexte)
{
    double somme = montants.value(devise, 0);
    if (montants.size() <= 1)
        return somme;
    const double taux = lireNombre(tauxTexte, kDecimalesTaux);
    // Without a usable rate only the chosen currency's own share is returned. pretAPayer refuses
    // to go on in that case, so this partial sum is displayed but cannot be requested. Written as
    // a negation, the test also catches NaN, and it rules out a division by zero below.
    if (!(taux > 0))
        return somme;
    for (auto it = montants.cbegin(); it != montants.cend(); ++it) {
        if (it.key() == devise)
            continue;
        somme += devise == QLatin1String("USD") ? it.value() / taux : it.value() * taux;
    }
    // Rounds to two decimals by way of text, so that the amount put in the field carries no long
    // tail from the division.
    return QString::number(somme, 'f', 2).toDouble();
}

// Decides whether a request may be sent: a positive amount, a valid number and, for a basket in
// several currencies, a positive rate. lancer checks it again in addition to the disabled button.
bool MobilePaymentScreen::pretAPayer() const
{
    if (!(lireNombre(m_montant->text()) > 0))
        return false;
    if (!services::MobilePaymentService::numeroValide(m_numero->text()))
        return false;
    return !plusieursDevises() || lireNombre(m_taux->text(), kDecimalesTaux) > 0;
}

// Explains why the input is refused, or returns an empty text when there is nothing to report. The
// rate is looked at first and only for several currencies, since the amount is calculated from it.
QString MobilePaymentScreen::refusSaisie() const
{
    if (plusieursDevises()) {
        models::ReglesMontant regles;
        regles.decimales = kDecimalesTaux;
        const models::MontantSaisi taux = models::lireMontantSaisi(m_taux->text(), regles);
        if (!taux.ok())
            return QStringLiteral("Taux : ") + taux.erreur;
    }
    return models::lireMontantSaisi(m_montant->text()).erreur;
}

void MobilePaymentScreen::choisirDevise(const QString& devise)
{
    // Choosing the current currency again changes nothing, so an amount corrected by hand is kept;
    // a real change recalculates it.
    if (!m_deps.montants.contains(devise) || devise == m_devise)
        return;
    m_devise = devise;
    recalculerMontant();
    afficher();
}

// Overwrites whatever is in the amount field, including a hand-typed value. setText does not emit
// textEdited, so this does not set off the field's own handler.
void MobilePaymentScreen::recalculerMontant()
{
    m_montant->setText(models::montantTexte(totalConverti(m_deps.montants, m_devise, m_taux->text())));
}

// Builds what stays for the life of the page: the bar, the header, the three input fields and an
// empty container. The fields get their place in that container from afficher, not here.
void MobilePaymentScreen::construire()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new ZeryaAppBar(QStringLiteral("Paiement ") + m_deps.modeLabel, {}, nullptr, m_deps.showBack, this);
    // Leaving by the bar counts as closing without a verdict, and is ignored while the payment is
    // awaited.
    connect(m_bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_etape != Etape::attente)
            fermer(std::nullopt);
    });
    layout->addWidget(m_bar);

    auto* corps = new QWidget(this);
    auto* corpsLayout = new QVBoxLayout(corps);
    corpsLayout->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    corpsLayout->setSpacing(theme::space::m);
    layout->addWidget(readableColumn(corps, this), 1);

    // Header: the client and what is due.
    const QString nom = m_deps.contactName.trimmed().isEmpty() ? QStringLiteral("Client") : m_deps.contactName;
    corpsLayout->addWidget(momoLabel(nom, QStringLiteral("client"), QStringLiteral("font-weight: 700;")));
    for (auto it = m_deps.montants.cbegin(); it != m_deps.montants.cend(); ++it)
        corpsLayout->addWidget(momoLabel(models::montantTexte(it.value()) + QLatin1Char(' ') + it.key(),
                                         QStringLiteral("du_") + it.key()));
    if (plusieursDevises())
        corpsLayout->addWidget(momoLabel(
            QStringLiteral("Panier en plusieurs monnaies : l'opérateur ne prélève qu'une seule somme. Choisissez la "
                           "devise et donnez le taux du jour."),
            QStringLiteral("plusieursMonnaies"), momoColour(theme::warningOrange())));

    // The fields live for the whole page; the step's content is rebuilt.
    const auto* decimal = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), this);
    m_taux = new QLineEdit(this);
    m_taux->setObjectName(QStringLiteral("taux"));
    m_taux->setPlaceholderText(QStringLiteral("Taux du jour (1 USD = ? CDF)"));
    m_taux->setValidator(decimal);
    m_taux->setToolTip(QStringLiteral("Saisi ici, jamais deviné : un taux inventé par le logiciel est une perte de "
                                      "change que personne ne voit."));
    // A new rate changes the converted total, so the amount is recalculated before the page is
    // redrawn. The number and the amount only need the redraw, which updates the button and the
    // refusal message.
    connect(m_taux, &QLineEdit::textEdited, this, [this] {
        recalculerMontant();
        afficher();
    });
    m_numero = new QLineEdit(this);
    m_numero->setObjectName(QStringLiteral("numero"));
    m_numero->setPlaceholderText(QStringLiteral("Numéro qui paie"));
    m_numero->setToolTip(QStringLiteral("Neuf chiffres, sans le zéro initial."));
    m_numero->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    m_numero->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    connect(m_numero, &QLineEdit::textEdited, this, [this] { afficher(); });
    m_montant = new QLineEdit(this);
    m_montant->setObjectName(QStringLiteral("montant"));
    m_montant->setValidator(decimal);
    connect(m_montant, &QLineEdit::textEdited, this, [this] { afficher(); });

    m_contenu = new QWidget(corps);
    m_contenuLayout = new QVBoxLayout(m_contenu);
    m_contenuLayout->setContentsMargins(0, 0, 0, 0);
    corpsLayout->addWidget(m_contenu);
    corpsLayout->addStretch(1);
}

// Redraws the step's content from m_etape, m_message and the fields. It runs on each keystroke and
// on each second of the countdown, so it must only display, without starting anything or changing
// the step.
void MobilePaymentScreen::afficher()
{
    // Nothing can be drawn until construire has created the container.
    if (!m_contenuLayout)
        return;
    m_bar->setShowBack(m_deps.showBack && m_etape != Etape::attente);
    // Keep the fields, rebuild the rest.
    for (QLineEdit* field : {m_taux, m_numero, m_montant}) {
        // The fields are taken out and given back to the page first. Left in the container, they
        // would be deleted by the loop below together with what the user typed.
        m_contenuLayout->removeWidget(field);
        field->setParent(this);
        field->hide();
    }
    while (QLayoutItem* item = m_contenuLayout->takeAt(0)) {
        // Later: the button being clicked may be one of them. Hidden and
        // unnamed meanwhile, so that nothing finds it by name.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setObjectName(QString());
            for (QObject* child : w->findChildren<QObject*>())
                child->setObjectName(QString());
            w->deleteLater();
        }
        // Frees the layout item alone; the widget it pointed to is deleted separately, once
        // control is back in the event loop.
        delete item;
    }
    // The old button is about to be deleted, and only the entry step creates a new one.
    m_payer = nullptr;
    auto bouton = [this](const QString& text, const QString& name, auto slot) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        m_contenuLayout->addWidget(b);
        return b;
    };

    switch (m_etape) {
    case Etape::saisie: {
        if (plusieursDevises()) {
            m_contenuLayout->addWidget(momoLabel(QStringLiteral("Encaisser en"), QStringLiteral("encaisserEn")));
            auto* puces = new QWidget;
            auto* pucesLayout = new QHBoxLayout(puces);
            pucesLayout->setContentsMargins(0, 0, 0, 0);
            for (const QString& code : m_deps.montants.keys()) {
                auto* puce = new QPushButton(code);
                puce->setObjectName(QStringLiteral("devise_") + code);
                puce->setCheckable(true);
                puce->setChecked(code == m_devise);
                connect(puce, &QPushButton::clicked, this, [this, code] { choisirDevise(code); });
                pucesLayout->addWidget(puce);
            }
            pucesLayout->addStretch(1);
            m_contenuLayout->addWidget(puces);
            // Adding a field to the layout is not enough: it was hidden explicitly above and stays
            // so until show is called.
            m_contenuLayout->addWidget(m_taux);
            m_taux->show();
            m_contenuLayout->addWidget(
                momoHint(m_taux->toolTip(), QStringLiteral("tauxAide")));
        }
        m_contenuLayout->addWidget(momoHint(QStringLiteral("+243 "), QStringLiteral("prefixe")));
        m_contenuLayout->addWidget(m_numero);
        m_numero->show();
        m_contenuLayout->addWidget(momoHint(m_numero->toolTip(), QStringLiteral("numeroAide")));
        m_montant->setPlaceholderText(QStringLiteral("Montant à prélever (") + m_devise + QLatin1Char(')'));
        m_contenuLayout->addWidget(
            momoLabel(QStringLiteral("Montant à prélever (") + m_devise + QLatin1Char(')'), QStringLiteral("montantLibelle")));
        m_contenuLayout->addWidget(m_montant);
        m_montant->show();
        m_payer = bouton((m_lancement ? QStringLiteral("… ") : QStringLiteral("☎ "))
                             + QStringLiteral("Demander le paiement à +243") + m_numero->text(),
                         QStringLiteral("demander"), [this] { lancer(); });
        // Disabled during the request too, so that a second click cannot ask the operator for the
        // same payment again.
        m_payer->setEnabled(!m_lancement && pretAPayer());
        m_payer->setStyleSheet(QStringLiteral("background: %1; color: white;").arg(theme::css(theme::successGreen())));
        // A message left by the last attempt, such as a refused request, takes precedence over the
        // remarks about the input.
        const QString message = m_message.isEmpty() ? refusSaisie() : m_message;
        if (!message.isEmpty())
            m_contenuLayout->addWidget(momoLabel(message, QStringLiteral("message"), momoColour(theme::brandRed())));
        break;
    }
    case Etape::attente:
        m_contenuLayout->addWidget(momoLabel(QStringLiteral("⏳"), QStringLiteral("spinner")));
        m_contenuLayout->addWidget(momoLabel(
            QStringLiteral("Le client doit maintenant composer son code sur son téléphone."), QStringLiteral("consigne")));
        // Shows the operator's latest message if polling brought one, else the standard waiting
        // text.
        m_contenuLayout->addWidget(momoLabel(
            m_message.isEmpty() ? QStringLiteral("En attente de sa validation…") : m_message, QStringLiteral("message")));
        m_contenuLayout->addWidget(momoLabel(QString::number(m_secondes) + QStringLiteral(" s"),
                                             QStringLiteral("secondes"), momoDisplay(kMomoCountdownPx)));
        m_contenuLayout->addWidget(momoHint(
            QStringLiteral("Ne fermez pas cet écran : c'est lui qui enregistre la vente une fois le paiement confirmé."),
            QStringLiteral("neFermezPas")));
        break;
    case Etape::delai:
        m_contenuLayout->addWidget(momoLabel(QStringLiteral("⌛"), QStringLiteral("sablier"),
                                             momoDisplay(kMomoGlyphPx) + momoColour(theme::warningOrange())));
        m_contenuLayout->addWidget(momoLabel(QStringLiteral("Sans réponse de l'opérateur"), QStringLiteral("titre")));
        m_contenuLayout->addWidget(momoLabel(m_message, QStringLiteral("message")));
        // Only this step offers to check again, and the choice goes to reverifier, which keeps the
        // same transaction, and not back to the entry form.
        bouton(QStringLiteral("Vérifier à nouveau"), QStringLiteral("reverifier"), [this] { reverifier(); });
        bouton(QStringLiteral("Abandonner sans enregistrer"), QStringLiteral("abandonner"),
               [this] { fermer(std::nullopt); });
        m_contenuLayout->addWidget(momoHint(
            QStringLiteral("Vérifier n'envoie aucune nouvelle demande : on interroge la transaction déjà lancée. Le "
                           "client ne sera pas débité deux fois."),
            QStringLiteral("aucuneDemande")));
        break;
    case Etape::succes:
    // Both verdicts share one layout. The final button closes with true for success and false for
    // failure, whereas leaving earlier gives no value at all, so the caller can tell a failed
    // payment from an abandoned one.
    case Etape::echec: {
        const bool ok = m_etape == Etape::succes;
        m_contenuLayout->addWidget(momoLabel(ok ? QStringLiteral("✔") : QStringLiteral("✖"), QStringLiteral("verdictIcone"),
                                             momoDisplay(kMomoVerdictPx)
                                                 + momoColour(ok ? theme::successGreen() : theme::brandRed())));
        m_contenuLayout->addWidget(momoLabel(ok ? QStringLiteral("Paiement reçu") : QStringLiteral("Paiement non abouti"),
                                             QStringLiteral("verdict"), QStringLiteral("font-weight: 700;")));
        m_contenuLayout->addWidget(momoLabel(m_message, QStringLiteral("message")));
        if (!ok)
            bouton(QStringLiteral("Réessayer"), QStringLiteral("reessayer"), [this] { allerA(Etape::saisie, {}); });
        bouton(ok ? QStringLiteral("Terminé") : QStringLiteral("Fermer"), QStringLiteral("fin"),
               [this, ok] { fermer(ok); });
        break;
    }
    }
}

// Sets the step and its message together before redrawing, so a message never shows under another
// step's content; the signal is sent last, when the page already matches the new step.
void MobilePaymentScreen::allerA(Etape etape, const QString& message)
{
    m_etape = etape;
    m_message = message;
    afficher();
    emit etapeChangee();
}

// Sends the payment request. A refusal returns to the entry form with the reason and the typed
// values still there; an accepted request gives the transaction identifier that all later checks
// use.
QCoro::Task<void> MobilePaymentScreen::lancer()
{
    if (m_lancement || m_etape != Etape::saisie || !pretAPayer())
        co_return;
    // Set before the first wait, so a second call arriving meanwhile stops at the test above.
    m_lancement = true;
    m_message.clear();
    afficher();
    services::DemandePaiement demande;
    demande.devise = m_devise;
    demande.email = m_deps.email;
    demande.idm = m_deps.idm;
    demande.idSuc = m_deps.idSuc;
    demande.modePaiement = m_deps.modePaiement;
    demande.montant = lireNombre(m_montant->text());
    demande.nomClient = m_deps.contactName;
    demande.reference = services::MobilePaymentService::nouvelleReference();
    demande.numero = m_numero->text();
    demande.user = m_deps.userName;
    // Kept aside because the request is moved into the call below. Follow-up and recording then
    // use the amount actually requested, not a later content of the field.
    const double montant = demande.montant;
    // A local share of the service keeps it alive during the call, even if the page and its
    // dependencies are destroyed meanwhile.
    const std::shared_ptr<services::MobilePaymentService> service = m_deps.service;
    QCoro::Task<services::LancementPaiement> lancement = service->lancer(std::move(demande));
    const services::LancementPaiement reponse = co_await guarded(this, std::move(lancement));
    m_lancement = false;
    if (!reponse.ok) {
        allerA(Etape::saisie, reponse.erreur);
        co_return;
    }
    m_transactionId = reponse.transactionId;
    m_encaisse = false; // once per transaction
    // The countdown and the transaction must be in place before the step changes, because allerA
    // displays the seconds at once and the timers start right after it.
    m_secondes = kAttenteSecondes;
    allerA(Etape::attente, {});
    demarrerSuivi(montant);
}

// Starts the countdown and the polling, after stopping any earlier pair so that two countdowns
// cannot run side by side. The amount is stored for appliquerFinal and for a later new check.
void MobilePaymentScreen::demarrerSuivi(double montant)
{
    m_montantSuivi = montant;
    arreterSuivi();
    std::function<void()> seconde = [this] { tic(); };
    m_compteur = Clock::current().periodic(1000, std::move(seconde));
    // A tick is skipped while a check is still pending, so a slow answer leads to fewer checks,
    // not to several at once.
    std::function<void()> sondage = [this] {
        if (!m_verification)
            sonder();
    };
    m_sondage = Clock::current().periodic(kSondageMs, std::move(sondage));
}

void MobilePaymentScreen::arreterSuivi()
{
    m_compteur.cancel();
    m_sondage.cancel();
}

// With 2 seconds left, one tick shows 1 and the next goes to the timeout step without ever showing
// 0. The timeout is not a refusal: the operator may still have taken the money, hence the warning
// text.
void MobilePaymentScreen::tic()
{
    --m_secondes;
    if (m_secondes < 1) {
        arreterSuivi();
        allerA(Etape::delai,
               QStringLiteral("Délai dépassé sans réponse de l'opérateur. Le paiement a PEUT-ÊTRE abouti : vérifiez à "
                              "nouveau avant de conclure, et ne redemandez surtout pas le paiement."));
        return;
    }
    afficher();
}

// Asks the service once about the current transaction and either finishes or updates the message.
// guarded ends the coroutine if the page is gone, so no member is touched afterwards.
QCoro::Task<void> MobilePaymentScreen::sonder()
{
    m_verification = true;
    const std::shared_ptr<services::MobilePaymentService> service = m_deps.service;
    const QString id = m_transactionId;
    const services::SuiviPaiement suivi = co_await guarded(this, service->verifier(id));
    m_verification = false;
    // The step is deliberately not part of this test: a check sent just before the timeout may
    // answer after it, and that late confirmation still gets the sale recorded.
    if (suivi.termine) {
        co_await appliquerFinal(suivi);
        co_return;
    }
    if (!suivi.message.isEmpty() && suivi.message != m_message) {
        m_message = suivi.message;
        afficher();
    }
}

// Applies the operator's final answer: a refusal goes straight to the failure step, a confirmation
// first runs the caller's recording action and only then shows the verdict.
QCoro::Task<void> MobilePaymentScreen::appliquerFinal(services::SuiviPaiement suivi)
{
    // The completion runs once per transaction: a second final answer changes nothing.
    if (m_encaisse)
        co_return;
    arreterSuivi();
    if (!suivi.succes) {
        allerA(Etape::echec,
               suivi.message.isEmpty() ? QStringLiteral("L'opérateur a refusé le paiement.") : suivi.message);
        co_return;
    }
    // Set before the wait below, so that another final answer arriving during the recording finds
    // it and stops.
    m_encaisse = true;
    // Needed when the confirmation comes after the timeout: back in the waiting step, the page can
    // be neither closed nor left until the sale is recorded.
    m_etape = Etape::attente;
    m_message = QStringLiteral("Paiement confirmé — enregistrement…");
    afficher();
    // Everything the recording needs is copied into the coroutine before the wait. The copy of the
    // function also keeps its captured data alive should the page be destroyed while it runs.
    const Encaissement action = m_deps.onPaid;
    const double montant = m_montantSuivi;
    const QString devise = m_devise;
    const QString transaction = m_transactionId;
    QPointer<MobilePaymentScreen> self(this);
    std::exception_ptr echec;
    try {
        if (action)
            co_await action(montant, devise, transaction);
    } catch (...) {
        echec = std::current_exception();
    }
    // Must come before any member is used, and stays outside the try block so that the page's
    // disappearance is not taken for a failed recording.
    endIfGone(self);
    if (echec)
        allerA(Etape::echec, kMomoAttention.arg(errorText(echec)));
    else
        allerA(Etape::succes, suivi.message.isEmpty()
                                  ? QStringLiteral("L'argent est arrivé et l'opération est enregistrée.")
                                  : suivi.message);
}

// Polls the transaction already launched for a fresh period, with the same identifier and amount
// and without a new request. It is accepted only from the timeout step.
void MobilePaymentScreen::reverifier()
{
    if (m_transactionId.isEmpty() || m_etape != Etape::delai)
        return;
    m_secondes = kAttenteSecondes;
    allerA(Etape::attente, QStringLiteral("Nouvelle vérification en cours…"));
    demarrerSuivi(m_montantSuivi);
}

// The single way out of the page's own buttons. The result is signalled before the page goes away,
// since ouvrir reads it once the page has been destroyed.
void MobilePaymentScreen::fermer(std::optional<bool> resultat)
{
    if (m_etape == Etape::attente)
        return;
    m_resultat = resultat;
    m_fermeture = true;
    arreterSuivi();
    emit termine(resultat);
    // When a host supplied its own way back, it takes over the departure and the page does not
    // close itself.
    if (m_deps.onBack) {
        m_deps.onBack();
        return;
    }
    QWidget::close();
}

void MobilePaymentScreen::closeEvent(QCloseEvent* event)
{
    // Nobody leaves while the operator's answer is awaited: the page records
    // the sale once the payment is confirmed.
    if (m_etape == Etape::attente) {
        event->ignore();
        return;
    }
    // A window closed directly comes through here without emitting termine, so the caller of
    // ouvrir then gets no verdict.
    arreterSuivi();
    QWidget::closeEvent(event);
}

QCoro::Task<std::optional<bool>> MobilePaymentScreen::ouvrir(QWidget* context, QString idm, QString idSuc,
                                                             QString modeLabel, QString modePaiement,
                                                             QMap<QString, double> montants, QString contactName,
                                                             Encaissement onPaid, QString phone, QString userName,
                                                             QString email)
{
    auto deps = std::make_shared<Deps>();
    deps->idm = idm;
    deps->idSuc = idSuc;
    deps->modeLabel = modeLabel;
    deps->modePaiement = modePaiement;
    deps->montants = montants;
    deps->contactName = contactName;
    deps->onPaid = std::move(onPaid);
    deps->phone = phone;
    deps->userName = userName;
    deps->email = email;
    ScreenArgs args;
    args.showBack = true;
    args.params.insert(QStringLiteral("deps"), QVariant::fromValue(deps));
    QWidget* const page = openPage(QStringLiteral("MobilePaymentScreen"), args, context);
    if (!page)
        co_return std::nullopt;
    // Shared with the signal handler, because the verdict has to survive the page that emits it.
    auto result = std::make_shared<std::optional<bool>>();
    if (auto* screen = qobject_cast<MobilePaymentScreen*>(page))
        connect(screen, &MobilePaymentScreen::termine, screen,
                [result](std::optional<bool> verdict) { *result = verdict; });
    // The page's own signal dies with it: a completion of ours carries the end.
    auto closed = std::make_shared<Completion>();
    // destroyed is emitted by the base class destructor, after any verdict has been stored. The
    // connection has no receiver object, and the lambda's share keeps the completion alive until
    // it is finished.
    connect(page, &QObject::destroyed, [closed] { closed->finish(); });
    co_await Completion::wait(closed);
    co_return *result;
}

// Builds the page from the parameters ouvrir prepared. Opened without them, it shows a
// placeholder, because there would be nothing to collect.
QWidget* createMobilePaymentScreen(const ScreenArgs& args, QWidget* parent)
{
    const auto deps = args.params.value(QStringLiteral("deps")).value<std::shared_ptr<MobilePaymentScreen::Deps>>();
    if (!deps)
        return placeholderScreen(QStringLiteral("Paiement mobile"), parent, args);
    // Works on a copy, so the back button settings given by the host replace the defaults without
    // altering the shared object.
    MobilePaymentScreen::Deps copy = *deps;
    copy.showBack = args.showBack;
    copy.onBack = args.onBack;
    return new MobilePaymentScreen(std::move(copy), parent);
}

} // namespace zerya::ui
