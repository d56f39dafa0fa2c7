#include "automations/ui/auto_message_form.h"

#include "automations/ui/message_preview.h"
#include "automations/ui/message_variables_bar.h"
#include "automations/ui/send_test_dialog.h"
#include "base/guarded_await.h"
#include "common/cloud/storage_media.h"
#include "common/services/file_export.h"
#include "common/theme/zerya_theme.h"
#include "session/section_registry.h"
#include "widgets/basics/clear_layout.h"
#include "widgets/basics/material_icons.h"
#include "widgets/controls/progress_ring.h"
#include "widgets/controls/snack_bar.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zerya::ui {

using models::AutoMediaType;
using models::AutoMessageContent;
using models::AutoMessageKind;

namespace {

const QString kUploadFailure = QStringLiteral("Échec du téléversement du média.");
const QString kAudioFailure = QStringLiteral("Échec du téléversement de l'audio.");
constexpr qint64 kMaxRecordingBytes = 16'777'216;

std::optional<AutoMessageForm::PickedFile> systemFilePicker(QWidget* parent, const QStringList& extensions)
{
    QString filter;
    if (!extensions.isEmpty()) {
        QStringList patterns;
        for (const QString& extension : extensions)
            patterns << QStringLiteral("*.") + extension;
        filter = QStringLiteral("Fichiers (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Choisir un fichier"), QString(), filter);
    if (path.isEmpty())
        return std::nullopt;
    return AutoMessageForm::PickedFile{QFileInfo(path).fileName(), {}, path};
}

QStringList extensionsFor(AutoMediaType type)
{
    switch (type) {
    case AutoMediaType::Image:
        return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")};
    case AutoMediaType::Audio:
        return {QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("aac"), QStringLiteral("ogg"),
                QStringLiteral("wav")};
    case AutoMediaType::Video:
        return {QStringLiteral("mp4")};
    default:
        return {};
    }
}

// Adds a widget shown at once, not at the layout's next pass.
void addShown(QBoxLayout* layout, QWidget* widget, Qt::Alignment alignment = {})
{
    layout->addWidget(widget, 0, alignment);
    widget->show();
}

QLabel* sectionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight: 600;"));
    return label;
}

} // namespace

AutoMessageForm::AutoMessageForm(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_content(m_options.initial)
{
    if (!m_options.pickFile)
        m_options.pickFile = systemFilePicker;
    if (!m_options.record)
        m_options.record = [](QWidget* context) { return AudioRecorderSheet::record(context); };
    if (!m_options.upload)
        m_options.upload = services::uploadConfigMedia;
    if (!m_options.deleteMedia)
        m_options.deleteMedia = services::deleteStorageByUrl;
    if (m_content.hasMedia()) {
        m_initialMediaUrl = m_content.mediaUrl;
        m_mediaLabel = QStringLiteral("Média actuel");
    }

    setObjectName(QStringLiteral("autoMessageForm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::space::s);

    // The form of the message.
    layout->addWidget(sectionLabel(QStringLiteral("Forme du message"), this));
    auto* kindRow = new QHBoxLayout;
    kindRow->setSpacing(0);
    m_kinds = new QButtonGroup(this);
    m_kinds->setExclusive(true);
    const std::pair<AutoMessageKind, QString> kinds[] = {{AutoMessageKind::Simple, QStringLiteral("Simple")},
                                                         {AutoMessageKind::Buttons, QStringLiteral("Boutons")},
                                                         {AutoMessageKind::List, QStringLiteral("Liste")}};
    for (const auto& [kind, text] : kinds) {
        auto* segment = new QPushButton(text, this);
        segment->setObjectName(QStringLiteral("autoMessageKind_") + models::toText(kind));
        segment->setCheckable(true);
        theme::ZeryaTheme::makeOutlined(segment);
        m_kinds->addButton(segment, static_cast<int>(kind));
        kindRow->addWidget(segment);
    }
    layout->addLayout(kindRow);
    connect(m_kinds, &QButtonGroup::idClicked, this,
            [this](int id) { selectKind(static_cast<AutoMessageKind>(id)); });

    // The text.
    layout->addWidget(sectionLabel(QStringLiteral("Message"), this));
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("autoMessageText"));
    m_text->setPlaceholderText(m_options.placeholder);
    m_text->setPlainText(m_content.text);
    m_text->setMaximumHeight(m_text->fontMetrics().lineSpacing() * 4 + 16);
    layout->addWidget(m_text);
    m_textHelp = new QLabel(QStringLiteral("Obligatoire : c'est le texte affiché au-dessus des options."), this);
    m_textHelp->setObjectName(QStringLiteral("autoMessageTextHelp"));
    m_textHelp->setWordWrap(true);
    theme::ZeryaTheme::setTextRole(m_textHelp, theme::TextRole::caption);
    layout->addWidget(m_textHelp);
    auto syncText = [this] {
        if (m_text->toPlainText() != m_content.text)
            emitContent(m_content.copyWith({.text = m_text->toPlainText()}));
    };
    connect(m_text, &QPlainTextEdit::textChanged, this, syncText);
    layout->addWidget(new MessageVariablesBar(m_text, syncText, this));

    // The options of a list or of buttons.
    m_optionsBox = new QWidget(this);
    auto* optionsLayout = new QVBoxLayout(m_optionsBox);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    m_listLabelBox = new QWidget(m_optionsBox);
    auto* listLabel = new QVBoxLayout(m_listLabelBox);
    listLabel->setContentsMargins(0, 0, 0, 0);
    listLabel->addWidget(new QLabel(QStringLiteral("Libellé du bouton d'ouverture"), m_listLabelBox));
    m_listLabel = new QLineEdit(m_content.listButtonLabel, m_listLabelBox);
    m_listLabel->setObjectName(QStringLiteral("autoMessageListLabel"));
    m_listLabel->setPlaceholderText(QStringLiteral("Voir les options"));
    m_listLabel->setMaxLength(kListLabelMax);
    listLabel->addWidget(m_listLabel);
    optionsLayout->addWidget(m_listLabelBox);
    connect(m_listLabel, &QLineEdit::textChanged, this,
            [this](const QString& text) { emitContent(m_content.copyWith({.listButtonLabel = text})); });
    m_optionsHeading = sectionLabel(QString(), m_optionsBox);
    m_optionsHeading->setObjectName(QStringLiteral("autoMessageOptionsHeading"));
    optionsLayout->addWidget(m_optionsHeading);
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    optionsLayout->addLayout(m_rows);
    m_addOption = new QPushButton(icons::icon(u"add", theme::brandRed(), 18), QString(), m_optionsBox);
    m_addOption->setObjectName(QStringLiteral("autoMessageAddOption"));
    theme::ZeryaTheme::makeTextButton(m_addOption);
    optionsLayout->addWidget(m_addOption, 0, Qt::AlignLeft);
    connect(m_addOption, &QPushButton::clicked, this, [this] {
        m_optionFields << nullptr; // an empty row, made by the rebuild
        rebuildOptionRows();
        emitOptions();
    });
    layout->addWidget(m_optionsBox);

    // The preview.
    m_previewSlot = new QVBoxLayout;
    m_previewSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_previewSlot);

    // The media.
    layout->addWidget(sectionLabel(QStringLiteral("Média (optionnel)"), this));
    auto* mediaRow = new QHBoxLayout;
    mediaRow->setSpacing(theme::space::xs);
    const std::pair<AutoMediaType, QString> media[] = {{AutoMediaType::Image, QStringLiteral("Image")},
                                                       {AutoMediaType::Video, QStringLiteral("Vidéo")},
                                                       {AutoMediaType::Document, QStringLiteral("Document")},
                                                       {AutoMediaType::Audio, QStringLiteral("Fichier audio")}};
    for (const auto& [type, text] : media) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QStringLiteral("autoMessagePick_") + models::toText(type));
        theme::ZeryaTheme::makeOutlined(button);
        connect(button, &QPushButton::clicked, this,
                [this, type] { QCoro::connect(pickMedia(type), this, [] {}); });
        m_mediaButtons << button;
        mediaRow->addWidget(button);
    }
    auto* record = new QPushButton(icons::icon(u"mic", theme::brandRed(), 18), QStringLiteral("Enregistrer"), this);
    record->setObjectName(QStringLiteral("autoMessageRecord"));
    theme::ZeryaTheme::makeOutlined(record);
    connect(record, &QPushButton::clicked, this, [this] { QCoro::connect(recordVoice(), this, [] {}); });
    m_mediaButtons << record;
    mediaRow->addWidget(record);
    mediaRow->addStretch();
    layout->addLayout(mediaRow);
    m_mediaSlot = new QVBoxLayout;
    m_mediaSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_mediaSlot);

    rebuildOptionRows();
    redraw();
}

AutoMessageForm::~AutoMessageForm() = default;

void AutoMessageForm::emitContent(AutoMessageContent content)
{
    m_content = std::move(content);
    emit contentChanged(m_content);
    redraw();
}

void AutoMessageForm::setUploading(bool uploading)
{
    // Already on while a picked file is read, then its upload.
    if (uploading == m_uploading)
        return;
    m_uploading = uploading;
    redraw();
    emit uploadingChanged(uploading);
}

void AutoMessageForm::selectKind(AutoMessageKind kind)
{
    if (kind == m_content.kind)
        return;
    m_content = m_content.copyWith({.kind = kind});
    // The fields of the other kind go; its stored list comes back.
    m_optionFields.clear();
    rebuildOptionRows();
    emitContent(m_content);
}

void AutoMessageForm::emitOptions()
{
    QStringList texts;
    for (QLineEdit* field : m_optionFields)
        texts << field->text();
    if (m_content.kind == AutoMessageKind::List)
        emitContent(m_content.copyWith({.listItems = texts}));
    else
        emitContent(m_content.copyWith({.buttons = texts}));
}

void AutoMessageForm::rebuildOptionRows()
{
    const bool list = m_content.kind == AutoMessageKind::List;
    // Texts come from the fields when there are any (an added row is null),
    // else from the content's list of the current kind.
    QStringList texts;
    if (m_optionFields.isEmpty())
        texts = list ? m_content.listItems : m_content.buttons;
    else
        for (QLineEdit* field : std::as_const(m_optionFields))
            texts << (field ? field->text() : QString());
    clearLayout(m_rows);
    m_optionFields.clear();
    if (m_content.isSimple())
        return;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        auto* row = new QWidget(m_optionsBox);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(QStringLiteral("Option ") + QString::number(i + 1), row));
        auto* field = new QLineEdit(texts.at(i), row);
        field->setObjectName(QStringLiteral("autoMessageOption"));
        field->setMaxLength(list ? kListItemMax : kButtonTitleMax);
        if (i == 0)
            field->setPlaceholderText(QStringLiteral("Voir les tarifs"));
        column->addWidget(field);
        line->addLayout(column, 1);
        auto* remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("autoMessageRemoveOption"));
        remove->setIcon(icons::icon(u"close", theme::brandRed(), 18));
        remove->setToolTip(QStringLiteral("Retirer"));
        line->addWidget(remove, 0, Qt::AlignBottom);
        addShown(m_rows, row);
        m_optionFields << field;
        connect(field, &QLineEdit::textEdited, this, [this] { emitOptions(); });
        connect(remove, &QToolButton::clicked, this, [this, field] {
            const qsizetype at = m_optionFields.indexOf(field);
            if (at < 0)
                return;
            QList<QLineEdit*> kept = m_optionFields;
            kept.removeAt(at);
            QStringList left;
            for (QLineEdit* f : std::as_const(kept))
                left << f->text();
            m_content = m_content.kind == AutoMessageKind::List ? m_content.copyWith({.listItems = left})
                                                                : m_content.copyWith({.buttons = left});
            m_optionFields.clear();
            rebuildOptionRows();
            emitContent(m_content);
        });
    }
}

void AutoMessageForm::setFallbackAgent(const QString& name)
{
    if (m_options.fallbackAgent == name)
        return;
    m_options.fallbackAgent = name;
    redraw();
}

void AutoMessageForm::redraw()
{
    const bool simple = m_content.isSimple();
    const bool list = m_content.kind == AutoMessageKind::List;
    if (QAbstractButton* segment = m_kinds->button(static_cast<int>(m_content.kind)))
        segment->setChecked(true);
    m_textHelp->setVisible(!simple);
    m_optionsBox->setVisible(!simple);
    m_listLabelBox->setVisible(list);
    m_optionsHeading->setText(list ? QStringLiteral("Options du menu (max ")
                                         + QString::number(AutoMessageContent::kMaxListItems) + QLatin1Char(')')
                                   : QStringLiteral("Boutons (max ") + QString::number(AutoMessageContent::kMaxButtons)
                                         + QLatin1Char(')'));
    const int max = list ? AutoMessageContent::kMaxListItems : AutoMessageContent::kMaxButtons;
    m_addOption->setText(list ? QStringLiteral("Ajouter une option") : QStringLiteral("Ajouter un bouton"));
    m_addOption->setVisible(!simple && m_optionFields.size() < max);

    // The preview's test action only exists while the content may be sent.
    const bool tests = !m_uploading && m_content.isValid();
    if (m_preview && tests == m_previewTests) {
        m_preview->setInputs(m_content, m_options.fallbackAgent, m_options.companyName);
    } else {
        delete m_preview;
        std::function<void()> onTest;
        if (tests)
            onTest = [this] {
                QCoro::connect(SendTestDialog::show(this, m_content, m_options.fallbackAgent, m_options.tenantId),
                               this, [] {});
            };
        m_preview = new MessagePreview(m_content, m_options.fallbackAgent, m_options.companyName, std::move(onTest),
                                       this);
        addShown(m_previewSlot, m_preview);
        m_previewTests = tests;
    }

    const AutoMediaType types[] = {AutoMediaType::Image, AutoMediaType::Video, AutoMediaType::Document,
                                   AutoMediaType::Audio};
    for (qsizetype i = 0; i < m_mediaButtons.size(); ++i) {
        QPushButton* button = m_mediaButtons.at(i);
        button->setEnabled(!m_uploading);
        const bool current = i < 4 && m_content.hasMedia() && m_content.mediaType == types[i];
        button->setProperty("current", current);
        button->setStyleSheet(current ? QStringLiteral("QPushButton { color: %1; border-color: %1; }")
                                            .arg(theme::css(theme::brandRed()))
                                      : QString());
    }
    redrawMedia();
}

void AutoMessageForm::redrawMedia()
{
    QString note;
    if (!m_uploading && m_content.hasMedia() && m_content.mediaGoesSeparately())
        note = m_content.kind == AutoMessageKind::List
                   ? QStringLiteral("WhatsApp n'autorise pas de média dans un menu : il sera envoyé juste avant, en "
                                    "message séparé.")
                   : QStringLiteral("Un audio ne peut pas servir d'en-tête : il sera envoyé juste avant, en message "
                                    "séparé.");
    const QString drawn = m_uploading ? QStringLiteral("uploading")
                          : !m_content.hasMedia()
                              ? QString()
                              : QStringList{models::toText(m_content.mediaType), m_content.mediaUrl.value_or(QString()),
                                            m_mediaLabel, QString::number(m_content.mediaDurationMs.value_or(-1)),
                                            QString::number(m_content.mediaSize.value_or(-1)), note}
                                    .join(QChar(0x1f));
    if (drawn == m_mediaDrawn)
        return;
    m_mediaDrawn = drawn;
    clearLayout(m_mediaSlot);
    if (m_uploading) {
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("autoMessageUploading"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new ProgressRing(16, 2, row));
        line->addWidget(new QLabel(QStringLiteral("Téléversement…"), row));
        line->addStretch();
        addShown(m_mediaSlot, row);
        return;
    }
    if (!m_content.hasMedia())
        return;
    ScreenArgs args;
    args.params = {
        {QStringLiteral("type"), models::toText(m_content.mediaType)},
        {QStringLiteral("url"), m_content.mediaUrl.value_or(QString())},
        {QStringLiteral("fileName"), m_mediaLabel},
    };
    if (m_content.mediaDurationMs)
        args.params.insert(QStringLiteral("durationMs"), *m_content.mediaDurationMs);
    if (m_content.mediaSize)
        args.params.insert(QStringLiteral("size"), *m_content.mediaSize);
    QWidget* preview = createScreen(QStringLiteral("MediaPreview"), args, this);
    preview->setObjectName(QStringLiteral("autoMessageMedia"));
    addShown(m_mediaSlot, preview);
    if (!note.isEmpty()) {
        auto* label = new QLabel(QStringLiteral("ℹ️ ") + note, this);
        label->setObjectName(QStringLiteral("autoMessageMediaNote"));
        label->setWordWrap(true);
        theme::ZeryaTheme::setTextRole(label, theme::TextRole::caption);
        addShown(m_mediaSlot, label);
    }
    auto* remove = new QPushButton(QStringLiteral("Retirer le média"), this);
    remove->setObjectName(QStringLiteral("autoMessageRemoveMedia"));
    theme::ZeryaTheme::makeTextButton(remove);
    remove->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(theme::css(theme::brandRed())));
    connect(remove, &QPushButton::clicked, this, &AutoMessageForm::removeMedia);
    addShown(m_mediaSlot, remove, Qt::AlignRight);
}

void AutoMessageForm::dropPrevious(std::optional<QString> previous)
{
    if (!previous || previous->isEmpty() || previous == m_initialMediaUrl)
        return;
    QCoro::connect(m_options.deleteMedia(std::move(previous)), this, [] {});
}

void AutoMessageForm::removeMedia()
{
    const std::optional<QString> previous = m_content.mediaUrl;
    m_mediaLabel.clear();
    emitContent(m_content.withoutMedia());
    dropPrevious(previous);
}

QCoro::Task<void> AutoMessageForm::pickMedia(AutoMediaType type)
{
    if (m_uploading)
        co_return;
    const std::optional<PickedFile> file = m_options.pickFile(this, extensionsFor(type));
    if (!file)
        co_return;
    // A file on disk is measured before it is read: one far above the limit is never read at all.
    const qint64 size = file->path.isEmpty() ? file->bytes.size() : QFileInfo(file->path).size();
    if (size <= 0)
        co_return;
    const QString mimeType = services::mimeForFileName(file->name);
    // The format as well as the size: WhatsApp refuses WebP pictures.
    const services::VerdictTaille verdict = services::verifierMedia(size, mimeType);
    if (!verdict.accepte) {
        SnackBar::showMessage(this, verdict.message);
        co_return;
    }
    QByteArray bytes = file->bytes;
    if (!file->path.isEmpty()) {
        setUploading(true);
        Attempt<QByteArray> read = co_await attempt(this, services::lireFichier(file->path));
        // Grown past the limit since it was measured: refused as well.
        const services::VerdictTaille now =
            read ? services::verifierMedia(read->size(), mimeType) : services::VerdictTaille{};
        if (!read || read->isEmpty() || !now.accepte) {
            setUploading(false);
            if (read && !now.accepte)
                SnackBar::showMessage(this, now.message);
            co_return;
        }
        bytes = std::move(*read);
    }
    co_await upload(std::move(bytes), file->name, mimeType, type, std::nullopt, file->name, kUploadFailure);
}

QCoro::Task<void> AutoMessageForm::recordVoice()
{
    if (m_uploading)
        co_return;
    const auto record = m_options.record;
    const std::optional<RecordedAudio> recorded = co_await guarded(this, record(this));
    if (!recorded)
        co_return;
    if (recorded->bytes.size() > kMaxRecordingBytes) {
        SnackBar::showMessage(this, QStringLiteral("Enregistrement trop long (max 16 Mo)."));
        co_return;
    }
    co_await upload(recorded->bytes, QStringLiteral("vocal.m4a"), QStringLiteral("audio/mp4"), AutoMediaType::Audio,
                    recorded->durationMs, QStringLiteral("Vocal enregistré"), kAudioFailure);
}

QCoro::Task<void> AutoMessageForm::upload(QByteArray bytes, QString fileName, QString mimeType, AutoMediaType type,
                                          std::optional<qint64> durationMs, QString label, QString failure)
{
    setUploading(true);
    const std::optional<QString> previous = m_content.mediaUrl;
    const auto send = m_options.upload;
    const qint64 size = bytes.size();
    const Attempt<QString> url = co_await attempt(this, send(std::move(bytes), fileName, m_options.storageFolder,
                                                             mimeType, m_options.tenantId));
    if (url) {
        m_mediaLabel = label;
        AutoMessageContent::Changes changes{.mediaType = type,
                                            .mediaUrl = *url,
                                            .mimeType = mimeType,
                                            .mediaSize = size,
                                            .mediaDurationMs = durationMs};
        if (type == AutoMediaType::Document)
            changes.fileName = fileName;
        emitContent(m_content.withoutMedia().copyWith(changes));
        dropPrevious(previous);
    } else {
        SnackBar::showMessage(this, failure);
    }
    setUploading(false);
}

} // namespace zerya::ui
