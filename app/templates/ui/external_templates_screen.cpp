/*
 * Shows a tenant's rules for templates sent by other systems, keeps the list live and words store
 * failures in French. The constructor builds the pages first and subscribes last; from then on the
 * rule stream drives the screen, as a delivered list makes showRules rebuild the rows and an error
 * makes showFailure swap the page. Actions go the other way: a tap opens the form through edit, a
 * switch writes through the repository, and both leave the rows to the next list from the stream.
 * Without a tenant there is no repository, stream or page stack.
 */
#include "templates/ui/external_templates_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "templates/ui/external_rule_form.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zerya::ui {

using data::ExternalTemplateRule;

namespace {

// A rule's row, opening its form when clicked anywhere but on its switch.
class ExternalRuleTile : public QWidget {
public:
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Labels ignore mouse events, so Qt passes clicks on them up to the row, while the switch
        // accepts its own and so does not open the form. A tile whose onTap was not set does
        // nothing.
        if (event->button() == Qt::LeftButton && onTap)
            onTap();
    }
};

QLabel* externalCentred(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    return l;
}

} // namespace

// Looks for known codes in the text and lets the first match win, so the order of the tests
// counts: a text holding both "permission-denied" and "index" is reported as a rights problem.
QString describeFirestoreError(const QString& errorText)
{
    // Lower-cased for the tests alone, so "PERMISSION_DENIED" is recognised too; the last fallback
    // quotes the text in its own case.
    const QString t = errorText.toLower();
    if (t.contains(u"permission-denied") || t.contains(u"permission_denied"))
        return QStringLiteral("Droits insuffisants sur cette entreprise.\n\nSi la fonctionnalité vient d'être "
                              "installée, les règles de sécurité ne sont pas encore déployées sur le serveur.");
    if (t.contains(u"unavailable") || t.contains(u"network"))
        return QStringLiteral("Serveur injoignable. Vérifiez votre connexion.");
    if (t.contains(u"failed-precondition") || t.contains(u"index"))
        return QStringLiteral("Index Firestore manquant pour cette liste.");
    return QStringLiteral("Erreur inattendue :\n") + errorText;
}

QString describeFirestoreError(const std::exception_ptr& error)
{
    return describeFirestoreError(errorText(error));
}

// Has two outcomes: with a tenant it builds the pages and the live list; without one it stops
// after the bar and a centred message.
ExternalTemplatesScreen::ExternalTemplatesScreen(std::optional<models::AppUser> user,
                                                 std::shared_ptr<cloud::DocumentStore> documents,
                                                 std::function<void()> onBack, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("externalTemplatesScreen"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Modèles hors Zerya"), {}, nullptr, true, this);
    connect(bar, &ZeryaAppBar::backRequested, this, [onBack] {
        if (onBack)
            onBack();
    });
    lay->addWidget(bar);

    if (user)
        m_tenantId = user->tenantId;
    // Leaving here keeps m_repository, m_stack, m_rows and m_errorText null. That holds because
    // nothing subscribes, so showRules and showFailure are not called, and edit checks the
    // repository itself.
    if (m_tenantId.isEmpty()) {
        auto* none = externalCentred(ui::texts::aucuneEntreprise(), this);
        none->setObjectName(QStringLiteral("externalTemplatesNone"));
        lay->addWidget(none, 1);
        return;
    }
    // Settled after the tenant check, so the shared cloud connection is looked up only when no
    // store was passed in and there is a tenant to read for.
    m_documents = documents ? std::move(documents) : cloud::cloudServices().documents;
    m_repository = std::make_unique<data::ExternalTemplateRepository>(m_tenantId, m_documents);
    const PageBody page = pageBody(this, QStringLiteral("externalTemplatesLoading"));
    QWidget* body = page.widget;
    QGridLayout* grid = page.grid;
    lay->addWidget(body, 1);
    m_stack = page.stack;

    auto* failure = new QWidget(m_stack);
    failure->setObjectName(QStringLiteral("externalTemplatesError"));
    auto* fv = new QVBoxLayout(failure);
    fv->setContentsMargins(theme::space::xxl, theme::space::xxl, theme::space::xxl, theme::space::xxl);
    fv->addStretch(1);
    auto* cloudOff = new QLabel(failure);
    theme::ZeryaTheme::follow(
        cloudOff, [cloudOff] { icons::setGlyph(cloudOff, u"cloud_off", theme::ZeryaTheme::current().hint, 56); });
    fv->addWidget(cloudOff, 0, Qt::AlignHCenter);
    auto* failureTitle = externalCentred(QStringLiteral("Liste indisponible"), failure);
    theme::ZeryaTheme::setTextRole(failureTitle, theme::TextRole::subtitle);
    fv->addWidget(failureTitle);
    m_errorText = externalCentred({}, failure);
    m_errorText->setObjectName(QStringLiteral("externalTemplatesErrorText"));
    theme::ZeryaTheme::setTextRole(m_errorText, theme::TextRole::muted);
    fv->addWidget(m_errorText);
    fv->addStretch(1);
    // The order of the two addWidget calls on the stack is a contract: showFailure selects page 1
    // and showRules page 2, counting after the page the stack already has. A page inserted before
    // either one shifts those numbers.
    m_stack->addWidget(failure);

    auto* scroll = new QScrollArea(m_stack);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("externalTemplatesList"));
    auto* v = new QVBoxLayout(list);
    v->setContentsMargins(0, 0, 0, theme::space::fabRoom + theme::space::xxs); // room for the floating button
    // Only the rows live in this inner layout, so showRules can empty it completely without
    // touching the stretch below that keeps a short list at the top.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    v->addLayout(m_rows);
    v->addStretch(1);
    scroll->setWidget(readableColumn(list, scroll));
    m_stack->addWidget(scroll);

    auto* add = new QPushButton(icons::icon(u"add", theme::onBrandRed(), 20), QStringLiteral("Nouveau"), body);
    add->setObjectName(QStringLiteral("externalTemplatesAdd"));
    theme::ZeryaTheme::makeRaised(add);
    placeFloatingButton(grid, add);
    connect(add, &QPushButton::clicked, this, [this] { edit(std::nullopt); });

    // Subscribing comes last because both callbacks use the stack, the rows and the error label; a
    // list delivered at once would otherwise meet null pointers. The QPointer turns null when the
    // screen is destroyed, so a late delivery is dropped.
    QPointer<ExternalTemplatesScreen> self(this);
    m_rulesSub = m_repository->watch().listen(
        [self](const QList<ExternalTemplateRule>& rules) {
            if (self)
                self->showRules(rules);
        },
        [self](std::exception_ptr error) {
            if (self)
                self->showFailure(error);
        });
}

ExternalTemplatesScreen::~ExternalTemplatesScreen() = default;

// Takes the rule by value because a coroutine outlives the call that started it: the tile it came
// from can be rebuilt while the form is open. Callers here drop the returned task, which is fine
// since a QCoro task starts at once and runs on without its handle.
QCoro::Task<void> ExternalTemplatesScreen::edit(std::optional<ExternalTemplateRule> rule)
{
    if (!m_repository)
        co_return;
    // A copy held in the coroutine's frame, so the form gets a repository that does not hang on
    // the screen's unique_ptr.
    const data::ExternalTemplateRepository repository = *m_repository;
    co_await ExternalRuleForm::open(this, repository, m_tenantId, std::move(rule), m_documents);
}

// Leaves m_rules and the built rows as they were; only the visible page changes, and a later list
// brings page 2 back through showRules.
void ExternalTemplatesScreen::showFailure(const std::exception_ptr& error)
{
    m_errorText->setText(describeFirestoreError(error));
    m_stack->setCurrentIndex(1);
}

// Rebuilds everything for each delivery instead of comparing lists. Three rules give seven items:
// the intro, then a divider and a tile for each.
void ExternalTemplatesScreen::showRules(const QList<ExternalTemplateRule>& rules)
{
    m_rules = rules;
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree now: the switch that led here may still be in it.
            w->hide();
            w->setParent(nullptr);
            // Deferred until control is back in the event loop, because a signal handler of this
            // very row may still be on the call stack.
            w->deleteLater();
        }
        // takeAt hands the item over to the caller, and deleting a layout item does not delete its
        // widget, hence the two separate clean-ups.
        delete item;
    }
    m_rows->addWidget(intro(rules.isEmpty()));
    for (const ExternalTemplateRule& r : rules) {
        auto* divider = theme::ZeryaTheme::divider();
        m_rows->addWidget(divider);
        m_rows->addWidget(tile(r));
    }
    m_stack->setCurrentIndex(2);
}

// Returns a widget without a parent; showRules gives it one by adding it to the rows. The longer
// explanation appears only while there are no rules.
QWidget* ExternalTemplatesScreen::intro(bool empty) const
{
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("externalTemplatesIntro"));
    // The selector names the object because QLabel derives from QFrame: a bare QFrame rule would
    // also paint the icon and the text inside.
    theme::ZeryaTheme::styleWith(box, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#externalTemplatesIntro { background: %1; border-radius: %2px; }")
            .arg(theme::css(theme::brandRed(t.dark ? 0.18 : 0.08)))
            .arg(theme::radius::xl);
    });
    // The outer widget carries the margins, so the tinted box stands clear of the screen's edges.
    auto* wrap = new QWidget;
    auto* outer = new QVBoxLayout(wrap);
    outer->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    outer->addWidget(box);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    auto* icon = new QLabel(box);
    icons::setGlyph(icon, u"outbound", theme::brandRed(), 22);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* text = new QLabel(
        empty ? QStringLiteral("Quand un autre système (Dosra, un script…) envoie un modèle approuvé à un client, "
                               "Zerya l'affiche mais ne sait pas de quoi il s'agit.\n\nEnregistrez ici vos modèles : "
                               "le contact sera placé tout seul à la bonne étape, et l'agent verra le contexte en "
                               "haut de la conversation.")
              : QStringLiteral("Ces règles s'appliquent automatiquement, dès qu'un modèle est envoyé au client depuis "
                               "un autre système."),
        box);
    text->setObjectName(QStringLiteral("externalTemplatesIntroText"));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    return wrap;
}

// Builds one row from a snapshot of the rule. Stage and description get a line only when filled,
// and a disabled rule is greyed in icon and title.
QWidget* ExternalTemplatesScreen::tile(const ExternalTemplateRule& rule)
{
    auto* row = new ExternalRuleTile;
    row->setObjectName(QStringLiteral("externalRuleTile_") + rule.id.value_or(QString()));
    row->setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(theme::space::l, theme::space::s, theme::space::l, theme::space::s);
    auto* icon = new QLabel(row);
    // Captures the two flags by value and not the rule, which is a reference that may be gone when
    // the glyph is drawn again.
    theme::ZeryaTheme::follow(icon, [icon, fallback = rule.isFallback(), enabled = rule.enabled] {
        icons::setGlyph(icon, fallback ? u"all_inclusive" : u"description",
                        enabled ? theme::brandRed() : theme::ZeryaTheme::current().hint, 24);
    });
    h->addWidget(icon, 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    auto* title = new QLabel(rule.isFallback() ? QStringLiteral("Tous les autres modèles") : rule.templateName, row);
    title->setObjectName(QStringLiteral("externalRuleTitle"));
    QFont tf = title->font();
    tf.setWeight(QFont::DemiBold);
    tf.setItalic(rule.isFallback());
    title->setFont(tf);
    if (!rule.enabled)
        theme::ZeryaTheme::setTextRole(title, theme::TextRole::muted);
    text->addWidget(title);
    if (!rule.stage.isEmpty()) {
        auto* stageRow = new QHBoxLayout;
        auto* trend = new QLabel(row);
        theme::ZeryaTheme::follow(
            trend, [trend] { icons::setGlyph(trend, u"trending_up", theme::ZeryaTheme::current().hint, 16); });
        stageRow->addWidget(trend);
        auto* stage = new QLabel(rule.stage, row);
        stage->setObjectName(QStringLiteral("externalRuleStage"));
        theme::ZeryaTheme::setTextRole(stage, theme::TextRole::caption);
        stageRow->addWidget(stage, 1);
        text->addLayout(stageRow);
    }
    if (!rule.description.isEmpty()) {
        auto* description = new QLabel(rule.description, row);
        description->setObjectName(QStringLiteral("externalRuleDescription"));
        description->setWordWrap(true);
        // Word wrap alone sets no limit, so the height is capped: with a line spacing of 16 pixels
        // that is 34, and further text is cut off.
        theme::ZeryaTheme::setTextRole(description, theme::TextRole::hint);
        // Two lines at most.
        description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2 + 2);
        text->addWidget(description);
    }
    h->addLayout(text, 1);

    auto* toggle = new ToggleSwitch(row);
    toggle->setObjectName(QStringLiteral("externalRuleEnabled"));
    toggle->setChecked(rule.enabled);
    h->addWidget(toggle);
    const QString id = rule.id.value_or(QString());
    // Listens to clicked, which Qt emits for the user's action but not for setChecked, so putting
    // the switch back below does not start a second write.
    connect(toggle, &QCheckBox::clicked, this, [this, toggle, id](bool value) {
        // The switch follows the stored value, which the stream brings back.
        toggle->setChecked(!value);
        // Captures nothing on purpose: a coroutine lambda reads its captures from the closure, and
        // this one is destroyed when the handler returns, while the parameters are copied into the
        // frame and survive the wait.
        auto write = [](data::ExternalTemplateRepository repository, QString id, bool value,
                        ExternalTemplatesScreen* screen) -> QCoro::Task<void> {
            const Attempt<void> written = co_await attempt(screen, repository.setEnabled(id, value));
            if (!written)
                SnackBar::failure(screen, describeFirestoreError(written.error()));
        };
        write(*m_repository, id, value, this);
    });
    // Holds its own copy of the rule, so the form opens on what this row displays.
    row->onTap = [this, rule] { edit(rule); };
    return row;
}

} // namespace zerya::ui
