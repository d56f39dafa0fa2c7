#pragma once

// "Aperçu des destinataires": the recipients a set of filters reaches, ten
// a page, as the server counts them.

#include "templates/data/template_repository.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zerya::ui {

class AudiencePreviewDialog : public QWidget {
    Q_OBJECT
public:
    using PageLoader = std::function<QCoro::Task<data::AudiencePage>(int page)>;

    explicit AudiencePreviewDialog(PageLoader load, QWidget* parent = nullptr);

    // Completes when the dialog closes. (Hides QWidget::show.)
    static QCoro::Task<void> show(QWidget* context, bool all, QString channel, QString city,
                                  std::optional<int> maxDaysOld, std::optional<int> minDaysOld, QStringList stages);

    // "arrivé aujourd'hui", "arrivé il y a N j" or "date d'arrivée inconnue".
    static QString ageText(std::optional<int> days);

    QCoro::Task<void> loadPage(int page);

private:
    void showPage(const data::AudiencePage& page);

    PageLoader m_load;
    int m_page = 0;
    int m_pages = 1;
    QVBoxLayout* m_rows = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_notes = nullptr;
    QPushButton* m_prev = nullptr;
    QLabel* m_pageLabel = nullptr;
    QPushButton* m_next = nullptr;
};

} // namespace zerya::ui
