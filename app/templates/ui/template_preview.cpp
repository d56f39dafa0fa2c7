/*
 * Rebuilds the preview bubble from scratch at each change instead of updating it in place.
 * setContent() stores the content and the sample in members, then draw() reads them back, so a
 * change of theme or a finished decode can redraw without the caller. While drawing an image
 * header, header() starts decodeSample() if the sample has not been decoded yet and shows an icon
 * band meanwhile; the decode ends by calling draw() again, which then finds the picture ready. Two
 * flags and a generation counter tie each decode to the sample it was started for.
 */
#include "templates/ui/template_preview.h"

#include "base/guarded_await.h"
#include "common/services/picture_work.h"
#include "common/theme/zerya_theme.h"

#include "widgets/basics/material_icons.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace zerya::ui {

namespace {

using models::TypeBouton;
using models::TypeEnTete;

// WhatsApp's own looks, imitated on purpose.
constexpr int kBubbleMaxWidth = 320;
// Size of the cropped picture, 320 × 150. The icon band in header() is 120 high, so the bubble
// grows by 30 pixels when the picture takes its place.
constexpr int kSampleBandHeight = 150;

QColor previewGrey()
{
    return theme::chatMediaGrey();
}

// The font is set on the label itself, not in its style sheet, so that the
// wrapped text's height is right from the first layout.
QLabel* previewText(QWidget* parent, const QString& value, const QString& name, qreal pixelSize, bool bold,
                    const QString& style)
{
    auto* label = new QLabel(value, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    // Plain text, so that markup typed into a template shows as typed instead of being rendered.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(qRound(pixelSize));
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(style);
    return label;
}

QString previewButtonIcon(TypeBouton type)
{
    // No default case, so compilers that check enum switches can point out a button type added
    // later; the return after the switch covers a value outside the enum.
    switch (type) {
    case TypeBouton::quickReply:
        return QStringLiteral("reply");
    case TypeBouton::url:
    case TypeBouton::urlDynamic:
        return QStringLiteral("open_in_new");
    case TypeBouton::phone:
        return QStringLiteral("phone");
    case TypeBouton::copyCode:
        return QStringLiteral("content_copy");
    }
    return QStringLiteral("reply");
}

} // namespace

TemplatePreview::TemplatePreview(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("templatePreview"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(theme::space::m, theme::space::m, theme::space::m, theme::space::m);
    m_column->setSpacing(theme::space::s);
    auto* title = new QLabel(QStringLiteral("Aperçu"), this);
    title->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700; color: %2;")
                             .arg(theme::text::hint)
                             .arg(theme::css(previewGrey())));
    m_column->addWidget(title);
    // The stretch keeps the bubble against the title. draw() inserts its row at index 1, between
    // the two, so a widget added before the stretch would shift that position.
    m_column->addStretch();
    theme::ZeryaTheme::styleWith(this, [](const theme::ThemeData& t) {
        return QStringLiteral("QFrame#templatePreview { background: %1; border-radius: %2px; }")
            .arg(theme::css(t.dark ? theme::chatWallpaperDark() : theme::chatWallpaperLight()))
            .arg(theme::radius::xl);
    });
    // The bubble's colours are fixed when it is drawn, so a change of look needs a full redraw.
    // draw() dereferences m_content, hence the test: nothing has been given before the first
    // setContent().
    theme::ZeryaTheme::follow(this, [this] {
        if (m_content)
            draw();
    });
}

void TemplatePreview::setContent(const models::ApercuModele& content, const QByteArray& sample)
{
    m_content = content;
    // The composer hands the same sample at each keystroke: the same data,
    // compared byte for byte only when it is not.
    const bool same = sample.size() == m_sample.size()
                      && (sample.constData() == m_sample.constData() || sample == m_sample);
    // m_sample shares the data it was given, so a holder that modifies its own copy detaches to
    // another address: an equal pointer and size do mean equal bytes. A new sample clears both
    // flags, which lets the draw() below start its decode even while the previous one is still
    // running.
    if (!same) {
        m_sample = sample;
        m_sampleBand = QPixmap();
        m_sampleDecoded = false;
        m_sampleDecoding = false;
        // A decode under way is not cancelled; its result no longer matches this number and is
        // dropped when it arrives.
        ++m_sampleGeneration;
    }
    draw();
}

QCoro::Task<void> TemplatePreview::decodeSample()
{
    // Set before the first suspension, so redraws made while the worker runs, one per keystroke
    // for instance, do not start a second decode.
    m_sampleDecoding = true;
    const quint64 generation = m_sampleGeneration;
    // The sample is captured by value: m_sample may be replaced while the worker is still reading.
    std::function<QImage()> work = [sample = m_sample] {
        const QImage picture = QImage::fromData(sample);
        if (picture.isNull())
            return picture;
        const QSize band(kBubbleMaxWidth, kSampleBandHeight);
        const QImage covered = picture.scaled(band, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // Fills the band and cuts the overflow equally on both sides. A 1000 × 1000 picture is
        // scaled to 320 × 320 and cut from y = (320 − 150) / 2 = 85; a 1600 × 600 one becomes 400
        // × 150 and is cut from x = 40.
        return covered.copy((covered.width() - band.width()) / 2, (covered.height() - band.height()) / 2,
                            band.width(), band.height());
    };
    const QImage decoded = co_await guarded(this, services::inPicturePool(this, std::move(work)));
    // The flags now belong to a newer sample, whose own decode may be running, so they are left
    // untouched.
    if (generation != m_sampleGeneration)
        co_return;
    m_sampleDecoding = false;
    // Also set when the bytes were no picture: the band stays null, and later redraws keep the
    // icon band without trying again.
    m_sampleDecoded = true;
    m_sampleBand = QPixmap::fromImage(decoded);
    // The header type may have changed during the decode. The band is kept all the same, ready if
    // the image header comes back. With a null band the icon already on screen is right, so
    // nothing is redrawn.
    if (m_content && m_content->enTete == TypeEnTete::image && !m_sampleBand.isNull())
        draw();
}

// Needs m_content to be set; each caller sets or tests it first.
void TemplatePreview::draw()
{
    const models::ApercuModele& content = *m_content;
    const QByteArray& sample = m_sample;
    const bool dark = theme::ZeryaTheme::current().dark;
    // Takes the labels, media band and buttons of the previous drawing with it, as they are its
    // children. The new bubble must exist before header() and buttonsBlock() run, since both use
    // m_bubble as parent.
    delete m_bubble;

    m_bubble = new QFrame(this);
    m_bubble->setObjectName(QStringLiteral("previewBubble"));
    m_bubble->setMaximumWidth(kBubbleMaxWidth);
    m_bubble->setStyleSheet(
        QStringLiteral("QFrame#previewBubble { background: %1; border-radius: 12px; border-top-left-radius: 4px; }")
            .arg(theme::css(dark ? theme::chatIncomingDark() : QColor(Qt::white))));
    auto* shadow = new QGraphicsDropShadowEffect(m_bubble);
    shadow->setBlurRadius(4);
    shadow->setOffset(0, 1);
    shadow->setColor(theme::black(40));
    m_bubble->setGraphicsEffect(shadow);
    auto* column = new QVBoxLayout(m_bubble);
    // No margins here, so the media band and the button separators reach the bubble's edges; the
    // texts get their own margins in a nested layout.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (QWidget* media = header(content, sample, dark))
        column->addWidget(media);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(theme::space::s, theme::space::s, theme::space::s, theme::space::s);
    texts->setSpacing(theme::space::xs);
    const QString onBubble = theme::css(theme::ZeryaTheme::current().onSurface);
    // A header of spaces only counts as empty and adds no line; likewise a blank body shows the
    // grey prompt.
    const QString headerText = content.texteEnTete.trimmed();
    if (content.enTete == TypeEnTete::text && !headerText.isEmpty())
        texts->addWidget(previewText(m_bubble, headerText, QStringLiteral("previewHeaderText"), theme::text::body, true,
                                     QStringLiteral("color: %1;").arg(onBubble)));
    const QString body = content.corps.trimmed();
    if (body.isEmpty())
        texts->addWidget(previewText(m_bubble, QStringLiteral("Votre message apparaîtra ici…"),
                                     QStringLiteral("previewBody"), theme::text::body, false,
                                     QStringLiteral("color: %1;").arg(theme::css(previewGrey()))));
    else
        texts->addWidget(previewText(m_bubble, body, QStringLiteral("previewBody"), theme::text::body, false,
                                     QStringLiteral("color: %1;").arg(onBubble)));
    if (content.ligneSecurite)
        texts->addWidget(previewText(m_bubble, *content.ligneSecurite, QStringLiteral("previewSecurity"),
                                     theme::text::label, false,
                                     QStringLiteral("color: %1;").arg(theme::css(previewGrey()))));
    if (content.piedDePage && !content.piedDePage->isEmpty())
        texts->addWidget(previewText(m_bubble, *content.piedDePage, QStringLiteral("previewFooter"), theme::text::hint,
                                     false, QStringLiteral("color: %1;").arg(theme::css(previewGrey()))));
    column->addLayout(texts);
    if (!content.boutons.isEmpty())
        column->addWidget(buttonsBlock(content, dark));

    // In a row rather than aligned: an aligned item gets its size hint's
    // height, too short for wrapped text.
    delete m_bubbleRow;
    m_bubbleRow = new QHBoxLayout;
    m_bubbleRow->addWidget(m_bubble);
    // Takes the leftover width, which keeps the bubble on the left.
    m_bubbleRow->addStretch();
    m_column->insertLayout(1, m_bubbleRow);
}

QWidget* TemplatePreview::header(const models::ApercuModele& content, const QByteArray& sample, bool dark)
{
    // Calling the coroutine runs it up to its first wait, so m_sampleDecoding is already true when
    // control returns here. The decode is started from drawing, so a sample given with another
    // header type is not decoded until an image header is shown.
    if (content.enTete == TypeEnTete::image && !sample.isEmpty()) {
        // Until the sample is decoded (or when it is no picture), the band without it.
        if (!m_sampleDecoded && !m_sampleDecoding)
            QCoro::connect(decodeSample(), this, [] {});
        if (!m_sampleBand.isNull()) {
            auto* label = new QLabel(m_bubble);
            label->setObjectName(QStringLiteral("previewImage"));
            label->setPixmap(m_sampleBand);
            label->setFixedHeight(m_sampleBand.height());
            label->setStyleSheet(
                QStringLiteral("border-top-left-radius: 4px; border-top-right-radius: %1px;").arg(theme::radius::xl));
            return label;
        }
    }
    QString icon;
    QString label;
    switch (content.enTete) {
    case TypeEnTete::image:
        icon = QStringLiteral("image");
        label = QStringLiteral("IMAGE");
        break;
    case TypeEnTete::video:
        icon = QStringLiteral("videocam");
        label = QStringLiteral("VIDÉO");
        break;
    case TypeEnTete::document:
        icon = QStringLiteral("insert_drive_file");
        label = QStringLiteral("DOCUMENT");
        break;
    // No media band for the remaining types. A text header is not lost: draw() writes it among the
    // texts.
    default:
        return nullptr;
    }
    auto* band = new QFrame(m_bubble);
    band->setObjectName(QStringLiteral("previewMediaBand"));
    band->setFixedHeight(120);
    band->setStyleSheet(QStringLiteral("QFrame#previewMediaBand { background: %1; border-top-left-radius: 4px; "
                                       "border-top-right-radius: 12px; }")
                            .arg(theme::css(dark ? theme::chatMediaBandDark() : theme::chatMediaBandLight())));
    auto* column = new QVBoxLayout(band);
    column->setAlignment(Qt::AlignCenter);
    auto* glyph = new QLabel(band);
    icons::setGlyph(glyph, icon, previewGrey(), 40);
    column->addWidget(glyph, 0, Qt::AlignHCenter);
    auto* caption = previewText(band, label, QStringLiteral("previewMediaLabel"), theme::text::hint, false,
                                QStringLiteral("letter-spacing: 2px; color: %1;").arg(theme::css(previewGrey())));
    column->addWidget(caption, 0, Qt::AlignHCenter);
    return band;
}

QWidget* TemplatePreview::buttonsBlock(const models::ApercuModele& content, bool dark)
{
    auto* block = new QWidget(m_bubble);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QColor line = dark ? theme::white(30) : theme::black(30);
    // The separator comes before each button, so the first one also parts the buttons from the
    // texts.
    for (const auto& [type, label] : content.boutons) {
        auto* separator = new QFrame(block);
        separator->setFixedHeight(1);
        separator->setStyleSheet(QStringLiteral("background: %1;").arg(theme::css(line)));
        column->addWidget(separator);
        auto* row = new QWidget(block);
        row->setObjectName(QStringLiteral("previewButton"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(theme::space::s, theme::space::s, theme::space::s, theme::space::s);
        layout->addStretch();
        auto* glyph = new QLabel(row);
        icons::setGlyph(glyph, previewButtonIcon(type), theme::chatLinkBlue(), 16);
        layout->addWidget(glyph);
        auto* caption = new QLabel(row);
        caption->setObjectName(QStringLiteral("previewButtonText"));
        caption->setTextFormat(Qt::PlainText);
        caption->setStyleSheet(
            QStringLiteral("font-size: %1px; color: %2;").arg(theme::text::body).arg(theme::css(theme::chatLinkBlue())));
        // Elided to 320 − 60 = 260 pixels, which leaves room for the icon and margins; the
        // accessible name keeps the full label.
        caption->setText(fontMetrics().elidedText(label, Qt::ElideRight, kBubbleMaxWidth - 60));
        caption->setAccessibleName(label);
        layout->addWidget(caption);
        layout->addStretch();
        column->addWidget(row);
    }
    return block;
}

} // namespace zerya::ui
