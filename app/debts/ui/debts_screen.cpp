#include "debts/ui/debts_screen.h"

#include "base/background.h"
#include "base/completion.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "debts/data/debt_repository.h"
#include "debts/ui/debt_widgets.h"
#include "debts/ui/debtor_screen.h"
#include "debts/ui/import_debt_sheet.h"
#include "session/section_registry.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/elided_label.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace zerya::ui {

namespace {

// The columns of a wide list; the client takes what is left.
constexpr int kDebtsCityWidth = 110;
constexpr int kDebtsInvoicesWidth = 80;
constexpr int kDebtsAgeWidth = 90;
constexpr int kDebtsAmountWidth = 140;
constexpr int kDebtsChevronWidth = 12;

// Grey text of `px` pixels, following the look.
void debtsGrey(QWidget* widget, int px)
{
    theme::ZeryaTheme::styleWith(widget, [px](const theme::ThemeData& t) {
        return QStringLiteral("color: %1; font-size: %2px;").arg(theme::css(t.hint)).arg(px);
    });
}

// The row of a wide list: client, branch, invoices, age and what is left,
// each at the same place on every row and under the header's titles. The
// client's cell is laid first, taking what the others leave.
QHBoxLayout* debtsColumns(QWidget* row)
{
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    h->setSpacing(theme::space::s);
    return h;
}

void debtsColumnCells(QHBoxLayout* h, QWidget* city, QWidget* invoices, QWidget* age, QWidget* amount,
                      QWidget* chevron)
{
    for (const auto& [cell, width] : {std::pair{city, kDebtsCityWidth}, std::pair{invoices, kDebtsInvoicesWidth},
                                      std::pair{age, kDebtsAgeWidth}, std::pair{amount, kDebtsAmountWidth},
                                      std::pair{chevron, kDebtsChevronWidth}}) {
        cell->setFixedWidth(width);
        h->addWidget(cell);
    }
}

QWidget* debtsHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("debtsHeader"));
    const auto title = [header](const QString& text, const QString& name, bool right = false) {
        auto* label = new QLabel(text, header);
        label->setObjectName(name);
        theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
        if (right)
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    QHBoxLayout* h = debtsColumns(header);
    h->addWidget(title(QStringLiteral("Client"), QStringLiteral("debtsColumnClient")), 1);
    debtsColumnCells(h, title(QStringLiteral("Succursale"), QStringLiteral("debtsColumnCity")),
                     title(QStringLiteral("Factures"), QStringLiteral("debtsColumnInvoices")),
                     title(QStringLiteral("Plus ancienne"), QStringLiteral("debtsColumnAge")),
                     title(QStringLiteral("Reste"), QStringLiteral("debtsColumnAmount"), true), new QWidget(header));
    return header;
}

// The card of a debtor, empty: debtsFillCard gives it a debtor, again
// when the list is drawn anew. Its parts that a debtor may lack are hidden.
DebtsScreen::Carte debtsNewCard(bool columns, QWidget* parent)
{
    DebtsScreen::Carte c;
    auto* card = new QPushButton(parent);
    c.card = card;
    card->setObjectName(QStringLiteral("debtorCard"));
    card->setFlat(true);
    auto* name = new ElidedLabel(QString(), card);
    c.name = name;
    name->setObjectName(QStringLiteral("debtorName"));
    name->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto* amount = new QLabel(card);
    c.amount = amount;
    amount->setObjectName(QStringLiteral("debtorAmount"));
    auto* subtitle = new ElidedLabel(QString(), card);
    c.subtitle = subtitle;
    subtitle->setObjectName(QStringLiteral("debtorSubtitle"));
    debtsGrey(subtitle, theme::text::caption);
    if (columns) {
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The name over the subtitle, in a layout of the row rather than a
        // widget of its own: a card is made of as few widgets as it shows.
        QHBoxLayout* h = debtsColumns(card);
        auto* stack = new QVBoxLayout;
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(theme::space::xxs);
        stack->addWidget(name);
        stack->addWidget(subtitle);
        h->addLayout(stack, 1);
        auto* city = new ElidedLabel(QString(), card);
        c.city = city;
        city->setObjectName(QStringLiteral("debtorCity"));
        c.invoices = new QLabel(card);
        c.invoices->setObjectName(QStringLiteral("debtorInvoices"));
        c.age = new QLabel(card);
        c.age->setObjectName(QStringLiteral("debtorAge"));
        debtsColumnCells(h, city, c.invoices, c.age, amount, new QLabel(QStringLiteral("›"), card));
    } else {
        auto* layout = new QVBoxLayout(card);
        auto* top = new QHBoxLayout;
        top->addWidget(name, 1);
        top->addWidget(amount);
        top->addWidget(new QLabel(QStringLiteral("›"), card));
        layout->addLayout(top);
        layout->addWidget(subtitle);
        auto* line = new ElidedLabel(QString(), card);
        c.details = line;
        line->setObjectName(QStringLiteral("debtorDetails"));
        layout->addWidget(line);
    }
    return c;
}

// A card filled again changes only what differs: a label given its own
// text again neither lays out nor paints.
void debtsFillCard(DebtsScreen::Carte& c, const models::Debtor& debtor)
{
    QPushButton* card = c.card;
    card->setProperty("conversationId", debtor.conversationId);
    const int days = debtor.joursPlusAncienne();
    const bool vieille = days > 60;
    // A card filled again changes its colours only when the age of the debt asks.
    const bool wasSet = c.vieille.has_value();
    const bool retone = !wasSet || *c.vieille != vieille;
    c.vieille = vieille;
    const QString red = theme::css(theme::brandRed());
    c.name->setText(debtor.nom());
    c.amount->setText(models::montantsTexte(debtor.reste));
    if (retone) {
        c.amount->setProperty("vieille", vieille);
        c.amount->setStyleSheet(vieille ? QStringLiteral("font-weight: 800; color: %1;").arg(red)
                                        : QStringLiteral("font-weight: 800;"));
    }
    const QString invoices = QString::number(debtor.factures.size()) + QStringLiteral(" facture(s)");
    // The details in the red of an old debt, else in grey.
    const auto tone = [retone, vieille, wasSet, &red](QLabel* label) {
        if (!retone)
            return;
        if (vieille) {
            if (wasSet)
                label->setProperty("textRole", QVariant());
            label->setStyleSheet(QStringLiteral("color: %1;").arg(red));
        } else {
            if (wasSet)
                label->setStyleSheet(QString());
            theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
        }
    };
    const auto show = [](QLabel* label, const QString& text) {
        label->setText(text);
        if (label->isHidden() != text.isEmpty())
            label->setHidden(text.isEmpty());
    };
    QLabel* toned = nullptr;
    if (c.age) {
        QStringList sub;
        if (!debtor.sousTitre().isEmpty())
            sub << debtor.sousTitre();
        if (!debtor.phone.isEmpty())
            sub << QStringLiteral("+") + debtor.phone;
        show(c.subtitle, sub.join(QStringLiteral(" · ")));
        c.city->setText(debtor.city);
        c.invoices->setText(invoices);
        // An invoice of today is the oldest of a new debtor: "—" would say he has none.
        c.age->setText(days >= 1                   ? QString::number(days) + QStringLiteral(" j")
                       : debtor.factures.isEmpty() ? QStringLiteral("—")
                                                   : QStringLiteral("aujourd'hui"));
        toned = c.age;
    } else {
        show(c.subtitle, debtor.sousTitre());
        QStringList details{invoices};
        if (!debtor.phone.isEmpty())
            details.append(QStringLiteral("+") + debtor.phone);
        if (!debtor.city.isEmpty())
            details.append(debtor.city);
        if (days >= 1)
            details.append(QStringLiteral("la plus ancienne : ") + QString::number(days) + QStringLiteral(" j"));
        c.details->setText(details.join(QStringLiteral(" · ")));
        toned = c.details;
    }
    tone(toned);
    // The height follows the parts shown and their look, not their texts.
    int heightFor = vieille ? 1 : 0;
    int bit = 2;
    for (const QLabel* part : {c.name, c.amount, c.subtitle, c.city, c.invoices, c.age, c.details}) {
        if (part && (part->isHidden() || part->text().isEmpty()))
            heightFor |= bit;
        bit <<= 1;
    }
    if (heightFor != c.heightFor) {
        c.heightFor = heightFor;
        card->setMinimumHeight(card->layout()->sizeHint().height());
    }
}

// Pushes the debtor page and waits for its verdict.
QCoro::Task<std::optional<bool>> debtsOpenDebtor(QWidget* from, DebtorScreen::Deps deps)
{
    auto shared = std::make_shared<DebtorScreen::Deps>(std::move(deps));
    ScreenArgs args;
    args.showBack = true;
    args.params.insert(QStringLiteral("deps"), QVariant::fromValue(shared));
    QWidget* const page = openPage(QStringLiteral("DebtorScreen"), args, from);
    if (!page)
        co_return std::nullopt;
    auto result = std::make_shared<std::optional<bool>>();
    if (auto* screen = qobject_cast<DebtorScreen*>(page))
        QObject::connect(screen, &DebtorScreen::termine, screen, [result](bool changed) { *result = changed; });
    auto closed = std::make_shared<Completion>();
    QObject::connect(page, &QObject::destroyed, [closed] { closed->finish(); });
    co_await Completion::wait(closed);
    co_return *result;
}

} // namespace

DebtsScreen::DebtsScreen(Deps deps, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("debtsScreen"));
    construire();
    redessiner();
    QTimer::singleShot(0, this, [this] { charger(); });
}

bool DebtsScreen::mayManage() const
{
    return m_deps.user && m_deps.user->mayManageDebts();
}

DebtsScreen::~DebtsScreen()
{
    // A year of clients takes as long to free as to read: off the UI thread.
    releaseInBackground(std::move(m_report), std::move(m_recherches));
}

QList<models::Debtor> DebtsScreen::filtres() const
{
    if (m_query.isEmpty())
        return m_report.clients;
    QList<models::Debtor> out;
    const QList<qsizetype> matches = correspondances();
    out.reserve(matches.size());
    for (const qsizetype i : matches)
        out.append(m_report.clients.at(i));
    return out;
}

QList<qsizetype> DebtsScreen::correspondances() const
{
    constexpr qsizetype kDebtsKeptSearches = 8;
    for (qsizetype k = m_recherches.size() - 1; k >= 0; --k) {
        if (m_recherches.at(k).query != m_query)
            continue;
        m_recherches.move(k, m_recherches.size() - 1);
        return m_recherches.constLast().matches;
    }
    const QList<models::Debtor>& clients = m_report.clients;
    // The texts come with the report; one made otherwise has its own read.
    const bool kept = m_report.hasSearchTexts();
    const auto holds = [&](qsizetype i) {
        return kept ? m_report.searchText(i).contains(m_query) : clients.at(i).searchIndex().contains(m_query);
    };
    // The narrowest kept search that the query holds keeps all it keeps.
    const Recherche* from = nullptr;
    for (const Recherche& r : m_recherches)
        if (m_query.contains(r.query) && (!from || r.matches.size() < from->matches.size()))
            from = &r;
    QList<qsizetype> matches;
    if (from) {
        for (const qsizetype i : from->matches)
            if (holds(i))
                matches.append(i);
    } else if (kept && !m_query.contains(QLatin1Char('\n'))) {
        // One run through the texts of all: a query holds no line break, so
        // each find lies within one client's text; the search goes on at the next.
        const QList<qsizetype>& starts = m_report.searchStarts;
        for (qsizetype at = m_report.searchCorpus.indexOf(m_query); at >= 0;) {
            const qsizetype i = std::upper_bound(starts.cbegin(), starts.cend(), at) - starts.cbegin() - 1;
            matches.append(i);
            at = m_report.searchCorpus.indexOf(m_query, starts.at(i + 1));
        }
    } else {
        for (qsizetype i = 0; i < clients.size(); ++i)
            if (holds(i))
                matches.append(i);
    }
    if (m_recherches.size() >= kDebtsKeptSearches)
        m_recherches.removeFirst();
    m_recherches.append({m_query, matches});
    return matches;
}

void DebtsScreen::construire()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(QStringLiteral("debtsRefresh"));
    m_refresh->setText(QStringLiteral("⟳"));
    m_refresh->setToolTip(QStringLiteral("Actualiser"));
    connect(m_refresh, &QToolButton::clicked, this, [this] { charger(); });
    m_takeOver = new QToolButton(this);
    m_takeOver->setObjectName(QStringLiteral("debtsTakeOver"));
    m_takeOver->setText(QStringLiteral("⟲"));
    m_takeOver->setToolTip(QStringLiteral("Reprendre une dette d'avant Zerya"));
    connect(m_takeOver, &QToolButton::clicked, this, [this] { reprendre(); });
    QList<QWidget*> actions;
    if (mayManage())
        actions.append(m_takeOver);
    else
        m_takeOver->hide();
    actions.append(m_refresh);
    m_bar = new ZeryaAppBar(QStringLiteral("Dettes clients"), actions, nullptr, m_deps.showBack, this);
    connect(m_bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
        else
            close();
    });
    layout->addWidget(m_bar);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("debtsSearch"));
    m_search->setPlaceholderText(QStringLiteral("Client, numéro, succursale, n° de facture…"));
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_query = text.trimmed().toLower();
        redessinerListe();
    });

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("debtsScroll"));
    m_scroll = scroll;
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { peutEtreLaSuite(); });
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { peutEtreLaSuite(); });
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* contentLayout = new QVBoxLayout(content);
    m_body = new QWidget(content);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(m_body);
    // The search field stays put while the list under it is redrawn, so
    // that typing keeps the focus.
    m_search->setParent(content);
    contentLayout->addWidget(m_search);
    m_list = new QWidget(content);
    m_list->setObjectName(QStringLiteral("debtsList"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    // The cards in a box of their own: a page of them is shown at once,
    // the list laid out once rather than once a card.
    m_cardsBox = new QWidget(m_list);
    m_cardsBox->setObjectName(QStringLiteral("debtsCards"));
    m_cardsLayout = new QVBoxLayout(m_cardsBox);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(m_listLayout->spacing());
    m_listLayout->addWidget(m_cardsBox);
    m_cardsBox->hide();
    // Under the cards; none without them.
    m_closing = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_listLayout->addItem(m_closing);
    contentLayout->addWidget(m_list);
    m_list->installEventFilter(this);
    contentLayout->addStretch();
    scroll->setWidget(readableColumn(content, scroll));
    layout->addWidget(scroll, 1);

    m_remindAll = new QPushButton(this);
    m_remindAll->setObjectName(QStringLiteral("debtsRemindAll"));
    theme::ZeryaTheme::makeFilled(m_remindAll);
    connect(m_remindAll, &QPushButton::clicked, this, [this] { relancerTous(); });
    // The button stays at the right of the list, not at the window's edge.
    auto* footBox = new QWidget(this);
    auto* foot = new QHBoxLayout(footBox);
    foot->setContentsMargins(0, 0, 0, 0);
    foot->addStretch();
    foot->addWidget(m_remindAll);
    layout->addWidget(readableColumn(footBox, this));
}

bool DebtsScreen::eventFilter(QObject* watched, QEvent* event)
{
    // The rows are laid out again when the list crosses the width of the columns.
    if (watched == m_list && event->type() == QEvent::Resize &&
        (m_list->width() >= theme::kColumnsFromWidth) != m_columns)
        redessinerListe();
    return QWidget::eventFilter(watched, event);
}

void DebtsScreen::redessiner()
{
    m_refresh->setEnabled(!m_loading);
    m_takeOver->setEnabled(!m_loading);
    m_remindAll->setVisible(mayManage() && m_report.nombreClients > 0);
    m_remindAll->setText(QStringLiteral("📣 Relancer les ") + QString::number(m_report.nombreClients));

    // An answer to a search brings the same totals: what stands above the
    // list is made again only when it changes.
    const Entete entete{m_loading, m_error, m_report.nombreClients, m_report.du, m_report.paye, m_report.reste};
    const bool body = m_entete != entete;
    m_entete = entete;
    if (body)
        clearLayout(m_bodyLayout);
    const auto sansListe = [this] {
        m_search->hide();
        viderListe();
    };
    if (m_loading) {
        sansListe();
        if (!body)
            return;
        auto* label = new QLabel(QStringLiteral("Chargement…"), m_body);
        label->setObjectName(QStringLiteral("debtsLoading"));
        label->setAlignment(Qt::AlignCenter);
        m_bodyLayout->addWidget(label);
        return;
    }
    if (!m_error.isEmpty()) {
        sansListe();
        if (!body)
            return;
        auto* label = new QLabel(m_error, m_body);
        label->setObjectName(QStringLiteral("debtsError"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        m_bodyLayout->addWidget(label);
        auto* retry = new QPushButton(QStringLiteral("Réessayer"), m_body);
        retry->setObjectName(QStringLiteral("debtsRetry"));
        theme::ZeryaTheme::makeFilled(retry);
        connect(retry, &QPushButton::clicked, this, [this] { charger(); });
        m_bodyLayout->addWidget(retry, 0, Qt::AlignHCenter);
        return;
    }
    if (body) {
        QStringList entete{QStringLiteral("%1 client(s) doivent encore").arg(m_report.nombreClients)};
        QWidget* totals = debtSynthesisBox(m_report.reste.keys(), m_report.du, m_report.paye, m_report.reste,
                                           entete, m_body, true);
        if (m_report.reste.isEmpty()) {
            auto* none = new QLabel(QStringLiteral("Aucune dette en cours."), totals);
            none->setObjectName(QStringLiteral("debtsNoDebt"));
            totals->layout()->addWidget(none);
        }
        m_bodyLayout->addWidget(totals);
    }
    if (m_report.nombreClients == 0) {
        sansListe();
        if (!body)
            return;
        auto* done = new QLabel(QStringLiteral("✔\nAucune facture impayée.\nTout est encaissé."), m_body);
        done->setObjectName(QStringLiteral("debtsAllPaid"));
        done->setAlignment(Qt::AlignCenter);
        m_bodyLayout->addWidget(done);
        return;
    }
    m_search->show();
    redessinerListe();
}

void DebtsScreen::redessinerListe()
{
    // The cards stay in the list to be filled again: a search answered
    // changes their texts, not the widgets.
    m_shown.clear();
    m_shownAll = false;
    m_drawn = 0;
    if (m_loading || !m_error.isEmpty() || m_report.nombreClients == 0) {
        viderListe();
        return;
    }
    const bool exact = localSearch();
    // Until the server answers, the loaded clients that match are shown.
    if (!exact && !m_searching)
        chercher();
    if (m_query.isEmpty())
        m_shownAll = true;
    else
        m_shown = correspondances();
    if (shownCount() == 0 && !exact) {
        viderListe();
        noter(QStringLiteral("Recherche…"), QStringLiteral("debtsSearching"));
        return;
    }
    if (shownCount() == 0) {
        viderListe();
        noter(QStringLiteral("Aucun client ne correspond à « ") + m_query + QStringLiteral(" »."),
              QStringLiteral("debtsNoMatch"));
        return;
    }
    noter(QString(), QString());
    const bool columns = m_list->width() >= theme::kColumnsFromWidth;
    if (columns != m_columns) {
        lacherCartes(0);
        if (m_header) {
            m_cardsLayout->removeWidget(m_header);
            m_header->hide();
            m_header->setParent(nullptr);
            m_header->deleteLater();
            m_header = nullptr;
        }
    }
    m_columns = columns;
    // The titles over the cards, shown and hidden with them.
    if (m_columns && !m_header) {
        m_header = debtsHeader(m_cardsBox);
        m_cardsLayout->insertWidget(0, m_header);
    }
    if (m_closing->sizeHint().height() != 72) {
        m_closing->changeSize(0, 72, QSizePolicy::Minimum, QSizePolicy::Fixed);
        m_listLayout->invalidate();
    }
    // A card shown in a shown box lays the whole list out again: the
    // cards that come back are shown with their box hidden, then the box.
    const qsizetype fin = std::min<qsizetype>({shownCount(), kPage, m_cards.size()});
    for (qsizetype k = 0; k < fin && m_cardsBox->isVisible(); ++k)
        if (m_cards.at(k).card->isHidden())
            m_cardsBox->hide();
    if (m_header && m_header->isHidden())
        m_header->show();
    dessinerSuite();
    rangerCartes(m_drawn);
    if (m_cardsBox->isHidden())
        m_cardsBox->show();
}

void DebtsScreen::viderListe()
{
    noter(QString(), QString());
    rangerCartes(0);
    if (!m_cardsBox->isHidden())
        m_cardsBox->hide();
    if (m_closing->sizeHint().height() != 0) {
        m_closing->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        m_listLayout->invalidate();
    }
}

void DebtsScreen::noter(const QString& text, const QString& name)
{
    if (m_note && (text.isEmpty() || m_note->objectName() != name)) {
        // As clearLayout does: out of the widget tree at once, deleted after the event.
        m_listLayout->removeWidget(m_note);
        m_note->hide();
        m_note->setParent(nullptr);
        m_note->deleteLater();
        m_note = nullptr;
    }
    if (text.isEmpty())
        return;
    if (!m_note) {
        m_note = new QLabel(text, m_list);
        m_note->setObjectName(name);
        m_note->setAlignment(Qt::AlignCenter);
        m_listLayout->insertWidget(0, m_note);
    } else {
        m_note->setText(text);
    }
}

void DebtsScreen::lacherCartes(qsizetype garder)
{
    // As clearLayout does: out of the widget tree at once, deleted after the event.
    for (qsizetype k = garder; k < m_cards.size(); ++k) {
        QPushButton* card = m_cards.at(k).card;
        m_cardsLayout->removeWidget(card);
        card->hide();
        card->setParent(nullptr);
        card->deleteLater();
    }
    m_cards.resize(std::min(garder, m_cards.size()));
}

void DebtsScreen::rangerCartes(qsizetype garder)
{
    // Making a card costs far more than filling one: a page of them waits,
    // hidden in its place, for the next drawing (a search answered).
    const qsizetype kept = std::max<qsizetype>(garder, kPage);
    for (qsizetype k = garder; k < std::min(kept, m_cards.size()); ++k)
        if (QPushButton* card = m_cards.at(k).card; !card->isHidden())
            card->hide();
    lacherCartes(kept);
}

QPushButton* DebtsScreen::carte(qsizetype rang, const models::Debtor& debtor)
{
    if (rang >= m_cards.size()) {
        Carte made = debtsNewCard(m_columns, m_cardsBox);
        QPushButton* card = made.card;
        connect(card, &QPushButton::clicked, this, [this, card] {
            const auto it = std::find_if(m_cards.cbegin(), m_cards.cend(),
                                         [card](const Carte& c) { return c.card == card; });
            const qsizetype k = it - m_cards.cbegin();
            if (it != m_cards.cend() && k < m_drawn)
                ouvrir(m_report.clients.at(shownAt(k)));
        });
        m_cardsLayout->addWidget(card);
        m_cards.append(made);
    }
    Carte& c = m_cards[rang];
    debtsFillCard(c, debtor);
    if (c.card->isHidden())
        c.card->show();
    return c.card;
}

void DebtsScreen::dessinerSuite()
{
    const int fin = int(std::min<qsizetype>(shownCount(), m_drawn + kPage));
    for (; m_drawn < fin; ++m_drawn)
        carte(m_drawn, m_report.clients.at(shownAt(m_drawn)));
}

void DebtsScreen::peutEtreLaSuite()
{
    if (!nearScrollEnd(m_scroll))
        return;
    if (m_drawn < shownCount())
        dessinerSuite();
    else if (!m_report.complet() && m_query == m_reportQuery && !m_loading && m_error.isEmpty() && !fetching())
        pageSuivante();
}

bool DebtsScreen::localSearch() const
{
    return m_query == m_reportQuery || (m_report.complet() && m_query.contains(m_reportQuery));
}

QCoro::Task<void> DebtsScreen::chercher()
{
    const int generation = ++m_generation;
    m_searching = true;
    m_nextLoading = false;
    // Each keystroke asks again; the answers to the ones before are dropped.
    for (;;) {
        const QString query = m_query;
        const data::DebtRepository repository(m_deps.user, m_deps.client);
        Attempt<models::DebtReport> report = co_await attempt(this, repository.fetchPage(query, {}, kServerPage));
        if (generation != m_generation)
            co_return;
        if (!report) {
            m_error = failureText(report.error());
            m_searching = false;
            redessiner();
            co_return;
        }
        releaseInBackground(std::exchange(m_report, std::move(*report)));
        m_reportQuery = query;
        m_recherches.clear();
        if (localSearch())
            break;
    }
    m_searching = false;
    redessiner();
}

QCoro::Task<void> DebtsScreen::pageSuivante()
{
    const int generation = m_generation;
    m_nextLoading = true;
    const data::DebtRepository repository(m_deps.user, m_deps.client);
    Attempt<models::DebtReport> page =
        co_await attempt(this, repository.fetchPage(m_reportQuery, m_report.suivant, kServerPage));
    if (generation != m_generation)
        co_return;
    m_nextLoading = false;
    if (!page) {
        m_error = failureText(page.error());
        redessiner();
        co_return;
    }
    // The figures come with every page: the latest ones stand.
    m_report.du = page->du;
    m_report.paye = page->paye;
    m_report.reste = page->reste;
    m_report.ajouter(std::move(*page));
    m_recherches.clear();
    // The cards drawn stay; the search keeps its place in the longer list.
    if (!m_shownAll)
        m_shown = correspondances();
    dessinerSuite();
    peutEtreLaSuite();
}

QCoro::Task<void> DebtsScreen::charger()
{
    const int generation = ++m_generation;
    m_loading = true;
    m_searching = false;
    m_nextLoading = false;
    m_error.clear();
    redessiner();
    const QString query = m_query;
    const data::DebtRepository repository(m_deps.user, m_deps.client);
    Attempt<models::DebtReport> report = co_await attempt(this, repository.fetchPage(query, {}, kServerPage));
    if (generation != m_generation)
        co_return;
    if (report) {
        // The report before goes on the thread pool: freeing it costs as much as reading it.
        releaseInBackground(std::exchange(m_report, std::move(*report)));
        m_reportQuery = query;
        m_recherches.clear();
    } else {
        m_error = failureText(report.error());
    }
    m_loading = false;
    redessiner();
}

QCoro::Task<void> DebtsScreen::ouvrir(models::Debtor debtor)
{
    DebtorScreen::Deps deps;
    deps.debtor = debtor;
    deps.user = m_deps.user;
    deps.modules = m_deps.modules;
    deps.client = m_deps.client;
    QCoro::Task<std::optional<bool>> opening =
        m_deps.ouvrirDebiteur ? m_deps.ouvrirDebiteur(this, debtor) : debtsOpenDebtor(this, std::move(deps));
    const std::optional<bool> changed = co_await guarded(this, std::move(opening));
    if (changed == true)
        co_await charger();
}

QCoro::Task<void> DebtsScreen::relancerTous()
{
    if (!mayManage())
        co_return;
    DebtReminderSheet::Deps deps;
    const int count = static_cast<int>(m_report.nombreClients);
    deps.title = QStringLiteral("Relancer ") + QString::number(count) + QStringLiteral(" client(s)");
    deps.count = count;
    deps.user = m_deps.user;
    deps.modules = m_deps.modules;
    deps.client = m_deps.client;
    QCoro::Task<std::optional<bool>> reminding =
        m_deps.relancer ? m_deps.relancer(this, deps) : DebtReminderSheet::show(this, deps);
    const std::optional<bool> sent = co_await guarded(this, std::move(reminding));
    if (sent == true)
        co_await charger();
}

QCoro::Task<void> DebtsScreen::reprendre()
{
    if (!mayManage())
        co_return;
    ImportDebtSheet::Deps deps;
    deps.user = m_deps.user;
    deps.client = m_deps.client;
    QCoro::Task<std::optional<bool>> importing =
        m_deps.reprendre ? m_deps.reprendre(this) : ImportDebtSheet::ouvrir(this, std::move(deps));
    const std::optional<bool> recorded = co_await guarded(this, std::move(importing));
    if (recorded == true)
        co_await charger();
}

} // namespace zerya::ui
