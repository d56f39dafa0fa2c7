#pragma once

// The one way the application opens a sheet: a modal card over the
// screen's window, which a dimmed backdrop covers while the sheet is open;
// it completes with the value it was closed with. By default a close cross
// sits in its top right corner.

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QScrollArea>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

namespace zerya::ui {

// A scroll area that asks for the whole height of what it shows (a plain one
// stops at about 24 lines), so that a sheet opens as tall as its content and
// the window allow.
class FittingScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override;

protected:
    // Its content's new size reaches the layouts above.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

struct SheetOptions {
    bool closeButton = true;         // lay the close cross over the content
    bool isScrollControlled = false; // may take the full height and scroll
    bool useSafeArea = false;
    std::optional<bool> showDragHandle; // a handle bar at the top; only true shows it
    bool isDismissible = true;          // Escape or the window's close button closes it
    bool enableDrag = true;
    std::optional<QColor> backgroundColor;
    std::optional<int> cornerRadius; // the sheet's outline
    // Shares of the window's height between which the user may resize the
    // sheet (the desktop form of a sheet dragged up and down); none: free.
    std::optional<std::pair<double, double>> heightRange;
};

class ZeryaSheet : public QDialog {
    Q_OBJECT
public:
    // Pushed down under the close cross.
    static constexpr double kCrossClearance = 23.1;
    // The card's corners when the options give none.
    static constexpr int kCornerRadius = 16;

    explicit ZeryaSheet(QWidget* parent, SheetOptions options = {});
    ~ZeryaSheet() override;

    const SheetOptions& options() const { return m_options; }
    // The height to open with (the window may be resized afterwards).
    void setInitialHeight(int height) { m_initialHeight = height; }
    // Takes the content; with closeButton it is wrapped under the cross.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    // Closes the sheet with this value (an invalid QVariant: no value).
    void pop(const QVariant& value = {});
    QVariant value() const { return m_value; }
    // The dimmed layer over the window under the sheet while it is shown.
    QWidget* backdrop() const { return m_backdrop; }

    // The sheet a widget stands in, if any.
    static ZeryaSheet* of(const QWidget* widget);
    // What a close cross does: drop the keyboard focus inside the sheet,
    // then pop it without a value.
    static void dropFocusAndPop(QWidget* inside);

    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // Once, when the sheet closes, with its value.
    void popped(const QVariant& value);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void placeOverParent();
    void dimOwner();
    void undimOwner();

    QPointer<QWidget> m_backdrop;

    SheetOptions m_options;
    QWidget* m_content = nullptr;
    QWidget* m_scrolled = nullptr; // what a scroll-controlled sheet scrolls
    QVariant m_value;
    bool m_popped = false;
    int m_initialHeight = 0;
};

// Builds the sheet's content; the content closes the sheet with sheet.pop(value).
using SheetBuilder = std::function<QWidget*(ZeryaSheet& sheet)>;

// Opens the sheet over the context's window and completes with the value it
// was closed with (invalid: none).
QCoro::Task<QVariant> showZeryaSheet(QWidget* context, SheetBuilder builder, SheetOptions options = {});

// A question asked in a sheet: its title, its text, a button that answers
// no and one that answers yes (in confirmColor when given). Completes with
// true only when the yes button closed it.
struct ConfirmSheet {
    QString objectName;
    QString title;
    QString text;
    QString cancelLabel;
    QString confirmLabel;
    std::optional<QColor> confirmColor;
};
QCoro::Task<bool> confirmInSheet(QWidget* context, ConfirmSheet question);

// Makes a dialog modal the way a sheet is: while it shows, a dimmed layer
// takes the clicks and keys of the window beneath, which stays free to be
// closed (Qt drops a close asked of a window that a modal dialog blocks).
// Show it with show(), not open() or exec().
void holdOverWindow(QDialog* dialog);

// Paints a sheet's drag bar on `widget`: a pill 4 px high and `barWidth`
// wide, centred, `top` px down, in the theme's hint colour at `alpha`.
void paintGrabBar(QWidget& widget, qreal barWidth, qreal top, qreal alpha);

} // namespace zerya::ui
