#pragma once

// "Aperçu des destinataires": the recipients a set of filters reaches, ten
// a page, as the server counts them. Opened by name ("AudiencePreviewDialog")
// by every screen that builds an audience; it changes nothing.

#include "templates/data/template_repository.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace zerya::ui {

// The filters of one preview, fixed when it opens.
struct AudienceFilters {
    bool all = false;
    QString channel = QStringLiteral("whatsapp");
    QString city;
    std::optional<int> maxDaysOld;
    std::optional<int> minDaysOld;
    QStringList stages;

    // From the sheet's parameters: "all", "channel", "city", "maxDaysOld",
    // "minDaysOld" (absent: none), "stages" (absent: none).
    static AudienceFilters fromParams(const QVariantMap& params);
    QVariantMap toParams() const;
    bool operator==(const AudienceFilters&) const = default;
};

class AudiencePreviewDialog : public QWidget {
    Q_OBJECT
public:
    using PageLoader = std::function<QCoro::Task<data::AudiencePage>(int page)>;

    // Loads page 0 at once.
    explicit AudiencePreviewDialog(PageLoader load, std::function<void()> close = {}, QWidget* parent = nullptr);

    // The pages of these filters through a template repository of its own.
    static PageLoader serverPages(AudienceFilters filters);
    // Opens the dialog over `context`; completes when it closes. (Hides QWidget::show.)
    static QCoro::Task<void> show(QWidget* context, AudienceFilters filters);
    static QCoro::Task<void> show(QWidget* context, PageLoader load);

    // "arrivé aujourd'hui", "arrivé il y a N j" or "date d'arrivée inconnue".
    static QString ageText(std::optional<int> days);
    // "+phone · e-mail · age", the parts that are there.
    static QString detailLine(const data::AudienceRow& row);

    QCoro::Task<void> loadPage(int page);

    bool loading() const { return m_loading; }
    int page() const { return m_page; }
    int pages() const { return m_pages; }
    int total() const { return m_total; }
    const QString& errorText() const { return m_error; }
    QString titleText() const;

private:
    void updateView();
    void fillRows();

    PageLoader m_load;
    std::function<void()> m_close;
    QList<data::AudienceRow> m_rows;
    int m_page = 0;
    int m_pages = 1;
    int m_total = 0;
    int m_noDate = 0;
    bool m_capped = false;
    bool m_loading = true;
    QString m_error;

    QLabel* m_title = nullptr;
    QLabel* m_noDateNote = nullptr;
    QLabel* m_cappedNote = nullptr;
    QStackedLayout* m_body = nullptr;
    QWidget* m_spinner = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QPushButton* m_prev = nullptr;
    QLabel* m_pageLabel = nullptr;
    QPushButton* m_next = nullptr;
};

} // namespace zerya::ui
