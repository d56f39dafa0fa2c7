/*
 * Lets an administrator go through the agent's corrected answers, one tab per state, and keep, set
 * aside or withdraw each rule. The constructor checks access, builds the pages and only then
 * subscribes: one stream per state feeds showLessons() or showFailure() for its Liste, and another
 * feeds showActif(). A card's button calls onAct, which leads to agir(); that writes through the
 * repository but does not move the card, since the next list from the stream does. Cards are
 * matched to lessons by id, so a rule being typed survives the arrival of a new list.
 */
#include "agent/ui/ai_lessons_screen.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/choice_chip.h"
#include "widgets/basics/elided_label.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/shared_texts.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/page_body.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

using models::AiLesson;
using models::StatutLecon;

namespace {

const char kAiLessonsTag[] = "[LEÇONS IA]";

// The enumerator's value is the position in m_listes, so the states must be numbered from 0
// without gaps and stay within the array. Tabs and pages do not use it: they follow the order of
// kTous.
int aiLessonsIndex(StatutLecon statut)
{
    return static_cast<int>(statut);
}

// The hub's rule: an administrator of a workspace whose WhatsApp is on.
bool aiLessonsMayOpen(const std::optional<models::AppUser>& user, const std::optional<models::Tenant>& tenant)
{
    return user && user->isAdmin() && tenant && tenant->modules.whatsapp;
}

// The wide margin suits a text standing alone on a page. Callers that place the label in a layout
// with margins of its own set it back to 0.
QLabel* aiLessonsCentred(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMargin(theme::space::xl);
    return label;
}

// A pixmap has its colour painted in, so it is drawn inside follow() from the current theme and
// not once at creation.
QLabel* aiLessonsIcon(const QString& glyph, int size, QWidget* parent)
{
    auto* icon = new QLabel(parent);
    icon->setAlignment(Qt::AlignCenter);
    theme::ZeryaTheme::follow(icon, [icon, glyph, size] {
        icon->setPixmap(icons::pixmap(glyph, theme::ZeryaTheme::current().hint, size));
    });
    return icon;
}

// The waiting state breaks out to the last return. With no default label, a compiler can warn when
// a state is added without a text here.
QString aiLessonsEmptyText(StatutLecon statut)
{
    switch (statut) {
    case StatutLecon::retenue:
        return QStringLiteral("Aucune consigne retenue pour l'instant. Celles que vous retiendrez s'ajouteront au "
                              "document de connaissance, et l'agent les suivra dès le message suivant.");
    case StatutLecon::ignoree:
        return QStringLiteral("Rien d'écarté.");
    case StatutLecon::enAttente:
        break;
    }
    return QStringLiteral("Rien à examiner. Soit l'agent ne s'est pas trompé, soit personne n'a encore rectifié "
                          "une de ses réponses.");
}

QString aiLessonsEmptyIcon(StatutLecon statut)
{
    switch (statut) {
    case StatutLecon::retenue:
        return QStringLiteral("menu_book");
    case StatutLecon::ignoree:
        return QStringLiteral("inbox");
    case StatutLecon::enAttente:
        break;
    }
    return QStringLiteral("check_circle");
}

// A small capitalised label over a tinted box with a thick left edge, both
// in the excerpt's colour.
QWidget* aiLessonsExtrait(const QString& label, const QString& text, const QColor& colour, const QString& name,
                          QWidget* parent)
{
    auto* holder = new QWidget(parent);
    holder->setObjectName(name);
    auto* v = new QVBoxLayout(holder);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(theme::space::xs);
    auto* caption = new QLabel(label.toUpper(), holder);
    caption->setObjectName(name + QStringLiteral("Label"));
    QFont small = caption->font();
    small.setPixelSize(theme::text::caption);
    small.setBold(true);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    caption->setFont(small);
    caption->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(colour)));
    v->addWidget(caption);
    auto* box = new QLabel(text, holder);
    box->setObjectName(name + QStringLiteral("Text"));
    box->setWordWrap(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The background is the excerpt's colour at 8 % opacity. HexArgb is needed because the plain
    // colour name drops the alpha: opaque red becomes #14ff0000, 0.08 of 255 being about 20, or 14
    // in hexadecimal. Without it the box would be filled with the full colour.
    QColor tint = colour;
    tint.setAlphaF(0.08);
    box->setStyleSheet(QStringLiteral("QLabel{background:%1;border-left:4px solid %2;border-radius:%3px;"
                                      "padding:%4px %5px;}")
                           .arg(tint.name(QColor::HexArgb), theme::css(colour))
                           .arg(theme::radius::s)
                           .arg(theme::space::s)
                           .arg(theme::space::m));
    v->addWidget(box);
    return holder;
}

// The destination matters for a kept rule only. It is empty for a lesson that is not for the
// staff, which then gets the text about the agent.
QString aiLessonsSuccess(AiLessonsScreen::Action action, const QString& cible)
{
    switch (action) {
    case AiLessonsScreen::Action::retenir:
        return cible == data::AiLessonRepository::kCibleManuel
                   ? QStringLiteral("Précision ajoutée au manuel de procédures.")
                   : QStringLiteral("Consigne retenue. L'agent la suit dès son prochain message.");
    case AiLessonsScreen::Action::ecarter:
        return QStringLiteral("Correction écartée.");
    case AiLessonsScreen::Action::retirer:
        break;
    }
    return QStringLiteral("Consigne retirée du document.");
}

// An ordinary function that returns the repository's task, not a coroutine. agir() holds the
// repository, the rule and the destination as locals across its wait, so what these references
// name is still there while the task runs. The rule and destination are used by the first action
// alone.
QCoro::Task<void> aiLessonsStart(const data::AiLessonRepository& repository, AiLessonsScreen::Action action,
                                 const QString& lessonId, const QString& regle, const QString& cible)
{
    switch (action) {
    case AiLessonsScreen::Action::retenir:
        return repository.retenir(lessonId, regle, cible);
    case AiLessonsScreen::Action::ecarter:
        return repository.ignorer(lessonId);
    case AiLessonsScreen::Action::retirer:
        break;
    }
    return repository.retirer(lessonId);
}

} // namespace

// One lesson. Its working state (busy, rule text, destination) goes with
// it when the lists change.
class AiLessonCard : public QFrame {
public:
    // pending selects the form with the editable rule; otherwise the rule is read-only and
    // retained decides whether it can be withdrawn.
    AiLessonCard(AiLesson lesson, bool pending, bool retained, QWidget* parent);

    // Set by showLessons() after construction, so the card needs to know nothing of the
    // repository. It may be empty, and the buttons test it before calling.
    std::function<void(AiLessonsScreen::Action)> onAct;

    const AiLesson& lesson() const { return m_lesson; }
    bool busy() const { return m_busy; }
    // Turns the card's buttons off while its action is being written, and turns the ring on the
    // keep button where there is one.
    void setBusy(bool busy);
    // On a waiting lesson this is the text in the field as it now stands, without surrounding
    // blanks; on a decided one it is the stored rule.
    QString regle() const { return m_regle ? m_regle->toPlainText().trimmed() : m_lesson.regle; }
    // Empty unless the lesson is for the staff.
    QString cible() const { return m_lesson.pourLEquipe ? m_cible : QString(); }
    // Carries the user's work over from the card this one replaces.
    void takeStateFrom(const AiLessonCard& other);

private:
    void buildPending(QVBoxLayout* v);
    void buildDecided(QVBoxLayout* v, bool retained);
    void setCible(const QString& cible);
    void spin();

    AiLesson m_lesson;
    bool m_busy = false;
    // Holds a value even for a lesson with no choice of destination; cible() is what keeps it from
    // being sent in that case.
    QString m_cible = data::AiLessonRepository::kCibleConnaissance;
    // These widgets exist only on the cards that need them and are null elsewhere: the rule field,
    // m_ecarter and m_retenir on a waiting lesson, the two chips and their note on a waiting
    // lesson for the staff, m_retirer on a kept one. Code shared by all cards has to test them.
    QPlainTextEdit* m_regle = nullptr;
    QPushButton* m_connaissance = nullptr;
    QPushButton* m_manuel = nullptr;
    QLabel* m_cibleNote = nullptr;
    QPushButton* m_ecarter = nullptr;
    QPushButton* m_retenir = nullptr;
    QPushButton* m_retirer = nullptr;
    // Created the first time a card with a keep button becomes busy.
    QTimer* m_spinner = nullptr;
    int m_angle = 0;
};

AiLessonCard::AiLessonCard(AiLesson lesson, bool pending, bool retained, QWidget* parent)
    : QFrame(parent), m_lesson(std::move(lesson))
{
    setObjectName(QStringLiteral("aiLessonCard"));
    setProperty("lessonId", m_lesson.id);
    theme::ZeryaTheme::styleWith(this, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#aiLessonCard{background:%1;border:1px solid %2;border-radius:%3px;}")
            .arg(theme::css(t.surface), theme::css(t.divider))
            .arg(theme::radius::xl);
    });
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::l);
    v->setSpacing(theme::space::m);

    auto* head = new QHBoxLayout;
    head->setSpacing(theme::space::s);
    auto* title = new ElidedLabel(m_lesson.titre(), this);
    title->setObjectName(QStringLiteral("aiLessonTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPixelSize(theme::text::body + 1);
    title->setFont(bold);
    head->addWidget(title, 1);
    if (!m_lesson.city.isEmpty()) {
        auto* city = new QLabel(m_lesson.city, this);
        city->setObjectName(QStringLiteral("aiLessonCity"));
        theme::ZeryaTheme::setTextRole(city, theme::TextRole::hint);
        head->addWidget(city, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
    v->addLayout(head);

    // The customer's question may be missing and its excerpt is then left out; the two answers are
    // shown in all cases.
    if (!m_lesson.question.isEmpty())
        v->addWidget(aiLessonsExtrait(QStringLiteral("Le client demandait"), m_lesson.question,
                                      theme::ZeryaTheme::current().hint, QStringLiteral("aiLessonQuestion"), this));
    v->addWidget(aiLessonsExtrait(QStringLiteral("L'agent a répondu"), m_lesson.reponseIa, theme::brandRed(),
                                  QStringLiteral("aiLessonAgent"), this));
    QString human = QStringLiteral("Vous avez répondu");
    if (!m_lesson.corrigePar.isEmpty())
        human += QStringLiteral(" — ") + m_lesson.corrigePar;
    v->addWidget(aiLessonsExtrait(human, m_lesson.reponseHumaine, theme::surplusTeal(),
                                  QStringLiteral("aiLessonHuman"), this));

    v->addWidget(theme::ZeryaTheme::divider(this));
    auto* heading = new QLabel(QStringLiteral("La consigne à retenir"), this);
    heading->setObjectName(QStringLiteral("aiLessonRuleHeading"));
    QFont semi = heading->font();
    semi.setWeight(QFont::DemiBold);
    heading->setFont(semi);
    v->addWidget(heading);

    if (pending)
        buildPending(v);
    else
        buildDecided(v, retained);
}

// Builds the form of a waiting lesson: the rule to rewrite, the destination if the lesson is for
// the staff, and the two decisions. regle() and cible() read their values back from here when an
// action starts.
void AiLessonCard::buildPending(QVBoxLayout* v)
{
    auto* note = new QLabel(QStringLiteral("Réécrivez-la pour qu'elle vaille au-delà de ce seul client. C'est vous "
                                           "qui savez ce qui, dans cet échange, se répétera."),
                            this);
    note->setObjectName(QStringLiteral("aiLessonRuleNote"));
    note->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(note, theme::TextRole::hint);
    v->addWidget(note);

    m_regle = new QPlainTextEdit(m_lesson.regle, this);
    m_regle->setObjectName(QStringLiteral("aiLessonRule"));
    // At least two lines; a bordered field, the card being of the fields' own tint.
    const QFontMetrics metrics(m_regle->font());
    // The height is fixed at three lines plus padding: with a line spacing of 18 pixels, 54 for
    // the text and the rest around it. A longer rule scrolls inside the field.
    m_regle->setFixedHeight(metrics.lineSpacing() * 3 + 2 * theme::space::m + 4);
    theme::ZeryaTheme::styleWith(m_regle, [](const theme::ThemeData& t) {
        return QStringLiteral("QPlainTextEdit#aiLessonRule{background:%1;border:1px solid %2;border-radius:%3px;}")
            .arg(theme::css(t.inputFill), theme::css(t.divider))
            .arg(theme::radius::m);
    });
    v->addWidget(m_regle);

    if (m_lesson.pourLEquipe) {
        auto* where = new QLabel(QStringLiteral("OÙ L'ENREGISTRER"), this);
        where->setObjectName(QStringLiteral("aiLessonWhere"));
        theme::ZeryaTheme::setTextRole(where, theme::TextRole::caption);
        v->addWidget(where);
        auto* choice = new QHBoxLayout;
        choice->setSpacing(theme::space::s);
        // A button group is exclusive by default, so one chip is checked at a time and a click on
        // the checked one cannot clear it.
        auto* group = new QButtonGroup(this);
        const auto chip = [&](const QString& text, const QString& name, const QString& cible) {
            auto* b = new QPushButton(text, this);
            b->setObjectName(name);
            b->setCheckable(true);
            b->setCursor(Qt::PointingHandCursor);
            theme::ZeryaTheme::styleWith(b, choiceChipStyle);
            group->addButton(b);
            // The destination is captured by value, because this connection outlives the chip()
            // call and its reference parameters.
            connect(b, &QPushButton::clicked, this, [this, cible] { setCible(cible); });
            choice->addWidget(b);
            return b;
        };
        m_connaissance = chip(QStringLiteral("Connaissance"), QStringLiteral("aiLessonConnaissance"),
                              data::AiLessonRepository::kCibleConnaissance);
        m_manuel = chip(QStringLiteral("Manuel"), QStringLiteral("aiLessonManuel"),
                        data::AiLessonRepository::kCibleManuel);
        choice->addStretch(1);
        v->addLayout(choice);
        m_cibleNote = new QLabel(this);
        m_cibleNote->setObjectName(QStringLiteral("aiLessonWhereNote"));
        m_cibleNote->setWordWrap(true);
        theme::ZeryaTheme::setTextRole(m_cibleNote, theme::TextRole::hint);
        v->addWidget(m_cibleNote);
        // Comes last in the block, as setCible() writes to both chips and to the note. It checks
        // the starting chip and gives the note its first text.
        setCible(m_cible);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(theme::space::s);
    m_ecarter = new QPushButton(QStringLiteral("Écarter"), this);
    m_ecarter->setObjectName(QStringLiteral("aiLessonEcarter"));
    theme::ZeryaTheme::makeOutlined(m_ecarter);
    // onAct is tested at the click and not here, since it is still empty while the constructor
    // runs.
    connect(m_ecarter, &QPushButton::clicked, this, [this] {
        if (onAct)
            onAct(AiLessonsScreen::Action::ecarter);
    });
    buttons->addWidget(m_ecarter, 1);
    m_retenir = new QPushButton(QStringLiteral("Retenir"), this);
    m_retenir->setObjectName(QStringLiteral("aiLessonRetenir"));
    theme::ZeryaTheme::makeFilled(m_retenir);
    // setBusy() replaces this icon with the ring and later puts the same one back, so a change of
    // icon, colour or size has to be made there too.
    m_retenir->setIcon(icons::icon(QStringLiteral("check"), Qt::white, 18));
    connect(m_retenir, &QPushButton::clicked, this, [this] {
        if (onAct)
            onAct(AiLessonsScreen::Action::retenir);
    });
    // Stretch 2 against 1 gives this button about twice the width of the one that sets the lesson
    // aside.
    buttons->addWidget(m_retenir, 2);
    v->addLayout(buttons);
}

// Shows the rule as selectable text with no field. Only a kept lesson gets a button, to withdraw
// it; one that was set aside offers no action.
void AiLessonCard::buildDecided(QVBoxLayout* v, bool retained)
{
    auto* rule = new QLabel(m_lesson.regle, this);
    rule->setObjectName(QStringLiteral("aiLessonRuleText"));
    rule->setWordWrap(true);
    rule->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(rule);
    // Empty when the lesson has no decision to describe, and no blank line is added for it.
    const QString decision = m_lesson.ligneDecision();
    if (!decision.isEmpty()) {
        auto* line = new QLabel(decision, this);
        line->setObjectName(QStringLiteral("aiLessonDecision"));
        theme::ZeryaTheme::setTextRole(line, theme::TextRole::hint);
        v->addWidget(line);
    }
    if (retained) {
        m_retirer = new QPushButton(QStringLiteral("Retirer du document"), this);
        m_retirer->setObjectName(QStringLiteral("aiLessonRetirer"));
        theme::ZeryaTheme::makeOutlined(m_retirer);
        theme::ZeryaTheme::follow(m_retirer, [b = m_retirer] {
            b->setIcon(icons::icon(QStringLiteral("undo"), theme::ZeryaTheme::current().primary, 18));
        });
        connect(m_retirer, &QPushButton::clicked, this, [this] {
            if (onAct)
                onAct(AiLessonsScreen::Action::retirer);
        });
        auto* row = new QHBoxLayout;
        row->addWidget(m_retirer);
        row->addStretch(1);
        v->addLayout(row);
    }
}

// Stores the destination and brings the chips and the note into line with it. It is called by the
// chips, by buildPending() and by takeStateFrom().
void AiLessonCard::setCible(const QString& cible)
{
    m_cible = cible;
    // The note and the two chips are created together, so this one test stands for all three.
    // Cards without them reach this point through takeStateFrom().
    if (!m_cibleNote)
        return;
    const bool manuel = cible == data::AiLessonRepository::kCibleManuel;
    // In an exclusive group the checked button ignores setChecked(false); it is checking the other
    // one that clears it. Going back from the manual, the first call therefore does nothing and
    // the second switches both, so the two calls have to stay together.
    m_manuel->setChecked(manuel);
    m_connaissance->setChecked(!manuel);
    m_cibleNote->setText(manuel ? QStringLiteral("Ajoutée au manuel, dans un article de précisions placé en fin de "
                                                 "document. Rien de ce que vous avez écrit n'est touché.")
                                : QStringLiteral("Ajoutée à ce que l'agent sait du métier. Relue par lui à chaque "
                                                 "message, et par lui seul."));
}

void AiLessonCard::setBusy(bool busy)
{
    m_busy = busy;
    // Which of the three buttons exist depends on the lesson's state, hence the test.
    for (QPushButton* b : {m_ecarter, m_retenir, m_retirer})
        if (b)
            b->setEnabled(!busy);
    // The ring is drawn on the keep button. A decided card has none and shows that it is busy by
    // its disabled button alone.
    if (!m_retenir)
        return;
    if (busy) {
        // One timer serves for the whole life of the card, which owns it. At 60 ms a tick and 30
        // degrees a step, a turn takes 12 steps, or 720 ms.
        if (!m_spinner) {
            m_spinner = new QTimer(this);
            m_spinner->setInterval(60);
            connect(m_spinner, &QTimer::timeout, this, [this] { spin(); });
        }
        m_spinner->start();
        // Draws the first frame now, so that the tick does not linger for the timer's first 60 ms.
        spin();
    } else {
        if (m_spinner)
            m_spinner->stop();
        m_retenir->setIcon(icons::icon(QStringLiteral("check"), Qt::white, 18));
    }
}

// The angle runs from 0 to 330 and wraps: 330 + 30 is 360, which the remainder brings back to 0.
// It touches m_retenir without a test, as only setBusy() starts the timer, and only after checking
// that button. The frame is drawn at the widget's own pixel ratio.
void AiLessonCard::spin()
{
    m_angle = (m_angle + 30) % 360;
    m_retenir->setIcon(QIcon(ProgressRing::frame(16, 2, Qt::white, m_angle, devicePixelRatioF())));
}

// Called on a new card just before the old one is removed. The text in the field is copied as it
// stands and takes the place of the new lesson's rule, so that typing is not lost when the stream
// sends the lesson again. Decided cards have no field and skip that step. The busy state comes
// along too, which restarts the ring on the new card.
void AiLessonCard::takeStateFrom(const AiLessonCard& other)
{
    if (m_regle && other.m_regle)
        m_regle->setPlainText(other.m_regle->toPlainText());
    setCible(other.m_cible);
    setBusy(other.m_busy);
}

// Ends in one of three ways: no workspace, access refused, or the full screen. The bar with its
// help and back buttons is there in all three. In the first two m_repository stays empty, which
// agir() and writeActif() test before doing anything.
AiLessonsScreen::AiLessonsScreen(Deps deps, QWidget* parent) : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("aiLessonsScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    const QString tenantId = m_deps.user ? m_deps.user->tenantId : QString();
    // Decided this early because the tabs are handed to the bar when it is built, and they are
    // made only for a user who may see the lists.
    const bool allowedHere = !tenantId.isEmpty() && aiLessonsMayOpen(m_deps.user, m_deps.tenant);

    auto* help = new QToolButton(this);
    help->setObjectName(QStringLiteral("aiLessonsHelp"));
    help->setToolTip(QStringLiteral("Aide"));
    help->setAutoRaise(true);
    help->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::follow(help, [help] {
        help->setIcon(icons::icon(QStringLiteral("help_outline"), theme::ZeryaTheme::current().appBarForeground, 22));
    });
    connect(help, &QToolButton::clicked, this, [this] {
        ScreenArgs args;
        args.context = m_deps.context;
        QCoro::connect(openSheet(QStringLiteral("AiLearningHelpSheet"), args, this), this, [] {});
    });

    if (allowedHere) {
        m_tabs = new QTabBar(this);
        m_tabs->setObjectName(QStringLiteral("aiLessonsTabs"));
        m_tabs->setExpanding(true);
        for (StatutLecon statut : models::statut_lecon::kTous)
            m_tabs->addTab(models::statut_lecon::onglet(statut));
    }
    auto* bar = new ZeryaAppBar(QStringLiteral("Ce que l'agent apprend"), {help},
                                m_tabs ? readableColumn(m_tabs) : nullptr, m_deps.showBack, this);
    if (m_deps.context.tenant)
        bar->followWorkspace(m_deps.context.tenant);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    root->addWidget(bar);

    // Tested before the refusal, because allowedHere is false without a workspace as well and the
    // user would be told the wrong reason.
    if (tenantId.isEmpty()) {
        auto* none = aiLessonsCentred(texts::aucuneEntreprise(), QStringLiteral("aiLessonsNoWorkspace"), this);
        theme::ZeryaTheme::setTextRole(none, theme::TextRole::muted);
        root->addWidget(none, 1);
        return;
    }
    if (!allowedHere) {
        auto* refused = aiLessonsCentred(QStringLiteral("Accès refusé : réservé à l'administrateur."),
                                         QStringLiteral("aiLessonsRefused"), this);
        theme::ZeryaTheme::setTextRole(refused, theme::TextRole::muted);
        root->addWidget(refused, 1);
        return;
    }

    m_repository.emplace(tenantId, m_deps.documents, m_deps.client.value_or(data::CallableClient()));

    root->addWidget(readableColumn(buildBanner(this), this));
    root->addWidget(theme::ZeryaTheme::divider(this));

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("aiLessonsPages"));
    // Tabs and pages are both added in the order of kTous, so a tab's index is also the index of
    // its page. The state is stored before buildList(), which takes the names, the icon and the
    // empty text from it.
    for (StatutLecon statut : models::statut_lecon::kTous) {
        Liste& liste = m_listes[aiLessonsIndex(statut)];
        liste.statut = statut;
        buildList(liste, m_pages);
    }
    root->addWidget(m_pages, 1);
    // Both sides start at index 0, so the first page matches the first tab without a signal.
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);

    // One stream per state and the switch's, for the whole life of the screen.
    const QPointer<AiLessonsScreen> self(this);
    for (Liste& liste : m_listes) {
        // Points into m_listes, a member of the screen, and so is valid only while the screen
        // exists. That is why the callbacks test self before they follow it. Subscribing waits
        // until all the lists are built, as showLessons() and showFailure() write to their pages.
        Liste* target = &liste;
        liste.subscription = m_repository->watch(liste.statut)
                                 .listen(
                                     [self, target](const QList<AiLesson>& lessons) {
                                         if (self)
                                             self->showLessons(*target, lessons);
                                     },
                                     [self, target](std::exception_ptr error) {
                                         // Logged before the test on self, so the error leaves a
                                         // trace even when the screen is already gone.
                                         zlog(kAiLessonsTag, QStringLiteral("leçons illisibles : ") + errorText(error));
                                         if (self)
                                             self->showFailure(*target, errorText(error));
                                     });
    }
    m_actifSubscription = m_repository->watchActif().listen(
        [self](bool actif) {
            if (!self)
                return;
            // Set before showActif(), which emits changed(): a listener then already sees that the
            // switch has been read.
            self->m_actifRead = true;
            self->showActif(actif);
        },
        [](std::exception_ptr error) {
            // A failed read is logged and nothing more; the banner keeps the last state it showed.
            zlog(kAiLessonsTag, QStringLiteral("interrupteur illisible : ") + errorText(error));
        });
}

AiLessonsScreen::~AiLessonsScreen() = default;

QWidget* AiLessonsScreen::buildBanner(QWidget* parent)
{
    auto* banner = new QWidget(parent);
    banner->setObjectName(QStringLiteral("aiLessonsBanner"));
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
    row->setSpacing(theme::space::m);
    auto* icon = new QLabel(banner);
    theme::ZeryaTheme::follow(icon, [icon] {
        icon->setPixmap(icons::pixmap(QStringLiteral("school"), theme::ZeryaTheme::current().primary, 28));
    });
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(theme::space::xxs);
    m_bannerTitle = new QLabel(banner);
    m_bannerTitle->setObjectName(QStringLiteral("aiLessonsBannerTitle"));
    QFont bold = m_bannerTitle->font();
    bold.setBold(true);
    m_bannerTitle->setFont(bold);
    texts->addWidget(m_bannerTitle);
    m_bannerText = new QLabel(banner);
    m_bannerText->setObjectName(QStringLiteral("aiLessonsBannerText"));
    m_bannerText->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(m_bannerText, theme::TextRole::hint);
    texts->addWidget(m_bannerText);
    row->addLayout(texts, 1);
    m_switch = new ToggleSwitch(banner);
    m_switch->setObjectName(QStringLiteral("aiLessonsSwitch"));
    // clicked comes from the user alone, while toggled would also fire on setChecked(). With
    // toggled, a value shown by showActif() would be written straight back to the repository.
    connect(m_switch, &QCheckBox::clicked, this, [this](bool on) { QCoro::connect(writeActif(on), this, [] {}); });
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    // Gives the banner its text until the stream answers. It must follow the creation of the
    // title, the text and the switch, all of which it sets.
    showActif(m_actif);
    return banner;
}

// Stacks four pages for one state: loading, failure, empty and the list. The caller must have set
// liste.statut and created m_pages.
void AiLessonsScreen::buildList(Liste& liste, QWidget* parent)
{
    const QString stem = QStringLiteral("aiLessons") + models::statut_lecon::code(liste.statut);
    liste.stack = new QStackedWidget(parent);
    liste.stack->setObjectName(stem);
    // Added first and therefore the current page, until the stream brings a list or an error.
    liste.stack->addWidget(loadingPage(liste.stack, stem + QStringLiteral("Loading")));

    liste.failurePage = new QWidget(liste.stack);
    liste.failurePage->setObjectName(QStringLiteral("aiLessonsFailure"));
    auto* fv = new QVBoxLayout(liste.failurePage);
    fv->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    fv->setSpacing(theme::space::s);
    // A stretch of 1 above and 2 below sets the content a little over the middle: of 90 spare
    // pixels, 30 go above it and 60 below.
    fv->addStretch(1);
    fv->addWidget(aiLessonsIcon(QStringLiteral("cloud_off"), 48, liste.failurePage));
    auto* down = aiLessonsCentred(QStringLiteral("La liste ne descend pas."), QStringLiteral("aiLessonsFailureTitle"),
                                  liste.failurePage);
    down->setMargin(0);
    QFont bold = down->font();
    bold.setBold(true);
    down->setFont(bold);
    fv->addWidget(down);
    auto* why = aiLessonsCentred(
        QStringLiteral("Le serveur refuse cette lecture. Cela vient presque toujours de deux choses : un index "
                       "manquant, ou un compte qui n'est pas administrateur — cet écran lui est réservé."),
        QStringLiteral("aiLessonsFailureWhy"), liste.failurePage);
    why->setMargin(0);
    theme::ZeryaTheme::setTextRole(why, theme::TextRole::muted);
    fv->addWidget(readableColumn(why, liste.failurePage));
    // Left empty here; showFailure() puts the error in it. It can be selected with the mouse, so
    // the user can copy it.
    liste.failureText = aiLessonsCentred(QString(), QStringLiteral("aiLessonsFailureError"), liste.failurePage);
    liste.failureText->setMargin(0);
    liste.failureText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    theme::ZeryaTheme::setTextRole(liste.failureText, theme::TextRole::caption);
    fv->addWidget(readableColumn(liste.failureText, liste.failurePage));
    fv->addStretch(2);
    liste.stack->addWidget(liste.failurePage);

    liste.emptyPage = new QWidget(liste.stack);
    liste.emptyPage->setObjectName(QStringLiteral("aiLessonsEmpty"));
    auto* ev = new QVBoxLayout(liste.emptyPage);
    ev->addStretch(1);
    ev->addWidget(aiLessonsIcon(aiLessonsEmptyIcon(liste.statut), 56, liste.emptyPage));
    auto* empty = aiLessonsCentred(aiLessonsEmptyText(liste.statut), QStringLiteral("aiLessonsEmptyText"),
                                   liste.emptyPage);
    theme::ZeryaTheme::setTextRole(empty, theme::TextRole::muted);
    ev->addWidget(readableColumn(empty, liste.emptyPage));
    ev->addStretch(2);
    liste.stack->addWidget(liste.emptyPage);

    auto* scroll = new QScrollArea(liste.stack);
    scroll->setObjectName(QStringLiteral("aiLessonsList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* column = new QWidget(scroll);
    // The layout belongs to column, which is how showLessons() gets the parent for new cards back
    // through parentWidget().
    liste.cards = new QVBoxLayout(column);
    liste.cards->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    liste.cards->setSpacing(theme::space::snug);
    // Keeps a short list at the top, where the cards would otherwise spread over the height.
    liste.cards->addStretch(1);
    scroll->setWidget(readableColumn(column, scroll));
    liste.listPage = scroll;
    liste.stack->addWidget(liste.listPage);
    m_pages->addWidget(liste.stack);
}

// Matches the cards on screen to a new list, reusing as many as it can. With cards A and B and a
// list of B changed and C, B is replaced by a card that takes over its working state, C is
// created, and A, left in byId, is removed.
void AiLessonsScreen::showLessons(Liste& liste, const QList<AiLesson>& lessons)
{
    // From here on loaded() is true for this state, even when the list is empty.
    liste.lessons = lessons;
    QWidget* column = liste.cards->parentWidget();
    QHash<QString, QPointer<AiLessonCard>> kept;
    QList<AiLessonCard*> order;
    const bool pending = liste.statut == StatutLecon::enAttente;
    const bool retained = liste.statut == StatutLecon::retenue;
    for (const AiLesson& lesson : lessons) {
        // Taking the card out of the table means that, once the loop is over, byId holds only the
        // cards whose lesson has left the list.
        AiLessonCard* previous = liste.byId.take(lesson.id);
        AiLessonCard* card = previous;
        // A lesson that has not changed keeps its very widget, and with it the cursor and the
        // focus in its field.
        if (!previous || previous->lesson() != lesson) {
            card = new AiLessonCard(lesson, pending, retained, column);
            const QString id = lesson.id;
            // The id is captured and not the card, so the action looks up whichever card stands
            // for the lesson when the button is pressed.
            card->onAct = [this, id](Action action) { QCoro::connect(agir(id, action), this, [] {}); };
            if (previous) {
                card->takeStateFrom(*previous);
                // Detaching takes the old card off the screen at once, while the deletion waits
                // for the event loop in case one of its own handlers is still running.
                previous->setParent(nullptr);
                previous->deleteLater();
            }
        }
        kept.insert(lesson.id, card);
        order.append(card);
    }
    for (const QPointer<AiLessonCard>& gone : std::as_const(liste.byId))
        if (gone) {
            gone->setParent(nullptr);
            gone->deleteLater();
        }
    liste.byId = kept;
    // The places are emptied and filled again in the order of the new list, since a reused card
    // may have moved. The closing stretch is among the items deleted, so it is added back after
    // the cards.
    while (QLayoutItem* item = liste.cards->takeAt(0))
        delete item; // the cards stay: only their places go
    for (AiLessonCard* card : order)
        liste.cards->addWidget(card);
    liste.cards->addStretch(1);
    // This also leaves the loading or failure page as soon as the stream delivers a list.
    liste.stack->setCurrentWidget(lessons.isEmpty() ? liste.emptyPage : liste.listPage);
    emit changed();
}

// The lessons already received and their cards are kept behind the failure page, and loaded() does
// not change. The next list brings its own page back.
void AiLessonsScreen::showFailure(Liste& liste, const QString& error)
{
    liste.failureText->setText(error);
    liste.stack->setCurrentWidget(liste.failurePage);
    emit changed();
}

// Shows a state that comes from the repository or the member's first value, not from a click.
// writeActif() returns to the m_actif stored here when a write fails.
void AiLessonsScreen::showActif(bool actif)
{
    m_actif = actif;
    m_bannerTitle->setText(actif ? QStringLiteral("L'agent relève ses erreurs")
                                 : QStringLiteral("L'agent ne relève plus rien"));
    m_bannerText->setText(actif ? QStringLiteral("Quand vous écrivez juste après lui, Zerya garde le cas ici. Rien "
                                                 "n'est appliqué tant que vous n'avez pas retenu la consigne.")
                                : QStringLiteral("Les corrections déjà retenues restent en place. Seule la collecte "
                                                 "de nouveaux cas est arrêtée."));
    m_switch->setChecked(actif);
    emit changed();
}

// Writes the switch the user has just moved. On success nothing is redrawn here: the banner's text
// changes when the stream reports the new value. switchWritten() is sent after a success and a
// failure alike.
QCoro::Task<void> AiLessonsScreen::writeActif(bool actif)
{
    if (!m_repository)
        co_return;
    // A copy held by the coroutine, so that it does not depend on m_repository while the write is
    // under way.
    const data::AiLessonRepository repository = *m_repository;
    const Attempt<void> written = co_await attempt(this, repository.setActif(actif));
    if (!written) {
        // No message: the switch goes back to what the document holds.
        zlog(kAiLessonsTag, QStringLiteral("interrupteur non écrit : ") + errorText(written.error()));
        m_switch->setChecked(m_actif);
    }
    emit switchWritten();
}

// False until the first list arrives, which tells a state with no lessons from one not yet read;
// lessons() returns an empty list for both.
bool AiLessonsScreen::loaded(StatutLecon statut) const
{
    return m_listes[aiLessonsIndex(statut)].lessons.has_value();
}

QList<AiLesson> AiLessonsScreen::lessons(StatutLecon statut) const
{
    return m_listes[aiLessonsIndex(statut)].lessons.value_or(QList<AiLesson>());
}

// Looks through all the states, because the caller knows the id only. A missing id yields a null
// pointer from the table, so the search moves on and ends in null.
AiLessonCard* AiLessonsScreen::cardOf(const QString& lessonId) const
{
    for (const Liste& liste : m_listes)
        if (AiLessonCard* card = liste.byId.value(lessonId))
            return card;
    return nullptr;
}

// Writes one decision about a lesson. The parameters are taken by value because the coroutine
// outlives the click that started it.
QCoro::Task<void> AiLessonsScreen::agir(QString lessonId, Action action)
{
    // Held through a QPointer, since a new list may delete the card during the wait. A busy card
    // is turned away, so a lesson has one action at a time through its card.
    QPointer<AiLessonCard> card = cardOf(lessonId);
    if (!m_repository || !card || card->busy())
        co_return;
    card->setBusy(true);
    const data::AiLessonRepository repository = *m_repository;
    // The destination, the rule and the success text are all taken before the wait, when the card
    // is known to exist. The rule sent is therefore the one in the field at the click.
    const QString cible = card->cible();
    const QString regle = card->regle();
    QString success = aiLessonsSuccess(action, cible);
    QCoro::Task<void> work = aiLessonsStart(repository, action, lessonId, regle, cible);
    const Attempt<void> done = co_await attempt(this, std::move(work));
    if (done) {
        // The card stays busy until its lesson leaves the list.
        SnackBar::success(this, success);
    } else {
        if (card)
            card->setBusy(false);
        SnackBar::failure(this, failureText(done.error()));
    }
    // Sent once the write has ended, whether it succeeded or failed, but not when the action was
    // turned away at the top.
    emit actionFinished();
}

} // namespace zerya::ui
