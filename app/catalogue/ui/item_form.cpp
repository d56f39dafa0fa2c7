/*
 * Builds and runs the form that creates or edits one catalogue item, shown in a sheet by open().
 * The constructor copies the item into m_item, which stays as the starting state, and fills the
 * widgets from it. submit() runs validate() and, only if that passes, emits what result()
 * assembles from the widgets and m_item. Photos are uploaded as soon as they are chosen, before
 * any save, so the PhotoTrack remembers the upload that no saved item holds yet. The photo and
 * category work runs in coroutines that can outlast the form, which is why they copy what they
 * need before they suspend.
 */
#include "catalogue/ui/item_form.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "catalogue/ui/category_editor.h"
#include "common/cloud/storage_media.h"
#include "common/models/currency.h"
#include "common/models/montant_saisi.h"
#include "common/models/montant_texte.h"
#include "common/services/file_export.h"
#include "common/services/image_cache.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/formatters.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace zerya::ui {

using models::CatalogItem;
using models::ProductCategory;

namespace {

// Side of the square photo tile in logical pixels. The tile frame, the rounded drawing and the
// size asked of the image cache depend on it.
constexpr int kItemFormPhotoSide = 86;

// Default for Options::pickImage. It returns the path with empty bytes, so choosePhoto() can
// measure the file before loading it. A cancelled dialog gives an empty path and so no image.
std::optional<ItemForm::PickedImage> itemFormPickImage(QWidget* parent)
{
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Choisir une photo"), QString(),
                                                      QStringLiteral("Images (*.jpg *.jpeg *.png *.webp)"));
    if (path.isEmpty())
        return std::nullopt;
    return ItemForm::PickedImage{QFileInfo(path).fileName(), {}, path};
}

QLabel* itemFormSmall(const QString& text, const QString& name, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(l, theme::TextRole::hint);
    return l;
}

// The label starts hidden and takes no room in the layout until itemFormShowError() gives it a
// text.
QLabel* itemFormError(const QString& name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(l, theme::TextRole::error);
    l->hide();
    return l;
}

// An empty text both clears and hides the label, so validate() can pass each outcome through here
// without a separate reset step.
void itemFormShowError(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

// A labelled text field with its help line.
QLineEdit* itemFormField(QVBoxLayout* into, const QString& label, const QString& name, const QString& help,
                         QWidget* parent)
{
    auto* title = new QLabel(label, parent);
    title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    into->addWidget(title);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    into->addWidget(edit);
    // The help label is named after its field, so "itemFormPv" gets "itemFormPvHelp". Fields
    // without help add no empty label.
    if (!help.isEmpty())
        into->addWidget(itemFormSmall(help, name + QStringLiteral("Help"), parent));
    return edit;
}

// The pattern starts at zero digits so that the field can be emptied while typing. An empty code
// also passes validate(), which only refuses a code that another item already holds. The validator
// is parented to the field and goes with it.
QLineEdit* itemFormCodeField(QVBoxLayout* into, const QString& label, const QString& name, QWidget* parent)
{
    QLineEdit* edit = itemFormField(into, label, name, {}, parent);
    edit->setMaxLength(20);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]{0,20}$")), edit));
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    return edit;
}

// Fills the whole square and crops what sticks out, rather than leaving bands. The pixmap is
// allocated in device pixels but drawn in logical ones: side 86 at a ratio of 2 gives 172 x 172
// real pixels.
QPixmap itemFormRounded(const QImage& image, int side, qreal dpr)
{
    QPixmap out(QSize(side, side) * dpr);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), 10, 10);
    p.setClipPath(clip);
    // The scaled size covers the square and is then centred. For a 400 x 200 image and side 86, it
    // becomes 172 x 86 and is drawn at x = -43, y = 0, so 43 units are clipped on the left and on
    // the right.
    const QSizeF size = QSizeF(image.size()).scaled(QSizeF(side, side), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF((side - size.width()) / 2, (side - size.height()) / 2, size.width(), size.height()), image);
    return out;
}

} // namespace

QString ItemForm::priceText(double price)
{
    return models::texteDeSaisie(price, models::kDecimalesPrixUnitaire);
}

// Refused text and an empty field both give nullopt, so the caller cannot tell them apart here.
// validate() reads the amounts itself for that reason, to show the refusal.
std::optional<double> ItemForm::readNumber(const QString& text, const models::ReglesMontant& regles)
{
    const models::MontantSaisi lu = models::lireMontantSaisi(text, regles);
    if (!lu.ok() || lu.vide)
        return std::nullopt;
    return lu.valeur;
}

// A null track is replaced by a private one, so the other methods use m_track without testing it.
// A caller that passes its own track can still see, through the shared pointer, which upload is
// unsaved after the form has gone.
ItemForm::ItemForm(QList<ProductCategory> categories, std::optional<CatalogItem> item, Options options,
                   std::shared_ptr<PhotoTrack> track, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_track(track ? std::move(track) : std::make_shared<PhotoTrack>())
    , m_categories(std::move(categories))
{
    setObjectName(QStringLiteral("itemForm"));
    // These three hooks are called later without a test, so each one left empty gets its default
    // here. createCategory has no default: leaving it empty removes the button that adds a
    // category.
    if (!m_options.pickImage)
        m_options.pickImage = itemFormPickImage;
    if (!m_options.upload)
        m_options.upload = services::uploadConfigMedia;
    if (!m_options.deleteMedia)
        m_options.deleteMedia = services::deleteStorageByUrl;

    m_isNew = !item.has_value();
    if (item) {
        m_item = *item;
    } else {
        // A new item starts with generated codes. The generated category id is not expected in the
        // list, so the drop-down normally starts with nothing selected and validate() asks for a
        // choice.
        m_item.idCategorie = CatalogItem::newCode();
        m_item.idProduit = CatalogItem::newCode();
        m_item.barcode = CatalogItem::newCode();
    }
    m_nature = m_item.nature;
    m_photo = m_item.photoUrl;
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(theme::space::xl, theme::space::l, theme::space::xl, theme::space::xl);
    v->setSpacing(theme::space::s);

    auto* title = new QLabel(m_isNew ? QStringLiteral("Nouvelle référence") : QStringLiteral("Modifier la référence"),
                             this);
    title->setObjectName(QStringLiteral("itemFormTitle"));
    theme::ZeryaTheme::setTextRole(title, theme::TextRole::title);
    v->addWidget(title);

    // Product or service.
    auto* natureRow = new QHBoxLayout;
    natureRow->setSpacing(0);
    m_natures = new QButtonGroup(this);
    m_natures->setExclusive(true);
    const struct {
        QString value;
        QString label;
        QString icon;
        QString name;
    } segments[] = {
        {QStringLiteral("produit"), QStringLiteral("Produit"), QStringLiteral("inventory_2"),
         QStringLiteral("itemFormProduit")},
        {QStringLiteral("service"), QStringLiteral("Service"), QStringLiteral("handyman"),
         QStringLiteral("itemFormService")},
    };
    for (const auto& s : segments) {
        auto* b = new QPushButton(s.label, this);
        theme::ZeryaTheme::follow(b, [b, icon = s.icon] {
            b->setIcon(icons::icon(icon, theme::ZeryaTheme::current().onSurface, 18));
        });
        b->setObjectName(s.name);
        b->setCheckable(true);
        // setNature() finds the button to check by comparing this property with the nature, so it
        // must hold the same value as the one passed on click.
        b->setProperty("nature", s.value);
        theme::ZeryaTheme::makeOutlined(b);
        m_natures->addButton(b);
        natureRow->addWidget(b, 1);
        connect(b, &QPushButton::clicked, this, [this, value = s.value] { setNature(value); });
    }
    v->addLayout(natureRow);
    m_natureNote = itemFormSmall({}, QStringLiteral("itemFormNatureNote"), this);
    v->addWidget(m_natureNote);

    // The photo block.
    auto* photoRow = new QHBoxLayout;
    photoRow->setSpacing(theme::space::m);
    auto* tileFrame = new TapFrame(this);
    tileFrame->setObjectName(QStringLiteral("itemFormPhotoTile"));
    tileFrame->setFixedSize(kItemFormPhotoSide, kItemFormPhotoSide);
    tileFrame->setCursor(Qt::PointingHandCursor);
    theme::ZeryaTheme::styleWith(tileFrame, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#itemFormPhotoTile { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(theme::css(t.inputFill), theme::css(t.divider))
            .arg(theme::radius::l);
    });
    auto* tileLay = new QVBoxLayout(tileFrame);
    tileLay->setContentsMargins(0, 0, 0, 0);
    m_photoTile = new QStackedWidget(tileFrame);
    tileLay->addWidget(m_photoTile);
    // The order of the three pages matters, because redrawPhoto() selects them by number: 0 is the
    // progress ring, 1 the picture, 2 the icon for adding a photo.
    auto* ringPage = new QWidget(m_photoTile);
    auto* ringLay = new QVBoxLayout(ringPage);
    auto* ring = new ProgressRing(22, 2, ringPage);
    ring->setObjectName(QStringLiteral("itemFormPhotoRing"));
    ringLay->addWidget(ring, 0, Qt::AlignCenter);
    m_photoTile->addWidget(ringPage);
    m_photoImage = new QLabel(m_photoTile);
    m_photoImage->setObjectName(QStringLiteral("itemFormPhotoImage"));
    m_photoImage->setAlignment(Qt::AlignCenter);
    m_photoTile->addWidget(m_photoImage);
    auto* add = new QLabel(m_photoTile);
    add->setAlignment(Qt::AlignCenter);
    theme::ZeryaTheme::follow(add, [add] {
        add->setPixmap(icons::pixmap(u"add_a_photo", theme::ZeryaTheme::current().hint, 30, add->devicePixelRatioF()));
    });
    m_photoTile->addWidget(add);
    // The tap starts the coroutine and returns at once. Taps during an upload are ignored, as
    // choosePhoto() also checks for itself.
    tileFrame->onTap = [this] {
        if (!m_uploading)
            QCoro::connect(choosePhoto(), this, [] {});
    };
    photoRow->addWidget(tileFrame, 0, Qt::AlignTop);
    auto* photoText = new QVBoxLayout;
    auto* photoTitle = new QLabel(QStringLiteral("Photo de l'article"), this);
    photoTitle->setStyleSheet(QStringLiteral("font-weight: 600;"));
    photoText->addWidget(photoTitle);
    photoText->addWidget(itemFormSmall(
        QStringLiteral("Sert à le reconnaître dans la liste, à l'illustrer dans un devis — et de référence quand l'IA "
                       "compose un visuel publicitaire. Une photo prise de travers vaut mieux qu'une belle image "
                       "inventée."),
        QStringLiteral("itemFormPhotoText"), this));
    m_photoRemove = new QPushButton(QStringLiteral("Retirer"), this);
    theme::ZeryaTheme::follow(m_photoRemove, [remove = m_photoRemove] {
        remove->setIcon(icons::icon(u"delete", theme::ZeryaTheme::current().hint, 18));
    });
    m_photoRemove->setObjectName(QStringLiteral("itemFormPhotoRemove"));
    theme::ZeryaTheme::makeTextButton(m_photoRemove);
    connect(m_photoRemove, &QPushButton::clicked, this, &ItemForm::removePhoto);
    photoText->addWidget(m_photoRemove, 0, Qt::AlignLeft);
    photoText->addStretch(1);
    photoRow->addLayout(photoText, 1);
    v->addLayout(photoRow);

    // Designation.
    m_name = itemFormField(v, QStringLiteral("Désignation"), QStringLiteral("itemFormName"), {}, this);
    m_name->setPlaceholderText(QStringLiteral("Terminal Brevlo A920"));
    m_name->setText(m_item.name);
    m_nameError = itemFormError(QStringLiteral("itemFormNameError"), this);
    v->addWidget(m_nameError);

    // Sale price and currency.
    auto* priceRow = new QHBoxLayout;
    auto* priceCol = new QVBoxLayout;
    m_pv = itemFormField(priceCol, QStringLiteral("Prix de vente"), QStringLiteral("itemFormPv"),
                         QStringLiteral("Le prix demandé au client pour une unité."), this);
    m_pv->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // A price of 0 is shown as an empty field rather than as a typed zero. For the sale price,
    // validate() then still requires an amount above zero.
    m_pv->setText(m_item.pv == 0 ? QString() : priceText(m_item.pv));
    m_pvError = itemFormError(QStringLiteral("itemFormPvError"), this);
    priceCol->addWidget(m_pvError);
    priceRow->addLayout(priceCol, 2);
    auto* deviseCol = new QVBoxLayout;
    auto* deviseTitle = new QLabel(QStringLiteral("Devise"), this);
    deviseTitle->setStyleSheet(QStringLiteral("font-weight: 600;"));
    deviseCol->addWidget(deviseTitle);
    m_devise = new DropDown(this);
    m_devise->setObjectName(QStringLiteral("itemFormDevise"));
    m_devise->addItems(models::Currency::choix({m_item.devise}));
    const int deviseAt = m_devise->findText(m_item.devise);
    // Looks for the currency as it is stored, then in trimmed upper case, so " eur " can match
    // "EUR". If neither is found the index is -1, and result() keeps the stored currency
    // unchanged.
    m_devise->setCurrentIndex(deviseAt >= 0 ? deviseAt : m_devise->findText(m_item.devise.trimmed().toUpper()));
    deviseCol->addWidget(m_devise);
    deviseCol->addStretch(1);
    priceRow->addLayout(deviseCol, 1);
    v->addLayout(priceRow);

    m_pa = itemFormField(v, QStringLiteral("Coût de revient"), QStringLiteral("itemFormPa"),
                         QStringLiteral("Ce que l'article vous coûte, à l'achat ou à la fabrication — jamais montré "
                                        "au client, ni sur la facture."),
                         this);
    m_pa->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // An empty cost field is read back as 0 by result(), so a cost of 0 survives opening and
    // saving the form.
    m_pa->setText(m_item.pa == 0 ? QString() : priceText(m_item.pa));
    m_paError = itemFormError(QStringLiteral("itemFormPaError"), this);
    v->addWidget(m_paError);

    m_tva = itemFormField(v, QStringLiteral("TVA propre à cet article (%)"), QStringLiteral("itemFormTva"),
                          QStringLiteral("Vide : suit le taux de l'entreprise. 0 : article exonéré. N'a d'effet que "
                                         "si la TVA est réglée « par produit »."),
                          this);
    m_tva->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto* percent = new QLabel(QStringLiteral("%"), m_tva);
    // The layout is set on the line edit itself, which places the percent label inside the field
    // at its right edge.
    auto* tvaLay = new QHBoxLayout(m_tva);
    tvaLay->setContentsMargins(0, 0, theme::space::s, 0);
    tvaLay->addStretch(1);
    tvaLay->addWidget(percent);
    m_tva->setTextMargins(0, 0, 20, 0); // the text stops before the "%"
    // Absent and zero are kept apart here, unlike for the prices: no rate gives an empty field,
    // while a rate of 0 is written out. result() makes the same distinction on the way back.
    m_tva->setText(m_item.tvaPercent ? models::montantTexte(*m_item.tvaPercent) : QString());
    m_tvaError = itemFormError(QStringLiteral("itemFormTvaError"), this);
    v->addWidget(m_tvaError);

    // Dosra codes.
    auto* codesHead = new QHBoxLayout;
    auto* codesTitle = new QLabel(QStringLiteral("Identifiants Dosra"), this);
    codesTitle->setStyleSheet(QStringLiteral("font-weight: 700;"));
    codesHead->addWidget(codesTitle, 1);
    auto* regenerate = new QPushButton(QStringLiteral("Régénérer"), this);
    theme::ZeryaTheme::follow(regenerate, [regenerate] {
        regenerate->setIcon(icons::icon(u"casino", theme::ZeryaTheme::current().primary, 18));
    });
    regenerate->setObjectName(QStringLiteral("itemFormRegenerate"));
    theme::ZeryaTheme::makeTextButton(regenerate);
    codesHead->addWidget(regenerate);
    v->addLayout(codesHead);
    v->addWidget(itemFormSmall(QStringLiteral("Générés automatiquement. Remplacez-les par vos propres codes si vos "
                                              "références existent déjà dans le CRM."),
                               QStringLiteral("itemFormCodesNote"), this));

    auto* categoryTitle = new QLabel(QStringLiteral("Catégorie"), this);
    categoryTitle->setStyleSheet(QStringLiteral("font-weight: 600;"));
    v->addWidget(categoryTitle);
    m_category = new DropDown(this);
    m_category->setObjectName(QStringLiteral("itemFormCategory"));
    int categoryAt = -1;
    for (const ProductCategory& c : m_categories) {
        // The count before adding is the index this entry is about to get: with two entries
        // already there, the third gets index 2. If no id matches, categoryAt stays -1 and nothing
        // is selected, even when an edited item names a category that is no longer in the list.
        if (c.id == m_item.idCategorie)
            categoryAt = m_category->count();
        m_category->addItem(c.name, c.id);
    }
    m_category->setCurrentIndex(categoryAt);
    auto* categoryRow = new QHBoxLayout;
    categoryRow->addWidget(m_category, 1);
    if (m_options.createCategory) {
        // Without a category the form cannot be saved: one can be made here.
        auto* addCategoryButton =
            new QPushButton(QStringLiteral("Nouvelle catégorie"), this);
        theme::ZeryaTheme::follow(addCategoryButton, [addCategoryButton] {
            addCategoryButton->setIcon(icons::icon(u"add", theme::ZeryaTheme::current().primary, 18));
        });
        addCategoryButton->setObjectName(QStringLiteral("itemFormAddCategory"));
        theme::ZeryaTheme::makeTextButton(addCategoryButton);
        connect(addCategoryButton, &QPushButton::clicked, this,
                [this] { QCoro::connect(addCategory(), this, [] {}); });
        categoryRow->addWidget(addCategoryButton);
    }
    v->addLayout(categoryRow);
    m_categoryHelp = itemFormSmall({}, QStringLiteral("itemFormCategoryHelp"), this);
    v->addWidget(m_categoryHelp);
    m_categoryError = itemFormError(QStringLiteral("itemFormCategoryError"), this);
    v->addWidget(m_categoryError);

    m_prod = itemFormCodeField(v, QStringLiteral("Identifiant produit"), QStringLiteral("itemFormProduct"), this);
    m_prod->setText(m_item.idProduit);
    m_prodError = itemFormError(QStringLiteral("itemFormProductError"), this);
    v->addWidget(m_prodError);
    m_bar = itemFormCodeField(v, QStringLiteral("Code-barres"), QStringLiteral("itemFormBarcode"), this);
    m_bar->setText(m_item.barcode);
    m_barError = itemFormError(QStringLiteral("itemFormBarcodeError"), this);
    v->addWidget(m_barError);
    // Replaces the product and bar codes but leaves the category alone. The new codes are not
    // compared with the catalogue here; validate() does that on saving.
    connect(regenerate, &QPushButton::clicked, this, [this] {
        m_prod->setText(CatalogItem::newCode());
        m_bar->setText(CatalogItem::newCode());
    });

    // Switches.
    auto addSwitch = [this, v](const QString& titleText, const QString& subtitle, const QString& name,
                                      const QString& icon) {
        // The switch takes the given name and its help line takes that name plus "Subtitle". An
        // empty icon name leaves the glyph out, so the texts start at the left edge.
        auto* row = new QHBoxLayout;
        if (!icon.isEmpty()) {
            auto* glyph = new QLabel(this);
            theme::ZeryaTheme::follow(glyph, [glyph, icon] {
                icons::setGlyph(glyph, icon, theme::ZeryaTheme::current().hint, 22);
            });
            row->addWidget(glyph, 0, Qt::AlignTop);
        }
        auto* texts = new QVBoxLayout;
        auto* t = new QLabel(titleText, this);
        t->setStyleSheet(QStringLiteral("font-weight: 600;"));
        texts->addWidget(t);
        texts->addWidget(itemFormSmall(subtitle, name + QStringLiteral("Subtitle"), this));
        row->addLayout(texts, 1);
        auto* s = new ToggleSwitch(this);
        s->setObjectName(name);
        row->addWidget(s);
        v->addLayout(row);
        return s;
    };
    m_active = addSwitch(QStringLiteral("Disponible à la vente"),
                         QStringLiteral("Désactivée, la référence reste dans l'historique mais disparaît des écrans "
                                        "de terrain."),
                         QStringLiteral("itemFormActive"), {});
    m_active->setChecked(m_item.active);
    // An item already in the CRM gets a plain notice instead of the sending switch. m_push is
    // created only in the other branch, so result() tests the pointer before reading it.
    if (m_item.inCrm) {
        auto* row = new QHBoxLayout;
        auto* glyph = new QLabel(this);
        icons::setGlyph(glyph, u"cloud_done", SnackBar::colorFor(SnackKind::Success), 22);
        row->addWidget(glyph);
        auto* t = new QLabel(QStringLiteral("Déjà présente dans Dosra"), this);
        t->setObjectName(QStringLiteral("itemFormInCrm"));
        row->addWidget(t, 1);
        v->addLayout(row);
    } else {
        m_push = addSwitch(QStringLiteral("Envoyer aussi vers Dosra"),
                           QStringLiteral("Crée la référence dans votre point de vente. Sans elle là-bas, aucune "
                                          "vente ne décrémentera de stock."),
                           QStringLiteral("itemFormPush"), QStringLiteral("upload"));
        // Without a Dosra account the sending can only fail.
        m_push->setChecked(m_isNew && m_options.dosraAccount);
    }

    auto* save = new QPushButton(QStringLiteral("Enregistrer"), this);
    save->setObjectName(QStringLiteral("itemFormSave"));
    theme::ZeryaTheme::makeFilled(save);
    connect(save, &QPushButton::clicked, this, &ItemForm::submit);
    v->addSpacing(theme::space::s);
    v->addWidget(save);
    v->addStretch(1);

    // These calls come last because they write to widgets created above: the nature buttons and
    // note, the photo pages and remove button, and the category help line.
    setNature(m_nature);
    redrawPhoto();
    redrawCategoryHelp();
}

// Depends on m_categories, not on the drop-down, so addCategory() must append to that list before
// calling this or the text would still say that there are none.
void ItemForm::redrawCategoryHelp()
{
    m_categoryHelp->setText(m_categories.isEmpty()
                                ? (m_options.createCategory
                                       ? QStringLiteral("Aucune catégorie enregistrée — ajoutez-en une ici.")
                                       : QStringLiteral("Aucune catégorie enregistrée — Réglages → Catégories."))
                                : QStringLiteral("Tenue par l'administrateur : Réglages → Catégories."));
}

QCoro::Task<void> ItemForm::addCategory()
{
    if (!m_options.createCategory)
        co_return;
    // The function is copied to a local, which lives in the coroutine frame, so calling it after
    // the wait does not go through m_options.
    const auto create = m_options.createCategory;
    QCoro::Task<std::optional<QString>> asking = askCategoryName(this, std::nullopt);
    const std::optional<QString> name = co_await guarded(this, std::move(asking));
    // No name means the question was cancelled, and the form is left as it was.
    if (!name)
        co_return;
    QCoro::Task<models::ProductCategory> creating = create(*name);
    const Attempt<models::ProductCategory> created = co_await attempt(this, std::move(creating));
    if (!created) {
        SnackBar::failure(this, failureText(created.error()));
        co_return;
    }
    const models::ProductCategory category = *created;
    // The creation may return a category that is already offered. In that case the existing entry
    // is selected and nothing is added, so the same id does not appear twice. Typing "cables" and
    // getting back "Câbles" shows the message in either case, since the names differ.
    int at = m_category->findData(category.id);
    // Typed otherwise than it is written, or already offered: say it is that one.
    if (at >= 0 || category.name.trimmed() != *name)
        SnackBar::showMessage(this, categoryReusedText(category), SnackKind::Info);
    if (at < 0) {
        m_categories.append(category);
        m_category->addItem(category.name, category.id);
        at = m_category->count() - 1;
    }
    m_category->setCurrentIndex(at);
    // A category is now selected, so an earlier message asking for one no longer applies. The
    // other errors stay until the next validate().
    itemFormShowError(m_categoryError, {});
    redrawCategoryHelp();
}

// Returns the first catalogue item holding this bar code, or nothing. Both sides are trimmed, so "
// 123" and "123" clash. An empty code belongs to nobody, which lets several items go without one.
std::optional<CatalogItem> ItemForm::barcodeOwner(const QString& barcode) const
{
    const QString code = barcode.trimmed();
    if (code.isEmpty())
        return std::nullopt;
    for (const CatalogItem& other : m_options.catalogue) {
        // An edited item is skipped by its id, otherwise it would clash with its own stored code.
        // A new item is compared with every entry, whatever id m_item carries.
        if ((m_isNew || other.id != m_item.id) && other.barcode.trimmed() == code)
            return other;
    }
    return std::nullopt;
}

// Same search as barcodeOwner(), on the product code: trimmed on both sides, empty never clashes,
// and an edited item does not clash with itself.
std::optional<CatalogItem> ItemForm::productIdOwner(const QString& productId) const
{
    const QString code = productId.trimmed();
    if (code.isEmpty())
        return std::nullopt;
    for (const CatalogItem& other : m_options.catalogue) {
        if ((m_isNew || other.id != m_item.id) && other.idProduit.trimmed() == code)
            return other;
    }
    return std::nullopt;
}

ItemForm::~ItemForm() = default;

// Called by the constructor and by button clicks. setChecked() does not emit clicked, so the loop
// cannot call this method again.
void ItemForm::setNature(const QString& nature)
{
    m_nature = nature;
    for (QAbstractButton* b : m_natures->buttons())
        b->setChecked(b->property("nature").toString() == nature);
    // Every value other than "produit" gets the note for services.
    m_natureNote->setText(nature == QStringLiteral("produit") ? QStringLiteral("Le stock du CRM sera décrémenté à "
                                                                               "chaque vente.")
                                                              : QStringLiteral("Un service ne touche pas au stock."));
}

// m_uploading is the lock of the photo block: while it is set, choosePhoto() and removePhoto() do
// nothing. Changing it through this method keeps the ring and the remove button in step.
void ItemForm::setUploading(bool uploading)
{
    m_uploading = uploading;
    redrawPhoto();
}

// Brings the tile in line with m_photo and m_uploading, so it must be called after either changes.
// An upload in progress takes precedence over the photo, whose remove button then stays visible
// but disabled.
void ItemForm::redrawPhoto()
{
    m_photoRemove->setVisible(!m_photo.isEmpty());
    m_photoRemove->setEnabled(!m_uploading);
    if (m_uploading) {
        m_photoTile->setCurrentIndex(0);
        return;
    }
    if (m_photo.isEmpty()) {
        m_photoTile->setCurrentIndex(2);
        return;
    }
    m_photoTile->setCurrentIndex(1);
    // Until the picture arrives, and when it cannot be had.
    m_photoImage->setPixmap(icons::pixmap(u"broken_image", theme::ZeryaTheme::current().hint, 30, devicePixelRatioF()));
    // The address is kept because the picture can arrive after the user has changed or removed the
    // photo.
    const QString shown = m_photo;
    const QPointer<QLabel> image(m_photoImage);
    const qreal dpr = devicePixelRatioF();
    // Asks for twice the tile side, 172 for 86, so that the picture stays sharp on dense screens.
    services::ImageCache::instance().fetch(QUrl(shown), kItemFormPhotoSide * 2, m_photoImage,
                                           [this, image, shown, dpr](const QImage& picture) {
                                               // The label is tested first: once it has gone,
                                               // m_photo must not be read. A null picture leaves
                                               // the placeholder icon in place, and a late picture
                                               // for another address is dropped instead of covering
                                               // the current one.
                                               if (!image || picture.isNull() || m_photo != shown)
                                                   return;
                                               image->setPixmap(itemFormRounded(picture, kItemFormPhotoSide, dpr));
                                           });
}

// Deletes an address only if it is the unsaved upload. The item's own photo fails the comparison
// and stays in storage, since the form may yet be closed without saving.
void ItemForm::dropUnsaved(const QString& url)
{
    if (url.isEmpty() || url != m_track->unsaved)
        return;
    // Cleared before the removal starts, so a second call with the same address does nothing and
    // result() no longer reports it as uploaded.
    m_track->unsaved.clear();
    QCoro::connect(m_options.deleteMedia(url), this, [] {});
}

// Picks, measures, reads and uploads one image, then puts its address in m_photo. The form can be
// closed or submitted during the upload, so both cases are checked before the form is touched
// again. Without a tenant the tap does nothing.
QCoro::Task<void> ItemForm::choosePhoto()
{
    if (m_options.tenantId.isEmpty() || m_uploading)
        co_return;
    const std::optional<PickedImage> file = m_options.pickImage(this);
    if (!file)
        co_return;
    // Shared by the check on the measured size and the one on the bytes read. Both compare with
    // ">", so a file of exactly kMaxPhotoBytes is accepted.
    const auto refuse = [this] {
        SnackBar::showMessage(this, QStringLiteral("Photo trop lourde (plus de 6 Mo). Réduisez-la avant de l'envoyer."),
                              SnackKind::Failure, 4000);
    };
    // A file on disk is measured before it is read: one above the limit is never read at all.
    if ((file->path.isEmpty() ? file->bytes.size() : QFileInfo(file->path).size()) > kMaxPhotoBytes) {
        refuse();
        co_return;
    }
    // Set before the first wait, so that a second tap cannot start another upload. Each later path
    // that keeps the form in use has to set it back to false.
    setUploading(true);
    QByteArray bytes = file->bytes;
    if (!file->path.isEmpty()) {
        Attempt<QByteArray> read = co_await attempt(this, services::lireFichier(file->path));
        // Grown past the limit since it was measured: refused as well; unreadable: nothing happens.
        if (!read || read->size() > kMaxPhotoBytes) {
            setUploading(false);
            // A failed read holds no bytes, so the size message is shown only when the file was
            // read and found too large.
            if (read)
                refuse();
            co_return;
        }
        bytes = std::move(*read);
    }
    // What the upload needs once this form may be gone.
    const QPointer<ItemForm> self(this);
    // Copied because `this` may be destroyed while the upload is awaited, and its members with it.
    // From here until endIfGone() has passed, only locals are used.
    const auto upload = m_options.upload;
    const auto deleteMedia = m_options.deleteMedia;
    const std::shared_ptr<PhotoTrack> track = m_track;
    QString url;
    QString failure;
    const QString fileName = file->name;
    const QString folder = QStringLiteral("catalogue");
    const QString contentType = services::mimeForFileName(file->name);
    const QString tenantId = m_options.tenantId;
    try {
        url = co_await upload(bytes, fileName, folder, contentType, tenantId);
    } catch (...) {
        // The failure is kept as text and shown further down, because whether the form still
        // exists must be settled first. After a failed upload the address stays empty.
        failure = failureText(std::current_exception());
    }
    const std::optional<QString> orphan = url;
    try {
        // Throws OwnerGone if the form was destroyed during the upload. Once past this line,
        // `this` can be used again.
        endIfGone(self);
    } catch (const OwnerGone&) {
        // Closed meanwhile: nothing will ever hold this upload. Its removal
        // goes on by itself.
        if (!url.isEmpty()) {
            // The removal is started but not awaited: C++ does not allow co_await inside a catch
            // handler. A QCoro coroutine keeps running after its Task object is destroyed.
            QCoro::Task<void> removal = deleteMedia(orphan);
            Q_UNUSED(removal);
        }
        throw;
    }
    // submitted() has already carried a result without this address, so changing m_photo now would
    // have no effect on the saved item.
    if (m_submitted) {
        // Saved meanwhile: nothing will ever hold this upload.
        if (!url.isEmpty())
            co_await deleteMedia(orphan);
        co_return;
    }
    if (!failure.isEmpty()) {
        setUploading(false);
        SnackBar::failure(this, failure);
        co_return;
    }
    // With stored photo A, uploading B finds previous = A, which is not the unsaved upload, so A
    // is kept. Uploading C next finds previous = B, which is, so B is deleted. On saving, result()
    // then gives A as replacedPhoto and C as uploadedPhoto.
    const QString previous = m_photo;
    m_photo = url;
    // An earlier upload of this form is dropped at once; the item's own
    // photo only once the item is saved without it.
    dropUnsaved(previous);
    // Must follow dropUnsaved(), which compares with the old value. Set earlier, it would no
    // longer match the previous upload, which would stay in storage.
    track->unsaved = url;
    setUploading(false);
}

// Takes the photo off the form only. An unsaved upload is deleted at once, while the item's stored
// photo is reported through replacedPhoto when the form is saved.
void ItemForm::removePhoto()
{
    if (m_uploading)
        return;
    const QString previous = m_photo;
    m_photo.clear();
    dropUnsaved(previous);
    redrawPhoto();
}

// Computes every error before showing them, so that one press on save reveals all the faulty
// fields and clears the messages of those since corrected.
bool ItemForm::validate()
{
    const QString nameError = m_name->text().trimmed().isEmpty() ? QStringLiteral("Champ requis") : QString();
    // A refused text says why rather than passing for an empty field.
    const models::MontantSaisi pv = models::lireMontantSaisi(m_pv->text(), models::reglesPrixUnitaire());
    // Three outcomes: refused text shows its own reason, an amount above zero passes, and a
    // readable amount that is not above zero, such as 0, shows "Montant requis". The cost has no
    // such lower test.
    const QString pvError = !pv.ok() ? pv.erreur : pv.valeur > 0 ? QString() : QStringLiteral("Montant requis");
    const QString paError = models::lireMontantSaisi(m_pa->text(), models::reglesPrixUnitaire()).erreur;
    models::ReglesMontant taux;
    // The upper limit of 100 is applied only here. result() reads the rate without these rules, so
    // it relies on validate() having passed.
    taux.maximum = 100;
    const QString tvaError = models::lireMontantSaisi(m_tva->text(), taux).erreur;
    const QString categoryError = m_category->currentIndex() < 0 ? QStringLiteral("Choisissez une catégorie") : QString();
    // The bar code is how sales and the Dosra import find the article.
    const std::optional<CatalogItem> owner = barcodeOwner(m_bar->text());
    const QString barError =
        owner ? QStringLiteral("Ce code-barres est déjà celui de « ") + owner->name.trimmed()
                    + QStringLiteral(" ». Saisissez-en un autre ou régénérez-le.")
              : QString();
    // The internal code names one article in exports, imports and Dosra.
    const std::optional<CatalogItem> prodOwner = productIdOwner(m_prod->text());
    const QString prodError =
        prodOwner ? QStringLiteral("Cet identifiant produit est déjà celui de « ") + prodOwner->name.trimmed()
                        + QStringLiteral(" ». Saisissez-en un autre ou régénérez-le.")
                  : QString();
    itemFormShowError(m_nameError, nameError);
    itemFormShowError(m_pvError, pvError);
    itemFormShowError(m_paError, paError);
    itemFormShowError(m_tvaError, tvaError);
    itemFormShowError(m_categoryError, categoryError);
    itemFormShowError(m_prodError, prodError);
    itemFormShowError(m_barError, barError);
    return nameError.isEmpty() && pvError.isEmpty() && paError.isEmpty() && tvaError.isEmpty()
           && categoryError.isEmpty() && prodError.isEmpty() && barError.isEmpty();
}

// Starts from a copy of m_item, so fields the form does not show keep their values. Unreadable
// amounts would silently become 0 here, which is why submit() validates first.
ItemForm::Result ItemForm::result() const
{
    CatalogItem item = m_item;
    item.nature = m_nature;
    item.name = m_name->text().trimmed();
    if (m_category->currentIndex() >= 0) {
        item.idCategorie = m_category->currentData().toString();
        item.categoryName = m_category->currentText();
    }
    item.idProduit = m_prod->text().trimmed();
    item.barcode = m_bar->text().trimmed();
    item.devise = m_devise->currentIndex() >= 0 ? m_devise->currentText() : m_item.devise;
    item.pa = readNumber(m_pa->text(), models::reglesPrixUnitaire()).value_or(0);
    item.pv = readNumber(m_pv->text(), models::reglesPrixUnitaire()).value_or(0);
    // An empty field means no rate of its own, while "0" gives a rate of 0. Merging the two would
    // change which tax applies to the item.
    item.tvaPercent = m_tva->text().trimmed().isEmpty() ? std::nullopt : readNumber(m_tva->text());
    item.active = m_active->isChecked();
    item.photoUrl = m_photo;

    Result r;
    r.item = item;
    r.push = m_push && m_push->isChecked();
    // Reports the stored photo when it was replaced or removed, so that the receiver can tell it
    // is no longer used. It is not deleted here, as the item is not saved yet.
    if (!m_item.photoUrl.isEmpty() && m_item.photoUrl != m_photo)
        r.replacedPhoto = m_item.photoUrl;
    // Set only when the photo was uploaded through this track and is still unsaved. An unchanged
    // stored photo leaves it empty.
    if (!m_photo.isEmpty() && m_photo == m_track->unsaved)
        r.uploadedPhoto = m_photo;
    return r;
}

void ItemForm::submit()
{
    if (!validate())
        return;
    // Set before the signal, because the receiver may close the sheet at once. An upload still
    // running then sees the flag and removes its file.
    m_submitted = true;
    emit submitted(result());
}

// Shows the form in a sheet and waits for it to close. Returns the submitted result, or nullopt if
// the sheet was dismissed.
QCoro::Task<std::optional<ItemForm::Result>> ItemForm::open(QWidget* context, QList<ProductCategory> categories,
                                                            std::optional<CatalogItem> item, Options options,
                                                            std::shared_ptr<PhotoTrack> track)
{
    // Shared between this coroutine and the signal handler, since the sheet's closing value only
    // says that something was submitted, not what.
    auto result = std::make_shared<std::optional<Result>>();
    SheetOptions sheetOptions;
    sheetOptions.closeButton = false;
    sheetOptions.isScrollControlled = true;
    sheetOptions.useSafeArea = true;
    sheetOptions.heightRange = std::make_pair(0.5, 0.95);
    SheetBuilder builder = [categories, item, options, track, result, context](ZeryaSheet& sheet) -> QWidget* {
        // Opens at 90 % of the window height, for example 900 for a window of 1000, which lies
        // inside the range of 0.5 to 0.95 set above. Without a context the sheet keeps its own
        // initial height.
        if (QWidget* window = context ? context->window() : nullptr)
            sheet.setInitialHeight(int(window->height() * 0.9));
        auto* form = new ItemForm(categories, item, options, track);
        ZeryaSheet* s = &sheet;
        QObject::connect(form, &ItemForm::submitted, s, [s, result](const Result& r) {
            *result = r;
            // The result is stored before the sheet is popped, so it is already there when the
            // wait below ends. The value true makes the closing variant valid, which marks a
            // submission.
            s->pop(true);
        });
        return form;
    };
    const QVariant closed = co_await showZeryaSheet(context, std::move(builder), sheetOptions);
    if (!closed.isValid())
        co_return std::nullopt;
    co_return *result;
}

} // namespace zerya::ui
