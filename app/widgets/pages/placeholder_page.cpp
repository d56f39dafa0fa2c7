#include "widgets/pages/placeholder_page.h"

#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/pages/zerya_app_bar.h"
#include "widgets/sheets/bouton_en_file.h"

#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

namespace zerya::ui {

namespace {

QWidget* buildPlaceholder(const QString& title, const QString& icon, QWidget* parent, const ScreenArgs& args,
                          QWidget* outbox)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The arrow needs both the flag and a callback, so it is not shown with nothing to run.
    const bool back = args.showBack && args.onBack;
    auto* bar = new ZeryaAppBar(title, {}, nullptr, back, page);
    if (back)
        QObject::connect(bar, &ZeryaAppBar::backRequested, page, args.onBack);
    if (args.context.tenant)
        bar->followWorkspace(args.context.tenant);
    // outbox may be null, which addActionWidget() ignores; otherwise the bar becomes its parent.
    bar->addActionWidget(outbox);
    // The menu stays reachable from every page.
    if (args.context.auth)
        bar->addActionWidget(new AppNavMenu(NavContext::of(args.context)));
    layout->addWidget(bar);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(theme::space::xl, theme::space::xl, theme::space::xl, theme::space::xl);
    body->setSpacing(theme::space::s);
    body->addStretch();
    auto* glyph = new QLabel(page);
    glyph->setObjectName(QStringLiteral("placeholderIcon"));
    // Keeps the icon as it was asked for, even empty, while the drawing below falls back to
    // "construction".
    glyph->setProperty("symbole", icon);
    glyph->setAlignment(Qt::AlignCenter);
    const QString symbol = icon.isEmpty() ? QStringLiteral("construction") : icon;
    // The colour belongs to the current theme, so the drawing is handed to follow() as a function
    // instead of being done once.
    theme::ZeryaTheme::follow(glyph, [glyph, symbol] {
        icons::setGlyph(glyph, symbol, theme::ZeryaTheme::current().hint, 56);
    });
    body->addWidget(glyph, 0, Qt::AlignHCenter);
    auto* heading = new QLabel(title, page);
    heading->setObjectName(QStringLiteral("placeholderTitle"));
    // The title comes from the caller; as plain text, any markup in it is shown literally.
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    QFont font = theme::ZeryaTheme::scaled(heading->font(), 1.6);
    font.setBold(true);
    heading->setFont(font);
    body->addWidget(heading);
    auto* line = new QLabel(QStringLiteral("Cet écran arrive bientôt."), page);
    line->setObjectName(QStringLiteral("placeholderText"));
    line->setAlignment(Qt::AlignCenter);
    theme::ZeryaTheme::setTextRole(line, theme::TextRole::muted);
    body->addWidget(line);
    body->addStretch();
    layout->addLayout(body, 1);
    return page;
}

// Passed to setPlaceholderFactory() while kPlaceholderInstalled is initialised. The comma operator
// drops that call's result and yields true, so the constant exists for the sake of the call.
QWidget* placeholderForScreen(const QString& name, const QString& title, const QString& icon, const ScreenArgs& args,
                              QWidget* parent)
{
    // The money screens show the operations still waiting on this device.
    static const QStringList moneyScreens = {QStringLiteral("CashScreen"), QStringLiteral("SaleScreen"),
                                             QStringLiteral("AbonnementsScreen"), QStringLiteral("StockScreen")};
    // Made without a parent; the bar adopts it. "StockScreen" with a session controller gets the
    // button, and the same name without one gets null.
    QWidget* outbox = moneyScreens.contains(name) && args.context.auth ? new BoutonEnFile(args.context.auth) : nullptr;
    return buildPlaceholder(title, icon, parent, args, outbox);
}

// Every name nobody registered opens this page, from the library's loading on.
[[maybe_unused]] const bool kPlaceholderInstalled = (setPlaceholderFactory(placeholderForScreen), true);

} // namespace

// No screen name is known here to match against the money screens, so no outbox button is passed.
QWidget* placeholderScreen(const QString& title, QWidget* parent, const ScreenArgs& args)
{
    return buildPlaceholder(title, args.icon, parent, args, nullptr);
}

} // namespace zerya::ui
