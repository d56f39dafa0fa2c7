#pragma once

// The colours of the schedule's cards that carry a meaning the theme has
// no token for: the due badge, the answers, the closed files and the
// contact buttons.

#include "clientbase/models/suivi_abonnement.h"
#include "common/theme/zerya_theme.h"

#include <QColor>

namespace zerya::ui::echeancier {

inline QColor avecOpacite(QColor c, qreal opacity)
{
    c.setAlphaF(float(opacity));
    return c;
}

// The due badge of an end still to come: darkest orange on orange.
inline QColor orangeTexte() { return theme::overOrange(); }
inline QColor orangeFond() { return avecOpacite(theme::orangeFill(), 0.13); }
// A gesture without an answer; the "arrête les rappels" check mark.
inline QColor tealGeste() { return theme::surplusTeal(); }
// A closed file, and the snack bars of a recorded gesture.
inline QColor vertClos() { return theme::settledGreen(); }
// The contact buttons.
inline QColor bleuGris() { return theme::neutralBlueGrey(); }
inline QColor indigo() { return theme::indigo(); }
inline QColor violetProfond() { return theme::deepPurple(); }
inline QColor teal() { return theme::investmentTeal(); }

// The colour that marks an answer on a card; `hint` for a refusal.
inline QColor couleurIssue(models::IssueEchelon issue, const QColor& hint)
{
    switch (issue) {
    case models::IssueEchelon::promesse:
        return theme::tealAccent();
    case models::IssueEchelon::paye:
        return theme::reachedGreen();
    case models::IssueEchelon::echelonnement:
        return theme::brightBlue();
    case models::IssueEchelon::difficulte:
        return theme::deepOrange();
    case models::IssueEchelon::injoignable:
        return theme::darkAmber();
    case models::IssueEchelon::refus:
        break;
    }
    return hint;
}

} // namespace zerya::ui::echeancier
