/*
 * Shows one of three stacked pages: a loading page, an error card with a retry button, or the
 * settings with the calling switch. load() and toggle() are coroutines that change m_loading,
 * m_busy, m_status and m_error, then call refresh(), which derives the visible page and the switch
 * position from those fields. A click therefore never decides the switch position by itself:
 * m_status does, and it changes only after a call has succeeded. Both coroutines emit settled() as
 * their last step, once fields and widgets agree.
 */
#include "automations/ui/calling_screen.h"

#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// These values are used directly as stack indexes, so their order must match the order in which
// the constructor fills the stack.
enum CallingPage { CallingLoadingPage, CallingErrorPage, CallingSettingsPage };

// Grey text at `pixels`, in the hint colour of the look of the moment.
QLabel* callingNote(const QString& text, QWidget* parent, int pixels = theme::text::label)
{
    auto* label = wrappedText(text, parent);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    // At the hint size the label keeps the look its role gives it; another size needs its own
    // style sheet.
    if (pixels != theme::text::hint)
        label->setStyleSheet(QStringLiteral("font-size: %1px;").arg(pixels));
    return label;
}

QLabel* callingIcon(QStringView name, const QColor& colour, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    icons::setGlyph(label, name, colour, size);
    return label;
}

// The message the repository gave, or `fallback` for any other failure.
QString callingFailure(const std::exception_ptr& error, const QString& fallback)
{
    // Rethrowing is how the type behind an exception_ptr is recovered. The pointer must not be
    // null, so callers come here only after testing that the attempt failed.
    try {
        std::rethrow_exception(error);
    } catch (const data::TemplateException& e) {
        return e.message();
    } catch (...) {
        return fallback;
    }
}

} // namespace

bool CallingScreen::callingOn(const QString& status)
{
    // "enabled" and "ENABLED" both give true; "DISABLED", "NOT_SET" and the initial dash give
    // false.
    return status.toUpper() == QStringLiteral("ENABLED");
}

// m_repo is built from m_deps because the parameter has already been moved from. This relies on
// m_deps being declared before m_repo, since members are initialised in declaration order.
CallingScreen::CallingScreen(Deps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)), m_repo(m_deps.repository.value_or(data::TemplateRepository()))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Appels WhatsApp"), {}, nullptr, m_deps.showBack, this);
    if (m_deps.onBack)
        connect(bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    layout->addWidget(bar);

    // The loading page has to be in the stack already, at index 0, so that the error card lands at
    // 1 and the settings at 2. m_stack must also be set before the two build calls, which use it
    // as parent.
    const PageBody body = pageBody(this, QStringLiteral("callingLoading"));
    m_stack = body.stack;
    m_stack->addWidget(buildErrorCard());
    m_stack->addWidget(buildSettings());
    layout->addWidget(body.widget, 1);

    // m_loading starts true, so this call selects the loading page and returns before touching the
    // other widgets.
    refresh();
    // After the first frame, as a page that shows before it loads.
    QTimer::singleShot(0, this, [this] { load(); });
}

CallingScreen::~CallingScreen() = default;

QWidget* CallingScreen::buildErrorCard()
{
    auto* card = new QWidget(m_stack);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(theme::space::xxl, theme::space::xl, theme::space::xxl, theme::space::xl);
    column->addStretch(1);
    auto* icon = new QLabel(card);
    theme::ZeryaTheme::follow(
        icon, [icon] { icons::setGlyph(icon, u"phone_disabled", theme::ZeryaTheme::current().hint, 64); });
    column->addWidget(icon, 0, Qt::AlignHCenter);
    m_errorText = wrappedText(QString(), card, QStringLiteral("font-size: %1px;").arg(theme::text::subtitle));
    m_errorText->setObjectName(QStringLiteral("callingError"));
    m_errorText->setAlignment(Qt::AlignCenter);
    column->addWidget(m_errorText);
    auto* note = callingNote(QStringLiteral("La fonctionnalité Appels WhatsApp Business est déployée progressivement "
                                            "par Meta. Réessayez plus tard."),
                             card, theme::text::hint);
    note->setAlignment(Qt::AlignCenter);
    column->addWidget(note);
    auto* retry = new QPushButton(icons::icon(u"refresh", theme::brandRed(), 18), QStringLiteral("Réessayer"), card);
    retry->setObjectName(QStringLiteral("callingRetry"));
    theme::ZeryaTheme::makeOutlined(retry);
    // The task is dropped on purpose at this call: a QCoro coroutine runs on without its Task
    // object.
    connect(retry, &QPushButton::clicked, this, [this] { load(); });
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return card;
}

QWidget* CallingScreen::buildSettings()
{
    auto* scroll = new QScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::xl);
    column->setSpacing(theme::space::m);

    auto* banner = new QFrame(page);
    banner->setObjectName(QStringLiteral("callingWarning"));
    QColor warningTint = theme::warningOrange();
    warningTint.setAlpha(30);
    // The #callingWarning selector keeps the background on the frame itself; without it the labels
    // inside would inherit the same rule. It must match the object name set above.
    banner->setStyleSheet(QStringLiteral("#callingWarning { background: %1; border-radius: %2px; }")
                              .arg(theme::css(warningTint))
                              .arg(theme::radius::l));
    auto* bannerRow = new QHBoxLayout(banner);
    bannerRow->addWidget(callingIcon(u"warning", theme::warningOrange(), 22, banner), 0, Qt::AlignTop);
    bannerRow->addWidget(
        wrappedText(QStringLiteral("Activer le bouton ne permet PAS encore de décrocher dans Zerya. Sur Cloud API, "
                                   "aucune app WhatsApp ne sonne : il faut le module vocal (à venir). N'activez "
                                   "durablement qu'une fois ce module en place — sinon vos clients appellent sans "
                                   "réponse. Ceci sert à confirmer que Meta autorise l'activation (réversible)."),
                    banner, QStringLiteral("font-size: %1px;").arg(theme::text::label)),
        1);
    column->addWidget(banner);

    auto* card = new QFrame(page);
    card->setObjectName(QStringLiteral("callingCard"));
    theme::ZeryaTheme::styleWith(card, [](const theme::ThemeData& t) {
        return QStringLiteral("#callingCard { border: 1px solid %1; border-radius: %2px; }")
            .arg(theme::css(t.divider))
            .arg(theme::radius::l);
    });
    auto* cardRow = new QHBoxLayout(card);
    auto* texts = new QVBoxLayout;
    texts->addWidget(
        wrappedText(QStringLiteral("Activer les appels sur mon numéro"), card, QStringLiteral("font-weight: 600;")));
    m_subtitle = callingNote(QString(), card);
    m_subtitle->setObjectName(QStringLiteral("callingSubtitle"));
    texts->addWidget(m_subtitle);
    cardRow->addLayout(texts, 1);
    m_switch = new ToggleSwitch(card);
    m_switch->setObjectName(QStringLiteral("callingSwitch"));
    cardRow->addWidget(m_switch);
    // clicked comes from user input and not from setChecked(), so refresh() can move the switch
    // without starting another call to the cloud.
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) { toggle(on); });
    column->addWidget(card);

    auto* ring = new ProgressRing(24, 2, page);
    ring->setObjectName(QStringLiteral("callingBusy"));
    m_busyRing = ring;
    column->addWidget(ring, 0, Qt::AlignHCenter);

    // canEdit is read once here for the note, whereas refresh() reads it again to enable the
    // switch and toggle() to accept a change.
    if (!m_deps.canEdit) {
        auto* readOnly = callingNote(QStringLiteral("Seuls les administrateurs peuvent modifier ce réglage."), page,
                                     theme::text::hint);
        readOnly->setObjectName(QStringLiteral("callingReadOnly"));
        column->addWidget(readOnly);
    }
    m_statusLine = callingNote(QString(), page, theme::text::hint);
    m_statusLine->setObjectName(QStringLiteral("callingStatus"));
    column->addWidget(m_statusLine);
    column->addStretch(1);
    scroll->setWidget(readableColumn(page, scroll));
    return scroll;
}

QCoro::Task<void> CallingScreen::load()
{
    // The local copy lives in the coroutine frame, so the repository used for the call stays valid
    // while the coroutine is suspended.
    const data::TemplateRepository repo = m_repo;
    m_loading = true;
    m_error.reset();
    refresh();
    std::optional<QString> error;
    // Starting from the present status means a failed read leaves m_status as it was, with m_error
    // set beside it.
    QString status = m_status;
    const Attempt<QVariantMap> read = co_await attempt(this, repo.wabaInfo());
    if (read) {
        const QVariantMap& info = *read;
        const QVariant calling = info.value(QStringLiteral("calling"));
        // A "calling" map means the status could be read, even when it holds no "status" value: {}
        // gives "NOT_SET" and the settings page with the switch off. Anything else is treated as
        // an error, worded by "callingError" if present.
        if (calling.typeId() == QMetaType::QVariantMap) {
            const QVariant value = calling.toMap().value(QStringLiteral("status"));
            status = value.isValid() && !value.isNull() ? value.toString() : QStringLiteral("NOT_SET");
        } else {
            const QVariant why = info.value(QStringLiteral("callingError"));
            error = why.isValid() && !why.isNull() ? why.toString()
                                                    : QStringLiteral("Appels non disponibles sur cette WABA.");
        }
    } else {
        error = callingFailure(read.error(), QStringLiteral("Chargement impossible."));
    }
    // The results are stored together after the wait, then m_loading is cleared, because refresh()
    // looks at m_loading first and would otherwise stay on the loading page.
    m_status = status;
    m_error = error;
    m_loading = false;
    refresh();
    emit settled();
}

QCoro::Task<void> CallingScreen::toggle(bool on)
{
    // The click has already flipped the switch by now, so a refused change still needs refresh()
    // to put it back to what m_status says.
    if (m_busy || m_loading || !m_deps.canEdit) {
        refresh();
        co_return;
    }
    const data::TemplateRepository repo = m_repo;
    m_busy = true;
    // With m_busy set, this turns the switch back to the old status and disables it until the
    // answer arrives. Going from "DISABLED" to on, it shows off during the wait and moves to on
    // only after success.
    refresh();
    std::optional<QString> failure;
    const Attempt<QVariantMap> set = co_await attempt(this, repo.setCalling(on));
    if (!set)
        failure = callingFailure(set.error(),
                                 QStringLiteral("Le réglage des appels n'a pas pu être modifié. Réessayez."));
    // On failure m_status is left alone, so the refresh() below keeps the switch at its former
    // position.
    if (failure) {
        SnackBar::failure(this, *failure);
    } else {
        // The new status comes from the requested value; the map in the reply is not read.
        m_status = on ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED");
        if (on)
            SnackBar::success(this, QStringLiteral("Appels activés ✅ Le bouton apparaît chez vos contacts."));
        else
            SnackBar::showMessage(this, QStringLiteral("Appels désactivés."));
    }
    m_busy = false;
    refresh();
    emit settled();
}

void CallingScreen::refresh()
{
    // Loading wins over an error, and an error over the settings. The early returns leave the
    // settings widgets untouched until their page is shown again.
    if (m_loading) {
        m_stack->setCurrentIndex(CallingLoadingPage);
        return;
    }
    if (m_error) {
        m_errorText->setText(*m_error);
        m_stack->setCurrentIndex(CallingErrorPage);
        return;
    }
    m_stack->setCurrentIndex(CallingSettingsPage);
    const bool on = callingOn(m_status);
    m_switch->setChecked(on);
    m_switch->setEnabled(!m_busy && m_deps.canEdit);
    m_subtitle->setText(on ? QStringLiteral("Activé — le bouton d'appel est visible chez vos contacts.")
                           : QStringLiteral("Désactivé — aucun bouton d'appel."));
    m_busyRing->setVisible(m_busy);
    // The raw status is shown, so "NOT_SET" can be told from "DISABLED" here although the switch
    // is off for both.
    m_statusLine->setText(QStringLiteral("Statut Meta actuel : ") + m_status);
}

} // namespace zerya::ui
