/*
 * Builds the help and about sheet: product name and version, appearance selector, and tiles that
 * open web pages or a mail to support. show() opens the sheet with a builder that makes a
 * HelpBody, which holds the widgets from helpContent() and replaces them when the palette changes,
 * because their colours are fixed when they are built. The selector and the theme controller
 * update each other through signals. The support address is shared by the whole process and is
 * copied into the tile at each build, so it should be set before the sheet opens.
 */
#include "widgets/sheets/help_sheet.h"

#include "common/services/app_info.h"
#include "common/theme/theme_controller.h"
#include "common/theme/zerya_theme.h"
#include "platform/cloud/cloud_app.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/responsive.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/in_app_browser.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/zerya_logo.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>

namespace zerya::ui {

namespace {

struct HelpSettings {
    QString supportEmail;
};

// The round ends of the appearance selector: half its height, beyond the radius scale.
constexpr int kHelpSegmentRadius = 18;

HelpSettings& settings()
{
    // Created on the first call and kept until the program ends, so the address can be set before
    // any sheet exists.
    static HelpSettings s;
    return s;
}

QString px(double size)
{
    // QString::number() writes a decimal point whatever the system's locale, as style sheets
    // require: 13.5 gives "13.5px".
    return QString::number(size) + QStringLiteral("px");
}

QLabel* makeLabel(const QString& content, double size, const QColor& color, int weight, QWidget* parent)
{
    auto* label = new QLabel(content, parent);
    // Plain text keeps a "<" in the content from being taken for markup.
    label->setTextFormat(Qt::PlainText);
    // HexArgb writes #aarrggbb, so a translucent colour keeps its alpha. The colour is frozen in
    // the style sheet: after a theme change the label has to be built again, which HelpBody does.
    label->setStyleSheet(QStringLiteral("font-size: %1; font-weight: %2; color: %3; background: transparent;")
                             .arg(px(size))
                             .arg(weight)
                             .arg(color.name(QColor::HexArgb)));
    return label;
}

// A text of a named role (see TextRole), in the theme's colours.
QLabel* helpRoleLabel(const QString& content, theme::TextRole role, QWidget* parent)
{
    auto* label = new QLabel(content, parent);
    label->setTextFormat(Qt::PlainText);
    theme::ZeryaTheme::setTextRole(label, role);
    return label;
}

// A full-width action: symbol, title with an optional subtitle, and a small
// north-east arrow.
class ActionTile : public QAbstractButton {
public:
    ActionTile(const QString& icon, const QString& title, const QString& subtitle, bool primary, QWidget* parent)
        : QAbstractButton(parent), m_primary(primary)
    {
        const theme::ThemeData& t = theme::ZeryaTheme::current();
        // paintEvent() does not draw the button's own text; the title label below is what shows.
        setText(title);
        setCursor(Qt::PointingHandCursor);
        // With a fixed vertical policy the height follows the contents, so a tile with a subtitle
        // is taller than one without.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
        row->setSpacing(0);
        auto* symbol = new QLabel(this);
        icons::setGlyph(symbol, icon, primary ? theme::brandRed() : t.hint, 20);
        row->addWidget(symbol);
        row->addSpacing(theme::space::m);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(theme::space::xxs);
        auto* titleLabel =
            makeLabel(title, theme::text::body, primary ? theme::brandRed() : t.onSurface, primary ? 700 : 500, this);
        titleLabel->setWordWrap(true);
        texts->addWidget(titleLabel);
        if (!subtitle.isEmpty()) {
            auto* sub = helpRoleLabel(subtitle, theme::TextRole::hint, this);
            sub->setWordWrap(true);
            texts->addWidget(sub);
        }
        row->addLayout(texts, 1);
        auto* arrow = new QLabel(this);
        QColor arrowColor = t.hint;
        arrowColor.setAlphaF(0.7);
        icons::setGlyph(arrow, u"north_east", arrowColor, 15);
        row->addWidget(arrow);
        // Lets presses over the texts and symbols reach the tile itself. findChildren() sees only
        // the labels that exist already, so this must stay after the last one is created.
        for (QLabel* child : findChildren<QLabel*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_primary ? theme::brandRed(0.08) : QColor(Qt::transparent);
        // isDown() is tested as well because the space bar can press the tile with the pointer
        // elsewhere. The wash is 10 % when pressed and 5 % when only hovered.
        if (underMouse() || isDown()) {
            QColor over = theme::ZeryaTheme::current().onSurface;
            over.setAlphaF(isDown() ? 0.10 : 0.05);
            p.setBrush(over);
            p.setPen(Qt::NoPen);
            p.drawRoundedRect(QRectF(rect()), theme::radius::xl, theme::radius::xl);
        }
        // Painted over the wash; the primary tile's red is pale enough for the hover to show
        // through, and the other tiles' fill is transparent.
        p.setBrush(fill);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(rect()), theme::radius::xl, theme::radius::xl);
    }
    void enterEvent(QEnterEvent* event) override
    {
        // paintEvent() depends on underMouse(), but a plain button is not repainted when the
        // pointer comes or goes, hence the update() here and in leaveEvent().
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    bool m_primary;
};

// A decorative bar that handles no input: 10 pixels of space above a 4-pixel bar make the fixed
// height of 14. In a width of 360 the bar starts at (360 - 40) / 2 = 160.
class GrabHandle : public QWidget {
public:
    explicit GrabHandle(QWidget* parent) : QWidget(parent) { setFixedHeight(10 + 4); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::ZeryaTheme::current().divider);
        p.drawRoundedRect(QRectF((width() - 40) / 2.0, 10, 40, 4), 2, 2);
    }
};

// The appearance selector: three segments following the theme controller.
QWidget* themeSelector(state::ThemeController* controller, QWidget* parent)
{
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("helpThemeSelector"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::space::s);
    auto* heading = makeLabel(QStringLiteral("Apparence"), theme::text::hint, t.hint, 700, box);
    heading->setContentsMargins(theme::space::m, 0, 0, 0);
    QFont headingFont = heading->font();
    // AbsoluteSpacing is counted in pixels, so the 6 % of the text size is worked out here; a size
    // of 12 would give 0.72.
    headingFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.06 * theme::text::hint);
    heading->setFont(headingFont);
    column->addWidget(heading);

    auto* segments = new QWidget(box);
    segments->setObjectName(QStringLiteral("helpThemeSegments"));
    auto* row = new QHBoxLayout(segments);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* group = new QButtonGroup(segments);
    group->setExclusive(true);
    struct Segment {
        theme::ThemeMode mode;
        const char* name;
        const char* icon;
        QString label;
    };
    const Segment all[] = {
        {theme::ThemeMode::System, "themeSystem", "brightness_auto", QStringLiteral("Système")},
        {theme::ThemeMode::Light, "themeLight", "light_mode", QStringLiteral("Clair")},
        {theme::ThemeMode::Dark, "themeDark", "dark_mode", QStringLiteral("Sombre")},
    };
    const QString border = t.hint.name();
    // The alpha must be written out: plain name() gives #rrggbb, which would turn this light tint
    // into solid red.
    const QString selected = theme::brandRed(0.12).name(QColor::HexArgb);
    int index = 0;
    for (const Segment& s : all) {
        auto* button = new QToolButton(segments);
        button->setObjectName(QString::fromLatin1(s.name));
        button->setText(s.label);
        button->setIcon(icons::icon(QString::fromLatin1(s.icon), t.onSurface, 17));
        button->setIconSize(QSize(17, 17));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setCursor(Qt::PointingHandCursor);
        // Only the outer corners are rounded, so the three buttons read as one pill. The tests on
        // 0 and 2 assume exactly three segments; adding one means changing the last index.
        const QString radius =
            index == 0   ? QStringLiteral("border-top-left-radius: %1px; border-bottom-left-radius: %1px;")
                               .arg(kHelpSegmentRadius)
            : index == 2 ? QStringLiteral("border-top-right-radius: %1px; border-bottom-right-radius: %1px;")
                               .arg(kHelpSegmentRadius)
                         : QString();
        // The four-string arg() fills %1 to %4 in one pass, with the corner rules going in as %3.
        // That leaves %5 as the lowest marker for the next arg() to take.
        button->setStyleSheet(QStringLiteral("QToolButton { font-size: %5px; font-weight: 600; color: %1;"
                                             " border: 1px solid %2; %3 padding: 6px 8px; min-height: 24px;"
                                             " background: transparent; }"
                                             "QToolButton:checked { background: %4; }")
                                  .arg(t.onSurface.name(), border, radius, selected)
                                  .arg(theme::text::label));
        // The mode's value serves as the button's id, which lets sync() find the button and
        // idClicked give the mode back. No mode may be -1, which addButton() takes as a request to
        // pick an id itself.
        group->addButton(button, static_cast<int>(s.mode));
        row->addWidget(button);
        ++index;
    }
    column->addWidget(segments);

    // The controller is not owned here and may go before the widgets, so both lambdas check this
    // pointer first.
    QPointer<state::ThemeController> theme(controller);
    auto sync = [group, theme] {
        if (!theme)
            return;
        // setChecked() emits toggled but not idClicked, so following the controller does not call
        // setMode() back. The exclusive group unchecks the previous segment.
        if (QAbstractButton* b = group->button(static_cast<int>(theme->mode())))
            b->setChecked(true);
    };
    sync();
    if (controller) {
        // `group` is the context of both connections, so they end with it; content replaced after
        // a theme change leaves no callback behind on the controller.
        QObject::connect(controller, &state::ThemeController::changed, group, sync);
        QObject::connect(group, &QButtonGroup::idClicked, group, [theme](int id) {
            if (theme)
                theme->setMode(static_cast<theme::ThemeMode>(id));
        });
    } else {
        // Without a controller there is no mode to read or set: sync() has returned early, no
        // segment is checked and the row is greyed out.
        segments->setEnabled(false);
    }
    return box;
}

void openPage(QWidget* context, const QString& title, const char* path)
{
    // An empty address means that no site is configured; the user is told so instead of being sent
    // to a bare path.
    const QString url = HelpSheet::pageUrl(QString::fromLatin1(path));
    if (url.isEmpty()) {
        SnackBar::failure(context,
                          QStringLiteral("L'adresse du site de Zerya n'est pas configurée : la page ne peut pas "
                                         "s'ouvrir."));
        return;
    }
    InAppBrowser::open(context, title, url);
}

void writeToSupport(QWidget* context)
{
    const QString link = QStringLiteral("mailto:") + HelpSheet::supportEmail();
    bool opened = false;
    // This runs from a click handler, and Qt does not support exceptions leaving a slot, so any
    // exception counts as a failure to open. The emptiness test comes first, so openExternally()
    // is not called without an address.
    try {
        opened = !HelpSheet::supportEmail().isEmpty() && InAppBrowser::openExternally(QUrl(link));
    } catch (const std::exception&) {
        opened = false;
    } catch (...) {
        opened = false;
    }
    if (!opened)
        SnackBar::failure(context, QStringLiteral("Impossible d'ouvrir ") + link);
}

QWidget* helpContent(QWidget* owner, state::ThemeController* theme)
{
    // Every colour is read from the current theme once, at this point. The widget comes back
    // without a parent, and the caller's layout has to adopt it, as HelpBody does both at first
    // and on each rebuild.
    const theme::ThemeData& t = theme::ZeryaTheme::current();
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("helpSheetContent"));
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new GrabHandle(body));

    auto* content = new QVBoxLayout;
    content->setContentsMargins(theme::space::xl, theme::space::l, theme::space::xl, theme::space::xl);
    content->setSpacing(0);
    outer->addLayout(content);

    // Logo on a pale red rounded square.
    auto* logoBox = new QWidget(body);
    logoBox->setObjectName(QStringLiteral("helpLogoBox"));
    // Has the style sheet's background painted on this bare QWidget. The id in the selector keeps
    // the background and the rounding off the logo inside.
    logoBox->setAttribute(Qt::WA_StyledBackground);
    logoBox->setStyleSheet(QStringLiteral("QWidget#helpLogoBox { background: %1; border-radius: %2px; }")
                               .arg(theme::brandRed(0.08).name(QColor::HexArgb))
                               .arg(theme::radius::pill));
    auto* logoRow = new QHBoxLayout(logoBox);
    logoRow->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    logoRow->addWidget(new ZeryaLogo(44, logoBox));
    content->addWidget(logoBox, 0, Qt::AlignHCenter);

    content->addSpacing(theme::space::m);
    auto* name = makeLabel(QStringLiteral("Zerya Business"), theme::text::headline, t.onSurface, 800, body);
    name->setObjectName(QStringLiteral("helpProductName"));
    content->addWidget(name, 0, Qt::AlignHCenter);
    auto* tagLine =
        makeLabel(QStringLiteral("Messagerie WhatsApp Business d'équipe"), theme::text::label, t.hint, 400, body);
    content->addWidget(tagLine, 0, Qt::AlignHCenter);

    // Loaded before the label is read; when the label is empty, its spacing is left out too and no
    // gap remains.
    services::AppInfo::load();
    const QString label = services::AppInfo::label();
    if (!label.isEmpty()) {
        content->addSpacing(theme::space::xs);
        auto* version = helpRoleLabel(label, theme::TextRole::hint, body);
        version->setObjectName(QStringLiteral("helpVersion"));
        // Lets the user select the version and copy it, for instance into a message to support.
        version->setTextInteractionFlags(Qt::TextSelectableByMouse);
        content->addWidget(version, 0, Qt::AlignHCenter);
    }

    content->addSpacing(theme::space::xl);
    content->addWidget(themeSelector(theme, body));

    // The width is judged only while building, so resizing the window does not add or remove the
    // list until the content is next rebuilt.
    if (!Responsive::isWide(owner)) {
        auto* pitch = new PitchList(false, true, body);
        pitch->setObjectName(QStringLiteral("helpPitchList"));
        content->addSpacing(theme::space::xl);
        content->addWidget(pitch);
        content->addSpacing(theme::space::xxs);
    }

    content->addSpacing(theme::space::xl);
    auto* guide = new ActionTile(QStringLiteral("menu_book"), QStringLiteral("Consulter le guide d'utilisation"),
                                 QStringLiteral("Toutes les fonctions, la configuration et le dépannage"), true, body);
    guide->setObjectName(QStringLiteral("helpGuide"));
    // `body` is both the context and the captured pointer, so the connection cannot outlive the
    // widget it uses. The other tiles follow the same pattern.
    QObject::connect(guide, &QAbstractButton::clicked, body,
                     [body] { openPage(body, QStringLiteral("Guide Zerya"), HelpSheet::kGuidePath); });
    content->addWidget(guide);
    content->addSpacing(theme::space::s);

    auto* terms = new ActionTile(QStringLiteral("description"), QStringLiteral("Conditions d'utilisation"), QString(),
                                 false, body);
    terms->setObjectName(QStringLiteral("helpConditions"));
    QObject::connect(terms, &QAbstractButton::clicked, body, [body] {
        openPage(body, QStringLiteral("Conditions d'utilisation"), HelpSheet::kConditionsPath);
    });
    content->addWidget(terms);

    auto* privacy = new ActionTile(QStringLiteral("privacy_tip"), QStringLiteral("Politique de confidentialité"),
                                   QString(), false, body);
    privacy->setObjectName(QStringLiteral("helpPrivacy"));
    QObject::connect(privacy, &QAbstractButton::clicked, body, [body] {
        openPage(body, QStringLiteral("Politique de confidentialité"), HelpSheet::kPrivacyPath);
    });
    content->addWidget(privacy);

    // The subtitle is the address as it stands now, and an empty one gives no subtitle. A click
    // reads the address again in writeToSupport().
    auto* support = new ActionTile(QStringLiteral("mail_outline"), QStringLiteral("Écrire au support"),
                                   HelpSheet::supportEmail(), false, body);
    support->setObjectName(QStringLiteral("helpSupport"));
    QObject::connect(support, &QAbstractButton::clicked, body, [body] { writeToSupport(body); });
    content->addWidget(support);
    content->addStretch();
    return body;
}

// Holds the content and builds it again when the look changes (the
// appearance can be switched from inside the sheet).
class HelpBody : public QWidget {
public:
    HelpBody(QWidget* owner, state::ThemeController* theme) : m_owner(owner), m_theme(theme)
    {
        setObjectName(QStringLiteral("helpSheetBody"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_content = helpContent(m_owner, m_theme.data());
        layout->addWidget(m_content);
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        // The flag merges bursts: three palette changes before the event loop runs again give one
        // rebuild, not three.
        if (event->type() != QEvent::PaletteChange || m_rebuildPending)
            return;
        m_rebuildPending = true;
        // Queued because the change can start from a click on a segment inside the very content to
        // be replaced; its handler and this event finish first. With `this` as context, the call
        // is dropped if the body is destroyed in the meantime.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before building, so a palette change that arrives during the build still
                // queues another pass.
                m_rebuildPending = false;
                QWidget* fresh = helpContent(m_owner, m_theme.data());
                // The layout hands back the item that held the old content.
                delete layout()->replaceWidget(m_content, fresh);
                // replaceWidget() takes the old content out of the layout but does not delete it;
                // it would stay a visible child under the new one.
                m_content->deleteLater();
                m_content = fresh;
            },
            Qt::QueuedConnection);
    }

private:
    // Guarded pointers, since a rebuild can come long after the sheet opened, when the window or
    // the controller may be gone.
    QPointer<QWidget> m_owner;
    QPointer<state::ThemeController> m_theme;
    // Owned as a child widget, and the one now in the layout; the next rebuild needs it to know
    // what to replace.
    QWidget* m_content;
    bool m_rebuildPending = false;
};

} // namespace

QString HelpSheet::pageUrl(const QString& path)
{
    QString site;
    if (cloud::hasCloudApp())
        site = cloud::cloudSettings().makerWebsite;
    // All trailing slashes are cut and none is added back, so `path` must begin with its own:
    // "site//" and "/page" give "site/page".
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    // Also reached when the setting held nothing but slashes. Callers must treat an empty result
    // as no page, as openPage() does.
    if (site.isEmpty())
        return {};
    return site + path;
}

void HelpSheet::setSupportEmail(const QString& address)
{
    // Trimming makes an address of spaces alone count as empty, which writeToSupport() refuses. An
    // open sheet keeps showing the old address until it is rebuilt, though a click uses the new
    // one.
    settings().supportEmail = address.trimmed();
}

QString HelpSheet::supportEmail()
{
    return settings().supportEmail;
}

QCoro::Task<void> HelpSheet::show(QWidget* context, state::ThemeController* theme)
{
    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.cornerRadius = 22;
    QWidget* owner = context ? context->window() : nullptr;
    // The builder holds this guarded pointer, so a controller destroyed before it runs arrives as
    // null, which HelpBody accepts.
    QPointer<state::ThemeController> controller(theme);
    SheetBuilder builder = [owner, controller](ZeryaSheet& sheet) -> QWidget* {
        if (owner) {
            // Between 40 % and 92 % of the window's height, opening at 62 %.
            const int h = owner->height();
            // For a window 800 pixels high this gives 320 at least, 736 at most and 496 on
            // opening. The minimum is set first because the next line reads it to keep the maximum
            // from falling below it. Without a window the sheet's own heights stand.
            sheet.setMinimumHeight(static_cast<int>(h * 0.40));
            sheet.setMaximumHeight(std::max(static_cast<int>(h * 0.92), sheet.minimumHeight()));
            sheet.setInitialHeight(static_cast<int>(h * 0.62));
        }
        return new HelpBody(owner, controller.data());
    };
    co_await showZeryaSheet(context, std::move(builder), options);
}

} // namespace zerya::ui
