#pragma once

// The frame the contacts lists share: a search field, a status line with its
// ring, then a stack of pages (waiting, failure with "Réessayer", empty) to
// which the screen adds its lists.

#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace zerya::ui {

class ProgressRing;
class ZeryaSearchField;

struct ListPage {
    ZeryaSearchField* search = nullptr;
    QLabel* status = nullptr;
    ProgressRing* statusRing = nullptr;
    QStackedWidget* stack = nullptr;
    QWidget* loadingPage = nullptr;
    QWidget* errorPage = nullptr;
    QLabel* errorLabel = nullptr;
    QPushButton* retry = nullptr;
    QLabel* emptyLabel = nullptr;

    // Object names start with `prefix` ("contacts" gives "contactsSearch",
    // "contactsStatus", "contactsErrorText", "contactsRetry", "contactsEmpty").
    static ListPage build(QWidget* owner, QVBoxLayout* root, const QString& prefix, const QString& hint,
                          const QString& errorTitle, std::function<void(const QString&)> onSearch,
                          std::function<void()> onRetry);
};

// A line of secondary text.
QLabel* greyLine(const QString& text, QWidget* parent);

} // namespace zerya::ui
