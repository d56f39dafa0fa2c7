/*
 * Maps screen and sheet names to the functions that make or open them, in process-wide tables
 * filled by the register functions. Opening a screen tries its registered factory first, then the
 * placeholder factory, then a plain widget, so the caller gets a widget in each case. Sheets have
 * no such fallback: looking up an unknown name gives an empty opener. Silent sheets are wrapped on
 * registration so that they share the table of the sheets that answer.
 */
#include "session/section_registry.h"

#include <QHash>
#include <QSet>
#include <QWidget>

namespace zerya::ui {

namespace {

QHash<QString, ScreenFactory>& registry()
{
    static QHash<QString, ScreenFactory> factories;
    return factories;
}

PlaceholderFactory& placeholderFactory()
{
    // Empty until setPlaceholderFactory is called; createScreen tests it before use.
    static PlaceholderFactory factory;
    return factory;
}

QHash<QString, SheetOpener>& sheetRegistry()
{
    static QHash<QString, SheetOpener> openers;
    return openers;
}

struct Named {
    QString title;
    QString icon; // Material Icons name
};

// French titles and icons of the screens that are named before they exist,
// for a screen opened without the words of a tab or a menu entry.
const QHash<QString, Named>& namedScreens()
{
    // Keyed by the same names as registerScreen, but independent of it: an entry here only
    // supplies words and makes isPlannedScreen true, it does not make the screen exist.
    static const QHash<QString, Named> names = {
        {QStringLiteral("InboxPanel"), {QStringLiteral("Discussions"), QStringLiteral("chat_bubble_outline")}},
        {QStringLiteral("ContactsScreen"), {QStringLiteral("Clients"), QStringLiteral("badge")}},
        {QStringLiteral("SettingsScreen"), {QStringLiteral("Réglages"), QStringLiteral("settings")}},
        {QStringLiteral("DashboardScreen"), {QStringLiteral("Activité"), QStringLiteral("insights")}},
        {QStringLiteral("MyPerformanceScreen"), {QStringLiteral("Activité"), QStringLiteral("insights")}},
        {QStringLiteral("CampaignScreen"), {QStringLiteral("Campagnes"), QStringLiteral("campaign")}},
        {QStringLiteral("RemindersScreen"), {QStringLiteral("Relances"), QStringLiteral("alarm")}},
        {QStringLiteral("SaleScreen"), {QStringLiteral("Vente"), QStringLiteral("storefront")}},
        {QStringLiteral("SalesTrendScreen"), {QStringLiteral("Tendance"), QStringLiteral("show_chart")}},
        {QStringLiteral("CashScreen"), {QStringLiteral("Caisse"), QStringLiteral("point_of_sale")}},
        {QStringLiteral("AbonnementsScreen"), {QStringLiteral("Abonnés"), QStringLiteral("card_membership")}},
        {QStringLiteral("EmailInboxScreen"), {QStringLiteral("E-mails"), QStringLiteral("inbox")}},
        {QStringLiteral("SocialInboxScreen"), {QStringLiteral("Social"), QStringLiteral("forum")}},
        {QStringLiteral("PointerScreen"), {QStringLiteral("Pointer"), QStringLiteral("how_to_reg")}},
        {QStringLiteral("PresenceStationScreen"), {QStringLiteral("Poste"), QStringLiteral("qr_code_2")}},
        {QStringLiteral("ConversationScreen"), {QStringLiteral("Conversation"), QStringLiteral("chat")}},
        {QStringLiteral("DiscussionsScreen"), {QStringLiteral("Discussions"), QStringLiteral("chat_bubble_outline")}},
        {QStringLiteral("TemplatesScreen"), {QStringLiteral("Modèles de messages"), QStringLiteral("description")}},
        {QStringLiteral("OperationsScreen"), {QStringLiteral("Encaissements"), QStringLiteral("receipt_long")}},
        {QStringLiteral("DebtsScreen"), {QStringLiteral("Dettes clients"), QStringLiteral("account_balance_wallet")}},
        {QStringLiteral("HandoffsScreen"), {QStringLiteral("Transferts"), QStringLiteral("support_agent")}},
        {QStringLiteral("AiMutedScreen"), {QStringLiteral("IA en silence"), QStringLiteral("voice_over_off")}},
        {QStringLiteral("StockScreen"), {QStringLiteral("Stock"), QStringLiteral("warehouse")}},
        {QStringLiteral("TradeDocsScreen"), {QStringLiteral("Documents commerciaux"), QStringLiteral("description")}},
        {QStringLiteral("SuppliersScreen"), {QStringLiteral("Fournisseurs"), QStringLiteral("local_shipping")}},
        {QStringLiteral("TargetsScreen"), {QStringLiteral("Objectifs de l'équipe"), QStringLiteral("flag")}},
        {QStringLiteral("CatalogScreen"), {QStringLiteral("Catalogue"), QStringLiteral("inventory_2")}},
        {QStringLiteral("SectorsScreen"), {QStringLiteral("Secteurs d'activité"), QStringLiteral("storefront")}},
        {QStringLiteral("InvoiceSettingsScreen"), {QStringLiteral("Factures et reçus"), QStringLiteral("request_quote")}},
        {QStringLiteral("InterventionsAdminScreen"), {QStringLiteral("Interventions"), QStringLiteral("build")}},
        {QStringLiteral("CitiesScreen"), {QStringLiteral("Succursales"), QStringLiteral("location_city")}},
        {QStringLiteral("RappelAbonnementScreen"), {QStringLiteral("Rappels d'abonnement"), QStringLiteral("event_repeat")}},
        {QStringLiteral("DiagnosticScreen"), {QStringLiteral("Diagnostic"), QStringLiteral("speed")}},
        {QStringLiteral("EmailScreen"), {QStringLiteral("Canaux & envoi par e-mail"), QStringLiteral("swap_horiz")}},
        {QStringLiteral("SocialNetworksScreen"), {QStringLiteral("Réseaux sociaux"), QStringLiteral("forum")}},
        {QStringLiteral("DosraImportScreen"), {QStringLiteral("Reprise des ventes"), QStringLiteral("download")}},
        {QStringLiteral("DeleteAccountScreen"), {QStringLiteral("Supprimer mes données"), QStringLiteral("delete_forever")}},
    };
    return names;
}

Named namedScreen(const QString& name)
{
    // A name missing from the table serves as its own title: "FooScreen" gives the title
    // "FooScreen" with the "construction" icon.
    return namedScreens().value(name, Named{name, QStringLiteral("construction")});
}

// The opener and the arguments are kept here: the caller's copies may be
// gone before the sheet closes.
QCoro::Task<QVariant> silentSheetAnswer(SilentSheetOpener opener, QWidget* from, ScreenArgs args)
{
    // Only the opener and the arguments are kept alive by this coroutine; the widget is a plain
    // pointer that it does not own.
    co_await opener(from, args);
    // An invalid QVariant stands for "no answer", which lets callers await a silent sheet like any
    // other.
    co_return QVariant();
}

} // namespace

void registerScreen(const QString& name, ScreenFactory factory)
{
    // A second registration under the same name replaces the first.
    registry().insert(name, std::move(factory));
}

void registerSheet(const QString& name, SheetOpener opener)
{
    sheetRegistry().insert(name, std::move(opener));
}

void registerSilentSheet(const QString& name, SilentSheetOpener opener)
{
    // Wrapped in the lambda below, an empty opener would become a SheetOpener that tests as set
    // and fails only when called. Storing an empty one keeps the caller's test meaningful.
    if (!opener) {
        registerSheet(name, SheetOpener());
        return;
    }
    registerSheet(name, [opener = std::move(opener)](QWidget* from, const ScreenArgs& args) {
        // The lambda is not a coroutine itself: it passes a copy of its opener to one. A sheet
        // already open therefore keeps its opener even if the name is registered again meanwhile.
        return silentSheetAnswer(opener, from, args);
    });
}

SheetOpener sheetOpener(const QString& name)
{
    // Returns a copy, empty for an unknown name, so test it before calling.
    return sheetRegistry().value(name);
}

bool isPlannedScreen(const QString& name)
{
    return namedScreens().contains(name);
}

bool hasScreen(const QString& name)
{
    // Looks at the name alone: a name registered with an empty factory counts here, though
    // createScreen will show a placeholder for it.
    return registry().contains(name);
}

QWidget* createScreen(const QString& name, const ScreenArgs& args, QWidget* parent)
{
    const auto it = registry().constFind(name);
    if (it != registry().cend() && *it) {
        // A factory may decline by returning null; the placeholder then takes over as if nothing
        // were registered.
        if (QWidget* w = (*it)(args, parent))
            return w;
    }
    // Titled as the tab or menu entry that opened it.
    const Named named = namedScreen(name);
    // Title and icon fall back separately. For "SaleScreen" opened with the title "Comptoir" and
    // no icon, the page gets "Comptoir" and "storefront".
    const QString title = args.title.isEmpty() ? named.title : args.title;
    const QString icon = args.icon.isEmpty() ? named.icon : args.icon;
    QWidget* page = placeholderFactory() ? placeholderFactory()(name, title, icon, args, parent) : nullptr;
    // Reached when no placeholder factory is set or when it returns null.
    if (!page)
        page = new QWidget(parent);
    // Replaces any object name the placeholder factory gave, for example with
    // "placeholder_SaleScreen". Screens made by their own factory have returned earlier and keep
    // theirs.
    page->setObjectName(QStringLiteral("placeholder_") + name);
    return page;
}

void setPlaceholderFactory(PlaceholderFactory factory)
{
    // Applies to placeholders created from now on; pages already shown are left as they are. An
    // empty factory brings back the plain widget.
    placeholderFactory() = std::move(factory);
}

} // namespace zerya::ui
