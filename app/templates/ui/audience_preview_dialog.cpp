#include "templates/ui/audience_preview_dialog.h"

#include "base/errors.h"
#include "common/theme/zerya_theme.h"
#include "widgets/sheet_header.h"
#include "widgets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

QLabel* previewGrey(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setStyleSheet(
        QStringLiteral("font-size: 12px; color: %1;").arg(theme::css(theme::ZeryaTheme::current().hint)));
    return l;
}

// The repository lives in the call's own frame, whatever becomes of the dialog.
QCoro::Task<data::AudiencePage> audiencePage(bool all, QString channel, QString city, std::optional<int> minDaysOld,
                                             std::optional<int> maxDaysOld, int page, QStringList stages)
{
    const data::TemplateRepository repository;
    co_return co_await repository.previewAudience(all, channel, city, minDaysOld, maxDaysOld, page, stages);
}

} // namespace

AudiencePreviewDialog::AudiencePreviewDialog(PageLoader load, QWidget* parent)
    : QWidget(parent), m_load(std::move(load))
{
    setObjectName(QStringLiteral("audiencePreview"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new SheetHeader(QStringLiteral("Aperçu des destinataires"), {}, {}, SheetHeader::standardInsets(), this));
    m_status = previewGrey({}, this);
    m_status->setObjectName(QStringLiteral("audienceStatus"));
    layout->addWidget(m_status);
    auto* rows = new QWidget(this);
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rows);
    m_notes = previewGrey({}, this);
    m_notes->setObjectName(QStringLiteral("audienceNotes"));
    layout->addWidget(m_notes);
    auto* pager = new QHBoxLayout();
    m_prev = new QPushButton(QStringLiteral("Précédent"), this);
    m_pageLabel = new QLabel(this);
    m_next = new QPushButton(QStringLiteral("Suivant"), this);
    connect(m_prev, &QPushButton::clicked, this, [this] { QCoro::connect(loadPage(m_page - 1), this, [] {}); });
    connect(m_next, &QPushButton::clicked, this, [this] { QCoro::connect(loadPage(m_page + 1), this, [] {}); });
    pager->addWidget(m_prev);
    pager->addStretch(1);
    pager->addWidget(m_pageLabel);
    pager->addStretch(1);
    pager->addWidget(m_next);
    layout->addLayout(pager);
    layout->addStretch(1);
    m_prev->setEnabled(false);
    m_next->setEnabled(false);
    QCoro::connect(loadPage(0), this, [] {});
}

QString AudiencePreviewDialog::ageText(std::optional<int> days)
{
    if (!days)
        return QStringLiteral("date d'arrivée inconnue");
    if (*days <= 0)
        return QStringLiteral("arrivé aujourd'hui");
    return QStringLiteral("arrivé il y a ") + QString::number(*days) + QStringLiteral(" j");
}

QCoro::Task<void> AudiencePreviewDialog::loadPage(int page)
{
    if (page < 0 || !m_load)
        co_return;
    QPointer<AudiencePreviewDialog> self(this);
    m_prev->setEnabled(false);
    m_next->setEnabled(false);
    data::AudiencePage result;
    std::exception_ptr failure;
    try {
        result = co_await m_load(page);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        m_status->setText(failureText(failure));
        m_prev->setEnabled(m_page > 0);
        m_next->setEnabled(m_page + 1 < m_pages);
        co_return;
    }
    showPage(result);
}

void AudiencePreviewDialog::showPage(const data::AudiencePage& page)
{
    m_page = page.page;
    m_pages = std::max(1, page.pages);
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget* holder = m_rows->parentWidget();
    for (const data::AudienceRow& row : page.rows) {
        auto* line = new QWidget(holder);
        line->setObjectName(QStringLiteral("audienceRow"));
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 2, 0, 2);
        auto* texts = new QVBoxLayout();
        texts->addWidget(new QLabel(row.label(), line));
        texts->addWidget(previewGrey(row.phone, line));
        h->addLayout(texts, 1);
        h->addWidget(previewGrey(ageText(row.days), line));
        m_rows->addWidget(line);
    }
    m_status->setText(page.rows.isEmpty() ? QStringLiteral("Aucun destinataire ne correspond à ces filtres.")
                                          : QString());
    m_status->setVisible(page.rows.isEmpty());
    QStringList notes;
    if (page.noDate > 0)
        notes << QString::number(page.noDate) + QStringLiteral(" fiche(s) sans date d'arrivée : exclues.");
    if (page.capped)
        notes << QStringLiteral("Aperçu limité aux 4 000 premières fiches lues.");
    m_notes->setText(notes.join(QLatin1Char('\n')));
    m_notes->setVisible(!notes.isEmpty());
    m_pageLabel->setText(QString::number(m_page + 1) + QStringLiteral(" / ") + QString::number(m_pages));
    m_prev->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < m_pages);
}

QCoro::Task<void> AudiencePreviewDialog::show(QWidget* context, bool all, QString channel, QString city,
                                              std::optional<int> maxDaysOld, std::optional<int> minDaysOld,
                                              QStringList stages)
{
    PageLoader load = [all, channel, city, maxDaysOld, minDaysOld, stages](int page) {
        return audiencePage(all, channel, city, minDaysOld, maxDaysOld, page, stages);
    };
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    SheetBuilder builder = [load](ZeryaSheet&) -> QWidget* { return new AudiencePreviewDialog(load); };
    co_await showZeryaSheet(context, builder, options);
}

} // namespace zerya::ui
