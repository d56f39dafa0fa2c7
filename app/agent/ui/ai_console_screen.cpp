/*
 * Shows what the AI agent cost on a period over a list of workspaces, and opens a sheet on one of
 * them to switch its agent and edit the templates it may send. The widgets keep no figures of
 * their own: a controller holds the state, emits `changed`, and `rebuild()` then empties the body
 * and draws it again from that state. A click starts a coroutine that calls the controller, so
 * what it did comes back through the same signal. The template form is a modal dialog whose
 * outcome travels in a shared optional. When the workspace sheet closes, the console reads its
 * list again.
 */
#include "agent/ui/ai_console_screen.h"

#include "agent/state/ai_console_controller.h"
#include "agent/state/ai_tenant_controller.h"
#include "base/clock.h"
#include "base/guarded_await.h"
#include "base/values.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/load_failure.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/alert_dialog.h"
#include "widgets/sheets/date_range_dialog.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace zerya::ui {

using models::AiTemplateDecl;
using models::AiTemplateSource;

namespace {

QLabel* aiConsoleText(const QString& text, const QString& name, QWidget* parent)
{
    return plainText(text, parent, name);
}

// Works on a copy of the label's font and sets it back, since changes to the copy don't reach the
// label by themselves. `size` is in pixels and has to be above zero, as QFont refuses other pixel
// sizes.
QLabel* aiConsoleStrong(const QString& text, const QString& name, int size, QFont::Weight weight, QWidget* parent)
{
    QLabel* label = aiConsoleText(text, name, parent);
    QFont f = label->font();
    f.setWeight(weight);
    f.setPixelSize(size);
    label->setFont(f);
    return label;
}

// The lambda ignores the theme it is given, because the brand red takes no theme: costs and errors
// keep one colour whatever theme is current.
void aiConsoleRed(QLabel* label)
{
    theme::ZeryaTheme::styleWith(label, [](const theme::ThemeData&) {
        return QStringLiteral("color:%1;").arg(theme::css(theme::brandRed()));
    });
}

// With no colour, the glyph takes the hint colour of the theme current when the lambda runs, not
// the one current when the label was made. A given colour is kept as it is.
QLabel* aiConsoleGlyph(QStringView name, std::optional<QColor> colour, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // A QStringView owns no characters, so the lambda, which outlives this call, needs its own
    // QString.
    const QString n = name.toString();
    theme::ZeryaTheme::follow(label, [label, n, colour, size] {
        icons::setGlyph(label, n, colour.value_or(theme::ZeryaTheme::current().hint), size);
    });
    return label;
}

// Leaves the look of the button open: callers follow up with `makeOutlined()` or
// `makeTextButton()`, and connect the click themselves.
QPushButton* aiConsoleButton(const QString& text, QStringView icon, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(mnemonicSafe(text), parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    const QString n = icon.toString();
    theme::ZeryaTheme::follow(button, [button, n] {
        button->setIcon(icons::icon(n, theme::brandRed(), 18)); // outlined and text buttons write in red
    });
    return button;
}

// The frame is a TapFrame behind a QFrame pointer. `ligneTenant()` relies on that when it casts
// back to set `onTap`, so the type built here can't change alone.
QFrame* aiConsoleCard(const QString& name, QWidget* parent)
{
    auto* card = new TapFrame(parent);
    card->setObjectName(name);
    theme::ZeryaTheme::styleWith(card, [name](const theme::ThemeData& t) {
        // The rule is tied to the object name because QLabel is itself a QFrame: a bare `QFrame`
        // selector would draw the background and border around the texts inside the card too.
        // Renaming the card afterwards would lose its style.
        return QStringLiteral("QFrame#%1{background:%2;border:1px solid %3;border-radius:%4px;}")
            .arg(name, theme::css(t.surface), theme::css(t.divider))
            .arg(theme::radius::l);
    });
    return card;
}

QString aiConsoleRange(const QString& from, const QString& to)
{
    return from + QStringLiteral(" → ") + to;
}

// What the template form gives back once saved: the declaration to write,
// none when cancelled or left without a name.
struct AiConsoleForm {
    QDialog* dialog = nullptr;
    // Takes the dialog's result code and fills `result`. It holds plain pointers to the fields, so
    // it has to run before the dialog is destroyed.
    std::function<void(int)> read;
    // Shared because `read` is moved away to the code that runs the dialog, while the waiting
    // coroutine still needs the value once the dialog is gone.
    std::shared_ptr<std::optional<AiTemplateDecl>> result;
};

// Builds the dialog without showing it and returns the three pieces `aiConsoleForm()` needs. It is
// a plain function, so its capturing lambdas stay out of the coroutine. Without `decl` the form
// starts blank and creates; with one it starts from those values and edits.
AiConsoleForm aiConsoleBuildForm(QWidget* from, const QList<AiTemplateSource>& sources,
                                 const std::optional<AiTemplateDecl>& decl)
{
    const bool creating = !decl;
    const AiTemplateDecl start = decl.value_or(AiTemplateDecl());
    QDialog* dialog = alertDialog(from, QStringLiteral("aiTemplateForm"),
                                  creating ? QStringLiteral("Déclarer un modèle") : QStringLiteral("Modifier"));
    // The cast is unchecked: it depends on `alertDialog()` laying its dialog out with a
    // QVBoxLayout.
    auto* lay = static_cast<QVBoxLayout*>(dialog->layout());

    lay->addWidget(sheetCaption(QStringLiteral("Nom exact chez Meta"), dialog));
    auto* name = new QLineEdit(start.name, dialog);
    name->setObjectName(QStringLiteral("aiTemplateName"));
    // A template is addressed by its name, as in `retirer(name)`, so the name can be typed on
    // creation and stays fixed during an edit.
    name->setReadOnly(!creating);
    name->setMinimumWidth(420);
    lay->addWidget(name);
    lay->addWidget(sheetHint(QStringLiteral("Tel qu'il apparaît dans vos modèles approuvés."), dialog));

    lay->addWidget(sheetCaption(QStringLiteral("Langue"), dialog));
    auto* lang = new QLineEdit(start.lang, dialog);
    lang->setObjectName(QStringLiteral("aiTemplateLang"));
    lay->addWidget(lang);

    lay->addWidget(sheetCaption(QStringLiteral("À quoi il sert"), dialog));
    auto* description = new QPlainTextEdit(start.description, dialog);
    description->setObjectName(QStringLiteral("aiTemplateDescription"));
    const int line = description->fontMetrics().lineSpacing();
    // Room for two to three lines of text plus 16 pixels: with a line spacing of 17, the field is
    // between 50 and 67 pixels high.
    description->setMinimumHeight(2 * line + 16);
    description->setMaximumHeight(3 * line + 16);
    lay->addWidget(description);
    lay->addWidget(sheetHint(
        QStringLiteral("C'est CE texte que l'agent lit pour choisir. Décrivez la situation, pas le message."), dialog));

    auto* varsTitle = aiConsoleStrong(QStringLiteral("Variables, dans l'ordre du modèle"),
                                      QStringLiteral("aiTemplateVarsTitle"), theme::text::label, QFont::DemiBold, dialog);
    lay->addWidget(varsTitle);
    auto* varsBox = new QWidget(dialog);
    auto* vars = new QVBoxLayout(varsBox);
    vars->setContentsMargins(0, 0, 0, 0);
    vars->setSpacing(theme::space::xxs);
    lay->addWidget(varsBox);

    // The working list of variables, shared by the chips that append, the row buttons that remove
    // and `read`, which takes the final state. It is a copy, so cancelling leaves the declaration
    // as it was.
    auto params = std::make_shared<QStringList>(start.params);
    // The function has to call itself from the rows it creates. It holds itself through a weak
    // pointer, since a strong one would form a cycle that keeps it and the list alive; the chips
    // and `read` hold the strong ones.
    auto redraw = std::make_shared<std::function<void()>>();
    *redraw = [vars, varsBox, params, weak = std::weak_ptr<std::function<void()>>(redraw)] {
        clearLayout(vars);
        // The position in the list is the number of the variable in the template, counted from 1.
        // With a, b and c, removing b leaves a as {{1}} and moves c from {{3}} to {{2}}, which is
        // why the rows are redrawn as a whole.
        for (int i = 0; i < params->size(); ++i) {
            auto* row = new QWidget(varsBox);
            row->setObjectName(QStringLiteral("aiTemplateVar"));
            row->setProperty("source", params->at(i));
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(new QLabel(QStringLiteral("{{%1}}").arg(i + 1), row));
            h->addWidget(new QLabel(params->at(i), row), 1);
            auto* remove = new QToolButton(row);
            remove->setObjectName(QStringLiteral("aiTemplateVarRemove"));
            remove->setText(QStringLiteral("✕"));
            remove->setAutoRaise(true);
            // `i` is the index at the time of drawing. It stays right because both ways of
            // changing the list redraw the rows straight after.
            QObject::connect(remove, &QToolButton::clicked, row, [params, weak, i] {
                params->removeAt(i);
                // The rows go with deleteLater: redrawing from a row's own click is safe.
                if (auto again = weak.lock(); again && *again)
                    (*again)();
            });
            h->addWidget(remove);
            vars->addWidget(row);
        }
    };
    (*redraw)();

    auto* chips = new QWidget(dialog);
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(theme::space::xs);
    auto* button = new QComboBox(dialog);
    button->setObjectName(QStringLiteral("aiTemplateButton"));
    // The first entry carries an invalid QVariant, which `read` tells apart from a key and turns
    // into no button variable.
    button->addItem(QStringLiteral("Aucun bouton"), QVariant());
    for (const AiTemplateSource& s : sources) {
        auto* chip = new QPushButton(mnemonicSafe(s.cle), chips);
        chip->setObjectName(QStringLiteral("aiTemplateSourceChip"));
        chip->setProperty("cle", s.cle);
        chip->setToolTip(s.quoi);
        chip->setCursor(Qt::PointingHandCursor);
        const QString cle = s.cle;
        // Appends without looking for duplicates: a template may use the same source twice, and
        // clicking one chip two times fills two places, say {{1}} and {{2}}.
        QObject::connect(chip, &QPushButton::clicked, dialog, [params, redraw, cle] {
            params->append(cle);
            (*redraw)();
        });
        chipRow->addWidget(chip);
        // The key is stored as item data as well as text, since both `findData()` below and `read`
        // go by the data.
        button->addItem(s.cle, s.cle);
    }
    chipRow->addStretch(1);
    lay->addWidget(chips);
    if (start.buttonUrlParam && !start.buttonUrlParam->isEmpty()) {
        // `findData()` gives -1 for a key that the sources don't list. The key is then added as an
        // extra entry and selected, so that saving an edit of something else doesn't drop the
        // declared button variable.
        int at = button->findData(*start.buttonUrlParam);
        if (at < 0) {
            button->addItem(*start.buttonUrlParam, *start.buttonUrlParam);
            at = button->count() - 1;
        }
        button->setCurrentIndex(at);
    }
    lay->addWidget(sheetCaption(QStringLiteral("Variable du bouton (URL)"), dialog));
    lay->addWidget(button);
    lay->addWidget(sheetHint(QStringLiteral("Le suffixe de l'URL du bouton — souvent idmClient. Meta n'attend que "
                                            "lui : l'adresse de base est figée dans le modèle approuvé."),
                             dialog));

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = addDialogAction(actions, dialog, QStringLiteral("aiTemplateCancel"), QStringLiteral("Annuler"));
    auto* save = addDialogAction(actions, dialog, QStringLiteral("aiTemplateSave"), QStringLiteral("Enregistrer"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
    lay->addLayout(actions);
    // In an edit the name is read-only, so the focus is left where the dialog puts it.
    if (creating)
        name->setFocus();

    AiConsoleForm form;
    form.dialog = dialog;
    form.result = std::make_shared<std::optional<AiTemplateDecl>>();
    // Turns the fields into a declaration, but writes `result` last: after a cancel or with a
    // blank name it stays empty, and the caller sees both cases as nothing to save.
    form.read = [result = form.result, name, lang, description, button, params, redraw](int code) {
        redraw->operator=(nullptr); // the rows' callbacks end with the dialog
        if (code != QDialog::Accepted)
            return;
        AiTemplateDecl t;
        t.name = name->text().trimmed();
        // The name has been trimmed first, so one made of spaces counts as missing.
        if (t.name.isEmpty())
            return;
        const QString l = lang->text().trimmed();
        // A blank language falls back to French: "  " gives "fr", while " en " gives "en".
        t.lang = l.isEmpty() ? QStringLiteral("fr") : l;
        t.description = description->toPlainText().trimmed();
        t.params = *params;
        const QVariant chosen = button->currentData();
        // The type is tested first because the entry for no button holds an invalid QVariant;
        // `buttonUrlParam` then keeps its empty default.
        if (chosen.typeId() == QMetaType::QString && !chosen.toString().isEmpty())
            t.buttonUrlParam = chosen.toString();
        *result = t;
    };
    return form;
}

// Shows the form and completes with the declaration to write, or none. Sources and declaration
// come by value, so the coroutine's frame owns them however long the dialog stays open.
QCoro::Task<std::optional<AiTemplateDecl>> aiConsoleForm(QWidget* from, QList<AiTemplateSource> sources,
                                                         std::optional<AiTemplateDecl> decl)
{
    AiConsoleForm form = aiConsoleBuildForm(from, sources, decl);
    // Taken before the wait, so the outcome doesn't depend on what becomes of `form` once its
    // `read` has been moved out.
    const std::shared_ptr<std::optional<AiTemplateDecl>> result = form.result;
    co_await runAlertDialog(form.dialog, std::move(form.read));
    co_return *result;
}

} // namespace

namespace {

// Made outside the coroutines: GCC 12 mishandles capturing lambdas and
// braced lists in them.
SheetBuilder aiConsoleSheetBuilder(const data::SuperAdminRepository& repository,
                                          const data::AiTenantUsage& tenant, const QString& from, const QString& to)
{
    // Captures copies, as the builder is kept by the sheet code and may run after the caller's own
    // variables have changed. The content is created without a parent, so the code that calls the
    // builder has to take it over.
    return [repository, tenant, from, to](ZeryaSheet&) -> QWidget* {
        return new AiTenantSheet(repository, tenant.tenantId, tenant.name, from, to);
    };
}

// Both ends are set to midnight local time. The last day is therefore marked by its start, not its
// end, which is enough here because `choisirPlage()` reads back the dates alone.
DateRange aiConsoleDays(const QDate& start, const QDate& end)
{
    return DateRange{QDateTime(start, QTime(0, 0)), QDateTime(end, QTime(0, 0))};
}

} // namespace

// The console.

AiConsoleScreen::AiConsoleScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    // Order matters here: the bar comes first so that going back works even for a refused user,
    // then the controller, whose `allowed()` decides whether the rest is built, and the first read
    // comes last, once there is a body to draw in.
    setObjectName(QStringLiteral("aiConsoleScreen"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    auto* bar = new ZeryaAppBar(QStringLiteral("Agent IA — parc"), {}, nullptr, m_deps.showBack, this);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    lay->addWidget(bar);

    m_controller = new state::AiConsoleController(m_deps.user, m_deps.client, this);
    // Connected before the access check, so the signal can also arrive on a refused screen, where
    // no body exists; `rebuild()` returns at once in that case.
    connect(m_controller, &state::AiConsoleController::changed, this, [this] { rebuild(); });
    // A refused user gets the message and nothing else: no refresh button, no body and no read
    // started from here.
    if (!m_controller->allowed()) {
        auto* refused = aiConsoleText(data::SuperAdminException::kRefused, QStringLiteral("aiConsoleRefused"), this);
        refused->setAlignment(Qt::AlignCenter);
        refused->setMargin(theme::space::xl);
        lay->addWidget(refused, 1);
        return;
    }

    m_refresh = new QPushButton(this);
    m_refresh->setObjectName(QStringLiteral("aiConsoleRefresh"));
    m_refresh->setFlat(true);
    m_refresh->setToolTip(QStringLiteral("Rafraîchir"));
    theme::ZeryaTheme::follow(m_refresh, [refresh = m_refresh] {
        refresh->setIcon(icons::icon(u"refresh", theme::ZeryaTheme::current().appBarForeground, 22));
    });
    // A QCoro task can't be given to a signal directly. `QCoro::connect()` lets it run on with an
    // empty continuation bound to this screen, which is skipped if the screen has been destroyed
    // by then.
    connect(m_refresh, &QPushButton::clicked, this, [this] { QCoro::connect(charger(), this, [] {}); });
    bar->addActionWidget(m_refresh);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_bodyBox = new QWidget(scroll);
    m_bodyBox->setObjectName(QStringLiteral("aiConsoleBody"));
    m_body = new QVBoxLayout(m_bodyBox);
    m_body->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::xl);
    m_body->setSpacing(theme::space::m);
    scroll->setWidget(readableColumn(m_bodyBox, scroll));
    lay->addWidget(scroll, 1);

    // Draws the state before the first read, so the screen doesn't depend on a signal to get its
    // first content.
    rebuild();
    QCoro::connect(charger(), this, [] {});
}

AiConsoleScreen::~AiConsoleScreen() = default;

bool AiConsoleScreen::allowed() const
{
    return m_controller->allowed();
}

bool AiConsoleScreen::loading() const
{
    return m_controller->loading();
}

QString AiConsoleScreen::error() const
{
    return m_controller->error();
}

QDate AiConsoleScreen::periodStart() const
{
    return m_controller->periodStart();
}

QDate AiConsoleScreen::periodEnd() const
{
    return m_controller->periodEnd();
}

// Refers to the optional inside the controller, whose content a new read may replace. Code that
// goes on after a `co_await` should copy what it needs, as `ouvrirTenant()` does.
const std::optional<data::AiParcOverview>& AiConsoleScreen::overview() const
{
    return m_controller->overview();
}

// Returns the controller's own task rather than awaiting it, so no second coroutine frame is made.
// The first read, the refresh button and the retry button all come through here.
QCoro::Task<void> AiConsoleScreen::charger()
{
    return m_controller->charger();
}

// Lets the user pick a period, starting from the one shown. Closing the dialog without a choice
// leaves period and figures alone; otherwise the controller takes the new dates.
QCoro::Task<void> AiConsoleScreen::choisirPlage()
{
    if (!m_controller->allowed())
        co_return;
    // The local date, not the UTC one: just after midnight they can differ, and the calendar's
    // last day would be wrong. The first day offered is 1 January two years back, so 1 January
    // 2023 on any day of 2025.
    const QDate today = zerya::now().toLocalTime().date();
    const DateRange initial = aiConsoleDays(m_controller->periodStart(), m_controller->periodEnd());
    const std::optional<DateRange> picked = co_await guarded(
        this, DateRangeDialog::pick(this, QStringLiteral("Période de consommation"), QDate(today.year() - 2, 1, 1),
                                    today, initial));
    if (!picked)
        co_return;
    QCoro::Task<void> reading = m_controller->choisirPeriode(picked->start.date(), picked->end.date());
    co_await std::move(reading);
}

// Opens the sheet on the period the console is showing. `tenant` comes by value because the list
// it was taken from can be replaced while the sheet is open.
QCoro::Task<void> AiConsoleScreen::ouvrirTenant(data::AiTenantUsage tenant)
{
    if (!m_controller->allowed() || !m_controller->overview())
        co_return;
    // Dereferenced without a test: the check of `allowed()` above stands for the repository being
    // there.
    const data::SuperAdminRepository repository = *m_controller->repository();
    const QString from = dayKey(m_controller->periodStart());
    const QString to = dayKey(m_controller->periodEnd());
    SheetBuilder builder = aiConsoleSheetBuilder(repository, tenant, from, to);
    SheetOptions options;
    options.showDragHandle = true;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    co_await guarded(this, showZeryaSheet(this, std::move(builder), options));
    // What the sheet changed shows in the list.
    QCoro::Task<void> reading = m_controller->charger();
    co_await std::move(reading);
}

// Draws one of four states, tested in this order: first read under way, failure, nothing read,
// figures. The order decides what wins: a failure hides older figures, and a retry with no figures
// yet shows the ring instead of the last failure. Each way out emits `changed`, so listeners hear
// of every redraw.
void AiConsoleScreen::rebuild()
{
    // No body means a refused screen, which has no `m_refresh` either, so this test also covers
    // the call on that button below.
    if (!m_body)
        return;
    const bool loading = m_controller->loading();
    const QString& error = m_controller->error();
    const std::optional<data::AiParcOverview>& overview = m_controller->overview();
    // The button sits in the bar and survives the redraw. Disabling it during a read keeps a
    // second one from being started with it.
    m_refresh->setEnabled(!loading);
    // The widget whose click led here may be among those removed; that works because
    // `clearLayout()` deletes later. No pointer to a widget of the body can be kept from one
    // redraw to the next.
    clearLayout(m_body);
    // The ring is for a read with nothing to show yet. While figures are being refreshed, they
    // stay on screen.
    if (loading && !overview) {
        m_body->addStretch(1);
        auto* ring = new ProgressRing(28, 3, m_bodyBox);
        ring->setObjectName(QStringLiteral("aiConsoleLoading"));
        m_body->addWidget(ring, 0, Qt::AlignHCenter);
        m_body->addStretch(1);
        emit changed();
        return;
    }
    if (!error.isEmpty()) {
        m_body->addStretch(1);
        QWidget* failure = loadFailure(QStringLiteral("Lecture impossible : ") + error,
                                       [this] { QCoro::connect(charger(), this, [] {}); },
                                       QStringLiteral("aiConsoleFailure"), m_bodyBox);
        failure->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred); // centred, not stretched
        m_body->addWidget(failure, 0, Qt::AlignHCenter);
        m_body->addStretch(1);
        emit changed();
        return;
    }
    // Neither reading, nor failed, nor read: the state before the first read starts. The body
    // stays blank.
    if (!overview) {
        m_body->addStretch(1);
        emit changed();
        return;
    }
    const data::AiParcOverview& o = *overview;
    auto* period = aiConsoleButton(aiConsoleRange(o.from, o.to), u"date_range", QStringLiteral("aiConsolePeriod"),
                                   m_bodyBox);
    theme::ZeryaTheme::makeOutlined(period);
    connect(period, &QPushButton::clicked, this, [this] { QCoro::connect(choisirPlage(), this, [] {}); });
    m_body->addWidget(period, 0, Qt::AlignLeft);

    QFrame* total = aiConsoleCard(QStringLiteral("aiConsoleTotal"), m_bodyBox);
    auto* t = new QVBoxLayout(total);
    t->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    t->setSpacing(theme::space::xs);
    t->addWidget(aiConsoleText(QStringLiteral("Ce que le parc vous a coûté"), QStringLiteral("aiConsoleTotalTitle"), total));
    QLabel* amount = aiConsoleStrong(models::usd(o.totalUsd, 3) + QStringLiteral(" $"),
                                     QStringLiteral("aiConsoleTotalUsd"), theme::text::headline + 6, QFont::Bold, total);
    aiConsoleRed(amount);
    t->addWidget(amount);
    auto* note = aiConsoleText(
        QStringLiteral("Prix de REVIENT : ce que vous payez à Anthropic et à Google sur la période."),
        QStringLiteral("aiConsoleTotalNote"), total);
    theme::ZeryaTheme::setTextRole(note, theme::TextRole::hint);
    t->addWidget(note);
    m_body->addWidget(total);

    // Doesn't return: the period button and the total remain above the message, and the loop below
    // simply has nothing to add.
    if (o.tenants.isEmpty()) {
        auto* none = aiConsoleText(
            QStringLiteral("Aucune entreprise n'a consommé sur cette période, et aucune n'a l'agent activé."),
            QStringLiteral("aiConsoleEmpty"), m_bodyBox);
        none->setAlignment(Qt::AlignCenter);
        theme::ZeryaTheme::setTextRole(none, theme::TextRole::muted);
        m_body->addWidget(none);
    }
    for (const data::AiTenantUsage& tenant : o.tenants)
        m_body->addWidget(ligneTenant(tenant, m_bodyBox));
    m_body->addStretch(1);
    emit changed();
}

QWidget* AiConsoleScreen::ligneTenant(const data::AiTenantUsage& tenant, QWidget* parent)
{
    auto* card = static_cast<TapFrame*>(aiConsoleCard(QStringLiteral("aiConsoleTenant"), parent));
    card->setProperty("tenantId", tenant.tenantId);
    card->setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    h->setSpacing(theme::space::m);
    // Two cues tell an active agent from one switched off: the glyph itself and its colour, red
    // against the theme's hint colour.
    h->addWidget(tenant.enabled ? aiConsoleGlyph(u"smart_toy", theme::brandRed(), 24, card)
                                : aiConsoleGlyph(u"power_settings_new", std::nullopt, 24, card),
                 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    QLabel* name = aiConsoleStrong(tenant.name, QStringLiteral("aiConsoleTenantName"), theme::text::body,
                                   QFont::DemiBold, card);
    name->setWordWrap(false);
    texts->addWidget(name);
    // With 12 calls, 3400 tokens and 2 voice messages the line reads "12 appel(s) · 3400 tokens ·
    // 2 vocal(aux)"; without voice messages the last part is left out.
    QString figures = QStringLiteral("%1 appel(s) · %2 tokens").arg(tenant.calls).arg(tenant.totalTokens);
    if (tenant.transcriptions > 0)
        figures += QStringLiteral(" · %1 vocal(aux)").arg(tenant.transcriptions);
    auto* details = aiConsoleText(figures + u'\n' + models::aiModelLabel(tenant.model),
                                  QStringLiteral("aiConsoleTenantDetails"), card);
    theme::ZeryaTheme::setTextRole(details, theme::TextRole::hint);
    texts->addWidget(details);
    h->addLayout(texts, 1);
    QLabel* cost = aiConsoleStrong(models::usd(tenant.costUsd, 3) + QStringLiteral(" $"),
                                   QStringLiteral("aiConsoleTenantCost"), theme::text::body, QFont::Bold, card);
    cost->setWordWrap(false);
    aiConsoleRed(cost);
    h->addWidget(cost, 0, Qt::AlignTop);
    // The lambda keeps its own copy of `tenant`, as the reference points into an overview that the
    // next read may replace before the tap.
    card->onTap = [this, tenant] { QCoro::connect(ouvrirTenant(tenant), this, [] {}); };
    return card;
}

// The workspace's sheet.

AiTenantSheet::AiTenantSheet(data::SuperAdminRepository repository, QString tenantId, QString name, QString from,
                             QString to, QWidget* parent)
    : QWidget(parent)
    , m_name(std::move(name))
{
    // The period is handed over as the text keys made when the sheet was opened, so the sheet
    // reads the same days as the list behind it.
    m_controller = new state::AiTenantController(std::move(repository), std::move(tenantId), std::move(from),
                                                 std::move(to), this);
    // Both signals are connected before the first read starts at the end of the constructor, so
    // nothing it reports is missed. `failed` brings a passing message, while `changed` redraws the
    // sheet.
    connect(m_controller, &state::AiTenantController::changed, this, [this] { rebuild(); });
    connect(m_controller, &state::AiTenantController::failed, this,
            [this](const QString& text) { SnackBar::failure(this, text); });
    setObjectName(QStringLiteral("aiTenantSheet"));
    setMinimumWidth(420);
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::l);
    m_body->setSpacing(theme::space::s);
    // There is no report yet, so this puts the ring up before the read begins.
    rebuild();
    QCoro::connect(m_controller->charger(), this, [] {});
}

AiTenantSheet::~AiTenantSheet() = default;

const std::optional<models::AiUsageReport>& AiTenantSheet::report() const
{
    return m_controller->report();
}

bool AiTenantSheet::busy() const
{
    return m_controller->busy();
}

bool AiTenantSheet::readOk() const
{
    return m_controller->readOk();
}

bool AiTenantSheet::mayAct() const
{
    return m_controller->mayAct();
}

QString AiTenantSheet::readError() const
{
    return m_controller->readError();
}

QString AiTenantSheet::error() const
{
    return m_controller->error();
}

QCoro::Task<void> AiTenantSheet::charger()
{
    return m_controller->charger();
}

QCoro::Task<void> AiTenantSheet::basculer()
{
    return m_controller->basculer();
}

QCoro::Task<void> AiTenantSheet::retirer(QString name)
{
    return m_controller->retirer(std::move(name));
}

// Handles both adding, with no declaration, and editing. The form changes nothing by itself: a
// write is asked of the controller once the form gives back a declaration.
QCoro::Task<void> AiTenantSheet::editerModele(std::optional<AiTemplateDecl> decl)
{
    if (!mayAct())
        co_return;
    // Reading through the report without a test rests on `mayAct()` being true only when a report
    // is there; a change to that rule has to keep this. The list is copied before the wait, as the
    // report may be replaced while the form is open.
    const QList<AiTemplateSource> sources = models::aiTemplateSourcesOr(m_controller->report()->sources);
    const std::optional<AiTemplateDecl> saved = co_await guarded(this, aiConsoleForm(this, sources, decl));
    if (!saved)
        co_return;
    QCoro::Task<void> saving = m_controller->enregistrerModele(*saved);
    co_await std::move(saving);
}

QCoro::Task<void> AiTenantSheet::enregistrerModeles(QList<AiTemplateDecl> templates)
{
    return m_controller->enregistrerModeles(std::move(templates));
}

// Without a report, draws the failure or the ring alone. With one, the whole sheet is drawn, even
// if a later read failed: the last report stays visible, its controls disabled when `mayAct()`
// says so, with the failure and its retry button at the bottom.
void AiTenantSheet::rebuild()
{
    const std::optional<models::AiUsageReport>& report = m_controller->report();
    const bool loading = m_controller->loading();
    const QString& readError = m_controller->readError();
    clearLayout(m_body);
    if (!report) {
        // A past failure is shown only while no read is running, so pressing retry replaces it by
        // the ring.
        if (!readError.isEmpty() && !loading) {
            m_body->addWidget(loadFailure(QStringLiteral("Lecture impossible : ") + readError,
                                          [this] { QCoro::connect(charger(), this, [] {}); },
                                          QStringLiteral("aiTenantFailure"), this));
        } else {
            auto* ring = new ProgressRing(28, 3, this);
            ring->setObjectName(QStringLiteral("aiTenantLoading"));
            m_body->addWidget(ring, 0, Qt::AlignHCenter);
        }
        emit changed();
        return;
    }
    const models::AiUsageReport& r = *report;
    const models::AiUsage& u = r.usage;
    // Read once per redraw and applied to the controls that write: switch, add, edit and remove.
    // They follow a change of `mayAct()` only when the controller emits `changed`.
    const bool enabled = mayAct();

    m_body->addWidget(aiConsoleStrong(m_name, QStringLiteral("aiTenantName"), theme::text::title, QFont::Bold, this));
    auto* range = aiConsoleText(aiConsoleRange(r.from, r.to), QStringLiteral("aiTenantRange"), this);
    theme::ZeryaTheme::setTextRole(range, theme::TextRole::hint);
    m_body->addWidget(range);

    // Adds its row to the body at the moment it is called, so the order of the calls below is the
    // order on screen.
    const auto line = [this](const QString& label, const QString& value, const QString& name) {
        auto* row = new QWidget(this);
        row->setObjectName(name);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* l = aiConsoleText(label, QStringLiteral("aiTenantLineLabel"), row);
        theme::ZeryaTheme::setTextRole(l, theme::TextRole::hint);
        h->addWidget(l, 1);
        h->addWidget(aiConsoleStrong(value, QStringLiteral("aiTenantLineValue"), theme::text::body, QFont::DemiBold, row));
        m_body->addWidget(row);
    };
    line(QStringLiteral("Appels"), QString::number(u.calls), QStringLiteral("aiTenantCalls"));
    line(QStringLiteral("Tokens"), QString::number(u.totalTokens()), QStringLiteral("aiTenantTokens"));
    // Left out when nothing was transcribed. Otherwise count and length share one value: 3
    // messages lasting 95 seconds give "3 (95 s)".
    if (u.transcriptions > 0)
        line(QStringLiteral("Vocaux transcrits"),
             QStringLiteral("%1 (%2 s)").arg(u.transcriptions).arg(u.transcriptionSeconds),
             QStringLiteral("aiTenantVoice"));
    line(QStringLiteral("Coût de revient"), models::usd(u.costUsd, 4) + QStringLiteral(" $"),
         QStringLiteral("aiTenantCost"));

    // The label names what a click will do, not the present state: an active agent offers to
    // switch off. Both forms share one object name, so the button is found the same way in either
    // state.
    QPushButton* toggle = r.settings.enabled
                              ? aiConsoleButton(QStringLiteral("Éteindre l'agent"), u"power_settings_new",
                                                QStringLiteral("aiTenantToggle"), this)
                              : aiConsoleButton(QStringLiteral("Allumer l'agent"), u"play_arrow",
                                                QStringLiteral("aiTenantToggle"), this);
    theme::ZeryaTheme::makeOutlined(toggle);
    toggle->setEnabled(enabled);
    connect(toggle, &QPushButton::clicked, this, [this] { QCoro::connect(basculer(), this, [] {}); });
    m_body->addWidget(toggle, 0, Qt::AlignLeft);
    m_body->addWidget(theme::ZeryaTheme::divider(this));

    auto* head = new QHBoxLayout;
    head->addWidget(aiConsoleStrong(QStringLiteral("Modèles que l'agent peut envoyer"),
                                    QStringLiteral("aiTenantTemplatesTitle"), theme::text::subtitle, QFont::Bold, this),
                    1);
    QPushButton* add = aiConsoleButton(QStringLiteral("Ajouter"), u"add", QStringLiteral("aiTenantAdd"), this);
    theme::ZeryaTheme::makeTextButton(add);
    add->setEnabled(enabled);
    connect(add, &QPushButton::clicked, this, [this] { QCoro::connect(editerModele(std::nullopt), this, [] {}); });
    head->addWidget(add);
    m_body->addLayout(head);
    auto* note = aiConsoleText(
        QStringLiteral("L'agent ne peut envoyer QUE ces modèles-là. Un modèle approuvé chez Meta mais absent de cette "
                       "liste lui est inconnu. Les variables sont remplies par le logiciel depuis la fiche du client — "
                       "l'agent n'écrit jamais un identifiant ni un montant."),
        QStringLiteral("aiTenantTemplatesNote"), this);
    theme::ZeryaTheme::setTextRole(note, theme::TextRole::hint);
    m_body->addWidget(note);

    if (r.templates.isEmpty()) {
        auto* none = aiConsoleText(QStringLiteral("Aucun modèle déclaré."), QStringLiteral("aiTenantNoTemplate"), this);
        theme::ZeryaTheme::setTextRole(none, theme::TextRole::muted);
        m_body->addWidget(none);
    }
    for (const AiTemplateDecl& t : r.templates) {
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("aiTenantTemplate"));
        row->setProperty("name", t.name);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(theme::space::xxs);
        texts->addWidget(aiConsoleStrong(t.name, QStringLiteral("aiTenantTemplateName"), theme::text::body,
                                         QFont::DemiBold, row));
        // Without a description, the variables alone: no blank first line.
        QString detail = (t.description.isEmpty() ? QString() : t.description + u'\n') + QStringLiteral("Variables : ")
                       + (t.params.isEmpty() ? QStringLiteral("aucune") : t.params.join(QStringLiteral(", ")));
        // An absent variable and an empty one are treated alike. With variables nom and montant
        // and the button key idmClient, the line reads "Variables : nom, montant · bouton :
        // idmClient".
        if (t.buttonUrlParam && !t.buttonUrlParam->isEmpty())
            detail += QStringLiteral(" · bouton : ") + *t.buttonUrlParam;
        auto* d = aiConsoleText(detail, QStringLiteral("aiTenantTemplateDetail"), row);
        theme::ZeryaTheme::setTextRole(d, theme::TextRole::hint);
        texts->addWidget(d);
        h->addLayout(texts, 1);
        auto* edit = new QToolButton(row);
        edit->setObjectName(QStringLiteral("aiTenantTemplateEdit"));
        edit->setAutoRaise(true);
        edit->setToolTip(QStringLiteral("Modifier"));
        edit->setEnabled(enabled);
        theme::ZeryaTheme::follow(edit, [edit] {
            edit->setIcon(icons::icon(u"edit", theme::ZeryaTheme::current().hint, 20));
        });
        // Captures the declaration by value: `t` refers into the report, which a reload may have
        // replaced by the time of the click.
        connect(edit, &QToolButton::clicked, this, [this, t] { QCoro::connect(editerModele(t), this, [] {}); });
        h->addWidget(edit, 0, Qt::AlignTop);
        auto* bin = new QToolButton(row);
        bin->setObjectName(QStringLiteral("aiTenantTemplateRemove"));
        bin->setAutoRaise(true);
        bin->setToolTip(QStringLiteral("Retirer"));
        bin->setEnabled(enabled);
        bin->setIcon(icons::icon(u"delete", theme::brandRed(), 20));
        // Copied for the same reason; the name is all that `retirer()` needs to find the template.
        const QString name = t.name;
        connect(bin, &QToolButton::clicked, this, [this, name] { QCoro::connect(retirer(name), this, [] {}); });
        h->addWidget(bin, 0, Qt::AlignTop);
        m_body->addWidget(row);
    }

    // A reload after a change that failed: nothing more is written until
    // the report is read again.
    if (!m_controller->readOk() && !readError.isEmpty() && !loading)
        m_body->addWidget(loadFailure(QStringLiteral("Lecture impossible : ") + readError,
                                      [this] { QCoro::connect(charger(), this, [] {}); },
                                      QStringLiteral("aiTenantFailure"), this));
    // Separate from the read failure above, so both can be shown at once. This text stays in the
    // sheet until a redraw finds the controller's error empty.
    if (const QString& failure = m_controller->error(); !failure.isEmpty()) {
        auto* error = aiConsoleText(failure, QStringLiteral("aiTenantError"), this);
        aiConsoleRed(error);
        m_body->addWidget(error);
    }
    m_body->addStretch(1);
    emit changed();
}

} // namespace zerya::ui
