#pragma once

// The instruction the letter composer asks the AI to draft from.

#include "hr/models/lettre.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QPlainTextEdit;

namespace zerya::ui {

// "Que doit dire ce texte ?": the instruction the AI drafts from.
class ConsigneSheet : public QWidget {
    Q_OBJECT
public:
    explicit ConsigneSheet(models::FormeLettre forme, QWidget* parent = nullptr);

    // The text as typed; none when dismissed.
    static QCoro::Task<std::optional<QString>> ouvrir(QWidget* context, models::FormeLettre forme);

    QString texte() const;

signals:
    void redige();

private:
    QPlainTextEdit* m_champ = nullptr;
};

} // namespace zerya::ui
