// The composer's form: category, identity, sharing, the standard or the
// authentication block, the rules panel and the closing switch and note.

#include "templates/ui/template_composer_screen.h"

#include "common/models/template_variables.h"
#include "common/theme/zerya_theme.h"
#include "templates/models/modele_partage.h"

#include "widgets/basics/material_icons.h"
#include "widgets/controls/toggle_switch.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

using models::TypeBouton;
using models::TypeEnTete;
using models::TypeOtp;

// The colour is read once, when the program starts, and refreshRulesPanel uses it as the tone of
// an empty problem list. The other two tones are asked of the theme at each refresh.
const QColor kPassGreen = theme::successGreen();

// Titles a part of the form in the brand colour. The caller adds the label to a layout itself,
// while the parent given here owns it.
QLabel* composerSection(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    // QString::arg fills the lowest-numbered marker left, not the first one in the text. The
    // colour therefore goes to %1, the size to %2 and the margin to %3, although %2 is written
    // first; reordering the calls would swap the values.
    label->setStyleSheet(QStringLiteral("font-size: %2px; font-weight: 700; color: %1; margin-bottom: %3px;")
                             .arg(theme::css(theme::brandRed()))
                             .arg(theme::text::label)
                             .arg(theme::space::xs));
    return label;
}

// Makes the small grey-text line used for help and remarks. The name may be left out; it matters
// where the note is looked up later or toggled, as with locationNote.
QLabel* composerNote(QWidget* parent, const QString& text, const QString& name = {})
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    // Plain text keeps Qt from guessing at markup, so that a note such as "Variables : {{1}},
    // {{2}}…" appears exactly as written.
    label->setTextFormat(Qt::PlainText);
    theme::ZeryaTheme::setTextRole(label, theme::TextRole::hint);
    return label;
}

// A caption over its field, and the help line under it when there is one.
QLineEdit* composerField(QWidget* parent, QVBoxLayout* into, const QString& label, const QString& name,
                         const QString& hint = {}, const QString& help = {}, QLabel** captionOut = nullptr)
{
    auto* caption = new QLabel(label, parent);
    // The caption and the help line take their object names from the field: "bodyExamples" gives
    // "bodyExamplesLabel" and "bodyExamplesHelp". Renaming a field therefore renames all three.
    caption->setObjectName(name + QStringLiteral("Label"));
    caption->setStyleSheet(QStringLiteral("font-size: %1px;").arg(theme::text::label));
    into->addWidget(caption);
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setAccessibleName(label);
    field->setPlaceholderText(hint);
    into->addWidget(field);
    if (!help.isEmpty())
        into->addWidget(composerNote(parent, help, name + QStringLiteral("Help")));
    // Asked for when the caption must change later. The examples of the body use it: their caption
    // starts empty and refreshForm writes the number of variables into it.
    if (captionOut)
        *captionOut = caption;
    return field;
}

// Makes a block that can be shown or hidden as a whole: the widget is returned for setVisible, and
// its layout comes out through layoutOut, which must not be null. Children should take the
// returned widget as parent, so that they disappear with it.
QWidget* composerColumn(QWidget* parent, QVBoxLayout** layoutOut)
{
    auto* block = new QWidget(parent);
    auto* layout = new QVBoxLayout(block);
    // Blocks are nested in one another, for example the header example inside the header text.
    // Without margins their fields stay aligned with those of the enclosing column.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::space::xs);
    *layoutOut = layout;
    return block;
}

// Lays out a title and a subtitle on the left and the switch on the right, then appends the row to
// the given layout. It connects nothing: the caller sets the initial state first and then listens
// to toggled, through the QCheckBox interface.
QCheckBox* composerSwitch(QWidget* parent, QVBoxLayout* into, const QString& title, const QString& subtitle,
                          const QString& name)
{
    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    auto* heading = new QLabel(title, parent);
    heading->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 600;").arg(theme::text::body));
    texts->addWidget(heading);
    texts->addWidget(composerNote(parent, subtitle));
    // The stretch of 1 gives the texts all the spare width, which lets the subtitle wrap and
    // pushes the switch to the right edge.
    row->addLayout(texts, 1);
    auto* box = new ToggleSwitch(parent);
    box->setObjectName(name);
    box->setAccessibleName(title);
    row->addWidget(box, 0, Qt::AlignVCenter);
    into->addLayout(row);
    return box;
}

// Limits typing to lower-case ASCII letters, digits and underscores, and accepts an empty field.
// The validator matches the whole text, so "rappel_2" can be typed while the capital of "Rappel"
// or a space is refused. Text set by code with setText is not filtered.
QValidator* composerNameRule(QObject* parent)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[a-z0-9_]*")), parent);
}

// Pairs a button type with its French caption, held as UTF-8 bytes, hence QString::fromUtf8 where
// it is read.
struct ButtonKind {
    TypeBouton type;
    const char* label;
};
// The order here is the order of the list the user sees. The enum value travels as item data, so
// rows can be moved without changing what m_form stores; a type left out could not be selected in
// a button row.
const ButtonKind kButtonKinds[] = {
    {TypeBouton::quickReply, "Réponse rapide"}, {TypeBouton::url, "Lien"},
    {TypeBouton::urlDynamic, "Lien personnalisé"}, {TypeBouton::phone, "Appel"},
    {TypeBouton::copyCode, "Copier un code"},
};

} // namespace

// Builds every block once, the standard and the authentication one alike, and leaves refreshForm
// to show what applies. refresh also touches the rules panel and the preview, which do not exist
// yet at this point. Initial values must therefore be set before the signals that call refresh are
// connected, an order kept in all the builders below.
QWidget* TemplateComposerScreen::buildForm()
{
    auto* form = new QWidget(this);
    form->setObjectName(QStringLiteral("composerForm"));
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::xl);
    column->setSpacing(theme::space::s);

    column->addWidget(composerSection(form, QStringLiteral("Catégorie")));
    column->addWidget(buildCategorySelector());

    auto* identity = new QHBoxLayout;
    auto* nameColumn = new QVBoxLayout;
    m_name = composerField(form, nameColumn, QStringLiteral("Nom (minuscules, _)"), QStringLiteral("name"),
                           QStringLiteral("ex. confirmation_paiement"));
    // Set before the connection further down, because textChanged also fires for setText and would
    // run refresh on a half-built form.
    m_name->setText(m_form.nom);
    m_name->setValidator(composerNameRule(m_name));
    identity->addLayout(nameColumn, 1);
    auto* languageColumn = new QVBoxLayout;
    m_language = composerField(form, languageColumn, QStringLiteral("Langue"), QStringLiteral("language"));
    m_language->setText(m_form.langue);
    m_language->setFixedWidth(90);
    identity->addLayout(languageColumn);
    column->addLayout(identity);
    // An edit sends the template's identifier, its category and its components, but neither name
    // nor language. The two fields stay visible for reference and cannot be changed.
    m_name->setEnabled(!isEdit());
    m_language->setEnabled(!isEdit());
    // The text goes into m_form as typed, outer spaces included; submit trims the name and the
    // language when it uses them.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& t) { m_form.nom = t; refresh(); });
    connect(m_language, &QLineEdit::textChanged, this, [this](const QString& t) { m_form.langue = t; refresh(); });

    auto* shortcutCaption = new QLabel(QStringLiteral("Raccourci « / » (optionnel, non envoyé à Meta)"), form);
    shortcutCaption->setStyleSheet(QStringLiteral("font-size: %1px;").arg(theme::text::label));
    column->addWidget(shortcutCaption);
    auto* shortcutRow = new QHBoxLayout;
    shortcutRow->addWidget(new QLabel(QStringLiteral("/"), form));
    m_shortcut = new QLineEdit(form);
    m_shortcut->setObjectName(QStringLiteral("shortcut"));
    m_shortcut->setAccessibleName(shortcutCaption->text());
    m_shortcut->setPlaceholderText(QStringLiteral("ex. bienvenue"));
    m_shortcut->setValidator(composerNameRule(m_shortcut));
    shortcutRow->addWidget(m_shortcut, 1);
    column->addLayout(shortcutRow);
    // The shortcut has no place in m_form: submit reads it straight from this field. loadShortcut
    // may also fill it after the screen has opened, which comes through here as well.
    connect(m_shortcut, &QLineEdit::textChanged, this, [this] { refresh(); });

    column->addWidget(buildSharingBlock());
    column->addWidget(buildStandardBlock());
    column->addWidget(buildAuthBlock());

    m_rulesPanel = new QFrame(form);
    m_rulesPanel->setObjectName(QStringLiteral("rulesPanel"));
    // The layout attaches itself to the panel through its constructor. refreshRulesPanel fetches
    // it back with layout() and uses it without a null test, so the panel must have one before the
    // first refresh.
    new QVBoxLayout(m_rulesPanel);
    column->addWidget(m_rulesPanel);

    QVBoxLayout* correction = nullptr;
    m_correctionRow = composerColumn(form, &correction);
    QCheckBox* correctionSwitch = composerSwitch(
        m_correctionRow, correction, QStringLiteral("Laisser Meta corriger la catégorie"),
        QStringLiteral("Sans cela, un modèle mal catégorisé est REFUSÉ. Avec, il est accepté puis reclassé — donc "
                       "facturé au tarif de sa vraie catégorie."),
        QStringLiteral("categoryCorrection"));
    // Restores the state held by the screen before listening, so that building the row does not
    // write the flag back.
    correctionSwitch->setChecked(m_categoryCorrection);
    // No refresh is needed here: the flag takes part neither in the preview nor in the rules, and
    // is read when a new template is submitted.
    connect(correctionSwitch, &QCheckBox::toggled, this, [this](bool on) { m_categoryCorrection = on; });
    // The correction flag is an argument of create and not of edit, so the row has no effect on an
    // existing template and is hidden. The mode does not change while the screen lives, hence one
    // decision at build time.
    m_correctionRow->setVisible(!isEdit());
    column->addWidget(m_correctionRow);

    column->addWidget(composerNote(
        form, QStringLiteral("Un modèle doit être approuvé par Meta avant utilisation (quelques minutes à 24 h).")));
    // The scroll area stretches the form to its own height. This absorbs the surplus, so that the
    // blocks stay together at the top.
    column->addStretch();
    return form;
}

// Offers the three categories as one row of joined buttons. The click stores the key in m_form and
// refreshes, which switches between the standard and the authentication block.
QWidget* TemplateComposerScreen::buildCategorySelector()
{
    auto* selector = new QWidget(this);
    selector->setObjectName(QStringLiteral("categorySelector"));
    auto* row = new QHBoxLayout(selector);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // A button group is exclusive by default, so checking one category unchecks the previous one.
    auto* group = new QButtonGroup(selector);
    // The first text is the key stored in m_form.categorie and sent with the template; the second
    // is merely what the button shows. Translating a label is harmless, changing a key is not.
    const std::pair<const char*, const char*> choices[] = {
        {"UTILITY", "Utilité"}, {"MARKETING", "Marketing"}, {"AUTHENTICATION", "Auth"}};
    for (const auto& [key, label] : choices) {
        auto* button = new QPushButton(QString::fromUtf8(label), selector);
        const QString category = QString::fromLatin1(key);
        // refreshForm finds the button to check by this name: the key "MARKETING" must give
        // "category_MARKETING". Both places have to use the same prefix.
        button->setObjectName(QStringLiteral("category_") + category);
        button->setCheckable(true);
        button->setChecked(m_form.categorie == category);
        button->setEnabled(!isEdit());
        group->addButton(button);
        row->addWidget(button, 1);
        m_categories << button;
        // clicked comes from the user and not from setChecked, so refreshForm can check a button
        // without calling itself again. The key is captured by value because the loop variable is
        // gone by the time of the click.
        connect(button, &QPushButton::clicked, this, [this, category] {
            m_form.categorie = category;
            refresh();
        });
    }
    return selector;
}

// Lets a super administrator propose a new template to the other companies. The title, usage and
// family fields sit in a block of their own, which refreshForm shows while the switch is on.
QWidget* TemplateComposerScreen::buildSharingBlock()
{
    auto* card = new QFrame(this);
    card->setFrameShape(QFrame::StyledPanel);
    m_sharingBlock = card;
    m_sharingBlock->setObjectName(QStringLiteral("sharingBlock"));
    auto* column = new QVBoxLayout(m_sharingBlock);
    m_shareSwitch = composerSwitch(
        m_sharingBlock, column, QStringLiteral("Proposer comme modèle prédéfini"),
        QStringLiteral("Toute entreprise pourra le reprendre et le soumettre sous SON propre nom. Le contenu est "
                       "recopié ; le nom, jamais — deux modèles ne peuvent pas le partager chez Meta."),
        QStringLiteral("shareSwitch"));
    // The flag is stored before the refresh, since refreshForm reads m_share to show or hide the
    // fields below.
    connect(m_shareSwitch, &QCheckBox::toggled, this, [this](bool on) {
        m_share = on;
        refresh();
    });

    QVBoxLayout* fields = nullptr;
    m_shareFields = composerColumn(m_sharingBlock, &fields);
    m_shareTitle = composerField(m_shareFields, fields, QStringLiteral("Titre lisible"), QStringLiteral("shareTitle"),
                                 QStringLiteral("Rappel avant échéance"));
    // The title and the usage text are not copied into a member: submit reads them from the
    // widgets. Hiding the fields by turning the switch off therefore keeps what was typed.
    connect(m_shareTitle, &QLineEdit::textChanged, this, [this] { refresh(); });
    auto* usageCaption = new QLabel(QStringLiteral("À quoi il sert, et quand l'envoyer"), m_shareFields);
    fields->addWidget(usageCaption);
    m_shareUsage = new QPlainTextEdit(m_shareFields);
    m_shareUsage->setObjectName(QStringLiteral("shareUsage"));
    m_shareUsage->setAccessibleName(usageCaption->text());
    // Room for two lines of text in the current font, plus 16 pixels for the frame and the inner
    // margins.
    m_shareUsage->setFixedHeight(m_shareUsage->fontMetrics().lineSpacing() * 2 + 16);
    fields->addWidget(m_shareUsage);
    connect(m_shareUsage, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
    fields->addWidget(new QLabel(QStringLiteral("Famille"), m_shareFields));
    m_shareFamilyBox = new QComboBox(m_shareFields);
    m_shareFamilyBox->setObjectName(QStringLiteral("shareFamily"));
    for (const models::FamilleModele& family : models::famillesModeles())
        m_shareFamilyBox->addItem(family.libelle, family.cle);
    // The list must be filled first, as findData searches the items. A key that is not among the
    // families gives -1, which leaves the box with no selection.
    m_shareFamilyBox->setCurrentIndex(m_shareFamilyBox->findData(m_shareFamily));
    // activated reports a choice made by the user, so the setCurrentIndex above does not come
    // through here. The stored value is the family's key, not its caption.
    connect(m_shareFamilyBox, &QComboBox::activated, this, [this](int index) {
        m_shareFamily = m_shareFamilyBox->itemData(index).toString();
        refresh();
    });
    fields->addWidget(m_shareFamilyBox);
    column->addWidget(m_shareFields);
    // Decided once: the block is for new templates and super administrators. refreshForm toggles
    // the inner fields alone and does not bring a hidden block back.
    m_sharingBlock->setVisible(!isEdit() && m_deps.superAdmin);
    return m_sharingBlock;
}

// Builds the parts of a utility or marketing template from top to bottom: header, body, footer and
// buttons. Parts that depend on a choice, such as the sample or the examples, are created here in
// any case and shown or hidden by refreshForm.
QWidget* TemplateComposerScreen::buildStandardBlock()
{
    QVBoxLayout* column = nullptr;
    m_standardBlock = composerColumn(this, &column);
    m_standardBlock->setObjectName(QStringLiteral("standardBlock"));

    column->addWidget(composerSection(m_standardBlock, QStringLiteral("En-tête (optionnel)")));
    m_headerType = new QComboBox(m_standardBlock);
    m_headerType->setObjectName(QStringLiteral("headerType"));
    // The header types are carried as integers in the item data, since an enum class does not
    // convert by itself; the handler below casts them back.
    const std::pair<TypeEnTete, const char*> headers[] = {
        {TypeEnTete::none, "Aucun"},       {TypeEnTete::text, "Texte"},         {TypeEnTete::image, "Image"},
        {TypeEnTete::video, "Vidéo"},      {TypeEnTete::document, "Document"}, {TypeEnTete::location, "Position"}};
    for (const auto& [type, label] : headers)
        m_headerType->addItem(QString::fromUtf8(label), int(type));
    m_headerType->setCurrentIndex(m_headerType->findData(int(m_form.enTete)));
    // A sample fits the type it was picked for, so a new choice drops it with its MIME type: an
    // image chosen under "Image" must not go out under "Vidéo". activated also fires when the same
    // entry is picked again, and that clears the sample too.
    connect(m_headerType, &QComboBox::activated, this, [this](int index) {
        m_form.enTete = TypeEnTete(m_headerType->itemData(index).toInt());
        m_sample.reset();
        m_sampleMime.clear();
        refresh();
    });
    column->addWidget(m_headerType);

    QVBoxLayout* headerColumn = nullptr;
    m_headerTextBlock = composerColumn(m_standardBlock, &headerColumn);
    m_headerText = composerField(m_headerTextBlock, headerColumn, QStringLiteral("Texte de l'en-tête"),
                                 QStringLiteral("headerText"), {},
                                 QStringLiteral("Une seule variable {{1}} autorisée ici."));
    m_headerText->setText(m_form.texteEnTete);
    connect(m_headerText, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_form.texteEnTete = t;
        refresh();
    });
    QVBoxLayout* exampleColumn = nullptr;
    // Nested in the text block, so it disappears with it whatever its own visibility. refreshForm
    // can then decide on the number of variables alone, without looking at the header type.
    m_headerExampleBlock = composerColumn(m_headerTextBlock, &exampleColumn);
    m_headerExample = composerField(m_headerExampleBlock, exampleColumn,
                                    QStringLiteral("Exemple de la variable de l'en-tête"),
                                    QStringLiteral("headerExample"), QStringLiteral("Facture MLK000123"));
    m_headerExample->setText(m_form.exempleEnTete);
    connect(m_headerExample, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_form.exempleEnTete = t;
        refresh();
    });
    headerColumn->addWidget(m_headerExampleBlock);
    column->addWidget(m_headerTextBlock);

    m_locationNote = composerNote(m_standardBlock,
                                  QStringLiteral("La position exacte est choisie au moment de l'envoi : le modèle ne "
                                                 "fige que la présence de la carte."),
                                  QStringLiteral("locationNote"));
    column->addWidget(m_locationNote);

    QVBoxLayout* sampleColumn = nullptr;
    m_sampleBlock = composerColumn(m_standardBlock, &sampleColumn);
    // Created without a text: refreshForm writes either the name of the chosen file or the
    // invitation to choose one.
    m_sampleButton = new QPushButton(m_sampleBlock);
    m_sampleButton->setObjectName(QStringLiteral("sampleButton"));
    m_sampleButton->setIcon(icons::icon(u"attach_file", theme::brandRed(), 18));
    theme::ZeryaTheme::makeOutlined(m_sampleButton);
    // A slot cannot await, so the coroutine is handed to QCoro::connect with nothing to do at its
    // end; pickSample refreshes the screen itself.
    connect(m_sampleButton, &QPushButton::clicked, this, [this] { QCoro::connect(pickSample(), this, [] {}); });
    sampleColumn->addWidget(m_sampleButton, 0, Qt::AlignLeft);
    sampleColumn->addWidget(
        composerNote(m_sampleBlock, QStringLiteral("Meta exige un exemple de média pour valider le modèle.")));
    column->addWidget(m_sampleBlock);

    column->addWidget(composerSection(m_standardBlock, QStringLiteral("Corps du message")));
    m_body = new QPlainTextEdit(m_standardBlock);
    m_body->setObjectName(QStringLiteral("body"));
    m_body->setAccessibleName(QStringLiteral("Corps du message"));
    m_body->setPlaceholderText(QStringLiteral("Bonjour {{1}}, votre facture {{2}} est prête."));
    // The editor grows to about five lines of text plus 16 pixels; a longer body scrolls inside it
    // rather than pushing the rest of the form down.
    m_body->setMaximumHeight(m_body->fontMetrics().lineSpacing() * 5 + 16);
    m_body->setPlainText(m_form.corps);
    // Unlike a line edit, this editor sends no text with its signal, so the handler reads the
    // whole body back each time.
    connect(m_body, &QPlainTextEdit::textChanged, this, [this] {
        m_form.corps = m_body->toPlainText();
        refresh();
    });
    column->addWidget(m_body);
    column->addWidget(composerNote(m_standardBlock, QStringLiteral("Variables : {{1}}, {{2}}…")));

    QVBoxLayout* examplesColumn = nullptr;
    m_bodyExamplesBlock = composerColumn(m_standardBlock, &examplesColumn);
    // The label is left empty on purpose and its pointer kept, because refreshForm rewrites it
    // with the current count. The examples stay one comma-separated text in m_form and are not
    // split here.
    m_bodyExamples = composerField(
        m_bodyExamplesBlock, examplesColumn, QString(), QStringLiteral("bodyExamples"),
        QStringLiteral("Kabongo, MLK000123, 45 USD"),
        QStringLiteral("Meta refuse un modèle dont les exemples ne ressemblent pas à de vraies valeurs."),
        &m_bodyExamplesLabel);
    m_bodyExamples->setText(m_form.exemplesCorps);
    connect(m_bodyExamples, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_form.exemplesCorps = t;
        refresh();
    });
    column->addWidget(m_bodyExamplesBlock);

    column->addWidget(composerSection(m_standardBlock, QStringLiteral("Pied de page (optionnel)")));
    m_footer = new QLineEdit(m_standardBlock);
    m_footer->setObjectName(QStringLiteral("footer"));
    m_footer->setAccessibleName(QStringLiteral("Pied de page (optionnel)"));
    m_footer->setText(m_form.piedDePage);
    connect(m_footer, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_form.piedDePage = t;
        refresh();
    });
    column->addWidget(m_footer);

    column->addWidget(composerSection(m_standardBlock, QStringLiteral("Boutons d'action (optionnel)")));
    // A layout reserved for the button rows, so that rebuildButtonRows can empty it without
    // touching the section title above or the add button below.
    m_buttonRows = new QVBoxLayout;
    m_buttonRows->setSpacing(theme::space::m);
    column->addLayout(m_buttonRows);
    m_addButton = new QPushButton(icons::icon(u"add", theme::brandRed(), 18), QStringLiteral("Ajouter un bouton"),
                                  m_standardBlock);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    theme::ZeryaTheme::makeTextButton(m_addButton);
    // The new entry goes into m_form first and the rows are then redrawn from it. The limit of
    // three is kept by refreshForm, which hides this button once they are there.
    connect(m_addButton, &QPushButton::clicked, this, [this] {
        m_form.boutons.append(models::BoutonFormulaire{});
        rebuildButtonRows();
        refresh();
    });
    column->addWidget(m_addButton, 0, Qt::AlignLeft);
    // Draws the buttons that came with an existing or copied template. It has to wait until
    // m_standardBlock and m_buttonRows exist, as each row is attached to both.
    rebuildButtonRows();
    return m_standardBlock;
}

// Throws away all the rows and makes them again from m_form.boutons. Each row's handlers hold the
// index it was built with, so every addition, removal or change of type ends here: once the first
// of three is removed, the former second must answer for index 0. Typed text survives because each
// keystroke is already in m_form.
void TemplateComposerScreen::rebuildButtonRows()
{
    // A row may be the sender of the change: it goes later, but out of the
    // form at once.
    while (QLayoutItem* item = m_buttonRows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // Without its parent the old row is no longer found among the form's children by the
            // name "buttonRow", although it lives until the event loop runs deleteLater.
            w->setParent(nullptr);
            w->deleteLater();
        }
        // takeAt hands the item over to the caller, and deleting a widget's item leaves the widget
        // itself alone; the two need separate clean-up.
        delete item;
    }
    for (int i = 0; i < m_form.boutons.size(); ++i)
        m_buttonRows->addWidget(buildButtonRow(i));
}

// Builds the editor of one button. The index must be valid in m_form.boutons and holds until the
// next rebuild. The fields depend on the type: a text for each, a value for all but the quick
// reply, and an example address for the personalised link.
QWidget* TemplateComposerScreen::buildButtonRow(int index)
{
    // This reference serves during the building only. The handlers capture the index instead,
    // because appending to the list or removing from it may move its elements.
    const models::BoutonFormulaire& button = m_form.boutons.at(index);
    QVBoxLayout* column = nullptr;
    QWidget* row = composerColumn(m_standardBlock, &column);
    row->setObjectName(QStringLiteral("buttonRow"));

    auto* top = new QHBoxLayout;
    auto* typeColumn = new QVBoxLayout;
    typeColumn->addWidget(new QLabel(QStringLiteral("Type"), row));
    auto* type = new QComboBox(row);
    type->setObjectName(QStringLiteral("buttonType"));
    type->setAccessibleName(QStringLiteral("Type"));
    for (const ButtonKind& kind : kButtonKinds)
        type->addItem(QString::fromUtf8(kind.label), int(kind.type));
    // The item data is compared, not the position, so the order of kButtonKinds can change freely.
    type->setCurrentIndex(type->findData(int(button.type)));
    typeColumn->addWidget(type);
    top->addLayout(typeColumn, 1);
    auto* remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("deleteButton"));
    remove->setAccessibleName(QStringLiteral("Supprimer le bouton"));
    remove->setAutoRaise(true);
    remove->setIcon(icons::icon(u"delete", theme::brandRed(), 22));
    top->addWidget(remove, 0, Qt::AlignBottom);
    column->addLayout(top);

    QLineEdit* text = composerField(row, column, QStringLiteral("Texte du bouton"), QStringLiteral("buttonText"));
    text->setText(button.texte);

    // One entry for each type that needs a value, with its caption, help and keyboard. quickReply
    // has none, so its row ends with the button text.
    static const std::tuple<TypeBouton, const char*, const char*, Qt::InputMethodHints> valueFields[] = {
        {TypeBouton::url, "URL (https://…)", "", Qt::ImhUrlCharactersOnly},
        {TypeBouton::urlDynamic, "Début de l'URL (https://…)",
         "La fin change à chaque envoi. Le {{1}} est ajouté si vous ne l'écrivez pas.", Qt::ImhUrlCharactersOnly},
        {TypeBouton::phone, "Numéro (+243…)", "", Qt::ImhDialableCharactersOnly},
        {TypeBouton::copyCode, "Code à copier", "Le client copie ce code d'un geste (bon de réduction).", Qt::ImhNone},
    };
    // The types in the table are distinct, so one field at most is created. A phone button, for
    // example, skips the two link entries, gets "Numéro (+243…)" with a dialling keyboard, and
    // then skips the last entry.
    for (const auto& [kind, label, help, keyboard] : valueFields) {
        if (kind != button.type)
            continue;
        QLineEdit* value = composerField(row, column, QString::fromUtf8(label), QStringLiteral("buttonValue"), {},
                                         QString::fromUtf8(help));
        // A hint for on-screen keyboards; it does not check what is typed or pasted.
        value->setInputMethodHints(keyboard);
        // The value is shared by all the types: changing the type leaves valeur as it is, so an
        // address typed for a link reappears in the field of the new type.
        value->setText(button.valeur);
        connect(value, &QLineEdit::textChanged, this, [this, index](const QString& t) {
            m_form.boutons[index].valeur = t;
            refresh();
        });
    }
    if (button.type == TypeBouton::urlDynamic) {
        QLineEdit* example = composerField(row, column, QStringLiteral("Exemple d'adresse complète"),
                                           QStringLiteral("buttonExample"),
                                           QStringLiteral("https://www.exemple.com/suivi/MLK000123"),
                                           QStringLiteral("Exigé par Meta pour approuver le modèle."));
        example->setInputMethodHints(Qt::ImhUrlCharactersOnly);
        example->setText(button.exemple);
        connect(example, &QLineEdit::textChanged, this, [this, index](const QString& t) {
            m_form.boutons[index].exemple = t;
            refresh();
        });
    }

    // Typing updates the entry and refreshes without rebuilding the rows. A rebuild would replace
    // the very field being typed in and lose the cursor.
    connect(text, &QLineEdit::textChanged, this, [this, index](const QString& t) {
        m_form.boutons[index].texte = t;
        refresh();
    });
    // The type decides which fields the row has, hence the rebuild. The new type is read from the
    // box before that, since the rebuild discards this row along with the box.
    connect(type, &QComboBox::activated, this, [this, index, type](int choice) {
        m_form.boutons[index].type = TypeBouton(type->itemData(choice).toInt());
        rebuildButtonRows();
        refresh();
    });
    // Removing an entry shifts the ones after it, so the rebuild must follow at once: until then
    // the other rows point one place too far.
    connect(remove, &QToolButton::clicked, this, [this, index] {
        m_form.boutons.removeAt(index);
        rebuildButtonRows();
        refresh();
    });
    return row;
}

// Builds the part shown for the authentication category, which has no body of its own to write.
// The Android fields and the terms are grouped in one block, because copying the code needs none
// of them.
QWidget* TemplateComposerScreen::buildAuthBlock()
{
    QVBoxLayout* column = nullptr;
    m_authBlock = composerColumn(this, &column);
    m_authBlock->setObjectName(QStringLiteral("authBlock"));

    column->addWidget(composerSection(m_authBlock, QStringLiteral("Remplissage du code")));
    m_otpType = new QComboBox(m_authBlock);
    m_otpType->setObjectName(QStringLiteral("otpType"));
    const std::pair<TypeOtp, const char*> fills[] = {{TypeOtp::copyCode, "Copier le code"},
                                                     {TypeOtp::oneTap, "Un seul geste (Android)"},
                                                     {TypeOtp::zeroTap, "Automatique (Android)"}};
    // The enum goes into the item data and the handler below casts it back, as for the header
    // types.
    for (const auto& [fill, label] : fills)
        m_otpType->addItem(QString::fromUtf8(label), int(fill));
    connect(m_otpType, &QComboBox::activated, this, [this](int index) {
        m_form.otp = TypeOtp(m_otpType->itemData(index).toInt());
        refresh();
    });
    column->addWidget(m_otpType);
    column->addWidget(composerNote(
        m_authBlock, QStringLiteral("Copier le code fonctionne partout. Les deux autres remplissent le code tout seuls "
                                    "dans VOTRE application Android — ils n'ont de sens que si vous en éditez une.")));

    QVBoxLayout* packageColumn = nullptr;
    // Holds the package name, the signature and the terms. refreshForm shows it for the two
    // automatic ways of filling in the code and hides it for "Copier le code".
    m_packageBlock = composerColumn(m_authBlock, &packageColumn);
    m_package = composerField(m_packageBlock, packageColumn, QStringLiteral("Nom du paquet Android"),
                              QStringLiteral("androidPackage"), QStringLiteral("org.morvane.zerya"));
    connect(m_package, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_form.paquetAndroid = t;
        refresh();
    });
    m_signature = composerField(m_packageBlock, packageColumn, QStringLiteral("Empreinte de signature (11 caractères)"),
                                QStringLiteral("signatureHash"));
    connect(m_signature, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_form.empreinte = t;
        refresh();
    });
    // Meta asks the business itself to accept the zero-tap terms: the box
    // starts unticked and nothing accepts them in the user's place.
    m_zeroTapTerms = new QCheckBox(QStringLiteral("J'accepte les conditions de Meta pour le remplissage automatique : "
                                                  "mes clients savent que le code sera saisi à leur place."),
                                   m_packageBlock);
    m_zeroTapTerms->setObjectName(QStringLiteral("zeroTapTerms"));
    // The tick is copied into m_form like any other answer, and the refresh runs the rules again
    // with it.
    connect(m_zeroTapTerms, &QCheckBox::toggled, this, [this](bool on) {
        m_form.conditionsZeroTap = on;
        refresh();
    });
    packageColumn->addWidget(m_zeroTapTerms);
    column->addWidget(m_packageBlock);

    m_security = composerSwitch(m_authBlock, column, QStringLiteral("Recommandation de sécurité"),
                                QStringLiteral("« Ne partagez pas ce code. »"), QStringLiteral("securityRecommendation"));
    // Taken from the form before listening, so that the recommendation of a loaded template is
    // shown as it was.
    m_security->setChecked(m_form.recommandationSecurite);
    connect(m_security, &QCheckBox::toggled, this, [this](bool on) {
        m_form.recommandationSecurite = on;
        refresh();
    });

    m_expiry = composerField(m_authBlock, column, QStringLiteral("Expiration du code (minutes)"),
                             QStringLiteral("codeExpiry"));
    // Accepts digits or an empty field. The value stays a text in m_form.expiration, so an empty
    // field remains distinct from zero. The validator belongs to the field and is deleted with it.
    m_expiry->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_expiry));
    m_expiry->setInputMethodHints(Qt::ImhDigitsOnly);
    m_expiry->setText(m_form.expiration);
    connect(m_expiry, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_form.expiration = t;
        refresh();
    });
    column->addWidget(composerNote(m_authBlock,
                                   QStringLiteral("Meta génère automatiquement le texte du code et un bouton « Copier le "
                                                  "code » pour les modèles d'authentification.")));
    return m_authBlock;
}

// Brings the widgets into line with m_form, m_share and m_sample. It changes visibility, captions
// and the checked category, and writes neither to m_form nor into an input field; that is why it
// can run after each keystroke without setting off another refresh.
void TemplateComposerScreen::refreshForm()
{
    const bool auth = m_form.estAuthentification();
    // In an exclusive group, checking the matching button is what releases the former one. This
    // also covers a category that came with a loaded template.
    for (QPushButton* button : m_categories)
        button->setChecked(button->objectName() == QStringLiteral("category_") + m_form.categorie);
    m_shareFields->setVisible(m_share);
    // One of the two blocks is visible at a time. The hidden one keeps its entries, so going to
    // "Auth" and back loses nothing.
    m_standardBlock->setVisible(!auth);
    m_authBlock->setVisible(auth);

    m_headerTextBlock->setVisible(m_form.enTete == TypeEnTete::text);
    // The header's example is needed once its text holds a variable. With another header type the
    // enclosing block is hidden, and this one with it.
    m_headerExampleBlock->setVisible(models::countTemplateVariables(m_form.texteEnTete) > 0);
    m_locationNote->setVisible(m_form.enTete == TypeEnTete::location);
    m_sampleBlock->setVisible(models::estEnTeteMedia(m_form.enTete));
    m_sampleButton->setText(m_sample ? m_sample->name : QStringLiteral("Choisir un échantillon"));

    // The count drives both the visibility and the caption: with 2 the field is headed "Exemples
    // des 2 variable(s), séparés par des virgules", and with 0 the block goes away.
    const int variables = models::countTemplateVariables(m_form.corps);
    m_bodyExamplesBlock->setVisible(variables > 0);
    m_bodyExamplesLabel->setText(
        QStringLiteral("Exemples des %1 variable(s), séparés par des virgules").arg(variables));
    // With two buttons a third can still be added; at three the add button goes, and it returns as
    // soon as one is removed.
    m_addButton->setVisible(m_form.boutons.size() < 3);

    // The one-tap and zero-tap types need the application's details. The terms lie inside this
    // block and concern zero-tap alone: one-tap shows the two fields without the box.
    m_packageBlock->setVisible(m_form.otp != TypeOtp::copyCode);
    m_zeroTapTerms->setVisible(m_form.otp == TypeOtp::zeroTap);
}

// Redraws the panel from the list computed by problemes(): a coloured heading for the overall
// verdict, then one line per problem. The old content is removed completely each time, so nothing
// has to be compared with the previous state.
void TemplateComposerScreen::refreshRulesPanel(const QList<models::ProblemeModele>& problems)
{
    QLayout* layout = m_rulesPanel->layout();
    // The rows are widgets held directly, but the heading is a layout within the layout. Its
    // labels belong to the panel, so deleting that layout alone would leave them on screen; they
    // are deleted one by one first. For a layout item widget() is null, and deleting null does
    // nothing.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        if (QLayout* inner = item->layout()) {
            while (QLayoutItem* innerItem = inner->takeAt(0)) {
                delete innerItem->widget();
                delete innerItem;
            }
        }
        delete item;
    }

    // Blocking problems come first, and each group keeps its own order: a warning A, a blocking B
    // and a warning C are listed as B, A, C.
    QList<models::ProblemeModele> ordered;
    for (const auto& p : problems) {
        if (p.bloquant)
            ordered << p;
    }
    // Must be worked out between the two loops: here the list holds blocking problems alone, while
    // after the second loop warnings would count too.
    const bool blocking = !ordered.isEmpty();
    for (const auto& p : problems) {
        if (!p.bloquant)
            ordered << p;
    }
    // Three outcomes: green without a problem, red as soon as one blocks, orange when there are
    // warnings only. The property, the icon and the title below follow the same test and have to
    // change together.
    const QColor tone = problems.isEmpty() ? kPassGreen : blocking ? theme::brandRed() : theme::pendingOrange();
    // Names the verdict as a word on the widget, so that it can be read without comparing colours.
    // The style sheet below does not depend on it.
    m_rulesPanel->setProperty("tone", problems.isEmpty() ? "ok" : blocking ? "bloquant" : "avertissement");
    QColor fill = tone;
    // The background is the same tone at 8 % opacity, which keeps the text on it legible while the
    // border has the full colour.
    fill.setAlphaF(0.08);
    // The selector names the panel because a QLabel is a QFrame too: a rule for QFrame alone would
    // draw a border around each label inside.
    m_rulesPanel->setStyleSheet(QStringLiteral("QFrame#rulesPanel { background: %1; border: 1px solid %2; "
                                               "border-radius: %3px; }")
                                    .arg(theme::css(fill), theme::css(tone))
                                    .arg(theme::radius::m));

    auto* heading = new QHBoxLayout;
    auto* glyph = new QLabel(m_rulesPanel);
    icons::setGlyph(glyph, problems.isEmpty() ? u"check_circle" : blocking ? u"error" : u"info", tone, 20);
    heading->addWidget(glyph);
    auto* title = new QLabel(m_rulesPanel);
    title->setObjectName(QStringLiteral("rulesHeading"));
    title->setWordWrap(true);
    title->setText(problems.isEmpty() ? QStringLiteral("Ce modèle respecte les règles de Meta.")
                   : blocking         ? QStringLiteral("Meta refuserait ce modèle")
                                      : QStringLiteral("À vérifier avant d'envoyer"));
    title->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(theme::css(tone)));
    heading->addWidget(title, 1);
    // The layout is held here as a plain QLayout, which offers addItem but not addLayout. The two
    // labels do not depend on it for their parent, as they were created with the panel.
    layout->addItem(heading);

    for (const auto& p : ordered) {
        auto* row = new QLabel(m_rulesPanel);
        row->setObjectName(QStringLiteral("ruleRow"));
        row->setWordWrap(true);
        row->setTextFormat(Qt::RichText);
        // Each line has the colour of its own severity, so a warning stays orange in a panel that
        // a blocking problem turned red.
        const QColor bullet = p.bloquant ? theme::brandRed() : theme::pendingOrange();
        // The row is rich text, so the field name and the message are escaped: a "<" in them is
        // displayed instead of opening a tag. All four values go in with one call, which keeps a
        // "%1" inside a message from being replaced by the next argument.
        row->setText(QStringLiteral("<span style=\"color:%1\">%2</span><b>%3</b> — %4")
                         .arg(theme::css(bullet), p.bloquant ? QStringLiteral("• ") : QStringLiteral("◦ "),
                              p.champ.toHtmlEscaped(), p.message.toHtmlEscaped()));
        // Screen readers get the plain sentence, without the markup and the bullet.
        row->setAccessibleName(p.texte());
        layout->addWidget(row);
    }
}

} // namespace zerya::ui
