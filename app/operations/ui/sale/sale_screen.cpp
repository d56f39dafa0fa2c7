#include "operations/ui/sale/sale_screen.h"

#include "base/clock.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "catalogue/data/catalog_repository.h"
#include "common/models/client_phone.h"
#include "common/models/date_texte.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "operations/data/operation_repository.h"
#include "operations/data/stock_context_loader.h"
#include "operations/services/mobile_payment_service.h"
#include "operations/state/counter_sale.h"
#include "session/auth_controller.h"
#include "session/tenant_controller.h"
#include "session/workspace_session.h"
#include "sync/argent_en_file.h"
#include "sync/data/firestore_chat_repository.h"
#include "sync/file_argent.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/material_icons.h"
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

QFrame* saleScreenBox(QWidget* parent, const QString& name)
{
    auto* box = new QFrame(parent);
    box->setObjectName(name);
    box->setFrameShape(QFrame::StyledPanel);
    return box;
}

QLabel* saleScreenLabel(const QString& text, QWidget* parent, const QString& name = {})
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QString saleScreenChiffres(const QString& text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    return digits;
}

QCoro::Task<QList<models::Conversation>> saleScreenSearch(QString tenantId, QString agentName,
                                                           std::shared_ptr<cloud::DocumentStore> documents,
                                                           cloud::ConversationReach reach, QString text, int limit)
{
    std::shared_ptr<data::FirestoreChatRepository> repo;
    if (documents)
        repo = std::make_shared<data::FirestoreChatRepository>(tenantId, agentName, documents, nullptr);
    else
        repo = std::make_shared<data::FirestoreChatRepository>(tenantId, agentName);
    repo->setReach(std::move(reach));
    QList<models::Conversation> found = co_await repo->searchConversations(std::move(text), limit);
    co_return found;
}

} // namespace

SaleScreen::SaleScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("saleScreen"));
    m_echeance = zerya::now().toLocalTime().addSecs(2'592'000);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    const bool back = m_deps.showBack && m_deps.onBack;
    m_bar = new ZeryaAppBar(QStringLiteral("Vente"), {}, nullptr, back, this);
    if (back)
        connect(m_bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    if (m_deps.context.auth) {
        m_bar->addActionWidget(new BoutonEnFile(m_deps.context.auth));
        m_bar->addActionWidget(new AppNavMenu(NavContext::of(m_deps.context)));
    }
    root->addWidget(m_bar);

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
    root->addWidget(readableColumn(buildBarre(), this));

    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(300);

    // Only the signed-in workspace's rows: another one's branch may bear the same id.
    const Stream<QList<models::ArgentEnFile>> file =
        m_deps.queue ? m_deps.queue() : sync::argentEnFile(std::optional<QString>(tenantId()));
    m_queueSub = file.listen(
        [this](const QList<models::ArgentEnFile>& rows) {
            m_queued = rows;
            redraw();
        },
        [](std::exception_ptr) {});

    // The WhatsApp receipt follows the workspace's module, once it is known.
    auto prendreWhatsapp = [this] {
        if (m_workspaceSeen || !m_deps.context.tenant || !m_deps.context.tenant->tenant())
            return;
        m_workspaceSeen = true;
        m_optionWhatsapp = m_deps.context.tenant->tenant()->modules.whatsapp;
        redraw();
    };
    if (m_deps.context.tenant)
        connect(m_deps.context.tenant, &state::TenantController::changed, this, prendreWhatsapp);
    prendreWhatsapp();

    redraw();
    startTask(charger());
}

SaleScreen::~SaleScreen()
{
    m_queueSub.cancel();
}

void SaleScreen::startTask(QCoro::Task<void> task)
{
    QCoro::connect(std::move(task), this, [] {});
}

QString SaleScreen::tenantId() const
{
    const auto* auth = m_deps.context.auth;
    return auth && auth->user() ? auth->user()->tenantId : QString();
}

QMap<QString, double> SaleScreen::dispo() const
{
    // Queued entries raise the branch's stock; queued sales leave it.
    return sync::stockAvecLaFile(m_stock.levels, m_queued, m_cityId, std::optional<QString>(tenantId()));
}

// Loading ------------------------------------------------------------------------------

QCoro::Task<void> SaleScreen::charger()
{
    QPointer<SaleScreen> self(this);
    const QString tenant = tenantId();
    if (tenant.isEmpty()) {
        m_loading = false;
        m_error = QStringLiteral("Aucune entreprise.");
        redraw();
        co_return;
    }
    const std::shared_ptr<cloud::DocumentStore> documents = m_deps.documents;
    const QString cityId = m_deps.context.auth->user()->cityId;
    QList<models::CatalogItem> catalogue;
    models::InvoiceSettings settings;
    try {
        const data::CatalogRepository repository(tenant, documents);
        catalogue = co_await repository.fetchActive();
        settings = co_await repository.fetchInvoice();
    } catch (...) {
        const QString why = failureText(std::current_exception());
        if (!self)
            co_return;
        m_loading = false;
        m_error = QStringLiteral("Catalogue indisponible : ") + why;
        redraw();
        co_return;
    }
    if (!self)
        co_return;
    m_catalogue = catalogue;
    m_settings = settings;
    m_loading = false;
    redraw();

    const QString noCityFallback;
    const data::StockContextCharge charge =
        co_await data::chargerStockContext(tenant, cityId, noCityFallback, documents);
    if (!self)
        co_return;
    m_stock = charge.context;
    m_cityId = charge.cityId;
    m_branches = charge.branches;
    // A seller attached to no branch sells from the one the sale chooses:
    // the only one at once, else the one picked.
    m_choixSuccursale = m_stock.enabled && m_cityId.isEmpty() && !m_branches.isEmpty();
    redraw();
    if (m_choixSuccursale && m_branches.size() == 1)
        co_await choisirSuccursale(m_branches.first().id);
}

QCoro::Task<void> SaleScreen::choisirSuccursale(QString cityId)
{
    if (!m_choixSuccursale || cityId.isEmpty())
        co_return;
    QPointer<SaleScreen> self(this);
    const int load = ++m_branchLoads;
    const QString noCityFallback;
    const data::StockContextCharge charge =
        co_await data::chargerStockContext(tenantId(), cityId, noCityFallback, m_deps.documents);
    if (!self || load != m_branchLoads || charge.cityId != cityId)
        co_return;
    m_stock = charge.context;
    m_cityId = charge.cityId;
    redraw();
}

// Cart ---------------------------------------------------------------------------------

QString SaleScreen::ajouter(const models::CatalogItem& article)
{
    const QString refus = m_cart.ajouter(article);
    if (!refus.isEmpty()) {
        SnackBar::failure(this, refus);
        return refus;
    }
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
    QPointer<SaleScreen> self(this);
    const SaleLine line = m_cart.lignes().at(index);
    PaveOptions options;
    if (m_stock.enabled && line.article.isProduct())
        options.max = dispo().value(line.article.id, 0.0);
    const Pave pave = m_deps.pave ? m_deps.pave : Pave(PaveNumerique::saisir);
    const std::optional<double> value =
        co_await pave(this, QStringLiteral("Quantité"), line.article.name, line.qte, options);
    if (!self || !value || index >= m_cart.lignes().size())
        co_return;
    m_cart.setQte(index, *value);
    majMontantRecu();
    redraw();
}

QCoro::Task<void> SaleScreen::modifierPrix(int index)
{
    if (index < 0 || index >= m_cart.lignes().size())
        co_return;
    QPointer<SaleScreen> self(this);
    const SaleLine line = m_cart.lignes().at(index);
    PaveOptions options;
    options.suffixe = line.article.devise;
    const Pave pave = m_deps.pave ? m_deps.pave : Pave(PaveNumerique::saisir);
    const std::optional<double> value = co_await pave(
        this, QStringLiteral("Prix unitaire en ") + line.article.devise, line.article.name, line.prix, options);
    if (!self || !value || index >= m_cart.lignes().size())
        co_return;
    m_cart.setPrix(index, *value);
    majMontantRecu();
    redraw();
}

void SaleScreen::setNature(models::OperationKind kind)
{
    if (kind != models::OperationKind::invoice)
        kind = models::OperationKind::sale;
    m_nature = kind;
    m_montantSaisi = false;
    majMontantRecu();
    redraw();
}

void SaleScreen::majMontantRecu()
{
    if (m_montantSaisi)
        return;
    const QSignalBlocker quiet(m_amount);
    if (m_nature == models::OperationKind::invoice)
        m_amount->clear();
    else
        m_amount->setText(saleMontantRecu(m_cart.total(m_settings)));
}

void SaleScreen::choisirEcheance()
{
    const QDate today = zerya::now().toLocalTime().date();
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
    return !tenant || !tenant->tenant() || tenant->tenant()->modules.whatsapp;
}

QString SaleScreen::idClient() const
{
    if (m_client && !m_client->conversationId.isEmpty())
        return m_client->conversationId;
    return models::idClientDepuisTelephone(m_whatsapp->text());
}

void SaleScreen::chercherClient(const QString& text)
{
    m_searchTimer->stop();
    m_searchTimer->disconnect();
    const QString query = text.trimmed();
    if (query.size() < 3) {
        m_proposes.clear();
        m_searching = false;
        redrawClient();
        return;
    }
    connect(m_searchTimer, &QTimer::timeout, this, [this, query] { startTask(lancerRecherche(query)); });
    m_searchTimer->start();
}

QCoro::Task<void> SaleScreen::lancerRecherche(QString text)
{
    QPointer<SaleScreen> self(this);
    m_searching = true;
    redrawClient();
    ChercheClients search = m_deps.chercherClients;
    if (!search) {
        const auto* auth = m_deps.context.auth;
        const QString agent = auth && auth->user() ? auth->user()->displayName : QString();
        const cloud::ConversationReach reach =
            auth && auth->user() ? cloud::ConversationReach::of(*auth->user()) : cloud::ConversationReach();
        search = [tenant = tenantId(), agent, documents = m_deps.documents, reach](QString t, int limit) {
            return saleScreenSearch(tenant, agent, documents, reach, std::move(t), limit);
        };
    }
    QList<models::Conversation> found;
    try {
        found = co_await search(text, 8);
    } catch (...) {
        found.clear();
    }
    if (!self)
        co_return;
    m_proposes = found;
    m_searching = false;
    redrawClient();
}

void SaleScreen::retenirClient(const models::Conversation& conversation)
{
    m_client = conversation;
    {
        const QSignalBlocker a(m_name);
        const QSignalBlocker b(m_whatsapp);
        m_name->setText(conversation.contactName);
        m_whatsapp->setText(conversation.conversationId);
    }
    m_proposes.clear();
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
    if (!auth || !auth->user() || tenant.isEmpty() || m_cart.isEmpty() || m_busy || bloque())
        co_return;
    const models::AppUser user = *auth->user();

    const QString chiffres = chiffresWhatsapp();
    const QString nom = m_name->text().trimmed();
    const bool recuWhatsapp = m_optionWhatsapp && chiffres.size() >= 8 && whatsappBranche();
    const models::OperationKind kind = m_nature;
    const QString devise = m_cart.devise();
    const double total = m_cart.total(m_settings);
    const double recu = saleLireMontant(m_amount->text());
    if (const QString refus = saleRefusMontant(m_amount->text()); !refus.isEmpty()) {
        m_error = refus;
        SnackBar::failure(this, m_error);
        redraw();
        co_return;
    }

    // A paid sale takes the whole total: less is a debt, which only an
    // invoice keeps.
    if (kind == models::OperationKind::sale && recu < total - 0.009) {
        m_error = QStringLiteral("Montant reçu insuffisant : %1 reçus pour %2 à payer. Encaissez le total, ou "
                                 "choisissez « Facture à payer » pour laisser un reste dû.")
                      .arg(models::montantTexte(recu, devise), models::montantTexte(total, devise));
        SnackBar::failure(this, m_error);
        redraw();
        co_return;
    }

    m_busy = true;
    m_error.clear();
    m_progress = QStringLiteral("Enregistrement…");
    redraw();

    operations::CounterSaleEntry entry;
    entry.user = user;
    entry.kind = kind;
    entry.clientName = nom;
    entry.whatsappDigits = chiffres;
    const QString client = idClient();
    if (client.size() >= 8 && m_optionSave)
        entry.conversationId = client;
    entry.lines = m_cart.lignesEnregistrees(m_settings);
    entry.totals = m_cart.totaux(m_settings);
    entry.devise = devise;
    entry.total = total;
    entry.received = recu;
    entry.dueDate = m_echeance;
    entry.mode = m_modePaiement;
    if (m_choixSuccursale)
        entry.stockCityId = m_cityId;
    entry.whatsappReceipt = recuWhatsapp;
    entry.ticket = m_optionPrint;

    sync::SyncCoordinator* queue = m_deps.context.session ? &m_deps.context.session->sync() : nullptr;
    operations::CounterSaleDeps work;
    work.tenantId = tenant;
    work.documents = m_deps.documents;
    work.client = m_deps.client;
    work.file = m_deps.file ? m_deps.file : sync::fileArgentDe(queue);
    if (m_deps.avantAppel)
        work.avantAppel = m_deps.avantAppel;
    else if (!m_deps.file)
        work.avantAppel = sync::fileAvantAppelDe(queue);
    work.settings = m_settings;
    work.attenteMs = kAttenteMs;
    // Kept by the sale: a screen closed meanwhile still prints the ticket.
    work.imprimer = m_deps.imprimer;

    const QPointer<SaleScreen> self(this);
    operations::CounterSaleView view;
    view.step = [self](QString label) {
        if (!self)
            return;
        self->m_progress = label;
        self->redrawBarre();
    };
    view.printFailed = [self](QString text) {
        if (self)
            SnackBar::failure(self, text);
    };

    QCoro::Task<operations::CounterSaleOutcome> sale =
        operations::CounterSale::run(std::move(work), std::move(view), std::move(entry));
    // The sale runs until its first wait before `guarded` can watch: the
    // screen may be gone already.
    endIfGone(self);
    const operations::CounterSaleOutcome outcome = co_await guarded(this, std::move(sale));
    m_busy = false;
    m_progress.clear();
    if (outcome.result == operations::CounterSaleOutcome::Result::refused) {
        m_error = outcome.failure;
        redraw();
        co_return;
    }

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
    m_montantSaisi = false;
    m_optionSave = false;
    redraw();
    SnackBar::showMessage(this, outcome.notice.text,
                          outcome.notice.tone == operations::RegistrationTone::success ? SnackKind::Success
                                                                                       : SnackKind::Partial,
                          outcome.notice.durationMs);
}

// Building -----------------------------------------------------------------------------

QWidget* SaleScreen::buildNature()
{
    auto* box = new QWidget(this);
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    m_natureSale = new QPushButton(QStringLiteral("Vente payée"), box);
    m_natureSale->setObjectName(QStringLiteral("saleNatureSale"));
    m_natureInvoice = new QPushButton(QStringLiteral("Facture à payer"), box);
    m_natureInvoice->setObjectName(QStringLiteral("saleNatureInvoice"));
    for (QPushButton* b : {m_natureSale, m_natureInvoice}) {
        b->setCheckable(true);
        row->addWidget(b, 1);
    }
    connect(m_natureSale, &QPushButton::clicked, this, [this] { setNature(models::OperationKind::sale); });
    connect(m_natureInvoice, &QPushButton::clicked, this, [this] { setNature(models::OperationKind::invoice); });
    lay->addLayout(row);
    m_dueDate = new QPushButton(box);
    m_dueDate->setObjectName(QStringLiteral("saleDueDate"));
    m_dueDate->setFlat(true);
    connect(m_dueDate, &QPushButton::clicked, this, [this] { choisirEcheance(); });
    lay->addWidget(m_dueDate);
    return box;
}

QWidget* SaleScreen::buildSuccursale()
{
    m_branchBox = new QWidget(this);
    m_branchBox->setObjectName(QStringLiteral("saleBranchBox"));
    auto* lay = new QVBoxLayout(m_branchBox);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(saleScreenLabel(QStringLiteral("Succursale"), m_branchBox));
    m_branch = new DropDown(m_branchBox);
    m_branch->setObjectName(QStringLiteral("saleBranch"));
    m_branch->setPlaceholderText(QStringLiteral("Choisir la succursale"));
    connect(m_branch, &QComboBox::activated, this, [this](int index) {
        const QString id = m_branch->itemData(index).toString();
        if (!id.isEmpty() && id != m_cityId)
            startTask(choisirSuccursale(id));
    });
    lay->addWidget(m_branch);
    m_branchHint = saleScreenLabel(QStringLiteral("Votre compte n'est rattaché à aucune succursale : la vente prend "
                                                  "le stock de celle choisie ici."),
                                   m_branchBox, QStringLiteral("saleBranchHint"));
    theme::ZeryaTheme::setTextRole(m_branchHint, theme::TextRole::hint);
    lay->addWidget(m_branchHint);
    m_branchBox->setVisible(false);
    return m_branchBox;
}

void SaleScreen::redrawSuccursale()
{
    // Only a choice to make is shown: one branch is taken by itself.
    m_branchBox->setVisible(m_choixSuccursale && m_branches.size() > 1);
    const QSignalBlocker quiet(m_branch);
    if (m_branch->count() != m_branches.size()) {
        m_branch->clear();
        for (const models::City& city : m_branches)
            m_branch->addItem(city.name.trimmed().isEmpty() ? city.id : city.name.trimmed(), city.id);
    }
    m_branch->setCurrentIndex(m_cityId.isEmpty() ? -1 : m_branch->findData(m_cityId));
}

QWidget* SaleScreen::buildClient()
{
    QFrame* box = saleScreenBox(this, QStringLiteral("saleClient"));
    auto* lay = new QVBoxLayout(box);
    lay->addWidget(saleScreenLabel(QStringLiteral("Client (facultatif)"), box));
    auto* row = new QHBoxLayout;
    m_name = new QLineEdit(box);
    m_name->setObjectName(QStringLiteral("saleClientName"));
    m_name->setPlaceholderText(QStringLiteral("Nom"));
    m_nameChosen = m_name->addAction(icons::icon(u"check_circle", theme::successGreen(), 18),
                                     QLineEdit::TrailingPosition);
    m_nameChosen->setObjectName(QStringLiteral("saleClientChosenIcon"));
    m_nameChosen->setVisible(false);
    m_whatsapp = new QLineEdit(box);
    m_whatsapp->setObjectName(QStringLiteral("saleClientWhatsapp"));
    m_whatsapp->setPlaceholderText(QStringLiteral("243…"));
    m_whatsapp->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    row->addWidget(m_name, 1);
    row->addWidget(m_whatsapp, 1);
    lay->addLayout(row);
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Words capitalised as they are typed.
        QString shown = text;
        for (int i = 0; i < shown.size(); ++i) {
            if ((i == 0 || shown.at(i - 1).isSpace()) && shown.at(i).isLower())
                shown[i] = shown.at(i).toUpper();
        }
        if (shown != text) {
            const int at = m_name->cursorPosition();
            m_name->setText(shown);
            m_name->setCursorPosition(at);
        }
        m_client.reset();
        chercherClient(shown);
        redrawClient();
    });
    connect(m_whatsapp, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_client.reset();
        redraw();
        chercherClient(text);
    });
    m_proposals = new QWidget(box);
    m_proposals->setObjectName(QStringLiteral("saleProposals"));
    m_proposalsBox = new QVBoxLayout(m_proposals);
    m_proposalsBox->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_proposals);
    return box;
}

QWidget* SaleScreen::buildPaiement()
{
    QFrame* box = saleScreenBox(this, QStringLiteral("salePayment"));
    auto* lay = new QVBoxLayout(box);
    lay->addWidget(saleScreenLabel(QStringLiteral("Paiement"), box));
    lay->addWidget(saleScreenLabel(QStringLiteral("Mode"), box));
    m_mode = new DropDown(box);
    m_mode->setObjectName(QStringLiteral("saleMode"));
    connect(m_mode, &QComboBox::activated, this, [this](int index) {
        const QList<models::PaymentMode>& modes = models::PaymentMode::all();
        if (index >= 0 && index < modes.size())
            m_modePaiement = modes.at(index);
        redraw();
    });
    lay->addWidget(m_mode);
    m_amountLabel = saleScreenLabel({}, box, QStringLiteral("saleAmountLabel"));
    lay->addWidget(m_amountLabel);
    m_amount = new QLineEdit(box);
    m_amount->setObjectName(QStringLiteral("saleAmount"));
    m_amount->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), m_amount));
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(m_amount, &QLineEdit::textEdited, this, [this] {
        m_montantSaisi = true;
        redrawPaiement();
    });
    lay->addWidget(m_amount);
    m_change = saleScreenLabel({}, box, QStringLiteral("saleChange"));
    lay->addWidget(m_change);
    return box;
}

QWidget* SaleScreen::buildOptions()
{
    QFrame* box = saleScreenBox(this, QStringLiteral("saleOptions"));
    auto* lay = new QVBoxLayout(box);
    m_optionsHeader = new QToolButton(box);
    m_optionsHeader->setObjectName(QStringLiteral("saleOptionsHeader"));
    m_optionsHeader->setText(QStringLiteral("Options"));
    m_optionsHeader->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_optionsHeader->setAutoRaise(true);
    connect(m_optionsHeader, &QToolButton::clicked, this, [this] {
        m_optionsOpen = !m_optionsOpen;
        redrawOptions();
    });
    lay->addWidget(m_optionsHeader);
    m_optionsSummary = saleScreenLabel({}, box, QStringLiteral("saleOptionsSummary"));
    theme::ZeryaTheme::setTextRole(m_optionsSummary, theme::TextRole::hint);
    lay->addWidget(m_optionsSummary);
    m_optionsBody = new QWidget(box);
    auto* body = new QVBoxLayout(m_optionsBody);
    body->setContentsMargins(0, 0, 0, 0);
    auto option = [this, body](const QString& name, const QString& title, QLabel** hint) {
        auto* check = new QCheckBox(title, m_optionsBody);
        check->setObjectName(name);
        body->addWidget(check);
        auto* sub = saleScreenLabel({}, m_optionsBody, name + QStringLiteral("Hint"));
        theme::ZeryaTheme::setTextRole(sub, theme::TextRole::hint);
        body->addWidget(sub);
        if (hint)
            *hint = sub;
        return check;
    };
    QLabel* printHint = nullptr;
    m_optPrint = option(QStringLiteral("saleOptPrint"), QStringLiteral("Imprimer le ticket"), &printHint);
    printHint->setText(QStringLiteral("Ne demande aucun réseau."));
    m_optSave = option(QStringLiteral("saleOptSave"), QStringLiteral("Enregistrer dans mes clients"), &m_optSaveHint);
    m_optSaveHint->setText(QStringLiteral("Crée sa fiche s'il n'en a pas encore."));
    m_optWhatsapp =
        option(QStringLiteral("saleOptWhatsapp"), QStringLiteral("Envoyer le reçu par WhatsApp"), &m_optWhatsappHint);
    connect(m_optPrint, &QCheckBox::clicked, this, [this](bool on) {
        m_optionPrint = on;
        redrawOptions();
    });
    connect(m_optSave, &QCheckBox::clicked, this, [this](bool on) {
        m_optionSave = on;
        redrawOptions();
    });
    connect(m_optWhatsapp, &QCheckBox::clicked, this, [this](bool on) {
        m_optionWhatsapp = on;
        redrawOptions();
    });
    lay->addWidget(m_optionsBody);
    return box;
}

QWidget* SaleScreen::buildBarre()
{
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("saleBottomBar"));
    auto* lay = new QHBoxLayout(bar);
    lay->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    auto* left = new QVBoxLayout;
    m_lineCount = saleScreenLabel({}, bar, QStringLiteral("saleLineCount"));
    m_total = saleScreenLabel({}, bar, QStringLiteral("saleTotal"));
    QFont big = m_total->font();
    big = theme::ZeryaTheme::scaled(big, 1.4);
    big.setBold(true);
    m_total->setFont(big);
    m_vat = saleScreenLabel({}, bar, QStringLiteral("saleVat"));
    left->addWidget(m_lineCount);
    left->addWidget(m_total);
    left->addWidget(m_vat);
    lay->addLayout(left, 1);
    m_submit = new QPushButton(bar);
    m_submit->setObjectName(QStringLiteral("saleSubmit"));
    m_submit->setMinimumWidth(140);
    m_submit->setMaximumWidth(190);
    connect(m_submit, &QPushButton::clicked, this, [this] { startTask(encaisser()); });
    lay->addWidget(m_submit);
    return bar;
}

// Drawing ------------------------------------------------------------------------------

void SaleScreen::redraw()
{
    QString titre = m_nature == models::OperationKind::invoice ? QStringLiteral("Facture") : QStringLiteral("Vente");
    if (!m_stock.cityName.trimmed().isEmpty())
        titre += QStringLiteral(" · ") + m_stock.cityName.trimmed();
    m_bar->setTitle(titre);
    m_loadingPage->setVisible(m_loading);
    m_content->setVisible(!m_loading);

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
    m_errorBox->setText(m_error);
    m_errorBox->setVisible(!m_error.isEmpty());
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
    for (const models::CatalogItem& item : m_catalogue) {
        if (!item.searchIndex().contains(m_query))
            continue;
        if (++shown > kResultats)
            break;
        QString sub = models::montantTexte(item.pv, item.devise);
        if (item.isProduct() && m_stock.enabled)
            sub += QStringLiteral(" · ") + models::montantTexte(stock.value(item.id, 0.0)) + QStringLiteral(" en stock");
        if (!item.isProduct())
            sub += QStringLiteral(" · service");
        auto* button = new QPushButton(item.name + QLatin1Char('\n') + sub, m_results);
        button->setObjectName(QStringLiteral("saleResult"));
        button->setProperty("articleId", item.id);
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
    for (int i = 0; i < m_cart.lignes().size(); ++i) {
        const SaleLine& line = m_cart.lignes().at(i);
        const double manque = SaleCart::manque(line, m_stock, stock);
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
            const bool bloquant = m_stock.blockSaleWithoutStock;
            const QColor colour = bloquant ? theme::brandRed() : theme::warningOrange();
            const QString text =
                bloquant ? QStringLiteral("Stock insuffisant : ") + models::montantTexte(reste) + QStringLiteral(" disponible") +
                               (reste > 1 ? QStringLiteral("s") : QString()) +
                               QStringLiteral(". La vente sera refusée — faites une entrée de stock.")
                         : QStringLiteral("Il manque ") + models::montantTexte(manque) +
                               QStringLiteral(" en stock. La vente passera, le stock deviendra négatif.");
            QLabel* warning = saleScreenLabel(text, card, QStringLiteral("saleLineWarning"));
            warning->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(colour)));
            cl->addWidget(warning);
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
    if (m_searching) {
        auto* row = new QHBoxLayout;
        row->addWidget(new ProgressRing(16, 2, m_proposals));
        row->addWidget(saleScreenLabel(QStringLiteral("Recherche…"), m_proposals), 1);
        m_proposalsBox->addLayout(row);
        return;
    }
    for (const models::Conversation& conversation : m_proposes) {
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
        const QSignalBlocker quiet(m_mode);
        m_mode->clear();
        int current = modes.isEmpty() ? -1 : 0;
        for (int i = 0; i < modes.size(); ++i) {
            m_mode->addItem(modes.at(i).label, modes.at(i).code);
            if (modes.at(i).code == m_modePaiement.code)
                current = i;
        }
        if (modes.isEmpty())
            m_mode->addItem(m_modePaiement.label, m_modePaiement.code), current = 0;
        m_mode->setCurrentIndex(current);
    }
    const QString devise = m_cart.devise();
    m_amountLabel->setText(m_nature == models::OperationKind::invoice
                               ? QStringLiteral("Acompte versé (") + devise + QStringLiteral(") — laissez vide si rien")
                               : QStringLiteral("Reçu du client (") + devise + QStringLiteral(")"));
    const double rendu = saleLireMontant(m_amount->text()) - m_cart.total(m_settings);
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
    m_optWhatsapp->setChecked(wa && m_optionWhatsapp);
    m_optWhatsappHint->setText(wa ? QStringLiteral("Le client garde une preuve dans son téléphone, en plus du papier.")
                                  : QStringLiteral("WhatsApp n'est pas branché pour votre entreprise."));
}

void SaleScreen::redrawBarre()
{
    const int n = int(m_cart.lignes().size());
    m_lineCount->setText(QString::number(n) + QStringLiteral(" ligne") + (n >= 2 ? QStringLiteral("s") : QString()));
    const QString devise = m_cart.devise();
    m_total->setText(models::montantTexte(m_cart.total(m_settings), devise));
    const double tva = m_cart.tva(m_settings);
    m_vat->setVisible(tva > 0);
    m_vat->setText(QStringLiteral("dont TVA ") + models::montantTexte(tva, devise));
    const bool invoice = m_nature == models::OperationKind::invoice;
    if (m_busy) {
        m_submit->setText(m_progress.isEmpty() ? QStringLiteral("Patientez…") : m_progress);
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
