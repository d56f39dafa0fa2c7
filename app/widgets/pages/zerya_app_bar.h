#pragma once

// The top bar of nearly every screen: back button, logo, title with the
// workspace's name under it, actions and an optional tab strip.

#include <QMetaObject>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;
class QToolButton;

namespace zerya::state {
class TenantController;
}

namespace zerya::ui {

class ZeryaLogo;

class ZeryaAppBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 56;

    explicit ZeryaAppBar(const QString& title, const QList<QWidget*>& actions = {}, QWidget* bottom = nullptr,
                         bool showBack = false, QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    bool showBack() const { return m_showBack; }
    void setShowBack(bool show);
    // Added at the end of the bar, in order.
    void addActionWidget(QWidget* action);
    QWidget* bottom() const { return m_bottom; }
    void setBottom(QWidget* bottom);

    // The workspace's name under the title. followHeaderName reads it now
    // and again after every changed() of the notifier (the workspace
    // controller); without it the bar shows "Zerya Business".
    void followHeaderName(QObject* notifier, std::function<QString()> read);
    // The same over the workspace controller (its headerName()).
    void followWorkspace(state::TenantController* tenant);
    QString headerName() const;

    // The logo shows with the back button, or on a narrow window.
    bool logoShown() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The back button: the page's navigator pops it if it can.
    void backRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void refreshHeaderName();

private:
    int barHeight() const;
    void updateLayout();
    void watchWindow();

    bool m_showBack;
    QToolButton* m_back;
    ZeryaLogo* m_logo;
    QWidget* m_logoGap;
    QLabel* m_title;
    QLabel* m_header;
    QBoxLayout* m_actions;
    QBoxLayout* m_column;
    QBoxLayout* m_texts;
    QWidget* m_bottom = nullptr;
    QWidget* m_watchedWindow = nullptr;
    std::function<QString()> m_readHeader;
    QMetaObject::Connection m_headerConnection;
};

} // namespace zerya::ui
