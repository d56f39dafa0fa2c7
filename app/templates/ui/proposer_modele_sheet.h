#pragma once

// The platform operator's sheet that puts one of the workspace's templates
// into the shared library (or updates or withdraws its entry).

#include "common/models/whatsapp_template.h"
#include "templates/models/modele_partage.h"

#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zerya::ui {

class ZeryaSheet;

class ProposerModeleSheet : public QWidget {
    Q_OBJECT
public:
    // `entry`: the library's entry under the template's name, if any. True
    // after a publication or a withdrawal; none when dismissed.
    static QCoro::Task<std::optional<bool>> show(QWidget* from, std::optional<models::ModelePartage> entry,
                                                 models::WhatsAppTemplate modele);

    ProposerModeleSheet(ZeryaSheet& sheet, std::optional<models::ModelePartage> entry,
                        models::WhatsAppTemplate modele, QWidget* parent = nullptr);

    QString famille() const { return m_famille; }

    QCoro::Task<void> proposer();
    QCoro::Task<void> retirer();

private:
    void setBusy(bool busy);

    ZeryaSheet& m_sheet;
    std::optional<models::ModelePartage> m_entry;
    models::WhatsAppTemplate m_modele;
    QString m_famille;
    bool m_busy = false;
    QLineEdit* m_titre;
    QPlainTextEdit* m_usage;
    QComboBox* m_familles;
    QLineEdit* m_ordre;
    QPushButton* m_main;
    QPushButton* m_retirer = nullptr;
};

} // namespace zerya::ui
