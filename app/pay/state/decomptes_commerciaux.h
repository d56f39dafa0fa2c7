#pragma once

// The flows of the sales agents' statements screen: the period's load (the
// first agents first, the others after, the long periods beside them) and
// the statement PDF. The statements, their long periods, the period and
// what runs live here; the screen draws them and keeps its cards.

#include "base/guarded_await.h"
#include "pay/models/decompte_commercial.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <utility>
#include <vector>

namespace zerya::pay {

class DecomptesCommerciauxModel;

using Performances = QList<QPair<QString, models::PerformanceCommercial>>;

// From the Monday of the week of `aujourdhui` to that day.
std::pair<QDate, QDate> periodeParDefaut(QDate aujourdhui);
// A date as a day key: "2025-02-05".
QString cleDuJour(QDate jour);

class DecomptesCommerciaux : public QObject {
    Q_OBJECT
public:
    // The agents asked first: more than the first cards of a tall window.
    static constexpr int kLusDabord = 12;
    // The others, this many a call.
    static constexpr int kLusParAppel = 1000;

    // Where the statements come from.
    struct Sources {
        // Whole answers.
        std::function<QCoro::Task<models::ResultatDecomptes>(QString du, QString au)> decompte;
        std::function<QCoro::Task<models::ResultatPerformances>(QString periode)> performance;
        // The same a run of the team at a time (the agents from `debut`,
        // `limite` of them at most, all the others when 0), used when the
        // whole ones are empty; the workspace's CommercialRepository when
        // both are.
        std::function<QCoro::Task<models::ResultatDecomptes>(QString du, QString au, int debut, int limite)>
            decompteTranche;
        std::function<QCoro::Task<models::ResultatPerformances>(QString periode, int debut, int limite)>
            performanceTranche;
    };

    // The period starts as the week so far on the clock. Nothing is asked
    // before charger().
    DecomptesCommerciaux(QString tenantId, Sources sources, QObject* parent = nullptr);
    ~DecomptesCommerciaux() override;

    QDate du() const { return m_du; }
    QDate au() const { return m_au; }
    // Until every agent's statement is in, though the first cards may show;
    // also while the PDF is made.
    bool chargement() const { return m_chargement; }
    // The first agents of the load are in, the others still come.
    bool entame() const { return m_entame; }
    const QString& erreur() const { return m_erreur; }
    bool partiel() const { return m_partiel; }
    const QHash<QString, Performances>& performances() const { return m_perfs; }
    DecomptesCommerciauxModel* modele() const { return m_modele; }

    // Loads the statements of the period; a load started later wins over one
    // that finishes after it.
    void charger();
    // The period changed, then a load.
    void choisirPeriode(QDate du, QDate au);
    // The same as a task: it ends once the load shows every agent, failed,
    // or was overtaken by a later one.
    QCoro::Task<void> recharger();

    // The statement PDF of every agent, whatever the search, named by the
    // invoice settings' business or `entreprise`; or what made it fail.
    QCoro::Task<Attempt<QByteArray>> exporter(QString entreprise);

signals:
    // Loading, the error or the period moved.
    void changed();
    // The model holds new statements, and performances() theirs; before
    // changed(). `anciens` and `anciennes` are what they were. `joints`:
    // the rest of a load, after its first agents that kept their places.
    // `fin`: the load's last statements.
    void lotRecu(const QList<models::DecompteCommercial>& anciens, const QHash<QString, Performances>& anciennes,
                 bool joints, bool fin);

private:
    QCoro::Task<void> chargerNumero(quint64 numero, QString du, QString au);
    void echouer(const QString& texte);
    // The long periods asked, each its task, in the order the cards show them.
    std::vector<QCoro::Task<models::ResultatPerformances>> demanderPerfs(int debut, int limite) const;

    QString m_tid;
    Sources m_sources;
    QDate m_du;
    QDate m_au;
    bool m_partiel = false;
    QHash<QString, Performances> m_perfs;
    bool m_chargement = true;
    bool m_entame = false;
    bool m_perfsAJour = false; // the long periods of every agent came
    QString m_erreur;
    quint64 m_charges = 0; // loads started, counted
    DecomptesCommerciauxModel* m_modele = nullptr;
};

} // namespace zerya::pay
