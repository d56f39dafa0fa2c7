/*
 * Drives the auto message form through its own widgets, with the file picker, voice recorder,
 * upload and media deletion supplied as lambdas that answer from fixture fields and log what they
 * were asked. A test calls open(), then pick() or record(), which load one answer and block until
 * the form's media flow has ended. Results are read from content(), from child widgets found by
 * object name, and from the logs. The logs belong to the fixture, not to the form, so within a
 * test they carry over from one form to the next unless the test clears them.
 */
#include "automations/ui/auto_message_form.h"

#include "common/cloud/storage_media.h"
#include "session/section_registry.h"
#include "tests/support/sheet_host.h"
#include "tests/support/test_support.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <stdexcept>

using namespace zerya;
using models::AutoMediaType;
using models::AutoMessageContent;
using models::AutoMessageKind;
using test::await;
using ui::AutoMessageForm;

namespace {

// Sizes are counted in units of 1024 * 1024 bytes, so 3 * kMiB is 3,145,728. The qint64 type keeps
// the products in 64 bits, like the sizes they are compared with.
constexpr qint64 kMiB = 1'048'576;

class AutoMessageFormTest : public ::testing::Test, protected test::SheetHost {
protected:
    // Registers a plain label under the preview's screen name, so that the form can open its
    // preview and the tests can inspect what it was given.
    AutoMessageFormTest()
    {
        // The conversation screen's media preview is not registered here.
        ui::registerScreen(QStringLiteral("MediaPreview"), [](const ui::ScreenArgs& args, QWidget* parent) {
            auto* label = new QLabel(parent);
            // The arguments are kept as a dynamic property, which a test can read back as a map
            // without knowing the preview's class.
            label->setProperty("params", args.params);
            return static_cast<QWidget*>(label);
        });
    }
    // Sheets are closed in the destructor body, while the members that the lambdas reach through
    // this still exist. The SheetHost base is destroyed only after those members.
    ~AutoMessageFormTest() override { closeSheets(); }

    // Builds and shows a form on the host, starting from the given content. The form pointer is
    // overwritten without deleting the previous form, so tests that open several delete the
    // earlier one first.
    AutoMessageForm& open(AutoMessageContent initial = {})
    {
        AutoMessageForm::Options options;
        options.initial = std::move(initial);
        options.tenantId = QStringLiteral("t1");
        options.storageFolder = QStringLiteral("welcome");
        options.companyName = QStringLiteral("Brevlo");
        // std::exchange hands the prepared file over once and leaves nullopt behind, so a second
        // request without a new pick() gets the answer of a dismissed dialog. The recorder below
        // works the same way.
        options.pickFile = [this](QWidget*, const QStringList& extensions) {
            askedExtensions = extensions;
            return std::exchange(picked, std::nullopt);
        };
        options.record = [this](QWidget*) -> QCoro::Task<std::optional<ui::RecordedAudio>> {
            co_return std::exchange(recorded, std::nullopt);
        };
        options.upload = [this](QByteArray bytes, QString fileName, QString folder, QString contentType,
                                QString tenantId) -> QCoro::Task<QString> {
            uploads << QStringList{fileName, folder, contentType, tenantId, QString::number(bytes.size())};
            // pick() and record() return only after the flow is over, so a test cannot look at the
            // form in the middle of an upload. The two states are therefore sampled here, from
            // inside it.
            testerDuringUpload = tester() != nullptr;
            buttonsEnabledDuringUpload = form->findChild<QPushButton*>("autoMessagePick_image")->isEnabled();
            if (failUpload)
                throw std::runtime_error("storage down");
            co_return QStringLiteral("https://store/") + QString::number(uploads.size());
        };
        // A missing address is logged as an empty string, so a deletion asked for without one
        // would still show up in the list.
        options.deleteMedia = [this](std::optional<QString> url) -> QCoro::Task<void> {
            deleted << url.value_or(QString());
            co_return;
        };
        form = new AutoMessageForm(std::move(options), &host);
        // Connected after construction, so the list holds only changes made once the form exists.
        QObject::connect(form, &AutoMessageForm::uploadingChanged, [this](bool on) { uploadingSignals << on; });
        form->show();
        return *form;
    }

    // Offers a file of the given size as bytes in memory, with the path left empty, and waits for
    // the whole flow. Assertions that follow see the final state, whether the file was refused,
    // uploaded or failed to upload.
    void pick(AutoMediaType type, const QString& name, qint64 size)
    {
        picked = AutoMessageForm::PickedFile{name, QByteArray(size, 'x'), {}};
        await(form->pickMedia(type));
    }
    void record(qint64 size, qint64 durationMs)
    {
        recorded = ui::RecordedAudio{QByteArray(size, 'a'), durationMs};
        await(form->recordVoice());
    }

    // Sends a real press and release to the named button, which must exist in the current form.
    void click(const QString& name) { QTest::mouseClick(form->findChild<QAbstractButton*>(name), Qt::LeftButton); }
    // Collects the option fields whose row is shown, since findChildren also returns those in
    // hidden rows. Visibility is asked relative to the form, so the state of the host window does
    // not matter.
    QList<QLineEdit*> optionFields() const
    {
        QList<QLineEdit*> out;
        for (auto* field : form->findChildren<QLineEdit*>("autoMessageOption"))
            if (field->parentWidget()->isVisibleTo(form))
                out << field;
        return out;
    }
    QStringList optionTexts() const
    {
        QStringList out;
        for (auto* field : optionFields())
            out << field->text();
        return out;
    }
    bool addVisible() const { return form->findChild<QPushButton*>("autoMessageAddOption")->isVisibleTo(form); }
    // A hidden note and an absent one both read as an empty string, so expecting "" covers either
    // way of showing nothing.
    QString note() const
    {
        auto* label = form->findChild<QLabel*>("autoMessageMediaNote");
        return label && label->isVisibleTo(form) ? label->text() : QString();
    }
    // Returns nullptr while the form offers no test action. The tests check that the button
    // exists, not that it is enabled.
    QPushButton* tester() const { return form->findChild<QPushButton*>("messagePreviewTest"); }
    QString snack() const
    {
        auto* bar = ui::SnackBar::current(form);
        return bar ? bar->message() : QString();
    }

    // The host is the Qt parent and owns the form unless a test deletes it earlier.
    AutoMessageForm* form = nullptr;
    std::optional<AutoMessageForm::PickedFile> picked;
    std::optional<ui::RecordedAudio> recorded;
    QStringList askedExtensions;
    // One entry per upload attempt: file name, folder, content type, tenant, then the number of
    // bytes as text, for example "3145728" for 3 MiB.
    QList<QStringList> uploads;
    QStringList deleted;
    QList<bool> uploadingSignals;
    bool failUpload = false;
    // Both samples start as true, the opposite of what the test expects, so a false proves that
    // the upload lambda ran and saw that state.
    bool testerDuringUpload = true;
    bool buttonsEnabledDuringUpload = true;
};

// Buttons and list items are stored apart: choosing List shows an empty list instead of the two
// buttons, and going back to Buttons brings "Oui" and "Non" back.
TEST_F(AutoMessageFormTest, SwitchingTheKindKeepsBothOptionLists)
{
    AutoMessageContent initial;
    initial.text = "Bonjour";
    initial.kind = AutoMessageKind::Buttons;
    initial.buttons = {"Oui", "Non"};
    open(initial);
    EXPECT_EQ(optionTexts(), (QStringList{"Oui", "Non"}));
    EXPECT_EQ(form->findChild<QLabel*>("autoMessageOptionsHeading")->text(), "Boutons (max 3)");

    click("autoMessageKind_list");
    EXPECT_EQ(form->content().kind, AutoMessageKind::List);
    EXPECT_TRUE(optionTexts().isEmpty());
    EXPECT_TRUE(form->findChild<QLineEdit*>("autoMessageListLabel")->isVisibleTo(form));
    EXPECT_EQ(form->findChild<QLabel*>("autoMessageOptionsHeading")->text(), "Options du menu (max 10)");
    EXPECT_EQ(form->findChild<QPushButton*>("autoMessageAddOption")->text(), "Ajouter une option");

    click("autoMessageKind_buttons");
    EXPECT_EQ(optionTexts(), (QStringList{"Oui", "Non"}));
    EXPECT_EQ(form->content().buttons, (QStringList{"Oui", "Non"}));
    EXPECT_FALSE(form->findChild<QLineEdit*>("autoMessageListLabel")->isVisibleTo(form));

    // A simple message has no options, so both the help text and the add button disappear.
    click("autoMessageKind_simple");
    EXPECT_FALSE(form->findChild<QLabel*>("autoMessageTextHelp")->isVisibleTo(form));
    EXPECT_FALSE(addVisible());
}

TEST_F(AutoMessageFormTest, TheAddButtonGoesAtTheLimit)
{
    struct Case {
        AutoMessageKind kind;
        int limit;
        QString label;
    };
    for (const Case& c : {Case{AutoMessageKind::Buttons, 3, "Ajouter un bouton"},
                          Case{AutoMessageKind::List, 10, "Ajouter une option"}}) {
        SCOPED_TRACE(c.label.toStdString());
        AutoMessageContent initial;
        initial.kind = c.kind;
        open(initial);
        EXPECT_EQ(form->findChild<QPushButton*>("autoMessageAddOption")->text(), c.label);
        // Visibility is checked before each click, which pins the limit exactly: with three
        // buttons allowed, the add button is there at 0, 1 and 2 options and gone at 3.
        for (int i = 0; i < c.limit; ++i) {
            ASSERT_TRUE(addVisible());
            click("autoMessageAddOption");
        }
        EXPECT_FALSE(addVisible());
        EXPECT_EQ(optionFields().size(), c.limit);
        const QStringList& stored = c.kind == AutoMessageKind::List ? form->content().listItems
                                                                     : form->content().buttons;
        // An added row enters the content at once as an empty string, so three clicks store three
        // empty titles before anything is typed.
        EXPECT_EQ(stored, QStringList(c.limit, QString()));
        delete form;
    }
}

TEST_F(AutoMessageFormTest, RemovingTheFirstOfThreeOptionsKeepsTheOthersInOrder)
{
    AutoMessageContent initial;
    initial.text = "Menu";
    initial.kind = AutoMessageKind::List;
    initial.listItems = {"Tarifs", "Horaires", "Adresse"};
    open(initial);
    // The first remove button found belongs to the first row, "Tarifs".
    QTest::mouseClick(form->findChildren<QToolButton*>("autoMessageRemoveOption").first(), Qt::LeftButton);
    EXPECT_EQ(optionTexts(), (QStringList{"Horaires", "Adresse"}));
    EXPECT_EQ(form->content().listItems, (QStringList{"Horaires", "Adresse"}));

    // Typing in a row rewrites the list in the rows' order.
    QTest::keyClicks(optionFields().at(1), " 2");
    EXPECT_EQ(form->content().listItems, (QStringList{"Horaires", "Adresse 2"}));
}

// A file must pass services::verifierMedia before anything is uploaded. A refused file leaves the
// content, the upload log and the busy signal untouched.
TEST_F(AutoMessageFormTest, PickedFilesAreCheckedBeforeUpload)
{
    struct Case {
        AutoMediaType type;
        QString name;
        qint64 size;
        bool accepted;
    };
    // The verdict depends on the type as well as the size: a 150,000 byte webp is refused while a
    // 3 MiB png passes, and a 6 MiB image is refused while a 20 MiB document passes.
    for (const Case& c : {Case{AutoMediaType::Image, "photo.jpg", 6 * kMiB, false},
                          Case{AutoMediaType::Image, "sticker.webp", 150'000, false},
                          Case{AutoMediaType::Image, "tarifs.png", 3 * kMiB, true},
                          Case{AutoMediaType::Document, "Catalogue.pdf", 20 * kMiB, true}}) {
        SCOPED_TRACE(c.name.toStdString());
        uploads.clear();
        AutoMessageContent initial;
        initial.text = "Bonjour";
        open(initial);
        pick(c.type, c.name, c.size);
        if (!c.accepted) {
            const QString mime = services::mimeForFileName(c.name);
            // The expected text comes from the same check the form relies on, so rewording it does
            // not break the test. The next line makes sure there was a message at all, as two
            // empty strings would also be equal.
            EXPECT_EQ(snack(), services::verifierMedia(c.size, mime).message);
            EXPECT_FALSE(snack().isEmpty());
            EXPECT_TRUE(uploads.isEmpty());
            EXPECT_EQ(form->content(), initial);
            EXPECT_TRUE(uploadingSignals.isEmpty());
        } else {
            ASSERT_EQ(uploads.size(), 1);
            const QString mime = services::mimeForFileName(c.name);
            EXPECT_EQ(uploads.first(), (QStringList{c.name, "welcome", mime, "t1", QString::number(c.size)}));
            EXPECT_EQ(form->mediaLabel(), c.name);
            const AutoMessageContent& content = form->content();
            EXPECT_EQ(content.mediaType, c.type);
            EXPECT_EQ(content.mediaUrl, "https://store/1");
            EXPECT_EQ(content.mimeType, mime);
            EXPECT_EQ(content.mediaSize, c.size);
            // The file name goes into the content for a document only. For an image it stays
            // unset, although the label and the preview still show the name.
            EXPECT_EQ(content.fileName,
                      c.type == AutoMediaType::Document ? std::optional<QString>(c.name) : std::nullopt);
            EXPECT_EQ(form->findChild<QLabel*>("autoMessageMedia")->property("params").toMap().value("fileName"),
                      c.name);
        }
        delete form;
        uploadingSignals.clear();
    }
    // The extensions offered for an image include webp, even though the check may still refuse
    // such a file once its size and type are known.
    open();
    pick(AutoMediaType::Image, "x.png", 10);
    EXPECT_EQ(askedExtensions, (QStringList{"jpg", "jpeg", "png", "webp"}));
}

// The system's picker gives a path: the file is measured before it is read,
// and read off the UI thread once it passes.
TEST_F(AutoMessageFormTest, PickedFilesOnDiskAreMeasuredBeforeTheyAreRead)
{
    // The directory and the files created in it are removed when the test ends.
    QTemporaryDir dir;
    struct Case {
        AutoMediaType type;
        QString name;
        qint64 size;
        bool accepted;
    };
    for (const Case& c : {Case{AutoMediaType::Video, "demo.mp4", 17 * kMiB, false},
                          Case{AutoMediaType::Document, "Archive.pdf", 101 * kMiB, false},
                          Case{AutoMediaType::Image, "tarifs.png", 3 * kMiB, true}}) {
        SCOPED_TRACE(c.name.toStdString());
        uploads.clear();
        uploadingSignals.clear();
        const QString path = dir.filePath(c.name);
        {
            // The inner block closes the file before the form is given its path.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(c.size)); // sparse: the disk holds no such bytes
        }
        open();
        // The bytes are empty and only the path is set, so the size has to come from the file on
        // disk.
        picked = AutoMessageForm::PickedFile{c.name, {}, path};
        await(form->pickMedia(c.type));
        const QString mime = services::mimeForFileName(c.name);
        if (!c.accepted) {
            EXPECT_EQ(snack(), services::verifierMedia(c.size, mime).message);
            EXPECT_FALSE(snack().isEmpty());
            EXPECT_TRUE(uploads.isEmpty());
            // No busy signal for a refused file: the size check comes before the form declares
            // itself uploading.
            EXPECT_TRUE(uploadingSignals.isEmpty());
            EXPECT_FALSE(form->content().hasMedia());
        } else {
            ASSERT_EQ(uploads.size(), 1);
            // The logged size is that of the bytes handed to the upload, so it matches only if the
            // whole file was read.
            EXPECT_EQ(uploads.first(), (QStringList{c.name, "welcome", mime, "t1", QString::number(c.size)}));
            EXPECT_EQ(form->content().mediaSize, c.size);
            // One busy spell from the read to the end of the upload.
            EXPECT_EQ(uploadingSignals, (QList<bool>{true, false}));
        }
        delete form;
    }
}

// Media uploaded since the form opened is deleted when it is replaced or removed. The media the
// content came with is never deleted by the form, since the stored message may still point to it.
TEST_F(AutoMessageFormTest, OnlyUploadsOfThisEditingAreDeleted)
{
    AutoMessageContent initial;
    initial.text = "Bonjour";
    initial.mediaType = AutoMediaType::Image;
    initial.mediaUrl = "https://store/initial";
    open(initial);
    EXPECT_EQ(form->mediaLabel(), "Média actuel");

    pick(AutoMediaType::Image, "a.png", 100); // replaces the initial media
    EXPECT_TRUE(deleted.isEmpty());
    pick(AutoMediaType::Image, "b.png", 100);
    EXPECT_EQ(deleted, (QStringList{"https://store/1"}));

    record(2000, 3000);
    // Only the name, folder and type are compared; mid(0, 3) leaves out the tenant and the size.
    EXPECT_EQ(uploads.last().mid(0, 3), (QStringList{"vocal.m4a", "welcome", "audio/mp4"}));
    EXPECT_EQ(form->mediaLabel(), "Vocal enregistré");
    EXPECT_EQ(form->content().mediaType, AutoMediaType::Audio);
    EXPECT_EQ(form->content().mimeType, "audio/mp4");
    EXPECT_EQ(form->content().mediaDurationMs, 3000);

    // A video picked after a recording must not inherit its 3000 ms, so the duration is cleared
    // with the replaced media.
    pick(AutoMediaType::Video, "demo.mp4", 100);
    EXPECT_EQ(form->content().mediaDurationMs, std::nullopt);
    click("autoMessageRemoveMedia");
    EXPECT_FALSE(form->content().hasMedia());
    EXPECT_EQ(form->mediaLabel(), "");
    EXPECT_EQ(form->findChild<QLabel*>("autoMessageMedia"), nullptr);
    // The click gives the test no task to wait for, so pending events are processed before the
    // deletion log is read.
    test::drainEvents();
    EXPECT_EQ(deleted, (QStringList{"https://store/1", "https://store/2", "https://store/3", "https://store/4"}));
    delete form;

    // Removing the media the content opened with deletes nothing.
    deleted.clear();
    open(initial);
    form->removeMedia();
    EXPECT_FALSE(form->content().hasMedia());
    EXPECT_TRUE(deleted.isEmpty());
}

// The boundary is tested from both sides: 20,000,000 bytes are refused and never reach the upload,
// while exactly 16 * 1,048,576 = 16,777,216 bytes are accepted.
TEST_F(AutoMessageFormTest, RecordingsOverSixteenMegabytesAreRefused)
{
    open();
    record(20'000'000, 600'000);
    EXPECT_EQ(snack(), "Enregistrement trop long (max 16 Mo).");
    EXPECT_TRUE(uploads.isEmpty());
    EXPECT_FALSE(form->content().hasMedia());

    record(16'777'216, 1000);
    EXPECT_EQ(uploads.size(), 1);
}

// An upload that throws must leave the form as it was, for a picked file as well as for a
// recording. Each flow has its own error text.
TEST_F(AutoMessageFormTest, AFailedUploadKeepsTheEarlierMedia)
{
    for (const bool recording : {false, true}) {
        SCOPED_TRACE(recording);
        AutoMessageContent initial;
        initial.text = "Bonjour";
        initial.mediaType = AutoMediaType::Image;
        initial.mediaUrl = "https://store/initial";
        open(initial);
        uploadingSignals.clear();
        failUpload = true;
        if (recording)
            record(100, 1000);
        else
            pick(AutoMediaType::Image, "b.png", 100);
        EXPECT_EQ(snack(), recording ? "Échec du téléversement de l'audio." : "Échec du téléversement du média.");
        EXPECT_EQ(form->content(), initial);
        EXPECT_EQ(form->mediaLabel(), "Média actuel");
        EXPECT_FALSE(form->isUploading());
        // The busy state ends even though the upload threw; otherwise the form would stay locked
        // after a failure.
        EXPECT_EQ(uploadingSignals, (QList<bool>{true, false}));
        // The failed upload returned no address and the initial media is still in use, so there is
        // nothing to delete.
        EXPECT_TRUE(deleted.isEmpty());
        delete form;
    }
}

// A note appears when the media cannot be part of the message itself: any media with a list, or
// audio with buttons. An image with buttons and audio in a simple message need none.
TEST_F(AutoMessageFormTest, MediaThatTravelsSeparatelyIsExplained)
{
    const QString listNote =
        "ℹ️ WhatsApp n'autorise pas de média dans un menu : il sera envoyé juste avant, en message séparé.";
    const QString audioNote = "ℹ️ Un audio ne peut pas servir d'en-tête : il sera envoyé juste avant, en message séparé.";
    struct Case {
        AutoMessageKind kind;
        AutoMediaType media;
        QString note;
    };
    for (const Case& c : {Case{AutoMessageKind::List, AutoMediaType::Image, listNote},
                          Case{AutoMessageKind::Buttons, AutoMediaType::Image, ""},
                          Case{AutoMessageKind::Buttons, AutoMediaType::Audio, audioNote},
                          Case{AutoMessageKind::Simple, AutoMediaType::Audio, ""}}) {
        SCOPED_TRACE(models::toText(c.kind).toStdString() + " " + models::toText(c.media).toStdString());
        AutoMessageContent initial;
        initial.text = "Bonjour";
        initial.kind = c.kind;
        initial.mediaType = c.media;
        initial.mediaUrl = "https://store/initial";
        open(initial);
        EXPECT_EQ(note(), c.note);
        delete form;
    }
}

// The test action exists only while the content is valid and no upload is running. It is removed
// rather than disabled, so each check is for a null or non-null button.
TEST_F(AutoMessageFormTest, TheTestActionWaitsForValidContentAndTheUpload)
{
    open();
    EXPECT_EQ(tester(), nullptr);
    QTest::keyClicks(form->findChild<QPlainTextEdit*>("autoMessageText"), "Bonjour");
    EXPECT_EQ(form->content().text, "Bonjour");
    ASSERT_NE(tester(), nullptr);

    pick(AutoMediaType::Image, "a.png", 100);
    EXPECT_FALSE(testerDuringUpload);
    EXPECT_FALSE(buttonsEnabledDuringUpload);
    EXPECT_NE(tester(), nullptr);
    EXPECT_TRUE(form->findChild<QPushButton*>("autoMessagePick_image")->isEnabled());

    // Buttons need a non-blank option too.
    click("autoMessageKind_buttons");
    // The text is still "Bonjour", but the new kind has no option yet, which is enough to make the
    // content invalid.
    EXPECT_EQ(tester(), nullptr);
    click("autoMessageAddOption");
    QTest::keyClicks(optionFields().first(), "Oui");
    EXPECT_NE(tester(), nullptr);
}

} // namespace
