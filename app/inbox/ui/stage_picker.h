#pragma once

// The bottom sheet in which a user places a client's file in the sales
// pipeline: a stage of the workspace, or out of the pipeline, with an
// optional observation and, for a lost stage, a loss reason. The sheet
// writes nothing: it hands the choice to the caller.

#include "base/subscription.h"
#include "common/models/sale_stage.h"

#include <QList>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QLineEdit;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::data {
class StageRepository;
}

namespace zerya::ui {

// Stage name (none: out of the pipeline), loss reason (none), whether the
// stage is won, the observation trimmed.
using StageChosen = std::function<void(std::optional<QString> stage, std::optional<QString> lostReason, bool won,
                                       QString note)>;

class StageSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNoteMaxLength = 300;

    StageSheet(std::shared_ptr<data::StageRepository> repository, QString contactName,
               std::optional<QString> currentStage, std::optional<QString> currentNote, StageChosen onChosen,
               QWidget* parent = nullptr);
    ~StageSheet() override;

    // The sentence under a won stage.
    static QString wonHint();
    // The text under a stage's name (empty: none).
    static QString subtitleFor(const models::SaleStage& stage);

    // Open while a lost stage asks why.
    QDialog* lostReasonDialog() const { return m_reasonDialog; }

signals:
    // After the choice was handed over; the sheet closes then.
    void applied();

private:
    void showStages(const QList<models::SaleStage>& stages);
    QWidget* makeRow(const QString& objectName, const QString& iconName, const QColor& iconColor,
                     const QString& title, const QString& subtitle, bool checked, std::function<void()> onTap);
    void choose(const models::SaleStage& stage);
    void askLostReason(const models::SaleStage& stage);
    void apply(std::optional<QString> stage, std::optional<QString> reason, bool won);

    std::shared_ptr<data::StageRepository> m_repository;
    std::optional<QString> m_current;
    StageChosen m_onChosen;
    QLineEdit* m_note = nullptr;
    QVBoxLayout* m_list = nullptr;
    QWidget* m_loading = nullptr;
    QPointer<QDialog> m_reasonDialog;
    Subscription m_stages;
    Subscription m_reasons;
    bool m_applied = false;
};

struct StagePicker {
    // Opens the sheet over the context's window; completes when it closes.
    // Null documents: the process's cloud connection.
    static QCoro::Task<void> show(QWidget* context, QString contactName, std::optional<QString> currentStage,
                                  StageChosen onChosen, QString tenantId,
                                  std::optional<QString> currentNote = std::nullopt,
                                  std::shared_ptr<cloud::DocumentStore> documents = nullptr);
};

} // namespace zerya::ui
