#pragma once

// The sheet that records, changes or withdraws a client's follow-up mark on
// a product: how the client was reached, what was said, where the client
// stands. Choosing a state closes it; there is no separate save.

#include "clientbase/models/suivi_produit.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;

namespace zerya::ui {
class ZeryaSheet;
}

namespace zerya::ui::parc {

// What the rating sheet closed with: a state's key, or "-" to withdraw.
struct ChoixNotation {
    QString etat;
    QString type;
    QString note; // trimmed
    bool retrait() const { return etat == QStringLiteral("-"); }
};

// One way of reaching the client, sent as `type`.
struct TypeContact {
    QString cle;
    QString emoji;
    QString libelle;
    // appel, whatsapp, visite, email, note, in that order.
    static const QList<TypeContact>& tous();
};

class NotationSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNoteMax = 200;

    NotationSheet(const std::optional<models::SuiviProduit>& existant, const QString& titre, const QString& sousTitre,
                  ZeryaSheet& sheet, std::shared_ptr<ChoixNotation> choix);

    QString type() const { return m_type; }
    QLineEdit* champNote() const { return m_note; }

private:
    void choisirType(const QString& cle);
    void fermer(const QString& etat);

    ZeryaSheet& m_sheet;
    std::shared_ptr<ChoixNotation> m_choix;
    QString m_type;
    QButtonGroup* m_types = nullptr;
    QLineEdit* m_note = nullptr;
    QLabel* m_compteur = nullptr;
};

// Opens the rating sheet over `context`; none when dismissed.
QCoro::Task<std::optional<ChoixNotation>> demanderNotation(QWidget* context, std::optional<models::SuiviProduit> existant,
                                                           QString titre, QString sousTitre);

} // namespace zerya::ui::parc
