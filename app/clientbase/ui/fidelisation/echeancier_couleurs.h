#pragma once

// The colours of the schedule's cards that carry a meaning the theme has
// no token for: the due badge, the answers, the closed files and the
// contact buttons.

#include "clientbase/models/suivi_abonnement.h"

#include <QColor>

namespace zerya::ui::echeancier {

inline QColor avecOpacite(QColor c, qreal opacity)
{
    c.setAlphaF(float(opacity));
    return c;
}

// The due badge of an end still to come: darkest orange on orange.
inline QColor orangeTexte() { return QColor::fromRgb(0xE6, 0x51, 0x00); }
inline QColor orangeFond() { return avecOpacite(QColor::fromRgb(0xFF, 0x98, 0x00), 0.13); }
// A gesture without an answer; the "arrête les rappels" check mark.
inline QColor tealGeste() { return QColor::fromRgb(0x00, 0x79, 0x6B); }
// A closed file, and the snack bars of a recorded gesture.
inline QColor vertClos() { return QColor::fromRgb(0x38, 0x8E, 0x3C); }
// The contact buttons.
inline QColor bleuGris() { return QColor::fromRgb(0x60, 0x7D, 0x8B); }
inline QColor indigo() { return QColor::fromRgb(0x3F, 0x51, 0xB5); }
inline QColor violetProfond() { return QColor::fromRgb(0x67, 0x3A, 0xB7); }
inline QColor teal() { return QColor::fromRgb(0x00, 0x96, 0x88); }

// The colour that marks an answer on a card; `hint` for a refusal.
inline QColor couleurIssue(models::IssueEchelon issue, const QColor& hint)
{
    switch (issue) {
    case models::IssueEchelon::promesse:
        return QColor::fromRgb(0x00, 0x89, 0x7B);
    case models::IssueEchelon::paye:
        return QColor::fromRgb(0x43, 0xA0, 0x47);
    case models::IssueEchelon::echelonnement:
        return QColor::fromRgb(0x1E, 0x88, 0xE5);
    case models::IssueEchelon::difficulte:
        return QColor::fromRgb(0xF4, 0x51, 0x1E);
    case models::IssueEchelon::injoignable:
        return QColor::fromRgb(0xFF, 0x8F, 0x00);
    case models::IssueEchelon::refus:
        break;
    }
    return hint;
}

} // namespace zerya::ui::echeancier
