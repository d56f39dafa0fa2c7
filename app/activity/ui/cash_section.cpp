/*
 * Reads one branch's cash from local midnight to now and shows it as one card per currency.
 * charger stores the opening balances and entries, and rebuild turns them into figures and shows
 * one state at a time: loader, error, empty message or cards. A branch chip, the closing of the
 * cash book and a confirmed form lead back to charger, and m_loadNumber settles which of several
 * overlapping reads may write the fields. The widgets are made once, in the constructor; later
 * redraws change their texts and visibility, and cards are made again only when the number of
 * currencies changes.
 */
#include "activity/ui/cash_section.h"

#include "base/background.h"
#include "base/clock.h"
#include "base/guarded_await.h"
#include "base/timeout.h"
#include "cash/data/cash_repository.h"
#include "common/models/centimes.h"
#include "common/models/date_texte.h"
#include "common/models/montant_texte.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/flow_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/styled_label.h"
#include "widgets/basics/tonal_button.h"
#include "widgets/controls/app_nav_menu.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

// What the two reads of a day bring back together, so that charger can apply them in one go.
// `tronque` is true when either read was cut.
struct CsDay {
    models::CashBalances soldes;
    QList<models::CashEntry> lignes;
    bool tronque = false;
};

// Both reads at once; the repository is a copy, so it outlives the section.
QCoro::Task<CsDay> csReadDay(data::CashRepository repo, QString city, QDateTime debut, QDateTime fin)
{
    // A QCoro task starts running when it is created. Making both before the first co_await is
    // what lets the reads overlap; awaiting each call in turn would add up their durations under
    // the one deadline.
    QCoro::Task<data::OpeningBalance> ouverture = repo.openingBalance(debut, city);
    QCoro::Task<data::CashPeriod> periode = repo.fetchEntries(city, debut, fin);
    data::OpeningBalance soldes = co_await std::move(ouverture);
    data::CashPeriod lignes = co_await std::move(periode);
    CsDay day;
    day.soldes = std::move(soldes.soldes);
    day.lignes = lignes.lignes.toList();
    // Either cut makes the card wrong: a partial opening balance shifts the balance now as much as
    // missing entries do.
    day.tronque = soldes.tronque || lignes.tronque;
    co_return day;
}

// Drawer cash and the other modes together. Amounts go through the centimes helpers instead of a
// bare + on doubles, where 0.1 + 0.2 is not exactly 0.3; keep new sums on the same path.
double csTotal(const models::CashBalance& b)
{
    return models::plusCentimes(b.cash, b.other);
}

// Works on cash and the other modes separately, so an expense paid by another mode never lowers
// the drawer. Opening 100 cash and 50 other, income 30 and 20, expenses 10 and 0 give 120 cash and
// 70 other.
models::CashBalance csSolde(const models::CashBalance& ouverture, const models::CashBalance& entrees,
                            const models::CashBalance& depenses)
{
    return {models::moinsCentimes(models::plusCentimes(ouverture.cash, entrees.cash), depenses.cash),
            models::moinsCentimes(models::plusCentimes(ouverture.other, entrees.other), depenses.other)};
}

// A row of a card; `valeur` gets its value's label.
QWidget* csLigne(const QString& label, const QString& value, bool fort, QWidget* parent, QLabel*& valeur)
{
    auto* row = new QWidget(parent);
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(0, theme::space::xxs, 0, theme::space::xxs);
    lay->setSpacing(theme::space::s);
    if (fort) {
        lay->addWidget(styledLabel(label, QStringLiteral("cashCardLabel"), row, theme::text::body, 700), 1);
        auto* v = styledLabel(value, QStringLiteral("cashCardValue"), row, theme::text::body, 800, theme::brandRed());
        // No wrapping, so an amount is not broken over two lines; the label holds the stretch and
        // takes the remaining width.
        v->setWordWrap(false);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lay->addWidget(v);
        valeur = v;
    } else {
        lay->addWidget(styledLabel(label, QStringLiteral("cashCardLabel"), row, theme::text::label, 400, {}, true), 1);
        auto* v = styledLabel(value, QStringLiteral("cashCardValue"), row, theme::text::label);
        v->setWordWrap(false);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lay->addWidget(v);
        valeur = v;
    }
    return row;
}

// A card's values, in its order.
QStringList csValeurs(const CashCardFigures& f)
{
    // The order of this list is a contract: card() places the texts by index and showCards()
    // rewrites them by the same index. With income of 30 cash and 20 other and expenses of 10
    // cash, the third text carries 50 of which 30 in cash, the fourth 10 of which 10, and the last
    // 40, the day's balance without the opening one.
    const double entrees = csTotal(f.entrees);
    const double depenses = csTotal(f.depenses);
    return {models::montantTexte(f.maintenant.cash, f.devise),
            models::montantTexte(csTotal(f.maintenant), f.devise),
            QStringLiteral("+") + models::montantTexte(entrees) + QStringLiteral(" (dont ")
                + models::montantTexte(f.entrees.cash) + QStringLiteral(" espèces)"),
            QStringLiteral("-") + models::montantTexte(depenses) + QStringLiteral(" (dont ")
                + models::montantTexte(f.depenses.cash) + QStringLiteral(" espèces)"),
            models::montantTexte(models::moinsCentimes(entrees, depenses), f.devise)};
}

// Leaves a label untouched when its text is already right, so a reload that brings the same
// figures changes nothing on screen.
void csSetText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

} // namespace

// The currencies are the union of the three sources, each taken once. A currency that has only
// movements today still gets a card, with the default balance as its opening: USD in the opening
// balances and one expense in EUR give two cards, EUR then USD.
QList<CashCardFigures> cashCardFigures(const models::CashBalances& ouverture,
                                       const QList<models::CashEntry>& entries)
{
    const models::CashFlows flows = models::cashFlows(entries);
    QStringList devises = ouverture.keys();
    for (const QString& d : flows.entrees.keys())
        if (!devises.contains(d))
            devises.append(d);
    for (const QString& d : flows.sorties.keys())
        if (!devises.contains(d))
            devises.append(d);
    // The sort gives each currency a steady place from one load to the next, which suits
    // showCards(), where cards are reused by position.
    std::sort(devises.begin(), devises.end());
    QList<CashCardFigures> out;
    out.reserve(devises.size());
    for (const QString& d : devises) {
        CashCardFigures f;
        f.devise = d;
        f.entrees = flows.entrees.value(d);
        f.depenses = flows.sorties.value(d);
        // The opening balance enters here alone; `entrees` and `depenses` stay the movements of
        // the day.
        f.maintenant = csSolde(ouverture.value(d), f.entrees, f.depenses);
        out.append(f);
    }
    return out;
}

// The first cash branch is selected to begin with. value(0) on an empty list gives an empty
// string, and an empty m_city means there is nothing to read: no loading state here, and charger
// returns at once.
CashSection::CashSection(const ActivityIdentity& identity, const state::AppContext& context, QWidget* parent,
                         Deps deps)
    : QWidget(parent),
      m_identity(identity),
      m_context(context),
      m_repo(std::make_unique<data::CashRepository>(identity.tenantId, std::move(deps.documents))),
      m_city(identity.cashCities.value(0))
{
    setObjectName(QStringLiteral("activityCashSection"));
    // The screen loads it at once: no empty day before the first read.
    m_loading = !m_city.isEmpty();
    // The order matters: buildHeader adds to m_body and ends by making m_content, buildContent
    // fills m_content, and rebuild dereferences the widgets of both.
    m_body = sectionBody(this);
    buildHeader();
    buildContent();
    rebuild();
}

// Defined here because the header only forward-declares CashRepository, and unique_ptr needs the
// complete type to delete it.
CashSection::~CashSection() = default;

// Call it before charger: each load works on a copy of the repository taken when the load starts.
void CashSection::setReadLimits(const data::CashReadLimits& limits)
{
    m_repo->setReadLimits(limits);
}

// Changes the display only. It starts no read and does not advance m_loadNumber, so a read already
// under way can still finish, apply its result and end the loading state.
void CashSection::debutRechargement()
{
    // No branch to read: a spinner would never stop.
    m_loading = m_identity.isCashier() && !m_city.isEmpty();
    m_failed = false;
    rebuild();
}

// Without a branch it returns before touching any state. Otherwise it shows the loader, reads,
// then stores the result or the failure. After a failure the former balances and entries stay in
// the fields, hidden by m_failed, so figures() still answers from them.
QCoro::Task<void> CashSection::charger()
{
    if (m_city.isEmpty())
        co_return;
    // Loads overlap (a chip while a refresh runs): only the latest applies.
    const quint64 numero = ++m_loadNumber;
    m_loading = true;
    m_failed = false;
    rebuild();
    // Both bounds come from one reading of the clock, so they fall on the same local day even when
    // the call runs close to midnight. At 14:30 the read covers 00:00 to 14:30.
    const QDateTime fin = zerya::now().toLocalTime();
    const QDateTime debut(fin.date(), QTime(0, 0));
    try {
        QCoro::Task<CsDay> lecture = csReadDay(*m_repo, m_city, debut, fin);
        QCoro::Task<CsDay> bornee = withDeadline(std::move(lecture), kActivityBoundMs);
        CsDay day = co_await guarded(this, std::move(bornee));
        // The await let other code run, and a later charger may have taken over the state. With
        // branch A as load 1 and branch B as load 2, A's answer finds 1 != 2 and is dropped;
        // otherwise A's figures would appear under B's title and stop B's loader.
        if (numero != m_loadNumber)
            co_return;
        // Balances and entries are replaced with no await between them, so figures() never
        // combines the opening of one read with the entries of another.
        m_ouverture = std::move(day.soldes);
        // The day before is let go off the UI thread.
        releaseInBackground(std::exchange(m_entries, std::move(day.lignes)));
        m_tronque = day.tronque;
        m_loading = false;
    } catch (const std::exception&) {
        // The same test for failures: a late error of a superseded load must not replace the newer
        // load's loader or figures.
        if (numero != m_loadNumber)
            co_return;
        m_failed = true;
        m_loading = false;
    }
    rebuild();
}

// Names outside the identity's cash branches are ignored. m_city changes before charger starts,
// since charger takes the branch to read from it.
void CashSection::choisirSuccursale(const QString& city)
{
    if (city == m_city || !m_identity.cashCities.contains(city))
        return;
    m_city = city;
    QCoro::connect(charger(), this, [] {});
}

// The page returns no result, so the reload is unconditional: the entries may have changed while
// it was open.
QCoro::Task<void> CashSection::historique()
{
    ScreenArgs args;
    args.showBack = true;
    args.context = m_context;
    args.params.insert(QStringLiteral("city"), m_city);
    QCoro::Task<void> page = openSheet(QStringLiteral("CashScreen"), std::move(args), QPointer<QWidget>(this));
    co_await guarded(this, std::move(page));
    QCoro::Task<void> reload = charger();
    co_await std::move(reload);
}

// Goes through the same path as the history button, so both entries open the page with the same
// arguments and reload after it.
QCoro::Task<void> CashSection::rapportDepuisMenu()
{
    QCoro::Task<void> page = historique();
    co_await std::move(page);
}

// Opens one of the forms with the branch and the user it books for. `sheet` is taken by value
// because the coroutine goes on after the click handler has returned.
QCoro::Task<void> CashSection::action(QString sheet)
{
    ScreenArgs args;
    args.context = m_context;
    args.params.insert(QStringLiteral("tenantId"), m_identity.tenantId);
    args.params.insert(QStringLiteral("city"), m_city);
    args.params.insert(QStringLiteral("uid"), m_identity.uid);
    args.params.insert(QStringLiteral("name"), m_identity.displayName);
    QCoro::Task<QVariant> asked = askSheet(std::move(sheet), std::move(args), QPointer<QWidget>(this));
    const QVariant answer = co_await guarded(this, std::move(asked));
    // A QVariant without a value converts to false, so a form that gives no answer costs no
    // reload.
    if (!answer.toBool())
        co_return;
    QCoro::Task<void> reload = charger();
    co_await std::move(reload);
}

// The frame is made without a parent; adding it to m_cardsLayout gives it one. `parts` receives
// the labels that showCards() rewrites later.
QWidget* CashSection::card(const CashCardFigures& f, Card& parts)
{
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("cashCard"));
    theme::ZeryaTheme::styleWith(box, [](const theme::ThemeData& t) {
        return QStringLiteral("#cashCard { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(theme::css(t.surface), theme::css(t.divider))
            .arg(theme::radius::l);
    });
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    lay->setSpacing(theme::space::xxs);
    parts.devise = styledLabel(f.devise, QStringLiteral("cashCardCurrency"), box, theme::text::subtitle, 700);
    lay->addWidget(parts.devise);
    const QStringList valeurs = csValeurs(f);
    // Sized before the rows are made: csLigne writes each label through a reference into this
    // list, which must therefore not grow while the card is being filled.
    parts.valeurs = QList<QLabel*>(valeurs.size(), nullptr);
    lay->addWidget(csLigne(QStringLiteral("En caisse (espèces)"), valeurs.at(0), true, box, parts.valeurs[0]));
    lay->addWidget(csLigne(QStringLiteral("Tous moyens confondus"), valeurs.at(1), false, box, parts.valeurs[1]));
    lay->addWidget(theme::ZeryaTheme::divider(box));
    lay->addWidget(csLigne(QStringLiteral("Entrées du jour"), valeurs.at(2), false, box, parts.valeurs[2]));
    lay->addWidget(csLigne(QStringLiteral("Dépenses du jour"), valeurs.at(3), false, box, parts.valeurs[3]));
    lay->addWidget(csLigne(QStringLiteral("Solde du jour"), valeurs.at(4), true, box, parts.valeurs[4]));
    return box;
}

void CashSection::showCards(const QList<CashCardFigures>& cards)
{
    // Comparing counts is enough because the currency label is rewritten along with the values:
    // going from EUR and USD to CDF and USD keeps both cards. rebuild never passes an empty list,
    // so the first call, with m_cards still empty, builds.
    if (cards.size() != m_cards.size()) {
        clearLayout(m_cardsLayout);
        // These entries point to labels of the cards just cleared from the layout, so they must go
        // at the same time.
        m_cards.clear();
        m_cardsLayout->addSpacing(theme::space::s);
        for (const CashCardFigures& f : cards) {
            Card parts;
            m_cardsLayout->addWidget(card(f, parts));
            m_cardsLayout->addSpacing(theme::space::s);
            m_cards.append(parts);
        }
        return;
    }
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const Card& parts = m_cards.at(i);
        csSetText(parts.devise, cards.at(i).devise);
        const QStringList valeurs = csValeurs(cards.at(i));
        for (qsizetype v = 0; v < valeurs.size(); ++v)
            csSetText(parts.valeurs.at(v), valeurs.at(v));
    }
}

QWidget* CashSection::actions()
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("cashActions"));
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(0, theme::space::s, 0, 0);
    lay->setSpacing(theme::space::s);
    struct Bouton {
        const char* objet;
        QString texte;
        QStringView icone;
        QString feuille;
    };
    const Bouton boutons[] = {
        {"cashExpense", QStringLiteral("Dépense"), u"remove", QStringLiteral("CashExpenseSheet")},
        {"cashIncome", QStringLiteral("Entrée"), u"add", QStringLiteral("CashIncomeSheet")},
        {"cashExchange", QStringLiteral("Change"), u"swap_horiz", QStringLiteral("CashExchangeSheet")},
    };
    for (const Bouton& b : boutons) {
        QPushButton* button = tonalButton(b.texte, b.icone, row);
        button->setObjectName(QString::fromLatin1(b.objet));
        // The click comes long after `boutons` is gone, so the lambda holds its own copy of the
        // sheet name instead of a reference into the array.
        const QString feuille = b.feuille;
        connect(button, &QPushButton::clicked, this, [this, feuille] { QCoro::connect(action(feuille), this, [] {}); });
        lay->addWidget(button, 1);
    }
    return row;
}

void CashSection::buildHeader()
{
    auto* header = new QWidget;
    auto* top = new QHBoxLayout(header);
    top->setContentsMargins(0, 0, 0, 0);
    m_title = styledLabel({}, QStringLiteral("cashTitle"), header, 15, 700, theme::brandRed());
    top->addWidget(m_title, 1);
    m_history = new QPushButton(icons::icon(u"receipt_long", theme::brandRed(), 18), QStringLiteral("Historique"),
                                header);
    m_history->setObjectName(QStringLiteral("cashHistory"));
    theme::ZeryaTheme::makeTextButton(m_history);
    connect(m_history, &QPushButton::clicked, this, [this] { QCoro::connect(historique(), this, [] {}); });
    top->addWidget(m_history, 0, Qt::AlignVCenter);
    m_body->addWidget(header);

    m_day = styledLabel({}, QStringLiteral("cashDay"), nullptr, theme::text::hint, 400, {}, true);
    m_body->addWidget(m_day);

    // With a single branch there is nothing to choose: m_chips stays empty and the chip loop in
    // rebuild does nothing.
    if (m_identity.cashCities.size() >= 2) {
        auto* chips = new QWidget;
        chips->setObjectName(QStringLiteral("cashChips"));
        auto* flow = new FlowLayout(chips, theme::space::s);
        flow->setContentsMargins(0, theme::space::s, 0, theme::space::xs);
        for (const QString& city : m_identity.cashCities) {
            auto* chip = new QPushButton(city, chips);
            chip->setObjectName(QStringLiteral("cashChip"));
            chip->setCheckable(true);
            theme::ZeryaTheme::styleWith(chip, choiceChipStyle);
            connect(chip, &QPushButton::clicked, this, [this, chip, city] {
                // A checkable button toggles itself before clicked is emitted, so the mark is put
                // back to match m_city, still the former branch here. Clicking the selected chip
                // would otherwise leave it unchecked, as choisirSuccursale then returns without a
                // redraw. A newly chosen chip is checked by the rebuild that charger runs.
                chip->setChecked(city == m_city);
                choisirSuccursale(city);
            });
            flow->addWidget(chip);
            m_chips.append(chip);
        }
        m_body->addWidget(chips);
    }

    m_content = sectionContent(m_body);
}

// Makes every possible part of the content once, in the order of the column; rebuild decides which
// ones show. The empty message gets its text there too, since it depends on the backend.
void CashSection::buildContent()
{
    m_loader = sectionLoader();
    m_content->addWidget(m_loader);
    m_error = sectionError(QStringLiteral("Caisse illisible"));
    m_content->addWidget(m_error);

    m_emptyBox = new QWidget;
    auto* emptyLay = new QVBoxLayout(m_emptyBox);
    emptyLay->setContentsMargins(0, theme::space::s, 0, 0);
    emptyLay->setSpacing(0);
    m_empty = sectionEmpty(QString(), QStringLiteral("cashEmpty"), m_emptyBox);
    emptyLay->addWidget(m_empty);
    m_content->addWidget(m_emptyBox);

    // Each card with the room after it, as in the section's own column.
    m_cardsBox = new QWidget;
    m_cardsLayout = new QVBoxLayout(m_cardsBox);
    m_cardsLayout->setContentsMargins(0, 0, 0, 0);
    m_cardsLayout->setSpacing(m_content->spacing());
    m_content->addWidget(m_cardsBox);

    m_truncated = styledLabel(QStringLiteral("Caisse trop chargée : ces chiffres ne portent que sur les "
                                             "premières écritures lues."),
                              QStringLiteral("cashTruncated"), nullptr, theme::text::hint, 400,
                              theme::warningOrange());
    m_content->addWidget(m_truncated);
    m_actions = actions();
    m_content->addWidget(m_actions);
}

// The one place where the state reaches the widgets; call it after changing m_city, m_loading,
// m_failed or the data.
void CashSection::rebuild()
{
    // The spinner and the error line go first: the column never holds two
    // states at once.
    if (!m_loading)
        m_loader->hide();
    if (m_loading || !m_failed)
        m_error->hide();

    m_title->setText(QStringLiteral("Caisse — ") + m_city);
    m_history->setEnabled(!m_loading);
    m_day->setText(QStringLiteral("Situation du ") + models::dateTexte(zerya::now().toLocalTime().date()));
    for (QPushButton* chip : std::as_const(m_chips)) {
        chip->setChecked(chip->text() == m_city);
        chip->setEnabled(!m_loading);
    }

    const bool data = !m_loading && !m_failed;
    QList<CashCardFigures> cards;
    if (data) {
        cards = figures();
        if (cards.isEmpty()) {
            // The embedded server books a sale's payments in the drawer as it records the sale.
            const bool atOnce = cloud::hasCloudApp() && cloud::cloudSettings().backend == settings::Backend::Local;
            // hasCloudApp is tested first, so the settings are not asked for without an app; that
            // case gets the second text.
            csSetText(m_empty, atOnce ? QStringLiteral("Aucun mouvement de caisse. Les ventes y entrent "
                                                       "dès leur enregistrement.")
                                      : QStringLiteral("Aucun mouvement de caisse. Les ventes y entrent "
                                                       "une fois envoyées vers Dosra."));
        } else {
            showCards(cards);
        }
    }
    // Exactly one of the first four conditions holds in any state. The truncation notice and the
    // form buttons come only with data, so no form can be opened from a loading or failed section.
    const struct {
        QWidget* widget;
        bool shown;
    } parts[] = {{m_loader, m_loading},
                 {m_error, !m_loading && m_failed},
                 {m_emptyBox, data && cards.isEmpty()},
                 {m_cardsBox, data && !cards.isEmpty()},
                 {m_truncated, data && m_tronque},
                 {m_actions, data}};
    for (const auto& p : parts)
        if (!p.shown)
            p.widget->hide();
    for (const auto& p : parts)
        if (p.shown)
            p.widget->show();
    // Emitted last, when the getters and the widgets agree, so a listener may read either.
    emit changed();
}

} // namespace zerya::ui
