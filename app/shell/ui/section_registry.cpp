#include "shell/ui/section_registry.h"

#include "common/theme/zerya_theme.h"

#include "widgets/app_nav_menu.h"
#include "widgets/bouton_en_file.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace zerya::ui {

namespace {

// The table is a function-local static, built on the first call, so a registration running during
// static initialisation still finds it ready.
QHash<QString, ScreenFactory>& registry()
{
    static QHash<QString, ScreenFactory> factories;
    return factories;
}

// French titles of the screens that are named before they exist.
QString titleOf(const QString& name)
{
    static const QHash<QString, QString> titles = {
        {QStringLiteral("InboxPanel"), QStringLiteral("Discussions")},
        {QStringLiteral("ContactsScreen"), QStringLiteral("Clients")},
        {QStringLiteral("SettingsScreen"), QStringLiteral("Réglages")},
        {QStringLiteral("DashboardScreen"), QStringLiteral("Activité")},
        {QStringLiteral("MyPerformanceScreen"), QStringLiteral("Activité")},
        {QStringLiteral("CampaignScreen"), QStringLiteral("Campagnes")},
        {QStringLiteral("RemindersScreen"), QStringLiteral("Relances")},
        {QStringLiteral("SaleScreen"), QStringLiteral("Vente")},
        {QStringLiteral("SalesTrendScreen"), QStringLiteral("Tendance")},
        {QStringLiteral("CashScreen"), QStringLiteral("Caisse")},
        {QStringLiteral("AbonnementsScreen"), QStringLiteral("Abonnés")},
        {QStringLiteral("EmailInboxScreen"), QStringLiteral("E-mails")},
        {QStringLiteral("SocialInboxScreen"), QStringLiteral("Social")},
        {QStringLiteral("PointerScreen"), QStringLiteral("Pointer")},
        {QStringLiteral("PresenceStationScreen"), QStringLiteral("Poste")},
        {QStringLiteral("ConversationScreen"), QStringLiteral("Conversation")},
        {QStringLiteral("DiscussionsScreen"), QStringLiteral("Discussions")},
        {QStringLiteral("TemplatesScreen"), QStringLiteral("Modèles de messages")},
        {QStringLiteral("OperationsScreen"), QStringLiteral("Opérations")},
        {QStringLiteral("DebtsScreen"), QStringLiteral("Dettes clients")},
        {QStringLiteral("HandoffsScreen"), QStringLiteral("Transferts")},
        {QStringLiteral("AiMutedScreen"), QStringLiteral("IA en silence")},
        {QStringLiteral("StockScreen"), QStringLiteral("Stock")},
        {QStringLiteral("TradeDocsScreen"), QStringLiteral("Documents commerciaux")},
        {QStringLiteral("SuppliersScreen"), QStringLiteral("Fournisseurs")},
        {QStringLiteral("CatalogScreen"), QStringLiteral("Catalogue")},
        {QStringLiteral("SectorsScreen"), QStringLiteral("Secteurs d'activité")},
        {QStringLiteral("InvoiceSettingsScreen"), QStringLiteral("Factures et reçus")},
        {QStringLiteral("InterventionsAdminScreen"), QStringLiteral("Interventions")},
    };
    // A name missing from the table is its own title, so an unlisted "FooScreen" shows the heading
    // "FooScreen".
    return titles.value(name, name);
}

} // namespace

void registerScreen(const QString& name, ScreenFactory factory)
{
    // QHash::insert replaces the value under an existing key: registering a name twice keeps the
    // last factory.
    registry().insert(name, std::move(factory));
}

bool hasScreen(const QString& name)
{
    // Tells only that the key is present. A name registered with an empty factory gives true here,
    // yet createScreen shows the placeholder for it.
    return registry().contains(name);
}

QWidget* createScreen(const QString& name, const ScreenArgs& args, QWidget* parent)
{
    const auto it = registry().constFind(name);
    // The second test skips an empty std::function, which would throw std::bad_function_call if
    // called. A factory may also return null to decline, and the placeholder is then used.
    if (it != registry().cend() && *it) {
        if (QWidget* w = (*it)(args, parent))
            return w;
    }
    QWidget* page = placeholderScreen(titleOf(name), parent, args);
    // The money screens show the operations still waiting on this device.
    static const QStringList moneyScreens = {QStringLiteral("CashScreen"), QStringLiteral("SaleScreen"),
                                             QStringLiteral("AbonnementsScreen"), QStringLiteral("StockScreen")};
    // The button needs the auth controller, so a context without one gets a plain placeholder. It
    // is added after the bar's stretch and so sits at the far end; "StockScreen" gets it,
    // "DebtsScreen" does not.
    if (moneyScreens.contains(name) && args.context.auth) {
        if (auto* top = page->findChild<QHBoxLayout*>(QStringLiteral("placeholderTop")))
            top->addWidget(new BoutonEnFile(args.context.auth, false, page));
    }
    // The object name keeps the requested name, not the French title: "CashScreen" gives
    // "placeholder_CashScreen".
    page->setObjectName(QStringLiteral("placeholder_") + name);
    return page;
}

QWidget* placeholderScreen(const QString& title, QWidget* parent, const ScreenArgs& args)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    // createScreen finds this layout again by its object name, so the two strings must stay equal;
    // otherwise the waiting-operations button is silently left out.
    top->setObjectName(QStringLiteral("placeholderTop"));
    // The arrow needs both the flag and a callback. With showBack set but onBack empty, the bar
    // falls to the menu, or to nothing when there is no auth controller.
    if (args.showBack && args.onBack) {
        auto* back = new QPushButton(QStringLiteral("Retour"), page);
        back->setObjectName(QStringLiteral("backButton"));
        back->setFlat(true);
        // With the page as context object, the connection ends when the page is destroyed, and the
        // callback is not run after that.
        QObject::connect(back, &QPushButton::clicked, page, args.onBack);
        top->addWidget(back);
    } else if (args.context.auth) {
        // The menu stays reachable from every section.
        top->addWidget(new AppNavMenu(NavContext::of(args.context), page));
    }
    top->addStretch();
    layout->addLayout(top);
    auto* heading = new QLabel(title, page);
    heading->setAlignment(Qt::AlignCenter);
    QFont font = heading->font();
    font = theme::ZeryaTheme::scaled(font, 1.6);
    font.setBold(true);
    heading->setFont(font);
    auto* line = new QLabel(QStringLiteral("Cet écran arrive bientôt."), page);
    line->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(heading);
    layout->addWidget(line);
    layout->addStretch();
    return page;
}

} // namespace zerya::ui
