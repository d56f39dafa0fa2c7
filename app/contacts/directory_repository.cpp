/*
 * Supplies the client directory from two sources that yield the same DirectoryContact: a cloud
 * call, whose reply pageOf parses, and the local full-text index, whose rows searchLocal maps
 * field by field. Failures part ways: fetch lets them reach the caller, while searchLocal logs
 * them and returns an empty list. Nothing is kept between calls, so the caller holds the paging
 * cursor and passes it back in.
 */
#include "contacts/directory_repository.h"

#include "base/log.h"
#include "base/values.h"
#include "common/cloud/callable_client.h"
#include "common/models/client_details.h"
#include "common/models/record_reading.h"
#include "store/app_database.h"
#include "store/daos/conversation_dao.h"
#include "store/local_database.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace zerya::data {

namespace {

QString textOf(const QVariantMap& map, const QString& key)
{
    return models::reading::text(map, key).value_or(QString());
}

// Cuts by grapheme rather than by QChar, so an accent stored as a combining mark or an emoji of
// several code units stays whole. Without a boundary ahead toNextBoundary gives -1, and the cut
// falls back to one unit.
QString firstGrapheme(const QString& word)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    const qsizetype end = finder.toNextBoundary();
    return word.left(end > 0 ? end : 1);
}

// The business details of a local row: anything but a JSON object is none.
QVariantMap ficheOf(const QString& json)
{
    if (json.trimmed().isEmpty())
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    return doc.isObject() ? doc.object().toVariantMap() : QVariantMap();
}

} // namespace

DirectoryContact DirectoryContact::fromMap(const QVariantMap& map)
{
    DirectoryContact c;
    c.id = textOf(map, QStringLiteral("id"));
    c.contactName = textOf(map, QStringLiteral("contactName")).trimmed();
    // A received key wins over one computed here, since it goes back to the server as the cursor.
    // Without one, "Awa Diop" gives "awa diop".
    const auto lower = models::reading::text(map, QStringLiteral("contactNameLower"));
    c.contactNameLower = lower ? lower->trimmed() : c.contactName.toLower();
    c.phone = textOf(map, QStringLiteral("phone"));
    c.entreprise = textOf(map, QStringLiteral("entreprise")).trimmed();
    c.email = textOf(map, QStringLiteral("email")).trimmed();
    c.assignedTo = textOf(map, QStringLiteral("assignedTo")).trimmed();
    c.assignedToName = textOf(map, QStringLiteral("assignedToName")).trimmed();
    return c;
}

QString DirectoryContact::initials() const
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = contactName.trimmed().split(space, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    // A lone word would be both first and last, so it gives one letter: "awa" gives "A", "awa ba
    // diop" gives "AD".
    if (words.size() == 1)
        return firstGrapheme(words.first()).toUpper();
    return (firstGrapheme(words.first()) + firstGrapheme(words.last())).toUpper();
}

models::Conversation DirectoryContact::toConversation() const
{
    models::Conversation c;
    c.conversationId = id;
    c.contactName = contactName;
    c.phone = phone;
    c.lastMessageTime = QDateTime::currentDateTime();
    c.status = QStringLiteral("open");
    // Left unset instead of set to "", so a client without an agent does not look assigned to an
    // empty identifier.
    if (!assignedTo.isEmpty())
        c.assignedTo = assignedTo;
    if (!assignedToName.isEmpty())
        c.assignedToName = assignedToName;
    c.business.entreprise = entreprise;
    c.business.telWhatsapp = phone;
    c.business.email = email;
    return c;
}

DirectoryRepository::DirectoryRepository(QString tenantId, CallFunction call, std::shared_ptr<db::AppDatabase> local)
    : m_tenantId(std::move(tenantId)), m_call(std::move(call)), m_local(std::move(local))
{
    if (!m_call) {
        // The lambda captures nothing, and its arguments and the client live in the coroutine's
        // frame, so the call stays valid across the await even if the function object is gone.
        m_call = [](QString name, QVariantMap args) -> QCoro::Task<QVariantMap> {
            const CallableClient client;
            co_return co_await client.call(std::move(name), std::move(args));
        };
    }
}

DirectoryPage DirectoryRepository::pageOf(const QVariantMap& reply)
{
    DirectoryPage page;
    const QVariant contacts = reply.value(QStringLiteral("contacts"));
    // A reply without a list gives an empty page, and items that are not maps are skipped. A map
    // with a wrongly typed field still throws, which fails the whole page.
    if (contacts.typeId() == QMetaType::QVariantList) {
        for (const QVariant& item : contacts.toList()) {
            if (models::reading::isMap(item))
                page.contacts << DirectoryContact::fromMap(values::asMap(item));
        }
    }
    page.scoped = models::reading::isTrue(reply.value(QStringLiteral("scoped")));
    return page;
}

QCoro::Task<DirectoryPage> DirectoryRepository::fetch(int limit, QString afterNameLower, QString query) const
{
    QVariantMap args{{QStringLiteral("tenantId"), m_tenantId}, {QStringLiteral("limit"), limit}};
    if (!query.isEmpty())
        args.insert(QStringLiteral("query"), query);
    if (!afterNameLower.isEmpty())
        args.insert(QStringLiteral("afterNameLower"), afterNameLower);
    const QVariantMap reply = co_await m_call(QStringLiteral("listDirectoryContacts"), args);
    co_return pageOf(reply);
}

QCoro::Task<QList<DirectoryContact>> DirectoryRepository::searchLocal(QString query, QString uid,
                                                                      bool salesAgent) const
{
    QList<DirectoryContact> out;
    try {
        const std::shared_ptr<db::AppDatabase> database = m_local ? m_local : db::localDatabase();
        if (!database)
            co_return out;
        const auto rows = co_await database->conversationDao().searchFts(m_tenantId, query, kSearchLimit);
        for (const db::ConversationRow& row : rows) {
            // A row without an assignee compares as "", so a sales agent with a non-empty uid does
            // not get it.
            const QString assignee = row.assignedTo.value_or(QString());
            if (salesAgent && assignee != uid)
                continue;
            const models::ClientDetails fiche = models::ClientDetails::fromMap(ficheOf(row.businessJson));
            DirectoryContact c;
            c.id = row.id;
            c.contactName = row.contactName.trimmed();
            c.contactNameLower = c.contactName.toLower();
            c.phone = row.phone;
            c.entreprise = fiche.entreprise;
            c.email = fiche.email;
            c.assignedTo = assignee;
            c.assignedToName = row.assignedToName.value_or(QString());
            out << c;
        }
    } catch (const std::exception& e) {
        zlog("[Annuaire]", QStringLiteral("recherche locale en échec : %1").arg(QString::fromUtf8(e.what())));
        // Rows mapped before the failure are dropped too, so a partial result is not mistaken for
        // the full one.
        out.clear();
    }
    co_return out;
}

} // namespace zerya::data
