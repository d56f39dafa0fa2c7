/*
 * Draws the sign-in page over a brand gradient and drives it from the shared AuthController. The
 * constructor builds the layout, then followSession() copies the controller's status and error
 * into the widgets each time it signals a change. submit() checks the fields and only starts the
 * sign-in; its outcome comes back through that same signal. The form card is made once and moved
 * between the wide and narrow layouts, so typed text and connections survive a resize. Remembered
 * accounts are read after the first paint and feed a list floating under the e-mail field, steered
 * from eventFilter().
 */
#include "shell/ui/login_screen.h"

#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "platform/settings/app_settings.h"
#include "session/auth_controller.h"
#include "shell/ui/signup_screen.h"
#include "store/local_account_repository.h"
#include "store/local_database.h"
#include "widgets/basics/after_first_paint.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/responsive.h"
#include "widgets/basics/sheet_labels.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/password_toggle.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_logo.h"
#include "widgets/sheets/help_button.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadialGradient>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// Caps the card's width in the narrow layout; the wide one uses kLoginCardMaxWidth. buildLayout()
// picks between them and gives the same cap to the column around the card.
constexpr int kCompactMaxWidth = 430;
constexpr int kLoginCardMaxWidth = 400;
// Upper bound for the floating list; with more rows than fit, it scrolls. placeSuggestions() may
// make it lower still when the card leaves less room.
constexpr int kSuggestionsMaxHeight = 240;
// These two roles hold what the delegate draws. Qt::UserRole itself holds the address that
// chooseSuggestion() puts in the field, so the drawn texts can change without touching what gets
// filled in.
constexpr int kSuggestionNameRole = Qt::UserRole + 1;
constexpr int kSuggestionEmailRole = Qt::UserRole + 2;
// The brand's own shapes and type, larger than any screen's.
constexpr int kLoginLogoTileRadius = 20;
constexpr int kLoginCardRadius = 18;
constexpr int kLoginBrandTitlePixels = 30;
// The page's gradient, light and dark: the brand's own colours, whatever the workspace's.
const QString kLocalPasswordReset =
    QStringLiteral("Sur ce poste, le mot de passe se change avec la commande zerya-local set-password.");

bool darkTheme()
{
    return theme::ZeryaTheme::current().dark;
}

QColor hintColour()
{
    return theme::ZeryaTheme::current().hint;
}

// Adds an icon at the left of a field; the field owns the returned action. The action starts with
// an empty icon and the theme callback sets it. hintColour() is asked inside the callback, not
// captured, so each run draws with the colour of the theme current at that moment.
QAction* leadingIcon(QLineEdit* field, const QString& icon)
{
    QAction* action = field->addAction(QIcon(), QLineEdit::LeadingPosition);
    theme::ZeryaTheme::follow(action, [action, icon] { action->setIcon(icons::icon(icon, hintColour(), 20)); });
    return action;
}

// The page's gradient shows around the content. QScrollArea makes its widget
// fill its background; a widget that fills but never paints it counts as
// opaque, and what lies beneath it would never be painted.
void showPageThrough(QScrollArea* scroll, QWidget* content)
{
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // Must come after setWidget(), which turns the fill on for the widget it receives; set
    // earlier, it would be undone.
    content->setAutoFillBackground(false);
}

// Shows the message, or with nullopt empties and hides the label, so that a complaint from an
// earlier attempt goes away once the field passes the check.
void showFieldError(QLabel* label, const std::optional<QString>& message)
{
    label->setText(message.value_or(QString()));
    label->setVisible(message.has_value());
}

// One remembered account: its initial in a round badge, its name and, under
// it, its e-mail.
class AccountSuggestionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kBadge = 32;
    // Row heights. paint() keeps 6 px free above and below, which leaves 32 px for a lone name and
    // 42 px for a name over an address.
    static constexpr int kOneLine = 44;
    static constexpr int kTwoLines = 54;

    // The e-mail role is empty for an account without a display name, whose address is already
    // shown as the name: such a row takes the lower height. placeSuggestions() adds up these
    // heights, so they must agree with what paint() draws.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool twoLines = !index.data(kSuggestionEmailRole).toString().isEmpty();
        return {option.rect.width(), twoLines ? kTwoLines : kOneLine};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const theme::ThemeData& look = theme::ZeryaTheme::current();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect;
        // Selection wins over hover: a row that is both gets the stronger 0.12 tint, not 0.06.
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))
            p->fillRect(row, theme::brandRed(option.state & QStyle::State_Selected ? 0.12 : 0.06));
        const QString name = index.data(kSuggestionNameRole).toString();
        const QString email = index.data(kSuggestionEmailRole).toString();
        // The + 1 makes up for QRect::center() rounding down on an even height. In a 54 px row
        // starting at 0 the centre is 26, so the badge covers 11 to 42, with 11 px free on each
        // side.
        const QRect badge(row.left() + theme::space::m, row.center().y() - kBadge / 2 + 1, kBadge, kBadge);
        p->setPen(Qt::NoPen);
        p->setBrush(theme::brandRed(0.14));
        p->drawEllipse(badge);
        QFont bold = option.font;
        bold.setBold(true);
        p->setFont(bold);
        p->setPen(theme::brandRed());
        p->drawText(badge, Qt::AlignCenter, name.left(1).toUpper());

        const int textLeft = badge.right() + theme::space::m;
        const QRect text(textLeft, row.top() + 6, row.right() - textLeft - 10, row.height() - 12);
        // Elision has to measure with the font that draws: the bold metrics for the name, the
        // small font's own for the address. Regular metrics would let a long bold name run past
        // its rectangle.
        const QFontMetrics boldMetrics(bold);
        p->setPen(look.onSurface);
        if (email.isEmpty()) {
            p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                        boldMetrics.elidedText(name, Qt::ElideRight, text.width()));
        } else {
            const QRect top(text.left(), text.top(), text.width(), text.height() / 2);
            // QRect::bottom() is the last row inside the rectangle, so the two lines share one
            // pixel row. The name sits at the bottom of its half and the address at the top of its
            // own, which keeps them close together.
            const QRect bottom(text.left(), top.bottom(), text.width(), text.height() - top.height());
            p->drawText(top, Qt::AlignBottom | Qt::AlignLeft, boldMetrics.elidedText(name, Qt::ElideRight, top.width()));
            QFont small = option.font;
            small.setPixelSize(theme::text::hint);
            p->setFont(small);
            p->setPen(look.hint);
            p->drawText(bottom, Qt::AlignTop | Qt::AlignLeft,
                        QFontMetrics(small).elidedText(email, Qt::ElideRight, bottom.width()));
        }
        p->restore();
    }
};

// The embedded backend sends no mail: its passwords change with its
// command-line tool.
bool resetsPasswordsByMail()
{
    // hasCloudApp() is tested first, so the settings are read only when a cloud app exists.
    // Without one the answer is true, and forgotPassword() offers the mail form.
    return !cloud::hasCloudApp() || cloud::cloudSettings().backend != settings::Backend::Local;
}

} // namespace

LoginScreen::LoginScreen(state::AppContext context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("loginScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);

    m_loginPage = new QWidget(m_pages);
    m_loginPage->setObjectName(QStringLiteral("loginPage"));
    m_pages->addWidget(m_loginPage);
    // buildLayout() fetches this layout with a static_cast to QVBoxLayout, so it has to exist
    // before that call and keep this type.
    new QVBoxLayout(m_loginPage);

    // The screen has no size of its own yet, so the parent's width stands in for it. If the guess
    // is wrong, the first resizeEvent() builds the other layout.
    m_wide = Responsive::isWide(static_cast<double>(parent ? parent->width() : width()));
    buildLayout();

    // Kept out of every layout and placed by hand in resizeEvent(), which uses it unchecked: it
    // must be created before the first resize event is delivered.
    m_help = new HelpButton(m_context.theme, this);
    m_help->setObjectName(QStringLiteral("helpButton"));

    connect(m_context.auth, &state::AuthController::changed, this, &LoginScreen::followSession);
    // The signal only tells of later changes; this call takes over a sign-in already running or an
    // error already held. It needs the widgets made by buildLayout().
    followSession();

    // Remembered accounts, once the screen is drawn: reading them opens the
    // device's store, and they only show once the e-mail is typed. None
    // readable means no suggestions.
    widgets::afterFirstPaint(this, [this] {
        // The lambda captures nothing and takes the screen as a parameter: parameters are copied
        // into the coroutine's frame, while captures would die with the temporary lambda at the
        // first suspension. The repository is a local of the coroutine for the same reason, and
        // lives until the read is over. A failure to open the store ends in the same catch as a
        // failed read.
        [](LoginScreen* screen) -> QCoro::Task<void> {
            try {
                const data::LocalAccountRepository repository(db::localDatabase());
                const QList<data::LocalAccount> accounts = co_await guarded(screen, repository.recent());
                if (!accounts.isEmpty())
                    screen->setAccounts(accounts);
            } catch (const std::exception&) {
            }
        }(this);
    });
}

LoginScreen::~LoginScreen() = default;

// ---- layout ---------------------------------------------------------------------------

QWidget* LoginScreen::brandMark(bool alignStart, QWidget* parent)
{
    auto* mark = new QWidget;
    mark->setObjectName(QStringLiteral("brandMark"));
    mark->setParent(parent); // named when its parent hears of it, still empty
    auto* layout = new QVBoxLayout(mark);
    const Qt::Alignment align = alignStart ? Qt::AlignLeft : Qt::AlignHCenter;
    // On the dark page the logo stands directly on the background at 84 px. On the light page,
    // whose gradient runs through the brand red, it is 64 px inside an 88 px tile of the
    // contrasting colour.
    if (darkTheme()) {
        layout->addWidget(new ZeryaLogo(84, mark), 0, align);
    } else {
        auto* tile = new QWidget(mark);
        tile->setObjectName(QStringLiteral("logoTile"));
        tile->setFixedSize(88, 88);
        tile->setStyleSheet(QStringLiteral("QWidget#logoTile { background: %1; border-radius: %2px; }")
                                .arg(theme::css(theme::onBrandRed()))
                                .arg(kLoginLogoTileRadius));
        auto* tileLayout = new QVBoxLayout(tile);
        tileLayout->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
        tileLayout->addWidget(new ZeryaLogo(64, tile), 0, Qt::AlignCenter);
        layout->addWidget(tile, 0, align);
    }
    auto* title = new QLabel(QStringLiteral("Zerya Business"), mark);
    title->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: 800;")
                             .arg(theme::css(theme::onBrandRed()))
                             .arg(kLoginBrandTitlePixels));
    auto* line = new QLabel(QStringLiteral("Le CRM qui transforme vos conversations en clients"), mark);
    QColor soft = theme::onBrandRed();
    soft.setAlphaF(0.82);
    line->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(theme::css(soft)).arg(theme::text::subtitle));
    line->setWordWrap(true);
    // Both labels fill the width of the mark, so it is their text that has to be aligned; the
    // logo, added above with an alignment, is placed as a widget.
    title->setAlignment(align);
    line->setAlignment(align);
    layout->addWidget(title);
    layout->addWidget(line);
    return mark;
}

// Builds the form and makes its connections. buildLayout() calls it once, the first time, and
// afterwards reparents the result; a second call would replace the field pointers and lose what
// was typed.
QWidget* LoginScreen::formCard(QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("loginCard"));
    card->setAutoFillBackground(true);
    card->setStyleSheet(
        QStringLiteral("QFrame#loginCard { border-radius: %1px; background: palette(base); }").arg(kLoginCardRadius));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    layout->setSpacing(theme::space::m);

    auto* title = new QLabel(QStringLiteral("Connexion"), card);
    title->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme::text::headline));
    auto* subtitle = new QLabel(QStringLiteral("Accédez à vos conversations clients"), card);
    theme::ZeryaTheme::setTextRole(subtitle, theme::TextRole::muted);
    layout->addWidget(title);
    layout->addWidget(subtitle);

    m_email = new QLineEdit(card);
    m_email->setObjectName(QStringLiteral("emailField"));
    m_email->setPlaceholderText(QStringLiteral("Email"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    leadingIcon(m_email, QStringLiteral("alternate_email"));
    // eventFilter() gets the field's focus, move, resize and key events through this, and so
    // steers the list without subclassing QLineEdit.
    m_email->installEventFilter(this);
    layout->addWidget(m_email);
    m_emailError = sheetFieldError(QStringLiteral("emailError"), card);
    layout->addWidget(m_emailError);

    // Over the card, under the field: opening it moves nothing, and the
    // typing stays in the field.
    m_suggestions = new QListWidget(card);
    m_suggestions->setObjectName(QStringLiteral("emailSuggestions"));
    // Neither the list nor its viewport may take the focus: a click on a row would otherwise pull
    // it out of the e-mail field, and refreshSuggestions() only shows the list while that field
    // has it.
    m_suggestions->setFocusPolicy(Qt::NoFocus);
    m_suggestions->viewport()->setFocusPolicy(Qt::NoFocus);
    m_suggestions->setItemDelegate(new AccountSuggestionDelegate(m_suggestions));
    // Without tracking, the item view gets mouse moves only while a button is down, and the hover
    // tint painted by the delegate would not follow the pointer.
    m_suggestions->setMouseTracking(true);
    m_suggestions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_suggestions->setStyleSheet(QStringLiteral("QListWidget#emailSuggestions { background: palette(base);"
                                                "border: 1px solid palette(mid); border-radius: %1px; padding: %2px 0; }")
                                     .arg(theme::radius::l)
                                     .arg(theme::space::xs));
    m_suggestions->hide();

    m_password = new QLineEdit(card);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setPlaceholderText(QStringLiteral("Mot de passe"));
    leadingIcon(m_password, QStringLiteral("lock_outline"));
    addPasswordToggle(m_password, hintColour());
    layout->addWidget(m_password);
    m_passwordError = sheetFieldError(QStringLiteral("passwordError"), card);
    layout->addWidget(m_passwordError);

    m_forgot = new QPushButton(QStringLiteral("Mot de passe oublié ?"), card);
    m_forgot->setObjectName(QStringLiteral("forgotButton"));
    m_forgot->setFlat(true);
    layout->addWidget(m_forgot, 0, Qt::AlignRight);

    m_errorBox = new QLabel(card);
    m_errorBox->setObjectName(QStringLiteral("errorBox"));
    m_errorBox->setWordWrap(true);
    m_errorBox->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; padding: %4px; }")
                                  .arg(theme::css(theme::brandRed()), theme::css(theme::errorBackground()))
                                  .arg(theme::radius::m)
                                  .arg(theme::space::s));
    m_errorBox->hide();
    layout->addWidget(m_errorBox);

    m_submit = new QPushButton(QStringLiteral("Se connecter"), card);
    m_submit->setObjectName(QStringLiteral("signInButton"));
    theme::ZeryaTheme::makeRaised(m_submit);
    m_submit->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; min-height: 50px;"
                                           "border-radius: %3px; font-weight: 600; }")
                                .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed()))
                                .arg(theme::radius::l));
    // The ring lies in a layout inside the button itself, centred where the caption was:
    // followSession() empties the text while it shows the ring, so the two don't overlap.
    auto* submitLayout = new QHBoxLayout(m_submit);
    submitLayout->setAlignment(Qt::AlignCenter);
    m_submitRing = new ProgressRing(20, 2, m_submit);
    m_submitRing->setColor(Qt::white);
    m_submitRing->hide();
    submitLayout->addWidget(m_submitRing);
    layout->addWidget(m_submit);

    auto* secure = new QLabel(QStringLiteral("Connexion chiffrée · vos échanges restent privés"), card);
    theme::ZeryaTheme::setTextRole(secure, theme::TextRole::hint);
    secure->setAlignment(Qt::AlignCenter);
    layout->addWidget(secure);

    auto* rule = new QHBoxLayout;
    auto* left = new QFrame(card);
    left->setFrameShape(QFrame::HLine);
    auto* right = new QFrame(card);
    right->setFrameShape(QFrame::HLine);
    auto* ou = new QLabel(QStringLiteral("ou"), card);
    theme::ZeryaTheme::setTextRole(ou, theme::TextRole::muted);
    rule->addWidget(left, 1);
    rule->addWidget(ou);
    rule->addWidget(right, 1);
    layout->addLayout(rule);

    m_signup = new QPushButton(QStringLiteral("Créer le compte entreprise"), card);
    m_signup->setObjectName(QStringLiteral("signupButton"));
    // One arg() call replaces every %1, so the text and the border get the same colour.
    m_signup->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1;"
                                           "border-radius: %2px; min-height: 44px; background: transparent; }")
                                .arg(theme::css(theme::brandRed()))
                                .arg(theme::radius::l));
    layout->addWidget(m_signup);

    // textEdited fires for the user's typing but not for setText(). Filling the field from a
    // suggestion therefore doesn't open the list again.
    connect(m_email, &QLineEdit::textEdited, this, &LoginScreen::refreshSuggestions);
    connect(m_email, &QLineEdit::textEdited, m_emailError, &QLabel::hide);
    connect(m_password, &QLineEdit::textEdited, m_passwordError, &QLabel::hide);
    // The sign-in's answer is about what was typed: it goes once either field changes.
    for (QLineEdit* field : {m_email, m_password}) {
        connect(field, &QLineEdit::textEdited, this, [this] {
            // Remembers which error was set aside. Hiding the box alone would not last: the next
            // change signal with the same error still held would make followSession() show it
            // again.
            m_dismissedError = m_context.auth->error();
            m_errorBox->hide();
        });
    }
    // Return in the e-mail field does not submit: it accepts the highlighted row, if there is one,
    // and moves on to the password. Return there submits.
    connect(m_email, &QLineEdit::returnPressed, this, [this] {
        if (m_suggestions->isVisible() && m_suggestions->currentItem())
            chooseSuggestion(m_suggestions->currentItem());
        m_suggestions->hide();
        m_password->setFocus();
    });
    connect(m_password, &QLineEdit::returnPressed, this, &LoginScreen::submit);
    connect(m_suggestions, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        chooseSuggestion(item);
        m_password->setFocus();
    });
    connect(m_submit, &QPushButton::clicked, this, &LoginScreen::submit);
    connect(m_forgot, &QPushButton::clicked, this, &LoginScreen::forgotPassword);
    connect(m_signup, &QPushButton::clicked, this, &LoginScreen::openSignup);
    return card;
}

// Builds the wide or narrow arrangement according to m_wide, at construction and whenever the
// width crosses the limit. The brand mark and the pitch are made anew each time; the card is
// carried over.
void LoginScreen::buildLayout()
{
    auto* pageLayout = static_cast<QVBoxLayout*>(m_loginPage->layout());
    // Taken out before its old host is deleted, as a parent deletes its children. The card carries
    // the typed text, the messages and the suggestion list, which would all go with it.
    if (m_card)
        m_card->setParent(nullptr);
    if (m_layoutHost)
        m_layoutHost->deleteLater();

    // Each widget is made in the place it is shown: a widget moved into
    // another tree is styled and polished again, its children with it.
    m_layoutHost = new QWidget(m_loginPage);
    pageLayout->addWidget(m_layoutHost);
    QList<QWidget*> parts;
    const int cardWidth = m_wide ? kLoginCardMaxWidth : kCompactMaxWidth;
    // Fills a scroll area with the centred column, and runs at once in either branch below, so
    // capturing the local list by reference is enough. The stretches above and below the card
    // centre it vertically when there is height to spare; when there isn't, the area scrolls.
    const auto cardColumn = [this, cardWidth, &parts](QScrollArea* scroll, bool withMark) {
        scroll->setWidgetResizable(true);
        auto* centre = new QWidget;
        showPageThrough(scroll, centre);
        // The column is as wide as the card, so that the card's height is
        // reckoned for its own width (wrapped texts keep all their lines).
        auto* holder = new QWidget(centre);
        holder->setMaximumWidth(cardWidth);
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->addStretch();
        if (withMark) {
            QWidget* mark = brandMark(false, holder);
            holderLayout->addWidget(mark);
            parts << mark;
        }
        if (m_card) {
            m_card->setParent(holder);
            m_card->show(); // a parent change hides it
        } else {
            m_card = formCard(holder);
        }
        m_card->setMaximumWidth(cardWidth);
        holderLayout->addWidget(m_card);
        holderLayout->addStretch();
        auto* centreLayout = new QHBoxLayout(centre);
        centreLayout->addWidget(holder, 0, Qt::AlignHCenter);
    };

    if (m_wide) {
        auto* row = new QHBoxLayout(m_layoutHost);
        auto* leftColumn = new QVBoxLayout;
        leftColumn->addStretch();
        QWidget* mark = brandMark(true, m_layoutHost);
        leftColumn->addWidget(mark);
        parts << mark;
        auto* pitch = new PitchList(true, false, m_layoutHost);
        leftColumn->addSpacing(theme::space::xl);
        leftColumn->addWidget(pitch);
        parts << pitch;
        leftColumn->addStretch();
        // The brand side and the card side share the spare width 5 to 4.
        row->addLayout(leftColumn, 5);
        auto* scroll = new QScrollArea(m_layoutHost);
        cardColumn(scroll, false);
        row->addWidget(scroll, 4);
    } else {
        auto* column = new QVBoxLayout(m_layoutHost);
        auto* scroll = new QScrollArea(m_layoutHost);
        cardColumn(scroll, true);
        column->addWidget(scroll);
    }
    // Appended last: the order of the list is the order of the entrance, so the card comes in
    // after the mark and, in the wide layout, the pitch.
    parts << m_card;
    // Only the first layout is animated; crossing the width limit later must not make the form
    // fade out and in again under the user.
    if (!m_introPlayed) {
        m_introPlayed = true;
        playIntro(parts);
    }
}

void LoginScreen::playIntro(const QList<QWidget*>& parts)
{
    // Each part fades in during its own slice of the entrance.
    for (int position = 0; position < parts.size(); ++position) {
        // The effect belongs to the part, and opacity 0 is set right away, not when the animation
        // starts: otherwise a later part would be visible, vanish, then fade in.
        QWidget* part = parts.at(position);
        auto* effect = new QGraphicsOpacityEffect(part);
        effect->setOpacity(0.0);
        part->setGraphicsEffect(effect);
        auto* fade = new QPropertyAnimation(effect, "opacity", part);
        // Starts are 0.12 of the entrance apart and each fade lasts half of it. For three parts
        // the slices are 0 to 0.5, 0.12 to 0.62 and 0.24 to 0.74. The caps keep a long list within
        // the whole: from the sixth part on, the start stays at 0.6 and the end at 1.0.
        const double start = std::min(0.12 * position, 0.6);
        const double end = std::min(start + 0.5, 1.0);
        fade->setDuration(static_cast<int>((end - start) * kIntroMs));
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        QPointer<QWidget> target = part;
        // Drops the effect once the part is fully opaque. A widget with a graphics effect is
        // rendered through an extra buffer at every repaint, which would go on for as long as the
        // page lives.
        connect(fade, &QPropertyAnimation::finished, part, [target] {
            if (target)
                target->setGraphicsEffect(nullptr);
        });
        // The animation is the timer's context object and a child of the part: if a resize deletes
        // the part before its turn, the pending start is cancelled with it.
        QTimer::singleShot(static_cast<int>(start * kIntroMs), fade,
                           [fade] { fade->start(QAbstractAnimation::DeleteWhenStopped); });
    }
}

void LoginScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The button is sized first, since its position is counted back from the bottom right corner
    // with its own width and height. It overlaps the pages, hence the raise().
    m_help->adjustSize();
    m_help->move(width() - m_help->width() - theme::space::l, height() - m_help->height() - theme::space::l);
    m_help->raise();
    const bool wide = Responsive::isWide(static_cast<double>(width()));
    // The layout is rebuilt only when the width crosses the limit, not at each step of a window
    // drag; in between, the existing layouts just stretch.
    if (wide != m_wide) {
        m_wide = wide;
        buildLayout();
    }
}

// Paints the whole page; the scroll areas let it through because showPageThrough() turned off
// their fill.
void LoginScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = darkTheme();
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    if (dark) {
        gradient.setColorAt(0, theme::loginDarkStart());
        gradient.setColorAt(0.58, theme::ZeryaTheme::current().pageBackground);
        gradient.setColorAt(1, theme::loginDarkEnd());
    } else {
        gradient.setColorAt(0, theme::loginLightStart());
        gradient.setColorAt(0.55, theme::brandRed());
        gradient.setColorAt(1, theme::loginLightEnd());
    }
    p.fillRect(rect(), gradient);

    // The glows scale with the shorter side and are placed by fractions of the page. At 1200 by
    // 800 the first is centred on (216, 96) with a radius of 440, the second on (1104, 680) with
    // 480. The dark theme keeps 35 % of their strength: 0.16 becomes 0.056.
    const double m = std::min(width(), height());
    const double dim = dark ? 0.35 : 1.0;
    const auto glow = [&](double cx, double cy, double radius, double opacity) {
        QRadialGradient g(QPointF(cx, cy), radius);
        QColor centre = QColor(Qt::white);
        centre.setAlphaF(opacity * dim);
        QColor rim = theme::white(0);
        g.setColorAt(0, centre);
        g.setColorAt(1, rim);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QPointF(cx, cy), radius, radius);
    };
    glow(0.18 * width(), 0.12 * height(), 0.55 * m, 0.16);
    glow(0.92 * width(), 0.85 * height(), 0.6 * m, 0.12);
}

// ---- session --------------------------------------------------------------------------

void LoginScreen::followSession()
{
    // Everything the user could change or start is disabled for the length of the sign-in, and
    // enabled again by the change signal that ends it.
    const bool busy = m_context.auth->status() == state::AuthStatus::SigningIn;
    m_email->setEnabled(!busy);
    m_password->setEnabled(!busy);
    m_forgot->setEnabled(!busy);
    m_submit->setEnabled(!busy);
    m_signup->setEnabled(!busy);
    m_submit->setText(busy ? QString() : QStringLiteral("Se connecter"));
    m_submitRing->setVisible(busy);
    const auto& error = m_context.auth->error();
    // A dismissal holds for one error of one attempt. A different error lifts it, and so does a
    // new sign-in, so the same refusal twice in a row is shown twice, while an unrelated change
    // signal does not bring back an error the user has typed over.
    if (busy || error != m_dismissedError)
        m_dismissedError.reset();
    const bool shown = error.has_value() && !m_dismissedError;
    m_errorBox->setText(shown ? *error : QString());
    m_errorBox->setVisible(shown);
}

// Only asks that something other than spaces was typed; the form of the address is not judged
// here.
std::optional<QString> LoginScreen::checkEmail(const QString& value)
{
    if (value.trimmed().isEmpty())
        return QStringLiteral("Saisissez votre adresse e-mail.");
    return std::nullopt;
}

// Not trimmed, unlike the address: spaces count as characters of a password.
std::optional<QString> LoginScreen::checkPassword(const QString& value)
{
    if (value.isEmpty())
        return QStringLiteral("Saisissez votre mot de passe.");
    return std::nullopt;
}

void LoginScreen::submit()
{
    // Return in the password field comes here without going through the button, so the disabled
    // button is not the only guard against a second sign-in.
    if (m_context.auth->status() == state::AuthStatus::SigningIn)
        return;
    m_suggestions->hide();
    const std::optional<QString> emailProblem = checkEmail(m_email->text());
    const std::optional<QString> passwordProblem = checkPassword(m_password->text());
    // Both fields are reported in one go, and the focus goes to the first one at fault, the e-mail
    // before the password.
    showFieldError(m_emailError, emailProblem);
    showFieldError(m_passwordError, passwordProblem);
    if (emailProblem || passwordProblem) {
        (emailProblem ? m_email : m_password)->setFocus();
        return;
    }
    m_email->clearFocus();
    m_password->clearFocus();
    // Both texts are passed as typed, without trimming. Nothing is awaited: progress and errors
    // come back through followSession().
    m_context.auth->signIn(m_email->text(), m_password->text());
}

// ---- suggestions ----------------------------------------------------------------------

QList<data::LocalAccount> LoginScreen::suggestionsFor(const QList<data::LocalAccount>& accounts,
                                                       const QString& typed)
{
    // An empty or blank entry matches every account, which is why focusing the empty field lists
    // them all, in the order given. The display name is lowered for the comparison but the address
    // is taken as stored, so matching it relies on it being in lower case already.
    const QString needle = typed.trimmed().toLower();
    QList<data::LocalAccount> out;
    for (const data::LocalAccount& account : accounts) {
        if (needle.isEmpty() || account.email.contains(needle) || account.displayName.toLower().contains(needle))
            out << account;
    }
    return out;
}

void LoginScreen::setAccounts(const QList<data::LocalAccount>& accounts)
{
    m_comptes = accounts;
    // The accounts arrive after the first paint, when the user may already be in the field;
    // without this the list would wait for the next key or focus change.
    if (m_email->hasFocus())
        refreshSuggestions();
}

// Rebuilds the list from the field's text, on typing, on focus and when the accounts arrive.
// Clearing it also drops the highlighted row, so the arrows start afresh after each key typed.
void LoginScreen::refreshSuggestions()
{
    m_suggestions->clear();
    QList<data::LocalAccount> found = suggestionsFor(m_comptes, m_email->text());
    // The address typed in full needs no suggestion.
    const QString typed = m_email->text().trimmed().toLower();
    // Only when it is the sole match: if the typed address is also part of a longer one, both stay
    // listed.
    if (found.size() == 1 && found.first().email == typed)
        found.clear();
    if (found.isEmpty() || !m_email->isEnabled() || !m_email->hasFocus()) {
        m_suggestions->hide();
        return;
    }
    for (const data::LocalAccount& account : found) {
        // An account without a display name shows its address as the name and leaves the e-mail
        // role empty, which gives it the one-line row. The item's own text is not what the
        // delegate paints; it draws from the two roles.
        const QString shownName = account.displayName.isEmpty() ? account.email : account.displayName;
        QString text = shownName;
        if (!account.displayName.isEmpty())
            text += u'\n' + account.email;
        auto* item = new QListWidgetItem(text, m_suggestions);
        item->setData(Qt::UserRole, account.email);
        item->setData(kSuggestionNameRole, shownName);
        item->setData(kSuggestionEmailRole, account.displayName.isEmpty() ? QString() : account.email);
    }
    // The rows have to be in before this, as the height is the sum of theirs. The raise() is
    // needed because the widgets created after the list in the card would otherwise be drawn over
    // it.
    placeSuggestions();
    m_suggestions->show();
    m_suggestions->raise();
}

// Sets the list's geometry in the card's coordinates, which the field shares as a child of the
// same card. The height is the least of the rows' total, the fixed maximum and the room left.
void LoginScreen::placeSuggestions()
{
    int height = 2 * m_suggestions->frameWidth() + 8;
    for (int row = 0; row < m_suggestions->count(); ++row)
        height += m_suggestions->sizeHintForRow(row);
    // Inside the card, as far down as the card goes.
    const QRect field = m_email->geometry();
    // With a card 400 px high and the field ending at 180, the room is 212, so a long list gets
    // 212 rather than 240. It starts 4 px under the field and thus stops 4 px short of the card's
    // edge. Never negative, even if the field lies at the very bottom.
    const int room = std::max(0, m_card->height() - field.bottom() - 8);
    height = std::min({height, kSuggestionsMaxHeight, room});
    m_suggestions->setGeometry(field.left(), field.bottom() + 4, field.width(), height);
}

void LoginScreen::chooseSuggestion(QListWidgetItem* item)
{
    if (!item)
        return;
    // setText() doesn't emit textEdited, so the message under the field has to be hidden here by
    // hand.
    m_email->setText(item->data(Qt::UserRole).toString());
    m_emailError->hide();
    m_suggestions->hide();
}

bool LoginScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_email) {
        switch (event->type()) {
        case QEvent::FocusIn:
            refreshSuggestions();
            break;
        case QEvent::FocusOut:
            // With the pointer over the list, the focus loss may come from a press on it; hiding
            // it then would take the row away before itemClicked is sent.
            if (!m_suggestions->underMouse())
                m_suggestions->hide();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // The list is in no layout, so it has to follow the field itself when the card is laid
            // out again.
            if (m_suggestions->isVisible())
                placeSuggestions();
            break;
        case QEvent::KeyPress: {
            // The arrows walk the list; every other key stays the field's.
            auto* key = static_cast<QKeyEvent*>(event);
            if (!m_suggestions->isVisible())
                break;
            if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
                // Never 0 here: refreshSuggestions() shows the list only with at least one row, so
                // the modulo below is defined.
                const int rows = m_suggestions->count();
                const int current = m_suggestions->currentRow();
                // Wraps at both ends, with -1 meaning no row yet. With three rows, Down goes from
                // -1 to 0 and from 2 back to 0; Up goes from -1 or 0 to 2.
                const int next = key->key() == Qt::Key_Down ? (current + 1) % rows : (current <= 0 ? rows - 1 : current - 1);
                m_suggestions->setCurrentRow(next);
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                m_suggestions->hide();
                // Consumed, so that this Escape only closes the list and goes no further.
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- forgotten password and sign-up -----------------------------------------------------

void LoginScreen::forgotPassword()
{
    // The dialog is opened without blocking and deletes itself once closed. Both variants share
    // the text label; what follows depends on whether the backend can send mail.
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("forgotDialog"));
    dialog->setWindowTitle(QStringLiteral("Mot de passe oublié"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    auto* text = new QLabel(dialog);
    text->setObjectName(QStringLiteral("forgotText"));
    text->setWordWrap(true);
    layout->addWidget(text);
    m_forgotDialog = dialog;
    if (!resetsPasswordsByMail()) {
        // This variant only informs: it returns before the accepted signal is connected to the
        // sending, so its button just closes the dialog.
        text->setText(kLocalPasswordReset);
        auto* buttons = new QDialogButtonBox(dialog);
        auto* close = buttons->addButton(QStringLiteral("Fermer"), QDialogButtonBox::AcceptRole);
        close->setObjectName(QStringLiteral("forgotClose"));
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        dialog->open();
        close->setFocus();
        return;
    }
    text->setText(
        QStringLiteral("Entrez votre email : nous vous enverrons un lien pour réinitialiser votre mot de passe."));
    // Starts with the address already typed on the form, to save entering it twice.
    auto* field = new QLineEdit(m_email->text().trimmed(), dialog);
    field->setObjectName(QStringLiteral("forgotEmail"));
    field->setPlaceholderText(QStringLiteral("Email"));
    leadingIcon(field, QStringLiteral("alternate_email"));
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(dialog);
    auto* cancel = buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("forgotCancel"));
    auto* send = buttons->addButton(QStringLiteral("Envoyer"), QDialogButtonBox::AcceptRole);
    send->setObjectName(QStringLiteral("forgotSend"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(field, &QLineEdit::returnPressed, dialog, &QDialog::accept);

    // The address is read at once, while the field still exists: deletion on close is deferred to
    // the event loop. The coroutine then works on its own copy, because the dialog may be gone
    // when the answer comes. An answer with a text is shown as it is; without one, the message
    // leaves open whether the account exists.
    connect(dialog, &QDialog::accepted, this, [this, field] {
        const QString email = field->text();
        [](LoginScreen* screen, state::AuthController* auth, QString email) -> QCoro::Task<void> {
            const std::optional<QString> answer = co_await guarded(screen, auth->sendPasswordReset(email));
            const QString message =
                answer.value_or(QStringLiteral("Si un compte existe, un email de réinitialisation a été envoyé."));
            SnackBar::showMessage(screen, message);
        }(this, m_context.auth, email);
    });
    dialog->open();
    field->setFocus();
}

void LoginScreen::openSignup()
{
    // signupButton is disabled during a sign-in too; this also covers a call that does not come
    // from it.
    if (m_context.auth->status() == state::AuthStatus::SigningIn)
        return;
    auto* signup = new SignupScreen(m_context, m_pages);
    m_pages->addWidget(signup);
    m_pages->setCurrentWidget(signup);
    // The login page stays in the stack meanwhile, with its fields as they were. removeWidget()
    // takes the page out without deleting it, and deleteLater() is used because the screen is
    // still in the middle of emitting this signal.
    connect(signup, &SignupScreen::closed, this, [this, signup] {
        m_pages->setCurrentWidget(m_loginPage);
        m_pages->removeWidget(signup);
        signup->deleteLater();
    });
}

} // namespace zerya::ui
