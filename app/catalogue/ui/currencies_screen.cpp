/*
 * Builds the page where an administrator keeps a workspace's currencies, fed by a live
 * subscription. The constructor lays out the widgets and starts prepare(), which seeds the
 * collection and then listens; a snapshot goes through showCurrencies() to redraw(), which
 * rebuilds the rows from m_currencies and the search text. Edits and switches write to the
 * repository and leave the rows alone: the next snapshot brings the new state in. A missing user,
 * another role or an empty tenant id stops the constructor early, which edit() and setActive()
 * detect by an empty m_repository and redraw() by a null m_rows.
 */
#include "catalogue/ui/currencies_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/sheets/alert_dialog.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

using models::Currency;

namespace {

// More currencies than this and the search field shows.
constexpr int kCurrencySearchFrom = 6;

} // namespace

CurrenciesScreen::CurrenciesScreen(ReferenceListDeps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("currenciesScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    listparts::addAppBar(root, this, QStringLiteral("Devises"), m_deps);

    // The role is tested before the tenant id, so a user who is neither an administrator nor
    // attached to a workspace reads the administrator message. After this return edit() and
    // setActive() end at once, without changeDone().
    if (!m_deps.user || !m_deps.user->isAdmin()) {
        root->addWidget(listparts::centredText(QStringLiteral("Seul l'administrateur de l'entreprise tient cette liste."),
                                               QStringLiteral("currenciesAdminOnly"), this),
                        1);
        return;
    }
    if (m_deps.user->tenantId.isEmpty()) {
        root->addWidget(
            listparts::centredText(ui::texts::aucuneEntreprise(), QStringLiteral("currenciesNoWorkspace"), this),
            1);
        return;
    }
    // Built here and not in the initialiser list, because it needs the tenant id that the checks
    // above have just proved present.
    m_repository.emplace(m_deps.user->tenantId, m_deps.documents);

    const PageBody body = pageBody(this, QStringLiteral("currenciesLoading"));
    root->addWidget(body.widget, 1);
    m_stack = body.stack;

    m_errorPage = new QWidget(m_stack);
    auto* errorLayout = new QVBoxLayout(m_errorPage);
    errorLayout->addStretch(1);
    auto* errorIcon = new QLabel(m_errorPage);
    icons::setGlyph(errorIcon, u"error_outline", theme::brandRed(), 40);
    errorLayout->addWidget(errorIcon, 0, Qt::AlignHCenter);
    auto* errorTitle = listparts::centredText(QStringLiteral("Devises illisibles."), QStringLiteral("currenciesErrorTitle"),
                                              m_errorPage);
    errorTitle->setStyleSheet(QStringLiteral("font-weight: 700;"));
    errorLayout->addWidget(errorTitle);
    m_errorText = listparts::centredText({}, QStringLiteral("currenciesErrorText"), m_errorPage);
    theme::ZeryaTheme::setTextRole(m_errorText, theme::TextRole::caption);
    errorLayout->addWidget(m_errorText);
    errorLayout->addStretch(1);
    m_stack->addWidget(m_errorPage);

    const listparts::ScrollColumn list = listparts::scrollColumn(m_stack, QStringLiteral("currenciesList"));
    m_listPage = list.scroll;
    list.column->addWidget(listparts::note(
        QStringLiteral("Ces devises sont proposées partout où l'on saisit un montant : caisse, catalogue, factures. La "
                       "première de la liste est celle proposée par défaut."),
        QStringLiteral("currenciesNote"), list.scroll->widget()));
    // Typing filters what is already in memory, with no new read of the collection. The text is
    // kept in m_search because redraw() also runs on a live update, which has to apply the filter
    // still in place.
    m_searchField = new ZeryaSearchField(
        [this](const QString& text) {
            m_search = text;
            redraw();
        },
        QStringLiteral("Rechercher une devise…"), ZeryaSearchField::standardInsets(), {}, list.scroll->widget());
    m_searchField->setObjectName(QStringLiteral("currenciesSearch"));
    m_searchField->hide();
    list.column->addWidget(m_searchField);
    list.column->addWidget(theme::ZeryaTheme::divider(list.scroll->widget()));
    // The rows have a layout of their own, so that redraw() can clear them without touching the
    // note, the search field and the divider above.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    list.column->addLayout(m_rows);
    list.column->addStretch(1);
    m_stack->addWidget(m_listPage);

    QPushButton* add = listparts::floatingAdd(body.grid, body.widget, QStringLiteral("Ajouter"),
                                              QStringLiteral("currenciesAdd"));
    m_add = add;
    // Hidden until prepare() is done with the seeding, so that no currency is added from here
    // while the starting list is being written.
    m_add->hide();
    connect(add, &QPushButton::clicked, this, [this] { edit(std::nullopt); });

    // This comes last because prepare() shows m_add and its listeners draw in m_rows and m_stack.
    // A QCoro task starts running when it is called, not when it is awaited.
    prepare();
}

CurrenciesScreen::~CurrenciesScreen() = default;

bool CurrenciesScreen::matches(const Currency& currency, const QString& search)
{
    return ZeryaSearchField::correspond(search, {currency.code, currency.name});
}

QCoro::Task<void> CurrenciesScreen::prepare()
{
    // A copy in the coroutine frame: the awaited call then does not depend on m_repository, which
    // goes away with the screen.
    const data::CurrencyRepository repository = *m_repository;
    // Only reached by an administrator: others never seed. On a failure the
    // list shows whatever the collection holds.
    co_await attempt(this, repository.seedIfEmpty());
    // Set before the subscription starts, so ready() can be true while m_currencies is still empty
    // and the loading page is still up.
    m_ready = true;
    m_add->show();
    QPointer<CurrenciesScreen> self(this);
    m_sub = m_repository->watchAll().listen(
        [self](const QList<Currency>& currencies) {
            if (self)
                self->showCurrencies(currencies);
        },
        [self](std::exception_ptr error) {
            if (self)
                self->showFailure(errorText(error));
        });
}

// The rows are rebuilt before the page is turned, so the list does not appear with the content of
// the previous snapshot. This also leaves the error page once data comes in again.
void CurrenciesScreen::showCurrencies(const QList<Currency>& currencies)
{
    m_currencies = currencies;
    redraw();
    m_stack->setCurrentWidget(m_listPage);
}

// m_currencies and its rows stay as they were; the error page covers them until the next call of
// showCurrencies().
void CurrenciesScreen::showFailure(const QString& text)
{
    m_errorText->setText(text);
    m_stack->setCurrentWidget(m_errorPage);
}

void CurrenciesScreen::redraw()
{
    if (!m_rows)
        return;
    listparts::clearRows(m_rows);
    // The comparison is strict: with 6 currencies the field is hidden, with 7 it shows.
    m_searchField->setVisible(m_currencies.size() > kCurrencySearchFrom);
    QWidget* parent = m_rows->parentWidget();
    bool any = false;
    for (const Currency& c : m_currencies) {
        if (!matches(c, m_search))
            continue;
        any = true;
        m_rows->addWidget(rowFor(c));
    }
    // Two cases end here with different words: a collection with no currency, which invites the
    // user to add one, and a search without a match, which quotes the text searched.
    if (!any) {
        const QString text = m_currencies.isEmpty()
                                 ? QStringLiteral("Aucune devise. Ajoutez-en une : elle sera proposée dès la prochaine "
                                                  "saisie de montant.")
                                 : QStringLiteral("Aucune devise ne correspond à « ") + m_search + QStringLiteral(" ».");
        auto* none = listparts::centredText(text, QStringLiteral("currenciesEmpty"), parent);
        none->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
        m_rows->addWidget(none);
    }
}

// The row is made without a parent; adding it to m_rows in redraw() gives it to the list's widget,
// which then owns it and its children. The handlers copy the currency, since the next snapshot
// replaces the entries of m_currencies.
QWidget* CurrenciesScreen::rowFor(const Currency& currency)
{
    auto* row = new TapFrame;
    row->setObjectName(QStringLiteral("currencyRow_") + currency.code);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, theme::space::s, 0, theme::space::s);
    const bool active = currency.active;
    h->addWidget(listparts::roundBadge({}, currency.code, theme::onBrandRed(),
                                       [active](const theme::ThemeData& t) { return active ? theme::brandRed() : t.hint; },
                                       row));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    // A currency without a name is titled by its code, so that the title is not blank.
    auto* title = new ElidedLabel(currency.name.isEmpty() ? currency.code : currency.name, row);
    title->setObjectName(QStringLiteral("currencyTitle"));
    QFont f = title->font();
    f.setWeight(QFont::DemiBold);
    // Withdrawn currencies stay listed so that they can be switched on again, hence the marks that
    // set them apart: struck title, muted colour, another subtitle and a badge in the hint colour.
    f.setStrikeOut(!currency.active);
    title->setFont(f);
    if (!currency.active)
        theme::ZeryaTheme::styleWith(title, [](const theme::ThemeData& t) {
            return QStringLiteral("color: %1;").arg(theme::css(listparts::disabledText(t)));
        });
    texts->addWidget(title);
    auto* subtitle = new QLabel(currency.active ? QStringLiteral("Code ") + currency.code
                                                : QStringLiteral("Retirée des listes · code ") + currency.code,
                                row);
    subtitle->setObjectName(QStringLiteral("currencySubtitle"));
    theme::ZeryaTheme::setTextRole(subtitle, theme::TextRole::caption);
    texts->addWidget(subtitle);
    h->addLayout(texts, 1);

    QToolButton* rename = listparts::editButton(QStringLiteral("Renommer"), QStringLiteral("currencyEdit"), row);
    connect(rename, &QToolButton::clicked, this, [this, currency] { edit(currency); });
    h->addWidget(rename);
    auto* toggle = new ToggleSwitch(row);
    toggle->setObjectName(QStringLiteral("currencySwitch"));
    toggle->setChecked(currency.active);
    // clicked comes from the user's action and not from setChecked(), so putting the switch back
    // does not call this handler again. Switching off an active currency: on is false, the switch
    // returns to checked, and setActive(currency, false) runs. If the write fails, the switch
    // already shows the stored state.
    connect(toggle, &QCheckBox::clicked, this, [this, toggle, currency](bool on) {
        // The switch shows the stored value: the live list moves it.
        toggle->setChecked(!on);
        setActive(currency, on);
    });
    h->addWidget(toggle);
    return row;
}

// Writes first, then reloads the session's list, and only after a successful write. The currency
// is taken by value because a coroutine may resume long after the caller's object is gone.
QCoro::Task<void> CurrenciesScreen::setActive(Currency currency, bool active)
{
    if (!m_repository)
        co_return;
    QPointer<CurrenciesScreen> self(this);
    const data::CurrencyRepository repository = *m_repository;
    const bool written = co_await runOrReport(this, repository.setActive(currency.code, active));
    if (written)
        co_await repository.chargerDansLeModele();
    // The awaits above can outlast the screen and the emit needs it alive, which is why self was
    // taken before the first of them.
    endIfGone(self);
    emit changeDone();
}

QCoro::Task<void> CurrenciesScreen::edit(std::optional<Currency> existing)
{
    if (!m_repository)
        co_return;
    QPointer<CurrenciesScreen> self(this);
    const bool isNew = !existing.has_value();
    // Built from the whole list, withdrawn currencies included, so the code of a withdrawn one
    // cannot be added a second time.
    QStringList takenCodes;
    for (const Currency& c : m_currencies)
        takenCodes << c.code;

    QDialog* dialog = alertDialog(this, QStringLiteral("currencyDialog"),
                                  isNew ? QStringLiteral("Nouvelle devise") : QStringLiteral("Renommer"));
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    QLineEdit* code = listparts::dialogField(lay, dialog, QStringLiteral("Code"), QStringLiteral("USD, CDF, EUR…"),
                                             QStringLiteral("currencyCode"),
                                             QStringLiteral("Fixé une fois pour toutes"));
    // The validator must match the whole text: at most five unaccented letters, no digit or space.
    // Lower case is let in because the handler below turns it into capitals.
    code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z]{0,5}")), code));
    code->setText(existing ? existing->code : QString());
    // The code is what the repository finds a currency by, as in setActive(), so it can be typed
    // for a new currency and not changed afterwards.
    code->setEnabled(isNew);
    // textEdited is not emitted by setText(), so this does not loop. setText() sends the cursor to
    // the end, hence the saved position: typing s inside UD gives UsD with the cursor at 2, then
    // USD with the cursor still at 2.
    connect(code, &QLineEdit::textEdited, code, [code](const QString& text) {
        const int at = code->cursorPosition();
        code->setText(text.toUpper());
        code->setCursorPosition(at);
    });
    auto* codeError = new QLabel(dialog);
    codeError->setObjectName(QStringLiteral("currencyCodeError"));
    theme::ZeryaTheme::setTextRole(codeError, theme::TextRole::error);
    codeError->hide();
    lay->addWidget(codeError);
    QLineEdit* name = listparts::dialogField(lay, dialog, QStringLiteral("Nom"), QStringLiteral("Dollar américain"),
                                             QStringLiteral("currencyName"));
    name->setText(existing ? existing->name : QString());
    if (!isNew)
        lay->addWidget(listparts::note(
            QStringLiteral("Le renommage s'applique aussi à l'historique : les montants déjà enregistrés suivront ce "
                           "nouveau nom, sans changer de valeur."),
            QStringLiteral("currencyRenameNote"), dialog));
    (isNew ? code : name)->setFocus();

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton* cancel = addDialogAction(actions, dialog, QStringLiteral("currencyCancel"), QStringLiteral("Annuler"));
    QPushButton* confirm = listparts::filledRedAction(dialog, isNew ? QStringLiteral("Ajouter") : QStringLiteral("Enregistrer"),
                                                      QStringLiteral("currencyConfirm"));
    actions->addWidget(confirm);
    lay->addLayout(actions);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // accept() is called from here, after the check, so a duplicate keeps the dialog open with its
    // message. A rename skips the check, as its own code is among takenCodes.
    connect(confirm, &QPushButton::clicked, dialog, [dialog, code, codeError, isNew, takenCodes] {
        // A new currency may not take the code of one already listed.
        if (isNew && takenCodes.contains(code->text().trimmed().toUpper())) {
            codeError->setText(QStringLiteral("Cette devise existe déjà."));
            codeError->show();
            return;
        }
        dialog->accept();
    });
    connect(code, &QLineEdit::textChanged, codeError, &QLabel::hide);

    QString typedCode;
    QString typedName;
    // Copies the fields into locals, so that nothing after the await has to touch the dialog's
    // widgets. The captured references hold because the locals live in the coroutine frame while
    // it is suspended.
    std::function<void(int)> read = [&typedCode, &typedName, code, name](int) {
        typedCode = code->text().trimmed().toUpper();
        typedName = name->text().trimmed();
    };
    QCoro::Task<int> asking = runAlertDialog(dialog, std::move(read));
    const int result = co_await guarded(this, std::move(asking));
    // A cancel, or a confirmation with an empty code, ends here with no write and no changeDone().
    if (result != QDialog::Accepted || typedCode.isEmpty())
        co_return;

    Currency saved;
    saved.code = typedCode;
    saved.name = typedName;
    // A rename carries over the active state and the order, so that it changes the name alone. A
    // new currency starts active with order 900.
    saved.active = existing ? existing->active : true;
    saved.order = existing ? existing->order : 900;
    const data::CurrencyRepository repository = *m_repository;
    bool written = false;
    if (isNew)
        written = co_await runOrReport(this, repository.add(saved));
    else
        written = co_await runOrReport(this, repository.save(saved));
    if (written)
        co_await repository.chargerDansLeModele();
    endIfGone(self);
    emit changeDone();
}

} // namespace zerya::ui
