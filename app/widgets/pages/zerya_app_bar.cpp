/*
 * Lays out the application's top bar: back button, logo, two lines of text, action widgets and an
 * optional widget underneath. Two things change after construction. The second line follows
 * whatever notifier and read function followHeaderName() was given, and the logo and margins
 * follow the window's width through updateLayout(). Because that width belongs to the window and
 * not to the bar, the bar installs an event filter on its window and moves it when it is placed in
 * another one.
 */
#include "widgets/pages/zerya_app_bar.h"

#include "common/theme/zerya_theme.h"
#include "session/tenant_controller.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/responsive.h"
#include "widgets/controls/zerya_logo.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {
const QString kProductName = QStringLiteral("Zerya Business");
}

ZeryaAppBar::ZeryaAppBar(const QString& title, const QList<QWidget*>& actions, QWidget* bottom, bool showBack,
                         QWidget* parent)
    : QWidget(parent), m_showBack(showBack), m_back(new QToolButton(this)), m_logo(new ZeryaLogo(34, this)),
      m_logoGap(new QWidget(this)), m_title(new QLabel(title, this)), m_header(new QLabel(kProductName, this))
{
    setObjectName(QStringLiteral("zeryaAppBar"));
    // Styled by this mark, not by its name: screens rename their bar.
    setProperty("appBar", true);
    setAttribute(Qt::WA_StyledBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    auto* barRow = new QWidget(this);
    barRow->setFixedHeight(kBarHeight);
    auto* row = new QHBoxLayout(barRow);
    row->setContentsMargins(theme::space::xs, 0, theme::space::s, 0);
    row->setSpacing(0);

    m_back->setObjectName(QStringLiteral("appBarBack"));
    m_back->setToolTip(QStringLiteral("Retour"));
    m_back->setAccessibleName(QStringLiteral("Retour"));
    m_back->setIcon(icons::icon(u"arrow_back", Qt::white, 24));
    m_back->setIconSize(QSize(24, 24));
    m_back->setCursor(Qt::PointingHandCursor);
    connect(m_back, &QToolButton::clicked, this, &ZeryaAppBar::backRequested);
    row->addWidget(m_back);

    auto* logoBox = new QWidget(barRow);
    auto* logoRow = new QHBoxLayout(logoBox);
    logoRow->setContentsMargins(theme::space::m, 0, 0, 0);
    logoRow->setSpacing(0);
    // The logo and its gap move into one box, so updateLayout() can hide both through the logo's
    // parent.
    m_logo->setParent(logoBox);
    logoRow->addWidget(m_logo);
    m_logoGap->setParent(logoBox);
    m_logoGap->setFixedWidth(theme::space::s);
    logoRow->addWidget(m_logoGap);
    row->addWidget(logoBox);

    auto* texts = new QVBoxLayout;
    m_texts = texts;
    texts->setSpacing(theme::space::xxs);
    texts->addStretch();
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    m_header->setObjectName(QStringLiteral("appBarHeaderName"));
    theme::ZeryaTheme::setTextRole(m_title, theme::TextRole::subtitle);
    // The bar's texts are white in both looks: its second line a paler one.
    m_header->setStyleSheet(
        QStringLiteral("font-size: %1px; color: %2;")
            .arg(theme::text::caption)
            .arg(theme::cssOpacity(Qt::white, 0.70)));
    for (QLabel* l : {m_title, m_header}) {
        // Ignored takes both texts' widths out of the layout: a long title is cut off before it
        // can push the actions out or widen the window.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l->setTextFormat(Qt::PlainText);
    }
    texts->addWidget(m_title);
    texts->addWidget(m_header);
    texts->addStretch();
    row->addLayout(texts, 1);

    m_actions = new QHBoxLayout;
    m_actions->setContentsMargins(0, 0, 0, 0);
    m_actions->setSpacing(0);
    row->addLayout(m_actions);

    m_column->addWidget(barRow);
    // The order matters: addActionWidget() needs m_actions, setBottom() needs m_column, and
    // updateLayout() needs the logo already in its box.
    for (QWidget* action : actions)
        addActionWidget(action);
    setBottom(bottom);
    updateLayout();
}

QString ZeryaAppBar::title() const
{
    return m_title->text();
}

void ZeryaAppBar::setTitle(const QString& title)
{
    m_title->setText(title);
    updateLayout();
}

void ZeryaAppBar::setShowBack(bool show)
{
    m_showBack = show;
    updateLayout();
}

// Null is accepted and ignored, so callers can pass an optional button unchecked. Widgets line up
// in the order they are added, and the bar becomes their parent.
void ZeryaAppBar::addActionWidget(QWidget* action)
{
    if (!action)
        return;
    action->setParent(this);
    m_actions->addWidget(action);
}

void ZeryaAppBar::setBottom(QWidget* bottom)
{
    if (m_bottom == bottom)
        return;
    // The bar owns its bottom widget, so a replaced one is deleted and must not be used again.
    // deleteLater() allows the change to come from one of that widget's own signals.
    if (m_bottom) {
        m_column->removeWidget(m_bottom);
        m_bottom->deleteLater();
    }
    m_bottom = bottom;
    if (m_bottom) {
        m_bottom->setParent(this);
        m_column->addWidget(m_bottom);
    }
    // Fixes the height from the bottom's size as it is now, then tells the parent layout.
    setFixedHeight(barHeight());
    updateGeometry();
}

// Takes the larger of the bottom's hint and its minimum: a hint 40 high with a minimum of 48 adds
// 48 to kBarHeight.
int ZeryaAppBar::barHeight() const
{
    if (!m_bottom)
        return kBarHeight;
    return kBarHeight + m_bottom->sizeHint().expandedTo(m_bottom->minimumSize()).height();
}

QSize ZeryaAppBar::sizeHint() const
{
    // The bar spreads through its size policy; a hint of the largest width
    // would make every widget holding it ask for that width too.
    return QSize(QWidget::sizeHint().width(), barHeight());
}

// Zero width lets a parent layout make the bar narrower than its contents ask for.
QSize ZeryaAppBar::minimumSizeHint() const
{
    return QSize(0, barHeight());
}

// One source at a time: the former notifier is disconnected before the new one is stored.
// Connected by name, the notifier needs a changed() signal. With a null notifier the name is read
// once, here.
void ZeryaAppBar::followHeaderName(QObject* notifier, std::function<QString()> read)
{
    disconnect(m_headerConnection);
    m_readHeader = std::move(read);
    if (notifier)
        m_headerConnection = connect(notifier, SIGNAL(changed()), this, SLOT(refreshHeaderName()));
    refreshHeaderName();
}

void ZeryaAppBar::followWorkspace(state::TenantController* tenant)
{
    // The bar keeps this function and may outlive the controller. A dead controller gives an empty
    // name, which refreshHeaderName() replaces with kProductName.
    QPointer<state::TenantController> guard(tenant);
    followHeaderName(tenant, [guard] { return guard ? guard->headerName() : QString(); });
}

void ZeryaAppBar::refreshHeaderName()
{
    const QString name = m_readHeader ? m_readHeader() : QString();
    m_header->setText(name.isEmpty() ? kProductName : name);
}

QString ZeryaAppBar::headerName() const
{
    return m_header->text();
}

// With a back button the logo shows at any width. Without one, it shows in a narrow window and is
// hidden in a wide one.
bool ZeryaAppBar::logoShown() const
{
    return m_showBack || !Responsive::isWide(this);
}

void ZeryaAppBar::updateLayout()
{
    m_back->setVisible(m_showBack);
    m_logo->parentWidget()->setVisible(logoShown());
    // Without back button nor logo the title keeps the bar's usual start margin.
    m_texts->setContentsMargins(m_showBack || logoShown() ? 0 : theme::space::m, 0, 0, 0);
}

// Keeps the filter on the window the bar is in now. Taking it off the former one stops that
// window's resizes from reaching this bar.
void ZeryaAppBar::watchWindow()
{
    QWidget* w = window();
    if (w == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = w;
    // A bar that is its own window needs no filter: resizeEvent() covers that case.
    if (w && w != this)
        w->installEventFilter(this);
}

void ZeryaAppBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (isWindow())
        updateLayout();
}

bool ZeryaAppBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        updateLayout();
    // The event is observed and passed on, so the window still handles its resize.
    return QWidget::eventFilter(watched, event);
}

// By now the bar sits in its final window, which may not have been so in the constructor.
void ZeryaAppBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    watchWindow();
    updateLayout();
}

void ZeryaAppBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Sent when the bar itself gets a new parent. Moving one of its ancestors sends nothing here;
    // showEvent() picks up the new window when the bar is shown again.
    if (event->type() == QEvent::ParentChange) {
        watchWindow();
        updateLayout();
    }
}

} // namespace zerya::ui
