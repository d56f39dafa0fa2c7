/*
 * Shows the workspace's suppliers as a searchable list and lets the user add, change or delete
 * them. The repository's watch is the only source of the list: each delivery replaces it, and each
 * delivery or change of query ends in redraw(), which builds the rows anew. Editing and deleting
 * write through the repository and leave the list alone. The form shown in the sheet knows nothing
 * of the screen; it saves with its own copy of the repository and signals, on which the screen
 * closes the sheet.
 */
#include "trade/ui/suppliers_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/sheet_header.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// A supplier's row. From theme::kColumnsFromWidth pixels beside its badge and buttons,
// the phone, e-mail and address stand in columns at the same places on every
// row; below, they share one grey line under the name.
class SuppliersRow : public TapFrame {
public:
    // Also passed to the badge in rowFor(), so the width measured here and the one drawn stay
    // equal.
    static constexpr int kBadge = 40;
    // Room for two buttons of 32 pixels, 64 in all. It is counted even on rows without the delete
    // button, so the switch to columns comes at the same width for every user.
    static constexpr int kButtons = 2 * 32;

    // Set by rowFor(); while null, a resize changes nothing.
    QWidget* stacked = nullptr;
    // The single facts, shown exactly when the stacked line is hidden. The row owns them as child
    // widgets; this list only points to them.
    QList<QWidget*> columns;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        TapFrame::resizeEvent(event);
        // What the name and facts have left: of a 900-pixel row, 900 - 40 - 64 = 796 remain, less
        // the side margins and three gaps.
        const int facts = width() - kBadge - kButtons - 2 * theme::space::xs - 3 * theme::space::m;
        const bool wide = facts >= theme::kColumnsFromWidth;
        // Leaves when the row already has the right form: wide with the line hidden, or narrow
        // with it shown. Without this, each resize would set visibility again and disturb the
        // layout. isHidden() looks at the line's own state, whereas isVisible() is also false
        // while a parent is not on screen.
        if (!stacked || stacked->isHidden() == wide)
            return;
        stacked->setVisible(!wide);
        for (QWidget* w : columns)
            w->setVisible(wide);
    }
};

} // namespace

SuppliersScreen::SuppliersScreen(TradeDeps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("suppliersScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    tradeparts::addAppBar(root, this, QStringLiteral("Fournisseurs"), m_deps);
    // Only the app bar and this text exist without a workspace. The repository stays unset, which
    // is what edit() and confirmDelete() test before doing anything.
    if (m_deps.tenantId().isEmpty()) {
        root->addWidget(
            tradeparts::centredText(ui::texts::aucuneEntreprise(), QStringLiteral("suppliersNoWorkspace"), this),
            1);
        return;
    }
    m_repository.emplace(m_deps.repository(m_deps.tenantId()));

    m_search = new ZeryaSearchField([this](const QString& text) { setQuery(text); },
                                    QStringLiteral("Rechercher un fournisseur…"), ZeryaSearchField::standardInsets(),
                                    {}, this);
    m_search->setObjectName(QStringLiteral("suppliersSearch"));
    root->addWidget(m_search);

    const PageBody body = pageBody(this, QStringLiteral("suppliersLoading"));
    root->addWidget(body.widget, 1);
    // No page is chosen here: the stack stays on the one pageBody() gave it until the first list
    // arrives and redraw() switches.
    m_stack = body.stack;

    // One page for two cases, no suppliers at all and none matching the query; redraw() sets its
    // text each time.
    m_emptyPage = new QWidget(m_stack);
    auto* emptyLayout = new QVBoxLayout(m_emptyPage);
    m_emptyText = tradeparts::centredText({}, QStringLiteral("suppliersEmpty"), m_emptyPage, true);
    emptyLayout->addWidget(m_emptyText);
    m_stack->addWidget(m_emptyPage);

    auto* scroll = new QScrollArea(m_stack);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    inner->setObjectName(QStringLiteral("suppliersList"));
    auto* column = new QVBoxLayout(inner);
    // Room for the floating button.
    column->setContentsMargins(theme::space::s, 0, theme::space::s, theme::space::fabRoom + theme::space::xxs);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    column->addLayout(m_rows);
    column->addStretch(1);
    scroll->setWidget(readableColumn(inner, scroll));
    m_listPage = scroll;
    m_stack->addWidget(m_listPage);

    QPushButton* add =
        tradeparts::floatingAdd(body.grid, body.widget, QStringLiteral("Nouveau"), QStringLiteral("suppliersAdd"));
    // No supplier means a blank form for a new one.
    connect(add, &QPushButton::clicked, this, [this] { edit(std::nullopt); });

    // The listener holds the screen weakly and tests it first, so a delivery that comes after the
    // screen is gone does nothing.
    QPointer<SuppliersScreen> self(this);
    m_sub = m_repository->watchSuppliers().listen([self](const QList<models::Supplier>& suppliers) {
        if (!self)
            return;
        self->m_suppliers = suppliers;
        self->redraw();
    });
}

SuppliersScreen::~SuppliersScreen() = default;

// Looks for the query as one piece, whatever its case, in the name, phone and e-mail joined by
// blanks; the address is not searched. " 243 " finds the phone 243999000000, but "243 999" does
// not, as blanks inside the query count. A query may run across two fields: "bois 243" finds a
// name ending in "Bois" whose phone starts with 243.
bool SuppliersScreen::matches(const models::Supplier& supplier, const QString& query)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return true;
    return (supplier.name + QLatin1Char(' ') + supplier.phone + QLatin1Char(' ') + supplier.email).toLower().contains(q);
}

void SuppliersScreen::setQuery(const QString& text)
{
    // Kept trimmed and in lower case, so a query of blanks counts as empty here as it does in
    // matches().
    m_query = text.trimmed().toLower();
    m_search->setTrailing(false, !m_query.isEmpty());
    redraw();
}

void SuppliersScreen::redraw()
{
    // Unset means no list has come yet, which differs from an empty one: the first leaves the
    // loading page, the second goes on to the empty page. A query typed before then is kept and
    // applied when the list arrives.
    if (!m_suppliers)
        return;
    tradeparts::clearRows(m_rows);
    int shown = 0;
    for (const models::Supplier& s : *m_suppliers) {
        if (!matches(s, m_query))
            continue;
        // The count covers matching rows only, so a divider stands between two shown rows and
        // never above the first: three matches get two dividers.
        if (shown > 0)
            m_rows->addWidget(theme::ZeryaTheme::divider(m_rows->parentWidget()));
        m_rows->addWidget(rowFor(s));
        ++shown;
    }
    if (shown == 0) {
        m_emptyText->setText(m_query.isEmpty()
                                 ? QStringLiteral("Aucun fournisseur.\nAjoutez ceux à qui vous passez commande : le bon "
                                                  "de commande partira sur leur WhatsApp en un geste.")
                                 : QStringLiteral("Aucun fournisseur ne correspond à « ") + m_query +
                                       QStringLiteral(" »."));
        m_stack->setCurrentWidget(m_emptyPage);
        return;
    }
    m_stack->setCurrentWidget(m_listPage);
}

// Builds both forms of the facts at once, the stacked line and the columns; the row's
// resizeEvent() then only swaps their visibility.
QWidget* SuppliersScreen::rowFor(const models::Supplier& supplier)
{
    auto* row = new SuppliersRow;
    row->setObjectName(QStringLiteral("supplierRow_") + supplier.id);
    row->setCursor(Qt::PointingHandCursor);
    // The handlers capture the supplier by value, because the next delivery replaces the list it
    // came from.
    row->onTap = [this, supplier] { edit(supplier); };
    auto* h = new QHBoxLayout(row);
    // The columns' widths never hold the row wide: narrower, it stacks them.
    h->setSizeConstraint(QLayout::SetNoConstraint);
    // Ignored makes the list disregard the row's preferred width, so a row full of columns can
    // still be made narrow and get the resize that stacks them.
    row->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->setContentsMargins(theme::space::xs, theme::space::s, theme::space::xs, theme::space::s);
    h->setSpacing(theme::space::m);
    h->addWidget(
        tradeparts::roundBadge(u"local_shipping", theme::onBrandRed(), theme::brandRed(), row, SuppliersRow::kBadge));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    auto* title = new QLabel(supplier.name, row);
    title->setObjectName(QStringLiteral("supplierTitle"));
    texts->addWidget(title);
    QStringList parts;
    // Empty facts are left out, so no separator stands alone: a phone and an address without an
    // e-mail give "phone · address".
    for (const QString& p : {supplier.phone, supplier.email, supplier.address})
        if (!p.isEmpty())
            parts << p;
    auto* subtitle = new QLabel(row);
    subtitle->setObjectName(QStringLiteral("supplierSubtitle"));
    const QString line = parts.join(QStringLiteral(" · "));
    // The row has no final width yet while it is built, so the line is cut at a fixed 420 pixels;
    // the tooltip keeps it whole.
    subtitle->setText(subtitle->fontMetrics().elidedText(line, Qt::ElideRight, 420));
    subtitle->setToolTip(line);
    theme::ZeryaTheme::setTextRole(subtitle, theme::TextRole::muted);
    texts->addWidget(subtitle);
    row->stacked = subtitle;
    h->addLayout(texts, 1);
    // The same facts one by one, for the columns of a wide list.
    const struct {
        const char* name;
        QString text;
        // In pixels and the same on every row, which is what lines the columns up; together 140 +
        // 200 + 180 = 520.
        int width;
    } facts[] = {
        {"supplierRowPhone", supplier.phone, 140},
        {"supplierRowEmail", supplier.email, 200},
        {"supplierRowAddress", supplier.address, 180},
    };
    // An empty fact still gets its label, or the columns after it would shift on that row.
    for (const auto& f : facts) {
        auto* fact = new QLabel(row);
        fact->setObjectName(QString::fromLatin1(f.name));
        fact->setFixedWidth(f.width);
        fact->setText(fact->fontMetrics().elidedText(f.text, Qt::ElideRight, f.width));
        fact->setToolTip(f.text);
        theme::ZeryaTheme::setTextRole(fact, theme::TextRole::muted);
        // Hidden at first while the stacked line is not. The two must start opposite, because
        // resizeEvent() judges by the stacked line alone.
        fact->hide();
        row->columns << fact;
        h->addWidget(fact);
    }
    QToolButton* pencil = tradeparts::primaryRowButton(u"edit", QStringLiteral("supplierEdit"), row);
    connect(pencil, &QToolButton::clicked, this, [this, supplier] { edit(supplier); });
    h->addWidget(pencil);
    // Asked while the row is built, so a change of role shows at the next redraw.
    if (m_deps.isAdmin()) {
        QToolButton* bin =
            tradeparts::rowButton(u"delete_outline", theme::brandRed(), QStringLiteral("supplierDelete"), row);
        connect(bin, &QToolButton::clicked, this, [this, supplier] { confirmDelete(supplier); });
        h->addWidget(bin);
    }
    return row;
}

QCoro::Task<void> SuppliersScreen::edit(std::optional<models::Supplier> supplier)
{
    if (!m_repository)
        co_return;
    // A copy for the builder, which hands it to the form; the form does not reach back into the
    // screen.
    const data::TradeRepository repository = *m_repository;
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    // Built before the wait: temporaries inside a co_await expression are
    // not safe with this compiler.
    SheetBuilder builder = [repository, supplier](ZeryaSheet& sheet) -> QWidget* {
        auto* form = new SupplierForm(repository, supplier);
        QObject::connect(form, &SupplierForm::saved, &sheet, [&sheet] { sheet.pop(true); });
        return form;
    };
    auto showing = showZeryaSheet(this, std::move(builder), options);
    co_await guarded(this, std::move(showing));
    // Emitted whether the form saved or was dismissed, as the sheet's result is not read: it means
    // that the editing ended, not that something changed.
    emit changeDone();
}

// Takes the supplier by value: a delivery during the question rebuilds the rows, and the handler
// that held the supplier may go with its row.
QCoro::Task<void> SuppliersScreen::confirmDelete(models::Supplier supplier)
{
    if (!m_repository)
        co_return;
    auto asking = confirmAlert(
        this, QStringLiteral("supplierRemove"), QStringLiteral("Supprimer le fournisseur"),
        QStringLiteral("Supprimer « ") + supplier.name +
            QStringLiteral(" » ? Les bons de commande déjà émis gardent ses coordonnées : ils ne bougent pas."));
    const bool yes = co_await guarded(this, std::move(asking));
    // A refusal ends here, without changeDone.
    if (!yes)
        co_return;
    const data::TradeRepository repository = *m_repository;
    // A refused deletion leaves the row in place: say why.
    auto deleting = runOrReport(this, repository.deleteSupplier(supplier.id));
    co_await guarded(this, std::move(deleting));
    emit changeDone();
}

// ---------------------------------------------------------------------------

namespace {

// Adds a caption and its field to the end of the layout, so the order of the calls is the order on
// the form. The field is returned for the form to read when saving.
QLineEdit* suppliersField(QVBoxLayout* layout, QWidget* parent, const QString& label, const QString& objectName,
                          const QString& text)
{
    auto* caption = new QLabel(label, parent);
    theme::ZeryaTheme::setTextRole(caption, theme::TextRole::caption);
    layout->addWidget(caption);
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(objectName);
    layout->addWidget(field);
    return field;
}

} // namespace

SupplierForm::SupplierForm(data::TradeRepository repository, std::optional<models::Supplier> supplier,
                           QWidget* parent)
    : QWidget(parent), m_repository(std::move(repository)), m_supplier(std::move(supplier))
{
    setObjectName(QStringLiteral("supplierForm"));
    // A new supplier starts from an empty one, so the same lines fill the fields in both cases;
    // m_supplier itself stays unset and decides the title here and the id in submit().
    const models::Supplier initial = m_supplier.value_or(models::Supplier{});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::space::xl, theme::space::l, theme::space::xl, theme::space::l);
    auto* title = new QLabel(m_supplier ? QStringLiteral("Modifier le fournisseur")
                                        : QStringLiteral("Nouveau fournisseur"),
                             this);
    title->setObjectName(QStringLiteral("supplierFormTitle"));
    theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
    layout->addWidget(title);

    m_name = suppliersField(layout, this, QStringLiteral("Nom"), QStringLiteral("supplierName"), initial.name);
    // Built with the form but hidden; submit() shows it when the name is missing and hides it
    // again once there is one.
    m_nameError = new QLabel(QStringLiteral("Champ requis"), this);
    m_nameError->setObjectName(QStringLiteral("supplierNameError"));
    theme::ZeryaTheme::setTextRole(m_nameError, theme::TextRole::error);
    m_nameError->hide();
    layout->addWidget(m_nameError);
    m_phone = suppliersField(layout, this, QStringLiteral("WhatsApp (indicatif compris)"),
                             QStringLiteral("supplierPhone"), initial.phone);
    m_phone->setPlaceholderText(QStringLiteral("ex. 243999000000"));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    auto* phoneHelp = new QLabel(QStringLiteral("C'est par ce numéro que partent les bons de commande."), this);
    theme::ZeryaTheme::setTextRole(phoneHelp, theme::TextRole::hint);
    layout->addWidget(phoneHelp);
    m_email = suppliersField(layout, this, QStringLiteral("E-mail"), QStringLiteral("supplierEmail"), initial.email);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_address =
        suppliersField(layout, this, QStringLiteral("Adresse"), QStringLiteral("supplierAddress"), initial.address);
    auto* noteCaption = new QLabel(QStringLiteral("Note interne"), this);
    theme::ZeryaTheme::setTextRole(noteCaption, theme::TextRole::caption);
    layout->addWidget(noteCaption);
    m_note = new QPlainTextEdit(initial.note, this);
    m_note->setObjectName(QStringLiteral("supplierNote"));
    // Two lines plus 16 pixels: 50 for a line spacing of 17.
    m_note->setFixedHeight(m_note->fontMetrics().lineSpacing() * 2 + 16);
    layout->addWidget(m_note);

    auto* actions = new QHBoxLayout;
    m_save = new QPushButton(QStringLiteral("Enregistrer"), this);
    m_save->setObjectName(QStringLiteral("supplierSave"));
    theme::ZeryaTheme::makeFilled(m_save);
    actions->addWidget(m_save, 1);
    m_spinner = new ProgressRing(18, 2, this);
    m_spinner->setObjectName(QStringLiteral("supplierSaving"));
    m_spinner->hide();
    actions->addWidget(m_spinner);
    layout->addLayout(actions);
    connect(m_save, &QPushButton::clicked, this, [this] { submit(); });
    m_name->setFocus();
}

// Saves what the fields hold. The form may be destroyed during the wait, so what is needed
// afterwards is copied or held weakly beforehand.
QCoro::Task<void> SupplierForm::submit()
{
    // Set until the save has failed or the form closes, so a second call during the wait cannot
    // save twice.
    if (m_saving)
        co_return;
    // The name is the one required field; blanks alone do not count as a name.
    if (m_name->text().trimmed().isEmpty()) {
        m_nameError->show();
        co_return;
    }
    m_nameError->hide();
    m_saving = true;
    m_save->setEnabled(false);
    m_save->setText(QString());
    m_spinner->show();
    QPointer<SupplierForm> self(this);
    models::Supplier supplier;
    // A changed supplier keeps its id; a new one goes with an empty id.
    supplier.id = m_supplier ? m_supplier->id : QString();
    supplier.name = m_name->text();
    supplier.phone = m_phone->text();
    supplier.email = m_email->text();
    supplier.address = m_address->text();
    supplier.note = m_note->toPlainText();
    // The call runs on this copy, which lives in the coroutine, and not on the member, which would
    // go with the form.
    const data::TradeRepository repository = m_repository;
    // Taken before the wait, since a destroyed form can no longer be asked for its window.
    QWidget* host = window();
    QPointer<QWidget> hostGuard(host);
    bool ok = false;
    QString failure;
    try {
        co_await repository.saveSupplier(supplier);
        ok = true;
    } catch (...) {
        // The text must be made inside the handler, where the current exception is still set; both
        // outcomes are then treated below.
        failure = errorText(std::current_exception());
    }
    if (ok) {
        // Shown over the screen under the sheet, which closes now, even if the form is gone already.
        QWidget* over = self && self->parentWidget() ? self->window()->parentWidget() : nullptr;
        // Prefers the window under the sheet, then the one noted before the wait if it still
        // exists.
        SnackBar::showMessage(over ? over : (hostGuard ? hostGuard.data() : nullptr),
                              QStringLiteral("Fournisseur enregistré ✅"), SnackKind::Success, 4000);
        // Placed after the message, so the success is told even without a form; the lines below
        // need a living one.
        endIfGone(self);
        // Makes edit() close the sheet that holds this form, so nothing may touch the form after
        // it. The form is left locked, as it is about to go.
        emit saved();
        co_return;
    }
    endIfGone(self);
    SnackBar::failure(this, QStringLiteral("Enregistrement impossible : ") + failure);
    // Undoes each step taken before the wait, so the user can correct the fields, which keep their
    // text, and try again. A step added above needs its reverse here, or a failed save leaves the
    // form locked.
    m_saving = false;
    m_save->setEnabled(true);
    m_save->setText(QStringLiteral("Enregistrer"));
    m_spinner->hide();
}

} // namespace zerya::ui
