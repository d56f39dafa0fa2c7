#pragma once

// The question asked before a client is erased: what the deletion takes
// (the conversation here, the client's records in Dosra), whether Dosra's
// data goes too and whether the client is told; the word SUPPRIMER must be
// typed before the button answers.

#include "inbox/data/contact_repository.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace zerya::ui {

struct DeleteClientChoice {
    bool notify = false;
    bool purgeDosra = false;
    bool operator==(const DeleteClientChoice&) const = default;
};

class DeleteClientDialog : public QWidget {
    Q_OBJECT
public:
    // Tables listed by name in the inventory; the rest are only counted.
    static constexpr int kTablesShown = 12;

    // idmClient: the client's Dosra member identifier, trimmed here; empty
    // when the client has no Dosra account. Loads the inventory at once.
    DeleteClientDialog(QString contactName, QString idmClient, QString conversationId,
                       data::ContactRepository contacts = data::ContactRepository(), QWidget* parent = nullptr);
    ~DeleteClientDialog() override;

    // Opens the dialog over the parent's window; none when it was cancelled.
    static QCoro::Task<std::optional<DeleteClientChoice>> ask(QWidget* parent, QString contactName, QString idmClient,
                                                              QString conversationId,
                                                              data::ContactRepository contacts = data::ContactRepository());

    bool loading() const { return m_loading; }
    bool purgeDosra() const { return m_purgeDosra; }
    bool notify() const { return m_notify; }
    // The typed word, trimmed and in capitals, is SUPPRIMER.
    bool armed() const;
    DeleteClientChoice choice() const { return {m_notify, m_purgeDosra}; }

    // One line of the inventory box; a table line carries its row count apart.
    struct Line {
        enum class Style { Title, Plain, Error, Table };
        QString text;
        Style style = Style::Plain;
        int rows = 0;
        bool operator==(const Line&) const = default;
    };
    static QList<Line> inventoryLines(const data::ClientDataCount& count);
    // An ISO date as dd/MM/yyyy; anything else unchanged.
    static QString frDate(const QString& iso);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> loadCount();
    void refresh();
    void fillInventory();

    const QString m_contactName;
    const QString m_idm;
    const QString m_conversationId;
    data::ContactRepository m_contacts;

    bool m_purgeDosra = false;
    bool m_notify = true;
    bool m_loading = true;
    std::optional<data::ClientDataCount> m_count;
    std::optional<QString> m_countError;
    bool m_focused = false;

    QWidget* m_inventory = nullptr;
    QVBoxLayout* m_inventoryLayout = nullptr;
    QCheckBox* m_purgeBox = nullptr;
    QCheckBox* m_notifyBox = nullptr;
    QLabel* m_purgeWarning = nullptr;
    QLineEdit* m_confirm = nullptr;
    QPushButton* m_delete = nullptr;
};

} // namespace zerya::ui
