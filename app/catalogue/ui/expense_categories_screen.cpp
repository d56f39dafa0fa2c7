/*
 * Keeps a workspace's expense categories in a live, searchable list, with a dialog to add or edit
 * one and a question before a deletion. The constructor builds the page and then subscribes; a
 * snapshot replaces m_categories, and redraw() makes the rows again from it and from m_search.
 * edit() and confirmDelete() write through the repository without touching the rows, which follow
 * with the next snapshot. Without a user or a tenant id the constructor stops before m_repository
 * is set, and both coroutines then return at once.
 */
#include "catalogue/ui/expense_categories_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/sheets/alert_dialog.h"

#include <QButtonGroup>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

using data::ExpenseCategoryRow;

namespace {

// More categories than this and the search field shows.
constexpr int kExpenseSearchFrom = 6;
// The two values that edit() writes as a category's nature. Reading compares with the first one
// alone, so an empty or unknown nature is shown as a charge, in the rows as in the dialog.
const QString kExpenseInvestissement = QStringLiteral("investissement");
const QString kExpenseCharge = QStringLiteral("charge");

QString expenseNatureHelp(bool investment)
{
    return investment ? QStringLiteral("L'entreprise échange une somme contre un bien : le bénéfice n'en est pas diminué.")
                      : QStringLiteral("Une charge est consommée : elle vient en déduction du bénéfice.");
}

} // namespace

ExpenseCategoriesScreen::ExpenseCategoriesScreen(ReferenceListDeps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("expenseCategoriesScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    listparts::addAppBar(root, this, QStringLiteral("Catégories de dépenses"), m_deps);

    // The user may be null, so it is tested before its tenant id is read.
    if (!m_deps.user || m_deps.user->tenantId.isEmpty()) {
        root->addWidget(listparts::centredText(ui::texts::aucuneEntreprise(),
                                               QStringLiteral("expenseCategoriesNoWorkspace"), this),
                        1);
        return;
    }
    m_repository.emplace(m_deps.user->tenantId, m_deps.documents);

    const PageBody body = pageBody(this, QStringLiteral("expenseCategoriesLoading"));
    root->addWidget(body.widget, 1);
    m_stack = body.stack;

    // The error page is this single label, so the listener below can fill it and hand it to the
    // stack as the page to show.
    m_errorText = listparts::centredText({}, QStringLiteral("expenseCategoriesError"), m_stack);
    m_stack->addWidget(m_errorText);

    const listparts::ScrollColumn list = listparts::scrollColumn(m_stack, QStringLiteral("expenseCategoriesList"));
    m_listPage = list.scroll;
    QWidget* inner = list.scroll->widget();
    list.column->addWidget(listparts::note(
        QStringLiteral("Ce sont les postes que la caissière choisit en enregistrant une dépense. Une catégorie renommée "
                       "ne change pas les dépenses déjà passées : elles gardent le nom qu'elles portaient, sinon un "
                       "rapport ancien changerait de sens.\n\nSeules les CHARGES sont retranchées du bénéfice. Un "
                       "investissement sort de l'argent sans appauvrir l'entreprise : elle échange une somme contre un "
                       "bien."),
        QStringLiteral("expenseCategoriesNote"), inner));
    // The callback only stores the text and redraws: the filter works on the rows already
    // received.
    m_searchField = new ZeryaSearchField(
        [this](const QString& text) {
            m_search = text;
            redraw();
        },
        QStringLiteral("Rechercher un poste de dépense…"), ZeryaSearchField::standardInsets(), {}, inner);
    m_searchField->setObjectName(QStringLiteral("expenseCategoriesSearch"));
    m_searchField->hide();
    list.column->addWidget(m_searchField);
    // A layout for the rows alone, so that clearing them leaves the note and the search field in
    // place.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    list.column->addLayout(m_rows);
    list.column->addStretch(1);
    m_stack->addWidget(m_listPage);

    QPushButton* add = listparts::floatingAdd(body.grid, body.widget, QStringLiteral("Catégorie"),
                                              QStringLiteral("expenseCategoriesAdd"));
    connect(add, &QPushButton::clicked, this, [this] { edit(); });

    // The subscription starts once the pages exist, because its listeners use m_errorText,
    // m_listPage and m_rows. They hold a QPointer, so a call that comes after the screen is
    // destroyed finds null and does nothing.
    QPointer<ExpenseCategoriesScreen> self(this);
    m_sub = m_repository->watchRows().listen(
        [self](const QList<ExpenseCategoryRow>& rows) {
            if (self)
                self->showRows(rows);
        },
        [self](std::exception_ptr error) {
            if (!self)
                return;
            self->m_errorText->setText(QStringLiteral("Catégories illisibles : ") + errorText(error));
            self->m_stack->setCurrentWidget(self->m_errorText);
        });
}

ExpenseCategoriesScreen::~ExpenseCategoriesScreen() = default;

// The snapshot is kept whole, unfiltered, so that a shorter search text can bring rows back
// without another read. Turning to m_listPage also leaves the loading page or an earlier error.
void ExpenseCategoriesScreen::showRows(const QList<ExpenseCategoryRow>& rows)
{
    m_categories = rows;
    redraw();
    m_stack->setCurrentWidget(m_listPage);
}

// Runs from the listener and from the search field, both set up after the constructor's early
// return, so m_rows and m_searchField exist by then.
void ExpenseCategoriesScreen::redraw()
{
    listparts::clearRows(m_rows);
    m_searchField->setVisible(m_categories.size() > kExpenseSearchFrom);
    QWidget* parent = m_rows->parentWidget();
    bool any = false;
    for (const ExpenseCategoryRow& c : m_categories) {
        if (!ZeryaSearchField::correspond(m_search, {c.name}))
            continue;
        any = true;
        m_rows->addWidget(rowFor(c));
    }
    if (!any) {
        // The second line tells an empty collection from a search without a match. The plus signs
        // bind tighter than the conditional, so the whole quoted sentence belongs to the second
        // branch.
        const QString second = m_categories.isEmpty()
                                   ? QStringLiteral("Ajoutez vos postes de dépense (carburant, loyer, salaires, transport…).")
                                   : QStringLiteral("Aucun poste ne correspond à « ") + m_search + QStringLiteral(" ».");
        auto* none = listparts::centredText(QStringLiteral("Aucune catégorie.\n") + second,
                                            QStringLiteral("expenseCategoriesEmpty"), parent);
        none->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
        theme::ZeryaTheme::setTextRole(none, theme::TextRole::muted);
        m_rows->addWidget(none);
    }
}

QWidget* ExpenseCategoriesScreen::rowFor(const ExpenseCategoryRow& category)
{
    const bool investment = category.nature == kExpenseInvestissement;
    auto* row = new TapFrame;
    row->setObjectName(QStringLiteral("expenseCategoryRow_") + category.id);
    row->setCursor(Qt::PointingHandCursor);
    // A tap on the row does the same as its edit button. Both pass the id with the current name
    // and nature, so the dialog opens filled in and the save goes to the same category. The
    // category is copied, since m_categories is replaced by the next snapshot.
    row->onTap = [this, category] { edit(category.id, category.name, category.nature); };
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, theme::space::s, 0, theme::space::s);
    // One hue is used twice: opaque for the glyph and at 0.15 opacity for the disc behind it.
    const QColor accent = investment ? theme::investmentTeal() : theme::brandRed();
    const QColor disc = investment ? theme::investmentTeal(0.15) : theme::brandRed(0.15);
    QLabel* badge = listparts::roundBadge(investment ? u"savings" : u"sell", {}, accent, disc, row);
    badge->setObjectName(investment ? QStringLiteral("expenseInvestmentBadge") : QStringLiteral("expenseChargeBadge"));
    h->addWidget(badge);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    auto* title = new ElidedLabel(category.name, row);
    title->setObjectName(QStringLiteral("expenseCategoryTitle"));
    texts->addWidget(title);
    auto* subtitle = listparts::note(investment ? QStringLiteral("Investissement — ne réduit pas le bénéfice")
                                                : QStringLiteral("Charge — retranchée du bénéfice"),
                                     QStringLiteral("expenseCategorySubtitle"), row);
    texts->addWidget(subtitle);
    h->addLayout(texts, 1);

    QToolButton* editButton = listparts::editButton(QStringLiteral("Modifier"), QStringLiteral("expenseCategoryEdit"), row);
    connect(editButton, &QToolButton::clicked, this,
            [this, category] { edit(category.id, category.name, category.nature); });
    h->addWidget(editButton);
    QToolButton* bin = listparts::rowButton(u"delete_outline", theme::brandRed(), QStringLiteral("Supprimer"),
                                            QStringLiteral("expenseCategoryDelete"), row);
    connect(bin, &QToolButton::clicked, this, [this, category] { confirmDelete(category.id, category.name); });
    h->addWidget(bin);
    return row;
}

// An empty id stands for a new category and goes to save() as it is. The strings are taken by
// value because the coroutine goes on after the click handler that called it has returned.
QCoro::Task<void> ExpenseCategoriesScreen::edit(QString id, QString nom, QString nature)
{
    if (!m_repository)
        co_return;
    QPointer<ExpenseCategoriesScreen> self(this);

    QDialog* dialog = alertDialog(this, QStringLiteral("expenseCategoryDialog"),
                                  id.isEmpty() ? QStringLiteral("Nouvelle catégorie") : QStringLiteral("Modifier"));
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    QLineEdit* name = listparts::dialogField(lay, dialog, QStringLiteral("Nom"), QStringLiteral("ex. Carburant"),
                                             QStringLiteral("expenseCategoryName"));
    name->setText(nom);
    name->setFocus();

    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    auto* group = new QButtonGroup(dialog);
    group->setExclusive(true);
    // Makes one side of the charge or investment choice; the exclusive group unchecks the other
    // side. The glyph is captured as an owned QString, because a QStringView does not keep its
    // characters alive for a callback that may run later.
    auto segment = [&](QStringView glyph, const QString& label, const QString& objectName) {
        auto* button = new QPushButton(label, dialog);
        theme::ZeryaTheme::follow(button, [button, name = glyph.toString()] {
            button->setIcon(icons::icon(name, theme::ZeryaTheme::current().onSurface, 18));
        });
        button->setObjectName(objectName);
        button->setCheckable(true);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would press
        // one of them. With this off, here and on the confirm button, Enter in the name field
        // accepts the dialog through returnPressed and does not flip the nature.
        button->setAutoDefault(false);
        theme::ZeryaTheme::makeOutlined(button);
        group->addButton(button);
        segments->addWidget(button, 1);
        return button;
    };
    QPushButton* charge = segment(u"sell", QStringLiteral("Charge"), QStringLiteral("expenseNatureCharge"));
    QPushButton* investment =
        segment(u"savings", QStringLiteral("Investissement"), QStringLiteral("expenseNatureInvestment"));
    lay->addLayout(segments);
    // The starting side is checked before buttonToggled is connected, so the help label is created
    // with the matching text and needs no update.
    const bool startsInvestment = nature == kExpenseInvestissement;
    (startsInvestment ? investment : charge)->setChecked(true);
    QLabel* help = listparts::note(expenseNatureHelp(startsInvestment), QStringLiteral("expenseNatureHelp"), dialog);
    lay->addWidget(help);
    // A switch from one side to the other reports two toggles, one for each button. The arguments
    // are ignored and the text comes from the state of one button, so the order of the two calls
    // does not matter.
    connect(group, &QButtonGroup::buttonToggled, dialog, [help, investment](QAbstractButton*, bool) {
        help->setText(expenseNatureHelp(investment->isChecked()));
    });

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton* cancel =
        addDialogAction(actions, dialog, QStringLiteral("expenseCategoryCancel"), QStringLiteral("Annuler"));
    auto* confirm = new QPushButton(QStringLiteral("Enregistrer"), dialog);
    confirm->setObjectName(QStringLiteral("expenseCategoryConfirm"));
    confirm->setAutoDefault(false);
    theme::ZeryaTheme::makeFilled(confirm);
    actions->addWidget(confirm);
    lay->addLayout(actions);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    connect(name, &QLineEdit::returnPressed, dialog, &QDialog::accept);

    QString typedName;
    QString chosenNature;
    // Reads the dialog into locals of the coroutine; the code after the await uses these and no
    // longer the widgets. The nature is turned back into its stored string here.
    std::function<void(int)> read = [&typedName, &chosenNature, name, investment](int) {
        typedName = name->text().trimmed();
        chosenNature = investment->isChecked() ? kExpenseInvestissement : kExpenseCharge;
    };
    QCoro::Task<int> asking = runAlertDialog(dialog, std::move(read));
    const int result = co_await guarded(this, std::move(asking));
    // A name made of spaces is trimmed to nothing and handled like a cancel: the dialog is closed,
    // nothing is saved and changeDone() is not emitted.
    if (result != QDialog::Accepted || typedName.isEmpty())
        co_return;
    // Copied into the coroutine frame, so that the save does not depend on a member of a screen
    // that may be closed meanwhile.
    const data::ExpenseCategoryRepository repository = *m_repository;
    co_await runOrReport(this, repository.save(id, typedName, chosenNature));
    // The result of the write is not looked at: changeDone() says that the attempt is over, not
    // that it succeeded. The emit needs the screen alive, hence the check on self first.
    endIfGone(self);
    emit changeDone();
}

QCoro::Task<void> ExpenseCategoriesScreen::confirmDelete(QString id, QString name)
{
    if (!m_repository)
        co_return;
    QPointer<ExpenseCategoriesScreen> self(this);
    // The name serves the question alone. The removal below goes by id, so two categories of the
    // same name are not confused.
    QCoro::Task<bool> asking = confirmAlert(
        this, QStringLiteral("expenseCategoryRemove"), QStringLiteral("Supprimer « ") + name + QStringLiteral(" » ?"),
        QStringLiteral("Les dépenses déjà enregistrées gardent cette catégorie : elles restent lisibles et "
                       "totalisables. Seul le choix disparaît des prochaines saisies."));
    const bool yes = co_await guarded(this, std::move(asking));
    // A refusal ends here without changeDone(), as no deletion was tried.
    if (!yes)
        co_return;
    const data::ExpenseCategoryRepository repository = *m_repository;
    co_await runOrReport(this, repository.remove(id));
    endIfGone(self);
    emit changeDone();
}

} // namespace zerya::ui
