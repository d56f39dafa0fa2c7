/*
 * Shows a workspace's payment modes and lets an administrator add, edit and switch them. The
 * constructor builds the list only for an administrator with a workspace; otherwise it shows one
 * message and leaves m_repository empty, which edit and setActive test before doing anything.
 * prepare seeds the collection, then listens to the live stream, and showModes rebuilds the rows
 * from each list received. edit and setActive write through the repository and leave the redrawing
 * to that stream. After a successful write both reload the session's model, then announce the end
 * with changeDone.
 */
#include "catalogue/ui/payment_modes_screen.h"

#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/page_body.h"
#include "widgets/sheets/alert_dialog.h"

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

using data::ListedPaymentMode;
using models::PaymentMode;

PaymentModesScreen::PaymentModesScreen(ReferenceListDeps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("paymentModesScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    listparts::addAppBar(root, this, QStringLiteral("Moyens de paiement"), m_deps);

    // Having no signed-in user gives the same message as not being an administrator. This test
    // must stay ahead of the tenantId one, which reads m_deps.user without checking it. Both early
    // returns leave m_stack, m_rows and m_add null, so nothing that uses them may be started on
    // those paths.
    if (!m_deps.user || !m_deps.user->isAdmin()) {
        root->addWidget(listparts::centredText(QStringLiteral("Seul l'administrateur de l'entreprise tient cette liste."),
                                               QStringLiteral("paymentModesAdminOnly"), this),
                        1);
        return;
    }
    if (m_deps.user->tenantId.isEmpty()) {
        root->addWidget(listparts::centredText(ui::texts::aucuneEntreprise(),
                                               QStringLiteral("paymentModesNoWorkspace"), this),
                        1);
        return;
    }
    m_repository.emplace(m_deps.user->tenantId, m_deps.documents);

    const PageBody body = pageBody(this, QStringLiteral("paymentModesLoading"));
    root->addWidget(body.widget, 1);
    m_stack = body.stack;

    const listparts::ScrollColumn list = listparts::scrollColumn(m_stack, QStringLiteral("paymentModesList"));
    m_listPage = list.scroll;
    list.column->addWidget(listparts::note(
        QStringLiteral("Ces moyens sont proposés partout où l'on encaisse : ventes de terrain, validation en caisse, "
                       "abonnements. L'espèce est toujours présente et ne peut pas être retirée."),
        QStringLiteral("paymentModesNote"), list.scroll->widget()));
    list.column->addWidget(theme::ZeryaTheme::divider(list.scroll->widget()));
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    list.column->addLayout(m_rows);
    list.column->addStretch(1);
    m_stack->addWidget(m_listPage);

    QPushButton* add = listparts::floatingAdd(body.grid, body.widget, QStringLiteral("Ajouter"),
                                              QStringLiteral("paymentModesAdd"));
    m_add = add;
    // Hidden until prepare has finished seeding, so that no mode can be added from here while the
    // default ones may still be being written.
    m_add->hide();
    connect(add, &QPushButton::clicked, this, [this] { edit(std::nullopt); });

    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle, so the constructor returns as soon as prepare first suspends.
    prepare();
}

PaymentModesScreen::~PaymentModesScreen() = default;

// Keeps the parts in a fixed order and gives an empty string when none applies, in which case
// rowFor adds no second line. A withdrawn mode labelled "Chèque" with the Dosra name "Cheque"
// gives "Dosra : Cheque · Retiré des listes de choix"; were both names the same, only the last
// part would remain.
QString PaymentModesScreen::subtitleOf(const ListedPaymentMode& listed)
{
    QStringList parts;
    if (listed.mode.code == PaymentMode::kCash)
        parts << QStringLiteral("Moyen par défaut, non retirable");
    const QString dosra = listed.mode.dosraLabel.value_or(QString());
    if (!dosra.isEmpty() && dosra != listed.mode.label)
        parts << QStringLiteral("Dosra : ") + dosra;
    if (!listed.active)
        parts << QStringLiteral("Retiré des listes de choix");
    return parts.join(QStringLiteral(" · "));
}

QCoro::Task<void> PaymentModesScreen::prepare()
{
    const data::PaymentModeRepository repository = *m_repository;
    // Only reached by an administrator: others never seed. On a failure the
    // list shows whatever the collection holds.
    co_await attempt(this, repository.seedIfEmpty());
    m_ready = true;
    m_add->show();
    // The stream may deliver after the screen is destroyed, so the callbacks hold a QPointer,
    // which is then null, rather than `this`.
    QPointer<PaymentModesScreen> self(this);
    // No error view: the ring stays until the stream recovers.
    m_sub = m_repository->watchAll().listen(
        [self](const QList<ListedPaymentMode>& modes) {
            if (self)
                self->showModes(modes);
        },
        [self](std::exception_ptr) {
            if (self)
                self->m_stack->setCurrentIndex(0);
        });
}

// Every delivery replaces all the rows, so nothing kept in a row widget survives a change.
// Switching to the list page comes last and takes the place of the ring; an empty list shows the
// page with its note and no rows.
void PaymentModesScreen::showModes(const QList<ListedPaymentMode>& modes)
{
    listparts::clearRows(m_rows);
    for (const ListedPaymentMode& m : modes)
        m_rows->addWidget(rowFor(m));
    m_stack->setCurrentWidget(m_listPage);
}

QWidget* PaymentModesScreen::rowFor(const ListedPaymentMode& listed)
{
    const PaymentMode& mode = listed.mode;
    const bool cash = mode.code == PaymentMode::kCash;
    const bool active = listed.active;
    // Created without a parent: showModes adds it to m_rows, and the layout gives it one.
    auto* row = new TapFrame;
    row->setObjectName(QStringLiteral("paymentModeRow_%1").arg(mode.code));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, theme::space::s, 0, theme::space::s);
    auto* icon = new QLabel(row);
    listparts::themedGlyph(icon, cash ? u"payments" : u"account_balance_wallet",
                           [active](const theme::ThemeData& t) {
                               return active ? theme::brandRed() : listparts::disabledText(t);
                           },
                           24);
    h->addWidget(icon);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    auto* title = new ElidedLabel(mode.label, row);
    title->setObjectName(QStringLiteral("paymentModeTitle"));
    QFont f = title->font();
    f.setWeight(QFont::DemiBold);
    f.setStrikeOut(!listed.active);
    title->setFont(f);
    // Only withdrawn modes get a colour of their own; the others keep the label's normal text
    // colour.
    if (!listed.active)
        theme::ZeryaTheme::styleWith(title, [](const theme::ThemeData& t) {
            return QStringLiteral("color: %1;").arg(theme::css(listparts::disabledText(t)));
        });
    texts->addWidget(title);
    const QString subtitleText = subtitleOf(listed);
    if (!subtitleText.isEmpty()) {
        auto* subtitle = new QLabel(subtitleText, row);
        subtitle->setObjectName(QStringLiteral("paymentModeSubtitle"));
        theme::ZeryaTheme::setTextRole(subtitle, theme::TextRole::caption);
        texts->addWidget(subtitle);
    }
    h->addLayout(texts, 1);

    QToolButton* editButton = listparts::editButton(QStringLiteral("Modifier"), QStringLiteral("paymentModeEdit"), row);
    // `listed` is captured by value because the list it came from is gone by the time of a click.
    // Its order is passed along so that saving an edited mode writes back the same position.
    connect(editButton, &QToolButton::clicked, this, [this, listed] { edit(listed.mode, listed.order); });
    h->addWidget(editButton);
    // Cash gets no switch, which is how this screen keeps it from being withdrawn; its name can
    // still be edited.
    if (!cash) {
        auto* toggle = new ToggleSwitch(row);
        toggle->setObjectName(QStringLiteral("paymentModeSwitch"));
        toggle->setChecked(listed.active);
        const int code = mode.code;
        // Connected to clicked, not toggled: clicked comes from the user only, so neither the
        // setChecked above nor the one inside the handler sets off another write. If the write
        // fails, the switch is already showing the right state.
        connect(toggle, &QCheckBox::clicked, this, [this, toggle, code](bool on) {
            // The switch shows the stored value: the live list moves it.
            toggle->setChecked(!on);
            setActive(code, on);
        });
        h->addWidget(toggle);
    }
    return row;
}

QCoro::Task<void> PaymentModesScreen::setActive(int code, bool active)
{
    if (!m_repository)
        co_return;
    QPointer<PaymentModesScreen> self(this);
    // A copy in the coroutine's own frame, so the calls after a suspension do not go through a
    // member of a screen that may have been destroyed meanwhile.
    const data::PaymentModeRepository repository = *m_repository;
    bool written = false;
    if (active)
        written = co_await runOrReport(this, repository.enable(code));
    else
        written = co_await runOrReport(this, repository.disable(code));
    if (written)
        co_await repository.chargerDansLeModele();
    endIfGone(self);
    emit changeDone();
}

QCoro::Task<void> PaymentModesScreen::edit(std::optional<PaymentMode> existing, qint64 order)
{
    if (!m_repository)
        co_return;
    QPointer<PaymentModesScreen> self(this);
    const bool isNew = !existing.has_value();

    QDialog* dialog = alertDialog(this, QStringLiteral("paymentModeDialog"),
                                  isNew ? QStringLiteral("Nouveau moyen")
                                        : QStringLiteral("Modifier « ") + existing->label + QStringLiteral(" »"));
    // The cast is unchecked: it relies on alertDialog having given the dialog a vertical box
    // layout.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());
    QLineEdit* name = listparts::dialogField(lay, dialog, QStringLiteral("Nom"), QStringLiteral("Mobile Money, Chèque…"),
                                             QStringLiteral("paymentModeName"));
    name->setText(existing ? existing->label : QString());
    QLineEdit* dosra = listparts::dialogField(lay, dialog, QStringLiteral("Nom chez Dosra (facultatif)"),
                                              QStringLiteral("Laissez vide si c'est le même"),
                                              QStringLiteral("paymentModeDosra"),
                                              QStringLiteral("À remplir seulement si Dosra l'écrit autrement."));
    dosra->setText(existing ? existing->dosraLabel.value_or(QString()) : QString());
    name->setFocus();

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton* cancel =
        addDialogAction(actions, dialog, QStringLiteral("paymentModeCancel"), QStringLiteral("Annuler"));
    QPushButton* confirm = listparts::filledRedAction(
        dialog, isNew ? QStringLiteral("Ajouter") : QStringLiteral("Enregistrer"), QStringLiteral("paymentModeConfirm"));
    actions->addWidget(confirm);
    lay->addLayout(actions);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);

    // The callback copies the trimmed texts into strings that live in this coroutine's frame, so
    // the code after the wait does not depend on the dialog's fields still existing. The
    // references stay valid while the coroutine is suspended, since its frame is kept.
    QString typedName;
    QString typedDosra;
    std::function<void(int)> read = [&typedName, &typedDosra, name, dosra](int) {
        typedName = name->text().trimmed();
        typedDosra = dosra->text().trimmed();
    };
    QCoro::Task<int> asking = runAlertDialog(dialog, std::move(read));
    const int result = co_await guarded(this, std::move(asking));
    // A dismissed dialog, or a name made only of spaces, ends here: nothing is written and
    // changeDone is not emitted.
    if (result != QDialog::Accepted || typedName.isEmpty())
        co_return;

    const data::PaymentModeRepository repository = *m_repository;
    // The lambda is itself a coroutine, so it captures nothing and takes its arguments by value:
    // they are then kept in its own frame across each suspension. Wrapping both steps in one task
    // lets a failure of nextCode or of save be reported in the same way.
    auto save = [](data::PaymentModeRepository repository, std::optional<PaymentMode> existing, qint64 order,
                   QString label, QString dosraLabel) -> QCoro::Task<void> {
        PaymentMode mode;
        if (existing) {
            mode.code = existing->code;
        } else {
            // A new mode's position follows from its code, ignoring the `order` passed in: code 12
            // gives 912. Newer, higher codes thus get higher positions.
            mode.code = co_await repository.nextCode();
            order = 900 + mode.code;
        }
        mode.label = label;
        // The mode is built afresh, so clearing this field while editing leaves dosraLabel unset
        // instead of keeping the old name.
        if (!dosraLabel.isEmpty())
            mode.dosraLabel = dosraLabel;
        co_await repository.save(mode, order);
    };
    const bool written =
        co_await runOrReport(this, save(repository, existing, order, typedName, typedDosra));
    if (written)
        co_await repository.chargerDansLeModele();
    endIfGone(self);
    emit changeDone();
}

} // namespace zerya::ui
