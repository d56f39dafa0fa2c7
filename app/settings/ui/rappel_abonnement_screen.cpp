/*
 * Builds the page where an administrator reads, edits and saves the automatic subscription
 * reminders of one workspace, and asks the server what today's sending would be. Settings, flags
 * and message texts form the state; handlers and coroutines change them and then call refresh(),
 * which rewrites the widgets from them. The constructor builds the widgets before it starts
 * read(), and edits stay in memory until save(). A user without a workspace or without
 * administrator rights gets a message only: the repository and the stack are then never created,
 * and the guards of the other methods rely on that.
 */
#include "settings/ui/rappel_abonnement_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/cloud/callable_client.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zerya::ui {

namespace {

constexpr int kMaxDays = 4;
constexpr int kReminderDaySize = 40;

// Going through double accepts whole and floating numbers alike; a fraction is cut toward zero, so
// 2.9 gives 2. A missing key or a value that can't be converted gives 0, which is why the callers
// don't test for the key first.
qint64 numberAt(const QVariantMap& map, const QString& key)
{
    return qint64(map.value(key).toDouble());
}

QLabel* wrapped(const QString& text, QWidget* parent, const QString& style = {})
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    if (!style.isEmpty())
        l->setStyleSheet(style);
    return l;
}

QLabel* reminderHintWrapped(const QString& text, QWidget* parent)
{
    QLabel* l = wrapped(text, parent);
    theme::ZeryaTheme::setTextRole(l, theme::TextRole::hint);
    return l;
}

// Half of the 40 px side gives a radius of 20 px, which turns the square button into a circle, so
// size and radius must stay tied. The two colours of the chosen style go in with one call; the
// radius that follows then fills %3, the lowest marker left.
QString reminderDayStyle(const theme::ThemeData& t, bool chosen)
{
    const int round = kReminderDaySize / 2;
    return chosen ? QStringLiteral("QToolButton { background: %1; color: %2; font-weight: bold; border-radius: %3px; }")
                        .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed()))
                        .arg(round)
                  : QStringLiteral("QToolButton { border: 1px solid %1; border-radius: %2px; }")
                        .arg(theme::css(t.divider))
                        .arg(round);
}

} // namespace

// Works on its own copy and returns it sorted. The first element is the earliest day only because
// the list is kept sorted: with 3, 10, 17, 24, tapping 12 drops 3 and gives 10, 12, 17, 24, while
// tapping 10 gives 3, 17, 24.
QList<int> RappelAbonnementScreen::toggled(QList<int> days, int day)
{
    if (days.contains(day)) {
        days.removeAll(day);
    } else {
        if (days.size() >= kMaxDays)
            days.removeFirst();
        days << day;
    }
    std::sort(days.begin(), days.end());
    return days;
}

// A count of zero, or a reply without it, ends at the sentence for nobody. Otherwise the total and
// the split by family are read separately, and nothing here checks that they add up. With envoyes
// 5, echeance 3 and expire 2 the text is "5 message(s) partiraient : 3 à échéance, 2 expiré(s)."
QString RappelAbonnementScreen::dryRunText(const QVariantMap& result)
{
    const qint64 envoyes = numberAt(result, QStringLiteral("envoyes"));
    if (envoyes == 0)
        return QStringLiteral("Personne ne serait relancé aujourd'hui.");
    const QVariantMap parFamille = result.value(QStringLiteral("parFamille")).toMap();
    QString text = QString::number(envoyes) + QStringLiteral(" message(s) partiraient : ")
                   + QString::number(numberAt(parFamille, QStringLiteral("echeance"))) + QStringLiteral(" à échéance, ")
                   + QString::number(numberAt(parFamille, QStringLiteral("expire"))) + QStringLiteral(" expiré(s).");
    if (result.value(QStringLiteral("partiel")).toBool())
        text += QStringLiteral(" (liste tronquée)");
    const qint64 sansIdm = numberAt(result, QStringLiteral("sansIdm"));
    if (sansIdm >= 1)
        text += QStringLiteral("\n\n") + QString::number(sansIdm)
                + QStringLiteral(" fiche(s) écartée(s) faute d'identifiant client : sans lui, le bouton Renouveler ne "
                                 "peut pas être rempli.");
    return text;
}

QString RappelAbonnementScreen::dryRunFailureText(const std::exception_ptr& error)
{
    // An exception_ptr reveals its type only when rethrown, and it must hold an exception, since
    // rethrowing a null one is undefined. The callable's own message is returned unchanged; any
    // other type is swallowed by the empty handler and goes on to the general text below.
    try {
        std::rethrow_exception(error);
    } catch (const data::CallableException& e) {
        return e.message();
    } catch (...) {
    }
    QString text = errorText(error);
    // In "[code] Oops" the "] " is found at 5, and the text is kept from 7 on: "Oops". Without a
    // match the position is -1 and the text stays whole.
    const int at = text.indexOf(QStringLiteral("] "));
    if (at > 0)
        text = text.mid(at + 2);
    return text;
}

RappelAbonnementScreen::RappelAbonnementScreen(std::optional<models::AppUser> user,
                                               std::shared_ptr<cloud::DocumentStore> documents,
                                               std::function<void()> onBack, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("rappelAbonnementScreen"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* bar = new ZeryaAppBar(QStringLiteral("Rappels d'abonnement"), {}, nullptr, true, this);
    connect(bar, &ZeryaAppBar::backRequested, this, [onBack] {
        if (onBack)
            onBack();
    });
    lay->addWidget(bar);

    const QString tenantId = user ? user->tenantId : QString();
    // The order of the two tests matters: a missing user gives an empty tenantId, so the user is
    // dereferenced only when there is one.
    if (tenantId.isEmpty() || !user->isAdmin()) {
        auto* message = new QLabel(tenantId.isEmpty() ? ui::texts::aucuneEntreprise()
                                                      : ui::texts::reserveAdministrateur(),
                                   this);
        message->setObjectName(QStringLiteral("rappelMessage"));
        message->setAlignment(Qt::AlignCenter);
        lay->addWidget(message, 1);
        return;
    }
    m_repository.emplace(tenantId, std::move(documents));

    m_stack = new QStackedWidget(this);
    lay->addWidget(m_stack, 1);
    // Added first, so it has index 0; the scrolled form added at the end has index 1. refresh()
    // switches by these numbers, so the two must keep their order.
    m_stack->addWidget(loadingPage(m_stack, {}));

    auto* scroll = new QScrollArea(m_stack);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* page = new QWidget(scroll);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::xl);
    v->setSpacing(theme::space::m);

    m_readBanner = new QFrame(page);
    m_readBanner->setObjectName(QStringLiteral("rappelReadFailure"));
    // The selector repeats the frame's object name so that the background doesn't spread to the
    // label and button inside. Renaming one without the other loses the style.
    m_readBanner->setStyleSheet(QStringLiteral("#rappelReadFailure { background: %1; border-radius: %2px; }")
                                    .arg(theme::css(theme::brandRed(0.08)))
                                    .arg(theme::radius::m));
    {
        auto* h = new QHBoxLayout(m_readBanner);
        m_readMessage = wrapped(QString(), m_readBanner);
        m_readMessage->setObjectName(QStringLiteral("rappelReadMessage"));
        h->addWidget(m_readMessage, 1);
        auto* retry = new QPushButton(QStringLiteral("Réessayer"), m_readBanner);
        retry->setObjectName(QStringLiteral("rappelRetry"));
        theme::ZeryaTheme::makeTextButton(retry);
        // The returned task can be dropped, because a QCoro task starts at once and goes on
        // without its Task object.
        connect(retry, &QPushButton::clicked, this, [this] { read(); });
        h->addWidget(retry);
    }
    v->addWidget(m_readBanner);

    v->addWidget(wrapped(QStringLiteral("Quatre fois par mois, les clients dont l'abonnement arrive à échéance ou "
                                        "vient d'expirer reçoivent le modèle qui leur correspond — sans que personne "
                                        "appuie."),
                         page));

    m_templatesBanner = new QFrame(page);
    m_templatesBanner->setObjectName(QStringLiteral("rappelTemplates"));
    m_templatesBanner->setStyleSheet(QStringLiteral("#rappelTemplates { background: %1; border-radius: %2px; }")
                                         .arg(theme::css(theme::brandRed(0.08)))
                                         .arg(theme::radius::m));
    {
        auto* b = new QVBoxLayout(m_templatesBanner);
        b->addWidget(wrapped(QStringLiteral("Deux modèles approuvés sont nécessaires"), m_templatesBanner,
                             QStringLiteral("font-weight: bold;")));
        m_templatesText = wrapped(QString(), m_templatesBanner);
        m_templatesText->setObjectName(QStringLiteral("rappelTemplatesText"));
        b->addWidget(m_templatesText);
    }
    v->addWidget(m_templatesBanner);

    auto* switchRow = new QHBoxLayout;
    auto* switchText = new QVBoxLayout;
    switchText->addWidget(wrapped(QStringLiteral("Envoyer les rappels automatiquement"), page,
                                  QStringLiteral("font-weight: 600;")));
    m_switchSubtitle = reminderHintWrapped(QString(), page);
    switchText->addWidget(m_switchSubtitle);
    switchRow->addLayout(switchText, 1);
    m_switch = new ui::ToggleSwitch(page);
    m_switch->setObjectName(QStringLiteral("rappelSwitch"));
    // A tap changes only the settings held here; nothing reaches the server before save().
    // refresh() also sets this switch and blocks its signals meanwhile, which keeps it out of this
    // handler.
    connect(m_switch, &QCheckBox::toggled, this, [this](bool on) {
        m_settings.actif = on;
        refresh();
    });
    switchRow->addWidget(m_switch);
    v->addLayout(switchRow);

    v->addWidget(wrapped(QStringLiteral("LES QUATRE JOURS DU MOIS"), page,
                         QStringLiteral("font-size: %1px; font-weight: bold;").arg(theme::text::hint)));
    v->addWidget(reminderHintWrapped(QStringLiteral("Quatre au plus. Au cinquième, on écrirait plus souvent que toutes les "
                                            "semaines — et un rappel de trop se retourne contre nous."),
                             page));
    auto* grid = new QGridLayout;
    grid->setSpacing(theme::space::s);
    // The days stop at 28 because every month has them, February included. Seven go in a row: day
    // 15 lands in row 2, column 0, and day 28 in row 3, column 6.
    for (int day = 1; day <= 28; ++day) {
        auto* chip = new QToolButton(page);
        chip->setObjectName(QStringLiteral("rappelDay_") + QString::number(day));
        chip->setText(QString::number(day));
        chip->setFixedSize(kReminderDaySize, kReminderDaySize);
        // The callback can run long after this loop, so it reads the day's state from the "chosen"
        // property that refresh() maintains. Until the first refresh() the property is unset and
        // counts as false.
        theme::ZeryaTheme::follow(chip, [chip] {
            chip->setStyleSheet(reminderDayStyle(theme::ZeryaTheme::current(), chip->property("chosen").toBool()));
        });
        connect(chip, &QToolButton::clicked, this, [this, day] { toggleDay(day); });
        grid->addWidget(chip, (day - 1) / 7, (day - 1) % 7);
        m_days << chip;
    }
    v->addLayout(grid);
    m_summary = wrapped(QString(), page);
    m_summary->setObjectName(QStringLiteral("rappelSummary"));
    v->addWidget(m_summary);

    auto* note = wrapped(
        QStringLiteral("Un même client ne reçoit rien deux fois dans la semaine, même si un agent l'a relancé à la main "
                       "entre deux dates. Un rappel est une attention ; deux, du harcèlement.\n\nNe sont jamais "
                       "relancés : les contacts déclarés perdus, les membres de l'équipe, les numéros invalides, et les "
                       "abonnements expirés depuis plus de 90 jours — à ce stade ce n'est plus un rappel, c'est de la "
                       "prospection, et elle se décide à la main."),
        page);
    note->setObjectName(QStringLiteral("rappelNote"));
    theme::ZeryaTheme::styleWith(note, [](const theme::ThemeData& t) {
        return QStringLiteral("background: %1; border-radius: %2px; padding: %3px;")
            .arg(theme::css(t.inputFill))
            .arg(theme::radius::m)
            .arg(theme::space::m);
    });
    v->addWidget(note);

    m_dryRunButton = new QPushButton(icons::icon(u"visibility", theme::brandRed(), 18),
                                     QStringLiteral("Voir qui serait relancé aujourd'hui"), page);
    m_dryRunButton->setObjectName(QStringLiteral("rappelDryRun"));
    theme::ZeryaTheme::makeOutlined(m_dryRunButton);
    connect(m_dryRunButton, &QPushButton::clicked, this, [this] { dryRun(); });
    v->addWidget(m_dryRunButton);
    m_resultBox = wrapped(QString(), page);
    m_resultBox->setObjectName(QStringLiteral("rappelResult"));
    m_resultBox->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px; padding: %3px;")
                                   .arg(theme::css(theme::brandRed(0.08)))
                                   .arg(theme::radius::m)
                                   .arg(theme::space::m));
    v->addWidget(m_resultBox);

    m_saveButton = new QPushButton(icons::icon(u"save", theme::onBrandRed(), 18), QStringLiteral("Enregistrer"), page);
    m_saveButton->setObjectName(QStringLiteral("rappelSave"));
    theme::ZeryaTheme::makeRaised(m_saveButton);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    v->addWidget(m_saveButton);
    v->addStretch(1);
    scroll->setWidget(readableColumn(page, scroll));
    m_stack->addWidget(scroll);

    // refresh() touches the other widgets as soon as m_stack is set, so it may run only once they
    // are all built. read() then runs up to its first suspension inside this constructor and
    // finishes later.
    refresh();
    read();
}

RappelAbonnementScreen::~RappelAbonnementScreen() = default;

// Serves the first load and the retry button, hence m_loading is raised again here. A failure
// leaves m_settings as it was and stores its text; readFailed() is nothing more than that text
// being non-empty, so an empty one would count as a successful read and open save().
QCoro::Task<void> RappelAbonnementScreen::read()
{
    if (!m_repository)
        co_return;
    // The copy lives in the coroutine's frame and so lasts through the wait independently of the
    // member; save() and dryRun() do the same.
    const data::SubscriberReminderRepository repository = *m_repository;
    m_loading = true;
    refresh();
    Attempt<data::SubscriberReminderSettings> settings = co_await attempt(this, repository.read());
    if (settings) {
        m_settings = std::move(*settings);
        m_readError.clear();
    } else {
        m_readError = failureText(settings.error());
    }
    m_loading = false;
    refresh();
}

// Sends the switch and the days only; the template names come from read() and are not written
// back. m_busy goes up before the wait, so a second tap or a dry run returns at its guard, and
// comes down before the result is examined, so that a failure frees the buttons too.
QCoro::Task<void> RappelAbonnementScreen::save()
{
    // Saving after a failed read would put the defaults over what is stored.
    if (!m_repository || m_busy || m_loading || readFailed())
        co_return;
    const data::SubscriberReminderRepository repository = *m_repository;
    m_busy = true;
    refresh();
    const Attempt<void> saved = co_await attempt(this, repository.save(m_settings.actif, m_settings.jours));
    m_busy = false;
    refresh();
    if (!saved) {
        SnackBar::showMessage(this, QStringLiteral("Échec : ") + errorText(saved.error()));
        co_return;
    }
    SnackBar::showMessage(this, QStringLiteral("Enregistré."));
}

// Passes no settings along, so days or a switch changed here and not yet saved aren't handed to
// the call, and a failed read() doesn't prevent it. Success and failure both end as text in the
// result box rather than in a snack bar.
QCoro::Task<void> RappelAbonnementScreen::dryRun()
{
    if (!m_repository || m_busy)
        co_return;
    const data::SubscriberReminderRepository repository = *m_repository;
    m_busy = true;
    // Takes the previous answer off the page during the wait, since an empty text hides the box.
    m_result.clear();
    refresh();
    const Attempt<QVariantMap> result = co_await attempt(this, repository.dryRun());
    const QString text = result ? dryRunText(*result) : dryRunFailureText(result.error());
    m_busy = false;
    m_result = text;
    refresh();
}

void RappelAbonnementScreen::toggleDay(int day)
{
    m_settings.jours = toggled(m_settings.jours, day);
    refresh();
}

// Derives each changing part of the page from the members, so it can be called after any change
// and repeated without harm. A new piece of state needs its display here, not in the handler that
// changes it.
void RappelAbonnementScreen::refresh()
{
    if (!m_stack)
        return;
    m_stack->setCurrentIndex(m_loading ? 0 : 1);
    m_readBanner->setVisible(readFailed());
    m_readMessage->setText(m_readError);

    // An empty template name counts as not declared. With either one missing, the banner shows,
    // its text marks which, and the switch is locked.
    const bool echeance = !m_settings.modeleEcheance.isEmpty();
    const bool expire = !m_settings.modeleExpire.isEmpty();
    m_templatesBanner->setVisible(!echeance || !expire);
    m_templatesText->setText(
        QStringLiteral("Un pour l'abonnement qui ARRIVE à échéance") + (echeance ? QStringLiteral(" ✓") : QStringLiteral(" — manquant"))
        + QStringLiteral(", un pour celui qui a EXPIRÉ") + (expire ? QStringLiteral(" ✓") : QStringLiteral(" — manquant"))
        + QStringLiteral(".\n\nCréez-les dans Modèles WhatsApp, puis déclarez-les dans la feuille « Modèles vitaux » du "
                         "même écran. L'interrupteur s'ouvrira alors tout seul."));
    {
        // setChecked() emits toggled when the state changes; unblocked, that would run the
        // switch's handler and enter refresh() again from within itself.
        const QSignalBlocker block(m_switch);
        m_switch->setChecked(m_settings.actif);
    }
    m_switch->setEnabled(echeance && expire);
    m_switchSubtitle->setText(m_settings.actif
                                  ? QStringLiteral("Les messages partent à 9 h, heure de Kinshasa, les jours choisis "
                                                   "ci-dessous.")
                                  : QStringLiteral("Éteint : aucun message ne part tout seul."));

    const QString red = theme::css(theme::brandRed());
    // Index 0 holds day 1, following the order in which the constructor filled m_days.
    for (int i = 0; i < m_days.size(); ++i) {
        const bool chosen = m_settings.jours.contains(i + 1);
        m_days[i]->setProperty("chosen", chosen);
        m_days[i]->setStyleSheet(reminderDayStyle(theme::ZeryaTheme::current(), chosen));
    }
    if (m_settings.jours.isEmpty()) {
        m_summary->setText(QStringLiteral("Aucun jour choisi : rien ne partira."));
        m_summary->setStyleSheet(QStringLiteral("color: %1;").arg(red));
    } else {
        QStringList days;
        for (int d : m_settings.jours)
            days << QString::number(d);
        m_summary->setText(QStringLiteral("Retenus : ") + days.join(QStringLiteral(", ")) + QStringLiteral(" de chaque mois."));
        // Takes back the red of the case without days, which would otherwise stay on the label.
        m_summary->setStyleSheet(QString());
    }
    m_dryRunButton->setEnabled(!m_busy);
    m_resultBox->setVisible(!m_result.isEmpty());
    m_resultBox->setText(m_result);
    // Mirrors the guard of save() except for loading, during which the stack hides the form
    // anyway.
    m_saveButton->setEnabled(!m_busy && !readFailed());
}

} // namespace zerya::ui
