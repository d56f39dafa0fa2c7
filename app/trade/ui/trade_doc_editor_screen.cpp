/*
 * Builds and saves a trade document, either a purchase order to a supplier or a proforma for a
 * client, and produces its PDF. The constructor starts load(), which fetches the catalogue, the
 * invoice settings and, for an order, the suppliers, then calls buildForm(); until that has run,
 * the form's widgets do not exist. The line rows hold the typed text, and draft() turns the whole
 * form into a document both for the running totals and for save(). save() checks, writes, uploads
 * and shows the document, then finish() emits saved() and goes back. ouvrir() and
 * createTradeDocEditorScreen() are the two ends of opening the screen: one packs the inputs into
 * the page arguments, the other unpacks them.
 */
#include "trade/ui/trade_doc_editor_screen.h"

#include "base/clock.h"
#include "base/completion.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "catalogue/data/catalog_repository.h"
#include "common/cloud/storage_media.h"
#include "common/models/date_texte.h"
#include "common/models/montant_saisi.h"
#include "common/models/montant_texte.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "operations/data/operation_repository.h"
#include "session/auth_controller.h"
#include "session/section_registry.h"
#include "trade/services/trade_pdf.h"
#include "trade/ui/send_trade_doc_sheet.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/date_picker.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace zerya::ui {

using models::TradeDocType;

namespace {

// Quantities take grams and litres.
constexpr int kQteDecimals = 3;

// Carries what ouvrir() was given through the page arguments, which hold QVariants, to
// createTradeDocEditorScreen(). It travels as a shared_ptr, so copying the arguments copies a
// pointer and not the inputs.
struct TradeEditorOpening {
    TradeDeps deps;
    TradeDocEditorScreen::Inputs inputs;
    std::function<void(const models::TradeDoc&)> onSaved;
};

// Bold captions head a section, the others take the theme's hint role. Word wrap lets a long
// sentence such as the missing-supplier notice fit a narrow column.
QLabel* tradeEditorCaption(const QString& text, QWidget* parent, bool bold = false)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (bold)
        label->setStyleSheet(QStringLiteral("font-weight: 700; font-size: %1px;").arg(theme::text::subtitle));
    else
        theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    return label;
}

} // namespace

// Opens the editor as a page and completes once that page is destroyed. The result stays empty
// when the page could not be opened or went away without emitting saved().
QCoro::Task<std::optional<models::TradeDoc>> TradeDocEditorScreen::ouvrir(QWidget* from, TradeDeps deps,
                                                                         Inputs inputs)
{
    // Shared by this coroutine and the onSaved callback, so whichever of the two ends last can
    // still use it.
    auto result = std::make_shared<std::optional<models::TradeDoc>>();
    auto opening = std::make_shared<TradeEditorOpening>();
    opening->deps = std::move(deps);
    opening->inputs = std::move(inputs);
    opening->onSaved = [result](const models::TradeDoc& doc) { *result = doc; };
    ScreenArgs args;
    args.showBack = true;
    args.params.insert(QStringLiteral("opening"), QVariant::fromValue(opening));
    const QPointer<QWidget> page = openPage(QStringLiteral("TradeDocEditorScreen"), args, from);
    // No page, nothing saved.
    if (page) {
        auto closed = std::make_shared<Completion>();
        // The connection has no context object and the lambda owns a share of the completion, so
        // the wait ends however the page is destroyed, by the back action or along with its
        // parent.
        QObject::connect(page.data(), &QObject::destroyed, [closed] { closed->finish(); });
        co_await Completion::wait(closed);
    }
    // finish() emits saved() before it goes back, so the document is already in place when the
    // page's destruction wakes this coroutine.
    co_return *result;
}

// The order matters here: load() reads m_repository at once, and buildForm() puts the form into
// m_stack, so both are set before load() is called.
TradeDocEditorScreen::TradeDocEditorScreen(TradeDeps deps, Inputs inputs, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("tradeDocEditor"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    tradeparts::addAppBar(root, this,
                          m_inputs.type == TradeDocType::po ? QStringLiteral("Nouveau bon de commande")
                                                            : QStringLiteral("Nouvelle facture proforma"),
                          m_deps);
    const PageBody body = pageBody(this, QStringLiteral("tradeEditorLoading"));
    root->addWidget(body.widget, 1);
    m_stack = body.stack;
    // An order keeps m_validity empty; a proforma starts with a default period that pickValidity()
    // can change.
    if (m_inputs.type == TradeDocType::proforma)
        m_validity = zerya::now().toLocalTime().addSecs(kValiditySeconds);
    m_repository.emplace(m_deps.repository(m_deps.tenantId()));
    // A QCoro task starts running when it is called. With an empty tenant id nothing is awaited,
    // so the form is built before this constructor returns.
    load();
}

TradeDocEditorScreen::~TradeDocEditorScreen() = default;

// Fetches into locals and copies them to the members at the end. If one request fails, none of the
// results is kept, but the form is still built.
QCoro::Task<void> TradeDocEditorScreen::load()
{
    // The screen can be destroyed while this coroutine is suspended. What is used across the
    // awaits is therefore local to the coroutine, including its own copy of the repository.
    QPointer<TradeDocEditorScreen> self(this);
    const QString tenantId = m_deps.tenantId();
    const data::CatalogRepository catalog(tenantId, m_deps.documents);
    const data::TradeRepository repository = *m_repository;
    const bool po = m_inputs.type == TradeDocType::po;
    QList<models::CatalogItem> items;
    QList<models::Supplier> suppliers;
    models::InvoiceSettings settings;
    bool ok = true;
    if (!tenantId.isEmpty()) {
        try {
            // The tasks are created before the first await so that the requests run side by side;
            // awaiting them afterwards collects the results in a fixed order.
            QCoro::Task<QList<models::CatalogItem>> itemsTask = catalog.fetchActive();
            QCoro::Task<models::InvoiceSettings> settingsTask = catalog.fetchInvoice();
            std::optional<QCoro::Task<QList<models::Supplier>>> suppliersTask;
            if (po)
                suppliersTask.emplace(repository.fetchSuppliers());
            items = co_await std::move(itemsTask);
            settings = co_await std::move(settingsTask);
            if (suppliersTask)
                suppliers = co_await std::move(*suppliersTask);
        } catch (...) {
            ok = false;
        }
    }
    // Members may be touched again only past this point, once the screen is known to exist still.
    endIfGone(self);
    if (ok) {
        m_items = items;
        m_settings = settings;
        m_suppliers = suppliers;
    }
    // Opens the guard in save(), which refuses to run while the screen is loading.
    m_loading = false;
    buildForm();
}

// Creates the form once, after loading. An order gets the supplier box, a proforma gets the e-mail
// field and the validity row; the widgets of the other kind stay null, which is why
// chooseSupplier(), draft() and setSaving() test them.
void TradeDocEditorScreen::buildForm()
{
    auto* scroll = new QScrollArea(m_stack);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    inner->setObjectName(QStringLiteral("tradeEditorForm"));
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::xl);
    column->setSpacing(theme::space::s);
    scroll->setWidget(readableColumn(inner, scroll));

    if (m_inputs.type == TradeDocType::po) {
        column->addWidget(tradeEditorCaption(QStringLiteral("Fournisseur"), inner));
        m_supplierBox = new DropDown(inner);
        m_supplierBox->setObjectName(QStringLiteral("tradeEditorSupplier"));
        m_supplierBox->setPlaceholderText(QStringLiteral("Fournisseur"));
        for (const models::Supplier& s : std::as_const(m_suppliers))
            m_supplierBox->addItem(s.name);
        // Clears any preselection before the signal is connected. The user has to pick a supplier,
        // and save() can tell an order without one.
        m_supplierBox->setCurrentIndex(-1);
        connect(m_supplierBox, &QComboBox::currentIndexChanged, this, [this](int index) { chooseSupplier(index); });
        column->addWidget(m_supplierBox);
        if (m_suppliers.isEmpty()) {
            QLabel* none = tradeEditorCaption(
                QStringLiteral("Aucun fournisseur : créez-en d'abord dans Paramètres → Fournisseurs."), inner);
            none->setObjectName(QStringLiteral("tradeEditorNoSupplier"));
            column->addWidget(none);
        }
    } else {
        auto* client = new QFrame(inner);
        client->setObjectName(QStringLiteral("tradeEditorClient"));
        theme::ZeryaTheme::styleWith(client, [](const theme::ThemeData& t) {
            return QStringLiteral("#tradeEditorClient { border: 1px solid %1; border-radius: %2px; }")
                .arg(theme::css(t.divider))
                .arg(theme::radius::m);
        });
        auto* v = new QVBoxLayout(client);
        v->addWidget(tradeEditorCaption(QStringLiteral("Client"), client));
        auto* name = new QLabel(m_inputs.partyName.isEmpty() ? QStringLiteral("—") : m_inputs.partyName, client);
        name->setObjectName(QStringLiteral("tradeEditorClientName"));
        name->setStyleSheet(QStringLiteral("font-weight: 700;"));
        v->addWidget(name);
        if (!m_inputs.partyPhone.isEmpty()) {
            QLabel* phone = tradeEditorCaption(m_inputs.partyPhone, client);
            phone->setObjectName(QStringLiteral("tradeEditorClientPhone"));
            v->addWidget(phone);
        }
        column->addWidget(client);
        column->addWidget(tradeEditorCaption(QStringLiteral("E-mail du client (pour l'envoi par e-mail)"), inner));
        m_email = new QLineEdit(m_inputs.partyEmail, inner);
        m_email->setObjectName(QStringLiteral("tradeEditorEmail"));
        m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        column->addWidget(m_email);
        m_validityRow = new TapFrame(inner);
        m_validityRow->setObjectName(QStringLiteral("tradeEditorValidity"));
        m_validityRow->setCursor(Qt::PointingHandCursor);
        auto* h = new QHBoxLayout(m_validityRow);
        h->setContentsMargins(0, theme::space::s, 0, theme::space::s);
        h->addWidget(new QLabel(QStringLiteral("Valable jusqu'au"), m_validityRow), 1);
        m_validityText = new QLabel(m_validityRow);
        m_validityText->setObjectName(QStringLiteral("tradeEditorValidityText"));
        m_validityText->setText(m_validity ? models::dateTexte(*m_validity) : QStringLiteral("—"));
        h->addWidget(m_validityText);
        m_validityRow->onTap = [this] { pickValidity(); };
        column->addWidget(m_validityRow);
    }

    column->addWidget(tradeEditorCaption(QStringLiteral("Articles"), inner, true));
    m_search = new QLineEdit(inner);
    m_search->setObjectName(QStringLiteral("tradeEditorSearch"));
    m_search->setPlaceholderText(QStringLiteral("Ajouter un article du catalogue…"));
    column->addWidget(m_search);
    m_offers = new QListWidget(inner);
    m_offers->setObjectName(QStringLiteral("tradeEditorOffers"));
    m_offers->setMaximumHeight(180);
    m_offers->hide();
    column->addWidget(m_offers);
    // textEdited reports typing but not setText(), so writing the chosen item's name into the
    // field further down does not open the list again.
    connect(m_search, &QLineEdit::textEdited, this, [this] { refreshOffers(); });
    // Brings the list back when the field already has focus and the selection in it changes,
    // without waiting for a keystroke. The isHidden() test avoids refilling a list that is already
    // open.
    connect(m_search, &QLineEdit::selectionChanged, this, [this] {
        if (m_search->hasFocus() && m_offers->isHidden())
            refreshOffers();
    });
    connect(m_offers, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // refreshOffers() fills the list and m_shownOffers in the same order, so the row number is
        // also the index of the item.
        const int index = m_offers->row(item);
        if (index < 0 || index >= m_shownOffers.size())
            return;
        // A copy, because refreshOffers() replaces m_shownOffers and a reference into it would
        // then dangle.
        const models::CatalogItem chosen = m_shownOffers[index];
        addItem(chosen);
        m_search->setText(chosen.name);
        m_search->clearFocus();
        m_offers->hide();
    });
    // Fills the list for an empty search. It stays hidden for now, as the field has neither text
    // nor focus.
    refreshOffers();

    m_noLines = new QLabel(QStringLiteral("Aucun article pour le moment."), inner);
    m_noLines->setObjectName(QStringLiteral("tradeEditorNoLines"));
    m_noLines->setAlignment(Qt::AlignCenter);
    column->addWidget(m_noLines);
    m_lineRows = new QVBoxLayout;
    m_lineRows->setSpacing(theme::space::xs);
    column->addLayout(m_lineRows);
    m_totals = new QLabel(inner);
    m_totals->setObjectName(QStringLiteral("tradeEditorTotals"));
    m_totals->setAlignment(Qt::AlignRight);
    m_totals->setStyleSheet(QStringLiteral("font-weight: 700;"));
    m_totals->hide();
    column->addWidget(m_totals);

    column->addWidget(tradeEditorCaption(QStringLiteral("Note (imprimée sur le document)"), inner));
    m_note = new QPlainTextEdit(inner);
    m_note->setObjectName(QStringLiteral("tradeEditorNote"));
    // Room for two lines of text in the current font plus 16 pixels.
    m_note->setFixedHeight(m_note->fontMetrics().lineSpacing() * 2 + 16);
    column->addWidget(m_note);

    auto* actions = new QHBoxLayout;
    m_save = new QPushButton(icons::icon(u"picture_as_pdf", theme::onBrandRed(), 18),
                             QStringLiteral("Enregistrer et générer le PDF"), inner);
    m_save->setObjectName(QStringLiteral("tradeEditorSave"));
    theme::ZeryaTheme::makeFilled(m_save);
    actions->addWidget(m_save, 1);
    m_spinner = new ProgressRing(18, 2, inner);
    m_spinner->setObjectName(QStringLiteral("tradeEditorSaving"));
    m_spinner->hide();
    actions->addWidget(m_spinner);
    column->addLayout(actions);
    column->addStretch(1);
    connect(m_save, &QPushButton::clicked, this, [this] { QCoro::connect(save(), this, [] {}); });

    // The form joins the stack that has been showing the loading page and then becomes its current
    // page.
    m_stack->addWidget(scroll);
    m_stack->setCurrentWidget(scroll);
}

// Lenient reading for draft(): a refused text counts as zero, so the totals can follow half-typed
// input. save() must therefore call linesRefusal() before it relies on these values.
double TradeDocEditorScreen::readNumber(const QString& text, int decimales)
{
    models::ReglesMontant regles;
    regles.decimales = decimales;
    return models::montantOuZero(text, regles);
}

// Strict counterpart of readNumber(). It returns the first refusal, going line by line with the
// price before the quantity, or an empty string when all can be read. A quantity of -2 parses,
// because negatives are allowed for reading, and is then refused by the sign test. A quantity of 0
// passes here and is caught in save().
QString TradeDocEditorScreen::linesRefusal() const
{
    models::ReglesMontant quantite;
    quantite.decimales = kQteDecimals;
    quantite.negatif = true; // read, to be refused in the words of a quantity
    for (const Line& line : m_lines) {
        const models::MontantSaisi prix = models::lireMontantSaisi(line.price->text(), models::reglesPrixUnitaire());
        if (!prix.ok())
            return line.item.name + QStringLiteral(", prix : ") + prix.erreur;
        const models::MontantSaisi qte = models::lireMontantSaisi(line.qte->text(), quantite);
        if (!qte.ok())
            return line.item.name + QStringLiteral(", quantité : ") + qte.erreur;
        if (qte.valeur < 0)
            return line.item.name + QStringLiteral(", quantité : une quantité ne peut pas être négative.");
    }
    return {};
}

QString TradeDocEditorScreen::priceText(double price)
{
    return models::texteDeSaisie(price, models::kDecimalesPrixUnitaire);
}

// Returns the first matches in catalogue order, at most kMaxOffers. An empty search matches every
// item. The search is trimmed and lower-cased, so " RIZ " looks for "riz"; the item's
// searchIndex() has to be lower case as well for letters to match.
QList<models::CatalogItem> TradeDocEditorScreen::offersFor(const QList<models::CatalogItem>& items,
                                                           const QString& text)
{
    const QString q = text.trimmed().toLower();
    QList<models::CatalogItem> out;
    for (const models::CatalogItem& item : items) {
        if (out.size() >= kMaxOffers)
            break;
        if (q.isEmpty() || item.searchIndex().contains(q))
            out << item;
    }
    return out;
}

void TradeDocEditorScreen::refreshOffers()
{
    if (!m_offers)
        return;
    m_shownOffers = offersFor(m_items, m_search->text());
    m_offers->clear();
    for (const models::CatalogItem& item : std::as_const(m_shownOffers))
        m_offers->addItem(item.name);
    // Shown only when there is something to offer and the user is searching, meaning the field has
    // focus or holds text. Text alone is enough because a click on the list can take the focus
    // from the field.
    m_offers->setVisible(!m_shownOffers.isEmpty() && (m_search->hasFocus() || !m_search->text().isEmpty()));
}

// Serves both the box's signal and a direct call. In the direct case setCurrentIndex() makes the
// box call back with the same index; the indexes are then equal, which ends the exchange. An index
// out of range, such as -1, keeps the supplier chosen before.
void TradeDocEditorScreen::chooseSupplier(int index)
{
    if (index < 0 || index >= m_suppliers.size())
        return;
    m_supplier = m_suppliers[index];
    if (m_supplierBox && m_supplierBox->currentIndex() != index)
        m_supplierBox->setCurrentIndex(index);
}

// Adds a line with quantity 1 and a price taken from the item according to the document type.
// Adding an item twice gives two separate lines. Does nothing until buildForm() has made the
// layout for the rows.
void TradeDocEditorScreen::addItem(const models::CatalogItem& item)
{
    if (!m_lineRows)
        return;
    Line line;
    line.item = item;
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("tradeLine"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(item.name, row);
    name->setWordWrap(true);
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
    h->addWidget(name, 1);
    h->addWidget(new QLabel(QStringLiteral("Qté"), row));
    line.qte = new QLineEdit(QStringLiteral("1"), row);
    line.qte->setObjectName(QStringLiteral("tradeLineQty"));
    line.qte->setMaximumWidth(70);
    line.qte->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    h->addWidget(line.qte);
    h->addWidget(new QLabel(m_inputs.type == TradeDocType::po ? QStringLiteral("PU achat") : QStringLiteral("PU"), row));
    line.price = new QLineEdit(priceText(m_inputs.type == TradeDocType::po ? item.pa : item.pv), row);
    line.price->setObjectName(QStringLiteral("tradeLinePrice"));
    line.price->setMaximumWidth(100);
    line.price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    h->addWidget(line.price);
    h->addWidget(new QLabel(item.devise, row));
    auto* remove = tradeparts::rowButton(u"close", theme::brandRed(), QStringLiteral("tradeLineRemove"), row);
    h->addWidget(remove);
    line.row = row;
    // Connected after the fields got their first texts, so building a row does not trigger a
    // recount; the call at the end of this method does it once.
    connect(line.qte, &QLineEdit::textChanged, this, [this] { refreshTotals(); });
    connect(line.price, &QLineEdit::textChanged, this, [this] { refreshTotals(); });
    connect(remove, &QToolButton::clicked, this, [this, row] {
        for (int i = 0; i < m_lines.size(); ++i)
            if (m_lines[i].row == row) {
                removeLine(i);
                return;
            }
    });
    // The row was created without a parent; adding it to the layout gives it to the form, which
    // then owns it.
    m_lineRows->addWidget(row);
    // The line must be in the list before the totals are refreshed, since draft() reads m_lines.
    m_lines << line;
    refreshTotals();
}

// Takes the line out of the list first, so the totals no longer read its fields. The row goes
// through deleteLater() because the call usually comes from the click of a button inside it, which
// must outlive its own signal.
void TradeDocEditorScreen::removeLine(int index)
{
    if (index < 0 || index >= m_lines.size())
        return;
    QWidget* row = m_lines.takeAt(index).row;
    row->hide();
    row->setParent(nullptr);
    row->deleteLater();
    refreshTotals();
}

// Snapshot of the form as a document, without its id and number, which save() fills in. It also
// runs whenever a quantity or price changes, through totalsText(), so it has to accept an
// incomplete form: no supplier yet, or a field that cannot be read.
models::TradeDoc TradeDocEditorScreen::draft() const
{
    models::TradeDoc doc;
    doc.type = m_inputs.type;
    if (m_inputs.type == TradeDocType::po) {
        if (m_supplier) {
            doc.partyName = m_supplier->name;
            doc.partyPhone = m_supplier->phone;
            doc.partyEmail = m_supplier->email;
            doc.partyAddress = m_supplier->address;
            doc.supplierId = m_supplier->id;
        }
    } else {
        doc.partyName = m_inputs.partyName;
        doc.partyPhone = m_inputs.partyPhone;
        // What the user typed wins over the address the screen was opened with, even when the
        // field has been emptied.
        doc.partyEmail = m_email ? m_email->text().trimmed() : m_inputs.partyEmail.trimmed();
        doc.validUntil = m_validity;
    }
    doc.conversationId = m_inputs.conversationId;
    for (const Line& line : m_lines) {
        models::TradeLine l;
        l.productId = line.item.id;
        l.name = line.item.name;
        l.barcode = line.item.barcode;
        l.devise = line.item.devise;
        l.price = readNumber(line.price->text());
        l.qte = readNumber(line.qte->text(), kQteDecimals);
        doc.lines << l;
    }
    doc.note = m_note ? m_note->toPlainText() : QString();
    if (m_deps.user) {
        doc.byUid = m_deps.user->uid;
        doc.byName = m_deps.user->displayName;
    }
    doc.createdAt = zerya::now().toLocalTime();
    return doc;
}

// Gives one part per currency, so amounts in different currencies are not added together. With
// lines in two currencies the text has two "Total" parts separated by a dot.
QString TradeDocEditorScreen::totalsText() const
{
    QStringList parts;
    for (const auto& [currency, amount] : draft().totals())
        parts << QStringLiteral("Total ") + currency + QStringLiteral(" : ") + models::montantTexte(amount);
    return parts.join(QStringLiteral("   ·   "));
}

// buildForm() creates m_noLines before m_totals, so testing m_totals covers both labels.
void TradeDocEditorScreen::refreshTotals()
{
    if (!m_totals)
        return;
    const bool any = !m_lines.isEmpty();
    m_noLines->setVisible(!any);
    m_totals->setVisible(any);
    m_totals->setText(any ? totalsText() : QString());
}

// Offers dates from today to 365 days ahead, starting at the current validity or, without one, 14
// days from today. Cancelling leaves the validity as it was.
QCoro::Task<void> TradeDocEditorScreen::pickValidity()
{
    if (m_saving)
        co_return;
    QPointer<TradeDocEditorScreen> self(this);
    const QDate today = zerya::now().toLocalTime().date();
    const QDate initial = m_validity ? m_validity->date() : today.addDays(14);
    const std::optional<QDate> chosen =
        pickDate(this, QStringLiteral("Validité de l'offre"), initial, today, today.addDays(365));
    endIfGone(self); // the picker's own loop may have closed the screen
    if (!chosen)
        co_return;
    // Picking a date changes the day and keeps the time: a validity ending on the 3rd at 15:40,
    // moved to the 10th, ends on the 10th at 15:40.
    const QTime time = m_validity ? m_validity->time() : zerya::now().toLocalTime().time();
    m_validity = QDateTime(*chosen, time);
    m_validityText->setText(models::dateTexte(*m_validity));
}

// Sets the flag that save() and pickValidity() check, together with what the user sees of it. The
// supplier box exists for an order and the validity row for a proforma, hence the two null tests.
void TradeDocEditorScreen::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setEnabled(!saving);
    m_save->setText(saving ? QStringLiteral("Génération…") : QStringLiteral("Enregistrer et générer le PDF"));
    m_spinner->setVisible(saving);
    if (m_supplierBox)
        m_supplierBox->setEnabled(!saving);
    if (m_validityRow)
        m_validityRow->setEnabled(!saving);
}

// Checks the form, then stores the document, builds and uploads the PDF, attaches its URL, writes
// a temporary copy and shows it. Failed checks leave before setSaving(true), so the form is not
// locked by them.
QCoro::Task<void> TradeDocEditorScreen::save()
{
    if (m_saving || m_loading)
        co_return;
    if (m_inputs.type == TradeDocType::po && !m_supplier) {
        SnackBar::showMessage(this, QStringLiteral("Choisissez le fournisseur."), SnackKind::Failure, 4000);
        co_return;
    }
    // A refused price must not pass for a free line, nor a refused quantity
    // for a missing one.
    if (const QString refusal = linesRefusal(); !refusal.isEmpty()) {
        SnackBar::showMessage(this, refusal, SnackKind::Failure, 4000);
        co_return;
    }
    models::TradeDoc doc = draft();
    // all_of() is true for an empty list, so emptiness needs its own test. The comparison refuses
    // a quantity of 0, which linesRefusal() lets through.
    const bool linesValid = !doc.lines.isEmpty() && std::all_of(doc.lines.begin(), doc.lines.end(),
                                                                [](const models::TradeLine& l) { return l.qte > 0; });
    if (!linesValid) {
        SnackBar::showMessage(this, QStringLiteral("Ajoutez au moins un article, quantités valides."),
                              SnackKind::Failure, 4000);
        co_return;
    }
    if (!m_deps.user || m_deps.tenantId().isEmpty())
        co_return;
    setSaving(true);
    // From here on the coroutine may outlive the screen, so the repository, settings and tenant id
    // are copied. m_pending is a member and is read before the first co_await.
    QPointer<TradeDocEditorScreen> self(this);
    const data::TradeRepository repository = *m_repository;
    const models::InvoiceSettings settings = m_settings;
    const QString tenantId = m_deps.tenantId();
    std::optional<models::TradeDoc> saved;
    QString path;
    std::optional<QString> failure;
    // The document is written to its end even if the screen goes meanwhile.
    try {
        // Identifiers are drawn once and kept until a save succeeds. If the upload fails and the
        // user presses the button again, the second attempt writes under the same id and number
        // instead of creating another document.
        if (!m_pending)
            m_pending = Pending{repository.newDocId(doc.type), data::TradeRepository::newNumber(doc.type),
                                data::OperationRepository::newIu()};
        doc.id = m_pending->id;
        doc.number = m_pending->number;
        doc.iu = m_pending->iu;
        // The document is stored before its PDF exists; the URL comes from the upload and is added
        // by attachPdf().
        co_await repository.createDoc(doc);
        const QByteArray pdf = co_await services::TradePdf::build(doc, settings);
        const QString fileName = doc.number + QStringLiteral(".pdf");
        const QString url = co_await services::uploadConfigMedia(pdf, fileName, models::tradeKind(doc.type).folder,
                                                                 QStringLiteral("application/pdf"), tenantId);
        co_await repository.attachPdf(doc.type, doc.id, url);
        // doc was filled before the upload and lacks the URL. Going through the map gives the
        // receivers of saved() a document that includes it.
        QVariantMap stored = doc.toMap();
        stored.insert(QStringLiteral("pdfUrl"), url);
        saved = models::TradeDoc::fromMap(doc.id, stored, doc.type);
        // The number is stored data: it names the file only once made safe.
        path =
            co_await services::ecrireTemporaire(pdf, services::nomDeFichierSur(fileName, QStringLiteral("document.pdf")));
    } catch (...) {
        // The error is kept as text and shown further down, once the screen is known to exist
        // still.
        failure = errorText(std::current_exception());
    }
    endIfGone(self);
    if (!failure) {
        // The identifiers are used up, so a later save draws new ones.
        m_pending.reset();
        auto showing = services::montrerPdf(this, path);
        const Attempt<bool> shown = co_await attempt(this, std::move(showing));
        // saved() is emitted only after the PDF was shown. Otherwise the screen stays open with
        // the error.
        if (shown) {
            finish(*saved);
            co_return;
        }
        failure = errorText(shown.error());
    }
    // Reached only with failure set, either by the catch block or by the attempt to show the PDF.
    // Unlocking the form lets the user try again.
    SnackBar::failure(this, QStringLiteral("Enregistrement impossible : ") + *failure);
    setSaving(false);
}

// Going back comes last because it may destroy the screen: the form is unlocked and the receivers
// have the document by then.
void TradeDocEditorScreen::finish(const models::TradeDoc& doc)
{
    setSaving(false);
    emit saved(doc);
    if (m_deps.onBack)
        m_deps.onBack();
}

// Builds the screen in one of two ways: from the packed opening that ouvrir() sends, or from plain
// page parameters when there is none. In both cases the back button and back action come from the
// page arguments.
QWidget* createTradeDocEditorScreen(const ScreenArgs& args, QWidget* parent)
{
    const auto opening = args.params.value(QStringLiteral("opening")).value<std::shared_ptr<TradeEditorOpening>>();
    if (opening) {
        TradeDeps deps = opening->deps;
        deps.showBack = args.showBack;
        deps.onBack = args.onBack;
        auto* screen = new TradeDocEditorScreen(deps, opening->inputs, parent);
        // With the screen as context, the connection ends when the screen does.
        QObject::connect(screen, &TradeDocEditorScreen::saved, screen, opening->onSaved);
        return screen;
    }
    TradeDeps deps;
    deps.user = args.context.auth ? args.context.auth->user() : std::nullopt;
    deps.tenant = args.context.tenant;
    deps.showBack = args.showBack;
    deps.onBack = args.onBack;
    TradeDocEditorScreen::Inputs inputs;
    // "type" takes precedence and "kind" is the fallback. A value that names no document type
    // gives a proforma.
    const QString kind = args.params.value(QStringLiteral("type"), args.params.value(QStringLiteral("kind"))).toString();
    inputs.type = models::tradeTypeFromParam(kind).value_or(TradeDocType::proforma);
    inputs.conversationId = args.params.value(QStringLiteral("conversationId")).toString();
    inputs.partyName = args.params.value(QStringLiteral("partyName")).toString();
    inputs.partyPhone = args.params.value(QStringLiteral("phone")).toString();
    inputs.partyEmail = args.params.value(QStringLiteral("email")).toString();
    // An explicit "sendAfterSave" decides. Without it, a proforma opened with no "contactName" is
    // sent after saving, while an order, or a proforma that has a "contactName", is not.
    const bool sendAfterSave =
        args.params
            .value(QStringLiteral("sendAfterSave"),
                   inputs.type == TradeDocType::proforma && !args.params.contains(QStringLiteral("contactName")))
            .toBool();
    auto* screen = new TradeDocEditorScreen(deps, inputs, parent);
    if (sendAfterSave) {
        // The sheet opens over the parent and not over the screen, because finish() goes back
        // right after emitting saved(). The parent may be gone too, so it is held in a QPointer
        // and tested.
        QPointer<QWidget> over(parent);
        const QString agent = deps.user ? deps.user->displayName : QString();
        const QString tenantId = deps.tenantId();
        QObject::connect(screen, &TradeDocEditorScreen::saved, screen, [over, agent, tenantId](const models::TradeDoc& doc) {
            if (over)
                SendTradeDocSheet::show(over, doc, agent, tenantId);
        });
    }
    return screen;
}

} // namespace zerya::ui
