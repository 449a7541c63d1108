/*
 * Supplies the status pictures as 16-pixel icons, asking the desktop theme for a named icon and
 * falling back to one painted here. themeName and drawn switch on the same picture codes; a code
 * themeName does not know gives a null icon, and nothing is drawn for it.
 */
#include "ui/Pictures.h"

#include "document/Dlg_Mail.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace qlm::ui {

namespace {

// The coordinates below are laid out for a 16-pixel square.
constexpr int Size = 16;

// Drawn when the theme has none (and offscreen).
QPixmap drawn(int picture)
{
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (picture) {
    case Dlg_Mail::IconPlugged:
    case Dlg_Mail::IconUnplugged: {
        const bool plugged = picture == Dlg_Mail::IconPlugged;
        const QColor colour = plugged ? QColor(0x2e, 0x8b, 0x3a) : QColor(0x8a, 0x8a, 0x8a);
        p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
        // A plug on the left and a socket on the right, joined or apart.
        const qreal gap = plugged ? 0 : 3;
        // Half the gap goes to each side: plugged, the bodies span 4 to 8 and 8 to 12 and touch;
        // unplugged, 2.5 to 6.5 and 9.5 to 13.5, three pixels apart.
        p.drawLine(QPointF(1, 8), QPointF(5 - gap / 2, 8));
        p.drawLine(QPointF(11 + gap / 2, 8), QPointF(15, 8));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(4 - gap / 2, 4, 4, 8), 1, 1);
        p.drawRoundedRect(QRectF(8 + gap / 2, 4, 4, 8), 1, 1);
        break;
    }
    case Dlg_Mail::IconLocked: {
        const QColor colour(0x9a, 0x6b, 0x12);
        p.setPen(QPen(colour, 1.8));
        p.setBrush(Qt::NoBrush);
        // Arc angles are in sixteenths of a degree, so 180 * 16 draws the top half of the ellipse
        // as the shackle.
        p.drawArc(QRectF(4.5, 1.5, 7, 9), 0, 180 * 16);
        p.drawLine(QPointF(4.5, 6), QPointF(4.5, 7.5));
        p.drawLine(QPointF(11.5, 6), QPointF(11.5, 7.5));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(2.5, 7, 11, 8), 1.5, 1.5);
        break;
    }
    }
    return pixmap;
}

const char *themeName(int picture)
{
    switch (picture) {
    case Dlg_Mail::IconPlugged:
        return "network-transmit-receive";
    case Dlg_Mail::IconUnplugged:
        return "network-offline";
    case Dlg_Mail::IconLocked:
        return "changes-prevent";
    }
    return nullptr;
}

} // namespace

QIcon statusPicture(int picture)
{
    const char *name = themeName(picture);
    if (!name)
        return {};
    return QIcon::fromTheme(QLatin1String(name), QIcon(drawn(picture)));
}

} // namespace qlm::ui
