/*
 * Shows the recipients that a set of filters reaches, one page at a time, fetched through a loader
 * function given to the constructor. The static show() calls put the dialog in a sheet, and the
 * one taking filters first turns them into a loader that asks the template repository. Results
 * enter through loadPage(): it marks the dialog as loading, waits, stores the rows and counts,
 * rebuilds the row widgets with fillRows() and redraws with updateView(). Since updateView() draws
 * purely from the members, these must be set before it runs.
 */
#include "campaigns/ui/audience_preview_dialog.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "base/values.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// The content box is fixed at this size, so the dialog doesn't jump between spinner, message and
// list. The width also sets where fillRows() cuts long names.
constexpr int kAudiencePreviewWidth = 440;
constexpr int kAudiencePreviewHeight = 420;

QLabel* audiencePreviewNote(const QString& name, theme::TextRole role, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(l, role);
    return l;
}

// An absent, null or non-number value gives nullopt, so "no limit" stays distinct from a limit of
// 0 days.
std::optional<int> audiencePreviewInt(const QVariantMap& params, const QString& key)
{
    const QVariant v = params.value(key);
    if (!v.isValid() || v.isNull() || !values::isNumberType(v.typeId()))
        return std::nullopt;
    return int(values::asInteger(v));
}

} // namespace

AudienceFilters AudienceFilters::fromParams(const QVariantMap& params)
{
    AudienceFilters f;
    f.all = values::flag(params, QStringLiteral("all"));
    // The fallback repeats the struct's own default for the channel; change both together.
    f.channel = values::text(params, QStringLiteral("channel"), QStringLiteral("whatsapp"));
    f.city = values::text(params, QStringLiteral("city"));
    f.maxDaysOld = audiencePreviewInt(params, QStringLiteral("maxDaysOld"));
    f.minDaysOld = audiencePreviewInt(params, QStringLiteral("minDaysOld"));
    f.stages = values::stringList(params, QStringLiteral("stages"));
    return f;
}

// "all" and "channel" are written in every case, the rest when set: default filters give two
// entries. The day limits are tested for presence, not value, so a limit of 0 is written too.
QVariantMap AudienceFilters::toParams() const
{
    QVariantMap p{{QStringLiteral("all"), all}, {QStringLiteral("channel"), channel}};
    if (!city.isEmpty())
        p.insert(QStringLiteral("city"), city);
    if (maxDaysOld)
        p.insert(QStringLiteral("maxDaysOld"), *maxDaysOld);
    if (minDaysOld)
        p.insert(QStringLiteral("minDaysOld"), *minDaysOld);
    if (!stages.isEmpty())
        p.insert(QStringLiteral("stages"), stages);
    return p;
}

AudiencePreviewDialog::AudiencePreviewDialog(PageLoader load, std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_load(std::move(load)), m_close(std::move(close))
{
    setObjectName(QStringLiteral("audiencePreview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme::space::xl, theme::space::l, theme::space::xl, theme::space::m);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("audienceTitle"));
    QFont tf = m_title->font();
    tf.setPixelSize(theme::text::headline);
    tf.setBold(true);
    m_title->setFont(tf);
    layout->addWidget(m_title);

    auto* box = new QWidget(this);
    box->setFixedSize(kAudiencePreviewWidth, kAudiencePreviewHeight);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    m_noDateNote = audiencePreviewNote(QStringLiteral("audienceNoDate"), theme::TextRole::hint, box);
    m_cappedNote = audiencePreviewNote(QStringLiteral("audienceCapped"), theme::TextRole::warning, box);
    m_cappedNote->setText(QStringLiteral("Aperçu limité aux 4 000 premières fiches lues."));
    boxLayout->addWidget(m_noDateNote);
    boxLayout->addWidget(m_cappedNote);

    auto* bodyHolder = new QWidget(box);
    // updateView() picks the pages of this stack by number: 0 is the spinner, 1 the message, 2 the
    // list. The addWidget() calls below must keep that order.
    m_body = new QStackedLayout(bodyHolder);
    auto* spinnerPage = new QWidget(bodyHolder);
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    m_spinner = new ProgressRing(28, 3, spinnerPage);
    m_spinner->setObjectName(QStringLiteral("audienceSpinner"));
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_body->addWidget(spinnerPage);
    m_message = new QLabel(bodyHolder);
    m_message->setObjectName(QStringLiteral("audienceMessage"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_message);
    auto* scroll = new QScrollArea(bodyHolder);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_list = new QWidget(scroll);
    m_list->setObjectName(QStringLiteral("audienceList"));
    m_rowsLayout = new QVBoxLayout(m_list);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    scroll->setWidget(m_list);
    m_body->addWidget(scroll);
    boxLayout->addWidget(bodyHolder, 1);
    layout->addWidget(box);

    auto* pager = new QHBoxLayout();
    m_prev = new QPushButton(QStringLiteral("Précédent"), this);
    m_prev->setObjectName(QStringLiteral("audiencePrev"));
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("audiencePage"));
    m_next = new QPushButton(QStringLiteral("Suivant"), this);
    m_next->setObjectName(QStringLiteral("audienceNext"));
    for (QPushButton* b : {m_prev, m_next})
        theme::ZeryaTheme::makeTextButton(b);
    // m_page is read at the click, so the step is taken from the page then shown. updateView()
    // disables both buttons during a load, which keeps two loads from overlapping through clicks.
    connect(m_prev, &QPushButton::clicked, this, [this] { QCoro::connect(loadPage(m_page - 1), this, [] {}); });
    connect(m_next, &QPushButton::clicked, this, [this] { QCoro::connect(loadPage(m_page + 1), this, [] {}); });
    pager->addWidget(m_prev);
    pager->addStretch(1);
    pager->addWidget(m_pageLabel);
    pager->addStretch(1);
    pager->addWidget(m_next);
    layout->addLayout(pager);

    auto* closeRow = new QHBoxLayout();
    closeRow->addStretch(1);
    auto* closeButton = new QPushButton(QStringLiteral("Fermer"), this);
    closeButton->setObjectName(QStringLiteral("audienceClose"));
    theme::ZeryaTheme::makeTextButton(closeButton);
    // Inside a sheet, m_close pops the sheet; a dialog built without a callback closes itself as a
    // plain widget.
    connect(closeButton, &QPushButton::clicked, this, [this] {
        if (m_close)
            m_close();
        else
            QWidget::close();
    });
    closeRow->addWidget(closeButton);
    layout->addLayout(closeRow);

    // m_loading starts as true, so this first drawing already shows the spinner and the neutral
    // title before the load begins.
    updateView();
    QCoro::connect(loadPage(0), this, [] {});
}

QString AudiencePreviewDialog::ageText(std::optional<int> days)
{
    if (!days)
        return QStringLiteral("date d'arrivée inconnue");
    if (*days == 0)
        return QStringLiteral("arrivé aujourd'hui");
    return QStringLiteral("arrivé il y a ") + QString::number(*days) + QStringLiteral(" j");
}

// The age is added whatever the row holds, so the line is never empty. Phone 33100, no e-mail and
// 3 days give "+33100 · arrivé il y a 3 j".
QString AudiencePreviewDialog::detailLine(const data::AudienceRow& row)
{
    QStringList parts;
    if (!row.phone.isEmpty())
        parts << QStringLiteral("+") + row.phone;
    if (!row.email.isEmpty())
        parts << row.email;
    parts << ageText(row.days);
    return parts.join(QStringLiteral(" · "));
}

QString AudiencePreviewDialog::titleText() const
{
    // Until a first total is known, the title carries no number, which avoids a false "0
    // destinataire(s)". When turning pages, the earlier total stays in the title during the load.
    if (m_loading && m_total == 0)
        return QStringLiteral("Aperçu des destinataires");
    return QString::number(m_total) + QStringLiteral(" destinataire(s)");
}

// Loads one zero-based page and shows it. A negative page or an empty loader returns before any
// state changes.
QCoro::Task<void> AudiencePreviewDialog::loadPage(int page)
{
    if (page < 0 || !m_load)
        co_return;
    // The dialog can be destroyed while the load is awaited, so its survival is checked through
    // this pointer before any member is touched again.
    QPointer<AudiencePreviewDialog> self(this);
    m_loading = true;
    m_error.clear();
    updateView();
    data::AudiencePage result;
    // The exception is kept instead of being handled in the catch block, so that success and
    // failure both pass the same check that the dialog still exists.
    std::exception_ptr failure;
    try {
        // A copy: the loader must outlive a dialog closed meanwhile.
        const PageLoader load = m_load;
        result = co_await load(page);
    } catch (...) {
        failure = std::current_exception();
    }
    endIfGone(self);
    m_loading = false;
    if (failure) {
        // The last good page and page count stay, for another try.
        m_error = failureText(failure);
        updateView();
        co_return;
    }
    m_rows = result.rows;
    // The page number comes from the answer, not from the request, so the label and buttons follow
    // what the server returned. The page count is held at 1 or more: an empty audience with 0
    // pages reads "Page 1 sur 1".
    m_page = result.page;
    m_pages = std::max(1, result.pages);
    m_total = result.total;
    m_noDate = result.noDate;
    m_capped = result.capped;
    fillRows();
    updateView();
}

void AudiencePreviewDialog::fillRows()
{
    // takeAt() hands the item over, so the widget and the item are each deleted here. The closing
    // stretch has no widget; deleting its null pointer does nothing.
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const data::AudienceRow& row = m_rows[i];
        // The divider goes before every row but the first: 3 rows get 2 dividers, and none hangs
        // below the last.
        if (i > 0)
            m_rowsLayout->addWidget(theme::ZeryaTheme::divider(m_list));
        auto* line = new QWidget(m_list);
        line->setObjectName(QStringLiteral("audienceRow"));
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, theme::space::s, 0, theme::space::s);
        auto* icon = new QLabel(line);
        theme::ZeryaTheme::follow(
            icon, [icon] { icons::setGlyph(icon, u"business", theme::ZeryaTheme::current().hint, 20); });
        h->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(theme::space::xxs);
        auto* label = new QLabel(line);
        label->setObjectName(QStringLiteral("audienceRowLabel"));
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        // The text is measured with the bold font it is drawn in and cut at 440 - 60 = 380 pixels,
        // which leaves room for the icon. The tooltip keeps the full label.
        label->setText(QFontMetrics(bold).elidedText(row.label(), Qt::ElideRight, kAudiencePreviewWidth - 60));
        label->setToolTip(row.label());
        texts->addWidget(label);
        auto* detail = audiencePreviewNote(QStringLiteral("audienceRowDetail"), theme::TextRole::hint, line);
        detail->setText(detailLine(row));
        // Caps the detail at two lines plus 2 pixels: with a line spacing of 16 that is 34.
        detail->setMaximumHeight(detail->fontMetrics().lineSpacing() * 2 + 2);
        texts->addWidget(detail);
        h->addLayout(texts, 1);
        m_rowsLayout->addWidget(line);
    }
    // Takes up the spare height, so a short page keeps its rows at the top.
    m_rowsLayout->addStretch(1);
}

// Loading wins over an error, an error over the empty message, and that over the list. After a
// failed load the kept rows are therefore hidden behind the error, while page and total still
// describe them.
void AudiencePreviewDialog::updateView()
{
    m_title->setText(titleText());
    m_noDateNote->setText(QString::number(m_noDate) + QStringLiteral(" fiche(s) sans date d'arrivée : exclues."));
    m_noDateNote->setVisible(m_noDate > 0);
    m_cappedNote->setVisible(m_capped);
    if (m_loading) {
        m_body->setCurrentIndex(0);
    } else if (!m_error.isEmpty()) {
        m_message->setText(m_error);
        m_message->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::brandRed())));
        m_body->setCurrentIndex(1);
    } else if (m_rows.isEmpty()) {
        m_message->setText(QStringLiteral("Aucun destinataire ne correspond à ces filtres."));
        // The error case shares this label, so its red must be cleared here.
        m_message->setStyleSheet({});
        m_body->setCurrentIndex(1);
    } else {
        m_body->setCurrentIndex(2);
    }
    m_pageLabel->setText(QStringLiteral("Page ") + QString::number(m_page + 1) + QStringLiteral(" sur ")
                         + QString::number(m_pages));
    m_prev->setEnabled(!m_loading && m_page >= 1);
    // m_page counts from 0: with 3 pages, "Suivant" works on pages 0 and 1 and stops on 2.
    m_next->setEnabled(!m_loading && m_page < m_pages - 1);
}

AudiencePreviewDialog::PageLoader AudiencePreviewDialog::serverPages(AudienceFilters filters)
{
    return [filters](int page) -> QCoro::Task<data::AudiencePage> {
        // The repository lives in the call's own frame, whatever becomes of the dialog.
        const AudienceFilters f = filters;
        const data::TemplateRepository repository;
        // The minimum age goes before the maximum here, the reverse of their order in
        // AudienceFilters. Both have the same type, so a swap would still compile.
        co_return co_await repository.previewAudience(f.all, f.channel, f.city, f.minDaysOld, f.maxDaysOld, page,
                                                      f.stages);
    };
}

QCoro::Task<void> AudiencePreviewDialog::show(QWidget* context, AudienceFilters filters)
{
    const PageLoader load = serverPages(std::move(filters));
    co_await show(context, load);
}

QCoro::Task<void> AudiencePreviewDialog::show(QWidget* context, PageLoader load)
{
    SheetOptions options;
    // The dialog brings its own "Fermer" button, so the sheet is asked for none.
    options.closeButton = false;
    options.useSafeArea = true;
    SheetBuilder builder = [load](ZeryaSheet& sheet) -> QWidget* {
        // The close callback is stored in the dialog and may be called later, so it holds the
        // sheet through a pointer that turns null when the sheet is destroyed.
        QPointer<ZeryaSheet> guard(&sheet);
        return new AudiencePreviewDialog(load, [guard] {
            if (guard)
                guard->pop();
        });
    };
    co_await showZeryaSheet(context, builder, options);
}

} // namespace zerya::ui
