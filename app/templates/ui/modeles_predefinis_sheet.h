#pragma once

// The platform's library of ready-made templates, grouped by family, from
// which the workspace starts a template of its own.

#include "session/app_context.h"
#include "templates/models/modele_partage.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QVBoxLayout;

namespace zerya::ui {

class ZeryaSearchField;
class ZeryaSheet;

class ModelesPredefinisSheet : public QWidget {
    Q_OBJECT
public:
    // True when a template was submitted from one of the entries; none
    // otherwise.
    static QCoro::Task<std::optional<bool>> show(QWidget* from, state::AppContext context);

    ModelesPredefinisSheet(ZeryaSheet& sheet, state::AppContext context, QWidget* parent = nullptr);

    // The families kept for the search text, in display order, each with
    // its entries by `ordre`.
    struct Groupe {
        QString libelle;
        QList<models::ModelePartage> entrees;
    };
    static QList<Groupe> parFamille(const QList<models::ModelePartage>& entrees, const QString& recherche);

    bool isLoading() const { return m_loading; }

private:
    QCoro::Task<void> charger();
    QCoro::Task<void> reprendre(models::ModelePartage entree);
    void redessiner();
    QWidget* carte(const models::ModelePartage& entree, QWidget* parent);

    ZeryaSheet& m_sheet;
    state::AppContext m_context;
    QList<models::ModelePartage> m_entrees;
    bool m_loading = true;
    std::optional<QString> m_failure;
    QString m_recherche;
    QString m_ouverte; // the one expanded card; empty: none
    ZeryaSearchField* m_search = nullptr;
    QVBoxLayout* m_searchSlot;
    QVBoxLayout* m_list;
};

} // namespace zerya::ui
