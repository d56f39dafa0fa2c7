/*
 * Lets one switch and one template choice drive the WhatsApp notice sent after an intervention,
 * writing each change as it is made. The content widget starts on a loading page, reads the stored
 * settings through charger() and then shows the editing page. toggle() and pickTemplate() both
 * change m_settings, raise m_busy and call redraw(), which derives the widgets' state from these
 * members. Since both return at once while m_busy is set, a save is not overlapped by another one.
 * interventionTemplates() decides what the picker may offer, and InterventionSettingsSheet::show()
 * wraps the widget in a sheet and completes when it closes.
 */
#include "operations/ui/interventions/intervention_settings_sheet.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "templates/data/template_repository.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/page_body.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

// Shared by the template row of the sheet and the rows of the picker, so that buttons filled with
// labels lose their frame and padding and keep a hover colour taken from the theme.
QString intervSetRowStyle(const theme::ThemeData& t)
{
    return QStringLiteral("QPushButton{text-align:left;border:none;background:transparent;padding:0;}"
                          "QPushButton:hover{background:%1;}")
        .arg(theme::css(t.divider));
}

} // namespace

// The status is compared in capitals, so "approved" passes as well as "APPROVED". A template with
// zero or two variables is dropped, because the notice fills {{1}} and nothing else. Given
// approved "suivi" (1 variable), "merci" (2) and "accueil" (1), the result is "accueil", "suivi".
// An empty result is possible and callers must handle it.
QList<models::WhatsAppTemplate> interventionTemplates(const QList<models::WhatsAppTemplate>& all)
{
    QList<models::WhatsAppTemplate> out;
    for (const models::WhatsAppTemplate& t : all)
        if (t.status().toUpper() == QLatin1String("APPROVED") && t.variableCount() == 1)
            out << t;
    // The sort is stable, so entries that share a name, such as one template in two languages,
    // keep the order they had in the input.
    std::stable_sort(out.begin(), out.end(), [](const models::WhatsAppTemplate& a, const models::WhatsAppTemplate& b) {
        return a.name() < b.name();
    });
    return out;
}

// The repository is built from m_deps and not from deps, which has already been moved from. This
// relies on m_deps being declared before m_repository in the class, since members are initialised
// in declaration order.
InterventionSettingsContent::InterventionSettingsContent(InterventionSettingsDeps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)), m_repository(m_deps.tenantId, m_deps.documents)
{
    setObjectName(QStringLiteral("interventionSettings"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    root->addWidget(m_stack);

    // The loading page must be added first: redraw() selects pages by number, 0 for loading and 1
    // for the body.
    auto* loading = loadingPage(m_stack, QStringLiteral("interventionSettingsLoading"));
    loading->setFixedHeight(160);
    m_stack->addWidget(loading);

    auto* body = new QWidget(m_stack);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(theme::space::xl, theme::space::l, theme::space::xl, theme::space::xl);
    col->setSpacing(theme::space::m);
    auto* title = new QLabel(QStringLiteral("Notification d'intervention"), body);
    theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
    col->addWidget(title);
    auto* intro = new QLabel(
        QStringLiteral("Après l'enregistrement d'une assistance (sur place ou à distance), Zerya envoie au client un "
                       "message WhatsApp de confirmation portant le nom du technicien et la date. Votre décision "
                       "s'applique à tous les agents : ils n'ont rien à choisir."),
        body);
    intro->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(intro, theme::TextRole::hint);
    col->addWidget(intro);

    auto* switchRow = new QHBoxLayout;
    auto* switchTexts = new QVBoxLayout;
    switchTexts->addWidget(new QLabel(QStringLiteral("Notifier le client par WhatsApp"), body));
    auto* switchSub = new QLabel(QStringLiteral("Appliqué immédiatement à toute l'équipe"), body);
    theme::ZeryaTheme::setTextRole(switchSub, theme::TextRole::hint);
    switchTexts->addWidget(switchSub);
    switchRow->addLayout(switchTexts, 1);
    m_switch = new ToggleSwitch(body);
    m_switch->setObjectName(QStringLiteral("interventionNotifySwitch"));
    m_switch->setAccessibleName(QStringLiteral("Notifier le client par WhatsApp"));
    // Connected to clicked, which setChecked() does not emit. A redraw() that moves the switch
    // therefore does not start another save.
    connect(m_switch, &QCheckBox::clicked, this, [this](bool on) { toggle(on); });
    switchRow->addWidget(m_switch);
    col->addLayout(switchRow);

    m_templateRow = new QPushButton(body);
    m_templateRow->setObjectName(QStringLiteral("interventionTemplateRow"));
    m_templateRow->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::styleWith(m_templateRow, intervSetRowStyle);
    // The button carries its own layout of labels in place of a text and an icon, so that the
    // subtitle can wrap under the title.
    auto* rowLayout = new QHBoxLayout(m_templateRow);
    rowLayout->setContentsMargins(0, theme::space::s, 0, theme::space::s);
    auto* chat = new QLabel(m_templateRow);
    theme::ZeryaTheme::follow(chat, [chat] {
        chat->setPixmap(icons::pixmap(u"chat", theme::ZeryaTheme::current().onSurface, 22));
    });
    // Like the other labels laid over this button, the icon lets mouse events through, so that a
    // click anywhere on the row reaches the button.
    chat->setAttribute(Qt::WA_TransparentForMouseEvents);
    rowLayout->addWidget(chat, 0, Qt::AlignTop);
    auto* rowTexts = new QVBoxLayout;
    auto* rowTitle = new QLabel(QStringLiteral("Modèle WhatsApp des interventions"), m_templateRow);
    rowTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    rowTexts->addWidget(rowTitle);
    m_templateSubtitle = new QLabel(m_templateRow);
    m_templateSubtitle->setObjectName(QStringLiteral("interventionTemplateSubtitle"));
    m_templateSubtitle->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(m_templateSubtitle, theme::TextRole::hint);
    m_templateSubtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    rowTexts->addWidget(m_templateSubtitle);
    rowLayout->addLayout(rowTexts, 1);
    auto* chevron = new QLabel(m_templateRow);
    theme::ZeryaTheme::follow(chevron, [chevron] {
        chevron->setPixmap(icons::pixmap(u"chevron_right", theme::ZeryaTheme::current().hint, 22));
    });
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    rowLayout->addWidget(chevron);
    connect(m_templateRow, &QPushButton::clicked, this, [this] { pickTemplate(); });
    col->addWidget(m_templateRow);
    m_stack->addWidget(body);

    // Comes after all the widgets exist, because redraw() dereferences the stack, the switch, the
    // row and the subtitle without testing them. The first call shows the loading page; charger()
    // calls it again when the read has ended.
    redraw();
    charger();
}

InterventionSettingsContent::~InterventionSettingsContent() = default;

QCoro::Task<void> InterventionSettingsContent::charger()
{
    // The copy lives in the coroutine's frame, so the pending read does not depend on a member
    // that is destroyed with the widget. toggle() and pickTemplate() do the same for their writes.
    const data::InterventionRepository repository = m_repository;
    const Attempt<models::InterventionSettings> read = co_await attempt(this, repository.fetchSettings());
    if (read)
        m_settings = *read;
    // Loading ends whether or not the read worked. After a failure m_settings keeps its default
    // values and the page is shown with them.
    m_loading = false;
    redraw();
}

// Brings the widgets in line with m_loading, m_busy and m_settings. Change the members first and
// then call this; a widget set directly would be overwritten at the next call.
void InterventionSettingsContent::redraw()
{
    m_stack->setCurrentIndex(m_loading ? 0 : 1);
    {
        // Keeps setChecked() from emitting toggled and the other change signals while the stored
        // value is being put back on the switch.
        const QSignalBlocker block(m_switch);
        m_switch->setChecked(m_settings.notify);
    }
    m_switch->setEnabled(!m_busy);
    m_templateRow->setEnabled(!m_busy);
    // With a template named "suivi" in "fr" the line starts with "suivi · fr". With no name it
    // warns that clients outside the 24-hour window will not be told, which matches
    // InterventionForm::save(): it sends nothing when the window is closed and the template name
    // is empty.
    m_templateSubtitle->setText(
        m_settings.templateName.isEmpty()
            ? QStringLiteral("À choisir : c'est lui qui portera le message de confirmation quand la fenêtre de 24 h "
                             "est fermée. Sans lui, ces clients-là ne seront pas prévenus.")
            : m_settings.templateName + QStringLiteral(" · ") + m_settings.templateLang
                  + QStringLiteral(" — porte le message quand la fenêtre de 24 h est fermée."));
}

// Shows the new position at once, then writes it. If the write throws, the former value, which is
// the opposite of the one asked for, is put back and redrawn.
QCoro::Task<void> InterventionSettingsContent::toggle(bool value)
{
    if (m_busy)
        co_return;
    // Becomes null if the sheet is destroyed during the write, and is checked before any member is
    // touched again.
    const QPointer<InterventionSettingsContent> self(this);
    m_settings.notify = value;
    m_busy = true;
    redraw();
    const data::InterventionRepository repository = m_repository;
    std::optional<bool> notify = value;
    // The same empty optional is passed for the template's name and language, so this call carries
    // a value for the switch alone.
    const std::optional<QString> unchanged;
    try {
        co_await repository.saveSettings(notify, unchanged, unchanged);
        // Said even once the sheet is closed.
        SnackBar::showMessage(self.data(),
                              value ? QStringLiteral("Notification d'intervention ACTIVÉE ✅")
                                    : QStringLiteral("Notification d'intervention désactivée."),
                              SnackKind::Success, 2000);
    } catch (...) {
        // The text is taken first, while the exception is still the current one. The check on self
        // must come before m_settings is restored, since that is a member of the widget.
        const QString failure = zerya::errorText(std::current_exception());
        endIfGone(self);
        m_settings.notify = !value;
        SnackBar::showMessage(this, QStringLiteral("Enregistrement impossible : ") + failure, SnackKind::Failure);
    }
    endIfGone(self);
    m_busy = false;
    redraw();
}

// Works in three stages: list the templates, let the user pick one in a second sheet, then save
// its name and language. An unreadable list, an empty offer or a dismissed picker each end it
// before m_settings is changed.
QCoro::Task<void> InterventionSettingsContent::pickTemplate()
{
    if (m_busy)
        co_return;
    m_busy = true;
    redraw();
    // Exactly one of the two branches below fills this, so it can be dereferenced afterwards
    // without a test.
    std::optional<Attempt<QList<models::WhatsAppTemplate>>> all;
    if (m_deps.listTemplates) {
        Attempt<QList<models::WhatsAppTemplate>> listed = co_await attempt(this, m_deps.listTemplates());
        all.emplace(std::move(listed));
    } else {
        // Held in a named local so that the repository outlives the wait on its list() call.
        const data::TemplateRepository templates;
        Attempt<QList<models::WhatsAppTemplate>> listed = co_await attempt(this, templates.list());
        all.emplace(std::move(listed));
    }
    // Lowered before the checks and the picker, so that the early returns below leave the sheet
    // usable without each having to reset it.
    m_busy = false;
    redraw();
    // The star unwraps the optional; the negation then tests whether the listing itself succeeded.
    if (!*all) {
        SnackBar::showMessage(this, QStringLiteral("Modèles indisponibles : ") + zerya::errorText(all->error()),
                              SnackKind::Failure);
        co_return;
    }
    const QList<models::WhatsAppTemplate> offered = interventionTemplates(all->value());
    if (offered.isEmpty()) {
        SnackBar::showMessage(this,
                              QStringLiteral("Aucun modèle approuvé à une variable ({{1}}) : créez-en un d'abord dans "
                                             "les modèles WhatsApp."),
                              SnackKind::Info, 4000);
        co_return;
    }

    // The list is captured by value, so the builder has its own copy. The rows return a position
    // in that list, which is valid for the outer copy too because neither is reordered.
    SheetBuilder builder = [offered](ZeryaSheet& sheet) -> QWidget* {
        auto* list = new QWidget;
        list->setObjectName(QStringLiteral("interventionTemplatePicker"));
        auto* col = new QVBoxLayout(list);
        col->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
        auto* title = new QLabel(QStringLiteral("Choisir le modèle"), list);
        theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
        col->addWidget(title);
        for (int i = 0; i < offered.size(); ++i) {
            const models::WhatsAppTemplate& t = offered.at(i);
            auto* row = new QPushButton(list);
            row->setObjectName(QStringLiteral("interventionTemplateChoice"));
            row->setCursor(Qt::PointingHandCursor);
            theme::ZeryaTheme::styleWith(row, intervSetRowStyle);
            row->setAccessibleName(t.name());
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, theme::space::s, 0, theme::space::s);
            auto* icon = new QLabel(row);
            theme::ZeryaTheme::follow(icon, [icon] {
                icon->setPixmap(icons::pixmap(u"description", theme::ZeryaTheme::current().onSurface, 22));
            });
            icon->setAttribute(Qt::WA_TransparentForMouseEvents);
            h->addWidget(icon, 0, Qt::AlignTop);
            auto* texts = new QVBoxLayout;
            auto* name = new QLabel(t.name(), row);
            name->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(name);
            auto* sub = new QLabel(t.language() + QStringLiteral(" · le message remplit {{1}}"), row);
            theme::ZeryaTheme::setTextRole(sub, theme::TextRole::hint);
            sub->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(sub);
            h->addLayout(texts, 1);
            // The index is captured by value because the loop variable is gone by the time of the
            // click. The sheet is the connection's context object, so the connection ends with it.
            QObject::connect(row, &QPushButton::clicked, &sheet, [&sheet, i] { sheet.pop(i); });
            col->addWidget(row);
        }
        return list;
    };
    const SheetOptions pickerOptions;
    QCoro::Task<QVariant> picking = showZeryaSheet(this, builder, pickerOptions);
    const QVariant chosen = co_await guarded(this, std::move(picking));
    // Tests validity and not the number: the first row returns 0, which is a real choice, while an
    // invalid value means that nothing was picked.
    if (!chosen.isValid())
        co_return;
    // An index outside the list falls back to the first template; first() may be called because
    // the empty list has already returned above.
    const models::WhatsAppTemplate picked = offered.value(chosen.toInt(), offered.first());
    const QString name = picked.name();
    // A template without a language is stored as "fr", so the saved name comes with a non-empty
    // language code.
    const QString lang = picked.language().isEmpty() ? QStringLiteral("fr") : picked.language();
    m_settings.templateName = name;
    m_settings.templateLang = lang;
    m_busy = true;
    redraw();
    const data::InterventionRepository repository = m_repository;
    // The reverse of toggle(): the switch is left empty and the two template fields carry values.
    std::optional<bool> noNotify;
    std::optional<QString> templateName = name;
    std::optional<QString> templateLang = lang;
    const Attempt<void> saved = co_await attempt(this, repository.saveSettings(noNotify, templateName, templateLang));
    if (saved)
        SnackBar::showMessage(this, QStringLiteral("Modèle « ") + name + QStringLiteral(" » enregistré ✅"),
                              SnackKind::Success, 2000);
    else
        SnackBar::showMessage(this, QStringLiteral("Enregistrement impossible : ") + zerya::errorText(saved.error()),
                              SnackKind::Failure);
    m_busy = false;
    redraw();
}

// The identifiers are taken by value because this is a coroutine: its parameters must still exist
// after it suspends. The builder copies deps for the same reason, and whatever value the sheet
// closes with is ignored.
QCoro::Task<void> InterventionSettingsSheet::show(QWidget* context, QString tenantId,
                                                  std::shared_ptr<cloud::DocumentStore> documents)
{
    InterventionSettingsDeps deps;
    deps.tenantId = std::move(tenantId);
    deps.documents = std::move(documents);
    SheetBuilder builder = [deps](ZeryaSheet&) -> QWidget* { return new InterventionSettingsContent(deps); };
    SheetOptions options;
    options.useSafeArea = true;
    const QVariant closed = co_await showZeryaSheet(context, builder, options);
    Q_UNUSED(closed);
}

} // namespace zerya::ui
