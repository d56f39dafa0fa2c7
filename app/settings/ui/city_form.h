#pragma once

// The sheet in which one branch is created or edited. It works on copies
// and writes nothing: "Enregistrer" hands back a complete new branch, which
// the branches screen saves.

#include "common/models/business_sector.h"
#include "common/models/city.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QComboBox;
class QLineEdit;
class QVBoxLayout;

namespace zerya::cloud {
class DocumentStore;
}

namespace zerya::ui {

class CityForm : public QWidget {
    Q_OBJECT
public:
    // (name, uid), in the order the branches screen holds them.
    using Member = QPair<QString, QString>;
    struct TimeZone {
        QString label;
        std::optional<int> offset; // none: a group caption
    };

    // `documents`: where the business sectors are read (null: the process's).
    CityForm(std::optional<models::City> city, QList<Member> members,
             std::shared_ptr<cloud::DocumentStore> documents = nullptr, QWidget* parent = nullptr);

    static const QList<TimeZone>& timeZones();
    // The first zone with that offset, else "UTC+6 (valeur enregistrée)".
    static QString labelFor(int offset);
    // The adding rule of the chips editors: trims (and lower-cases), refuses
    // the empty text and a value already listed; true when it was added.
    static bool addTo(QStringList& list, const QString& typed, bool lowercase);

    // What "Enregistrer" does: commits what is typed, then emits submitted,
    // or says the name is required.
    void submit();

    // Opens the form in a sheet; completes with the branch to save, or none
    // when the sheet was dismissed.
    static QCoro::Task<std::optional<models::City>> open(QWidget* context, std::optional<models::City> city,
                                                         QList<Member> members,
                                                         std::shared_ptr<cloud::DocumentStore> documents = nullptr);

signals:
    void submitted(const models::City& city);

private:
    enum class ListKind { Agents, Relations, Cashiers };

    QCoro::Task<void> loadSectors(std::shared_ptr<cloud::DocumentStore> documents);
    void fillTimeZones();
    void fillSectors();
    void rebuildLists();
    void rebuildChips();
    QList<models::CityAgent>& listOf(ListKind kind);
    QWidget* personRow(ListKind kind, const models::CityAgent& entry, bool withHours);
    QWidget* addControl(ListKind kind);
    QComboBox* hourDropdown(const QString& objectName, std::optional<int> hour);
    void setSlot(ListKind kind, const QString& uid, std::optional<int> start, std::optional<int> end);
    QString sectorName(const QString& sectorId) const;
    void showAdIdHelp();

    std::optional<models::City> m_city;
    QList<Member> m_members;
    QList<models::BusinessSector> m_sectors;
    QList<models::CityAgent> m_agents;
    QList<models::CityAgent> m_relations;
    QList<models::CityAgent> m_cashiers;
    QStringList m_adIds;
    QStringList m_keywords;
    int m_utc = 1;
    QString m_tzLabel;
    QString m_sectorId;

    QLineEdit* m_name = nullptr;
    QLineEdit* m_idSuc = nullptr;
    QComboBox* m_timeZone = nullptr;
    QWidget* m_sectorBox = nullptr;
    QComboBox* m_sector = nullptr;
    QVBoxLayout* m_agentsBox = nullptr;
    QVBoxLayout* m_relationsBox = nullptr;
    QVBoxLayout* m_cashiersBox = nullptr;
    QLineEdit* m_adIdField = nullptr;
    QLineEdit* m_keywordField = nullptr;
    QWidget* m_adIdChips = nullptr;
    QWidget* m_keywordChips = nullptr;
};

} // namespace zerya::ui
