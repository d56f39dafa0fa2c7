#pragma once

// Records new clients: one typed by hand, a list read from a CSV or .xlsx
// file, or (operator's workspace only) every Dosra subscriber. The server
// creates or completes each client's conversation.

#include "common/cloud/callable_client.h"
#include "inbox/data/contact_repository.h"
#include "inbox/state/add_contacts_controller.h"
#include "widgets/controls/snack_bar.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QScrollArea;
class QPushButton;
class QStackedWidget;

namespace zerya::models {
struct AppUser;
}

namespace zerya::ui {

class AddContactsSheet : public QWidget {
    Q_OBJECT
public:
    // The bytes, or else the path the sheet reads them from.
    using PickedFile = state::inbox::PickedContactsFile;

    // Everything the sheet reaches outside itself, replaceable in tests.
    struct Services {
        data::CallableClient functions;
        // The picked file ("csv", "xlsx", "xls"); nullopt when cancelled.
        std::function<std::optional<PickedFile>(QWidget* parent)> pickFile;
        // The contacts of a file's bytes, on a worker thread; none:
        // ContactRepository::parseFile.
        std::function<QList<data::ContactMap>(const QByteArray& bytes, const QString& extension)> parseFile;
        std::function<QCoro::Task<QStringList>()> loadSectors;
        std::function<QCoro::Task<QStringList>()> loadStages;
        // The name of the contact holding these digits (the number when it
        // has none); nullopt when there is none.
        std::function<QCoro::Task<std::optional<QString>>(QString digits)> existing;
        // Returns once the device holds these new contacts (or gives up):
        // the list behind the sheet, read again at its close, shows them.
        std::function<QCoro::Task<void>(QStringList ids)> stored;
        std::function<bool(QWidget* parent, const QString& name)> confirmOverwrite;
        // A date chosen between first and last, opened on initial; nullopt
        // when cancelled.
        std::function<std::optional<QDate>(QWidget* parent, const QString& title, QDate initial, QDate first,
                                           QDate last)>
            pickDate;
        std::function<QCoro::Task<bool>()> loadAutoRefresh;
        std::function<QCoro::Task<void>(bool)> saveAutoRefresh;
        // Where the template is written; empty: the documents folder.
        QString templateFolder;
        std::function<void(const QString& path)> openFile;
    };

    // homeTenant: the user's workspace is the operator's own.
    AddContactsSheet(const models::AppUser& user, bool homeTenant, QString initialMode, Services services,
                     std::function<void()> close, QWidget* parent = nullptr);

    // Opens the sheet over the context; completes when it closes. (Hides
    // QWidget::show: call QWidget::show() on an instance.)
    static QCoro::Task<void> show(QWidget* context, const models::AppUser& user, bool homeTenant,
                                  QString initialMode = QStringLiteral("manual"));
    // The same with the given services.
    static QCoro::Task<void> open(QWidget* context, const models::AppUser& user, bool homeTenant,
                                  QString initialMode, Services services);
    static Services defaultServices(const models::AppUser& user);
    // The height the form wants, at most `available` when that is given.
    int fittingHeight(int available) const;

    QString mode() const { return m_mode; }
    void setMode(const QString& mode);
    // The contacts read from the file that a save would send: those with an
    // invalid number only while they are to be imported.
    QList<data::ContactMap> contacts() const { return m_flows->contacts(); }
    bool saving() const { return m_flows->saving(); }
    // A picked file being read and parsed (off the UI thread).
    bool reading() const { return m_flows->reading(); }

    // Picks a file, then reads it; the contacts arrive when reading() ends.
    void pickFile();
    QCoro::Task<void> downloadTemplate();
    QCoro::Task<void> submit();
    QCoro::Task<void> importSubscribers();
    QCoro::Task<void> refreshInfos();
    // The subscription end date: the picker, and the clear button.
    void pickFinAbonnement();
    void clearFinAbonnement();

    // " — {n} fiche(s) importée(s) sans numéro valide : …" or empty for 0.
    static QString invalidNotice(int invalid);
    // The file mode's note, with every column the reader recognises.
    static QString importNote();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildManual();
    void updateFinAbonnementAction();
    QWidget* buildFile();
    QWidget* buildAbonnes();
    QWidget* keepInvalidTile();
    void updateState();
    void snack(const QString& text, int ms = 4000);
    // A message over the sheet, with room kept for it under the save button.
    SnackBar* showSnack(const QString& text, SnackKind kind, int ms = 4000, bool closeButton = false);
    // Where the message of a save that closes the sheet goes: the window beneath.
    QWidget* messageHost() const;
    // The field's error under it; the form scrolls to it and the field takes the focus.
    void showFieldError(QLineEdit* edit, QLabel* label, const QString& text);
    void clearFieldError(QLineEdit* edit, QLabel* label);
    // A save's end: its failure over the sheet, or its success beneath it as the sheet closes.
    void endSave(const state::inbox::ContactsCallOutcome& outcome);
    void loadAll();

    const bool m_isAdmin;
    const bool m_homeTenant;
    QString m_mode;
    Services m_services;
    std::function<void()> m_close;
    state::inbox::AddContactsController* m_flows = nullptr;

    QStackedWidget* m_stack = nullptr;
    QScrollArea* m_formScroll = nullptr;
    QWidget* m_snackRoom = nullptr;
    QLabel* m_phoneError = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_company = nullptr;
    QLineEdit* m_telAppel = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_idm = nullptr;
    QLineEdit* m_finAbonnement = nullptr;
    QAction* m_finAbonnementAction = nullptr;
    QLineEdit* m_amount = nullptr;
    QComboBox* m_sector = nullptr;
    QComboBox* m_stage = nullptr;
    QWidget* m_stageBox = nullptr;
    QComboBox* m_fileStage = nullptr;
    QWidget* m_fileStageBox = nullptr;
    QPushButton* m_fileButton = nullptr;
    QPushButton* m_templateButton = nullptr;
    QProgressBar* m_fileProgress = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_columns = nullptr; // how the file's columns were read
    QPushButton* m_save = nullptr;
    QPushButton* m_importButton = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QCheckBox* m_autoRefresh = nullptr;
    QList<QCheckBox*> m_keepInvalidBoxes;

    bool m_overwrite = false;
};

} // namespace zerya::ui
