/*
 * Runs the three sheets through which an AI provider is set up: a catalogue of presets with one
 * tab per usage, a step-by-step guide for one preset, and the form that saves the provider. Each
 * public coroutine hands a builder to showZeryaSheet and awaits the value the sheet is popped
 * with, so a choice travels back as a QVariant that the coroutine checks and converts. Inside the
 * form, the members m_usage, m_family, m_model, m_error and m_saving hold the state, and refresh()
 * copies it to the widgets. The signal handlers change that state first and call refresh()
 * afterwards, while m_filling marks the moments when the code itself changes a drop-down. Saving
 * reads the fields into a draft, awaits the repository, then either emits finished(true) or shows
 * the error and lets the user try again.
 */
#include "agent/ui/ai_provider_form.h"

#include "base/errors.h"
#include "base/guarded_await.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/drop_down.h"
#include "widgets/basics/material_icons.h"
#include "widgets/basics/tap_frame.h"
#include "widgets/basics/wrapped_text.h"
#include "widgets/controls/in_app_browser.h"
#include "widgets/controls/password_toggle.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/page_body.h"
#include "widgets/sheets/zerya_sheet.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace zerya::ui {

using models::AiProvider;
using models::AiProviderPreset;

namespace {

// A tinted box around `inner`.
QFrame* aiSheetsBox(const QString& name, const QColor& colour, QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName(name);
    // The selector carries the object name because QLabel is itself a QFrame: a bare QFrame rule
    // would draw the same border and fill on the labels inside the box. The name must therefore
    // stay as given here, or the style no longer matches.
    theme::ZeryaTheme::styleWith(box, [name, colour](const theme::ThemeData&) {
        QColor fill = colour;
        // Fill and edge come from the one colour, at 8% and 40% opacity, so a caller picks only
        // the tone. The first arg() call fills %1 to %3 together and the next one takes the lowest
        // marker left, %4, for the radius.
        fill.setAlphaF(0.08);
        QColor edge = colour;
        edge.setAlphaF(0.4);
        return QStringLiteral("QFrame#%1{background:%2;border:1px solid %3;border-radius:%4px;}")
            .arg(name, theme::css(fill), theme::css(edge))
            .arg(theme::radius::l);
    });
    return box;
}

// A red disc holding a number.
QLabel* aiSheetsDisc(int n, QWidget* parent)
{
    auto* disc = new QLabel(QString::number(n), parent);
    disc->setObjectName(QStringLiteral("aiSheetsDisc"));
    disc->setAlignment(Qt::AlignCenter);
    // The fixed size and the 12px radius in the style go together: half of 24 makes the square a
    // circle. Change one and the other must follow.
    disc->setFixedSize(24, 24);
    disc->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:12px;font-weight:bold;font-size:%3px;")
                            .arg(theme::css(theme::brandRed()), theme::css(theme::onBrandRed()))
                            .arg(theme::text::hint));
    return disc;
}

// Shared by the three sheets. The opening heights they ask for, 0.85 and 0.9 of the window, lie
// inside this range; a new share should stay between 0.5 and 0.95 as well.
SheetOptions aiSheetsOptions()
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.showDragHandle = true;
    options.heightRange = std::make_pair(0.5, 0.95);
    return options;
}

// The content in a scroll area, opening at `share` of the window's height.
QWidget* aiSheetsScrolled(ZeryaSheet& sheet, QWidget* from, QWidget* content, double share)
{
    auto* scroll = new FittingScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(readableColumn(content));
    // A window 800 pixels high with a share of 0.85 opens the sheet at 680. With no `from` widget
    // there is nothing to measure, and the sheet keeps its own initial height.
    if (QWidget* window = from ? from->window() : nullptr)
        sheet.setInitialHeight(int(window->height() * share));
    return scroll;
}

QVBoxLayout* aiSheetsColumn(QWidget* content)
{
    // Passing the widget to the constructor installs the layout on it, so `content` must not have
    // a layout yet. The form calls this on itself, the tabs and the guide on a fresh widget.
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(theme::space::xl, theme::space::l, theme::space::xl, theme::space::xl);
    v->setSpacing(theme::space::m);
    return v;
}

// ---- The catalogue ----

struct AiSheetsTabHeader {
    QString title;
    QString paragraph;
    // Empty for a usage with nothing to warn about; the tab then builds no warning box at all.
    QString warning;
};

// Texts at the top of a catalogue tab. Only image and video are tested by name; the last return
// serves the text usage and also any other key, so a usage added later shows the agent's texts
// until it gets its own branch.
AiSheetsTabHeader aiSheetsHeaderOf(const QString& usage)
{
    if (usage == u"image")
        return {QStringLiteral("Les visuels de campagne, composés à partir de la photo de votre article et des couleurs "
                               "de votre entreprise."),
                QStringLiteral("LE CRITÈRE N'EST PAS LA BEAUTÉ DU RENDU. C'est de savoir composer AUTOUR d'une photo "
                               "fournie : sans cela, le modèle n'illustre pas votre article, il en invente un qui lui "
                               "ressemble — et le client qui commande sur ce visuel reçoit autre chose."),
                {}};
    if (usage == u"video")
        return {QStringLiteral("Les clips publicitaires courts, pour une story ou un statut WhatsApp."),
                QStringLiteral("La liste va du plus abouti au moins cher. Le dernier coûte dix fois moins que le premier "
                               "et suffit largement pour six secondes regardées sur un téléphone : commencez par là si "
                               "le budget compte."),
                QStringLiteral("Vous pouvez déclarer une clé dès maintenant — elle sera prête. Mais AUCUN CLIP NE PEUT "
                               "ENCORE ÊTRE PRODUIT : chaque fournisseur vidéo a son propre protocole, tous asynchrones, "
                               "et chacun demande un adaptateur à écrire. N'achetez pas de crédits pour l'instant.")};
    return {QStringLiteral("L'agent qui répond aux clients sur WhatsApp et par courriel, et qui écrit vos annonces "
                           "publicitaires."),
            QStringLiteral("Une douzaine de services parlent le même protocole : en changer ne demande aucune ligne de "
                           "code, et se fait en un geste. Comparez le prix au million de jetons — et vérifiez le rendu "
                           "sur vos propres messages avant de basculer tout le parc."),
            {}};
}

// Builds one tab from the presets of a single usage. A tap on a row closes the sheet with that
// preset's id, which choisirPresetIa turns back into a preset; `declared` only adds a label, and a
// provider already declared can still be picked.
QWidget* aiSheetsCatalogueTab(const QString& usage, const QSet<QString>& declared, ZeryaSheet& sheet)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("aiCatalogueTab_") + usage);
    auto* v = aiSheetsColumn(content);
    const AiSheetsTabHeader header = aiSheetsHeaderOf(usage);
    v->addWidget(boldText(header.title, content, QStringLiteral("aiCatalogueTitle"), theme::text::body));
    auto* paragraph = plainText(header.paragraph, content, QStringLiteral("aiCatalogueParagraph"));
    theme::ZeryaTheme::setTextRole(paragraph, theme::TextRole::hint);
    v->addWidget(paragraph);
    if (!header.warning.isEmpty()) {
        QFrame* box = aiSheetsBox(QStringLiteral("aiCatalogueWarning"), theme::warningOrange(), content);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
        h->addWidget(icons::glyphLabel(u"warning_amber", theme::warningOrange(), 20, box), 0, Qt::AlignTop);
        h->addWidget(plainText(header.warning, box, QStringLiteral("aiCatalogueWarningText")), 1);
        v->addWidget(box);
    }

    // Pointers into the list that aiProviderPresets() returns, not copies: this relies on the list
    // outliving the loop that collects them. The catalogue's own order is kept, and the video tab
    // depends on it for its ranking.
    QList<const AiProviderPreset*> presets;
    for (const AiProviderPreset& p : models::aiProviderPresets())
        if (p.usage == usage)
            presets << &p;
    // The plural starts at two, as French has it: 0 gives "0 fournisseur", 1 gives "1 fournisseur"
    // and 3 gives "3 fournisseurs".
    QString count = QStringLiteral("%1 fournisseur%2").arg(presets.size()).arg(presets.size() >= 2 ? "s" : "");
    if (usage == u"video")
        count += QStringLiteral(", du plus abouti au moins cher");
    auto* countLine = plainText(count, content, QStringLiteral("aiCatalogueCount"));
    theme::ZeryaTheme::setTextRole(countLine, theme::TextRole::caption);
    v->addWidget(countLine);

    // The row callbacks hold the sheet through a QPointer, which turns null when the sheet is
    // destroyed. A tap delivered after that does nothing instead of calling into a deleted object.
    QPointer<ZeryaSheet> guard(&sheet);
    int position = 0;
    for (const AiProviderPreset* p : presets) {
        ++position;
        auto* row = new TapFrame(content);
        row->setObjectName(QStringLiteral("aiCatalogueItem"));
        // The rows share one object name, which the style selector needs, so the id is kept as a
        // property to tell one row from another.
        row->setProperty("presetId", p->id);
        row->setCursor(Qt::PointingHandCursor);
        theme::ZeryaTheme::styleWith(row, [](const theme::ThemeData& t) {
            return QStringLiteral("QFrame#aiCatalogueItem{background:%1;border:1px solid %2;border-radius:%3px;}")
                .arg(theme::css(t.surface), theme::css(t.divider))
                .arg(theme::radius::l);
        });
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
        h->setSpacing(theme::space::m);
        // Only the video tab is announced as ranked, from the most accomplished to the cheapest,
        // so only there does a row's position mean something and get a number.
        if (usage == u"video")
            h->addWidget(aiSheetsDisc(position, row), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(theme::space::xxs);
        auto* top = new QHBoxLayout;
        top->setSpacing(theme::space::s);
        QLabel* name = boldText(p->name, row, QStringLiteral("aiCatalogueName"), theme::text::body);
        // Wrapped, the label took half its width and broke "Ollama (sur votre serveur)" in two.
        name->setWordWrap(false);
        top->addWidget(name);
        if (declared.contains(p->id)) {
            auto* already = plainText(QStringLiteral("déjà déclaré"), row, QStringLiteral("aiCatalogueDeclared"));
            already->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::successGreen())));
            top->addWidget(already);
        }
        top->addStretch(1);
        texts->addLayout(top);
        // A preset without advice shows its first two models instead: with models a, b and c the
        // line reads "a, b…". mid() accepts a shorter list, so one model alone gives "a…".
        const QString under = !p->advice.isEmpty() ? p->advice : QStringList(p->models.mid(0, 2)).join(", ") + "…";
        // Whole: a height cap cut the longer advice mid-sentence, warnings
        // on prices and reach among what it hid.
        auto* advice = plainText(under, row, QStringLiteral("aiCatalogueAdvice"));
        theme::ZeryaTheme::setTextRole(advice, theme::TextRole::hint);
        advice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        texts->addWidget(advice);
        h->addLayout(texts, 1);
        // The id is copied into the callback, which then needs neither the preset pointer nor the
        // loop variable once the tab is built.
        const QString id = p->id;
        row->onTap = [guard, id] {
            if (guard)
                guard->pop(id);
        };
        v->addWidget(row);
    }
    v->addStretch(1);
    return content;
}

// ---- The guide ----

// A label over its value in a monospace box; a tap copies the value.
QWidget* aiSheetsCopyLine(const QString& label, const QString& value, const QString& name, QWidget* parent,
                          bool openable)
{
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(theme::space::xs);
    auto* caption = plainText(label, box, name + QStringLiteral("Label"));
    theme::ZeryaTheme::setTextRole(caption, theme::TextRole::caption);
    v->addWidget(caption);
    auto* row = new QHBoxLayout;
    row->setSpacing(theme::space::s);
    auto* tap = new TapFrame(box);
    tap->setObjectName(name + QStringLiteral("Value"));
    tap->setCursor(Qt::PointingHandCursor);
    tap->setToolTip(QStringLiteral("Copier"));
    // The style rule needs the frame's exact object name, so it is read back once set and captured
    // by value; the rule can then be rebuilt without touching the parameters of this function.
    const QString frameName = tap->objectName();
    theme::ZeryaTheme::styleWith(tap, [frameName](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#%1{background:%2;border:1px solid %3;border-radius:%4px;}")
            .arg(frameName, theme::css(t.inputFill), theme::css(t.divider))
            .arg(theme::radius::m);
    });
    auto* h = new QHBoxLayout(tap);
    h->setContentsMargins(theme::space::m, theme::space::s, theme::space::m, theme::space::s);
    auto* text = plainText(value, tap, name + QStringLiteral("Text"));
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // A label with selectable text would take the mouse press for itself. Without interaction the
    // press goes on to the frame, and a tap on the text copies like a tap beside it.
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    h->addWidget(text, 1);
    h->addWidget(icons::glyphLabel(u"content_copy", {}, 16, tap), 0, Qt::AlignTop);
    // Guards the notices only. The value is captured by copy, so copying works without the box,
    // while a snack bar needs a living widget to attach to.
    QPointer<QWidget> where(box);
    tap->onTap = [where, value] {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(value);
        if (where)
            SnackBar::showMessage(where, QStringLiteral("Copié."), SnackKind::Info, 4000);
    };
    row->addWidget(tap, 1);
    if (openable) {
        auto* open = new QToolButton(box);
        open->setObjectName(name + QStringLiteral("Open"));
        open->setAutoRaise(true);
        open->setCursor(Qt::PointingHandCursor);
        open->setToolTip(QStringLiteral("Ouvrir dans le navigateur"));
        theme::ZeryaTheme::follow(open, [open] {
            open->setIcon(icons::icon(u"open_in_new", theme::infoBlue(), 20));
        });
        QObject::connect(open, &QToolButton::clicked, box, [where, value] {
            // Only a web page is handed to the system.
            const QUrl url(value);
            const QString scheme = url.scheme().toLower();
            bool opened = false;
            if (url.isValid() && (scheme == u"https" || scheme == u"http")) {
                try {
                    opened = InAppBrowser::openExternally(url);
                } catch (...) {
                    // An exception counts as "not opened" and ends in the same message as a
                    // refused address. It must not leave this slot, since Qt does not support
                    // exceptions thrown through its signal delivery.
                    opened = false;
                }
            }
            // Reached for an invalid address too: an empty value gives an invalid QUrl, skips the
            // opening and shows this message, provided the box still exists.
            if (!opened && where)
                SnackBar::failure(where, QStringLiteral("Impossible d'ouvrir le lien."));
        });
        row->addWidget(open, 0, Qt::AlignVCenter);
    }
    v->addLayout(row);
    return box;
}

// Lays out the guide from the preset, leaving out advice, payment and API address when they are
// empty. `puisFormulaire` decides how it ends: a button that pops true and leads on to the form,
// or a plain close button that pops no value.
QWidget* aiSheetsGuide(const AiProviderPreset& p, bool puisFormulaire, ZeryaSheet& sheet)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("aiGuide"));
    auto* v = aiSheetsColumn(content);
    v->addWidget(boldText(p.name, content, QStringLiteral("aiGuideName"), theme::text::title));
    if (!p.advice.isEmpty()) {
        QFrame* box = aiSheetsBox(QStringLiteral("aiGuideAdvice"), theme::infoBlue(), content);
        auto* h = new QVBoxLayout(box);
        h->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
        h->addWidget(plainText(p.advice, box, QStringLiteral("aiGuideAdviceText")));
        v->addWidget(box);
    }
    if (!p.payment.isEmpty()) {
        auto* h = new QHBoxLayout;
        h->setSpacing(theme::space::s);
        h->addWidget(icons::glyphLabel(u"payment", {}, 18, content), 0, Qt::AlignTop);
        h->addWidget(plainText(QStringLiteral("Paiement : ") + p.payment, content, QStringLiteral("aiGuidePayment")),
                     1);
        v->addLayout(h);
    }
    v->addWidget(
        boldText(QStringLiteral("Marche à suivre"), content, QStringLiteral("aiGuideHeading"), theme::text::subtitle));
    for (int i = 0; i < p.steps.size(); ++i) {
        auto* h = new QHBoxLayout;
        h->setSpacing(theme::space::m);
        // The steps are numbered from 1 while the list is indexed from 0: step 0 gets disc 1.
        h->addWidget(aiSheetsDisc(i + 1, content), 0, Qt::AlignTop);
        h->addWidget(plainText(p.steps.at(i), content, QStringLiteral("aiGuideStep")), 1);
        v->addLayout(h);
    }
    v->addSpacing(theme::space::s);
    // The only copy line with an open button, as the console is a page to visit; the API address
    // and the model names below are just for pasting.
    v->addWidget(aiSheetsCopyLine(QStringLiteral("Console du fournisseur"), p.consoleUrl,
                                  QStringLiteral("aiGuideConsole"), content, true));
    if (!p.baseUrl.isEmpty())
        v->addWidget(aiSheetsCopyLine(QStringLiteral("Adresse de l'API"), p.baseUrl, QStringLiteral("aiGuideBaseUrl"),
                                      content, false));
    // Joined with line breaks, so a single tap copies the names one per line, which is the format
    // the form's model field reads.
    v->addWidget(aiSheetsCopyLine(QStringLiteral("Modèles courants"), p.models.join(u'\n'),
                                  QStringLiteral("aiGuideModels"), content, false));
    v->addSpacing(theme::space::s);
    QPointer<ZeryaSheet> guard(&sheet);
    auto* button = new QPushButton(content);
    if (puisFormulaire) {
        button->setObjectName(QStringLiteral("aiGuideContinue"));
        button->setText(QStringLiteral("J'ai ma clé, continuer"));
        button->setIcon(icons::icon(u"arrow_forward", theme::onBrandRed(), 18));
        theme::ZeryaTheme::makeFilled(button);
        // `content` is the connection's context object, so the connection goes away with the
        // guide, and the guard covers a sheet that has gone first.
        QObject::connect(button, &QPushButton::clicked, content, [guard] {
            if (guard)
                guard->pop(true);
        });
    } else {
        button->setObjectName(QStringLiteral("aiGuideClose"));
        button->setText(QStringLiteral("Fermer"));
        theme::ZeryaTheme::makeOutlined(button);
        QObject::connect(button, &QPushButton::clicked, content, [guard] {
            if (guard)
                guard->pop();
        });
    }
    v->addWidget(button);
    v->addStretch(1);
    return content;
}

QLabel* aiSheetsHelp(const QString& text, const QString& name, QWidget* parent)
{
    QLabel* help = plainText(text, parent, name);
    theme::ZeryaTheme::setTextRole(help, theme::TextRole::hint);
    return help;
}

// These captions all receive the same object name. One that has to be found again must be renamed
// after the call, as the form does for the model caption.
QLabel* aiSheetsCaption(const QString& text, QWidget* parent)
{
    return boldText(text, parent, QStringLiteral("aiFormCaption"), theme::text::label);
}

} // namespace

// Resolves to the preset tapped, or to null when the sheet closes without a value. `declared` is
// taken by value because the coroutine outlives the caller's expression: it is needed when the
// builder runs.
QCoro::Task<const AiProviderPreset*> choisirPresetIa(QWidget* from, QSet<QString> declared)
{
    // A named local lives in the coroutine's frame, so the builder and its captures last until the
    // awaited sheet has closed.
    SheetBuilder builder = [from, declared](ZeryaSheet& sheet) -> QWidget* {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("aiCatalogue"));
        auto* v = new QVBoxLayout(content);
        v->setContentsMargins(0, theme::space::l, 0, 0);
        v->setSpacing(theme::space::s);
        auto* head = new QVBoxLayout;
        head->setContentsMargins(theme::space::xl, 0, theme::space::xl, 0);
        head->addWidget(boldText(QStringLiteral("Choisir un fournisseur"), content,
                                 QStringLiteral("aiCatalogueHeading"), theme::text::title));
        head->addWidget(aiSheetsHelp(QStringLiteral("Chaque fiche donne la marche à suivre pour obtenir la clé. Vous "
                                                    "pourrez tout modifier ensuite."),
                                     QStringLiteral("aiCatalogueLine"), content));
        v->addLayout(head);
        auto* tabs = new QTabWidget(content);
        tabs->setObjectName(QStringLiteral("aiCatalogueTabs"));
        tabs->setDocumentMode(true);
        for (const QString& usage : models::aiUsages()) {
            // Each tab scrolls on its own, which keeps the heading and the tab bar in place. That
            // is why this sheet sets its opening height directly instead of going through
            // aiSheetsScrolled.
            auto* scroll = new QScrollArea(tabs);
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidget(readableColumn(aiSheetsCatalogueTab(usage, declared, sheet)));
            tabs->addTab(scroll, models::aiUsageTexts(usage).tab);
        }
        tabs->setCurrentIndex(0);
        v->addWidget(tabs, 1);
        if (QWidget* window = from ? from->window() : nullptr)
            sheet.setInitialHeight(int(window->height() * 0.9));
        return content;
    };
    const QVariant picked = co_await showZeryaSheet(from, builder, aiSheetsOptions());
    // The sheet carries an id, not a pointer. An invalid QVariant means no row was tapped;
    // otherwise the id is looked up again in the catalogue.
    co_return picked.isValid() ? models::presetPour(picked.toString()) : nullptr;
}

QCoro::Task<bool> montrerGuideIa(QWidget* from, const AiProviderPreset& preset, bool puisFormulaire)
{
    // The preset is pointed to, not copied, so the caller must keep it alive until the builder has
    // run; a temporary will not do.
    const AiProviderPreset* p = &preset;
    SheetBuilder builder = [from, p, puisFormulaire](ZeryaSheet& sheet) -> QWidget* {
        return aiSheetsScrolled(sheet, from, aiSheetsGuide(*p, puisFormulaire, sheet), 0.85);
    };
    const QVariant closed = co_await showZeryaSheet(from, builder, aiSheetsOptions());
    // True only when the sheet was popped with the boolean true, as the "continue" button does.
    // The close button passes no value, and the type test makes anything but a boolean count as
    // false.
    co_return closed.typeId() == QMetaType::Bool && closed.toBool();
}

QCoro::Task<bool> ouvrirFormulaireIa(QWidget* from, data::AiProviderRepository repository,
                                     const AiProviderPreset* preset, std::optional<AiProvider> existant)
{
    // The repository and the provider being edited are captured by value and copied again into the
    // form, which thus works on its own copies and does not depend on this coroutine's variables.
    SheetBuilder builder = [from, repository, preset, existant](ZeryaSheet& sheet) -> QWidget* {
        auto* form = new AiProviderForm(repository, preset, existant);
        QPointer<ZeryaSheet> guard(&sheet);
        // The form knows nothing of the sheet: it emits finished() and this connection turns it
        // into a pop. Saved gives true and cancelled gives false, which become the coroutine's
        // result.
        QObject::connect(form, &AiProviderForm::finished, form, [guard](bool saved) {
            if (guard)
                guard->pop(saved);
        });
        return aiSheetsScrolled(sheet, from, form, 0.9);
    };
    const QVariant closed = co_await showZeryaSheet(from, builder, aiSheetsOptions());
    co_return closed.typeId() == QMetaType::Bool && closed.toBool();
}

AiProviderForm::AiProviderForm(data::AiProviderRepository repository, const AiProviderPreset* preset,
                               std::optional<AiProvider> existant, QWidget* parent)
    : QWidget(parent), m_repository(std::move(repository)), m_existant(std::move(existant))
{
    // From here on only m_existant may be read: `existant` has been moved from in the initialiser
    // list.
    setObjectName(QStringLiteral("aiProviderForm"));
    // When editing without a preset, the provider's id is looked up in the catalogue, so its
    // suggested models can still be added below. No match leaves `preset` null, which every later
    // use allows for.
    if (!preset && m_existant)
        preset = models::presetPour(m_existant->id);
    if (preset)
        m_presetId = preset->id;

    // Starting values: the provider edited, else the preset, else nothing.
    const QString name = m_existant ? m_existant->name : preset ? preset->name : QString();
    const QString baseUrl = m_existant ? m_existant->baseUrl : preset ? preset->baseUrl : QString();
    // Stored models come first, then those of the preset that are not there yet: stored x, b with
    // preset a, b gives x, b, a. Nothing stored is dropped or reordered.
    QStringList lines = m_existant ? m_existant->models : QStringList();
    if (preset)
        for (const QString& m : preset->models)
            if (!lines.contains(m))
                lines << m;
    m_family = m_existant ? m_existant->family : preset ? preset->family : QStringLiteral("openai");
    m_usage = m_existant ? m_existant->usage : preset ? preset->usage : QStringLiteral("texte");
    // For a new provider this is the first model listed; value(0) returns an empty string on an
    // empty list, where first() would not be allowed.
    m_model = m_existant ? m_existant->model : lines.value(0);

    auto* v = aiSheetsColumn(this);
    v->addWidget(boldText(m_existant ? QStringLiteral("Modifier") : QStringLiteral("Nouveau fournisseur"), this,
                          QStringLiteral("aiFormTitle"), theme::text::title));

    v->addWidget(aiSheetsCaption(QStringLiteral("Nom"), this));
    m_name = new QLineEdit(name, this);
    m_name->setObjectName(QStringLiteral("aiFormName"));
    v->addWidget(m_name);
    v->addWidget(aiSheetsHelp(QStringLiteral("Ce nom s'affichera sous chaque message de l'agent."),
                              QStringLiteral("aiFormNameHelp"), this));

    v->addWidget(aiSheetsCaption(QStringLiteral("Emploi"), this));
    m_usageChoice = new DropDown(this);
    m_usageChoice->setObjectName(QStringLiteral("aiFormUsage"));
    for (const QString& u : models::aiUsages())
        m_usageChoice->addItem(models::aiUsageTexts(u).choice, u);
    v->addWidget(m_usageChoice);
    v->addWidget(aiSheetsHelp(QStringLiteral("Un fournisseur actif PAR EMPLOI. Activer un générateur d'images n'éteint "
                                             "pas l'agent."),
                              QStringLiteral("aiFormUsageHelp"), this));

    v->addWidget(aiSheetsCaption(QStringLiteral("Protocole"), this));
    m_familyChoice = new DropDown(this);
    m_familyChoice->setObjectName(QStringLiteral("aiFormFamily"));
    v->addWidget(m_familyChoice);
    m_familyHelp = aiSheetsHelp({}, QStringLiteral("aiFormFamilyHelp"), this);
    v->addWidget(m_familyHelp);

    m_videoWarning =
        plainText(QStringLiteral(
                      "Déclarez-le si vous voulez : la clé sera en place le jour où le moteur arrivera. Mais RIEN NE "
                      "L'APPELLE ENCORE — chaque fournisseur vidéo a son propre protocole, tous asynchrones, et chacun "
                      "demande un adaptateur à écrire. N'achetez pas de crédits pour l'instant."),
                  this, QStringLiteral("aiFormVideoWarning"));
    m_videoWarning->setStyleSheet(QStringLiteral("color:%1;").arg(theme::css(theme::warningOrange())));
    v->addWidget(m_videoWarning);

    v->addWidget(aiSheetsCaption(QStringLiteral("Adresse de l'API"), this));
    m_baseUrl = new QLineEdit(baseUrl, this);
    m_baseUrl->setObjectName(QStringLiteral("aiFormBaseUrl"));
    v->addWidget(m_baseUrl);
    m_baseUrlHelp = aiSheetsHelp({}, QStringLiteral("aiFormBaseUrlHelp"), this);
    v->addWidget(m_baseUrlHelp);

    v->addWidget(aiSheetsCaption(QStringLiteral("Clé d'API"), this));
    // Starts empty even when a key is stored; the provider only tells through hasKey that there is
    // one, and that changes nothing but the help text below.
    m_key = new QLineEdit(this);
    m_key->setObjectName(QStringLiteral("aiFormKey"));
    // Asks an on-screen keyboard not to remember, predict or capitalise what is typed; a changed
    // letter would spoil the key.
    m_key->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    addPasswordToggle(m_key, theme::ZeryaTheme::current().hint);
    v->addWidget(m_key);
    auto* keyHelp = aiSheetsHelp(m_existant && m_existant->hasKey
                                     ? QStringLiteral("Une clé est déjà enregistrée. Laissez vide pour la garder.")
                                     : QStringLiteral("Elle part dans le coffre de la plateforme et n'en ressort "
                                                      "jamais — pas même pour être réaffichée ici."),
                                 QStringLiteral("aiFormKeyHelp"), this);
    v->addWidget(keyHelp);

    v->addWidget(aiSheetsCaption(QStringLiteral("Modèles disponibles (un par ligne)"), this));
    m_models = new QPlainTextEdit(lines.join(u'\n'), this);
    m_models->setObjectName(QStringLiteral("aiFormModels"));
    // Room for five lines of the current font plus a margin above and below: a line spacing of 16
    // gives 80 pixels and twice space::m. Longer lists scroll inside the field.
    m_models->setFixedHeight(m_models->fontMetrics().lineSpacing() * 5 + 2 * theme::space::m);
    v->addWidget(m_models);
    v->addWidget(aiSheetsHelp(QStringLiteral("Le nom doit être EXACT, tel que le fournisseur l'écrit. Une lettre de "
                                             "travers et l'appel échoue."),
                              QStringLiteral("aiFormModelsHelp"), this));

    auto* modelCaption = aiSheetsCaption(QStringLiteral("Modèle à utiliser"), this);
    // Renamed from the shared caption name, because refresh() finds this label by it and uses the
    // result without a null test. The two strings must stay identical.
    modelCaption->setObjectName(QStringLiteral("aiFormModelCaption"));
    v->addWidget(modelCaption);
    m_modelChoice = new DropDown(this);
    m_modelChoice->setObjectName(QStringLiteral("aiFormModel"));
    v->addWidget(m_modelChoice);
    m_noModel = aiSheetsHelp(QStringLiteral("Saisissez au moins un modèle ci-dessus."), QStringLiteral("aiFormNoModel"),
                             this);
    v->addWidget(m_noModel);

    m_errorText = plainText({}, this, QStringLiteral("aiFormError"));
    theme::ZeryaTheme::setTextRole(m_errorText, theme::TextRole::error);
    v->addWidget(m_errorText);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Annuler"), this);
    m_cancel->setObjectName(QStringLiteral("aiFormCancel"));
    theme::ZeryaTheme::makeTextButton(m_cancel);
    actions->addWidget(m_cancel);
    m_ring = new ProgressRing(18, 2, this);
    m_ring->setObjectName(QStringLiteral("aiFormSaving"));
    actions->addWidget(m_ring);
    m_save = new QPushButton(QStringLiteral("Enregistrer"), this);
    m_save->setObjectName(QStringLiteral("aiFormSave"));
    theme::ZeryaTheme::makeFilled(m_save);
    actions->addWidget(m_save);
    v->addLayout(actions);
    v->addStretch(1);

    connect(m_cancel, &QPushButton::clicked, this, [this] { emit finished(false); });
    // enregistrer() is a coroutine, so the click returns at its first suspension and the window
    // stays responsive; the outcome is handled inside it, hence the empty continuation.
    connect(m_save, &QPushButton::clicked, this, [this] { QCoro::connect(enregistrer(), this, [] {}); });
    connect(m_usageChoice, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_filling)
            setUsage(m_usageChoice->currentData().toString());
    });
    connect(m_familyChoice, &QComboBox::currentIndexChanged, this, [this](int) {
        if (m_filling)
            return;
        // With no current entry the data is empty, and the usage's default family is taken, so
        // m_family is not overwritten with an empty key.
        const QString chosen = m_familyChoice->currentData().toString();
        m_family = chosen.isEmpty() ? models::aiDefaultFamily(m_usage) : chosen;
        refresh();
    });
    // Runs at each edit of the list, so the model drop-down and the save button follow the typing.
    // refresh() does not write to this field, which is what keeps the two from calling each other
    // forever.
    connect(m_models, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
    connect(m_modelChoice, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_filling)
            m_model = m_modelChoice->currentData().toString();
    });

    // The signals are already connected, so selecting a usage other than the first would call
    // setUsage() and replace the provider's stored family by the default one. A usage not found
    // gives -1, raised to the first entry, and m_usage itself is left as it was.
    m_filling = true;
    m_usageChoice->setCurrentIndex(std::max(0, int(models::aiUsages().indexOf(m_usage))));
    m_filling = false;
    fillFamilies();
    refresh();
}

// Reads the field line by line, trimmed and without blank lines, in the order typed: "a", "", " b
// " gives a, b. Duplicates are kept. Both refresh() and enregistrer() use it, so the choice shown
// and the draft saved follow the same reading.
QStringList AiProviderForm::listeModeles() const
{
    QStringList list;
    for (const QString& line : m_models->toPlainText().split(u'\n')) {
        const QString t = line.trimmed();
        if (!t.isEmpty())
            list << t;
    }
    return list;
}

void AiProviderForm::setUsage(const QString& usage)
{
    m_usage = usage;
    // Set before fillFamilies(), which would otherwise find the previous family missing from the
    // new usage's list and append it as an extra entry. Name, address, key and models stay as
    // typed.
    m_family = models::aiDefaultFamily(usage);
    fillFamilies();
    refresh();
}

void AiProviderForm::fillFamilies()
{
    // Clearing and filling a drop-down moves its current index and emits signals. Without the
    // flag, the handler would take the first entry added for a choice of the user and overwrite
    // m_family.
    m_filling = true;
    m_familyChoice->clear();
    QStringList keys = models::aiFamiliesOf(m_usage);
    // A family stored outside this form stays offered, under its own key.
    if (!keys.contains(m_family))
        keys << m_family;
    for (const QString& key : keys)
        m_familyChoice->addItem(models::aiFamilyLabel(key), key);
    // Always found, since a missing family has just been appended: with keys p, q and a stored
    // family r, r is added and selected at index 2.
    m_familyChoice->setCurrentIndex(int(keys.indexOf(m_family)));
    m_filling = false;
}

// Brings the widgets in line with the members, and is to be called after any change to usage,
// family, error or saving state. It ends with m_filling false whatever it was before, so it must
// not be called in the middle of another filling.
void AiProviderForm::refresh()
{
    m_familyHelp->setText(m_usage == u"texte"
                              ? QStringLiteral("DeepSeek, OpenAI, Groq, Mistral… parlent tous « OpenAI ». Seul Claude "
                                               "parle « Anthropic ».")
                              : QStringLiteral("Le protocole des images et des vidéos d'OpenAI, que plusieurs services "
                                               "reprennent tel quel."));
    m_videoWarning->setVisible(m_usage == u"video");
    m_baseUrlHelp->setText(m_family == u"anthropic" ? QStringLiteral("Laissez vide : le client Claude connaît la sienne.")
                                                    : QStringLiteral("Exemple : https://api.openai.com/v1"));

    const QStringList list = listeModeles();
    // Keeps the rebuild from writing to m_model. The chosen name thus survives while its line is
    // being edited: delete b from the list a, b and a is displayed; type b again and b is selected
    // once more.
    m_filling = true;
    m_modelChoice->clear();
    for (const QString& m : list)
        m_modelChoice->addItem(m, m);
    const int at = int(list.indexOf(m_model));
    // No models means no selection (-1). Otherwise a chosen model that is no longer listed gives
    // -1 from indexOf, and max turns it into 0, the first entry; enregistrer() falls back in the
    // same way.
    m_modelChoice->setCurrentIndex(list.isEmpty() ? -1 : std::max(0, at));
    m_filling = false;
    const bool any = !list.isEmpty();
    findChild<QLabel*>(QStringLiteral("aiFormModelCaption"))->setVisible(any);
    m_modelChoice->setVisible(any);
    m_noModel->setVisible(!any);

    m_errorText->setText(m_error);
    m_errorText->setVisible(!m_error.isEmpty());
    m_usageChoice->setEnabled(!m_saving);
    m_familyChoice->setEnabled(!m_saving);
    m_modelChoice->setEnabled(!m_saving);
    m_cancel->setEnabled(!m_saving);
    // Needs both a model to use and no save under way; enregistrer() tests the same two conditions
    // again at its start.
    m_save->setEnabled(!m_saving && any);
    m_ring->setVisible(m_saving);
}

// Takes a snapshot of the form, locks it, awaits the repository, then closes the form or unlocks
// it with the error. Everything up to the await runs without interruption, so the draft cannot mix
// values from two moments.
QCoro::Task<void> AiProviderForm::enregistrer()
{
    const QStringList list = listeModeles();
    if (m_saving || list.isEmpty())
        co_return;
    models::AiProviderDraft draft;
    // An edited provider keeps its id, which ties the save to the existing entry; a new one takes
    // the preset's id, or an empty id when it was started without a preset.
    draft.id = m_existant ? m_existant->id : m_presetId;
    draft.name = m_name->text().trimmed();
    draft.family = m_family;
    draft.usage = m_usage;
    draft.baseUrl = m_baseUrl->text().trimmed();
    // m_model may name a line removed since. The first model is then saved, which is also the one
    // the drop-down displays at that moment.
    draft.model = list.contains(m_model) ? m_model : list.first();
    draft.models = list;
    // Left blank, this is an empty string, which the help text under the field presents as keeping
    // the key already stored.
    draft.apiKey = m_key->text().trimmed();
    // Sent once: the field forgets it (setText also drops the undo history).
    m_key->setText(QString());
    // Set before the await, so that a second click during the save is turned away at the top. The
    // refresh that follows removes the previous error, disables the buttons and shows the ring.
    m_saving = true;
    m_error.clear();
    refresh();

    // The outcome comes back as a value that tests true on success and otherwise holds the error,
    // so the failure path below needs no catch block.
    const Attempt<QString> saved = co_await attempt(this, m_repository.save(draft));
    draft.apiKey.clear();
    if (saved) {
        // m_saving stays true, so the form cannot be sent again while it closes. The signal pops
        // the sheet, which may end the form, so no member is used after it.
        emit finished(true);
        co_return;
    }
    m_error = failureText(saved.error());
    // Unlocked only on failure, and before refresh(), which then shows the message and enables the
    // buttons again. The other fields keep what was typed; a new key has to be entered again, its
    // field having been emptied.
    m_saving = false;
    refresh();
}

} // namespace zerya::ui
