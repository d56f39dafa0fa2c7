/*
 * Edits a contract template as rich text and shows, on a second tab, the PDF it would produce. The
 * QTextEdit's document is the working copy of the body: stored delta JSON is loaded into it once,
 * the tools change it through the delta services, and deltaJson() reads it back for both the
 * preview and the save. Setters change a field and then call redrawTools(), which derives the
 * controls from those fields. Company settings arrive later through loadSettings(), which rebuilds
 * the preview if it is on screen. Overlapping preview builds are numbered so that only the newest
 * is shown.
 */
#include "contracts/ui/contract_template_editor.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "catalogue/data/catalog_repository.h"
#include "common/theme/zerya_theme.h"
#include "contracts/services/contract_delta.h"
#include "contracts/services/contract_fonts.h"
#include "contracts/services/contract_pdf.h"
#include "contracts/services/contract_variables.h"
#include "contracts/ui/contract_ui_parts.h"
#include "platform/pdf/pdf_pages_view.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/controls/toggle_switch.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

// Remembers that the user put the caret in the editor: before that, the
// editor has no selection of the user's and variables go at the end.
class ContractEditorFocusWatch : public QObject {
public:
    // Nothing sets this back to false: one focus is enough for the whole life of the editor.
    bool touched = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            touched = true;
        // The base class returns false, so the editor still receives the focus event that was only
        // observed here.
        return QObject::eventFilter(watched, event);
    }
};

QToolButton* contractToolButton(QWidget* parent, const QString& name, QStringView icon, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    // A button that took the focus would pull it out of the editor. This way the user can click a
    // tool and go on typing.
    button->setFocusPolicy(Qt::NoFocus);
    setContractIcon(button, icon, 20);
    return button;
}

QFrame* contractToolSeparator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    theme::ZeryaTheme::styleWith(
        line, [](const theme::ThemeData& t) { return QStringLiteral("color:%1;").arg(theme::css(t.divider)); });
    return line;
}

} // namespace

ContractTemplateEditorScreen::ContractTemplateEditorScreen(Deps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("contractTemplateEditor"));
    // Done before the widgets are built, since the font list below shows each name in its own
    // font.
    services::loadContractFonts();
    // A new template starts with the header on; an edited one keeps its stored choice.
    m_withHeader = m_deps.edited ? m_deps.edited->withHeader : true;

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("contractEditorTabs"));
    m_tabs->addTab(QStringLiteral("Rédaction"));
    m_tabs->addTab(QStringLiteral("Aperçu"));
    m_tabs->setExpanding(true);

    auto* options = new QToolButton(this);
    options->setObjectName(QStringLiteral("contractEditorOptions"));
    options->setToolTip(QStringLiteral("Options"));
    options->setAutoRaise(true);
    options->setPopupMode(QToolButton::InstantPopup);
    setContractIcon(options, u"more_vert", 22, &theme::ThemeData::appBarForeground);
    auto* menu = new QMenu(options);
    QAction* bold = menu->addAction(QStringLiteral("Tout mettre en gras"));
    setContractIcon(bold, u"format_bold", 20);
    bold->setObjectName(QStringLiteral("contractEditorBoldAll"));
    connect(bold, &QAction::triggered, this, [this] { boldAll(); });
    QAction* saveAction = menu->addAction(QStringLiteral("Enregistrer le modèle"));
    setContractIcon(saveAction, u"save", 20);
    saveAction->setObjectName(QStringLiteral("contractEditorSaveAction"));
    connect(saveAction, &QAction::triggered, this, [this] { save(); });
    options->setMenu(menu);

    auto* bar = new ZeryaAppBar(m_deps.edited ? QStringLiteral("Modifier le modèle") : QStringLiteral("Nouveau modèle"),
                                {options}, m_tabs, true, this);
    connect(bar, &ZeryaAppBar::backRequested, this, [this] {
        if (m_deps.onBack)
            m_deps.onBack();
    });
    lay->addWidget(bar);

    m_pages = new QStackedWidget(this);
    // This call also creates m_editor, m_name, m_save and the other controls that the rest of the
    // constructor uses. The pages must be added in the order of the tabs, because the tab index is
    // used directly as the page index.
    m_pages->addWidget(editionTab());

    auto* preview = new QWidget(m_pages);
    preview->setObjectName(QStringLiteral("contractEditorPreview"));
    auto* previewLay = new QVBoxLayout(preview);
    previewLay->setContentsMargins(0, 0, 0, 0);
    // refreshPreview addresses these pages by number: 0 is the progress ring, 1 the error text and
    // 2 the PDF view.
    m_previewStack = new QStackedWidget(preview);
    auto* spinner = new QWidget(m_previewStack);
    (new QVBoxLayout(spinner))->addWidget(new ProgressRing(28, 3, spinner), 0, Qt::AlignCenter);
    m_previewStack->addWidget(spinner);
    m_previewError = new QLabel(m_previewStack);
    m_previewError->setObjectName(QStringLiteral("contractEditorPreviewError"));
    m_previewError->setAlignment(Qt::AlignCenter);
    m_previewError->setWordWrap(true);
    m_previewStack->addWidget(m_previewError);
    m_previewView = pdf::makePdfPagesView(m_previewStack);
    if (m_previewView) {
        m_previewView->setObjectName(QStringLiteral("contractEditorPreviewView"));
        m_previewView->setPageMode(pdf::PdfPagesView::PageMode::MultiPage);
        m_previewView->setZoomMode(pdf::PdfPagesView::ZoomMode::FitToWidth);
        m_previewStack->addWidget(m_previewView);
    } else {
        // With no PDF view to be had, a blank widget takes its place so that index 2 still exists.
        m_previewStack->addWidget(new QWidget(m_previewStack));
    }
    previewLay->addWidget(m_previewStack);
    m_pages->addWidget(preview);
    lay->addWidget(m_pages, 1);

    // Connected only now that m_pages is complete. Opening the preview tab builds the PDF again
    // each time, which is how edits made since the last look get into it.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        m_pages->setCurrentIndex(index);
        if (index == 1)
            refreshPreview();
    });

    // The stored body; anything unreadable opens as an empty document.
    const QString body = m_deps.edited ? m_deps.edited->deltaJson : QString();
    if (!body.isEmpty()) {
        if (const std::optional<QJsonArray> ops = services::parseDeltaArray(body))
            services::deltaToDocument(*ops, *m_editor->document());
    }
    QTextCursor start(m_editor->document());
    start.setPosition(0);
    m_editor->setTextCursor(start);
    // Loading the body counts as an edit. Without this, the first Undo could wipe the text that
    // was just opened.
    m_editor->document()->clearUndoRedoStacks();
    // The toggle, the header switch, its subtitle and the font box have no state of their own yet;
    // this gives them their first one.
    redrawTools();
    // Not waited for: the user can write at once, and a preview opened before the answers arrive
    // uses the default settings.
    loadSettings();
}

// The preview view keeps the bytes it shows, and lets go of them itself.
ContractTemplateEditorScreen::~ContractTemplateEditorScreen() = default;

// Builds the writing page and fills the member pointers on the way. It must run once, before
// redrawTools(), which uses those pointers without checking them.
QWidget* ContractTemplateEditorScreen::editionTab()
{
    auto* tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("contractEditorEdition"));
    auto* col = new QVBoxLayout(tab);
    col->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::m);
    col->setSpacing(theme::space::s);

    m_toolsToggle = new QPushButton(tab);
    m_toolsToggle->setObjectName(QStringLiteral("contractEditorToolsToggle"));
    m_toolsToggle->setFlat(true);
    m_toolsToggle->setStyleSheet(QStringLiteral("text-align:left;"));
    connect(m_toolsToggle, &QPushButton::clicked, this, [this] { setToolsShown(!m_toolsShown); });
    col->addWidget(m_toolsToggle);

    m_tools = new QWidget(tab);
    auto* tools = new QVBoxLayout(m_tools);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(theme::space::s);
    auto* nameLabel = new QLabel(QStringLiteral("Nom du modèle"), m_tools);
    setContractHint(nameLabel);
    tools->addWidget(nameLabel);
    m_name = new QLineEdit(m_deps.edited ? m_deps.edited->name : QString(), m_tools);
    m_name->setObjectName(QStringLiteral("contractEditorName"));
    m_name->setPlaceholderText(QStringLiteral("ex. Contrat d'abonnement Dosra"));
    m_name->setAccessibleName(QStringLiteral("Nom du modèle"));
    tools->addWidget(m_name);

    auto* headerRow = new QHBoxLayout;
    auto* headerTexts = new QVBoxLayout;
    headerTexts->addWidget(new QLabel(QStringLiteral("Inclure l'en-tête de l'entreprise"), m_tools));
    m_headerSubtitle = new QLabel(m_tools);
    m_headerSubtitle->setObjectName(QStringLiteral("contractEditorHeaderSubtitle"));
    setContractHint(m_headerSubtitle);
    m_headerSubtitle->setWordWrap(true);
    headerTexts->addWidget(m_headerSubtitle);
    headerRow->addLayout(headerTexts, 1);
    m_header = new ToggleSwitch(m_tools);
    m_header->setObjectName(QStringLiteral("contractEditorHeader"));
    m_header->setAccessibleName(QStringLiteral("Inclure l'en-tête de l'entreprise"));
    // clicked comes from the user alone, whereas toggled would also fire when redrawTools() sets
    // the switch from m_withHeader.
    connect(m_header, &QCheckBox::clicked, this, [this](bool on) { setWithHeader(on); });
    headerRow->addWidget(m_header);
    tools->addLayout(headerRow);

    auto* chipsScroll = new QScrollArea(m_tools);
    chipsScroll->setFrameShape(QFrame::NoFrame);
    chipsScroll->setWidgetResizable(true);
    chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsScroll->setFixedHeight(48);
    auto* chips = new QWidget(chipsScroll);
    chips->setObjectName(QStringLiteral("contractEditorChips"));
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    for (const services::ContractVariable& v : services::contractVariables()) {
        auto* chip = new QPushButton(v.token, chips);
        chip->setObjectName(QStringLiteral("contractEditorChip"));
        chip->setToolTip(v.tooltip);
        chip->setAccessibleName(v.token);
        // As with the tool buttons, the focus stays in the editor, so typing can continue right
        // after the inserted variable.
        chip->setFocusPolicy(Qt::NoFocus);
        theme::ZeryaTheme::styleWith(chip, [](const theme::ThemeData& t) {
            return QStringLiteral("border:1px solid %1;border-radius:%2px;padding:%3px %4px;")
                .arg(theme::css(t.divider))
                .arg(theme::radius::xl)
                .arg(theme::space::xs)
                .arg(theme::space::m);
        });
        // The lambda runs long after this pass of the loop, so it needs its own copy of the token
        // and not the reference v.
        const QString token = v.token;
        connect(chip, &QPushButton::clicked, this, [this, token] { insertVariable(token); });
        chipRow->addWidget(chip);
    }
    chipRow->addStretch(1);
    chipsScroll->setWidget(chips);
    tools->addWidget(chipsScroll);

    auto* fontRow = new QHBoxLayout;
    auto* fontLabel = new QLabel(QStringLiteral("Police (sélection)"), m_tools);
    setContractHint(fontLabel);
    fontRow->addWidget(fontLabel);
    m_fontBox = new DropDown(m_tools);
    m_fontBox->setObjectName(QStringLiteral("contractEditorFont"));
    m_fontBox->setFocusPolicy(Qt::NoFocus);
    // The rows follow contractFontNames() exactly. The handler below turns a row index back into a
    // name with that list, and redrawTools() does the reverse.
    for (const QString& family : services::contractFontNames()) {
        m_fontBox->addItem(family);
        // The listed name and the family used to draw it can differ, so the name goes through
        // contractFontFamily() here, while applyFont stores the listed name.
        QFont shown(services::contractFontFamily(family));
        m_fontBox->setItemData(m_fontBox->count() - 1, shown, Qt::FontRole);
    }
    // activated fires only on a choice by the user, even when the same row is picked again, so a
    // font can be applied to a second selection without changing rows.
    connect(m_fontBox, &QComboBox::activated, this,
            [this](int index) { applyFont(services::contractFontNames().value(index)); });
    fontRow->addWidget(m_fontBox, 1);
    tools->addLayout(fontRow);
    tools->addWidget(toolbar(m_tools));
    col->addWidget(m_tools);

    m_editor = new QTextEdit(tab);
    m_editor->setObjectName(QStringLiteral("contractEditorBody"));
    // Pasted text comes in plain. Formatting thus comes from the stored body and the tools, not
    // from whatever another program put on the clipboard.
    m_editor->setAcceptRichText(false);
    m_editor->setPlaceholderText(
        QStringLiteral("Rédigez le contrat ici — insérez les variables avec les pastilles ci-dessus…"));
    m_editor->setFrameShape(QFrame::StyledPanel);
    // An event filter is not owned by the object it watches, so the parent set below is what
    // deletes it together with the editor.
    auto* watch = new ContractEditorFocusWatch;
    watch->setParent(m_editor);
    // insertVariable looks the watch up by this name. If the two strings differed, the watch would
    // not be found and variables would go to the end even with a caret placed by the user.
    watch->setObjectName(QStringLiteral("contractEditorFocusWatch"));
    m_editor->installEventFilter(watch);
    col->addWidget(m_editor, 1);

    m_save = new QPushButton(icons::icon(u"save", theme::onBrandRed(), 20), QStringLiteral("Enregistrer le modèle"), tab);
    m_save->setObjectName(QStringLiteral("contractEditorSave"));
    theme::ZeryaTheme::makeRaised(m_save);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    col->addWidget(m_save);
    return tab;
}

// Builds the row of formatting buttons inside a scroll area, so a narrow window scrolls it
// sideways. The buttons hold no state: each action reads the caret or selection at the moment of
// the click.
QWidget* ContractTemplateEditorScreen::toolbar(QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(44);
    auto* bar = new QWidget(scroll);
    bar->setObjectName(QStringLiteral("contractEditorToolbar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme::space::xxs);
    const auto add = [&](const char* name, QStringView icon, const QString& tip, std::function<void()> action) {
        QToolButton* b = contractToolButton(bar, QString::fromLatin1(name), icon, tip);
        connect(b, &QToolButton::clicked, this, std::move(action));
        row->addWidget(b);
        return b;
    };
    // For tools with several choices. InstantPopup makes a press open the menu, as the button has
    // no action of its own.
    const auto addMenu = [&](const char* name, QStringView icon, const QString& tip,
                             const QList<QPair<QString, std::function<void()>>>& entries) {
        QToolButton* b = contractToolButton(bar, QString::fromLatin1(name), icon, tip);
        b->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(b);
        for (const auto& [label, action] : entries)
            connect(menu->addAction(label), &QAction::triggered, this, action);
        b->setMenu(menu);
        row->addWidget(b);
    };
    add("contractToolUndo", u"undo", QStringLiteral("Annuler"), [this] { m_editor->undo(); });
    add("contractToolRedo", u"redo", QStringLiteral("Rétablir"), [this] { m_editor->redo(); });
    // "Normal" is not a size but the lack of one, so it sends a null value where the others send a
    // name.
    addMenu("contractToolSize", u"format_size", QStringLiteral("Taille"),
            {{QStringLiteral("Petit"), [this] { inlineFormat(QStringLiteral("size"), QStringLiteral("small")); }},
             {QStringLiteral("Grand"), [this] { inlineFormat(QStringLiteral("size"), QStringLiteral("large")); }},
             {QStringLiteral("Très grand"), [this] { inlineFormat(QStringLiteral("size"), QStringLiteral("huge")); }},
             {QStringLiteral("Normal"), [this] { inlineFormat(QStringLiteral("size"), QJsonValue()); }}});
    add("contractToolBold", u"format_bold", QStringLiteral("Gras"), [this] { toggleInline(QStringLiteral("bold")); });
    add("contractToolItalic", u"format_italic", QStringLiteral("Italique"),
        [this] { toggleInline(QStringLiteral("italic")); });
    add("contractToolUnderline", u"format_underlined", QStringLiteral("Souligné"),
        [this] { toggleInline(QStringLiteral("underline")); });
    add("contractToolStrike", u"strikethrough_s", QStringLiteral("Barré"),
        [this] { toggleInline(QStringLiteral("strike")); });
    // The inks of the contract itself, stored as "#rrggbb": the same whatever the screen's theme.
    const QList<QPair<QString, QString>> colours{{QStringLiteral("Noir"), theme::css(Qt::black)},
                                                 {QStringLiteral("Rouge"), theme::css(theme::brandRed())},
                                                 {QStringLiteral("Vert"), theme::css(theme::successGreen())},
                                                 {QStringLiteral("Bleu"), theme::css(theme::infoBlue())},
                                                 {QStringLiteral("Orange"), theme::css(theme::warningOrange())}};
    QList<QPair<QString, std::function<void()>>> textColours, backColours;
    // One list feeds both menus, and only the attribute key differs. Each lambda copies hex
    // because it outlives the loop.
    for (const auto& [label, hex] : colours) {
        textColours.append({label, [this, hex] { inlineFormat(QStringLiteral("color"), hex); }});
        backColours.append({label, [this, hex] { inlineFormat(QStringLiteral("background"), hex); }});
    }
    // Unlike "Noir", which writes a black into the contract, this entry removes the colour
    // attribute. The background's "Aucun" works the same way.
    textColours.append({QStringLiteral("Par défaut"), [this] { inlineFormat(QStringLiteral("color"), QJsonValue()); }});
    backColours.append({QStringLiteral("Aucun"), [this] { inlineFormat(QStringLiteral("background"), QJsonValue()); }});
    addMenu("contractToolColor", u"format_color_text", QStringLiteral("Couleur du texte"), textColours);
    addMenu("contractToolBackground", u"format_color_fill", QStringLiteral("Couleur de fond"), backColours);
    add("contractToolClear", u"format_clear", QStringLiteral("Effacer la mise en forme"), [this] {
        QTextCursor c = m_editor->textCursor();
        services::deltaClearInline(c);
        m_editor->setTextCursor(c);
    });
    row->addWidget(contractToolSeparator(bar));
    // Left is the default alignment, so it is expressed by removing the attribute.
    add("contractToolLeft", u"format_align_left", QStringLiteral("Aligner à gauche"),
        [this] { lineFormat(QStringLiteral("align"), QJsonValue()); });
    add("contractToolCenter", u"format_align_center", QStringLiteral("Centrer"),
        [this] { lineFormat(QStringLiteral("align"), QStringLiteral("center")); });
    add("contractToolRight", u"format_align_right", QStringLiteral("Aligner à droite"),
        [this] { lineFormat(QStringLiteral("align"), QStringLiteral("right")); });
    add("contractToolJustify", u"format_align_justify", QStringLiteral("Justifier"),
        [this] { lineFormat(QStringLiteral("align"), QStringLiteral("justify")); });
    row->addWidget(contractToolSeparator(bar));
    addMenu("contractToolHeading", u"title", QStringLiteral("Style de titre"),
            {{QStringLiteral("Titre 1"), [this] { lineFormat(QStringLiteral("header"), 1); }},
             {QStringLiteral("Titre 2"), [this] { lineFormat(QStringLiteral("header"), 2); }},
             {QStringLiteral("Titre 3"), [this] { lineFormat(QStringLiteral("header"), 3); }},
             {QStringLiteral("Texte normal"), [this] { lineFormat(QStringLiteral("header"), QJsonValue()); }}});
    row->addWidget(contractToolSeparator(bar));
    // Turns a list type on, or off when the caret's line already has it. In a selection over
    // several lines, the line holding the caret decides for the rest.
    const auto listToggle = [this](const QString& type) {
        const QTextBlock block = m_editor->textCursor().block();
        QString current;
        if (const QTextList* list = block.textList()) {
            // A checklist line is also in a QTextList, so its marker must be looked at before the
            // list style; otherwise it would pass for a bullet. A style other than decimal counts
            // as a bullet.
            if (block.blockFormat().marker() != QTextBlockFormat::MarkerType::NoMarker)
                current = QStringLiteral("check");
            else
                current = list->format().style() == QTextListFormat::ListDecimal ? QStringLiteral("ordered")
                                                                                  : QStringLiteral("bullet");
        }
        // Ticked and unticked lines both read as "check", while the button sends "unchecked". With
        // the caret on a ticked line, "check" equals "check" and the list is removed; on a bullet
        // line they differ and "unchecked" is applied.
        const QString wanted = type == QStringLiteral("unchecked") ? QStringLiteral("check") : type;
        lineFormat(QStringLiteral("list"), current == wanted ? QJsonValue() : QJsonValue(type));
    };
    add("contractToolOrdered", u"format_list_numbered", QStringLiteral("Liste numérotée"),
        [listToggle] { listToggle(QStringLiteral("ordered")); });
    add("contractToolBullet", u"format_list_bulleted", QStringLiteral("Liste à puces"),
        [listToggle] { listToggle(QStringLiteral("bullet")); });
    add("contractToolCheck", u"checklist", QStringLiteral("Liste à cocher"),
        [listToggle] { listToggle(QStringLiteral("unchecked")); });
    row->addWidget(contractToolSeparator(bar));
    const auto indentBy = [this](int step) {
        const QTextBlock block = m_editor->textCursor().block();
        // Qt counts a list's indent from 1 and a plain block's from 0, hence the minus 1. A list
        // with indent 2 is at level 1, and one step out gives 0.
        const int now = block.textList() ? block.textList()->format().indent() - 1 : block.blockFormat().indent();
        const int next = std::max(0, now + step);
        // At level 0 a plain paragraph drops the attribute, while a list line is sent the number
        // 0. Stepping out from 0 stays at 0.
        lineFormat(QStringLiteral("indent"), next == 0 && !block.textList() ? QJsonValue() : QJsonValue(next));
    };
    add("contractToolIndent", u"format_indent_increase", QStringLiteral("Augmenter le retrait"),
        [indentBy] { indentBy(1); });
    add("contractToolOutdent", u"format_indent_decrease", QStringLiteral("Diminuer le retrait"),
        [indentBy] { indentBy(-1); });
    row->addStretch(1);
    scroll->setWidget(bar);
    return scroll;
}

// Common path for character attributes; a null value takes the attribute off. textCursor() returns
// a copy, so anything the call changes in the cursor itself, such as the format for the next typed
// text, reaches the editor only when the copy is set back.
void ContractTemplateEditorScreen::inlineFormat(const QString& key, const QJsonValue& value)
{
    QTextCursor c = m_editor->textCursor();
    services::deltaFormatInline(c, key, value);
    m_editor->setTextCursor(c);
}

// Reads the state at the caret, which Qt takes from the character before it, and applies the
// opposite to the whole selection. If "ab" is selected from left to right and only "b" is bold,
// the state is on, so bold is removed from both. A key not listed here reads as off and is set to
// true.
void ContractTemplateEditorScreen::toggleInline(const QString& key)
{
    const QTextCharFormat f = m_editor->textCursor().charFormat();
    bool on = false;
    // Heavier weights than Bold also count as bold, so one click removes them too.
    if (key == QStringLiteral("bold"))
        on = f.fontWeight() >= QFont::Bold;
    else if (key == QStringLiteral("italic"))
        on = f.fontItalic();
    else if (key == QStringLiteral("underline"))
        on = f.fontUnderline();
    else if (key == QStringLiteral("strike"))
        on = f.fontStrikeOut();
    inlineFormat(key, on ? QJsonValue() : QJsonValue(true));
}

// The paragraph counterpart of inlineFormat, used for alignment, headings, lists and indents, with
// the same null value to remove and the same need to set the cursor back.
void ContractTemplateEditorScreen::lineFormat(const QString& key, const QJsonValue& value)
{
    QTextCursor c = m_editor->textCursor();
    services::deltaFormatLines(c, key, value);
    m_editor->setTextCursor(c);
}

// Serialises the document as it is now. The preview and the save both use it, so the PDF shows the
// text that a save at that moment would store.
QString ContractTemplateEditorScreen::deltaJson() const
{
    return services::documentToDeltaJson(*m_editor->document());
}

// Puts a variable in place of the user's selection, or at the caret when nothing is selected. For
// a selection from 8 to 9 and a token of 5 characters, one character is replaced at 8 and the
// caret ends at 13.
void ContractTemplateEditorScreen::insertVariable(const QString& variable)
{
    auto* watch = m_editor->findChild<ContractEditorFocusWatch*>(QStringLiteral("contractEditorFocusWatch"));
    QTextCursor c = m_editor->textCursor();
    int index = 0;
    int length = 0;
    if (watch && watch->touched) {
        index = c.selectionStart();
        length = c.selectionEnd() - c.selectionStart();
    } else {
        // No selection of the user's: just before the closing line break.
        index = m_editor->document()->characterCount() - 1;
    }
    QTextCursor edit(m_editor->document());
    edit.setPosition(index);
    // KeepAnchor selects the range, and insertText then replaces it in a single edit. With length
    // 0 nothing is removed.
    edit.setPosition(index + length, QTextCursor::KeepAnchor);
    edit.insertText(variable);
    QTextCursor caret(m_editor->document());
    // QString sizes and document positions both count UTF-16 units, so the sum lands just behind
    // the token.
    caret.setPosition(index + static_cast<int>(variable.size()));
    m_editor->setTextCursor(caret);
}

// Remembers the name first, so that the box shows the last font picked, then formats the selection
// with it.
void ContractTemplateEditorScreen::applyFont(const QString& family)
{
    m_font = family;
    redrawTools();
    inlineFormat(QStringLiteral("font"), family);
}

void ContractTemplateEditorScreen::boldAll()
{
    QTextCursor c(m_editor->document());
    c.setPosition(0);
    // The last valid position is one less than characterCount(), because the closing separator
    // cannot be passed. A separate cursor does the selecting, so the user's own selection is not
    // replaced.
    c.setPosition(std::max(0, m_editor->document()->characterCount() - 1), QTextCursor::KeepAnchor);
    services::deltaFormatInline(c, QStringLiteral("bold"), true);
    // An empty document has nothing to select. The bold format then lives in this cursor alone and
    // must be given to the editor for the first typed text to use it.
    if (!c.hasSelection()) {
        m_editor->setTextCursor(c);
        return;
    }
    // The caret keeps its place; what is typed next at the end is bold too.
    QTextCursor caret = m_editor->textCursor();
    m_editor->setTextCursor(caret);
}

void ContractTemplateEditorScreen::setToolsShown(bool shown)
{
    m_toolsShown = shown;
    redrawTools();
    if (m_tabs->currentIndex() == 1)
        refreshPreview();
}

// An open preview is rebuilt at once because the header changes the PDF. Otherwise nothing is
// built, since opening the tab will do it.
void ContractTemplateEditorScreen::setWithHeader(bool on)
{
    m_withHeader = on;
    redrawTools();
    if (m_tabs->currentIndex() == 1)
        refreshPreview();
}

// Writes the fields into the controls and reads nothing back, so it can be called at any time
// after editionTab().
void ContractTemplateEditorScreen::redrawTools()
{
    m_toolsToggle->setText(m_toolsShown ? QStringLiteral("▲  Masquer les outils")
                                        : QStringLiteral("▼  Afficher les outils (nom, variables, mise en forme)"));
    m_tools->setVisible(m_toolsShown);
    {
        // The switch is being set from the state and not by the user, so its signals are held back
        // for this scope.
        const QSignalBlocker block(m_header);
        m_header->setChecked(m_withHeader);
    }
    m_headerSubtitle->setText(m_withHeader ? QStringLiteral("Logo, nom et n° du contrat en tête de la première page.")
                                           : QStringLiteral("Page neutre : seul le pied de page garde le n° du contrat."));
    {
        const QSignalBlocker block(m_fontBox);
        // indexOf gives -1 for a name that is not in the list, and max turns that into 0, the
        // first font.
        m_fontBox->setCurrentIndex(std::max(0, static_cast<int>(services::contractFontNames().indexOf(m_font))));
    }
    m_save->setEnabled(!m_saving);
    m_save->setIcon(m_saving ? QIcon() : icons::icon(u"save", theme::onBrandRed(), 20));
    m_save->setText(m_saving ? QStringLiteral("…  Enregistrer le modèle") : QStringLiteral("Enregistrer le modèle"));
}

QCoro::Task<void> ContractTemplateEditorScreen::loadSettings()
{
    // The invoice is awaited below without the attempt wrapper, so the screen may be gone when
    // that wait ends. This pointer lets the check further down notice it.
    const QPointer<ContractTemplateEditorScreen> self(this);
    // The coroutine keeps its own share of the repository, which therefore stays alive across the
    // waits even if the screen and m_deps are destroyed.
    const std::shared_ptr<const data::ContractRepository> repository = m_deps.repository;
    auto fetching = repository->fetchSettings();
    // A failure here is not reported: m_contractSettings keeps its previous value and the invoice
    // is still fetched.
    const Attempt<models::ContractSettings> settings = co_await attempt(this, std::move(fetching));
    if (settings)
        m_contractSettings = *settings;
    // The result waits in a local, because no member may be written until it is known that the
    // screen still exists.
    std::optional<models::InvoiceSettings> invoice;
    try {
        if (m_deps.fetchInvoice) {
            invoice = co_await m_deps.fetchInvoice();
        } else {
            // The repository object lives in the coroutine's frame, so it lasts until its fetch
            // has finished.
            const data::CatalogRepository catalog(repository->tenantId());
            invoice = co_await catalog.fetchInvoice();
        }
    } catch (...) {
        // The preview goes on with the settings it has.
    }
    // This must come before the member writes below, and after the catch, so that it covers a
    // failed fetch as well as a successful one.
    endIfGone(self);
    if (invoice)
        m_invoiceSettings = *invoice;
    // A preview already on screen was built with the earlier settings, so it is made again.
    if (m_tabs->currentIndex() == 1)
        refreshPreview();
}

// Builds the PDF through the same service from an invented contract and the text in the editor,
// unsaved changes included. The sample exists only for this call and is not stored.
QCoro::Task<QByteArray> ContractTemplateEditorScreen::buildPreview() const
{
    models::Contract sample;
    sample.id = QStringLiteral("apercu");
    sample.number = QStringLiteral("CT-APERÇU");
    sample.clientName = QStringLiteral("Client Exemple");
    sample.status = models::Contract::kSent;
    sample.createdAt = QDateTime::currentDateTime();
    co_return co_await services::ContractPdf::build(sample, deltaJson(), m_invoiceSettings, m_contractSettings,
                                                    m_withHeader);
}

// Relies on the tab's currentChanged signal to build the preview. If that tab is already current,
// the signal is not sent and nothing is rebuilt.
void ContractTemplateEditorScreen::showPreview()
{
    m_tabs->setCurrentIndex(1);
}

QCoro::Task<void> ContractTemplateEditorScreen::refreshPreview()
{
    // Each call takes a new number. If builds 1 and 2 overlap, build 1 finds 2 in m_previewRound
    // when it ends and leaves, whichever finishes first; only build 2 changes the page.
    const int round = ++m_previewRound;
    m_previewBusy = true;
    m_previewStack->setCurrentIndex(0);
    auto building = buildPreview();
    const Attempt<QByteArray> bytes = co_await attempt(this, std::move(building));
    // An outdated build must also leave m_previewBusy alone, because the newer one is still
    // running or has already cleared it.
    if (round != m_previewRound)
        co_return;
    m_previewBusy = false;
    // The error replaces the ring only for the newest build, so a failure of an older one is not
    // shown over a good result.
    if (!bytes) {
        m_previewError->setText(QStringLiteral("Aperçu impossible : ") + errorText(bytes.error()));
        m_previewStack->setCurrentIndex(1);
        co_return;
    }
    m_previewBytes = *bytes;
    if (m_previewView)
        m_previewView->loadBytes(m_previewBytes);
    m_previewStack->setCurrentIndex(2);
}

QCoro::Task<void> ContractTemplateEditorScreen::save()
{
    // The save button is disabled during a save but the entry in the options menu is not, so this
    // test is what stops a second save from there.
    if (m_saving)
        co_return;
    // Trimming serves only the test: a name made of spaces is refused, while an accepted one is
    // stored as typed.
    if (m_name->text().trimmed().isEmpty()) {
        SnackBar::showMessage(this, QStringLiteral("Donnez un nom au modèle."), SnackKind::Failure, 4000);
        co_return;
    }
    // Set before the wait so that a second click finds it. Both outcomes below have to clear it,
    // or the button would stay disabled.
    m_saving = true;
    redrawTools();
    models::ContractTemplate t;
    // A new template goes out with an empty id, an edited one with the id it came with.
    t.id = m_deps.edited ? m_deps.edited->id : QString();
    t.name = m_name->text();
    // The text is taken before the wait, so what is typed while the save is running is not part of
    // it.
    t.deltaJson = deltaJson();
    t.withHeader = m_withHeader;
    const std::shared_ptr<const data::ContractRepository> repository = m_deps.repository;
    auto saving = repository->saveTemplate(t);
    const Attempt<void> saved = co_await attempt(this, std::move(saving));
    if (saved) {
        SnackBar::showMessage(this, QStringLiteral("Modèle enregistré ✅"), SnackKind::Success, 4000);
        // The state is put back before onBack, which may close this screen. Nothing after that
        // call may use a member.
        m_saving = false;
        redrawTools();
        if (m_deps.onBack)
            m_deps.onBack();
        co_return;
    }
    // After a failure the screen stays open with its text, and the button is enabled again so the
    // user can retry.
    SnackBar::showMessage(this, QStringLiteral("Enregistrement impossible : ") + errorText(saved.error()),
                          SnackKind::Failure);
    m_saving = false;
    redrawTools();
}

} // namespace zerya::ui
