/*
 * Draws icon font symbols into pixmaps, icons and labels. A name goes through glyph(), which gives
 * the text to draw, then paint(), which renders it in font(); code points join at the same two
 * steps. The font family is looked up once and kept for the whole process, and so is each answer
 * about a name outside the table. An empty family or glyph flows through as an empty text and ends
 * as a transparent picture, so callers need no check of their own.
 */
#include "widgets/basics/material_icons.h"

#include "common/theme/zerya_theme.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QTextLayout>

namespace zerya::ui::icons {

namespace {

constexpr char kRelativePath[] = "fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
constexpr char kDebianPath[] =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

// The symbols the shared widgets use, so they never depend on shaping.
const QHash<QString, char32_t>& knownSymbols()
{
    // Names listed here skip the shaping test in isLigature() and are drawn by code point.
    static const QHash<QString, char32_t> table{
        {QStringLiteral("arrow_back"), 0xE5C4},     {QStringLiteral("article"), 0xEF42},
        {QStringLiteral("auto_awesome"), 0xE65F},   {QStringLiteral("badge"), 0xEA67},
        {QStringLiteral("brightness_auto"), 0xE1AB}, {QStringLiteral("check_circle"), 0xE86C},
        {QStringLiteral("close"), 0xE5CD},          {QStringLiteral("dark_mode"), 0xE51C},
        {QStringLiteral("description"), 0xE873},    {QStringLiteral("help_outline"), 0xE8FD},
        {QStringLiteral("how_to_reg"), 0xE174},     {QStringLiteral("light_mode"), 0xE518},
        {QStringLiteral("mail_outline"), 0xE0E1},   {QStringLiteral("mark_chat_unread"), 0xF189},
        {QStringLiteral("menu_book"), 0xEA19},      {QStringLiteral("north_east"), 0xF1E1},
        {QStringLiteral("open_in_new"), 0xE89E},    {QStringLiteral("person"), 0xE7FD},
        {QStringLiteral("phone_disabled"), 0xE9CC}, {QStringLiteral("place"), 0xE55F},
        {QStringLiteral("point_of_sale"), 0xF17E},  {QStringLiteral("privacy_tip"), 0xF0DC},
        {QStringLiteral("refresh"), 0xE5D5},        {QStringLiteral("schedule"), 0xE8B5},
        {QStringLiteral("search"), 0xE8B6},         {QStringLiteral("storefront"), 0xEA12},
        {QStringLiteral("wifi_off"), 0xE648},
        // The home's destinations, drawn at every start.
        {QStringLiteral("alarm"), 0xE855},          {QStringLiteral("campaign"), 0xEF49},
        {QStringLiteral("card_membership"), 0xE8F7}, {QStringLiteral("chat_bubble"), 0xE0CA},
        {QStringLiteral("chat_bubble_outline"), 0xE0CB}, {QStringLiteral("forum"), 0xE0BF},
        {QStringLiteral("inbox"), 0xE156},          {QStringLiteral("insights"), 0xF092},
        {QStringLiteral("qr_code_2"), 0xE00A},      {QStringLiteral("settings"), 0xE8B8},
        {QStringLiteral("show_chart"), 0xE6E1},
    };
    return table;
}

// Tries the standard data directories first, then the fixed path; an empty result means no font.
QString loadFamily()
{
    // The font database needs a running QGuiApplication.
    if (!qGuiApp)
        return {};
    QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation, QString::fromLatin1(kRelativePath));
    if (path.isEmpty() && QFile::exists(QString::fromLatin1(kDebianPath)))
        path = QString::fromLatin1(kDebianPath);
    if (path.isEmpty())
        return {};
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0)
        return {};
    // value(0) gives an empty name if the file holds no family.
    return QFontDatabase::applicationFontFamilies(id).value(0);
}

const QString& cachedFamily()
{
    // Runs loadFamily() once and keeps even an empty result, so the first use of any symbol must
    // come after the application object exists.
    static const QString family = loadFamily();
    return family;
}

// A ligature name the table does not know: its text draws the symbol when
// the font shapes it into a single glyph.
bool isLigature(const QString& name)
{
    // Both answers are kept, so each name is shaped only once.
    static QHash<QString, bool> seen;
    auto it = seen.constFind(name);
    if (it != seen.constEnd())
        return *it;
    // The size has no bearing on the answer; only the number of glyphs counts.
    QTextLayout layout(name, font(24));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    qsizetype glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns())
        glyphs += run.glyphIndexes().size();
    // A name the font does not join stays a run of letters, several glyphs, and is refused.
    const bool single = glyphs == 1;
    seen.insert(name, single);
    return single;
}

qreal ratioOr(qreal dpr)
{
    // 0, the default of the pixmap() functions, means the application's own ratio.
    if (dpr > 0)
        return dpr;
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

QPixmap paint(const QString& text, const QColor& color, int size, qreal dpr)
{
    const qreal ratio = ratioOr(dpr);
    // At size 24 and ratio 2 the picture has 48 by 48 real pixels, while the painter below still
    // works in 24 by 24 logical ones.
    QPixmap pm(QSize(size, size) * ratio);
    pm.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined, so it is cleared before the early return too.
    pm.fill(Qt::transparent);
    if (text.isEmpty() || size <= 0)
        return pm;
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font(size));
    p.setPen(color);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, text);
    return pm;
}

QColor faded(QColor c)
{
    // Scales the colour's own alpha, so one already at 0.5 drops to 0.19.
    c.setAlphaF(c.alphaF() * 0.38);
    return c;
}

} // namespace

bool available()
{
    return !cachedFamily().isEmpty();
}

QString family()
{
    return cachedFamily();
}

QFont font(qreal pixelSize)
{
    QFont f(cachedFamily());
    // QFont refuses a pixel size of 0 or less.
    f.setPixelSize(std::max(1, qRound(pixelSize)));
    // Without this Qt could take a missing character from another font and draw an unrelated
    // shape.
    f.setStyleStrategy(QFont::NoFontMerging);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QString glyph(char32_t codePoint)
{
    if (!available() || codePoint == 0)
        return {};
    return QString::fromUcs4(&codePoint, 1);
}

QString glyph(QStringView name)
{
    if (!available() || name.isEmpty())
        return {};
    const QString key = name.toString();
    const auto it = knownSymbols().constFind(key);
    // A table hit goes on through the code point overload and yields one character.
    if (it != knownSymbols().constEnd())
        return glyph(*it);
    // Here the whole name is the text to draw; the font joins it into the symbol.
    return isLigature(key) ? key : QString();
}

QPixmap pixmap(QStringView name, const QColor& color, int size, qreal devicePixelRatio)
{
    return paint(glyph(name), color, size, devicePixelRatio);
}

QPixmap pixmap(char32_t codePoint, const QColor& color, int size, qreal devicePixelRatio)
{
    return paint(glyph(codePoint), color, size, devicePixelRatio);
}

QIcon icon(QStringView name, const QColor& color, int size)
{
    QIcon result;
    result.addPixmap(pixmap(name, color, size), QIcon::Normal);
    // Supplying the disabled form keeps Qt from generating its own grey version.
    result.addPixmap(pixmap(name, faded(color), size), QIcon::Disabled);
    return result;
}

QIcon icon(char32_t codePoint, const QColor& color, int size)
{
    QIcon result;
    result.addPixmap(pixmap(codePoint, color, size), QIcon::Normal);
    result.addPixmap(pixmap(codePoint, faded(color), size), QIcon::Disabled);
    return result;
}

void setGlyph(QLabel* label, QStringView name, const QColor& color, int size)
{
    if (!label)
        return;
    label->setFixedSize(size, size);
    // Uses the ratio of the label's own screen, which can differ from the application's.
    label->setPixmap(pixmap(name, color, size, label->devicePixelRatioF()));
}

QLabel* glyphLabel(QStringView name, const QColor& color, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // A QStringView does not own its text, so the callback needs this copy.
    const QString symbol = name.toString();
    theme::ZeryaTheme::follow(label, [label, symbol, color, size] {
        // The hint colour is looked up at each run; a valid colour given by the caller stays the
        // same across themes.
        setGlyph(label, symbol, color.isValid() ? color : theme::ZeryaTheme::current().hint, size);
    });
    return label;
}

} // namespace zerya::ui::icons
