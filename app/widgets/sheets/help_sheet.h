#pragma once

// The help and about sheet: product name and version, the choice of
// appearance, the selling points on narrow windows, links to the guide, the
// terms, the privacy policy and the support address.

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace zerya::state {
class ThemeController;
}

namespace zerya::ui {

class HelpSheet {
public:
    static constexpr const char* kGuidePath = "/zerya/guide-zerya.html";
    static constexpr const char* kConditionsPath = "/zerya/conditions.html";
    static constexpr const char* kPrivacyPath = "/zerya/confidentialite.html";

    // Opens the sheet over the context's window; completes when it closes.
    // Without a theme controller the appearance choice is disabled.
    static QCoro::Task<void> show(QWidget* context, state::ThemeController* theme);

    // The maker's site (setting makerWebsite) followed by the path; empty
    // when the site is not configured.
    static QString pageUrl(const QString& path);

    // The support address shown and written to (empty: none configured).
    static void setSupportEmail(const QString& address);
    static QString supportEmail();
};

} // namespace zerya::ui
