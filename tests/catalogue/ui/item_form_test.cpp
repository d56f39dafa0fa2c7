/*
 * Drives a real ItemForm through its named child widgets and checks how it reads amounts,
 * validates, handles photos, refuses codes already taken and adds a category. ItemFormTest hands
 * each form options whose picker, upload and deletion are in-memory fakes, so a test asserts on
 * the recorded `uploads` and `deleted` lists as well as on the labels. Validation tests fill the
 * fields, then call validate() and result() or click the save button and listen to `submitted`.
 * Photo and category tests run the form's coroutines: some are awaited at once, others are
 * started, left pending while the test acts, and awaited afterwards.
 */
#include "catalogue/ui/item_form.h"

#include "base/completion.h"
#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/models/montant_texte.h"
#include "tests/support/held_file.h"
#include "tests/support/sheet_host.h"
#include "tests/support/widget_shots.h"
#include "widgets/basics/drop_down.h"
#include "widgets/controls/snack_bar.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zerya;
using models::CatalogItem;
using models::ProductCategory;
using ui::ItemForm;

namespace {

// Amounts show two decimals only when there is a fraction: 1500 gives "1 500", 12.5 gives "12,50".
// readNumber() accepts a decimal comma and outer spaces, and answers nullopt for blank and for
// letters alike, so its result alone cannot tell a missing amount from a wrong one.
TEST(ItemFormNumbers, AmountsAndTypedNumbers)
{
    EXPECT_EQ(models::montantTexte(1500), "1 500");
    EXPECT_EQ(models::montantTexte(12.5), "12,50");
    EXPECT_EQ(models::montantTexte(0.1), "0,10");
    EXPECT_EQ(ItemForm::readNumber("12,5"), std::optional<double>(12.5));
    EXPECT_EQ(ItemForm::readNumber(" 7 "), std::optional<double>(7));
    EXPECT_EQ(ItemForm::readNumber("abc"), std::nullopt);
    EXPECT_EQ(ItemForm::readNumber(""), std::nullopt);
    // A unit price keeps digits beyond the cent.
    EXPECT_EQ(ItemForm::priceText(0.125), "0,125");
    EXPECT_EQ(ItemForm::priceText(12.5), "12,50");
    EXPECT_EQ(ItemForm::priceText(1500), "1 500");
    // Reads back what priceText() wrote above, under the unit price rules: 0.125 becomes "0,125"
    // and returns as 0.125 with no digit lost.
    EXPECT_EQ(ItemForm::readNumber("0,125", models::reglesPrixUnitaire()), std::optional<double>(0.125));
}

// Fixture for one form at a time: child() and error() look only inside the current `form`. It
// never deletes a form itself, so a test that builds a second one deletes the first.
class ItemFormTest : public ::testing::Test, protected test::SheetHost {
protected:
    // A destructor's body runs before the members are destroyed, so sheets close while `uploads`,
    // `deleted` and `track` still exist for callbacks that captured `this`.
    ~ItemFormTest() override { closeSheets(); }

    // The lambdas capture the fixture, so the options must not be used after it is gone. Tests
    // that need another behaviour change a copy, and whatever they leave alone keeps recording
    // into the same lists.
    ItemForm::Options options()
    {
        ItemForm::Options o;
        o.tenantId = QStringLiteral("t1");
        // Reads `nextPick` when the picker is called, not when the form is built, so a test can
        // change the pick between two choosePhoto() calls.
        o.pickImage = [this](QWidget*) { return nextPick; };
        o.upload = [this](QByteArray bytes, QString name, QString folder, QString type,
                          QString tenant) -> QCoro::Task<QString> {
            // The recorded order is name, folder, type, tenant, then the size as text, which lets
            // a test compare a whole upload with one QStringList. The append comes before the
            // address is made from the list's size, so the first upload is "stock/1" and the
            // second "stock/2".
            uploads << QStringList{name, folder, type, tenant, QString::number(bytes.size())};
            // Relative addresses: the picture cache never asks the network for them.
            co_return QStringLiteral("stock/%1").arg(uploads.size());
        };
        // A missing address is recorded as an empty string, so even a deletion asked for nothing
        // lengthens the list and fails a comparison.
        o.deleteMedia = [this](std::optional<QString> url) -> QCoro::Task<void> {
            deleted << url.value_or(QString());
            co_return;
        };
        return o;
    }
    ItemForm* open(std::optional<CatalogItem> item, QList<ProductCategory> categories = {})
    {
        // Overwrites `form` without deleting an earlier one. Tests that need other options build
        // the form themselves with the same `track` and `host`.
        form = new ItemForm(std::move(categories), std::move(item), options(), track, &host);
        form->resize(600, 1400);
        form->show();
        return form;
    }
    template<class W>
    W* child(const char* name)
    {
        // Null when no child has both this name and this type. Callers mostly dereference the
        // result directly; the push box of an item already in the CRM is instead expected to be
        // null.
        return form->findChild<W*>(QString::fromLatin1(name));
    }
    QString error(const char* name)
    {
        // isHidden() is about the label itself, so an error counts as shown even when the form is
        // not on screen. A label that is absent and one that is hidden both read as no error.
        auto* l = child<QLabel>(name);
        return l && !l->isHidden() ? l->text() : QString();
    }
    static QList<ProductCategory> twoCategories()
    {
        // The position here is the index tests pass to the drop-down: 0 chooses "c1" Terminaux, 1
        // chooses "c2" Pose.
        return {{"c1", "Terminaux", true, 0}, {"c2", "Pose", true, 1}};
    }

    // A ten-byte picture given as bytes, without a path, far under the size limit. Tests about
    // what becomes of an upload can use it as it is.
    std::optional<ItemForm::PickedImage> nextPick = ItemForm::PickedImage{"photo.PNG", QByteArray(10, 'x')};
    QList<QStringList> uploads;
    QStringList deleted;
    // Handed to each form a test builds and kept here too, so a test can read from outside which
    // upload is not yet held by a saved item.
    std::shared_ptr<ItemForm::PhotoTrack> track = std::make_shared<ItemForm::PhotoTrack>();
    ItemForm* form = nullptr;
};

TEST_F(ItemFormTest, ANewItemStartsWithFreshCodesAndThePushOnlyWithADosraAccount)
{
    open(std::nullopt, twoCategories());
    EXPECT_EQ(child<QLabel>("itemFormTitle")->text(), "Nouvelle référence");
    // Twelve digits, the first never zero. Both generated codes must match, at opening and again
    // after the regenerate button.
    const QRegularExpression code(QStringLiteral("^[1-9][0-9]{11}$"));
    EXPECT_TRUE(code.match(child<QLineEdit>("itemFormProduct")->text()).hasMatch());
    EXPECT_TRUE(code.match(child<QLineEdit>("itemFormBarcode")->text()).hasMatch());
    EXPECT_FALSE(child<QCheckBox>("itemFormPush")->isChecked()) << "without a Dosra account the sending can only fail";
    // The hints say what the field is for, not the partner's field names.
    EXPECT_EQ(child<QLabel>("itemFormPvHelp")->text(), "Le prix demandé au client pour une unité.");
    EXPECT_EQ(child<QLabel>("itemFormPaHelp")->text(),
              "Ce que l'article vous coûte, à l'achat ou à la fabrication — jamais montré au client, ni sur la "
              "facture.");
    EXPECT_TRUE(child<QCheckBox>("itemFormActive")->isChecked());
    // Nothing is preselected although two categories are offered, so the user has to make the
    // choice.
    EXPECT_EQ(child<ui::DropDown>("itemFormCategory")->currentIndex(), -1);
    EXPECT_EQ(child<QLineEdit>("itemFormPv")->text(), "");
    EXPECT_EQ(child<QLabel>("itemFormNatureNote")->text(), "Le stock du CRM sera décrémenté à chaque vente.");
    child<QPushButton>("itemFormService")->click();
    EXPECT_EQ(child<QLabel>("itemFormNatureNote")->text(), "Un service ne touche pas au stock.");

    // Régénérer changes both codes and leaves the category alone.
    child<ui::DropDown>("itemFormCategory")->setCurrentIndex(1);
    // Kept for comparison: a regenerated code has the same shape as the old one, so matching the
    // pattern alone would not show that it changed.
    const QString before = child<QLineEdit>("itemFormProduct")->text();
    child<QPushButton>("itemFormRegenerate")->click();
    EXPECT_NE(child<QLineEdit>("itemFormProduct")->text(), before);
    EXPECT_TRUE(code.match(child<QLineEdit>("itemFormBarcode")->text()).hasMatch());
    EXPECT_EQ(child<ui::DropDown>("itemFormCategory")->currentData().toString(), "c2");

    // The first form is deleted before `form` is pointed at the second. The new one is never
    // shown, as a check box's state can be read without that.
    delete form;
    ItemForm::Options o = options();
    o.dosraAccount = true;
    form = new ItemForm(twoCategories(), std::nullopt, o, track, &host);
    EXPECT_TRUE(child<QCheckBox>("itemFormPush")->isChecked());
}

// Name and price are valid here, so the category alone blocks the save. The empty name error shows
// that the refusal lands only under the field at fault.
TEST_F(ItemFormTest, WithoutAnyCategoryNothingCanBeSaved)
{
    open(std::nullopt);
    EXPECT_EQ(child<QLabel>("itemFormCategoryHelp")->text(), "Aucune catégorie enregistrée — Réglages → Catégories.");
    child<QLineEdit>("itemFormName")->setText("Terminal");
    child<QLineEdit>("itemFormPv")->setText("10");
    int submitted = 0;
    // The form and the test share a thread, so the signal is delivered inside click() and the
    // counter can be read on the next line.
    QObject::connect(form, &ItemForm::submitted, [&] { ++submitted; });
    child<QPushButton>("itemFormSave")->click();
    EXPECT_EQ(submitted, 0);
    EXPECT_EQ(error("itemFormCategoryError"), "Choisissez une catégorie");
    EXPECT_EQ(error("itemFormNameError"), "");
}

// The category is chosen first, which leaves validate() depending on name and price only. All rows
// run on the same form, so each one also checks that the error of the row before has been cleared.
TEST_F(ItemFormTest, PriceAndNameValidation)
{
    open(std::nullopt, twoCategories());
    child<ui::DropDown>("itemFormCategory")->setCurrentIndex(0);
    // Blank and zero are both a missing amount, while letters and a negative number each get their
    // own sentence. The valid row must stay last, because the save after the loop uses what it
    // leaves in the fields.
    const struct {
        QString name;
        QString pv;
        QString nameError;
        QString pvError;
    } cases[] = {
        {"   ", "10", "Champ requis", ""},
        {"Terminal", "0", "", "Montant requis"},
        {"Terminal", "douze", "", "Montant invalide : écrivez des chiffres, par exemple 1 500 ou 12,50."},
        {"Terminal", "", "", "Montant requis"},
        {"Terminal", "-3", "", "Le montant ne peut pas être négatif."},
        {"Terminal", "12,5", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.name + "|" + c.pv).toStdString());
        child<QLineEdit>("itemFormName")->setText(c.name);
        child<QLineEdit>("itemFormPv")->setText(c.pv);
        EXPECT_EQ(form->validate(), c.nameError.isEmpty() && c.pvError.isEmpty());
        EXPECT_EQ(error("itemFormNameError"), c.nameError);
        EXPECT_EQ(error("itemFormPvError"), c.pvError);
    }
    // The fields still hold "Terminal" and "12,5" from the last row, so this click must submit.
    // `got` stays empty if the signal never comes, and the ASSERT stops before it is dereferenced.
    std::optional<ItemForm::Result> got;
    QObject::connect(form, &ItemForm::submitted, [&](const ItemForm::Result& r) { got = r; });
    child<QPushButton>("itemFormSave")->click();
    ASSERT_TRUE(got);
    EXPECT_DOUBLE_EQ(got->item.pv, 12.5);
    EXPECT_EQ(got->item.idCategorie, "c1");
    EXPECT_EQ(got->item.categoryName, "Terminaux");
    EXPECT_FALSE(got->push);
}

// Checks the sentence under each amount field, then that a form which refused several times still
// saves once its fields are right.
TEST_F(ItemFormTest, ARefusedAmountIsShownUnderItsFieldAndNothingIsSaved)
{
    open(std::nullopt, twoCategories());
    child<ui::DropDown>("itemFormCategory")->setCurrentIndex(0);
    child<QLineEdit>("itemFormName")->setText("Terminal");
    const QString invalide = "Montant invalide : écrivez des chiffres, par exemple 1 500 ou 12,50.";
    // "1e5", "1e1" and "inf" are refused although a general number parser would take them. "1,000"
    // could mean one or one thousand, so it is refused instead of guessed. The rate has an upper
    // bound of its own, 100, which 160 passes.
    const struct {
        const char* field;
        const char* errorLabel;
        QString typed;
        QString shown;
    } cases[] = {
        {"itemFormPv", "itemFormPvError", "1e5", invalide},
        {"itemFormPv", "itemFormPvError", "1,000",
         "Montant ambigu : « 1,000 ». Pour un nombre entier, écrivez 1000 ou 1 000 ; pour des décimales, pas plus de "
         "4 chiffres après la virgule."},
        {"itemFormPa", "itemFormPaError", "inf", invalide},
        {"itemFormPa", "itemFormPaError", "-3", "Le montant ne peut pas être négatif."},
        {"itemFormTva", "itemFormTvaError", "1e1", invalide},
        {"itemFormTva", "itemFormTvaError", "160", "Montant trop grand : 100 au plus."},
    };
    int submitted = 0;
    QObject::connect(form, &ItemForm::submitted, [&] { ++submitted; });
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed.toStdString());
        // All three amounts go back to a valid "10" before one is spoilt. Otherwise the error left
        // by the previous row could block the save and hide a field that wrongly accepts its text.
        for (const char* field : {"itemFormPv", "itemFormPa", "itemFormTva"})
            child<QLineEdit>(field)->setText("10");
        child<QLineEdit>(c.field)->setText(c.typed);
        child<QPushButton>("itemFormSave")->click();
        // The counter is never reset, so it must still be 0 after every row, not just after the
        // first.
        EXPECT_EQ(submitted, 0);
        EXPECT_EQ(error(c.errorLabel), c.shown);
    }
    std::optional<ItemForm::Result> got;
    QObject::connect(form, &ItemForm::submitted, [&](const ItemForm::Result& r) { got = r; });
    child<QLineEdit>("itemFormPv")->setText("1 250,5");
    child<QLineEdit>("itemFormPa")->setText("1\u00a0000");
    child<QLineEdit>("itemFormTva")->setText("16,5");
    child<QPushButton>("itemFormSave")->click();
    ASSERT_TRUE(got);
    EXPECT_DOUBLE_EQ(got->item.pv, 1250.5);
    EXPECT_DOUBLE_EQ(got->item.pa, 1000);
    EXPECT_EQ(got->item.tvaPercent, std::optional<double>(16.5));
    EXPECT_EQ(error("itemFormPaError"), "");
}

// Fields with no widget, such as the quantity and the CRM identifier, must come back from result()
// unchanged; losing one would erase it at the next save.
TEST_F(ItemFormTest, AnExistingItemKeepsWhatTheFormDoesNotShow)
{
    CatalogItem item;
    item.id = QStringLiteral("i1");
    item.name = QStringLiteral("Pose murale");
    item.nature = QStringLiteral("service");
    // Matches neither "c1" nor "c2", which makes this an item whose category has since disappeared
    // from the list.
    item.idCategorie = QStringLiteral("gone");
    item.categoryName = QStringLiteral("Ancienne");
    item.pv = 1500;
    item.pa = 12.5;
    item.tvaPercent = 16;
    item.qte = 4;
    item.crmId = QStringLiteral("crm-9");
    item.inCrm = true;
    item.devise = QStringLiteral("CDF");
    open(item, twoCategories());
    EXPECT_EQ(child<QLabel>("itemFormTitle")->text(), "Modifier la référence");
    EXPECT_EQ(child<QLineEdit>("itemFormPv")->text(), "1 500");
    EXPECT_EQ(child<QLineEdit>("itemFormPa")->text(), "12,50");
    EXPECT_EQ(child<QLineEdit>("itemFormTva")->text(), "16");
    EXPECT_EQ(child<ui::DropDown>("itemFormDevise")->currentText(), "CDF");
    // An item already in the CRM gets a label where a new one has the push check box. The box is
    // not built at all, so code reading it must allow for null.
    EXPECT_NE(child<QLabel>("itemFormInCrm"), nullptr);
    EXPECT_EQ(child<QCheckBox>("itemFormPush"), nullptr);
    // Its category is no longer offered: one must be chosen again.
    EXPECT_EQ(child<ui::DropDown>("itemFormCategory")->currentIndex(), -1);
    EXPECT_FALSE(form->validate());
    EXPECT_EQ(error("itemFormCategoryError"), "Choisissez une catégorie");
    child<ui::DropDown>("itemFormCategory")->setCurrentIndex(1);

    // VAT: blank follows the workspace even after a rate; 0 is exempt.
    child<QLineEdit>("itemFormTva")->setText("  ");
    // The item came with a rate of 16, so falling back on the old value for a blank field would
    // fail here. Spaces alone count as blank.
    ItemForm::Result r = form->result();
    EXPECT_FALSE(r.item.tvaPercent.has_value());
    child<QLineEdit>("itemFormTva")->setText("0");
    r = form->result();
    // Zero must stay distinct from no value: nullopt follows the workspace's rate, 0 states that
    // the item is exempt.
    EXPECT_EQ(r.item.tvaPercent, std::optional<double>(0));
    EXPECT_EQ(r.item.id, "i1");
    EXPECT_EQ(r.item.qte, 4);
    EXPECT_EQ(r.item.crmId, "crm-9");
    EXPECT_TRUE(r.item.inCrm);
    EXPECT_EQ(r.item.nature, "service");
    EXPECT_EQ(r.item.idCategorie, "c2");
    EXPECT_EQ(r.item.categoryName, "Pose");
    EXPECT_FALSE(r.push);
}

TEST_F(ItemFormTest, CodesTakeTwentyDigitsAtMost)
{
    open(std::nullopt);
    auto* bar = child<QLineEdit>("itemFormBarcode");
    // A new form opens with a generated twelve-digit code, which would use up part of the twenty
    // digits if it stayed.
    bar->clear();
    bar->setFocus();
    // Keys are sent one by one, since QLineEdit::setText() bypasses an input validator. Of the 23
    // digits typed, the letters and the hyphen between them being dropped, the first twenty
    // remain.
    QTest::keyClicks(bar, "12ab34-5678901234567890123");
    EXPECT_EQ(bar->text(), "12345678901234567890");
}

// The limit is inclusive: 6 × 1024 × 1024 = 6291456 bytes go through, one byte more is refused.
TEST_F(ItemFormTest, PhotosOverSixMebibytesAreRefusedBeforeAnyUpload)
{
    open(std::nullopt);
    nextPick = ItemForm::PickedImage{"big.jpg", QByteArray(ItemForm::kMaxPhotoBytes + 1, 'x')};
    // A refusal is not an exception: choosePhoto() completes normally and explains itself in a
    // snack bar, so awaiting it must not throw.
    test::await(form->choosePhoto());
    EXPECT_TRUE(uploads.isEmpty());
    auto* snack = ui::SnackBar::current(form);
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->message(), "Photo trop lourde (plus de 6 Mo). Réduisez-la avant de l'envoyer.");
    EXPECT_EQ(snack->kind(), ui::SnackKind::Failure);

    nextPick = ItemForm::PickedImage{"juste.jpg", QByteArray(ItemForm::kMaxPhotoBytes, 'x')};
    test::await(form->choosePhoto());
    ASSERT_EQ(uploads.size(), 1);
    // The type follows the file's extension, ".jpg" giving "image/jpeg", and the tenant is the one
    // set in options().
    EXPECT_EQ(uploads[0], (QStringList{"juste.jpg", "catalogue", "image/jpeg", "t1", "6291456"}));
    EXPECT_EQ(form->photo(), "stock/1");
}

TEST_F(ItemFormTest, APickedFileIsMeasuredFirstThenReadOffTheUiThreadAndMeasuredAgain)
{
    open(std::nullopt);
    QTemporaryDir folder;

    // On disk above the limit: refused from its size, never read.
    const QString big = folder.filePath(QStringLiteral("big.jpg"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Resizing gives the file its length without the test having to write six mebibytes.
        ASSERT_TRUE(f.resize(ItemForm::kMaxPhotoBytes + 1));
    }
    // Empty bytes with a path mean that the form has to fetch the content from disk itself.
    nextPick = ItemForm::PickedImage{"big.jpg", {}, big};
    test::await(form->choosePhoto());
    EXPECT_TRUE(uploads.isEmpty());
    ASSERT_NE(ui::SnackBar::current(form), nullptr);
    EXPECT_EQ(ui::SnackBar::current(form)->message(), "Photo trop lourde (plus de 6 Mo). Réduisez-la avant de l'envoyer.");
    // This refusal has the same text as the one expected further down. It is closed and the events
    // are drained, so the later check cannot be met by the old snack bar.
    ui::SnackBar::current(form)->close();
    test::drainEvents();

    // Read while the test's event loop runs: the reading is not on it.
    struct Cas {
        QByteArray bytes;
        bool envoye;
    };
    // The order matters: the accepted file comes first and the refused one adds nothing, so
    // `uploads` holds exactly one entry after either pass.
    const QList<Cas> cas{{QByteArray(1200, 'p'), true}, {QByteArray(ItemForm::kMaxPhotoBytes + 1, 'p'), false}};
    for (const Cas& c : cas) {
        test::HeldFile held(folder.filePath(QStringLiteral("tenu.png")));
        ASSERT_TRUE(held.made());
        nextPick = ItemForm::PickedImage{"tenu.png", {}, held.path()};
        // Started but not awaited, because the bytes only arrive with release() below. Awaiting
        // here would wait for content that nobody is left to supply.
        QCoro::Task<void> choix = form->choosePhoto();
        // Already true while the file is still being read, before any upload has begun.
        EXPECT_TRUE(form->uploading());
        ASSERT_TRUE(held.release(c.bytes));
        test::await(std::move(choix));
        EXPECT_FALSE(form->uploading());
        EXPECT_EQ(uploads.size(), 1);
        if (c.envoye) {
            EXPECT_EQ(uploads.last(), (QStringList{"tenu.png", "catalogue", "image/png", "t1", "1200"}));
        } else {
            // Grown past the limit once measured: refused as well.
            ASSERT_NE(ui::SnackBar::current(form), nullptr);
            EXPECT_EQ(ui::SnackBar::current(form)->message(),
                      "Photo trop lourde (plus de 6 Mo). Réduisez-la avant de l'envoyer.");
        }
    }
}

// Follows one form through four photo changes. "stock/old" belongs to the stored item and must
// survive; "stock/1" and "stock/2" were uploaded by this form and are deleted as soon as it drops
// them.
TEST_F(ItemFormTest, UploadsOfThisFormThatAreNotKeptGoAtOnceButNeverTheItemsOwnPhoto)
{
    CatalogItem item;
    item.id = QStringLiteral("i1");
    item.photoUrl = QStringLiteral("stock/old");
    open(item);

    // Removing the item's own photo deletes nothing yet.
    form->removePhoto();
    // The stored item still points at "stock/old" until a save replaces it, so deleting it now
    // would break that item if the form were abandoned.
    EXPECT_TRUE(deleted.isEmpty());
    EXPECT_EQ(form->photo(), "");

    test::await(form->choosePhoto());
    test::await(form->choosePhoto()); // replaces the first upload, never saved
    EXPECT_EQ(deleted, QStringList{"stock/1"});
    EXPECT_EQ(track->unsaved, "stock/2");
    // The old address travels in the result as `replacedPhoto`, beside the new one, so whoever
    // handles the save learns which picture is no longer used. The form has deleted only "stock/1"
    // so far.
    const ItemForm::Result r = form->result();
    EXPECT_EQ(r.item.photoUrl, "stock/2");
    EXPECT_EQ(r.replacedPhoto, "stock/old");
    EXPECT_EQ(r.uploadedPhoto, "stock/2");

    form->removePhoto(); // an upload of this form: deleted at once
    EXPECT_EQ(deleted, (QStringList{"stock/1", "stock/2"}));
    // Once its file is deleted the address must leave `track` too, or it would name a picture that
    // no longer exists.
    EXPECT_TRUE(track->unsaved.isEmpty());
}

// Closed while its photo uploads: nothing will ever hold that upload, which
// is deleted once it lands.
TEST_F(ItemFormTest, APhotoLandingAfterTheFormClosedIsDeleted)
{
    // Lets the test decide when the upload ends: it stays suspended until finish() is called,
    // after the form has been deleted.
    auto landing = std::make_shared<Completion>();
    ItemForm::Options o = options();
    // Captures are used only before the suspension. They live in the lambda object and not in the
    // coroutine, so reading one after co_await would require that object to outlive the form.
    o.upload = [this, landing](QByteArray, QString name, QString, QString, QString) -> QCoro::Task<QString> {
        uploads << QStringList{name};
        co_await Completion::wait(landing);
        co_return QStringLiteral("stock/late");
    };
    form = new ItemForm({}, std::nullopt, o, track, &host);
    QCoro::Task<void> choosing = form->choosePhoto();
    // choosePhoto() has run as far as the pending upload before returning, so the form is deleted
    // in the middle of an upload and not before it.
    ASSERT_EQ(uploads.size(), 1);
    delete form;
    form = nullptr;
    landing->finish();
    // The coroutine must notice on resuming that its form is gone and end with OwnerGone instead
    // of touching it. The late picture is still deleted, which the next line checks.
    EXPECT_THROW(test::await(std::move(choosing)), OwnerGone);
    EXPECT_EQ(deleted, QStringList{"stock/late"});
}

TEST_F(ItemFormTest, AFailedUploadShowsItsTextAndKeepsThePhoto)
{
    CatalogItem item;
    item.photoUrl = QStringLiteral("stock/old");
    ItemForm::Options o = options();
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
    // exception is therefore stored in the task and comes out where the form awaits it, not from
    // the call itself.
    o.upload = [](QByteArray, QString, QString, QString, QString) -> QCoro::Task<QString> {
        throw UserFacingError(QStringLiteral("Stockage plein."));
        co_return QString();
    };
    form = new ItemForm({}, item, o, track, &host);
    form->show();
    // Must not throw: the form turns a UserFacingError into a snack bar carrying the same text,
    // leaves the uploading state and keeps the photo it had.
    test::await(form->choosePhoto());
    EXPECT_FALSE(form->uploading());
    EXPECT_EQ(form->photo(), "stock/old");
    auto* snack = ui::SnackBar::current(form);
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->message(), "Stockage plein.");
}

// Four decimals is the limit: 0,125 and 0,0625 survive display and reading, 0,12345 has five and
// is refused. An item opened and saved untouched must keep its exact price, where rounding to the
// cent would turn 0.125 into 0.13.
TEST_F(ItemFormTest, UnitPricesKeepTheirDigitsBeyondTheCent)
{
    CatalogItem vis;
    vis.id = "v1";
    vis.name = "Vis";
    vis.idCategorie = "c1";
    vis.pv = 0.125;
    vis.pa = 0.0625;
    open(vis, twoCategories());
    EXPECT_EQ(child<QLineEdit>("itemFormPv")->text(), "0,125");
    EXPECT_EQ(child<QLineEdit>("itemFormPa")->text(), "0,0625");
    ASSERT_TRUE(form->validate());
    EXPECT_DOUBLE_EQ(form->result().item.pv, 0.125);
    EXPECT_DOUBLE_EQ(form->result().item.pa, 0.0625);
    child<QLineEdit>("itemFormPv")->setText("0,12345");
    EXPECT_FALSE(form->validate());
    EXPECT_EQ(error("itemFormPvError"), "Trop de décimales : 4 au plus.");
}

TEST_F(ItemFormTest, ABarCodeAnotherArticleHasIsRefusedByName)
{
    CatalogItem other;
    other.id = "o1";
    other.name = "Savon de Marseille";
    other.barcode = "123456789012";
    CatalogItem mine;
    mine.id = "m1";
    mine.name = "Savon noir";
    mine.idCategorie = "c1";
    mine.pv = 2;
    mine.barcode = "555";
    ItemForm::Options o = options();
    // The edited item is in the catalogue as well, as it would be in real use, so the clash check
    // has to leave it out or no item could keep its own code.
    o.catalogue = {other, mine};
    form = new ItemForm(twoCategories(), mine, o, track, &host);
    form->show();
    ASSERT_TRUE(form->validate()) << "its own code is no one else's";
    // The leading space must not hide the clash: codes are compared without outer spaces.
    child<QLineEdit>("itemFormBarcode")->setText(" 123456789012");
    EXPECT_FALSE(form->validate());
    EXPECT_EQ(error("itemFormBarcodeError"),
              "Ce code-barres est déjà celui de « Savon de Marseille ». Saisissez-en un autre ou régénérez-le.");
    test::shootWidget(form, "item-form-barcode-taken");
    child<QLineEdit>("itemFormBarcode")->setText("");
    EXPECT_TRUE(form->validate()) << "no code is no clash";
    EXPECT_EQ(error("itemFormBarcodeError"), "");

    // A new article may not take the code of one already stored either.
    closeSheets();
    delete form;
    // `mine` is no longer needed: a new article has no entry of its own to leave out, so one
    // stored item is enough for the clash.
    o.catalogue = {other};
    form = new ItemForm(twoCategories(), std::nullopt, o, track, &host);
    form->show();
    child<QLineEdit>("itemFormName")->setText("Savon");
    child<QLineEdit>("itemFormPv")->setText("1");
    child<ui::DropDown>("itemFormCategory")->setCurrentIndex(0);
    child<QLineEdit>("itemFormBarcode")->setText("123456789012");
    int submitted = 0;
    QObject::connect(form, &ItemForm::submitted, [&] { ++submitted; });
    child<QPushButton>("itemFormSave")->click();
    EXPECT_EQ(submitted, 0);
    EXPECT_FALSE(error("itemFormBarcodeError").isEmpty());
}

// Same rule as for bar codes, applied to the product identifier, for an edited and for a new
// article. Each row gets a fresh form.
TEST_F(ItemFormTest, AnInternalCodeAnotherArticleHasIsRefusedByName)
{
    CatalogItem other;
    other.id = "o1";
    other.name = "Savon de Marseille";
    other.idProduit = "4444";
    other.barcode = "1";
    CatalogItem mine;
    mine.id = "m1";
    mine.name = "Savon noir";
    mine.idCategorie = "c1";
    mine.pv = 2;
    mine.idProduit = "555";
    mine.barcode = "2";
    ItemForm::Options o = options();
    o.catalogue = {other, mine};
    // "555" appears twice with opposite outcomes: it is free for the article that owns it and
    // taken for a new one.
    const struct {
        std::optional<CatalogItem> item;
        QString code;
        bool taken;
    } cases[] = {
        {mine, "555", false},    // its own code
        {mine, " 4444 ", true},  // another's, spaces aside
        {mine, "", false},       // no code is no clash
        {std::nullopt, "555", true},
        {std::nullopt, "4445", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.item ? "edit " : "new ") + c.code.toStdString());
        form = new ItemForm(twoCategories(), c.item, o, track, &host);
        form->show();
        child<QLineEdit>("itemFormName")->setText("Savon");
        child<QLineEdit>("itemFormPv")->setText("1");
        child<ui::DropDown>("itemFormCategory")->setCurrentIndex(0);
        // Differs from the stored bar codes "1" and "2", so the bar code check cannot be what
        // blocks the save.
        child<QLineEdit>("itemFormBarcode")->setText("9");
        child<QLineEdit>("itemFormProduct")->setText(c.code);
        int submitted = 0;
        QObject::connect(form, &ItemForm::submitted, [&] { ++submitted; });
        child<QPushButton>("itemFormSave")->click();
        EXPECT_EQ(submitted, c.taken ? 0 : 1);
        // Only matters for the rows marked as taken. For the empty code and "4445" it also yields
        // a name, which the expectation below ignores.
        const QString owner = c.code.trimmed() == "555" ? "Savon noir" : "Savon de Marseille";
        EXPECT_EQ(error("itemFormProductError"),
                  c.taken ? "Cet identifiant produit est déjà celui de « " + owner
                                + " ». Saisissez-en un autre ou régénérez-le."
                          : QString());
        if (c.taken && !c.item)
            test::shootWidget(form, "item-form-product-id-taken");
        delete form;
    }
    form = nullptr;
}

// The typed name and the category that comes back differ on purpose: "hygiene" goes out, "Hygiène"
// with the id "h1" returns, and the form must select and save the returned one.
TEST_F(ItemFormTest, ACategoryIsMadeFromTheFormAndChosen)
{
    QStringList asked;
    ItemForm::Options o = options();
    o.createCategory = [&asked](QString name) -> QCoro::Task<ProductCategory> {
        asked << name;
        // The workspace already has it, spelt otherwise.
        co_return ProductCategory{"h1", "Hygiène", true, 900};
    };
    form = new ItemForm({}, std::nullopt, o, track, &host);
    form->resize(600, 1400);
    form->show();
    // The list is empty, as in the test without any category, but createCategory is set, so the
    // hint offers to add one here instead of pointing to the settings.
    EXPECT_EQ(child<QLabel>("itemFormCategoryHelp")->text(), "Aucune catégorie enregistrée — ajoutez-en une ici.");
    child<QLineEdit>("itemFormName")->setText("Savon");
    child<QLineEdit>("itemFormPv")->setText("1");

    // Left pending, because it finishes only after the dialog has been answered, and the lines
    // below do that.
    QCoro::Task<void> adding = form->addCategory();
    QDialog* dialog = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        // Looks under the host, not under the form, and takes only a visible dialog, so a closed
        // one that still exists is not mistaken for it.
        for (QDialog* d : host.findChildren<QDialog*>("categoryEditorDialog"))
            if (d->isVisible())
                dialog = d;
        return dialog != nullptr;
    }));
    auto* field = dialog->findChild<QLineEdit*>("categoryEditorName");
    QTest::keyClicks(field, "hygiene");
    QTest::keyClick(field, Qt::Key_Return);
    // The dialog may be destroyed as it closes. QPointer then turns null, where the plain pointer
    // would dangle in the check below.
    const QPointer<QDialog> shown(dialog);
    const bool closed = test::waitUntil([&] { return !shown || !shown->isVisible(); });
    // If Enter did nothing, the dialog is rejected by hand so that the pending coroutine can end.
    // The failure is then reported by the next check instead of the test hanging in await().
    if (!closed)
        shown->reject();
    EXPECT_TRUE(closed) << "Enter confirms";
    test::await(std::move(adding));
    EXPECT_EQ(asked, QStringList{"hygiene"});
    EXPECT_EQ(child<ui::DropDown>("itemFormCategory")->currentData().toString(), "h1");
    ASSERT_NE(ui::SnackBar::current(form), nullptr);
    EXPECT_EQ(ui::SnackBar::current(form)->message(), "La catégorie « Hygiène » existe déjà : elle est reprise.");

    child<QLineEdit>("itemFormBarcode")->setText("");
    test::shootWidget(form, "item-form-new-category");

    std::optional<ItemForm::Result> got;
    QObject::connect(form, &ItemForm::submitted, [&](const ItemForm::Result& r) { got = r; });
    child<QPushButton>("itemFormSave")->click();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->item.idCategorie, "h1");
    EXPECT_EQ(got->item.categoryName, "Hygiène");
}

} // namespace
