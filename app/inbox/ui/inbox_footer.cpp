/*
 * Builds the foot of the list once and then only switches its parts on and off: the constructor
 * makes all four children, and setState shows exactly one of ring, cap note and button, with the
 * count beside the button when more rows are known to exist. The constructor hides none of them,
 * so setState should run before the footer is shown.
 */
#include "inbox/ui/inbox_footer.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerya::ui {

InboxFooter::InboxFooter(std::function<void()> loadMore, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("inboxFooter"));
    auto* f = new QVBoxLayout(this);
    f->setContentsMargins(theme::space::s, theme::space::xs, theme::space::s, theme::space::xs);
    m_loading = new ProgressRing(18, 2, this);
    m_loading->setObjectName(QStringLiteral("footerLoading"));
    m_capped = new QLabel(QStringLiteral("Les 400 discussions les plus récentes sont affichées.\n"
                                         "Utilisez la recherche pour retrouver une fiche plus ancienne."),
                          this);
    m_capped->setObjectName(QStringLiteral("footerCapped"));
    m_capped->setAlignment(Qt::AlignCenter);
    m_loadMore = new QPushButton(icons::icon(u"expand_more", theme::brandRed(), 18),
                                 QStringLiteral("Charger la suite"), this);
    m_loadMore->setObjectName(QStringLiteral("loadMoreButton"));
    m_loadMore->setFlat(true);
    // The lambda owns the callback; when it is empty, a click does nothing.
    connect(m_loadMore, &QPushButton::clicked, this, [loadMore = std::move(loadMore)] {
        if (loadMore)
            loadMore();
    });
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("footerCount"));
    m_count->setAlignment(Qt::AlignCenter);
    f->addWidget(m_loading, 0, Qt::AlignHCenter);
    f->addWidget(m_capped);
    f->addWidget(m_loadMore, 0, Qt::AlignHCenter);
    f->addWidget(m_count);
}

void InboxFooter::setState(int loaded, bool loading, bool capped, std::optional<qint64> total)
{
    // Loading wins over the cap, and the button is hidden during a load, so it can't ask for a
    // second page meanwhile.
    m_loading->setVisible(loading);
    m_capped->setVisible(!loading && capped);
    m_loadMore->setVisible(!loading && !capped);
    // With 50 rows loaded and a total of 120 the label reads "50 sur 120"; an unknown total, or
    // one of 50, hides it.
    const bool showCount = !loading && !capped && total && *total > loaded;
    m_count->setVisible(showCount);
    if (showCount)
        m_count->setText(QString::number(loaded) + QStringLiteral(" sur ") + QString::number(*total));
}

} // namespace zerya::ui
