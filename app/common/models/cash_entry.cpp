#include "common/models/cash_entry.h"

#include "base/values.h"

namespace zerya::models {

namespace {

constexpr values::EnumName<CashKind> kKindNames[] = {
    {CashKind::vente, "vente"},
    {CashKind::entree, "entree"},
    {CashKind::depense, "depense"},
    {CashKind::change, "change"},
    {CashKind::annulation, "annulation"},
};

} // namespace

CashKind fromText(QStringView text, CashKind fallback)
{
    return values::enumFromText(kKindNames, text, fallback);
}

QString toText(CashKind kind)
{
    return values::enumToText(kKindNames, kind);
}

QString label(CashKind kind)
{
    switch (kind) {
    case CashKind::vente:
        return QStringLiteral("Vente");
    case CashKind::entree:
        return QStringLiteral("Entrée");
    case CashKind::depense:
        return QStringLiteral("Dépense");
    case CashKind::change:
        return QStringLiteral("Change");
    case CashKind::annulation:
        return QStringLiteral("Annulation");
    }
    return {};
}

QString natureDepense(const QString& nature)
{
    return nature == QStringLiteral("investissement") ? nature : QStringLiteral("charge");
}

} // namespace zerya::models
