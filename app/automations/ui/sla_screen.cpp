/*
 * Shows and edits the alert settings on one page, with a switch and two rows of delay chips. A
 * click copies shown(), changes that copy and hands it to apply(), which queues the save;
 * snapshots from the repository arrive separately in m_stored. Both paths end in refresh(), the
 * one place that picks the page and sets the controls. The controls hold no settings of their own:
 * shown() gives the value being saved if there is one, otherwise the stored one.
 */
#include "automations/ui/sla_screen.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/basics/wrapped_text.h"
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

#include <algorithm>
#include <utility>

namespace zerya::ui {

namespace {

// Indexes into m_stack. The loading page comes with pageBody(), then the constructor adds the
// other two in this order; a change to one order must be made in the other.
enum SlaPage { SlaLoadingPage, SlaNoWorkspacePage, SlaSettingsPage };

const QString kSlaSaveFailed = QStringLiteral("Les alertes de réactivité n'ont pas pu être enregistrées. Réessayez.");

// An icon in the hint colour of the look of the moment.
QLabel* slaIcon(QStringView name, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // The view does not own its characters and the function is kept after this call returns, so
    // the name is copied into a QString.
    theme::ZeryaTheme::follow(label, [label, name = name.toString(), size] {
        icons::setGlyph(label, name, theme::ZeryaTheme::current().hint, size);
    });
    return label;
}

// Small grey text, for the notes under a setting.
QLabel* slaNote(const QString& text, QWidget* parent)
{
    auto* label = wrappedText(text, parent, QStringLiteral("font-size: %1px;").arg(theme::text::label));
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    return label;
}

} // namespace

// Both rows of chips are built from this list, in this order. The list is a static local, so the
// reference stays valid between calls.
const QList<int>& SlaScreen::delays()
{
    static const QList<int> offered{5, 10, 15, 30, 60, 120};
    return offered;
}

// The division drops any remainder, which is harmless for the delays offered: 60 gives "1 h" and
// 120 gives "2 h", but a 90 would also read "1 h".
QString SlaScreen::delayLabel(int minutes)
{
    if (minutes >= 60)
        return QStringLiteral("%1 h").arg(minutes / 60);
    return QStringLiteral("%1 min").arg(minutes);
}

SlaScreen::SlaScreen(Deps deps, QWidget* parent)
    : QWidget(parent),
      m_deps(std::move(deps)),
      m_saves(
          [this](data::SlaSettings value) -> QCoro::Task<void> {
              // m_repo must hold a value here; apply() sees to it by submitting nothing when there
              // is no repository.
              const data::SlaRepository repo = *m_repo; // outlives the screen
              co_await repo.save(std::move(value));
          },
              {[this](std::exception_ptr) { SnackBar::failure(this, kSlaSaveFailed); },
               [this] {
                   // With nothing left pending, shown() falls back to m_stored, so after a failed
                   // save this puts the controls back to the stored values. It runs before the
                   // signal so that listeners find the controls up to date.
                   refresh();
                   emit settled();
               }})
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Alerte de réactivité"), {}, nullptr, m_deps.showBack, this);
    if (m_deps.onBack)
        connect(bar, &ZeryaAppBar::backRequested, this, m_deps.onBack);
    layout->addWidget(bar);

    const PageBody body = pageBody(this, QStringLiteral("slaLoading"));
    m_stack = body.stack;
    auto* none = wrappedText(ui::texts::aucuneEntreprise(), m_stack);
    none->setObjectName(QStringLiteral("slaNoWorkspace"));
    none->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(none);
    m_stack->addWidget(buildPage());
    layout->addWidget(body.widget, 1);

    // Listening starts only once the pages are built, because both callbacks call refresh(), which
    // uses m_switch and the chips.
    if (m_deps.tenantId) {
        m_repo = m_deps.repository ? *m_deps.repository : data::SlaRepository(*m_deps.tenantId);
        m_sub = m_repo->watch().listen(
            [this](const data::SlaSettings& s) {
                m_stored = s;
                refresh();
            },
            [this](std::exception_ptr) {
                // A failed watch counts as an answer too: with the defaults in m_stored, refresh()
                // leaves the loading page.
                m_stored = data::SlaSettings{};
                refresh();
            });
    }
    // Needed without a workspace, where no callback will ever choose the page.
    refresh();
}

SlaScreen::~SlaScreen() = default;

// Creates m_switch and fills both chip lists, without setting any value: that is left to
// refresh(). m_stack must already exist, as it is the parent.
QWidget* SlaScreen::buildPage()
{
    auto* scroll = new QScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::xl);
    column->setSpacing(theme::space::s);
    auto* switchRow = new QHBoxLayout;
    switchRow->addWidget(slaIcon(u"timer", 24, page));
    auto* switchTexts = new QVBoxLayout;
    switchTexts->addWidget(wrappedText(QStringLiteral("Activer les alertes"), page, QStringLiteral("font-weight: 600;")));
    switchTexts->addWidget(slaNote(QStringLiteral("Notifier quand un client attend trop longtemps"), page));
    switchRow->addLayout(switchTexts, 1);
    m_switch = new ToggleSwitch(page);
    m_switch->setObjectName(QStringLiteral("slaEnabled"));
    switchRow->addWidget(m_switch);
    column->addLayout(switchRow);
    // clicked comes from a click and not from setChecked(), so refresh() can set the switch
    // without starting another save. The copy starts from shown(), not m_stored, so a quick second
    // click keeps the change still being saved.
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) {
        data::SlaSettings next = shown();
        next.enabled = on;
        apply(next);
    });

    if (!m_deps.canEdit) {
        auto* readOnly = slaNote(QStringLiteral("Seuls les administrateurs peuvent modifier ces réglages."), page);
        readOnly->setObjectName(QStringLiteral("slaReadOnly"));
        column->addWidget(readOnly);
    }

    auto* divider = new QFrame(page);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    const QString sectionStyle = QStringLiteral("font-size: %1px; font-weight: 700; margin-top: %2px;")
                                     .arg(theme::text::subtitle)
                                     .arg(theme::space::s);
    column->addWidget(wrappedText(QStringLiteral("Palier 1 — l'agent responsable"), page, sectionStyle));
    column->addWidget(slaNote(QStringLiteral("Au bout de ce délai sans réponse, l'agent à qui la conversation est "
                                             "attribuée reçoit une notification. Si personne n'est responsable, "
                                             "toute l'équipe est prévenue."),
                              page));
    column->addWidget(minutePicker(m_warnChips, QStringLiteral("slaWarn_"), false));

    column->addWidget(wrappedText(QStringLiteral("Palier 2 — escalade vers l'administration"), page, sectionStyle));
    column->addWidget(slaNote(QStringLiteral("Si le client attend toujours après ce délai, les administrateurs de "
                                             "l'entreprise sont alertés à leur tour."),
                              page));
    column->addWidget(minutePicker(m_escalateChips, QStringLiteral("slaEscalate_"), true));

    auto* note = new QFrame(page);
    note->setObjectName(QStringLiteral("slaNote"));
    // The selector names the frame, so its background and radius do not spread to the labels
    // inside.
    note->setStyleSheet(QStringLiteral("#slaNote { background: %1; border-radius: %2px; }")
                            .arg(theme::css(theme::brandRed(0.06)))
                            .arg(theme::radius::l));
    auto* noteRow = new QHBoxLayout(note);
    noteRow->addWidget(slaIcon(u"info_outline", 20, note), 0, Qt::AlignTop);
    noteRow->addWidget(
        wrappedText(QStringLiteral("Une conversation cesse d'être surveillée dès qu'un agent y répond ou "
                                   "l'ouvre. Les alertes sont vérifiées toutes les 5 minutes : un délai "
                                   "réglé à 5 minutes peut donc sonner jusqu'à 10 minutes après le message."),
                    note, QStringLiteral("font-size: %1px;").arg(theme::text::label)),
        1);
    column->addSpacing(theme::space::m);
    column->addWidget(note);
    column->addStretch(1);
    scroll->setWidget(readableColumn(page, scroll));
    return scroll;
}

// Adds one chip per delay to the list given, which refresh() later walks. Each chip carries its
// delay in the "minutes" property, and the escalation flag decides which of the two settings a
// click changes.
QWidget* SlaScreen::minutePicker(QList<QAbstractButton*>& into, const QString& prefix, bool escalation)
{
    auto* row = new QWidget(m_stack);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, theme::space::xs, 0, theme::space::xs);
    layout->setSpacing(theme::space::s);
    const auto style = [](const theme::ThemeData& t) {
        // arg() fills by number, not by position in the text: %3 comes first in the string but
        // takes the third colour, the divider's.
        return QStringLiteral("QPushButton { border: 1px solid %3; border-radius: %5px; padding: %6px %7px; }"
                              "QPushButton:checked { background: %1; border-color: %2; font-weight: 600; }"
                              "QPushButton:disabled { color: %4; }")
            .arg(theme::css(theme::brandRed(0.14)), theme::css(theme::brandRed()), theme::css(t.divider),
                 theme::css(t.hint))
            .arg(theme::radius::pill)
            .arg(theme::space::xs)
            .arg(theme::space::m);
    };
    for (const int minutes : delays()) {
        auto* chip = new QPushButton(delayLabel(minutes), row);
        chip->setObjectName(prefix + QString::number(minutes));
        chip->setCheckable(true);
        theme::ZeryaTheme::styleWith(chip, style);
        chip->setProperty("minutes", minutes);
        layout->addWidget(chip);
        into << chip;
        connect(chip, &QPushButton::clicked, this, [this, minutes, escalation] {
            data::SlaSettings next = shown();
            if (escalation) {
                next.escalateMinutes = minutes;
            } else {
                next.warnMinutes = minutes;
                // Keeps the second delay from falling below the first. With 15 and 30 stored,
                // picking 60 gives 60 and 60, while picking 10 leaves 30 alone.
                next.escalateMinutes = std::max(next.escalateMinutes, minutes);
            }
            apply(next);
        });
    }
    layout->addStretch(1);
    return row;
}

// The pending value wins, so a snapshot that arrives during a save does not make the controls jump
// back. Before the first snapshot the defaults are returned.
data::SlaSettings SlaScreen::shown() const
{
    if (m_saves.pending())
        return *m_saves.pending();
    return m_stored.value_or(data::SlaSettings{});
}

void SlaScreen::apply(data::SlaSettings value)
{
    if (!m_repo || !m_deps.canEdit) {
        refresh(); // a chip must not stay toggled by the click
        return;
    }
    m_saves.submit(std::move(value));
    // Needed even when the value is the same: a click on the selected chip unticks it, and this
    // ticks it again.
    refresh();
}

void SlaScreen::refresh()
{
    if (!m_deps.tenantId) {
        m_stack->setCurrentIndex(SlaNoWorkspacePage);
        return;
    }
    // A value passed to apply() before the first snapshot is enough to show the settings.
    if (!m_stored && !m_saves.pending()) {
        m_stack->setCurrentIndex(SlaLoadingPage);
        return;
    }
    m_stack->setCurrentIndex(SlaSettingsPage);
    const data::SlaSettings s = shown();
    const bool editable = m_deps.canEdit && m_repo.has_value();
    m_switch->setChecked(s.enabled);
    m_switch->setEnabled(editable);
    // Switching the alerts off greys out the chips but leaves their choice visible; the switch
    // itself stays live to turn them on again.
    const bool chipsLive = editable && s.enabled;
    for (QAbstractButton* chip : std::as_const(m_warnChips)) {
        // Ticks by comparison, so a stored delay that is not offered, such as 20, leaves the row
        // without a ticked chip.
        chip->setChecked(chip->property("minutes").toInt() == s.warnMinutes);
        chip->setEnabled(chipsLive);
    }
    for (QAbstractButton* chip : std::as_const(m_escalateChips)) {
        const int minutes = chip->property("minutes").toInt();
        chip->setChecked(minutes == s.escalateMinutes);
        chip->setEnabled(chipsLive);
        // Hides the delays shorter than the first one: with a warning at 30, only 30, 60 and 120
        // remain. Equal delays are allowed.
        chip->setVisible(minutes >= s.warnMinutes);
    }
}

} // namespace zerya::ui
