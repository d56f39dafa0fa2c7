#pragma once

// The sheet in which an agent reports a contact to the workspace's
// administrators: a reason, an optional precision and whether to block the
// contact too. It writes nothing: the answer goes back to the caller.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace zerya::ui {

class ZeryaSheet;

struct ReportAnswer {
    bool bloquer = true;
    QString motif;
    QString note; // trimmed, may be empty
    bool operator==(const ReportAnswer&) const = default;
};

class ReportSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNoteMaxLength = 500;

    // The reasons, in the order offered; the one chosen is returned as is.
    static const QStringList& motifs();

    ReportSheet(const QString& contactName, ZeryaSheet* sheet, QWidget* parent = nullptr);

    // Opens the sheet over the parent's window; nothing when it is closed
    // without sending.
    static QCoro::Task<std::optional<ReportAnswer>> show(QWidget* parent, QString contactName);

    // What "Envoyer le signalement" hands back now (needs a reason).
    std::optional<ReportAnswer> answer() const;

private:
    void redraw();

    ZeryaSheet* m_sheet = nullptr;
    QButtonGroup* m_motifs = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QCheckBox* m_bloquer = nullptr;
    QPushButton* m_envoyer = nullptr;
};

} // namespace zerya::ui
Q_DECLARE_METATYPE(zerya::ui::ReportAnswer)
