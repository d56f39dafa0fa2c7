/*
 * Builds the styled widgets and style strings of the ad-writing page. Theme colours are named
 * through a function or a member pointer instead of being fixed here, while adColouredStyle() puts
 * one given colour in the string. adShowPicture() fills its label later, when the image cache
 * answers, or calls failed().
 */
#include "campaigns/ui/ad_copy_parts.h"

#include "campaigns/ui/studio_parts.h"
#include "common/services/image_cache.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/growing_edit.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QUrl>

namespace zerya::ui {

QPlainTextEdit* adGrowingEdit(const QString& name, int minLines, int maxLines, QWidget* parent)
{
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    // Tab leaves the field instead of being typed, so the form can be crossed from the keyboard.
    edit->setTabChangesFocus(true);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    growWithLines(edit, minLines, maxLines);
    return edit;
}

QLabel* adIcon(QStringView name, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    studioGlyph(label, name, size, &theme::ThemeData::primary);
    return label;
}

QFrame* adCard(const QString& name, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    studioCardStyle(card, name, theme::radius::xl);
    return card;
}

QString adTitleStyle()
{
    return QStringLiteral("font-size: %1px; font-weight: 700;").arg(theme::text::subtitle);
}

QString adColouredStyle(const QColor& colour)
{
    return QStringLiteral("font-size: %1px; color: %2;").arg(theme::text::label).arg(theme::css(colour));
}

QLabel* adNote(QLabel* label)
{
    theme::ZeryaTheme::styleWith(label, [](const theme::ThemeData& t) {
        return QStringLiteral("font-size: %1px; color: %2;").arg(theme::text::label).arg(theme::css(t.hint));
    });
    // The label comes back so that the call can wrap the one that builds it.
    return label;
}

void adShowPicture(QLabel* label, const QString& url, int width, std::function<void()> failed)
{
    // failed() runs here before the function returns, so the label must be fully set up by then.
    if (url.isEmpty()) {
        failed();
        return;
    }
    services::ImageCache::instance().fetch(QUrl(url), width, label,
                                           [label, failed = std::move(failed)](const QImage& image) {
                                               if (image.isNull()) {
                                                   failed();
                                                   return;
                                               }
                                               // The pixmap goes in last: a QLabel holds one
                                               // content at a time, and a later setText() would
                                               // drop the picture.
                                               label->setText(QString());
                                               label->setMinimumHeight(0);
                                               label->setPixmap(QPixmap::fromImage(image));
                                           });
}

} // namespace zerya::ui
