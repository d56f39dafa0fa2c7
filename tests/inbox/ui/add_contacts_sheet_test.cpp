/*
 * Drives the add-contacts sheet through its real widgets, found by object name, while a local fake
 * server answers the import calls and the fixture stands in for the file picker, the date picker
 * and the questions to the user. A test sets the fixture's answers, makes a sheet, fills or picks
 * something, submits, then compares the request received, the message shown and the number of
 * times the sheet asked to close. Reading a file is asynchronous, so tests wait for reading() to
 * turn false before they look at the contacts. The last test opens the sheet over a host window
 * instead, to check layout, focus and where messages appear.
 */
#include "inbox/ui/add_contacts_sheet.h"

#include "base/clock.h"
#include "common/documents/spreadsheet_writer.h"
#include "common/models/app_user.h"
#include "store/app_database.h"
#include "store/daos/conversation_dao.h"
#include "store/local_database.h"
#include "widgets/controls/snack_bar.h"

#include "tests/fixtures/cloud_fixture.h"
#include "tests/fixtures/fake_functions_server.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_shots.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

#include <qcoro/qcorosignal.h>

using namespace zerya;
using test::FakeFunctionsServer;
using ui::AddContactsSheet;
using Reply = FakeFunctionsServer::Reply;

namespace {

// When a field may be changed depends on how services() passes it on. The fakes for picking,
// looking up and confirming read their field at each call, so picked, existingName, pickedDate and
// answer can change while a sheet is open. The loaders, the parser and defaultLookup are copied or
// read once, so they must be set before make().
class AddContactsSheetTest : public ::testing::Test {
protected:
    void SetUp() override { cloud.signInAs(QStringLiteral("agent")); }

    // The close callback only counts: the sheet stays alive after a successful save, and the test
    // can still read its message and widgets. Events are drained before returning, so loads that
    // finish at once have already filled the form.
    std::unique_ptr<AddContactsSheet> make(const QString& mode, bool homeTenant = false,
                                           const QString& role = QStringLiteral("agent"))
    {
        models::AppUser user(QStringLiteral("u1"), QStringLiteral("Ada"), QString(), QStringLiteral("t1"), role);
        auto sheet = std::make_unique<AddContactsSheet>(user, homeTenant, mode, services(user), [this] { ++closed; });
        sheet->QWidget::show();
        test::drainEvents();
        return sheet;
    }

    // Callbacks capture the fixture, so a sheet must not outlive it; the tests hold theirs in
    // local variables.
    AddContactsSheet::Services services(const models::AppUser& user)
    {
        AddContactsSheet::Services s;
        s.functions = data::CallableClient(server.url(), cloud.auth());
        s.pickFile = [this](QWidget*) { return picked; };
        // Logs the digits it was asked for, so a test can prove that a refused number was never
        // looked up. It has no suspension point and therefore answers within the call.
        s.existing = [this](QString digits) -> QCoro::Task<std::optional<QString>> {
            looked.append(digits);
            const auto copy = existingName;
            co_return copy;
        };
        s.pickDate = [this](QWidget*, const QString& title, QDate initial, QDate first,
                            QDate last) -> std::optional<QDate> {
            pickerCalls.append({title, initial, first, last});
            return pickedDate;
        };
        s.confirmOverwrite = [this](QWidget*, const QString& name) {
            asked.append(name);
            return answer;
        };
        // These three stay empty unless a test fills them, and the sheet copes with that: files
        // are still parsed when no parser is given.
        s.loadSectors = loadSectors;
        s.parseFile = parseFile;
        s.loadStages = loadStages;
        // Swaps in the sheet's own lookup and leaves the other fakes in place, so the local store
        // can be tested without real dialogs.
        if (defaultLookup)
            s.existing = AddContactsSheet::defaultServices(user).existing;
        return s;
    }
    // Gives an empty string when no message is showing, so a missing message fails the comparison
    // instead of crashing the test.
    QString snack(QWidget* w) const
    {
        auto* bar = ui::SnackBar::current(w);
        return bar ? bar->message() : QString();
    }

    test::CloudFixture cloud;
    FakeFunctionsServer server;
    std::optional<AddContactsSheet::PickedFile> picked;
    // No value means that nobody has the number yet, and no overwrite question is asked.
    std::optional<QString> existingName;
    bool defaultLookup = false;
    std::function<QCoro::Task<QStringList>()> loadSectors, loadStages;
    std::function<QList<data::ContactMap>(const QByteArray&, const QString&)> parseFile;
    struct PickerCall {
        QString title;
        QDate initial, first, last;
    };
    QList<PickerCall> pickerCalls;
    // No value plays a user who cancels the picker.
    std::optional<QDate> pickedDate;
    bool answer = false;
    QStringList looked, asked;
    int closed = 0;
};

} // namespace

TEST_F(AddContactsSheetTest, ManualNumberChecksAndOverwriteQuestion)
{
    auto sheet = make(QStringLiteral("manual"));
    // Without its plus sign, space and dash this is 2438100, seven digits: too short, and refused
    // before any lookup or request.
    sheet->findChild<QLineEdit*>(QStringLiteral("phone"))->setText(QStringLiteral("+243 81-00"));
    test::await(sheet->submit());
    EXPECT_EQ(snack(sheet.get()), QStringLiteral("Numéro invalide."));
    EXPECT_TRUE(looked.isEmpty());

    // The contact now exists while answer is still false: the question is asked once, nothing is
    // sent, and the sheet stays open with the number exactly as typed, spaces included.
    existingName = QStringLiteral("243810000001");
    sheet->findChild<QLineEdit*>(QStringLiteral("phone"))->setText(QStringLiteral("+243 810 000 001"));
    test::await(sheet->submit());
    EXPECT_EQ(asked, QStringList{"243810000001"});
    EXPECT_EQ(server.requests().size(), 0);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(sheet->findChild<QLineEdit*>(QStringLiteral("phone"))->text(), QStringLiteral("+243 810 000 001"));

    // Same sheet, same number, but the user now agrees; the request must say so with overwrite set
    // to true.
    answer = true;
    server.on("importContacts", [](const FakeFunctionsServer::Request&) {
        return Reply::ok(QVariantMap{{"created", 0}, {"updated", 1}});
    });
    // Typed with a decimal comma, sent with a point: 12,5 becomes 12.5.
    sheet->findChild<QLineEdit*>(QStringLiteral("amount"))->setText(QStringLiteral("12,5"));
    test::await(sheet->submit());
    ASSERT_EQ(server.requests().size(), 1);
    const QVariantMap sent = server.requests()[0].data.toMap();
    EXPECT_EQ(sent.value("overwrite"), true);
    EXPECT_EQ(sent.value("contacts").toList().value(0).toMap().value("montantAbonnement"), "12.5");
    EXPECT_EQ(closed, 1);
}

TEST_F(AddContactsSheetTest, FileModeCountsSaveAndUnreadableFile)
{
    auto sheet = make(QStringLiteral("file"));
    auto* save = sheet->findChild<QPushButton*>(QStringLiteral("saveContacts"));
    auto* count = sheet->findChild<QLabel*>(QStringLiteral("contactCount"));
    EXPECT_FALSE(save->isEnabled());

    // The picker fake hands back whatever is in picked, so it is set before pickFile() is called;
    // the wait then runs the event loop until the result has reached the sheet.
    const auto pick = [&](AddContactsSheet::PickedFile file) {
        picked = std::move(file);
        sheet->pickFile();
        ASSERT_TRUE(test::waitUntil([&] { return !sheet->reading(); }));
    };
    // There is a header and a row but no number column, so nothing can be imported: the button
    // stays off and the count stays hidden instead of showing zero.
    pick({"vide.csv", "Nom;Ville\nAda;Goma\n", {}});
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(count->isHidden());

    pick({"clients.csv", "Numéro;Nom\n243810000001;Ada\n243810000002;Bo\n", {}});
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(count->text(), QStringLiteral("2 contact(s) détecté(s)."));

    // The name says workbook but the bytes are plain text. The two contacts of the file before
    // must go too, or saving would send rows from a file that is no longer the chosen one.
    pick({"abime.xlsx", "pas un classeur", {}});
    EXPECT_TRUE(snack(sheet.get()).startsWith(QStringLiteral("Fichier illisible")));
    EXPECT_EQ(sheet->contacts().size(), 0) << "the previous file is let go";
    EXPECT_FALSE(save->isEnabled());
    // Picked again because the unreadable file cleared the selection, and the submit below needs
    // rows to send.
    pick({"clients.csv", "Numéro;Nom\n243810000001;Ada\n243810000002;Bo\n", {}});

    server.on("importContacts", [](const FakeFunctionsServer::Request&) {
        return Reply::ok(QVariantMap{{"created", 2}, {"invalid", 3}});
    });
    test::await(sheet->submit());
    const QVariantMap sent = server.requests().value(0).data.toMap();
    EXPECT_EQ(sent.value("keepInvalid"), true);
    // No stage was chosen, so the key is left out altogether and not sent empty.
    EXPECT_FALSE(sent.contains("assignStage"));
    EXPECT_EQ(closed, 1);
    // With no invalid row there is nothing to add to the message; with three, the notice opens
    // with a dash, ready to follow other text.
    EXPECT_TRUE(AddContactsSheet::invalidNotice(0).isEmpty());
    EXPECT_TRUE(AddContactsSheet::invalidNotice(3).startsWith(QStringLiteral(" — 3 fiche(s) importée(s)")));
}

// The file is read and parsed on a worker thread while the sheet shows its
// progress; a sheet closed meanwhile drops the result.
TEST_F(AddContactsSheetTest, FileIsParsedOffTheUiThreadAndAClosedSheetDropsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clients.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Numéro;Nom\n243810000001;Ada\n");
    }
    // Two semaphores hold the worker in the middle of its parse: it releases entered on arrival,
    // then blocks until the test gives it release. The atomics are written on the worker and read
    // on the UI thread.
    struct Gate {
        QSemaphore entered, release;
        std::atomic<QThread*> thread = nullptr;
        std::atomic<int> parsed = 0;
    };
    // Shared with the parser callback, so the gate lives as long as either side still needs it.
    auto gate = std::make_shared<Gate>();
    parseFile = [gate](const QByteArray& bytes, const QString& extension) {
        gate->thread = QThread::currentThread();
        gate->entered.release();
        gate->release.acquire();
        ++gate->parsed;
        return data::ContactRepository::parseFile(bytes, extension);
    };
    // Bytes are empty and a path is given, so the content has to be read from disk, unlike the
    // picks that carry their bytes with them.
    picked = AddContactsSheet::PickedFile{QStringLiteral("clients.csv"), {}, path};

    for (const bool closeFirst : {false, true}) {
        SCOPED_TRACE(closeFirst ? "closed while reading" : "kept open");
        auto sheet = make(QStringLiteral("file"));
        auto* progress = sheet->findChild<QWidget*>(QStringLiteral("fileProgress"));
        auto* save = sheet->findChild<QPushButton*>(QStringLiteral("saveContacts"));
        sheet->pickFile();
        // Polled with tryAcquire because a blocking acquire would stop the event loop that the
        // sheet needs meanwhile.
        ASSERT_TRUE(test::waitUntil([&] { return gate->entered.tryAcquire(); }));
        // The UI thread is free meanwhile: it shows the progress.
        EXPECT_NE(gate->thread.load(), QThread::currentThread());
        EXPECT_TRUE(sheet->reading());
        EXPECT_FALSE(progress->isHidden());
        EXPECT_FALSE(save->isEnabled());
        // The counter runs on across both rounds: it is 0 here in the first and 1 in the second,
        // hence a comparison with the value before.
        const int before = gate->parsed;
        if (closeFirst) {
            // Destroyed while the worker is still held, so the result is certain to arrive after
            // the sheet has gone.
            sheet.reset();
            gate->release.release();
            ASSERT_TRUE(test::waitUntil([&] { return gate->parsed == before + 1; }));
            // The counter rises before the real parse begins, so reaching it does not mean the
            // worker is done. Waiting for the pool lets the task end, and draining then delivers
            // what it posted while the test can still catch a crash.
            QThreadPool::globalInstance()->waitForDone();
            test::drainEvents(); // the result comes back to nobody
            continue;
        }
        gate->release.release();
        ASSERT_TRUE(test::waitUntil([&] { return !sheet->reading(); }));
        EXPECT_TRUE(progress->isHidden());
        EXPECT_EQ(sheet->contacts().size(), 1);
        EXPECT_TRUE(save->isEnabled());
    }
}

// Two conditions are told apart. The extra fields depend on the workspace alone: an agent in it
// sees them, an administrator elsewhere does not. The subscriber mode needs both the workspace and
// the administrator role. Since findChild also finds hidden children, a null result means that the
// button was never created, not just hidden.
TEST_F(AddContactsSheetTest, DosraPartsOnlyInTheOperatorsWorkspace)
{
    auto outside = make(QStringLiteral("manual"), false, QStringLiteral("tenant_admin"));
    EXPECT_EQ(outside->findChild<QPushButton*>(QStringLiteral("mode_abonnes")), nullptr);
    EXPECT_TRUE(outside->findChild<QWidget*>(QStringLiteral("dosraFields"))->isHidden());
    auto agent = make(QStringLiteral("manual"), true);
    EXPECT_EQ(agent->findChild<QPushButton*>(QStringLiteral("mode_abonnes")), nullptr);
    EXPECT_FALSE(agent->findChild<QWidget*>(QStringLiteral("dosraFields"))->isHidden());
    auto admin = make(QStringLiteral("abonnes"), true, QStringLiteral("tenant_admin"));
    EXPECT_NE(admin->findChild<QPushButton*>(QStringLiteral("mode_abonnes")), nullptr);
}

TEST_F(AddContactsSheetTest, ExistingContactIsFoundInTheLocalStoreFirst)
{
    // Declared before the database, so the folder is removed after the test's own reference to the
    // database has been dropped.
    QTemporaryDir dir;
    auto database = db::AppDatabase::open(dir.filePath("zerya.sqlite"));
    test::await(database->ready());
    // One row gets a name and the other none, to cover both texts of the overwrite question.
    auto named = db::ConversationsCompanion::insert("243810000002", "t1", 1);
    named.set(db::conversations::contactName, QStringLiteral("Bo"));
    test::await(database->conversationDao().upsertBatch(
        "t1", {db::ConversationsCompanion::insert("243810000001", "t1", 1), named}));
    // This sets a process-wide database, which is why it is put back to null once the submits are
    // done; later tests would otherwise find these rows.
    db::setLocalDatabase(database);
    defaultLookup = true;
    auto sheet = make(QStringLiteral("manual"));
    auto* phone = sheet->findChild<QLineEdit*>(QStringLiteral("phone"));

    server.on("importContacts", [](const FakeFunctionsServer::Request&) {
        return Reply::ok(QVariantMap{{"created", 1}});
    });
    // No cloud app here: only the local rows can answer.
    for (const QString number : {"243810000001", "243810000002", "243810000003"}) {
        // The answer stays false throughout. The first number exists without a name, so the
        // question shows its digits; the second shows Bo; the third is unknown, so it is sent
        // without a question and with overwrite false.
        phone->setText(number);
        test::await(sheet->submit());
    }
    db::setLocalDatabase(nullptr);
    EXPECT_EQ(asked, (QStringList{"243810000001", "Bo"}));
    ASSERT_EQ(server.requests().size(), 1); // only the unknown number was sent
    EXPECT_EQ(server.requests()[0].data.toMap().value("overwrite"), false);
}

TEST_F(AddContactsSheetTest, EndDatePickerWritesTheDateAndTheClearButtonEmptiesIt)
{
    // Fixes today at 10 March 2026, so the picker's bounds can be checked exactly: they run from 1
    // January five years back (2021) to 1 January six years ahead (2032). The clock is declared
    // before the scope that installs it, so it outlives it.
    VirtualClock clock(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
    ScopedClock scoped(clock);
    auto sheet = make(QStringLiteral("manual"), true);
    auto* fin = sheet->findChild<QLineEdit*>(QStringLiteral("finAbonnement"));
    auto* action = fin->findChild<QAction*>(QStringLiteral("finAbonnementAction"));
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(fin->isReadOnly());
    EXPECT_TRUE(action->toolTip().isEmpty());

    // No date is set yet, so the picker returns nothing and the field must stay empty.
    QTest::mouseClick(fin, Qt::LeftButton); // cancelled
    EXPECT_TRUE(fin->text().isEmpty());
    pickedDate = QDate(2027, 2, 3);
    // One action has two roles: on an empty field it opens the picker, on a filled one it clears
    // the date. The tooltip tells which role is current, and is empty for the first.
    action->trigger();
    EXPECT_EQ(fin->text(), "2027-02-03");
    EXPECT_EQ(action->toolTip(), QStringLiteral("Effacer la date"));
    QTest::mouseClick(fin, Qt::LeftButton); // reopened on the field's date
    // Counts the cancelled click, the action and the second click. The first opened on today,
    // since the field was empty, and the third on the date already in it.
    ASSERT_EQ(pickerCalls.size(), 3);
    EXPECT_EQ(pickerCalls[0].title, QStringLiteral("Fin d'abonnement"));
    EXPECT_EQ(pickerCalls[0].initial, QDate(2026, 3, 10));
    EXPECT_EQ(pickerCalls[0].first, QDate(2021, 1, 1));
    EXPECT_EQ(pickerCalls[0].last, QDate(2032, 1, 1));
    EXPECT_EQ(pickerCalls[2].initial, QDate(2027, 2, 3));

    action->trigger(); // now the clear button
    EXPECT_TRUE(fin->text().isEmpty());
    // Still three: clearing must not open the picker.
    EXPECT_EQ(pickerCalls.size(), 3);
    EXPECT_TRUE(action->toolTip().isEmpty());
}

TEST_F(AddContactsSheetTest, StagesDoNotWaitForASlowSectorList)
{
    QTimer never; // a sector list that never arrives
    // Waits for the timeout of a timer that has not been started, so the task stays suspended
    // while the sheet is built and shown.
    loadSectors = [&never]() -> QCoro::Task<QStringList> {
        co_await qCoro(&never, &QTimer::timeout);
        co_return QStringList{"Boutique"};
    };
    loadStages = []() -> QCoro::Task<QStringList> { co_return QStringList{"Nouveau", "Client"}; };
    auto sheet = make(QStringLiteral("file"));
    auto* fileStage = sheet->findChild<QComboBox*>(QStringLiteral("fileStage"));
    // One entry comes before the two stages, which puts Client at index 2. If the stages were
    // loaded only after the sectors, they would still be missing here.
    ASSERT_EQ(fileStage->count(), 3);
    EXPECT_EQ(fileStage->itemText(2), QStringLiteral("Tous → Client"));
    EXPECT_FALSE(sheet->findChild<QLabel*>(QStringLiteral("keepInvalidLine"))->text().isEmpty());
    // The sector list arrives after all: its wait ends with the test.
    never.setSingleShot(true);
    // A single shot at zero delay fires during the drain below, so the suspended coroutine
    // finishes while the sheet and the timer both still exist.
    never.start(0);
    test::drainEvents();
}

TEST_F(AddContactsSheetTest, SubscriberImportAndItsRefusal)
{
    auto sheet = make(QStringLiteral("abonnes"), true, QStringLiteral("tenant_admin"));
    server.on("importSubscribers", [](const FakeFunctionsServer::Request&) {
        return Reply::error("FAILED_PRECONDITION", "Base Dosra injoignable.", 400);
    });
    test::await(sheet->importSubscribers());
    // The server's own text is shown word for word, as a failure. The sheet stays open and its
    // button works again, so the user can retry.
    EXPECT_EQ(snack(sheet.get()), QStringLiteral("Base Dosra injoignable."));
    EXPECT_EQ(ui::SnackBar::current(sheet.get())->kind(), ui::SnackKind::Failure);
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(sheet->findChild<QPushButton*>(QStringLiteral("importSubscribers"))->isEnabled());

    // Registering the same name again replaces the refusal, and the second import runs on the same
    // sheet.
    server.on("importSubscribers", [](const FakeFunctionsServer::Request&) {
        return Reply::ok(QVariantMap{{"created", 2}, {"updated", 1}, {"clients", 1}, {"skipped", 0}});
    });
    sheet->findChild<QCheckBox*>(QStringLiteral("keepInvalid"))->setChecked(false);
    test::await(sheet->importSubscribers());
    // The whole map is compared, so the call must carry this one setting and nothing else, with
    // the value of the box as it was just changed.
    EXPECT_EQ(server.requests().last().data.toMap(), (QVariantMap{{"keepInvalid", false}}));
    EXPECT_EQ(snack(sheet.get()), QStringLiteral("Abonnés importés : 2 créé(s), 1 mis à jour, 1 client(s)."));
    EXPECT_EQ(closed, 1);
}

namespace {

// Builds a workbook in memory with the reader's own column titles as its single row. The header is
// therefore recognised, and the only thing lacking is contacts.
QByteArray headerOnlyWorkbook()
{
    QVariantList header;
    for (const QString& title : data::ContactRepository::columnTitles())
        header << title;
    zerya::services::SpreadsheetSheet sheet;
    sheet.rows = {header};
    const QList<zerya::services::SpreadsheetSheet> sheets{sheet};
    return zerya::services::writeXlsx(sheets);
}

} // namespace

// A file that gives nothing to import says why in French and lets go of the
// file chosen before, so the sheet never shows a count it would not send.
TEST_F(AddContactsSheetTest, FilesWithNothingToImportSayWhyAndClearTheSelection)
{
    QTemporaryDir dir;
    const QString emptyPath = dir.filePath(QStringLiteral("vide.xlsx"));
    {
        // Opening for writing creates the file, and closing it unwritten leaves zero bytes.
        QFile file(emptyPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The message is matched as a beginning only, so a case may leave out the end of a longer
    // text.
    struct Case {
        const char* what;
        AddContactsSheet::PickedFile file;
        QString message;
    };
    // Extension and content disagree in several cases, so both the name and the bytes count. The
    // GIF bytes need their explicit length of 9 (six letters, two zero bytes, one more): built
    // from the literal alone, the array would stop at the first zero byte and hold six.
    const Case cases[] = {
        {"0 byte", {"vide.xlsx", {}, emptyPath}, "Le fichier « vide.xlsx » est vide"},
        {"header only", {"entete.csv", "Numéro WhatsApp;Nom\n", {}}, "Aucun contact trouvé dans « entete.csv »"},
        {"header only, workbook", {"entete.xlsx", headerOnlyWorkbook(), {}}, "Aucun contact trouvé dans « entete.xlsx »"},
        // The reader's own words say why.
        {"not a workbook", {"photo.xlsx", "\x89PNG\r\n", {}},
         "Fichier illisible : « photo.xlsx ». Ce fichier n'est pas un classeur Excel (.xlsx)."},
        {"binary named csv", {"photo.csv", QByteArray("GIF89a\0\0\x01", 9), {}},
         "Fichier illisible : « photo.csv ». Ce n'est pas un fichier texte CSV."},
        {"other kind of file", {"devis.pdf", "%PDF-1.4", {}}, "Fichier illisible : « devis.pdf »"},
    };
    auto sheet = make(QStringLiteral("file"));
    auto* save = sheet->findChild<QPushButton*>(QStringLiteral("saveContacts"));
    auto* button = sheet->findChild<QPushButton*>(QStringLiteral("pickFile"));
    const auto pick = [&](AddContactsSheet::PickedFile file) {
        picked = std::move(file);
        sheet->pickFile();
        ASSERT_TRUE(test::waitUntil([&] { return !sheet->reading(); }));
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A good file comes first in every round. Without it the selection would already be empty,
        // and the checks after the bad file would pass even if nothing had been cleared.
        pick({"clients.csv", "Numéro;Nom\n243810000001;Ada\n", {}});
        ASSERT_EQ(sheet->contacts().size(), 1);
        pick(k.file);
        EXPECT_TRUE(snack(sheet.get()).startsWith(k.message)) << snack(sheet.get()).toStdString();
        EXPECT_TRUE(sheet->contacts().isEmpty());
        EXPECT_FALSE(save->isEnabled());
        // The button asks for a file again, so it no longer stands for a chosen one.
        EXPECT_EQ(button->text(), QStringLiteral("Choisir un fichier (CSV / XLSX)"));
    }
}

// A file too large, or one that cannot be opened, is refused in French
// before anything is parsed.
TEST_F(AddContactsSheetTest, FilesTooLargeOrUnopenableAreRefusedBeforeParsing)
{
    QTemporaryDir dir;
    const QString largePath = dir.filePath(QStringLiteral("gros.csv"));
    {
        QFile file(largePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that must be refused. Resizing gives the file
        // its length without writing any content.
        ASSERT_TRUE(file.resize(data::ContactRepository::kMaxFileBytes + 1));
    }
    // Atomic because the parser may run on a worker thread, and shared so that the callback keeps
    // the counter alive.
    auto parses = std::make_shared<std::atomic<int>>(0);
    parseFile = [parses](const QByteArray& bytes, const QString& extension) {
        ++*parses;
        return data::ContactRepository::parseFile(bytes, extension);
    };
    // Both cases give a path and no bytes, since the refusal concerns the file on disk. The second
    // path is never created, so opening it fails.
    const std::pair<AddContactsSheet::PickedFile, QString> cases[] = {
        {{"gros.csv", {}, largePath},
         "Le fichier « gros.csv » est trop volumineux : 20 Mo au plus. Découpez-le en plusieurs fichiers."},
        {{"absent.csv", {}, dir.filePath(QStringLiteral("absent.csv"))},
         "Impossible d'ouvrir « absent.csv » : vérifiez que le fichier existe toujours et que vous avez le droit "
         "de le lire."},
    };
    auto sheet = make(QStringLiteral("file"));
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(file.name.toStdString());
        picked = file;
        sheet->pickFile();
        ASSERT_TRUE(test::waitUntil([&] { return !sheet->reading(); }));
        EXPECT_EQ(snack(sheet.get()), message);
        EXPECT_TRUE(sheet->contacts().isEmpty());
    }
    // Checked after both cases: neither refusal may have reached the parser.
    EXPECT_EQ(parses->load(), 0);
}

// Under a header, a row without a usable number is kept while "Importer les
// fiches au numéro invalide" is ticked, and sent with its number as read.
TEST_F(AddContactsSheetTest, RowsWithoutANumberFollowTheKeepInvalidBox)
{
    auto sheet = make(QStringLiteral("file"));
    // Three rows under a recognised header: a full number, an empty one and one of two digits.
    // With the box ticked all three count; without it only Ada's row does.
    picked = AddContactsSheet::PickedFile{"clients.csv", "Numéro WhatsApp;Nom\n243810000001;Ada\n;Sans numéro\n12;Court\n", {}};
    sheet->pickFile();
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->reading(); }));
    auto* box = sheet->findChild<QCheckBox*>(QStringLiteral("keepInvalid"));
    auto* count = sheet->findChild<QLabel*>(QStringLiteral("contactCount"));
    ASSERT_TRUE(box->isChecked());
    EXPECT_EQ(count->text(), QStringLiteral("3 contact(s) détecté(s)."));
    // No file is picked again here, so the sheet must keep the invalid rows aside and recount from
    // them when the box changes.
    box->setChecked(false);
    EXPECT_EQ(count->text(), QStringLiteral("1 contact(s) détecté(s)."));
    box->setChecked(true);

    server.on("importContacts", [](const FakeFunctionsServer::Request&) {
        return Reply::ok(QVariantMap{{"created", 1}, {"invalid", 2}});
    });
    test::await(sheet->submit());
    ASSERT_EQ(server.requests().size(), 1);
    const QVariantMap sent = server.requests()[0].data.toMap();
    QStringList phones, names;
    for (const QVariant& c : sent.value("contacts").toList()) {
        phones << c.toMap().value("phone").toString();
        names << c.toMap().value("name").toString();
    }
    // Rows go out in file order, and the bad numbers are sent unchanged, one empty and one as 12,
    // so that each name stays with its own number.
    EXPECT_EQ(phones, (QStringList{"243810000001", "", "12"}));
    EXPECT_EQ(names, (QStringList{"Ada", "Sans numéro", "Court"}));
    EXPECT_EQ(sent.value("keepInvalid"), true);
}

// The note lists every column the reader recognises, the template's own
// header included: the same titles the template writes and the reader maps.
TEST_F(AddContactsSheetTest, ImportNoteListsEveryRecognisedColumn)
{
    const QStringList titles = data::ContactRepository::columnTitles();
    // Titles and keys are matched by position, so the two lists must have the same length before
    // the loop below can index both.
    ASSERT_EQ(titles.size(), data::contactKeys().size());
    EXPECT_EQ(titles.first(), QStringLiteral("Numéro WhatsApp"));
    const auto header = data::ContactRepository::mapHeader(titles);
    ASSERT_TRUE(header);
    // Title i must map to key i at column i. The default of -1 makes an unmapped key fail, because
    // 0 is a valid column.
    for (int i = 0; i < titles.size(); ++i)
        EXPECT_EQ(header->value(data::contactKeys()[i], -1), i) << titles[i].toStdString();
    auto sheet = make(QStringLiteral("file"));
    const QString note = sheet->findChild<QLabel*>(QStringLiteral("importNote"))->text();
    for (const QString& title : titles)
        EXPECT_TRUE(note.contains(title)) << title.toStdString();
}

// Opened over a 900 px window: the form takes the height it needs, an
// error on a field out of view scrolls to it and focuses it, a message of
// the sheet leaves "Enregistrer" uncovered, and the message of a save that
// closes the sheet shows on the window beneath.
TEST_F(AddContactsSheetTest, SheetOverAWindowShowsItsErrorsAndMessages)
{
    QWidget host;
    host.resize(1000, 900);
    host.show();
    models::AppUser user(QStringLiteral("u1"), QStringLiteral("Ada"), QString(), QStringLiteral("t1"),
                         QStringLiteral("agent"));
    AddContactsSheet::Services s = services(user);
    // With no lookup the sheet goes straight from a valid number to the request, so no overwrite
    // question can interrupt this test.
    s.existing = {};
    // The task ends only when the sheet is closed, so it is kept here and awaited at the very end.
    auto opened = AddContactsSheet::open(&host, user, true, QStringLiteral("manual"), s);
    AddContactsSheet* sheet = nullptr;
    // Opening returns a task and not the sheet, so the sheet is searched for in the other
    // top-level windows. It counts as found only once its window is visible, because the sizes
    // below mean nothing before that.
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (!sheet && top != &host)
                sheet = top->findChild<AddContactsSheet*>();
        return sheet && sheet->window()->isVisible();
    }));
    QWidget* dialog = sheet->window();
    EXPECT_GT(dialog->height(), 450) << "the form is not squeezed into a small box";
    EXPECT_LE(dialog->height(), 900);
    auto* form = sheet->findChild<QScrollArea*>(QStringLiteral("contactsForm"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->verticalScrollBar()->maximum(), 0) << "room enough: nothing to scroll";

    dialog->resize(dialog->width(), 420); // a short window: the phone field scrolls out of view
    test::drainEvents();
    // Scrolled to the bottom, so the phone field is out of view before the error occurs and the
    // sheet has to bring it back.
    form->verticalScrollBar()->setValue(form->verticalScrollBar()->maximum());
    auto* phone = sheet->findChild<QLineEdit*>(QStringLiteral("phone"));
    auto* error = sheet->findChild<QLabel*>(QStringLiteral("phoneError"));
    phone->setText(QStringLiteral("12"));
    test::await(sheet->submit());
    test::drainEvents();
    EXPECT_FALSE(error->isHidden());
    EXPECT_TRUE(phone->hasFocus());
    const QRect viewport(QPoint(0, 0), form->viewport()->size());
    // Mapped into the viewport's coordinates, where the whole field must lie inside the visible
    // area; having the focus alone would not show that.
    const QRect phoneInView(phone->mapTo(form->viewport(), QPoint(0, 0)), phone->size());
    EXPECT_TRUE(viewport.contains(phoneInView)) << "the field in error is scrolled into view";

    auto* save = sheet->findChild<QPushButton*>(QStringLiteral("saveContacts"));
    auto* bar = ui::SnackBar::current(sheet);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->message(), QStringLiteral("Numéro invalide."));
    test::drainEvents();
    const QRect saveInWindow(save->mapTo(dialog, QPoint(0, 0)), save->size());
    EXPECT_FALSE(bar->geometry().intersects(saveInWindow)) << "the message leaves the button visible";

    server.on("importContacts", [](const FakeFunctionsServer::Request&) {
        return Reply::ok(QVariantMap{{"created", 1}});
    });
    // The message stays while the number is still short, and its line keeps
    // its room: the name field does not move when it goes.
    test::shootWidget(dialog, QStringLiteral("add-contacts-phone-error"));
    auto* name = sheet->findChild<QLineEdit*>(QStringLiteral("name"));
    // Measured while the error line is visible and compared again after it has gone, so a layout
    // that collapsed the empty line would be noticed.
    const int nameAt = name->mapTo(dialog, QPoint()).y();
    phone->setText(QStringLiteral("2438100"));
    EXPECT_FALSE(error->isHidden()) << "seven digits are still refused";
    phone->setText(QStringLiteral("243810000001"));
    EXPECT_TRUE(error->isHidden()) << "a valid number clears the error";
    test::drainEvents();
    EXPECT_EQ(name->mapTo(dialog, QPoint()).y(), nameAt);
    test::await(sheet->submit());
    // Waits until the sheet has closed; only then is the message looked for on the host. The reply
    // gave no updated count, and the text shows it as 0.
    test::await(std::move(opened));
    ASSERT_NE(ui::SnackBar::current(&host), nullptr);
    EXPECT_EQ(ui::SnackBar::current(&host)->message(), QStringLiteral("1 ajouté(s), 0 mis à jour ✅"));
}
