#pragma once

// The sheet on which one catalogue reference is created or edited. It
// writes no document: it closes with the edited item, and the screen saves
// it. It uploads the photo itself; a photo it uploaded and that is not kept
// (replaced, removed, or never saved) is deleted from storage.

#include "common/models/catalog_item.h"
#include "common/models/montant_saisi.h"
#include "common/models/product_category.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace zerya::ui {

class DropDown;

class ItemForm : public QWidget {
    Q_OBJECT
public:
    // The largest photo accepted (exactly 6 MiB still is).
    static constexpr qint64 kMaxPhotoBytes = 6'291'456;

    struct PickedImage {
        QString name;
        QByteArray bytes;
        // Set: the file picked, measured and then read off the UI thread
        // (`bytes` unused).
        QString path = {};
    };

    // What the form reaches outside itself; empty: the real ones.
    struct Options {
        QString tenantId; // empty: no photo can be chosen
        std::function<std::optional<PickedImage>(QWidget* parent)> pickImage;
        // Gives the download address.
        std::function<QCoro::Task<QString>(QByteArray bytes, QString fileName, QString folder, QString contentType,
                                           QString tenantId)>
            upload;
        std::function<QCoro::Task<void>(std::optional<QString> url)> deleteMedia;
        // The category of a name typed in the form, made when none has it;
        // empty: no category can be added from the form.
        std::function<QCoro::Task<models::ProductCategory>(QString name)> createCategory;
        // The workspace's articles: a bar code, and an internal code, is one article's.
        QList<models::CatalogItem> catalogue;
        // The workspace has a Dosra account: only then is a new article
        // offered for sending there at once.
        bool dosraAccount = false;
    };

    // The photo this form uploaded and holds, not saved yet. Shared with the
    // opener, which outlives the form and decides its fate once the sheet
    // has closed.
    struct PhotoTrack {
        QString unsaved;
    };

    struct Result {
        models::CatalogItem item;
        bool push = false;         // send the item to Dosra once saved
        QString replacedPhoto;     // the photo the item had and no longer has
        QString uploadedPhoto;     // the photo uploaded here that the item now holds
    };

    ItemForm(QList<models::ProductCategory> categories, std::optional<models::CatalogItem> item, Options options,
             std::shared_ptr<PhotoTrack> track = nullptr, QWidget* parent = nullptr);
    ~ItemForm() override;

    // Opens the form in a sheet over `context`; none when it was dismissed.
    // After it closes, `track` holds a photo uploaded and not returned.
    static QCoro::Task<std::optional<Result>> open(QWidget* context, QList<models::ProductCategory> categories,
                                                   std::optional<models::CatalogItem> item, Options options,
                                                   std::shared_ptr<PhotoTrack> track);

    // A price as the form shows it: as models::montantTexte, with the digits
    // beyond the cent a unit price may hold.
    static QString priceText(double price);
    // A typed amount read as every field reads one (common/models/montant_saisi.h);
    // none when empty or refused.
    static std::optional<double> readNumber(const QString& text, const models::ReglesMontant& regles = {});

    // The photo tile's work, also reachable without a click.
    QCoro::Task<void> choosePhoto();
    void removePhoto();
    // Shows the messages under the fields; true when all pass.
    bool validate();
    // "Nouvelle catégorie": names one, reuses or makes it, and chooses it.
    QCoro::Task<void> addCategory();
    // The other article that already has this bar code, if any.
    std::optional<models::CatalogItem> barcodeOwner(const QString& barcode) const;
    // The other article that already has this internal code ("Identifiant produit"), if any.
    std::optional<models::CatalogItem> productIdOwner(const QString& productId) const;
    // What "Enregistrer" returns now (no validation).
    Result result() const;

    const QString& photo() const { return m_photo; }
    bool uploading() const { return m_uploading; }

signals:
    // "Enregistrer" with every field valid.
    void submitted(const zerya::ui::ItemForm::Result& result);

private:
    void submit();
    void setNature(const QString& nature);
    void redrawPhoto();
    void redrawCategoryHelp();
    void setUploading(bool uploading);
    // Deletes a photo this form uploaded and no longer keeps.
    void dropUnsaved(const QString& url);

    Options m_options;
    std::shared_ptr<PhotoTrack> m_track;
    QList<models::ProductCategory> m_categories;
    models::CatalogItem m_item;
    bool m_isNew = true;
    QString m_nature;
    QString m_photo;
    bool m_uploading = false;
    bool m_submitted = false;

    QButtonGroup* m_natures = nullptr;
    QLabel* m_natureNote = nullptr;
    QStackedWidget* m_photoTile = nullptr;
    QLabel* m_photoImage = nullptr;
    QPushButton* m_photoRemove = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_nameError = nullptr;
    QLineEdit* m_pv = nullptr;
    QLabel* m_pvError = nullptr;
    DropDown* m_devise = nullptr;
    QLineEdit* m_pa = nullptr;
    QLabel* m_paError = nullptr;
    QLineEdit* m_tva = nullptr;
    QLabel* m_tvaError = nullptr;
    DropDown* m_category = nullptr;
    QLabel* m_categoryError = nullptr;
    QLineEdit* m_prod = nullptr;
    QLabel* m_prodError = nullptr;
    QLineEdit* m_bar = nullptr;
    QLabel* m_barError = nullptr;
    QLabel* m_categoryHelp = nullptr;
    QCheckBox* m_active = nullptr;
    QCheckBox* m_push = nullptr;
};

} // namespace zerya::ui
