#pragma once

// The sheet that notes a gesture on one step of a client's schedule: the
// kind, what the client said, the agreed date, then the answer, which
// closes it; "Retirer cette trace" when a gesture is already recorded.

#include "clientbase/models/suivi_abonnement.h"

#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QLineEdit;

namespace zerya::ui {

class ZeryaSheet;

class GesteSheet : public QWidget {
    Q_OBJECT
public:
    // What the sheet closes with.
    struct Choix {
        bool retrait = false;
        QString type;
        QString issue; // the answer's key
        QString note;  // trimmed
        QString promisPour; // trimmed
    };
    static QVariantMap versValeur(const Choix& choix);
    // None for a sheet dismissed without an answer.
    static std::optional<Choix> depuisValeur(const QVariant& valeur);

    // `sheet` is popped with versValeur() of the choice.
    GesteSheet(const QString& nom, const QString& cle, int days, std::optional<models::GesteEchelon> enregistre,
               ZeryaSheet* sheet, QWidget* parent = nullptr);

    const QString& type() const { return m_type; }

private:
    void repondre(const QString& issue);

    ZeryaSheet* m_sheet;
    QString m_type;
    QLineEdit* m_note = nullptr;
    QLineEdit* m_date = nullptr;
};

} // namespace zerya::ui
