/*
 * Keeps the picked conversation ids together with a separate mode flag, and supplies what the bulk
 * bar shows around them. The two enter methods switch the mode on, toggling and select-all then
 * edit the ids, and emptying the list by a toggle switches the mode off again. The rest is
 * stateless: one rights check decides which cells a user gets, and the text helpers build the
 * French titles and confirmations from counts and names.
 */
#include "inbox/ui/inbox_selection.h"

#include "common/models/app_user.h"

namespace zerya::ui {

void InboxSelection::enterWith(const QString& id)
{
    m_active = true;
    m_ids = {id};
}

void InboxSelection::enterEmpty()
{
    m_active = true;
    // Active with no ids is a valid state, so the flag can't be derived from the list.
    m_ids.clear();
}

void InboxSelection::toggle(const QString& id)
{
    // removeOne tells whether the id was there; if not, it is appended, which keeps the order of
    // picking. From [a, b], toggling a leaves [b], and toggling b then empties the list and ends
    // the mode.
    if (!m_ids.removeOne(id))
        m_ids << id;
    if (m_ids.isEmpty())
        m_active = false;
}

void InboxSelection::exit()
{
    m_active = false;
    m_ids.clear();
}

void InboxSelection::selectAllVisible(const QStringList& loadedIds)
{
    // Everything loaded is already selected (an empty list included): undo.
    if (count() == loadedIds.size()) {
        exit();
        return;
    }
    // The ids take the order of the loaded list, and m_active is left alone, so the mode has to be
    // on already.
    m_ids = loadedIds;
}

bool bulkActionAllowed(BulkAction action, const models::AppUser& user)
{
    switch (action) {
    case BulkAction::Unread: return true;
    case BulkAction::Assign: return user.mayAssign();
    case BulkAction::Stage: return user.maySetStage();
    case BulkAction::Status: return user.mayChangeStatus();
    }
    // Reached only by a value outside the enumerators, which is refused. With no default case,
    // compilers can warn when a new action is not handled.
    return false;
}

QList<BulkCell> bulkActionCells(const models::AppUser& user)
{
    const QList<BulkCell> all = {
        {BulkAction::Unread, QStringLiteral("Non lue"), QStringLiteral("mark_chat_unread")},
        {BulkAction::Assign, QStringLiteral("Assigner"), QStringLiteral("person_add_alt")},
        {BulkAction::Stage, QStringLiteral("Étape"), QStringLiteral("flag")},
        {BulkAction::Status, QStringLiteral("Statut"), QStringLiteral("check_circle_outline")},
    };
    QList<BulkCell> out;
    // Unread needs no right, so the result has at least one cell.
    for (const auto& cell : all)
        if (bulkActionAllowed(cell.action, user))
            out << cell;
    return out;
}

const QList<StatusChoice>& bulkStatusChoices()
{
    static const QList<StatusChoice> choices = {
        {QStringLiteral("open"), QStringLiteral("Ouverte"), QStringLiteral("chat_bubble_outline")},
        {QStringLiteral("pending"), QStringLiteral("En attente"), QStringLiteral("hourglass_empty")},
        {QStringLiteral("resolved"), QStringLiteral("Résolue"), QStringLiteral("check_circle_outline")},
    };
    return choices;
}

namespace bulk_texts {

QString selectedCount(int n) { return QString::number(n) + QStringLiteral(" sélectionnée(s)"); }

QString selectAllLabel(int selected, int loaded)
{
    // With nothing loaded, 0 of 0 still reads "Tout sélectionner"; 3 of 3 reads "Tout
    // désélectionner".
    return loaded > 0 && selected == loaded ? QStringLiteral("Tout désélectionner") : QStringLiteral("Tout sélectionner");
}

QString unreadDone(int n) { return QString::number(n) + QStringLiteral(" discussion(s) marquée(s) non lue(s)."); }

QString assignTitle(int n) { return QStringLiteral("Assigner ") + QString::number(n) + QStringLiteral(" conversation(s)"); }

QString assignedTo(int n, const QString& name)
{
    return QString::number(n) + QStringLiteral(" assignée(s) à ") + name + QLatin1Char('.');
}

QString unassigned() { return QStringLiteral("Assignation retirée."); }

QString memberLabel(const QString& name, bool me) { return me ? name + QStringLiteral(" (moi)") : name; }

QString memberLetter(const QString& name) { return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(); }

QString stageTitle(int n) { return QString::number(n) + QStringLiteral(" conversation(s)"); }

QString stageDone(int n, const QString& stage)
{
    // An empty stage name stands for leaving the pipeline, so it gets its own sentence instead of
    // empty quotes.
    if (stage.isEmpty())
        return QStringLiteral("Sorties du pipeline (") + QString::number(n) + QStringLiteral(").");
    return QString::number(n) + QStringLiteral(" → « ") + stage + QStringLiteral(" ».");
}

QString statusTitle(int n) { return QStringLiteral("Statut de ") + QString::number(n) + QStringLiteral(" conversation(s)"); }

QString statusDone(int n, const QString& label) { return QString::number(n) + QStringLiteral(" → ") + label + QLatin1Char('.'); }

} // namespace bulk_texts

} // namespace zerya::ui
