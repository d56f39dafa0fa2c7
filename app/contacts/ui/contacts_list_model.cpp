/*
 * Answers the views' questions about loaded contacts and directory clients: text for the columns,
 * and roles from which delegates draw cards, cells and rows. Both models keep their rows in
 * PagedRows, whose last row may be a progress row with no contact behind it, so each data()
 * settles that case before reading m_rows. The contacts model also holds the won stages and the
 * edit right, and announces a change of either over the loaded rows. A photo is asked for the
 * first time a view wants it; its row is repainted once the image is there.
 */
#include "contacts/ui/contacts_list_model.h"

#include "common/services/image_cache.h"
#include "contacts/ui/clients_directory_screen.h"
#include "widgets/controls/contact_avatar.h"

#include <QUrl>

namespace zerya::ui {

using models::Conversation;

namespace {

// This one string is the cache key, the entry in m_photosAsked and what photoArrived compares, so
// the trimming has to stay in one place. Empty means no photo.
QString contactsPhotoUrl(const Conversation& c)
{
    return c.avatarUrl.value_or(QString()).trimmed();
}

} // namespace

ContactsListModel::ContactsListModel(QObject* parent) : PagedRows(parent) {}

int ContactsListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ContactsListModel::data(const QModelIndex& index, int role) const
{
    // Past this check the row lies within rowCount(), which still includes the progress row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    // The progress row's number equals m_rows.size(): with 50 contacts loaded it is row 50, and
    // m_rows.at(50) would be out of range. Hence both tests come before the contact is read.
    if (role == ProgressRole)
        return isProgressRow(row);
    if (isProgressRow(row))
        return {};
    const Conversation& c = m_rows.at(row);
    const QString none = QStringLiteral("—");
    const QString stage = c.stage.value_or(QString());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn:
            return c.contactName;
        case CompanyColumn:
            return c.business.entreprise.isEmpty() ? none : c.business.entreprise;
        case WhatsAppColumn:
            return QStringLiteral("+") + c.phone;
        case PhoneColumn:
            return c.business.telAppel.isEmpty() ? none : c.business.telAppel;
        case StageColumn:
            return stage.isEmpty() ? none : stage;
        case EditColumn:
            return m_mayEdit ? QString() : none;
        default:
            return {};
        }
    case Qt::ToolTipRole:
        if (index.column() == EditColumn && m_mayEdit)
            return QStringLiteral("Modifier la fiche");
        return {};
    case IdRole:
        return c.conversationId;
    case InitialsRole:
        return c.initials();
    case PhotoRole:
        return photoAt(row);
    case CompanyLineRole: {
        const QString company = c.business.entreprise;
        if (company.isEmpty())
            return QString();
        const QString sector = c.business.secteur;
        return sector.isEmpty() ? company : company + QStringLiteral(" · ") + sector;
    }
    case NumberRole:
        return QStringLiteral("+") + c.phone;
    case StageRole:
        return stage;
    case WonRole:
        // A contact without a stage never counts as won, whatever the set holds.
        return !stage.isEmpty() && m_won.contains(stage);
    case EditableRole:
        return m_mayEdit;
    default:
        return {};
    }
}

QVariant ContactsListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case NameColumn:
        return QStringLiteral("Nom");
    case CompanyColumn:
        return QStringLiteral("Entreprise");
    case WhatsAppColumn:
        return QStringLiteral("WhatsApp");
    case PhoneColumn:
        return QStringLiteral("Téléphone");
    case StageColumn:
        return QStringLiteral("Étape de vente");
    default:
        return QString();
    }
}

void ContactsListModel::replace(const Conversation& contact)
{
    // No stop at the first match: the same conversation may stand in several rows.
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).conversationId != contact.conversationId)
            continue;
        m_rows[row] = contact;
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    }
}

void ContactsListModel::setWonStages(const QSet<QString>& won)
{
    // The screen passes the set on each render, so an equal one must not repaint the list.
    if (m_won == won)
        return;
    m_won = won;
    refreshAll();
}

void ContactsListModel::setMayEdit(bool mayEdit)
{
    if (m_mayEdit == mayEdit)
        return;
    m_mayEdit = mayEdit;
    refreshAll();
}

void ContactsListModel::refreshAll()
{
    // With no rows the last index would be row -1, hence the test. The progress row is left out,
    // as it shows none of this.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
}

QImage ContactsListModel::photoAt(int row) const
{
    const QString url = contactsPhotoUrl(m_rows.at(row));
    if (url.isEmpty())
        return {};
    auto& cache = services::ImageCache::instance();
    if (auto hit = cache.cached(QUrl(url), ContactAvatar::kPhotoMaxWidth))
        return *hit;
    if (m_photosAsked.contains(url))
        return {}; // loading, or not to be had: the initials stay
    // Noted before the load starts, since each repaint asks again until the image is cached. A
    // failed load stays noted too, so this model doesn't request that address a second time.
    m_photosAsked.insert(url);
    // data() is const, but the arrival has to emit dataChanged.
    auto* self = const_cast<ContactsListModel*>(this);
    cache.fetch(QUrl(url), ContactAvatar::kPhotoMaxWidth, self, [self, url](const QImage& image) {
        if (!image.isNull())
            self->photoArrived(url);
    });
    return {};
}

void ContactsListModel::photoArrived(const QString& url)
{
    // Several contacts may share one address, so each matching row is announced, and just its name
    // cell, where the avatar is.
    for (int row = 0; row < m_rows.size(); ++row) {
        if (contactsPhotoUrl(m_rows.at(row)) == url)
            emit dataChanged(index(row, NameColumn), index(row, NameColumn), {PhotoRole});
    }
}

DirectoryListModel::DirectoryListModel(QObject* parent) : PagedRows(parent) {}

QVariant DirectoryListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    if (role == ProgressRole)
        return isProgressRow(row);
    if (isProgressRow(row))
        return {};
    const data::DirectoryContact& c = m_rows.at(row);
    switch (role) {
    case Qt::DisplayRole:
        return ClientsDirectoryScreen::titleOf(c);
    case IdRole:
        return c.id;
    case InitialsRole:
        return c.initials();
    case SubtitleRole:
        return ClientsDirectoryScreen::subtitleOf(c);
    case CompanyRole:
        return c.entreprise;
    case PhoneRole:
        return c.phone.isEmpty() ? QString() : QStringLiteral("+") + c.phone;
    case EmailRole:
        return c.email;
    default:
        return {};
    }
}

} // namespace zerya::ui
