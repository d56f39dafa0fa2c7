#pragma once

// The contacts lists as item models: the loaded rows held in memory, plus
// one trailing row for the progress circle while more pages exist. Paging
// goes through canFetchMore/fetchMore, which ask the owning screen's pager.

#include "common/models/conversation.h"
#include "contacts/directory_repository.h"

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

// Loaded rows and, while more pages exist, one trailing progress row.
template <class Row>
class PagedRows : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size()) + (m_more ? 1 : 0);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return isProgressRow(index.row()) ? Qt::NoItemFlags : Qt::ItemIsEnabled;
    }
    bool canFetchMore(const QModelIndex& parent) const override
    {
        return !parent.isValid() && m_pager.canFetch && m_pager.canFetch();
    }
    void fetchMore(const QModelIndex& parent) override
    {
        if (!parent.isValid() && m_pager.fetch)
            m_pager.fetch();
    }

    void setPager(ListPager pager) { m_pager = std::move(pager); }
    // A new list: the view starts again from the top.
    void reset(const QList<Row>& rows)
    {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }
    // A further page, after the rows already there.
    void append(const QList<Row>& rows)
    {
        if (rows.isEmpty())
            return;
        const int first = int(m_rows.size());
        beginInsertRows({}, first, first + int(rows.size()) - 1);
        m_rows += rows;
        endInsertRows();
    }
    void setMore(bool more)
    {
        if (m_more == more)
            return;
        const int row = int(m_rows.size());
        if (more) {
            beginInsertRows({}, row, row);
            m_more = true;
            endInsertRows();
        } else {
            beginRemoveRows({}, row, row);
            m_more = false;
            endRemoveRows();
        }
    }

    int contactCount() const { return int(m_rows.size()); }
    bool isProgressRow(int row) const { return m_more && row == m_rows.size(); }
    const Row& contactAt(int row) const { return m_rows.at(row); }
    bool more() const { return m_more; }

protected:
    QList<Row> m_rows;
    bool m_more = false;
    ListPager m_pager;
};

// The contacts screen's rows: one per contact, six columns for the table
// (the cards show the first).
class ContactsListModel : public PagedRows<models::Conversation> {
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

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Every row of this contact takes the new values.
    void replace(const models::Conversation& contact);
    void setWonStages(const QSet<QString>& won);
    void setMayEdit(bool mayEdit);

    bool mayEdit() const { return m_mayEdit; }

private:
    QImage photoAt(int row) const;
    void photoArrived(const QString& url);
    void refreshAll();

    bool m_mayEdit = false;
    QSet<QString> m_won;
    mutable QSet<QString> m_photosAsked;
};

// The clients directory's rows.
class DirectoryListModel : public PagedRows<data::DirectoryContact> {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        ProgressRole,
        InitialsRole,
        SubtitleRole, // "" when there is none
        CompanyRole,
        PhoneRole, // "+243…", "" without a number
        EmailRole,
    };

    explicit DirectoryListModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
};

} // namespace zerya::ui
