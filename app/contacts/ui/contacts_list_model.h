#pragma once

// The contacts lists as item models: the loaded rows held in memory, plus
// one trailing row for the progress circle while more pages exist. Paging
// goes through canFetchMore/fetchMore, which ask the owning screen's pager.

#include "common/models/conversation.h"
#include "contacts/directory_repository.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace zerya::ui {

// How a list asks its screen for the next page.
struct ListPager {
    std::function<bool()> canFetch;
    std::function<void()> fetch;
};

// The contacts screen's rows: one per contact, six columns for the table
// (the cards show the first).
class ContactsListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, CompanyColumn, WhatsAppColumn, PhoneColumn, StageColumn, EditColumn, ColumnCount };
    enum Role {
        IdRole = Qt::UserRole + 1,
        ProgressRole,  // the trailing progress row
        InitialsRole,
        PhotoRole,     // the photo once loaded, else a null image; asking starts its one load
        CompanyLineRole, // the company, " · " and the sector when set; "" without company
        NumberRole,    // "+" and the WhatsApp number
        StageRole,     // "" out of the pipeline
        WonRole,       // the stage is a won one
        EditableRole,  // the user may edit the contact
    };

    explicit ContactsListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    void setPager(ListPager pager) { m_pager = std::move(pager); }
    // A new list: the view starts again from the top.
    void reset(const QList<models::Conversation>& contacts);
    // A further page, after the rows already there.
    void append(const QList<models::Conversation>& contacts);
    // Every row of this contact takes the new values.
    void replace(const models::Conversation& contact);
    void setMore(bool more);
    void setWonStages(const QSet<QString>& won);
    void setMayEdit(bool mayEdit);

    int contactCount() const { return int(m_rows.size()); }
    bool isProgressRow(int row) const { return m_more && row == m_rows.size(); }
    const models::Conversation& contactAt(int row) const { return m_rows.at(row); }
    bool more() const { return m_more; }
    bool mayEdit() const { return m_mayEdit; }

private:
    QImage photoAt(int row) const;
    void photoArrived(const QString& url);
    void refreshAll();

    QList<models::Conversation> m_rows;
    bool m_more = false;
    bool m_mayEdit = false;
    QSet<QString> m_won;
    ListPager m_pager;
    mutable QSet<QString> m_photosAsked;
};

// The clients directory's rows.
class DirectoryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        ProgressRole,
        InitialsRole,
        SubtitleRole, // "" when there is none
    };

    explicit DirectoryListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    void setPager(ListPager pager) { m_pager = std::move(pager); }
    void reset(const QList<data::DirectoryContact>& contacts);
    void append(const QList<data::DirectoryContact>& contacts);
    void setMore(bool more);

    int contactCount() const { return int(m_rows.size()); }
    bool isProgressRow(int row) const { return m_more && row == m_rows.size(); }
    const data::DirectoryContact& contactAt(int row) const { return m_rows.at(row); }

private:
    QList<data::DirectoryContact> m_rows;
    bool m_more = false;
    ListPager m_pager;
};

} // namespace zerya::ui
