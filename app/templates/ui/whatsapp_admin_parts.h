#pragma once

// The WhatsApp account screen's small pieces: its texts, icons, the logo's
// disc and outlined buttons, shared by the screen and its unlink sheet.

#include "common/theme/zerya_theme.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringView>

class QLabel;
class QPushButton;
class QWidget;

namespace zerya::ui {

// The preview's disc, the largest drawn, twice over for dense screens.
inline constexpr int kWaLogoSide = 2 * 108;

QLabel* waText(const QString& text, QWidget* parent, const QString& style = {});
// Grey text at `pixels`, in the hint colour of the look of the moment.
QLabel* waNote(const QString& text, QWidget* parent, int pixels = theme::text::label, const QString& extra = {});
QLabel* waSectionTitle(const QString& text, QWidget* parent);
QLabel* waIcon(QStringView name, const QColor& colour, int size, QWidget* parent);
// An icon in one of the colours of the look of the moment.
QLabel* waIcon(QStringView name, QColor theme::ThemeData::*colour, int size, QWidget* parent);
// A disc of the picture, or of the initials on the brand red's tint.
QPixmap waDisc(const QImage& picture, const QString& initials, int diameter);
QPushButton* waOutlined(QStringView icon, const QString& text, const QColor& colour, QWidget* parent);

} // namespace zerya::ui
