/*
 * Drives the counter sale: the operator fills a cart, a client, a payment and options, and
 * encaisser() turns them into one entry for the controller to record. The cart, client, query and
 * options live here, while settings, stock, proposals and progress come from m_controller, whose
 * signals call the redraw methods. A handler changes the state, calls majMontantRecu() when the
 * total may have moved, then redraw() rewrites the widgets from that state. Writes by code to the
 * client and amount fields are made under QSignalBlocker, so they are not taken for typing. The
 * constructor must build the widgets before the first redraw() and before loading starts.
 */
#include "operations/ui/sale/sale_screen.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/client_phone.h"
#include "common/models/date_texte.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "operations/data/operation_repository.h"
#include "operations/services/mobile_payment_service.h"
#include "operations/state/counter_sale.h"
#include "operations/state/counter_sale_controller.h"
#include "operations/ui/sale/sale_screen_parts.h"
#include "session/auth_controller.h"
#include "session/tenant_controller.h"
#include "session/workspace_session.h"
#include "sync/file_argent.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/date_picker.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/bouton_en_file.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleValidator>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace zerya::ui {

namespace {

// Keeps the ASCII digits 0 to 9 and drops the rest, digits of other scripts included: "+1 (23) 45"
// gives "12345". The 8-digit tests on the WhatsApp number count what is left here.
QString saleScreenChiffres(const QString& text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    return digits;
}

} // namespace

SaleScreen::SaleScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("saleScreen"));
    // The due date starts 30 days from now (2,592,000 seconds). Its time of day is the opening
    // time of the screen, and choisirEcheance() keeps it when another day is picked.
    m_echeance = zerya::now().toLocalTime().addSecs(2'592'000);
    // The controller has to exist before the connections and the first redraw() below, which read
    // its settings and stock.
    m_controller = makeController();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The back arrow needs both the flag and a callback; with showBack alone there would be
    // nothing to connect it to.
    const bool back = m_deps.showBack && m_deps.onBack;
    m_bar = new ZeryaAppBar(QStringLiteral("Vente"), {}, nullptr, back, this);
    if (back)
        connect(m_bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    if (m_deps.context.auth) {
        m_bar->addActionWidget(new BoutonEnFile(m_deps.context.auth));
        m_bar->addActionWidget(new AppNavMenu(NavContext::of(m_deps.context)));
    }
    root->addWidget(m_bar);

    // The loading page and the scrolled form share the layout, and redraw() shows one or the other
    // according to isLoading().
    m_loadingPage = new QWidget(this);
    m_loadingPage->setObjectName(QStringLiteral("saleLoading"));
    auto* ll = new QVBoxLayout(m_loadingPage);
    ll->addStretch(1);
    ll->addWidget(new ProgressRing(36, 3, m_loadingPage), 0, Qt::AlignHCenter);
    ll->addStretch(1);
    root->addWidget(m_loadingPage, 1);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_content = scroll;
    auto* column = new QWidget(scroll);
    auto* cl = new QVBoxLayout(column);
    cl->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    cl->setSpacing(theme::space::m);
    cl->addWidget(buildNature());
    cl->addWidget(buildSuccursale());

    m_search = new ZeryaSearchField(
        [this](const QString& text) {
            // The query is stored trimmed and in lower case because redrawResults() compares it
            // with a case-sensitive contains(). Only the results depend on it, so the rest of the
            // page is not redrawn at each keystroke.
            m_query = text.trimmed().toLower();
            redrawResults();
        },
        QStringLiteral("Article, code-barres…"), {}, {}, column);
    m_search->setObjectName(QStringLiteral("saleSearch"));
    cl->addWidget(m_search);
    m_results = new QWidget(column);
    m_results->setObjectName(QStringLiteral("saleResults"));
    m_resultsBox = new QVBoxLayout(m_results);
    m_resultsBox->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(m_results);

    auto* cart = new QWidget(column);
    cart->setObjectName(QStringLiteral("saleCart"));
    m_cartBox = new QVBoxLayout(cart);
    m_cartBox->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(cart);

    cl->addWidget(buildClient());
    cl->addWidget(buildPaiement());
    cl->addWidget(buildOptions());
    m_errorBox = saleScreenLabel({}, column, QStringLiteral("saleError"));
    m_errorBox->setStyleSheet(QStringLiteral("background: %1; color: %2; padding: %3px; border-radius: %4px;")
                                  .arg(theme::css(theme::brandRed(0.12)), theme::css(theme::brandRed()))
                                  .arg(theme::space::s)
                                  .arg(theme::radius::m));
    cl->addWidget(m_errorBox);
    cl->addStretch(1);
    scroll->setWidget(readableColumn(column, scroll));
    root->addWidget(scroll, 1);
    // The bar is added to the root layout, outside the scroll area, so the total and the submit
    // button stay in view however long the cart grows.
    root->addWidget(readableColumn(buildBarre(), this));

    // Single shot, 300 ms: chercherClient() restarts it at each call, so a search goes out once
    // the typing has paused.
    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(300);

    // changed redraws the whole page; the other signals touch one part each. Progress messages in
    // particular rewrite the bar alone, which leaves the cart cards and the fields as they are
    // while a sale is being recorded.
    connect(m_controller, &operations::CounterSaleController::changed, this, [this] { redraw(); });
    connect(m_controller, &operations::CounterSaleController::progressChanged, this, [this] { redrawBarre(); });
    connect(m_controller, &operations::CounterSaleController::clientsChanged, this, [this] { redrawClient(); });
    connect(m_controller, &operations::CounterSaleController::printFailed, this,
            [this](const QString& text) { SnackBar::failure(this, text); });

    // The WhatsApp receipt follows the workspace's module, once it is known.
    auto prendreWhatsapp = [this] {
        // Runs to its end a single time: m_workspaceSeen then stops later tenant changes from
        // overwriting the option the operator may have ticked or unticked since.
        if (m_workspaceSeen || !m_deps.context.tenant || !m_deps.context.tenant->tenant())
            return;
        m_workspaceSeen = true;
        m_optionWhatsapp = m_deps.context.tenant->tenant()->modules.whatsapp;
        redraw();
    };
    if (m_deps.context.tenant)
        connect(m_deps.context.tenant, &state::TenantController::changed, this, prendreWhatsapp);
    // The tenant may already be known when the screen opens, in which case no change signal need
    // come; hence this direct call after connecting.
    prendreWhatsapp();

    redraw();
    // Loading comes last because a QCoro task runs at once up to its first suspension: a signal
    // the controller sends during that stretch already finds the widgets and connections in place.
    startTask(charger());
}

SaleScreen::~SaleScreen() = default;

operations::CounterSaleController* SaleScreen::makeController()
{
    operations::CounterSaleController::Deps deps;
    // The user is read at each call, not frozen when the screen opens. The QPointer turns null if
    // the AuthController is destroyed first, and the answer is then no user instead of a dangling
    // pointer.
    deps.user = [auth = QPointer<state::AuthController>(m_deps.context.auth)]() -> std::optional<models::AppUser> {
        return auth ? auth->user() : std::nullopt;
    };
    deps.documents = m_deps.documents;
    deps.queue = m_deps.queue;
    deps.chercherClients = m_deps.chercherClients;
    // Without a session the coordinator is null, and that null is what fileArgentDe() and
    // fileAvantAppelDe() receive below.
    sync::SyncCoordinator* queue = m_deps.context.session ? &m_deps.context.session->sync() : nullptr;
    operations::CounterSaleDeps& work = deps.sale;
    work.client = m_deps.client;
    work.file = m_deps.file ? m_deps.file : sync::fileArgentDe(queue);
    // A supplied avantAppel wins. Otherwise one is derived from the sync queue, but only when the
    // file also comes from that queue; a caller that supplies its own file without avantAppel
    // keeps the default of the deps, so the two are not mixed.
    if (m_deps.avantAppel)
        work.avantAppel = m_deps.avantAppel;
    else if (!m_deps.file)
        work.avantAppel = sync::fileAvantAppelDe(queue);
    work.attenteMs = kAttenteMs;
    // Kept by the sale: a screen closed meanwhile still prints the ticket.
    work.imprimer = m_deps.imprimer;
    return new operations::CounterSaleController(std::move(deps), this);
}

// Starts a task from a plain slot that cannot await it. The empty callback is tied to this screen
// and is dropped if the screen goes first; the task itself is not cancelled by that, so the
// coroutines started here must take care of their own waits.
void SaleScreen::startTask(QCoro::Task<void> task)
{
    QCoro::connect(std::move(task), this, [] {});
}

QString SaleScreen::tenantId() const
{
    const auto* auth = m_deps.context.auth;
    // An empty string stands for nobody signed in, and encaisser() stops on it.
    return auth && auth->user() ? auth->user()->tenantId : QString();
}

QMap<QString, double> SaleScreen::dispo() const
{
    return m_controller->dispo();
}

// Loading ------------------------------------------------------------------------------

QCoro::Task<void> SaleScreen::charger()
{
    co_await m_controller->load();
}

QCoro::Task<void> SaleScreen::choisirSuccursale(QString cityId)
{
    co_await m_controller->chooseBranch(std::move(cityId));
}

// Cart ---------------------------------------------------------------------------------

QString SaleScreen::ajouter(const models::CatalogItem& article)
{
    // On a refusal the query and the results stay as they are, so the operator can pick another
    // article without typing again.
    const QString refus = m_cart.ajouter(article);
    if (!refus.isEmpty()) {
        SnackBar::failure(this, refus);
        return refus;
    }
    // Emptying m_query is what closes the result list: redraw() reaches redrawResults(), which
    // hides it for an empty query. The received amount is updated before that redraw because
    // redrawPaiement() works out the change from the text of the field.
    m_query.clear();
    m_search->clearQuietly();
    majMontantRecu();
    redraw();
    return {};
}

void SaleScreen::retirer(int index)
{
    m_cart.retirer(index);
    majMontantRecu();
    redraw();
}

QCoro::Task<void> SaleScreen::modifierQte(int index)
{
    if (index < 0 || index >= m_cart.lignes().size())
        co_return;
    // A copy, not a reference: the cart can change while the pad is open, and a reference into its
    // list could then dangle.
    const SaleLine line = m_cart.lignes().at(index);
    PaveOptions options;
    // For a product with tracked stock the pad gets the available quantity as its maximum, 0 when
    // the article has no entry. ajouter() has no such limit, so a line can still exceed the stock
    // and show the shortage warning of redrawCart().
    if (stockContext().enabled && line.article.isProduct())
        options.max = dispo().value(line.article.id, 0.0);
    const Pave pave = m_deps.pave ? m_deps.pave : Pave(PaveNumerique::saisir);
    QCoro::Task<std::optional<double>> asking =
        pave(this, QStringLiteral("Quantité"), line.article.name, line.qte, options);
    const std::optional<double> value = co_await guarded(this, std::move(asking));
    // The cart may have shrunk during the wait, so the upper bound is tested again; index itself
    // has not changed and was already found not negative. No value leaves the line untouched.
    if (!value || index >= m_cart.lignes().size())
        co_return;
    m_cart.setQte(index, *value);
    majMontantRecu();
    redraw();
}

QCoro::Task<void> SaleScreen::modifierPrix(int index)
{
    if (index < 0 || index >= m_cart.lignes().size())
        co_return;
    // Same course as modifierQte(): a copy before the wait, a second bound check after it. The
    // suffix shows the currency of the line, and no maximum is set on a price.
    const SaleLine line = m_cart.lignes().at(index);
    PaveOptions options;
    options.suffixe = line.article.devise;
    const Pave pave = m_deps.pave ? m_deps.pave : Pave(PaveNumerique::saisir);
    QCoro::Task<std::optional<double>> asking =
        pave(this, QStringLiteral("Prix unitaire en ") + line.article.devise, line.article.name, line.prix, options);
    const std::optional<double> value = co_await guarded(this, std::move(asking));
    if (!value || index >= m_cart.lignes().size())
        co_return;
    m_cart.setPrix(index, *value);
    majMontantRecu();
    redraw();
}

void SaleScreen::setNature(models::OperationKind kind)
{
    // Two kinds exist on this screen: whatever is not an invoice becomes a sale, so later tests
    // can compare m_nature with either one.
    if (kind != models::OperationKind::invoice)
        kind = models::OperationKind::sale;
    m_nature = kind;
    // Forgetting that the amount was typed lets majMontantRecu() write it again, since the field
    // changes meaning: the full total for a sale, an advance for an invoice. A typed 20 is thus
    // replaced by the total or cleared, not carried from one to the other.
    m_montantSaisi = false;
    majMontantRecu();
    redraw();
}

void SaleScreen::majMontantRecu()
{
    // An amount typed by the operator is left alone when the cart changes; setNature() and a
    // recorded sale lift this.
    if (m_montantSaisi)
        return;
    const QSignalBlocker quiet(m_amount);
    if (m_nature == models::OperationKind::invoice)
        m_amount->clear();
    else
        m_amount->setText(saleMontantRecu(m_cart.total(m_controller->settings())));
}

void SaleScreen::choisirEcheance()
{
    const QDate today = zerya::now().toLocalTime().date();
    // Days from today to 730 days ahead (63,072,000 seconds) are offered. Closing the picker
    // without a choice keeps the current date.
    const std::optional<QDate> picked = pickDate(this, QStringLiteral("Échéance"), m_echeance.date(), today,
                                                 zerya::now().toLocalTime().addSecs(63'072'000).date());
    if (!picked)
        return;
    m_echeance = QDateTime(*picked, m_echeance.time());
    redraw();
}

// Client -------------------------------------------------------------------------------

QString SaleScreen::chiffresWhatsapp() const
{
    return saleScreenChiffres(m_whatsapp->text());
}

bool SaleScreen::whatsappBranche() const
{
    const auto* tenant = m_deps.context.tenant;
    // An unknown workspace counts as connected, so the option is not greyed out while the tenant
    // is still to come; once known, its module decides.
    return !tenant || !tenant->tenant() || tenant->tenant()->modules.whatsapp;
}

QString SaleScreen::idClient() const
{
    // The id of a chosen client comes first, as it names an existing conversation exactly; without
    // one, or when it is empty, the id is derived from the typed number.
    if (m_client && !m_client->conversationId.isEmpty())
        return m_client->conversationId;
    return models::idClientDepuisTelephone(m_whatsapp->text());
}

void SaleScreen::chercherClient(const QString& text)
{
    // Stopping the timer cancels the search still pending. The disconnect is needed as well: each
    // call connects a new lambda holding its own query, and without it one timeout would also
    // launch the searches of all earlier texts.
    m_searchTimer->stop();
    m_searchTimer->disconnect();
    const QString query = text.trimmed();
    // Under 3 characters nothing is searched and the old proposals go, so "Jo" does not leave the
    // answers to "Jos" on screen.
    if (query.size() < 3) {
        m_controller->clearProposals();
        return;
    }
    connect(m_searchTimer, &QTimer::timeout, this, [this, query] { startTask(m_controller->searchClients(query)); });
    m_searchTimer->start();
}

void SaleScreen::retenirClient(const models::Conversation& conversation)
{
    m_client = conversation;
    {
        // Blocked so that filling the fields does not reach their listeners as if the operator had
        // typed; the scope ends before the redraw, which gives the fields their signals back.
        const QSignalBlocker a(m_name);
        const QSignalBlocker b(m_whatsapp);
        m_name->setText(conversation.contactName);
        m_whatsapp->setText(conversation.conversationId);
    }
    m_controller->clearProposals();
    if (QWidget* focus = focusWidget())
        focus->clearFocus();
    redraw();
}

void SaleScreen::oublierClient()
{
    m_client.reset();
    {
        const QSignalBlocker a(m_name);
        const QSignalBlocker b(m_whatsapp);
        m_name->clear();
        m_whatsapp->clear();
    }
    redraw();
}

// Recording ----------------------------------------------------------------------------

QCoro::Task<void> SaleScreen::encaisser()
{
    const auto* auth = m_deps.context.auth;
    const QString tenant = tenantId();
    // Repeats the conditions of the submit button, since this method may be reached while the
    // button is out of date, and adds the user and tenant, which the button does not look at.
    // Nothing is said to the operator here: the method just ends.
    if (!auth || !auth->user() || tenant.isEmpty() || m_cart.isEmpty() || m_controller->busy() || bloque())
        co_return;
    const models::AppUser user = *auth->user();

    const QString chiffres = chiffresWhatsapp();
    const QString nom = m_name->text().trimmed();
    // The receipt needs the option, at least 8 digits and the WhatsApp module; redrawOptions()
    // lists it in the summary under the same three conditions.
    const bool recuWhatsapp = m_optionWhatsapp && chiffres.size() >= 8 && whatsappBranche();
    const models::OperationKind kind = m_nature;
    const QString devise = m_cart.devise();
    const models::InvoiceSettings& settings = m_controller->settings();
    const double total = m_cart.total(settings);
    const double recu = saleLireMontant(m_amount->text());
    // saleLireMontant() gives 0 for a text it cannot read, so the refusal is tested apart and
    // before the comparison with the total. Otherwise "1.2.3" on a sale would be reported as too
    // little money, not as an unreadable amount.
    if (const QString refus = saleRefusMontant(m_amount->text()); !refus.isEmpty()) {
        m_controller->setError(refus);
        SnackBar::failure(this, refus);
        co_return;
    }

    // A paid sale takes the whole total: less is a debt, which only an
    // invoice keeps.
    if (kind == models::OperationKind::sale && recu < total - 0.009) {
        const QString refus =
            QStringLiteral("Montant reçu insuffisant : %1 reçus pour %2 à payer. Encaissez le total, ou "
                           "choisissez « Facture à payer » pour laisser un reste dû.")
                .arg(models::montantTexte(recu, devise), models::montantTexte(total, devise));
        m_controller->setError(refus);
        SnackBar::failure(this, refus);
        co_return;
    }

    // The entry is a full snapshot taken before the wait: what is edited on the page while
    // record() runs does not change what is being recorded. Lines, totals and total come from the
    // same cart and settings, so they agree with each other.
    operations::CounterSaleEntry entry;
    entry.user = user;
    entry.kind = kind;
    entry.clientName = nom;
    entry.whatsappDigits = chiffres;
    const QString client = idClient();
    if (client.size() >= 8 && m_optionSave)
        entry.conversationId = client;
    entry.lines = m_cart.lignesEnregistrees(settings);
    entry.totals = m_cart.totaux(settings);
    entry.devise = devise;
    entry.total = total;
    entry.received = recu;
    entry.dueDate = m_echeance;
    entry.mode = m_modePaiement;
    // The stock city is filled in only when the controller lets the operator choose a branch;
    // otherwise it keeps its default.
    if (m_controller->choosesBranch())
        entry.stockCityId = m_controller->cityId();
    entry.whatsappReceipt = recuWhatsapp;
    entry.ticket = m_optionPrint;

    const std::optional<operations::CounterSaleOutcome> outcome = co_await m_controller->record(std::move(entry));
    // Without an outcome the cart, the client and the amount stay as typed, ready for another try.
    if (!outcome)
        co_return;

    // From here the page is prepared for the next client. The kind, payment mode, due date, print
    // and WhatsApp options carry over; m_optionSave does not, so saving a client has to be asked
    // for each time.
    m_cart.vider();
    {
        const QSignalBlocker a(m_name);
        const QSignalBlocker b(m_whatsapp);
        const QSignalBlocker c(m_amount);
        m_name->clear();
        m_whatsapp->clear();
        m_amount->clear();
    }
    m_client.reset();
    // Clearing the flag lets the next article added fill in the received amount again.
    m_montantSaisi = false;
    m_optionSave = false;
    redraw();
    SnackBar::showMessage(this, outcome->notice.text,
                          outcome->notice.tone == operations::RegistrationTone::success ? SnackKind::Success
                                                                                        : SnackKind::Partial,
                          outcome->notice.durationMs);
}

// Drawing ------------------------------------------------------------------------------

void SaleScreen::redraw()
{
    QString titre = m_nature == models::OperationKind::invoice ? QStringLiteral("Facture") : QStringLiteral("Vente");
    if (!stockContext().cityName.trimmed().isEmpty())
        titre += QStringLiteral(" · ") + stockContext().cityName.trimmed();
    m_bar->setTitle(titre);
    m_loadingPage->setVisible(isLoading());
    m_content->setVisible(!isLoading());

    m_natureSale->setChecked(m_nature == models::OperationKind::sale);
    m_natureInvoice->setChecked(m_nature == models::OperationKind::invoice);
    m_dueDate->setVisible(m_nature == models::OperationKind::invoice);
    m_dueDate->setText(QStringLiteral("À payer avant le ") + models::dateTexte(m_echeance) +
                       QStringLiteral("  modifier"));

    redrawSuccursale();
    redrawResults();
    redrawCart();
    redrawClient();
    redrawPaiement();
    redrawOptions();
    m_errorBox->setText(errorText());
    m_errorBox->setVisible(!errorText().isEmpty());
    redrawBarre();
    emit redrawn();
}

void SaleScreen::redrawResults()
{
    clearLayout(m_resultsBox);
    m_results->setVisible(!m_query.isEmpty());
    if (m_query.isEmpty())
        return;
    const QMap<QString, double> stock = dispo();
    int shown = 0;
    for (const models::CatalogItem& item : catalogue()) {
        if (!item.searchIndex().contains(m_query))
            continue;
        // The counter goes up before the test, so the first match past kResultats ends the loop
        // without a button. It then stands above the limit, never at 0, and the "no match" label
        // below stays reserved for a search that found nothing.
        if (++shown > kResultats)
            break;
        QString sub = models::montantTexte(item.pv, item.devise);
        if (item.isProduct() && stockContext().enabled)
            sub += QStringLiteral(" · ") + models::montantTexte(stock.value(item.id, 0.0)) + QStringLiteral(" en stock");
        if (!item.isProduct())
            sub += QStringLiteral(" · service");
        auto* button = new QPushButton(item.name + QLatin1Char('\n') + sub, m_results);
        button->setObjectName(QStringLiteral("saleResult"));
        button->setProperty("articleId", item.id);
        // Copied into the lambda because the click comes later, when the catalogue may have been
        // reloaded and a reference to its item would no longer hold.
        const models::CatalogItem chosen = item;
        connect(button, &QPushButton::clicked, this, [this, chosen] { ajouter(chosen); });
        m_resultsBox->addWidget(button);
    }
    if (shown == 0)
        m_resultsBox->addWidget(saleScreenLabel(QStringLiteral("Aucun article ne correspond."), m_results,
                                                QStringLiteral("saleNoResult")));
}

void SaleScreen::redrawCart()
{
    clearLayout(m_cartBox);
    QWidget* host = m_cartBox->parentWidget();
    if (m_cart.isEmpty()) {
        QFrame* empty = saleScreenBox(host, QStringLiteral("saleCartEmpty"));
        auto* el = new QVBoxLayout(empty);
        el->addWidget(saleScreenLabel(QStringLiteral("Cherchez un article ci-dessus pour commencer la vente."), empty));
        m_cartBox->addWidget(empty);
        return;
    }
    const QMap<QString, double> stock = dispo();
    // The buttons remember the position of the line, not the line. This holds because each change
    // to the cart in this screen is followed by redraw(), which rebuilds the cards with new
    // positions; a change without it would leave buttons acting on the wrong line.
    for (int i = 0; i < m_cart.lignes().size(); ++i) {
        const SaleLine& line = m_cart.lignes().at(i);
        const double manque = SaleCart::manque(line, stockContext(), stock);
        QFrame* card = saleScreenBox(host, QStringLiteral("saleLine%1").arg(i));
        auto* cl = new QVBoxLayout(card);
        auto* top = new QHBoxLayout;
        top->addWidget(saleScreenLabel(line.article.name, card, QStringLiteral("saleLineName")), 1);
        auto* remove = new QToolButton(card);
        remove->setObjectName(QStringLiteral("saleLineRemove"));
        remove->setText(QStringLiteral("✕"));
        remove->setToolTip(QStringLiteral("Retirer"));
        connect(remove, &QToolButton::clicked, this, [this, i] { retirer(i); });
        top->addWidget(remove);
        cl->addLayout(top);
        auto* row = new QHBoxLayout;
        auto* qte = new QPushButton(QStringLiteral("Qté  ") + models::montantTexte(line.qte), card);
        qte->setObjectName(QStringLiteral("saleLineQte"));
        qte->setFixedWidth(92);
        connect(qte, &QPushButton::clicked, this, [this, i] { startTask(modifierQte(i)); });
        auto* prix = new QPushButton(QStringLiteral("Prix (") + line.article.devise + QStringLiteral(")  ") +
                                         models::prixUnitaireTexte(line.prix),
                                     card);
        prix->setObjectName(QStringLiteral("saleLinePrix"));
        connect(prix, &QPushButton::clicked, this, [this, i] { startTask(modifierPrix(i)); });
        row->addWidget(qte);
        row->addWidget(prix, 1);
        row->addWidget(saleScreenLabel(models::montantTexte(line.prix * line.qte, line.article.devise), card,
                                       QStringLiteral("saleLineTotal")));
        cl->addLayout(row);
        if (manque > 0) {
            const double reste = stock.value(line.article.id, 0.0);
            const bool bloquant = stockContext().blockSaleWithoutStock;
            const QColor colour = bloquant ? theme::brandRed() : theme::warningOrange();
            // A blocking shortage tells what is left, a tolerated one what is lacking: with 5 in
            // the cart and 3 in stock, the first speaks of 3 available, the second of 2 short.
            const QString text =
                bloquant ? QStringLiteral("Stock insuffisant : ") + models::montantTexte(reste) + QStringLiteral(" disponible") +
                               (reste > 1 ? QStringLiteral("s") : QString()) +
                               QStringLiteral(". La vente sera refusée — faites une entrée de stock.")
                         : QStringLiteral("Il manque ") + models::montantTexte(manque) +
                               QStringLiteral(" en stock. La vente passera, le stock deviendra négatif.");
            QLabel* warning = saleScreenLabel(text, card, QStringLiteral("saleLineWarning"));
            warning->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(colour)));
            cl->addWidget(warning);
            // The rule names this card by its object name. A plain QFrame rule would also frame
            // the labels inside it, since QLabel derives from QFrame. The background is the same
            // colour at an alpha of 20 out of 255.
            card->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; background: %3; }")
                                    .arg(card->objectName(), theme::css(colour),
                                         theme::css(QColor(colour.red(), colour.green(), colour.blue(), 20))));
        }
        m_cartBox->addWidget(card);
    }
}

void SaleScreen::redrawClient()
{
    clearLayout(m_proposalsBox);
    m_nameChosen->setVisible(m_client.has_value());
    // The box shows one of three things, in this order: the chosen client with a way to change, a
    // search in progress, or the proposals. The early returns keep old proposals from appearing
    // under a client already chosen.
    if (m_client) {
        auto* row = new QHBoxLayout;
        QLabel* chosen = saleScreenLabel(QStringLiteral("Client existant : son historique recevra cette vente."),
                                         m_proposals, QStringLiteral("saleClientChosen"));
        chosen->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::successGreen())));
        row->addWidget(chosen, 1);
        auto* change = new QPushButton(QStringLiteral("Changer"), m_proposals);
        change->setObjectName(QStringLiteral("saleClientChange"));
        connect(change, &QPushButton::clicked, this, [this] { oublierClient(); });
        row->addWidget(change);
        m_proposalsBox->addLayout(row);
        return;
    }
    if (m_controller->searching()) {
        auto* row = new QHBoxLayout;
        row->addWidget(new ProgressRing(16, 2, m_proposals));
        row->addWidget(saleScreenLabel(QStringLiteral("Recherche…"), m_proposals), 1);
        m_proposalsBox->addLayout(row);
        return;
    }
    for (const models::Conversation& conversation : m_controller->proposals()) {
        const QString name = conversation.contactName.trimmed().isEmpty() ? conversation.conversationId
                                                                          : conversation.contactName.trimmed();
        auto* button = new QPushButton(conversation.initials() + QStringLiteral("  ") + name + QLatin1Char('\n') +
                                           conversation.conversationId,
                                       m_proposals);
        button->setObjectName(QStringLiteral("saleProposal"));
        button->setFlat(true);
        const models::Conversation chosen = conversation;
        connect(button, &QPushButton::clicked, this, [this, chosen] { retenirClient(chosen); });
        m_proposalsBox->addWidget(button);
    }
}

void SaleScreen::redrawPaiement()
{
    const QList<models::PaymentMode>& modes = models::PaymentMode::all();
    {
        // Emptying and refilling the combo box moves its current index several times; blocked
        // signals keep those moves from reaching listeners as choices by the operator.
        const QSignalBlocker quiet(m_mode);
        m_mode->clear();
        int current = modes.isEmpty() ? -1 : 0;
        for (int i = 0; i < modes.size(); ++i) {
            m_mode->addItem(modes.at(i).label, modes.at(i).code);
            if (modes.at(i).code == m_modePaiement.code)
                current = i;
        }
        // The comma joins the two actions into one statement, so both depend on the if. With no
        // modes listed, the current one becomes the single entry, at index 0.
        if (modes.isEmpty())
            m_mode->addItem(m_modePaiement.label, m_modePaiement.code), current = 0;
        m_mode->setCurrentIndex(current);
    }
    const QString devise = m_cart.devise();
    m_amountLabel->setText(m_nature == models::OperationKind::invoice
                               ? QStringLiteral("Acompte versé (") + devise + QStringLiteral(") — laissez vide si rien")
                               : QStringLiteral("Reçu du client (") + devise + QStringLiteral(")"));
    // Received minus total: 20 for a sale of 18.50 gives 1.50 to hand back, and an advance of 5 on
    // an invoice of 18.50 gives -13.50, shown as 13.50 left to pay. An empty field reads as 0, so
    // the whole total is then due.
    const double rendu = saleLireMontant(m_amount->text()) - m_cart.total(m_controller->settings());
    // Less than half a cent is rounding residue and hides the line; a real difference of 0.01 is
    // shown.
    const bool visible = !m_cart.isEmpty() && std::abs(rendu) > 0.004;
    m_change->setVisible(visible);
    if (!visible)
        return;
    const bool aRendre = rendu > 0 && m_nature == models::OperationKind::sale;
    m_change->setText((aRendre ? QStringLiteral("À rendre ") : QStringLiteral("Reste à payer ")) +
                      models::montantTexte(std::abs(rendu), devise));
    m_change->setStyleSheet(
        QStringLiteral("color: %1;").arg(theme::css(aRendre ? theme::successGreen() : theme::warningOrange())));
}

void SaleScreen::redrawOptions()
{
    // The client and receipt options appear from 8 digits on. Below that they are hidden and left
    // out of the summary, even if their flags are still set.
    const bool phone = chiffresWhatsapp().size() >= 8;
    const bool wa = whatsappBranche();
    QStringList summary;
    if (m_optionPrint)
        summary << QStringLiteral("ticket");
    if (phone && m_optionSave)
        summary << QStringLiteral("client enregistré");
    if (phone && wa && m_optionWhatsapp)
        summary << QStringLiteral("reçu WhatsApp");
    m_optionsSummary->setText(summary.isEmpty() ? QStringLiteral("Aucune") : summary.join(QStringLiteral(" · ")));
    m_optionsHeader->setArrowType(m_optionsOpen ? Qt::DownArrow : Qt::RightArrow);
    m_optionsBody->setVisible(m_optionsOpen);
    m_optPrint->setChecked(m_optionPrint);
    m_optSave->setChecked(m_optionSave);
    m_optSave->setVisible(phone);
    m_optSaveHint->setVisible(phone);
    m_optWhatsapp->setVisible(phone);
    m_optWhatsappHint->setVisible(phone);
    m_optWhatsapp->setEnabled(wa);
    // Without the module the box is shown unticked whatever m_optionWhatsapp holds, in line with
    // encaisser(), which then sends no receipt.
    m_optWhatsapp->setChecked(wa && m_optionWhatsapp);
    m_optWhatsappHint->setText(wa ? QStringLiteral("Le client garde une preuve dans son téléphone, en plus du papier.")
                                  : QStringLiteral("WhatsApp n'est pas branché pour votre entreprise."));
}

void SaleScreen::redrawBarre()
{
    const int n = int(m_cart.lignes().size());
    m_lineCount->setText(QString::number(n) + QStringLiteral(" ligne") + (n >= 2 ? QStringLiteral("s") : QString()));
    const QString devise = m_cart.devise();
    m_total->setText(models::montantTexte(m_cart.total(m_controller->settings()), devise));
    const double tva = m_cart.tva(m_controller->settings());
    m_vat->setVisible(tva > 0);
    m_vat->setText(QStringLiteral("dont TVA ") + models::montantTexte(tva, devise));
    const bool invoice = m_nature == models::OperationKind::invoice;
    // The order matters: a recording in progress comes before a stock shortage, so its progress
    // text stays visible. Both disable the button, as does an empty cart in the last branch.
    if (isBusy()) {
        const QString& progress = m_controller->progress();
        m_submit->setText(progress.isEmpty() ? QStringLiteral("Patientez…") : progress);
        m_submit->setEnabled(false);
    } else if (bloque()) {
        m_submit->setText(QStringLiteral("Stock insuffisant"));
        m_submit->setEnabled(false);
    } else {
        m_submit->setText(invoice ? QStringLiteral("Émettre la facture") : QStringLiteral("Encaisser"));
        m_submit->setEnabled(!m_cart.isEmpty());
    }
}

} // namespace zerya::ui
