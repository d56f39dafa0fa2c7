#include "templates/register.h"

#include "shell/ui/section_registry.h"
#include "templates/ui/write_to_client.h"

namespace zerya {

void registerTemplates()
{
    ui::registerSheet(QStringLiteral("WriteToClient"), [](QWidget* from, const ui::ScreenArgs& args) {
        const QVariantMap& p = args.params;
        return ui::WriteToClient::show(from, args.context, models::WriteTarget::fromMap(p),
                                       p.value(QStringLiteral("sujetInitial")).toString(),
                                       p.value(QStringLiteral("texteInitial")).toString());
    });
    ui::registerSheet(QStringLiteral("WriteToClientCampaign"), [](QWidget* from, const ui::ScreenArgs& args) {
        QList<models::WriteTarget> targets;
        for (const QVariant& t : args.params.value(QStringLiteral("targets")).toList())
            targets.append(models::WriteTarget::fromMap(t.toMap()));
        return ui::WriteToClient::campaign(from, args.context,
                                           args.params.value(QStringLiteral("audienceLabel")).toString(),
                                           std::move(targets));
    });
}

} // namespace zerya
