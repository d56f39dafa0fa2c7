/*
 * Draws small rounded labels and works out which ones a conversation gets. conversationMiniTiles
 * turns the conversation into plain specs and creates no widget; a MiniTile is then built from one
 * spec, which nothing here changes afterwards. Sizing and painting share the label font and the
 * padding and icon constants, so a change to one of them must suit both, or the text is cut or
 * leaves a gap.
 */
#include "widgets/controls/mini_tile.h"

#include "common/models/conversation.h"
#include "common/theme/zerya_theme.h"
#include "widgets/basics/material_icons.h"

#include <QPainter>
#include <QRegularExpression>

#include <cmath>

namespace zerya::ui {

namespace {

constexpr int kPadX = 6;
constexpr int kPadY = 2;
constexpr int kIconSize = 11;
constexpr int kIconGap = 2;

// The tiles' own colours, the same in light and dark.

bool blank(const std::optional<QString>& text)
{
    // An absent value, an empty one and one made of spaces all count as nothing to show.
    return !text || text->trimmed().isEmpty();
}

} // namespace

MiniTile::MiniTile(MiniTileSpec spec, QWidget* parent) : QWidget(parent), m_spec(std::move(spec))
{
    setObjectName(QStringLiteral("miniTile"));
    setToolTip(m_spec.label);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QFont MiniTile::labelFont() const
{
    QFont f = font();
    f.setPixelSize(theme::text::caption); // 10.5 rounded up: pixel sizes are whole
    f.setWeight(QFont::DemiBold);
    return f;
}

QSize MiniTile::sizeHint() const
{
    // A 50 pixel label with an icon asks for 12 + 50 + 1 + 13 = 76 pixels. A 200 pixel one would
    // need 226 and is held to kMaxWidth, leaving paintEvent to elide it.
    const QFontMetrics fm(labelFont());
    // One pixel of slack: eliding measures a little wider than the advance.
    int width = 2 * kPadX + fm.horizontalAdvance(m_spec.label) + 1;
    if (!m_spec.icon.isEmpty())
        width += kIconSize + kIconGap;
    const int height = 2 * kPadY + std::max(fm.height(), kIconSize);
    return QSize(std::min(kMaxWidth, width), height);
}

QSize MiniTile::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    // The floor is 12 + 11 + 12 = 35 pixels, so a layout may squeeze a long label, which is then
    // elided. A tile whose hint is smaller keeps that hint as its minimum.
    return QSize(std::min(hint.width(), 2 * kPadX + kIconSize + 12), hint.height());
}

void MiniTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_spec.color;
    fill.setAlphaF(0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 6, 6);

    int x = kPadX;
    if (!m_spec.icon.isEmpty()) {
        const QPixmap glyph = icons::pixmap(m_spec.icon, m_spec.color, kIconSize, devicePixelRatioF());
        p.drawPixmap(x, (height() - kIconSize) / 2, glyph);
        x += kIconSize + kIconGap;
    }
    const QFont f = labelFont();
    p.setFont(f);
    p.setPen(m_spec.color);
    // After an icon the text starts at 6 + 11 + 2 = 19, so a 160 pixel tile leaves it 135. The
    // zero bound keeps a very narrow tile from giving a negative width.
    const QRect textRect(x, 0, std::max(0, width() - x - kPadX), height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(m_spec.label, Qt::ElideRight, textRect.width()));
}

QList<MiniTileSpec> conversationMiniTiles(const models::Conversation& c, const QSet<QString>& wonStageNames)
{
    QList<MiniTileSpec> tiles;
    if (c.invalidPhone)
        tiles.append({QStringLiteral("☎ Numéro invalide"), theme::brandRed(), QStringLiteral("phone_disabled")});

    // A status other than these two, even an unknown one, counts as open.
    if (c.status == u"pending")
        tiles.append({QStringLiteral("En attente"), theme::pendingOrange(), QStringLiteral("schedule")});
    else if (c.status == u"resolved")
        tiles.append({QStringLiteral("Résolue"), theme::successGreen(), QStringLiteral("check_circle")});
    else
        tiles.append({QStringLiteral("Ouverte"), theme::openBlueGrey(), QStringLiteral("mark_chat_unread")});

    if (!blank(c.stage)) {
        const QString& stage = *c.stage; // shown and looked up as stored
        tiles.append({stage, wonStageNames.contains(stage) ? theme::settledGreen() : theme::brandRed(),
                      QString()});
    }
    const QString company = c.business.entreprise.trimmed();
    if (!company.isEmpty())
        tiles.append({company, theme::softIndigo(), QStringLiteral("storefront")});
    if (!blank(c.assignedToName)) {
        static const QRegularExpression spaces(QStringLiteral("\\s+"));
        // Trimming comes first, as a leading space would make the first piece empty: "  Anna Roy"
        // gives "Anna".
        const QString firstWord = c.assignedToName->trimmed().split(spaces).value(0);
        tiles.append({firstWord, theme::neutralBlueGrey(), QStringLiteral("person")});
    }
    if (!blank(c.city))
        tiles.append({c.city->trimmed(), theme::surplusTeal(), QStringLiteral("place")});
    if (c.isWorker)
        tiles.append({QStringLiteral("Équipe"), theme::neutralBlueGrey(), QStringLiteral("badge")});
    if (c.business.hasBrevlo)
        tiles.append({QStringLiteral("Brevlo"), theme::softPurple(), QStringLiteral("point_of_sale")});
    if (!c.business.idmClient.trimmed().isEmpty())
        tiles.append({QStringLiteral("Dosra"), theme::brown(), QStringLiteral("how_to_reg")});
    return tiles;
}

} // namespace zerya::ui
