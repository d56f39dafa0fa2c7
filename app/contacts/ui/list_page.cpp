/*
 * Builds the shared frame from top to bottom into the caller's layout and returns plain pointers
 * to the widgets. Qt parents own these widgets, so a ListPage can be copied or dropped freely, but
 * its pointers hold only while the owner lives. The stack receives the waiting, failure and empty
 * pages in that order (indexes 0, 1 and 2), so lists a screen adds afterwards start at 3. The
 * status, error and empty labels start without text, and the screen fills them.
 */
#include "contacts/ui/list_page.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/zerya_search_field.h"
#include "widgets/pages/page_body.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zerya::ui {

QLabel* greyLine(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::muted);
    return label;
}

ListPage ListPage::build(QWidget* owner, QVBoxLayout* root, const QString& prefix, const QString& hint,
                         const QString& errorTitle, std::function<void(const QString&)> onSearch,
                         std::function<void()> onRetry)
{
    ListPage p;
    p.search = new ZeryaSearchField(std::move(onSearch), hint, ZeryaSearchField::standardInsets(), {}, owner);
    p.search->setObjectName(prefix + QStringLiteral("Search"));
    root->addWidget(p.search);

    // The label takes all the spare width, which keeps the ring at the end of the row whatever the
    // text's length.
    auto* statusRow = new QHBoxLayout();
    statusRow->setContentsMargins(theme::space::l, 0, theme::space::l, theme::space::xs);
    p.status = greyLine(QString(), owner);
    p.status->setObjectName(prefix + QStringLiteral("Status"));
    statusRow->addWidget(p.status, 1);
    p.statusRing = new ProgressRing(14, 2, owner);
    statusRow->addWidget(p.statusRing);
    root->addLayout(statusRow);

    p.stack = new QStackedWidget(owner);
    root->addWidget(p.stack, 1);

    // The ui:: prefix is needed: inside this member function the bare name would find the field
    // loadingPage, not the function.
    p.loadingPage = ui::loadingPage(p.stack, {});
    p.stack->addWidget(p.loadingPage);

    p.errorPage = new QWidget(p.stack);
    auto* error = new QVBoxLayout(p.errorPage);
    error->addStretch(1);
    auto* cloudOff = new QLabel(p.errorPage);
    // The hint colour is read inside the callback, so each run uses the theme current at that
    // moment.
    theme::ZeryaTheme::follow(cloudOff, [cloudOff] {
        icons::setGlyph(cloudOff, u"cloud_off", theme::ZeryaTheme::current().hint, 48);
    });
    error->addWidget(cloudOff, 0, Qt::AlignHCenter);
    auto* title = new QLabel(errorTitle, p.errorPage);
    title->setStyleSheet(QStringLiteral("font-weight:bold;"));
    error->addWidget(title, 0, Qt::AlignHCenter);
    p.errorLabel = greyLine(QString(), p.errorPage);
    p.errorLabel->setObjectName(prefix + QStringLiteral("ErrorText"));
    p.errorLabel->setAlignment(Qt::AlignCenter);
    p.errorLabel->setWordWrap(true);
    error->addWidget(p.errorLabel);
    p.retry = new QPushButton(icons::icon(u"refresh", theme::onBrandRed(), 18), QStringLiteral("Réessayer"),
                              p.errorPage);
    p.retry->setObjectName(prefix + QStringLiteral("Retry"));
    theme::ZeryaTheme::makeFilled(p.retry);
    // The owner is the connection's context, so the callback is dropped with it. The test matters
    // because calling an empty std::function throws.
    QObject::connect(p.retry, &QPushButton::clicked, owner, [onRetry = std::move(onRetry)] {
        if (onRetry)
            onRetry();
    });
    error->addWidget(p.retry, 0, Qt::AlignHCenter);
    error->addStretch(1);
    p.stack->addWidget(p.errorPage);

    p.emptyLabel = greyLine(QString(), p.stack);
    p.emptyLabel->setObjectName(prefix + QStringLiteral("Empty"));
    p.emptyLabel->setAlignment(Qt::AlignCenter);
    p.stack->addWidget(p.emptyLabel);
    return p;
}

} // namespace zerya::ui
