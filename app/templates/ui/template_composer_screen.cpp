/*
 * Runs the screen on which a WhatsApp template is written, checked, previewed and sent to Meta, as
 * a new template, a copy or an edit. m_form is the shared state: the constructor fills it, the
 * fields write into it, and refresh carries it with the chosen sample to the form, the preview,
 * the rules panel and the bar. submit applies the same rules as the panel, uploads the sample of a
 * new media template, creates or edits, and then saves the shortcut and the sharing proposal. open
 * shows the screen from elsewhere and waits for its end.
 */
#include "templates/ui/template_composer_screen.h"

#include "base/completion.h"
#include "base/guarded_await.h"
#include "base/log.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "templates/data/template_sample_store.h"
#include "templates/ui/template_preview.h"

#include "session/section_registry.h"
#include "widgets/basics/responsive.h"
#include "widgets/controls/app_nav_menu.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"
#include "widgets/pages/zerya_app_bar.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTabBar>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace zerya::ui {

namespace {

using models::TypeEnTete;

constexpr char kComposerTag[] = "[MODÈLE]";
constexpr int kPreviewWidth = 360;
constexpr int kLongFailureMs = 8000;

// The system's file dialog, the file read whole off the UI thread.
QCoro::Task<std::optional<TemplateComposerScreen::Echantillon>> composerSystemPicker(QWidget* parent, TypeEnTete kind)
{
    // Types without a filter of their own, such as a document, leave it empty, and the dialog then
    // does not restrict the files.
    QString filter;
    if (kind == TypeEnTete::image)
        filter = QStringLiteral("Images (*.jpg *.jpeg *.png)");
    else if (kind == TypeEnTete::video)
        filter = QStringLiteral("Vidéos (*.mp4)");
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Choisir un échantillon"), {}, filter);
    if (path.isEmpty())
        co_return std::nullopt;
    // A file that cannot be read ends like a cancelled dialog, with no value; pickSample then
    // leaves the current sample in place.
    QByteArray bytes;
    try {
        bytes = co_await services::lireFichier(path);
    } catch (const services::FileExportException&) {
        co_return std::nullopt;
    }
    co_return TemplateComposerScreen::Echantillon{std::move(bytes), QFileInfo(path).fileName()};
}

} // namespace

// The order matters: m_form is filled before buildFrame because the fields take their initial text
// from it, and refresh comes after because it needs every widget. An existing template wins over a
// copy when both are given. m_repository is initialised from m_deps, so m_deps has to be declared
// before it in the class.
TemplateComposerScreen::TemplateComposerScreen(Deps deps, QWidget* parent)
    : QWidget(parent), m_deps(std::move(deps)), m_repository(m_deps.repository.value_or(data::TemplateRepository()))
{
    setObjectName(QStringLiteral("TemplateComposerScreen"));
    if (m_deps.existing)
        m_form = models::formulaireDepuis(*m_deps.existing, false);
    else if (m_deps.copie)
        m_form = models::formulaireDepuis(*m_deps.copie, true);
    buildFrame();
    refresh();
    if (isEdit())
        QCoro::connect(loadShortcut(), this, [] {});
}

// Creates the bar with its tabs, the form, the divider and the preview once. updateLayout then
// decides which of them are visible at the current width.
void TemplateComposerScreen::buildFrame()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* action = new QWidget(this);
    // The button and the spinner share one place and refreshBar shows one of them, so the bar does
    // not move while a submission runs.
    auto* actionStack = new QStackedLayout(action);
    m_submit = new QPushButton(isEdit() ? QStringLiteral("Enregistrer") : QStringLiteral("Soumettre"), action);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    theme::ZeryaTheme::makeTextButton(m_submit);
    connect(m_submit, &QPushButton::clicked, this, [this] { QCoro::connect(submit(), this, [] {}); });
    actionStack->addWidget(m_submit);
    m_spinner = new ProgressRing(20, 2, action);
    m_spinner->setObjectName(QStringLiteral("submitSpinner"));
    actionStack->addWidget(m_spinner);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("composerTabs"));
    m_tabs->addTab(QStringLiteral("Création"));
    m_tabs->addTab(QStringLiteral("Aperçu"));
    // Connected after the tabs are added, because adding the first one already changes the current
    // index and updateLayout would run without the panes it needs.
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { updateLayout(); });

    m_bar = new ZeryaAppBar(isEdit() ? QStringLiteral("Modifier le modèle") : QStringLiteral("Nouveau modèle"),
                            {action}, m_tabs, m_deps.showBack, this);
    m_bar->setObjectName(QStringLiteral("composerBar"));
    if (m_deps.tenant)
        m_bar->followWorkspace(m_deps.tenant);
    connect(m_bar, &ZeryaAppBar::backRequested, this, [this] { leave(false); });
    column->addWidget(m_bar);

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    m_formScroll = new QScrollArea(this);
    m_formScroll->setObjectName(QStringLiteral("composerFormScroll"));
    m_formScroll->setWidgetResizable(true);
    m_formScroll->setFrameShape(QFrame::NoFrame);
    m_formScroll->setWidget(buildForm());
    body->addWidget(m_formScroll, 1);

    m_divider = new QFrame(this);
    m_divider->setFrameShape(QFrame::VLine);
    body->addWidget(m_divider);

    auto* previewScroll = new QScrollArea(this);
    previewScroll->setObjectName(QStringLiteral("composerPreviewPane"));
    previewScroll->setWidgetResizable(true);
    previewScroll->setFrameShape(QFrame::NoFrame);
    auto* previewHolder = new QWidget(previewScroll);
    auto* previewColumn = new QVBoxLayout(previewHolder);
    previewColumn->setContentsMargins(theme::space::l, theme::space::l, theme::space::l, theme::space::l);
    m_preview = new TemplatePreview(previewHolder);
    previewColumn->addWidget(m_preview);
    previewColumn->addStretch();
    previewScroll->setWidget(previewHolder);
    m_previewPane = previewScroll;
    // The rule reaches through the scroll area to its viewport and the holder inside it, which are
    // the surfaces actually seen. It is given as a function of the theme because the colour
    // differs between dark and light.
    theme::ZeryaTheme::styleWith(m_previewPane, [](const theme::ThemeData& t) {
        return QStringLiteral("QScrollArea#composerPreviewPane, QScrollArea#composerPreviewPane > "
                              "QWidget > QWidget { background: %1; }")
            .arg(theme::css(t.dark ? t.surface : QColor(Qt::white)));
    });
    body->addWidget(m_previewPane);
    column->addLayout(body, 1);
    // Has to stay last, as it uses the tabs, the divider and both panes without null tests.
    updateLayout();
}

void TemplateComposerScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateLayout();
}

// On a wide screen the form and the preview stand side by side without tabs; on a narrow one the
// tab selects one of them. The tab keeps its index meanwhile, so widening and narrowing again
// returns to the same pane.
void TemplateComposerScreen::updateLayout()
{
    const bool wide = Responsive::isWide(this);
    m_tabs->setVisible(!wide);
    m_divider->setVisible(wide);
    if (wide) {
        m_formScroll->setVisible(true);
        m_previewPane->setVisible(true);
        m_previewPane->setFixedWidth(kPreviewWidth);
    } else {
        const bool previewTab = m_tabs->currentIndex() == 1;
        m_formScroll->setVisible(!previewTab);
        m_previewPane->setVisible(previewTab);
        // setFixedWidth sets the minimum and the maximum together. Both must be undone, or the
        // preview would stay 360 pixels wide when it has the screen to itself.
        m_previewPane->setMinimumWidth(0);
        m_previewPane->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

// Computes the problems afresh from the form, the presence of a sample and the mode. The panel and
// submit both call it, so what blocks a submission is also what the user sees listed.
QList<models::ProblemeModele> TemplateComposerScreen::problemes() const
{
    return models::validerModele(models::modeleAValider(m_form, m_sample.has_value(), isEdit()));
}

// The single way from the state to the screen, called after each change. It needs all the widgets,
// so it must not run before buildFrame has finished.
void TemplateComposerScreen::refresh()
{
    refreshForm();
    m_preview->setContent(models::apercuDe(m_form), m_sample ? m_sample->bytes : QByteArray());
    refreshRulesPanel(problemes());
    refreshBar();
}

void TemplateComposerScreen::refreshBar()
{
    // The cast relies on buildFrame, where the button's parent was given a QStackedLayout. Moving
    // the button to another container would break it.
    auto* stack = static_cast<QStackedLayout*>(m_submit->parentWidget()->layout());
    stack->setCurrentWidget(m_busy ? static_cast<QWidget*>(m_spinner) : m_submit);
    m_submit->setEnabled(!m_busy);
}

// Started by the constructor for an edit, so m_deps.existing must be set. The field is filled once
// the answer arrives, and stays as it is when the template has no shortcut.
QCoro::Task<void> TemplateComposerScreen::loadShortcut()
{
    if (m_deps.tenantId.isEmpty())
        co_return;
    const QString name = m_deps.existing->name();
    const data::TemplateRepository repository = m_repository;
    try {
        const QMap<QString, QString> shortcuts = co_await guarded(this, repository.shortcuts(m_deps.tenantId));
        if (shortcuts.contains(name))
            m_shortcut->setText(shortcuts.value(name));
    } catch (const std::exception&) {
        // No shortcut shown: the field stays empty.
    }
}

// Lets the user choose a sample, with the picker supplied in the dependencies or else the system
// dialog. Cancelling or choosing an empty file keeps the previous sample.
QCoro::Task<void> TemplateComposerScreen::pickSample()
{
    const TypeEnTete kind = m_form.enTete;
    std::function<QCoro::Task<std::optional<Echantillon>>(QWidget*, TypeEnTete)> picker = m_deps.pickSample;
    if (!picker)
        picker = composerSystemPicker;
    const std::optional<Echantillon> picked = co_await guarded(this, picker(this, kind));
    if (!picked || picked->bytes.isEmpty())
        co_return;
    m_sample = picked;
    // The extension is what follows the last dot: "photo.v2.jpg" gives "jpg". A name without a dot
    // is passed on whole.
    const qsizetype dot = picked->name.lastIndexOf(QLatin1Char('.'));
    m_sampleMime = models::mimePourExtension(dot < 0 ? picked->name : picked->name.mid(dot + 1));
    refresh();
}

// Deposits the sample and returns its address. Its preconditions are reported as exceptions, which
// submit catches and shows as the failure of the whole submission.
QCoro::Task<QString> TemplateComposerScreen::uploadSample()
{
    if (!m_sample || m_sample->bytes.isEmpty())
        throw data::TemplateException(QStringLiteral("Aucun échantillon à déposer."));
    if (m_deps.tenantId.isEmpty())
        throw data::TemplateException(QStringLiteral("Session expirée : reconnectez-vous avant d'envoyer le modèle."));
    std::function<QCoro::Task<QString>(QByteArray, QString, QString, QString)> upload = m_deps.uploadSample;
    if (!upload)
        upload = data::uploadTemplateSample;
    co_return co_await upload(m_sample->bytes, m_sample->name, m_sampleMime, m_deps.tenantId);
}

// Checks first, then works with m_busy set. The template itself decides between success and
// failure; the shortcut and the proposal come after it and can merely add a remark to the success.
QCoro::Task<void> TemplateComposerScreen::submit()
{
    if (m_busy)
        co_return;
    if (!isEdit() && m_form.nom.trimmed().isEmpty()) {
        SnackBar::showMessage(this, QStringLiteral("Nom requis."));
        co_return;
    }
    if (!m_form.estAuthentification() && m_form.corps.trimmed().isEmpty()) {
        SnackBar::showMessage(this, QStringLiteral("Corps requis."));
        co_return;
    }
    // Stops at the first blocking problem and shows that one. Warnings do not prevent the
    // submission.
    for (const models::ProblemeModele& p : problemes()) {
        if (p.bloquant) {
            SnackBar::failure(this, p.texte());
            co_return;
        }
    }

    // Focus is taken away only from a widget of this screen, so another window's field keeps its
    // cursor.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // Set before the first await, so a second click during the upload returns at the top. The
    // steps inside the try block throw instead of returning, which brings control to the reset
    // below.
    m_busy = true;
    refreshBar();
    const data::TemplateRepository repository = m_repository;
    const bool creating = !isEdit();
    const QString tenantId = m_deps.tenantId;
    // The shortcut and the sharing fields are copied before the first await: editing them while
    // the request runs does not alter what is sent.
    const QString shortcut = m_shortcut->text();
    const bool share = creating && m_share;
    const QString shareTitle = m_shareTitle->text();
    const QString shareUsage = m_shareUsage->toPlainText();
    const QString shareFamily = m_shareFamily;
    const data::ModelePartageRepository library = m_deps.library.value_or(data::ModelePartageRepository());
    QStringList partialFailures;
    bool done = false;
    try {
        const QList<QVariantMap> components = models::composantsModele(m_form);
        if (creating) {
            // Stays empty without a media header, and is passed to create separately from the
            // components.
            std::optional<QVariantMap> mediaHeader;
            if (models::estEnTeteMedia(m_form.enTete) && m_sample) {
                const QString format = models::toText(m_form.enTete).toUpper();
                const QString mime = m_sampleMime.isEmpty() ? QStringLiteral("application/octet-stream") : m_sampleMime;
                // The upload precedes the creation because its address goes into the request. If
                // it fails, the exception skips create and no template is made.
                const QString url = co_await guarded(this, uploadSample());
                mediaHeader = QVariantMap{
                    {QStringLiteral("format"), format}, {QStringLiteral("sampleUrl"), url}, {QStringLiteral("mime"), mime}};
            }
            const QString name = m_form.nom.trimmed();
            const QString category = m_form.categorie;
            const QString language = m_form.langue.trimmed();
            QCoro::Task<QVariantMap> creation =
                repository.create(name, category, language, components, m_categoryCorrection, mediaHeader);
            co_await guarded(this, std::move(creation));
        } else {
            // An edit addresses the template by Meta's identifier. Without one the exception leads
            // to the failure message, and the screen stays open.
            const QString id = m_deps.existing->id().value_or(QString());
            if (id.isEmpty())
                throw data::TemplateException(QStringLiteral("Ce modèle n'a pas encore d'identifiant chez Meta : "
                                                             "attendez sa synchronisation avant de le modifier."));
            const QString category = m_form.categorie;
            co_await guarded(this, repository.edit(id, category, components));
        }

        // The template exists now: a shortcut that cannot be written is told
        // beside the success, it does not undo it.
        const QString name = creating ? m_form.nom.trimmed() : m_deps.existing->name();
        // An empty shortcut is sent as well, so clearing the field is passed on. Without a tenant
        // the step is skipped.
        if (!tenantId.isEmpty()) {
            try {
                co_await guarded(this, repository.setShortcut(tenantId, name, shortcut));
            } catch (const UserFacingError& e) {
                partialFailures << QStringLiteral("raccourci non enregistré : ") + e.message();
            } catch (const std::exception& e) {
                partialFailures << QStringLiteral("raccourci non enregistré : ") + QString::fromUtf8(e.what());
            }
        }

        if (share) {
            const models::WhatsAppTemplate proposed(name, QStringLiteral("PENDING"), m_form.categorie,
                                                    m_form.langue.trimmed(), components);
            try {
                co_await guarded(this, library.proposer(proposed, shareFamily, shareTitle, shareUsage));
            } catch (const UserFacingError& e) {
                partialFailures << QStringLiteral("non proposé au parc : ") + e.message();
            } catch (const std::exception& e) {
                partialFailures << QStringLiteral("non proposé au parc : ") + QString::fromUtf8(e.what());
            }
        }

        const QString verb = creating ? QStringLiteral("Modèle créé") : QStringLiteral("Modèle modifié");
        // Remarks are joined into one sentence, for example "Modèle créé, mais raccourci non
        // enregistré : … ; non proposé au parc : …". done becomes true in either case, as the
        // template did go through.
        if (partialFailures.isEmpty())
            SnackBar::success(this, creating ? QStringLiteral("Modèle soumis à Meta ✅")
                                             : QStringLiteral("Modèle modifié ✅"));
        else
            SnackBar::partial(this, verb + QStringLiteral(", mais ") + partialFailures.join(QStringLiteral(" ; ")));
        done = true;
    } catch (const data::TemplateException& e) {
        SnackBar::failure(this, e.message());
    } catch (const std::exception& e) {
        // Errors other than the template's own are logged with their raw text, while the user gets
        // the wording of echecEnClair.
        const QString what = QString::fromUtf8(e.what());
        zlog(kComposerTag, QStringLiteral("échec de la soumission : ") + what + QLatin1Char('\n')
                               + QStringLiteral("(pile non disponible)"));
        SnackBar::showMessage(this, models::echecEnClair(what), SnackKind::Failure, kLongFailureMs, true);
    }
    // The bar is released before settled is emitted, so a listener finds the screen idle. The
    // signal follows success and failure alike, but not the early returns above.
    m_busy = false;
    refreshBar();
    emit settled();
    if (done)
        leave(true);
}

// submitted is emitted before the way back is taken, because open records it and onBack or close
// may end the page. submit calls this as its last step for the same reason.
void TemplateComposerScreen::leave(bool submittedTemplate)
{
    if (submittedTemplate)
        emit submitted();
    if (m_deps.onBack) {
        m_deps.onBack();
        return;
    }
    QWidget::close();
}

// Opens the screen as a page and resumes when the page is destroyed. The result is true after a
// submission; it is empty when the page could not be opened or was left without submitting, and
// false is not used. Templates travel as maps in the page parameters.
QCoro::Task<std::optional<bool>> TemplateComposerScreen::open(QWidget* from, state::AppContext context,
                                                              std::optional<models::WhatsAppTemplate> existing,
                                                              std::optional<models::WhatsAppTemplate> copie)
{
    ScreenArgs args;
    args.context = context;
    args.showBack = true;
    if (existing)
        args.params.insert(QStringLiteral("existing"), existing->toMap());
    if (copie)
        args.params.insert(QStringLiteral("copie"), copie->toMap());
    QWidget* const page = openPage(QStringLiteral("TemplateComposerScreen"), args, from);
    if (!page)
        co_return std::nullopt;
    // Shared with the lambda below, so the value stays valid for whichever of the coroutine and
    // the connection lasts longer.
    auto result = std::make_shared<std::optional<bool>>();
    if (auto* composer = qobject_cast<TemplateComposerScreen*>(page))
        connect(composer, &TemplateComposerScreen::submitted, composer, [result] { *result = true; });
    // A signal of the page itself cannot be awaited: its queued delivery dies
    // with it. A completion of our own carries the end.
    auto closed = std::make_shared<Completion>();
    connect(page, &QObject::destroyed, [closed] { closed->finish(); });
    co_await Completion::wait(closed);
    co_return *result;
}

} // namespace zerya::ui
