/*
 * Fonts for the first screens are set up here so that later text finds its engines built.
 * prepareFirstText registers the icon font before measuring anything, then measures one sample per
 * entry of kFirstFaces, using the same textFont and iconFont helpers other code can call. The icon
 * family is kept as a property of the application object, so the search for the file and its
 * registration run once.
 */
#include "platform/channel/first_text.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QVariant>

#include <algorithm>

namespace zerya::channel {

namespace {

constexpr char kIconFontMark[] = "zeryaIconFontFamily";
constexpr char kIconFontRelativePath[] = "fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
constexpr char kIconFontDebianPath[] =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

// For an icon face the weight is ignored, hence the zeros in the table.
struct Face {
    bool icon;
    int pixels;
    int weight;
};

// What the login and the home draw, the most used first: body text, icons,
// buttons, hints, titles (the theme's sizes), then the login's brand.
constexpr Face kFirstFaces[] = {
    {false, 14, 400}, {true, 24, 0},  {false, 14, 600}, {false, 12, 400}, {true, 20, 0},
    {false, 16, 400}, {false, 11, 400}, {false, 13, 400}, {false, 14, 700}, {false, 16, 600},
    {false, 22, 700}, {false, 30, 800}, {true, 18, 0},  {true, 21, 0},    {true, 26, 0},
    {false, 12, 600}, {false, 18, 700}, {false, 17, 400}, {false, 21, 400},
};

} // namespace

QString textFamily()
{
    return QStringLiteral("Roboto");
}

QString emojiFamily()
{
    return QStringLiteral("Noto Color Emoji");
}

QFont textFont(int pixels, int weight)
{
    QFont font;
    font.setFamilies({textFamily(), emojiFamily()});
    font.setPixelSize(std::max(1, pixels));
    font.setWeight(QFont::Weight(weight));
    return font;
}

QString addIconFont()
{
    if (!qGuiApp)
        return {};
    // An empty family is still a valid QVariant, so a failed search is remembered too and not
    // repeated.
    if (const QVariant added = qGuiApp->property(kIconFontMark); added.isValid())
        return added.toString();
    QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation, QString::fromLatin1(kIconFontRelativePath));
    // The fixed path is tried only when the standard data folders have no copy.
    if (path.isEmpty() && QFile::exists(QString::fromLatin1(kIconFontDebianPath)))
        path = QString::fromLatin1(kIconFontDebianPath);
    QString family;
    if (!path.isEmpty()) {
        const int id = QFontDatabase::addApplicationFont(path);
        if (id >= 0)
            family = QFontDatabase::applicationFontFamilies(id).value(0);
    }
    qGuiApp->setProperty(kIconFontMark, family);
    return family;
}

QFont iconFont(const QString& family, int pixels)
{
    QFont font(family);
    font.setPixelSize(std::max(1, pixels));
    // Without merging, a glyph missing from the icon font is not borrowed from another family.
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void prepareFirstText(const std::function<bool()>& stop)
{
    const QString icons = addIconFont();
    for (const Face& face : kFirstFaces) {
        // Checked before each face, so a measurement under way still finishes; an empty function
        // lets the whole table run.
        if (stop && stop())
            return;
        if (face.icon && icons.isEmpty())
            continue;
        // Measuring shapes a line: the engine, its tables and its shaping
        // plan are then ready for the screen's own texts.
        if (face.icon)
            QFontMetrics(iconFont(icons, face.pixels)).horizontalAdvance(QStringLiteral("search"));
        else
            QFontMetrics(textFont(face.pixels, face.weight))
                .horizontalAdvance(QStringLiteral("Connexion à votre espace — Écrire, 0123456789"));
    }
}

} // namespace zerya::channel
