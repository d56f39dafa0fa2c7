/*
 * Finds the customers who bought one catalogue article in a chosen period and writes to those
 * ticked, by e-mail or WhatsApp. Choosing a product sets the target, search() fills the buyer list
 * and ticks all of it, and the send methods work on a copy of the ticked buyers taken at the
 * click. The requests are coroutines sharing m_busy: it is raised before the request and lowered
 * after it, and a call made meanwhile returns at once. refresh() brings the fixed widgets in line
 * with the state, while refreshResults() rebuilds the buyer rows, so a new buyer list needs both.
 */
#include "campaigns/ui/product_campaign_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "campaigns/ui/studio_parts.h"
#include "common/models/whatsapp_template.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

constexpr char kPcLogTag[] = "[CAMPAGNE]";

// An empty style leaves the label's style sheet untouched, for callers that give the label a text
// role afterwards.
QLabel* pcText(const QString& text, QWidget* parent, const QString& style = {})
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

QLabel* pcHint(const QString& text, QWidget* parent)
{
    QLabel* label = pcText(text, parent);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    return label;
}

// Both values must match within the same component. They are compared in upper case, so "header"
// counts like "HEADER", and a missing key reads as an empty string, which matches neither.
bool pcHasDocumentHeader(const models::WhatsAppTemplate& modele)
{
    return std::any_of(modele.components().begin(), modele.components().end(), [](const QVariantMap& c) {
        return c.value(QStringLiteral("type")).toString().toUpper() == u"HEADER"
            && c.value(QStringLiteral("format")).toString().toUpper() == u"DOCUMENT";
    });
}

} // namespace

// Keeps the catalogue's order and stops at kMaxOptions, so a blank query offers the first items
// rather than none. The query is lowered before the substring test, which therefore finds only
// what searchIndex() holds in lower case.
QList<models::CatalogItem> ProductCampaignScreen::productOptions(const QList<models::CatalogItem>& catalogue,
                                                                 const QString& query)
{
    const QString wanted = query.trimmed().toLower();
    QList<models::CatalogItem> out;
    for (const models::CatalogItem& item : catalogue) {
        if (out.size() >= kMaxOptions)
            break;
        if (wanted.isEmpty() || item.searchIndex().contains(wanted))
            out << item;
    }
    return out;
}

// The days are used only outside since mode: 1 gives "il y a 1 jour", 7 gives "il y a 7 jours",
// and 0 stays singular. The product is inserted last, so a sequence such as "%2" inside its name
// is not taken for a placeholder.
QString ProductCampaignScreen::defaultMessage(bool sinceMode, int days, const QString& product)
{
    if (sinceMode)
        return QStringLiteral("Bonjour, merci pour votre achat de %1. Comment se passe son utilisation ? Nous restons "
                              "à votre écoute.")
            .arg(product);
    return QStringLiteral("Bonjour, il y a %1 jour%2 vous avez acheté %3. Comment se passe son utilisation ? Nous "
                          "restons à votre écoute.")
        .arg(days)
        .arg(days >= 2 ? QStringLiteral("s") : QString())
        .arg(product);
}

QString ProductCampaignScreen::buyerLine(const models::ProductBuyer& buyer)
{
    return QStringList{buyer.phone, buyer.email.isEmpty() ? QStringLiteral("sans e-mail") : buyer.email,
                       buyer.qteText() + QStringLiteral(" acheté(s)")}
        .join(QStringLiteral(" · "));
}

// Tells the user what their message will do in this template: nothing with 0 variables, fill {{1}}
// with 1, and with 3 the line reads "3 variables — non pris en charge ici". pickTemplate()
// disables the rows of that last kind.
QString ProductCampaignScreen::templateLine(const models::WhatsAppTemplate& modele)
{
    const int n = modele.variableCount();
    const QString variables = n == 0 ? QStringLiteral("sans variable — part tel quel")
                              : n == 1 ? QStringLiteral("votre message remplit {{1}}")
                                       : QStringLiteral("%1 variables — non pris en charge ici").arg(n);
    QString line = modele.language() + QStringLiteral(" · ") + variables;
    if (pcHasDocumentHeader(modele))
        line += QStringLiteral(" · en-tête document");
    return line;
}

// m_repo is initialised from m_deps, so m_deps has to be declared before it in the class. build()
// must run before refresh(), which dereferences the widgets. The catalogue load is started without
// being awaited, so the screen can be used while it runs.
ProductCampaignScreen::ProductCampaignScreen(Deps deps, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_repo(m_deps.repository ? *m_deps.repository : data::ProductCampaignRepository())
{
    build();
    refresh();
    chargerCatalogue();
}

ProductCampaignScreen::~ProductCampaignScreen() = default;

QCoro::Task<void> ProductCampaignScreen::chargerCatalogue()
{
    // The request can outlast the screen. A QPointer turns null when the widget is destroyed, so
    // after an await the members are touched only below endIfGone(self); the other requests here
    // follow the same order.
    QPointer<ProductCampaignScreen> self(this);
    const data::CatalogRepository catalogue =
        m_deps.catalogue ? *m_deps.catalogue : data::CatalogRepository(m_deps.tenantId);
    QList<models::CatalogItem> items;
    try {
        items = co_await catalogue.fetchActive();
    } catch (...) {
        // The product search then stays empty, without a word.
    }
    endIfGone(self);
    m_catalogue = std::move(items);
    // Set after a failed load as well: it says that the attempt is over, not that there are items.
    m_catalogueLoaded = true;
    // The user may have typed while the catalogue was loading, so the options are computed from
    // the field's present text.
    refreshOptions(m_productField->text());
    emit settled();
}

void ProductCampaignScreen::build()
{
    const StudioPage frame = studioPage(this, QStringLiteral("Campagne par produit acheté"), m_deps.showBack,
                                        m_deps.onBack, theme::space::s);
    QWidget* page = frame.page;
    QVBoxLayout* column = frame.column;

    column->addWidget(pcText(QStringLiteral("Produit ou service"), page, QStringLiteral("font-weight: 600;")));
    m_productField = new QLineEdit(page);
    m_productField->setObjectName(QStringLiteral("productField"));
    m_productField->setPlaceholderText(QStringLiteral("Rechercher au catalogue…"));
    studioIcon(m_productField->addAction(QIcon(), QLineEdit::LeadingPosition), u"search", 18, &theme::ThemeData::hint);
    m_optionNames = new QStringListModel(this);
    m_completer = new QCompleter(m_optionNames, this);
    // The options are chosen here; the completer only shows them.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_productField->setCompleter(m_completer);
    // textEdited fires for the user's typing but not for setText(), so choisirProduit() can write
    // the name into the field without reopening the popup. The options are refreshed first, so
    // that complete() shows the new list.
    connect(m_productField, &QLineEdit::textEdited, this, [this](const QString& typed) {
        refreshOptions(typed);
        m_completer->complete();
    });
    // The popup is unfiltered, so its row number is also the position in m_options. Going by row
    // rather than by name keeps two articles with the same name apart.
    connect(m_completer, qOverload<const QModelIndex&>(&QCompleter::activated), this, [this](const QModelIndex& index) {
        const int row = index.row();
        if (row >= 0 && row < m_options.size())
            choisirProduit(m_options.at(row));
    });
    column->addWidget(m_productField);
    m_target = pcHint(QString(), page);
    m_target->setObjectName(QStringLiteral("targetLine"));
    column->addWidget(m_target);

    column->addWidget(pcText(QStringLiteral("Il y a (jours)"), page, QStringLiteral("font-weight: 600;")));
    m_days = new QLineEdit(QStringLiteral("7"), page);
    m_days->setObjectName(QStringLiteral("daysField"));
    // Only a hint to on-screen keyboards: other text can still be entered, which is why search()
    // checks the number itself.
    m_days->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(m_days);

    auto* since = new QWidget(page);
    auto* sinceRow = new QHBoxLayout(since);
    sinceRow->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    auto* sinceTexts = new QVBoxLayout;
    sinceTexts->addWidget(pcText(QStringLiteral("Depuis N jours"), since));
    m_sinceSubtitle = pcHint(QString(), since);
    m_sinceSubtitle->setObjectName(QStringLiteral("sinceSubtitle"));
    sinceTexts->addWidget(m_sinceSubtitle);
    sinceRow->addLayout(sinceTexts, 1);
    m_sinceSwitch = new ToggleSwitch(since);
    m_sinceSwitch->setObjectName(QStringLiteral("sinceSwitch"));
    connect(m_sinceSwitch, &QCheckBox::toggled, this, [this](bool on) { setSinceMode(on); });
    sinceRow->addWidget(m_sinceSwitch);
    column->addWidget(since);

    m_searchButton = new QPushButton(icons::icon(u"search", theme::onBrandRed(), 18),
                                     QStringLiteral("Chercher les clients"), page);
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    theme::ZeryaTheme::makeFilled(m_searchButton);
    connect(m_searchButton, &QPushButton::clicked, this, [this] { search(); });
    column->addWidget(m_searchButton);

    m_results = new QWidget(page);
    m_results->setObjectName(QStringLiteral("results"));
    auto* results = new QVBoxLayout(m_results);
    results->setContentsMargins(0, theme::space::m, 0, 0);
    results->setSpacing(theme::space::s);
    auto* countRow = new QHBoxLayout;
    m_countLine = pcText(QString(), m_results, QStringLiteral("font-weight: 700;"));
    m_countLine->setObjectName(QStringLiteral("countLine"));
    countRow->addWidget(m_countLine, 1);
    m_toggleAll = new QPushButton(m_results);
    m_toggleAll->setObjectName(QStringLiteral("toggleAll"));
    theme::ZeryaTheme::makeTextButton(m_toggleAll);
    // Comparing sizes is enough to tell that everybody is ticked as long as each buyer has its own
    // conversationId and m_selection holds only ids from m_buyers. The rows are then rebuilt so
    // that their boxes show the new selection.
    connect(m_toggleAll, &QPushButton::clicked, this, [this] {
        if (m_selection.size() == m_buyers.size())
            m_selection.clear();
        else
            for (const models::ProductBuyer& buyer : std::as_const(m_buyers))
                m_selection.insert(buyer.conversationId);
        refreshResults();
        refresh();
    });
    countRow->addWidget(m_toggleAll);
    results->addLayout(countRow);
    m_truncatedLine = pcText(QStringLiteral("Recherche bornée : resserrez la période pour tout couvrir."), m_results,
                             QStringLiteral("color: %1;").arg(theme::css(theme::warningOrange())));
    m_truncatedLine->setObjectName(QStringLiteral("truncatedLine"));
    results->addWidget(m_truncatedLine);
    m_noBuyer = pcText(QStringLiteral("Personne n'a acheté ce produit sur cette période."), m_results);
    theme::ZeryaTheme::setTextRole(m_noBuyer, theme::TextRole::muted);
    m_noBuyer->setObjectName(QStringLiteral("noBuyer"));
    results->addWidget(m_noBuyer);
    m_buyerRows = new QWidget(m_results);
    m_buyerLayout = new QVBoxLayout(m_buyerRows);
    m_buyerLayout->setContentsMargins(0, 0, 0, 0);
    results->addWidget(m_buyerRows);

    results->addWidget(pcText(QStringLiteral("Sujet (e-mail)"), m_results, QStringLiteral("font-weight: 600;")));
    m_subject = new QLineEdit(m_results);
    m_subject->setObjectName(QStringLiteral("subjectField"));
    results->addWidget(m_subject);
    results->addWidget(pcText(QStringLiteral("Message"), m_results, QStringLiteral("font-weight: 600;")));
    m_message = new QPlainTextEdit(m_results);
    m_message->setObjectName(QStringLiteral("messageField"));
    // Four text lines plus 16 px: with a line spacing of 17 px that makes 84 px. Longer messages
    // scroll inside the field.
    m_message->setFixedHeight(m_message->fontMetrics().lineSpacing() * 4 + 16);
    results->addWidget(m_message);
    results->addWidget(
        pcHint(QStringLiteral("Sert d'e-mail, de message libre, ou de variable {{1}} du modèle choisi."), m_results));

    // One way of sending: name becomes the button's object name and action runs on click.
    // connect() keeps its own copy of action, so the table can disappear when build() returns.
    // name and icon are read as Latin-1, so they must stay plain ASCII.
    struct SendRow {
        const char* name;
        const char* icon;
        QString title;
        QString subtitle;
        std::function<void()> action;
    };
    const SendRow rows[] = {
        {"sendFreeWhatsapp", "chat", QStringLiteral("WhatsApp — message libre"),
         QStringLiteral("Pour les clients qui ont écrit il y a moins de 24 h. Au-delà, Meta refuse — l'échec se voit "
                        "dans la conversation."),
         [this] { sendWhatsapp(false); }},
        {"sendTemplateWhatsapp", "verified", QStringLiteral("WhatsApp — via un modèle approuvé"),
         QStringLiteral("La voie sûre pour des acheteurs d'il y a plusieurs jours : hors fenêtre, seul un modèle "
                        "passe."),
         [this] { sendWhatsapp(true); }},
        {"sendEmail", "email", QStringLiteral("Envoyer par e-mail"),
         QStringLiteral("Aux clients dont la fiche porte une adresse — les autres sont comptés à part."),
         [this] { sendEmail(); }},
    };
    for (const SendRow& row : rows) {
        auto* button = new QPushButton(row.title, m_results);
        studioIcon(button, QString::fromLatin1(row.icon), 20, &theme::ThemeData::primary);
        button->setObjectName(QString::fromLatin1(row.name));
        button->setStyleSheet(QStringLiteral("text-align: left; padding-left: %1px;").arg(theme::space::s));
        theme::ZeryaTheme::makeTextButton(button);
        connect(button, &QPushButton::clicked, this, row.action);
        // Kept so that refresh() can switch the send buttons on and off together.
        m_sendButtons << button;
        results->addWidget(button);
        QLabel* subtitle = pcHint(row.subtitle, m_results);
        // Under the button's text: past its padding, its icon and the gap after it.
        subtitle->setContentsMargins(2 * theme::space::s + 20, 0, 0, theme::space::xs);
        results->addWidget(subtitle);
    }
    m_busyRing = new ProgressRing(20, 2, m_results);
    m_busyRing->setObjectName(QStringLiteral("busyRing"));
    results->addWidget(m_busyRing, 0, Qt::AlignHCenter);
    column->addWidget(m_results);
    column->addStretch(1);
}

// Safe to call after any change of state, since it only updates existing widgets. It leaves the
// buyer rows alone: a row's box calls it while its own signal is being handled, and rebuilding
// there would remove that very box.
void ProductCampaignScreen::refresh()
{
    m_target->setText(m_product ? QStringLiteral("Ciblé : ") + m_product->name : QString());
    m_target->setVisible(m_product.has_value());
    m_sinceSubtitle->setText(m_sinceMode ? QStringLiteral("Tous les achats des N derniers jours.")
                                         : QStringLiteral("Ce jour-là précisément (relance J+N)."));
    m_searchButton->setEnabled(!m_busy);
    m_results->setVisible(m_searched);
    // With no buyers, 0 equals 0 and the label reads "Tout décocher", but the button is then
    // disabled.
    const bool allSelected = m_selection.size() == m_buyers.size();
    m_countLine->setText(QStringLiteral("%1 client(s) trouvé(s) · %2 sélectionné(s)")
                             .arg(m_buyers.size())
                             .arg(m_selection.size()));
    m_toggleAll->setText(allSelected ? QStringLiteral("Tout décocher") : QStringLiteral("Tout cocher"));
    m_toggleAll->setEnabled(!m_buyers.isEmpty());
    m_truncatedLine->setVisible(m_truncated);
    m_noBuyer->setVisible(m_buyers.isEmpty());
    m_subject->setEnabled(!m_busy);
    m_message->setEnabled(!m_busy);
    // Sending needs at least one ticked buyer. A blank message does not disable the buttons; the
    // send methods refuse it with a snack bar.
    for (QPushButton* button : std::as_const(m_sendButtons))
        button->setEnabled(!m_busy && !m_selection.isEmpty());
    m_busyRing->setVisible(m_busy);
}

// Rebuilds the rows from m_buyers and m_selection, so both must be up to date before the call.
void ProductCampaignScreen::refreshResults()
{
    clearLayout(m_buyerLayout);
    // Emptied along with the layout, so that the list does not keep pointers to boxes of the
    // previous rows.
    m_buyerBoxes.clear();
    for (const models::ProductBuyer& buyer : std::as_const(m_buyers)) {
        auto* row = new QWidget(m_buyerRows);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, theme::space::xxs, 0, theme::space::xxs);
        auto* box = new QCheckBox(row);
        box->setObjectName(QStringLiteral("buyer_") + buyer.conversationId);
        // Set before the signal is connected, so building a ticked row does not run the handler
        // below.
        box->setChecked(m_selection.contains(buyer.conversationId));
        // The handler outlives this loop, so it captures a copy of the id instead of the reference
        // to the buyer.
        const QString id = buyer.conversationId;
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
            if (on)
                m_selection.insert(id);
            else
                m_selection.remove(id);
            refresh();
        });
        m_buyerBoxes << box;
        line->addWidget(box, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        auto* name = new QLabel(buyer.name, row);
        texts->addWidget(name);
        QLabel* detail = pcHint(buyerLine(buyer), row);
        detail->setObjectName(QStringLiteral("buyerLine"));
        texts->addWidget(detail);
        line->addLayout(texts, 1);
        m_buyerLayout->addWidget(row);
    }
}

// m_options and the names shown by the completer are replaced together and in the same order; the
// popup's row number is looked up in m_options, so neither may change alone.
void ProductCampaignScreen::refreshOptions(const QString& typed)
{
    m_options = productOptions(m_catalogue, typed);
    QStringList names;
    for (const models::CatalogItem& item : std::as_const(m_options))
        names << item.name;
    m_optionNames->setStringList(names);
}

// Fixes the target of the next search. Typing in the field afterwards changes the options but not
// m_product; the "Ciblé" line shows which article counts.
void ProductCampaignScreen::choisirProduit(const models::CatalogItem& item)
{
    m_product = item;
    m_productField->setText(item.name);
    refresh();
}

// Serves both the switch and callers in code. When called from code, setChecked() emits toggled
// and enters this method once more; by then the switch agrees with the value, so it goes no
// deeper.
void ProductCampaignScreen::setSinceMode(bool on)
{
    m_sinceMode = on;
    if (m_sinceSwitch->isChecked() != on)
        m_sinceSwitch->setChecked(on);
    refresh();
}

void ProductCampaignScreen::snack(const QString& message, bool ok)
{
    if (ok)
        SnackBar::success(this, message);
    else
        SnackBar::failure(this, message);
}

// Walks m_buyers rather than the selection set, so the recipients come out in the order shown on
// screen, as copies that later ticking does not alter.
QList<models::ProductBuyer> ProductCampaignScreen::targets() const
{
    QList<models::ProductBuyer> out;
    for (const models::ProductBuyer& buyer : m_buyers)
        if (m_selection.contains(buyer.conversationId))
            out << buyer;
    return out;
}

QCoro::Task<void> ProductCampaignScreen::search()
{
    if (m_busy)
        co_return;
    bool ok = false;
    int days = m_days->text().trimmed().toInt(&ok);
    // A failed toInt() returns 0, which would pass as a valid number of days. With -1, an empty
    // field, "abc" or a number too large for an int is refused below just like "-3", while a typed
    // "0" is accepted.
    if (!ok)
        days = -1;
    if (!m_product) {
        snack(QStringLiteral("Choisissez le produit ou le service."), false);
        co_return;
    }
    if (days < 0) {
        snack(QStringLiteral("Nombre de jours invalide."), false);
        co_return;
    }
    // Raised before the first await, so a second click finds it set and returns at the top.
    m_busy = true;
    refresh();

    QPointer<ProductCampaignScreen> self(this);
    // The request and the default texts further down use these copies: the user can pick another
    // product or flip the switch during the wait, and the message must describe the search that
    // was made.
    const data::ProductCampaignRepository repository = m_repo;
    const models::CatalogItem product = *m_product;
    const bool sinceMode = m_sinceMode;
    std::optional<models::ProductBuyersResult> result;
    std::optional<QString> failure;
    try {
        result = co_await repository.buyers(days, product.id, sinceMode, m_deps.tenantId);
    } catch (const data::ProductCampaignException& e) {
        // The text is only kept here and shown once the screen is known to exist, since snack()
        // uses this. Other exceptions go to the log alone; the screen becomes idle again with its
        // earlier results.
        failure = e.message();
    } catch (...) {
        zlog(kPcLogTag, QStringLiteral("recherche des acheteurs : ") + errorText(std::current_exception()));
    }
    endIfGone(self);
    m_busy = false;
    if (result) {
        m_buyers = result->buyers;
        m_truncated = result->truncated;
        m_searched = true;
        // Each successful search starts with everybody ticked; ticks from the previous list are
        // dropped, so no id of a buyer who is no longer listed remains in the set.
        m_selection.clear();
        for (const models::ProductBuyer& buyer : std::as_const(m_buyers))
            m_selection.insert(buyer.conversationId);
        // Only blank fields are filled. A subject or message already there, whether typed or left
        // by an earlier search, stays as it is.
        if (m_subject->text().trimmed().isEmpty())
            m_subject->setText(QStringLiteral("Votre ") + product.name);
        if (m_message->toPlainText().trimmed().isEmpty())
            m_message->setPlainText(defaultMessage(sinceMode, days, product.name));
        // Has to follow the new selection, because the rows read it to set their boxes.
        refreshResults();
    }
    else if (failure)
        snack(*failure, false);
    refresh();
    emit settled();
}

// Recipients and message are required, whereas the subject is passed on trimmed even when blank.
// The repository receives conversation ids, not addresses, and its outcome counts buyers without
// an address together with failed sends.
QCoro::Task<void> ProductCampaignScreen::sendEmail()
{
    if (m_busy)
        co_return;
    const QList<models::ProductBuyer> chosen = targets();
    const QString message = m_message->toPlainText().trimmed();
    if (chosen.isEmpty() || message.isEmpty()) {
        snack(QStringLiteral("Sélection et message requis."), false);
        co_return;
    }
    QStringList ids;
    for (const models::ProductBuyer& buyer : chosen)
        ids << buyer.conversationId;
    // The buyer boxes stay active during the request; ticking them now no longer affects this
    // send, whose ids are already collected.
    m_busy = true;
    refresh();

    QPointer<ProductCampaignScreen> self(this);
    const data::ProductCampaignRepository repository = m_repo;
    std::optional<data::ProductEmailOutcome> outcome;
    std::optional<QString> failure;
    try {
        outcome = co_await repository.sendEmail(ids, m_subject->text().trimmed(), m_deps.tenantId, message);
    } catch (const data::ProductCampaignException& e) {
        failure = e.message();
    } catch (...) {
        zlog(kPcLogTag, QStringLiteral("envoi des e-mails : ") + errorText(std::current_exception()));
    }
    endIfGone(self);
    m_busy = false;
    if (outcome)
        snack(QStringLiteral("E-mails : %1 envoyé(s), %2 sans adresse ou en échec.")
                  .arg(outcome->sent)
                  .arg(outcome->skipped));
    else if (failure)
        snack(*failure, false);
    refresh();
    emit settled();
}

// Queues the message for the ticked buyers, as free text or through an approved template.
// Recipients and message are read before the picker opens, so what goes out is what stood on the
// screen at the click.
QCoro::Task<void> ProductCampaignScreen::sendWhatsapp(bool viaTemplate)
{
    if (m_busy)
        co_return;
    const QList<models::ProductBuyer> chosen = targets();
    const QString message = m_message->toPlainText().trimmed();
    if (chosen.isEmpty() || message.isEmpty()) {
        snack(QStringLiteral("Sélection et message requis."), false);
        co_return;
    }
    const QString agentName = m_deps.agentName.value_or(QStringLiteral("Campagne"));
    QPointer<ProductCampaignScreen> self(this);
    std::optional<models::WhatsAppTemplate> modele;
    if (viaTemplate) {
        modele = co_await pickTemplate();
        endIfGone(self);
        // m_busy is not raised while the picker is open, so another search or send may have
        // started in the meantime; it is checked again before this one claims it. No template
        // means that the user closed the picker or that pickTemplate() has already shown the
        // reason.
        if (!modele || m_busy)
            co_return;
    }
    QStringList ids;
    for (const models::ProductBuyer& buyer : chosen)
        ids << buyer.conversationId;
    m_busy = true;
    refresh();

    const data::ProductCampaignRepository repository = m_repo;
    std::optional<QString> failure;
    try {
        // modele is empty for a free message, and that is what tells the two ways of sending apart
        // here.
        co_await repository.queueWhatsapp(m_deps.tenantId, ids, message, agentName, modele);
    } catch (...) {
        // Unlike the search and the e-mails, any failure is shown to the user, not only those that
        // carry a campaign message.
        failure = QStringLiteral("Échec : ") + errorText(std::current_exception());
    }
    endIfGone(self);
    m_busy = false;
    if (failure)
        snack(*failure, false);
    else
        snack(QStringLiteral("WhatsApp : %1 message(s) mis en file. Chaque conversation montre son statut d'envoi.")
                  .arg(ids.size()));
    refresh();
    emit settled();
}

// Returns the chosen template, or nothing when the list could not be read, holds no approved
// template, or the sheet was closed without a choice. The first two show a snack bar themselves,
// so the caller can stay silent.
QCoro::Task<std::optional<models::WhatsAppTemplate>> ProductCampaignScreen::pickTemplate()
{
    QPointer<ProductCampaignScreen> self(this);
    const data::TemplateRepository repository = m_deps.templates ? *m_deps.templates : data::TemplateRepository();
    QList<models::WhatsAppTemplate> approved;
    std::optional<QString> failure;
    try {
        for (const models::WhatsAppTemplate& modele : co_await repository.list())
            if (modele.isApproved())
                approved << modele;
    } catch (...) {
        failure = QStringLiteral("Liste des modèles indisponible : ") + failureText(std::current_exception());
    }
    endIfGone(self);
    if (failure) {
        snack(*failure, false);
        co_return std::nullopt;
    }
    if (approved.isEmpty()) {
        snack(QStringLiteral("Aucun modèle approuvé sur votre compte WhatsApp."), false);
        co_return std::nullopt;
    }
    // Sorted before the builder copies the list: the sheet returns only a row number, which is
    // looked up in approved afterwards, so both lists must have the same order.
    std::sort(approved.begin(), approved.end(),
              [](const models::WhatsAppTemplate& a, const models::WhatsAppTemplate& b) { return a.name() < b.name(); });

    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    // Holds its own copy of the templates, so the rows do not depend on this coroutine's locals.
    SheetBuilder builder = [approved](ZeryaSheet& sheet) -> QWidget* {
        auto* body = new QWidget;
        body->setObjectName(QStringLiteral("templateChoice"));
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, theme::space::m);
        column->addWidget(new SheetHeader(QStringLiteral("Choisir le modèle approuvé"), {}, {},
                                          SheetHeader::standardInsets(), body));
        for (int i = 0; i < approved.size(); ++i) {
            const models::WhatsAppTemplate& modele = approved.at(i);
            // The screen has one message to offer, hence one variable at most. With 1 the row gets
            // the green check, with 0 the notes icon and both can be chosen; with 3 the row stays
            // visible but disabled, and its line gives the reason.
            const bool fits = modele.variableCount() <= 1;
            auto* row = new QPushButton(modele.name() + QLatin1Char('\n') + templateLine(modele), body);
            if (modele.variableCount() == 1)
                row->setIcon(icons::icon(u"check_circle", theme::successGreen(), 22));
            else
                studioIcon(row, u"notes", 22, &theme::ThemeData::hint);
            row->setObjectName(QStringLiteral("template_") + modele.name());
            row->setStyleSheet(
                QStringLiteral("text-align: left; padding: %1px %2px;").arg(theme::space::s).arg(theme::space::l));
            theme::ZeryaTheme::makeTextButton(row);
            row->setEnabled(fits);
            QObject::connect(row, &QPushButton::clicked, body, [&sheet, i] { sheet.pop(i); });
            column->addWidget(row);
        }
        return body;
    };
    const QVariant chosen = co_await showZeryaSheet(this, std::move(builder), std::move(options));
    // Has to come before toInt(): an invalid QVariant converts to 0, and closing the sheet would
    // then choose the first template.
    if (!chosen.isValid())
        co_return std::nullopt;
    const int index = chosen.toInt();
    if (index < 0 || index >= approved.size())
        co_return std::nullopt;
    // Since the sheet closed, only locals have been read, so the screen need not exist here; the
    // caller checks that before going on.
    co_return approved.at(index);
}

} // namespace zerya::ui
