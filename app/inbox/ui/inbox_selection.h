#pragma once

// The inbox's selection mode and the texts and rights of its bulk actions.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace zerya::models {
struct AppUser;
}

namespace zerya::ui {

// The selected conversation identifiers, in the order they were picked.
class InboxSelection {
public:
    bool active() const { return m_active; }
    const QStringList& ids() const { return m_ids; }
    QSet<QString> idSet() const { return QSet<QString>(m_ids.begin(), m_ids.end()); }
    int count() const { return int(m_ids.size()); }
    bool contains(const QString& id) const { return m_ids.contains(id); }

    // Long press on a row.
    void enterWith(const QString& id);
    // The menu entry: nothing selected yet.
    void enterEmpty();
    // A tap in selection mode; emptying the selection ends the mode.
    void toggle(const QString& id);
    void exit();
    // "Tout sélectionner" / "Tout désélectionner" over the loaded rows.
    void selectAllVisible(const QStringList& loadedIds);
    // The list is not empty and everything loaded is selected.
    bool allSelected(int loadedCount) const { return loadedCount > 0 && count() == loadedCount; }

private:
    bool m_active = false;
    QStringList m_ids;
};

enum class BulkAction { Unread, Assign, Stage, Status };

struct BulkCell {
    BulkAction action;
    QString label;
    QString icon;
};

// Whether the user may run a bulk action: assigning and changing status take
// their rights, as the single-conversation actions do.
bool bulkActionAllowed(BulkAction action, const models::AppUser& user);
// The bottom bar's cells offered to the user, in order.
QList<BulkCell> bulkActionCells(const models::AppUser& user);

struct StatusChoice {
    QString key;
    QString label;
    QString icon;
};
const QList<StatusChoice>& bulkStatusChoices();

namespace bulk_texts {
QString selectedCount(int n);                                    // "3 sélectionnée(s)"
QString selectAllLabel(int selected, int loaded);                // "Tout sélectionner" / "Tout désélectionner"
QString unreadDone(int n);                                       // "3 discussion(s) marquée(s) non lue(s)."
QString assignTitle(int n);                                      // "Assigner 3 conversation(s)"
QString assignedTo(int n, const QString& name);                  // "3 assignée(s) à Awa."
QString unassigned();                                            // "Assignation retirée."
QString memberLabel(const QString& name, bool me);               // "Awa (moi)"
QString memberLetter(const QString& name);                       // "A", "?"
QString stageTitle(int n);                                       // "3 conversation(s)"
QString stageDone(int n, const QString& stage);                  // "3 → « Devis »." / "Sorties du pipeline (3)."
QString statusTitle(int n);                                      // "Statut de 3 conversation(s)"
QString statusDone(int n, const QString& label);                 // "3 → Résolue."
} // namespace bulk_texts

} // namespace zerya::ui
