/*
 * Shows a frameless card over a window and turns its closing into a value that a coroutine awaits.
 * showZeryaSheet() creates the sheet, fills it, shows it and waits; Escape, a close from the
 * window system, the cross and the content's buttons all lead to pop(), where the first call wins.
 * Showing the sheet dims the owner window and then places the card; hiding it removes the dimming.
 * While visible, the sheet filters the owner's events to follow its size and position, and those
 * of scrolled content to grow with it. holdOverWindow() gives an ordinary dialog the same
 * backdrop.
 */
#include "widgets/sheets/zerya_sheet.h"

#include "base/completion.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSizeGrip>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zerya::ui {

namespace {

constexpr int kCrossSize = 22;
constexpr int kCrossRight = 2;
constexpr int kMaxSheetWidth = 640;
// The dimming over the window under a sheet: black at 54 %, the usual modal barrier.
constexpr int kScrimAlpha = 0x8A;

// The content under a close cross in the top right corner.
class AvecCroix : public QWidget {
public:
    AvecCroix(QWidget* content, bool padTop, QWidget* parent) : QWidget(parent), m_cross(new QToolButton(this))
    {
        setObjectName(QStringLiteral("zeryaSheetBody"));
        auto* layout = new QVBoxLayout(this);
        // 23.1 rounds to 23 px, one more than the cross is high, so the content starts just under
        // it.
        layout->setContentsMargins(0, padTop ? static_cast<int>(std::lround(ZeryaSheet::kCrossClearance)) : 0, 0, 0);
        layout->setSpacing(0);
        if (content)
            layout->addWidget(content);
        m_cross->setObjectName(QStringLiteral("zeryaSheetClose"));
        m_cross->setToolTip(QStringLiteral("Fermer"));
        m_cross->setAccessibleName(QStringLiteral("Fermer"));
        m_cross->setAutoRaise(true);
        m_cross->setFixedSize(kCrossSize, kCrossSize);
        theme::ZeryaTheme::follow(m_cross, [this] { refreshIcon(); });
        m_cross->setIconSize(QSize(18, 18));
        m_cross->setCursor(Qt::PointingHandCursor);
        m_cross->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
        QObject::connect(m_cross, &QToolButton::clicked, this, [this] { ZeryaSheet::dropFocusAndPop(this); });
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_cross->move(width() - kCrossRight - kCrossSize, 0);
        // The content joined this widget after the cross and so stacks above it; without the raise
        // it could cover the cross and take its clicks.
        m_cross->raise();
    }

private:
    void refreshIcon() { m_cross->setIcon(icons::icon(u"close", theme::ZeryaTheme::current().hint, 18)); }

    QToolButton* m_cross;
};

class DragHandle : public QWidget {
public:
    explicit DragHandle(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("zeryaSheetDragHandle"));
        // The bar starts 22 px down and is 4 px high, so 22 px remain under it: it sits in the
        // middle of the 48.
        setFixedHeight(48);
    }

protected:
    void paintEvent(QPaintEvent*) override { paintGrabBar(*this, 32, 22, 0.4); }
};

// The dimmed layer over the window under an open sheet; it keeps the
// window's size and stays above the window's own widgets. It also keeps the
// sheet modal: the window beneath gets no click, key or focus while the sheet
// is open, yet stays unblocked for the window system, so that closing the
// window still closes the program (Qt drops a close asked of a window a modal
// dialog blocks).
class Backdrop : public QWidget {
public:
    // The owner's focus widget is read here, before setFocus() below makes the backdrop the focus
    // widget.
    Backdrop(QWidget* owner, QWidget* sheet) : QWidget(owner), m_sheet(sheet), m_focusBefore(owner->focusWidget())
    {
        setObjectName(QStringLiteral("zeryaSheetBackdrop"));
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::StrongFocus);
        owner->installEventFilter(this);
        setGeometry(owner->rect());
        raise();
        show();
        setFocus(Qt::OtherFocusReason);
    }
    ~Backdrop() override
    {
        // Gives the keyboard back to the widget that had it, unless that widget was destroyed
        // while the sheet was open.
        if (m_focusBefore)
            m_focusBefore->setFocus(Qt::OtherFocusReason);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != parent())
            return QWidget::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::Resize:
            setGeometry(parentWidget()->rect());
            break;
        // A new child stacks above its older siblings, so the backdrop goes back on top or the
        // newcomer would stay clickable.
        case QEvent::ChildAdded:
            raise();
            break;
        // Deferred to the event loop so that this activation ends before another window is
        // activated; the timer is dropped if the backdrop is deleted meanwhile.
        case QEvent::WindowActivate:
            // The window came forward (a click on it, the task switcher): the sheet goes on top.
            QTimer::singleShot(0, this, [this] { bringSheetForward(); });
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), theme::black(kScrimAlpha));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // An event left unaccepted climbs to the parent widget, here the window itself; accepting
        // it, as the handlers below do too, ends it at the backdrop.
        event->accept();
        bringSheetForward();
    }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }
    void keyPressEvent(QKeyEvent* event) override { event->accept(); }
    void contextMenuEvent(QContextMenuEvent* event) override { event->accept(); }
    // Answering true tells Qt that Tab was dealt with, so the focus doesn't move on to the widgets
    // beneath.
    bool focusNextPrevChild(bool) override { return true; }

private:
    void bringSheetForward()
    {
        if (!m_sheet || !m_sheet->isVisible())
            return;
        m_sheet->raise();
        m_sheet->activateWindow();
    }

    QPointer<QWidget> m_sheet;
    QPointer<QWidget> m_focusBefore;
};

// Puts a backdrop over the dialog's window each time the dialog shows.
class DialogBackdrop : public QObject {
public:
    explicit DialogBackdrop(QDialog* dialog) : QObject(dialog), m_dialog(dialog) { dialog->installEventFilter(this); }
    // The backdrop is a child of the owner window, not of the dialog, so a dialog destroyed while
    // shown has to take it away itself.
    ~DialogBackdrop() override { delete m_backdrop.data(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_dialog) {
            QWidget* owner = m_dialog->parentWidget() ? m_dialog->parentWidget()->window() : nullptr;
            // A repeated Show adds no second backdrop. Deleting it on Hide clears the guarded
            // pointer, so the next Show makes a new one.
            if (event->type() == QEvent::Show && owner && !m_backdrop)
                m_backdrop = new Backdrop(owner, m_dialog);
            else if (event->type() == QEvent::Hide)
                delete m_backdrop.data();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QDialog* m_dialog;
    QPointer<QWidget> m_backdrop;
};

} // namespace

void holdOverWindow(QDialog* dialog)
{
    // The property marks a dialog already handled, so a second call doesn't install a second
    // filter and backdrop.
    if (!dialog || dialog->property("zeryaHeldOverWindow").toBool())
        return;
    dialog->setProperty("zeryaHeldOverWindow", true);
    dialog->setWindowModality(Qt::NonModal);
    new DialogBackdrop(dialog);
}

ZeryaSheet::ZeryaSheet(QWidget* parent, SheetOptions options)
    : QDialog(parent), m_options(std::move(options))
{
    // A card without a frame over a dimmed window; Escape and the close
    // cross stand for the tap outside and the drag down of a bottom sheet.
    setObjectName(QStringLiteral("zeryaSheet"));
    if (parent)
        setWindowTitle(parent->window()->windowTitle());
    setWindowFlag(Qt::FramelessWindowHint);
    // Over a window, the backdrop keeps the sheet modal (see Backdrop).
    setWindowModality(parent ? Qt::NonModal : Qt::ApplicationModal);
    // The card paints its own rounded surface; the corners stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    // Set before the style sheet, whose selector tests it. The selector also keeps the transparent
    // background from spreading to the widgets inside the card.
    setProperty("zeryaSheetCard", true);
    setStyleSheet(QStringLiteral("QDialog[zeryaSheetCard=\"true\"] { background: transparent; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_options.showDragHandle.value_or(false))
        layout->addWidget(new DragHandle(this));
}

QSize FittingScrollArea::sizeHint() const
{
    QSize hint = QScrollArea::sizeHint();
    // Content 900 px high in a 1 px frame asks for 902; placeOverParent() then limits that to the
    // window.
    if (widget())
        hint.setHeight(widget()->sizeHint().height() + 2 * frameWidth());
    return hint;
}

bool FittingScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

void ZeryaSheet::setContent(QWidget* content)
{
    // The content is set once: a later call returns without taking its widget, which stays with
    // the caller.
    if (m_content || !content)
        return;
    m_content = content;
    QWidget* body = content;
    if (m_options.closeButton)
        body = new AvecCroix(content, !m_options.showDragHandle.value_or(false), this);
    // The cross was wrapped around the content before this step, so it scrolls along with it.
    if (m_options.isScrollControlled) {
        auto* scroll = new FittingScrollArea(this);
        scroll->setObjectName(QStringLiteral("zeryaSheetScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(body);
        // Content that grows once loaded grows the sheet with it.
        m_scrolled = body;
        body->installEventFilter(this);
        // On the card's surface, not on a square of their own.
        scroll->viewport()->setAutoFillBackground(false);
        // setWidget() turns this on, so it has to be turned off after that call.
        body->setAutoFillBackground(false);
        body = scroll;
    }
    layout()->addWidget(body);
    if (m_options.heightRange) {
        // Without a frame, the corner grip is how the height is changed.
        auto* grip = new QSizeGrip(this);
        grip->setObjectName(QStringLiteral("zeryaSheetGrip"));
        grip->setFixedSize(16, 16);
        static_cast<QVBoxLayout*>(layout())->addWidget(grip, 0, Qt::AlignRight | Qt::AlignBottom);
    }
}

ZeryaSheet::~ZeryaSheet()
{
    // Covers a sheet destroyed while still shown: hideEvent() of this class is no longer reached
    // from the base destructors, and the backdrop belongs to the owner.
    undimOwner();
}

void ZeryaSheet::pop(const QVariant& value)
{
    if (m_popped)
        return;
    // Raised before done(), which hides the sheet and runs slots: a pop() made from one of them
    // returns at once and the first value stands.
    m_popped = true;
    m_value = value;
    // What counts is whether there is a value, not what it says: pop(false) is Accepted, pop() is
    // Rejected.
    done(value.isValid() ? QDialog::Accepted : QDialog::Rejected);
    emit popped(m_value);
    // Deferred because the caller is often a button inside the sheet, still in the middle of its
    // clicked() signal.
    deleteLater();
}

// isDismissible is tested here and in closeEvent(), not in pop(), so the content can still close a
// sheet that refuses Escape.
void ZeryaSheet::reject()
{
    // Escape, or a close asked by the window system.
    if (m_options.isDismissible)
        pop();
}

void ZeryaSheet::closeEvent(QCloseEvent* event)
{
    if (m_popped || m_options.isDismissible) {
        event->accept();
        pop();
        return;
    }
    event->ignore();
}

ZeryaSheet* ZeryaSheet::of(const QWidget* widget)
{
    // Starts with the widget itself and goes on through window borders, so a dialog parented
    // inside a sheet finds that sheet too.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* sheet = qobject_cast<ZeryaSheet*>(const_cast<QWidget*>(w)))
            return sheet;
    }
    return nullptr;
}

void ZeryaSheet::dropFocusAndPop(QWidget* inside)
{
    if (!inside)
        return;
    ZeryaSheet* sheet = of(inside);
    QWidget* scope = sheet ? static_cast<QWidget*>(sheet) : inside->window();
    if (QWidget* focused = QApplication::focusWidget(); focused && (focused == scope || scope->isAncestorOf(focused)))
        focused->clearFocus();
    // A window remembers its focus widget even while it is inactive, when the application's focus
    // is elsewhere. Outside a sheet the scope is the whole window, which loses its focus but stays
    // open.
    if (QWidget* focused = scope->focusWidget())
        focused->clearFocus();
    if (sheet)
        sheet->pop();
}

void ZeryaSheet::showEvent(QShowEvent* event)
{
    dimOwner();
    QDialog::showEvent(event);
    // Comes after the base handler, which centres a dialog that hasn't been moved yet and would
    // override this position.
    placeOverParent();
}

void ZeryaSheet::hideEvent(QHideEvent* event)
{
    undimOwner();
    QDialog::hideEvent(event);
}

void ZeryaSheet::dimOwner()
{
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    // Runs at each show, yet Qt keeps one entry for the same filter. It stays installed after a
    // hide, which is why eventFilter() tests isVisible().
    if (owner)
        owner->installEventFilter(this);
    if (owner && !m_backdrop)
        m_backdrop = new Backdrop(owner, this);
}

void ZeryaSheet::undimOwner()
{
    delete m_backdrop.data();
}

void ZeryaSheet::paintEvent(QPaintEvent*)
{
    const theme::ThemeData& look = theme::ZeryaTheme::current();
    const QColor fill = m_options.backgroundColor && m_options.backgroundColor->isValid() ? *m_options.backgroundColor
                                                                                         : look.surface;
    const qreal radius = m_options.cornerRadius.value_or(kCornerRadius);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(look.divider, 1));
    p.setBrush(fill);
    // The 1 px pen is centred on its path, so half a pixel of inset keeps the outline whole: a 640
    // px card is drawn from 0.5 to 639.5.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

void ZeryaSheet::placeOverParent()
{
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner)
        return;
    // An owner 1200 px wide gives 640, one of 500 gives 500, and one of 300 gives 300, since the
    // outer limit overrides the floor of 320.
    const int width = std::min(owner->width(), std::max(std::min(kMaxSheetWidth, owner->width()), 320));
    if (m_options.heightRange) {
        // Over an 800 px window, shares of 0.5 and 0.75 allow 400 to 600 px. The maximum is never
        // set below the minimum, even if the pair is reversed.
        const auto [low, high] = *m_options.heightRange;
        setMinimumHeight(std::max(1, static_cast<int>(owner->height() * low)));
        setMaximumHeight(std::max(minimumHeight(), static_cast<int>(owner->height() * high)));
    }
    // Like a bottom sheet: at most 9/16 of the window, or all of it when the
    // sheet scrolls its content; centred over the window.
    const double share = m_options.isScrollControlled ? 1.0 : 9.0 / 16.0;
    const int maxHeight = std::max(120, static_cast<int>(owner->height() * share));
    // Zero means that no height was chosen, and the content decides. Over an 800 px window,
    // content wanting 700 gets 450, or the full 700 when it scrolls; the height range then has the
    // last word over both.
    int height = m_initialHeight > 0 ? std::clamp(m_initialHeight, minimumHeight(), maximumHeight()) : 0;
    if (height == 0) {
        const int wanted = hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
        height = std::clamp(std::min(maxHeight, std::max(wanted, minimumSizeHint().height())), minimumHeight(),
                            maximumHeight());
    }
    // Also caps a chosen height: 900 asked over an 800 px window becomes 800.
    height = std::min(height, std::max(120, owner->height()));
    resize(width, height);
    // The card is a window of its own, so its place is given in screen coordinates. A 640 by 450
    // card over a 1200 by 800 window starts 280 px in and 175 px down.
    move(owner->mapToGlobal(QPoint((owner->width() - width) / 2, (owner->height() - height) / 2)));
}

bool ZeryaSheet::eventFilter(QObject* watched, QEvent* event)
{
    // Sized to its content until the user or the window chose a height.
    if (watched == m_scrolled && event->type() == QEvent::LayoutRequest && isVisible() && m_initialHeight == 0
        && !m_options.heightRange) {
        // Waits for the layouts to take in the new content size before measuring. The height is
        // tested again because the owner may have been resized in between.
        QTimer::singleShot(0, this, [this] {
            if (m_initialHeight == 0)
                placeOverParent();
        });
    }
    // The sheet is a window of its own: it follows the one it stands over.
    if (isVisible() && parentWidget() && watched == parentWidget()->window()
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        // Keeps the present height, including one set with the grip, instead of measuring the
        // content again. Being non-zero, it also ends the growth with the content.
        m_initialHeight = height();
        placeOverParent();
    }
    return QDialog::eventFilter(watched, event);
}

QCoro::Task<QVariant> showZeryaSheet(QWidget* context, SheetBuilder builder, SheetOptions options)
{
    auto* sheet = new ZeryaSheet(context ? context->window() : nullptr, std::move(options));
    if (builder)
        sheet->setContent(builder(*sheet));
    // Both are shared with the handlers below because the sheet, deleted later by the event loop,
    // and this coroutine can end in either order.
    auto done = std::make_shared<Completion>();
    auto value = std::make_shared<QVariant>();
    QObject::connect(sheet, &ZeryaSheet::popped, [done, value](const QVariant& v) {
        *value = v;
        done->finish();
    });
    // Completes the wait when the sheet goes without a pop, for example with its owner window; the
    // value then stays invalid.
    QObject::connect(sheet, &QObject::destroyed, [done] { done->finish(); });
    sheet->show(); // not open(): that would make it window-modal
    co_await Completion::wait(done);
    co_return *value;
}

QCoro::Task<bool> confirmInSheet(QWidget* context, ConfirmSheet question)
{
    SheetBuilder builder = [question](ZeryaSheet& sheet) -> QWidget* {
        sheet.setObjectName(question.objectName);
        sheet.setWindowTitle(question.title);
        auto* w = new QWidget;
        auto* lay = new QVBoxLayout(w);
        lay->setContentsMargins(theme::space::l, theme::space::m, theme::space::l, theme::space::m);
        auto* title = new QLabel(question.title, w);
        title->setObjectName(QStringLiteral("sheetTitle"));
        QFont f = title->font();
        f.setBold(true);
        f.setPixelSize(theme::text::subtitle);
        title->setFont(f);
        title->setContentsMargins(0, 0, theme::space::xl, theme::space::s);
        lay->addWidget(title);
        auto* text = new QLabel(question.text, w);
        text->setObjectName(QStringLiteral("confirmText"));
        text->setWordWrap(true);
        lay->addWidget(text);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* no = new QPushButton(question.cancelLabel, w);
        no->setObjectName(QStringLiteral("confirmNo"));
        // false is a value like any other here, unlike the empty pop() of the cross and Escape.
        QObject::connect(no, &QPushButton::clicked, &sheet, [&sheet] { sheet.pop(false); });
        buttons->addWidget(no);
        auto* yes = new QPushButton(question.confirmLabel, w);
        yes->setObjectName(QStringLiteral("confirmYes"));
        if (question.confirmColor)
            yes->setStyleSheet(QStringLiteral("color:%1;").arg(question.confirmColor->name()));
        QObject::connect(yes, &QPushButton::clicked, &sheet, [&sheet] { sheet.pop(true); });
        buttons->addWidget(yes);
        lay->addLayout(buttons);
        return w;
    };
    const QVariant answer = co_await showZeryaSheet(context, builder);
    // Closing without a button leaves an invalid value, whose type isn't Bool, so the cross and
    // Escape count as no.
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}

void paintGrabBar(QWidget& widget, qreal barWidth, qreal top, qreal alpha)
{
    QPainter p(&widget);
    p.setRenderHint(QPainter::Antialiasing);
    // A copy, so that the alpha set next doesn't touch the theme's own colour.
    QColor c = theme::ZeryaTheme::current().hint;
    c.setAlphaF(alpha);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // A radius of 2 is half the height of 4, which rounds the ends fully. A 32 px bar in a 640 px
    // widget starts at 304.
    p.drawRoundedRect(QRectF((widget.width() - barWidth) / 2.0, top, barWidth, 4), 2, 2);
}

} // namespace zerya::ui
