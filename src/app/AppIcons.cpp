/*
 * Draws the toolbar pictures and the program's icon with QPainter at run time rather than loading
 * image files. Each toolbar picture has its own function. It starts from a transparent 32 x 32
 * pixmap, turns on antialiasing and paints shapes in pixel coordinates, sharing a car and a
 * magnifying glass between pictures. toolbarPictureKeys lists the keys and toolbarPicture maps
 * each key to its drawing function. applicationPicture scales the program's icon to any size, and
 * applicationIcon builds it once at several sizes.
 */
#include "app/AppIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace sk {

namespace {

QPixmap blank(int size)
{
    // A new QPixmap's pixels are undefined, so it is filled transparent before anything is drawn;
    // corners the shapes leave untouched then show whatever is behind the picture.
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    return pm;
}

// Every coordinate is a fraction of r, so the car fits any box. For searchVisitor's r = (1, 9, 22,
// 16) the wheel diameter is 16 x 0.34 = 5.44, the left wheel starts at x = 1 + 22 x 0.14 = 4.08,
// the right at 1 + 18.92 - 5.44 = 14.48, and both reach y = 19.24 + 5.44 = 24.68, inside the box
// bottom at 25.
void drawCar(QPainter& p, const QRectF& r, const QColor& body)
{
    // A side view: cabin, body, two wheels.
    const qreal w = r.width(), h = r.height();
    // The cabin is drawn first and lighter, so the body drawn next covers its lower edge: the
    // cabin's base at 0.45 of the height lies just below the body top at 0.42.
    QPainterPath cabin;
    cabin.moveTo(r.left() + w * 0.22, r.top() + h * 0.45);
    cabin.lineTo(r.left() + w * 0.34, r.top() + h * 0.12);
    cabin.lineTo(r.left() + w * 0.70, r.top() + h * 0.12);
    cabin.lineTo(r.left() + w * 0.82, r.top() + h * 0.45);
    cabin.closeSubpath();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(body.lighter(130));
    p.drawPath(cabin);
    p.setBrush(body);
    p.drawRoundedRect(QRectF(r.left(), r.top() + h * 0.42, w, h * 0.36), 3, 3);
    // Wheels come after the body so they overlap its lower edge, and the windows come last so they
    // stay on top of the cabin.
    p.setBrush(QColor(40, 40, 40));
    const qreal d = h * 0.34;
    p.drawEllipse(QRectF(r.left() + w * 0.14, r.top() + h * 0.64, d, d));
    p.drawEllipse(QRectF(r.left() + w * 0.86 - d, r.top() + h * 0.64, d, d));
    p.setBrush(QColor(180, 220, 255));
    p.drawRect(QRectF(r.left() + w * 0.37, r.top() + h * 0.18, w * 0.13, h * 0.22));
    p.drawRect(QRectF(r.left() + w * 0.54, r.top() + h * 0.18, w * 0.13, h * 0.22));
}

// A magnifying glass over what is drawn, its handle to the lower right.
void drawMagnifier(QPainter& p, const QPointF& centre, qreal radius)
{
    // The handle goes first so the lens covers its inner end; it always ends at (30, 30), the
    // lower right of a 32-pixel picture, whatever the centre.
    p.setPen(QPen(QColor(60, 60, 60), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(4, 5), QPointF(30, 30));
    p.setPen(QPen(QColor(30, 30, 30), 2));
    // An alpha of 170 leaves the lens translucent, so what is drawn beneath stays visible through
    // it.
    p.setBrush(QColor(220, 240, 255, 170));
    p.drawEllipse(centre, radius, radius);
}

QPixmap searchVisitor()
{
    QPixmap pm = blank(32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    drawCar(p, QRectF(1, 9, 22, 16), QColor(200, 40, 40));
    drawMagnifier(p, QPointF(20, 19), 7);
    return pm;
}

QPixmap addVisitor()
{
    QPixmap pm = blank(32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    drawCar(p, QRectF(1, 11, 24, 17), QColor(40, 90, 200));
    // A green disc of radius 6.5 at (25, 7) carries a plus of two 2-pixel bars, each centred on
    // that same point: 24 to 26 by 3 to 11, and 21 to 29 by 6 to 8.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 150, 40));
    p.drawEllipse(QPointF(25, 7), 6.5, 6.5);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(24, 3, 2, 8));
    p.drawRect(QRectF(21, 6, 8, 2));
    return pm;
}

QPixmap tenant()
{
    QPixmap pm = blank(32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Building behind.
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(190, 150, 110));
    p.drawRect(QRectF(12, 2, 18, 28));
    p.setBrush(QColor(255, 240, 150));
    // Four rows by two columns of windows, at x = 16 and 23 and y = 5, 11, 17 and 23.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 2; ++col)
            p.drawRect(QRectF(16 + col * 7, 5 + row * 6, 4, 3));
    // Person in front.
    p.setBrush(QColor(240, 200, 160));
    // The person is painted after the building, so it stands in front of it.
    p.drawEllipse(QPointF(9, 11), 5, 5);
    p.setBrush(QColor(30, 110, 60));
    QPainterPath body;
    body.moveTo(1, 31);
    // The shoulders are one cubic curve from (1, 31) up and over to (17, 31), closed along the
    // bottom edge of the picture.
    body.cubicTo(1, 18, 17, 18, 17, 31);
    body.closeSubpath();
    p.drawPath(body);
    return pm;
}

QPixmap getHelp()
{
    QPixmap pm = blank(32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 60, 140), 1.5));
    p.setBrush(QColor(70, 130, 220));
    p.drawEllipse(QRectF(2, 2, 28, 28));
    QFont f;
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // The text shares the circle's rectangle, and AlignCenter puts the mark in its middle.
    p.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, QStringLiteral("?"));
    return pm;
}

QPixmap restoreData()
{
    QPixmap pm = blank(32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A drum of data with an arrow coming back into it.
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(200, 200, 210));
    p.drawRect(QRectF(4, 10, 18, 16));
    // The bottom ellipse is painted over the drum's body and the lighter top ellipse last, so the
    // lid covers the body's upper edge.
    p.drawEllipse(QRectF(4, 22, 18, 8));
    p.setBrush(QColor(225, 225, 235));
    p.drawEllipse(QRectF(4, 6, 18, 8));
    p.setPen(QPen(QColor(20, 130, 50), 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // QPainter takes arc angles in sixteenths of a degree: this starts at 90 degrees (the top) and
    // sweeps 240 degrees, the negative span meaning clockwise.
    p.drawArc(QRectF(14, 2, 16, 16), 90 * 16, -240 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 130, 50));
    // The arrowhead sits at the arc's start, near the top of the circle at (22, 2), and points
    // right.
    p.drawPolygon(QPolygonF({QPointF(18, 0), QPointF(24, 3), QPointF(18, 7)}));
    return pm;
}

QPixmap options()
{
    QPixmap pm = blank(32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Three sliders.
    for (int i = 0; i < 3; ++i) {
        // Rows lie at y = 7, 16 and 25; the knobs move right by 7 each row (x = 8, 15, 22), each 8
        // high and centred on its line.
        const qreal y = 7 + i * 9;
        p.setPen(QPen(QColor(70, 70, 70), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, y), QPointF(28, y));
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(70, 130, 220));
        p.drawRoundedRect(QRectF(8 + i * 7, y - 4, 6, 8), 2, 2);
    }
    return pm;
}

// A licence plate under a magnifying glass.
QPixmap findVehicle()
{
    QPixmap pm = blank(32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 30, 30), 1.5));
    p.setBrush(QColor(250, 250, 235));
    p.drawRoundedRect(QRectF(1.5, 7.5, 24, 13), 2, 2);
    p.setPen(QPen(QColor(20, 60, 140), 2));
    // Five strokes, 4 pixels apart, stand for the characters of the plate.
    for (qreal x : {5.0, 9.0, 13.0, 17.0, 21.0})
        p.drawLine(QPointF(x, 11), QPointF(x, 17));
    drawMagnifier(p, QPointF(21, 19), 6);
    return pm;
}

// Three bars of a chart on its axes.
QPixmap visitorStatistics()
{
    QPixmap pm = blank(32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 30, 30), 1.5));
    p.drawLine(QPointF(3, 3), QPointF(3, 29));
    p.drawLine(QPointF(3, 29), QPointF(30, 29));
    const QColor colours[] = {QColor(70, 120, 200), QColor(190, 40, 40), QColor(70, 120, 200)};
    const qreal heights[] = {12, 22, 16};
    p.setPen(QPen(QColor(30, 30, 30), 1));
    for (int i = 0; i < 3; ++i) {
        p.setBrush(colours[i]);
        // Coordinates end in .5 so that each 1-pixel outline falls on pixel centres rather than
        // across two pixels. Bars start at x = 6.5, 14.5 and 22.5 and stand on y = 28.5, so
        // heights 12, 22 and 16 put their tops at 16.5, 6.5 and 12.5.
        p.drawRect(QRectF(6.5 + i * 8, 28.5 - heights[i], 6, heights[i]));
    }
    return pm;
}

// A sheet of rows with a green arrow going into it (import) or out of it (export).
QPixmap sheetWithArrow(bool inward)
{
    QPixmap pm = blank(32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(12, 3, 17, 26));
    p.setPen(QPen(QColor(120, 150, 200), 1));
    // Five rows from y = 8 to 26, 4.5 apart, with one column line at x = 20.
    for (int row = 0; row < 5; ++row)
        p.drawLine(QPointF(14, 8 + row * 4.5), QPointF(27, 8 + row * 4.5));
    p.drawLine(QPointF(20, 5), QPointF(20, 27));
    p.setPen(QPen(QColor(20, 130, 50), 3, Qt::SolidLine, Qt::RoundCap));
    // Inward, the shaft runs from 2 to 10 and the head tips at 15, just over the sheet's left edge
    // at 12; outward, it runs from 16 to 25 with the tip at 30. Stopping the shaft 4 short of to
    // keeps its round cap under the head.
    const qreal from = inward ? 2 : 16;
    const qreal to = inward ? 14 : 29;
    p.drawLine(QPointF(from, 16), QPointF(to - 4, 16));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 130, 50));
    p.drawPolygon(QPolygonF({QPointF(to - 6, 10), QPointF(to + 1, 16), QPointF(to - 6, 22)}));
    return pm;
}

// A calendar page with days struck through, and a warning mark.
QPixmap overLimitReport()
{
    QPixmap pm = blank(32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 4.5, 22, 22));
    p.setBrush(QColor(200, 40, 40));
    p.drawRect(QRectF(2.5, 4.5, 22, 5));
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) {
            // Twelve strokes, in four columns at x = 6, 11, 16 and 21 and three rows at y = 13,
            // 17.5 and 22, each a diagonal of 3 by 2.5.
            const QPointF at(6 + col * 5, 13 + row * 4.5);
            p.drawLine(at, at + QPointF(3, 2.5));
        }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 30, 30));
    // The warning triangle overlaps the page's lower right corner; its white bar and dot are 1.6
    // wide and centred on x = 24, the triangle's apex.
    p.drawPolygon(QPolygonF({QPointF(24, 14), QPointF(31, 30), QPointF(17, 30)}));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(23.2, 19, 1.6, 6));
    p.drawRect(QRectF(23.2, 26.5, 1.6, 1.6));
    return pm;
}

} // namespace

QStringList toolbarPictureKeys()
{
    // Each key listed here has a branch in toolbarPicture, so adding a picture needs both places.
    return {QStringLiteral("SearchVisitor"),    QStringLiteral("AddVisitor"),
            QStringLiteral("Tenant"),           QStringLiteral("GetHelp"),
            QStringLiteral("RestoreData"),      QStringLiteral("Options"),
            QStringLiteral("FindVehicle"),      QStringLiteral("Import"),
            QStringLiteral("Export"),           QStringLiteral("OverLimitReport"),
            QStringLiteral("VisitorStatistics")};
}

QPixmap toolbarPicture(const QString& key)
{
    // The picture is drawn again on every call; an unknown key gets a null QPixmap.
    if (key == QLatin1String("SearchVisitor"))
        return searchVisitor();
    if (key == QLatin1String("AddVisitor"))
        return addVisitor();
    if (key == QLatin1String("Tenant"))
        return tenant();
    if (key == QLatin1String("GetHelp"))
        return getHelp();
    if (key == QLatin1String("RestoreData"))
        return restoreData();
    if (key == QLatin1String("Options"))
        return options();
    if (key == QLatin1String("Import"))
        return sheetWithArrow(true);
    if (key == QLatin1String("Export"))
        return sheetWithArrow(false);
    if (key == QLatin1String("FindVehicle"))
        return findVehicle();
    if (key == QLatin1String("OverLimitReport"))
        return overLimitReport();
    if (key == QLatin1String("VisitorStatistics"))
        return visitorStatistics();
    return {};
}

QPixmap applicationPicture(int size)
{
    QPixmap pm = blank(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // For size 32 the pen is 2 wide and the rectangle is inset by 1, half the pen, so the white
    // outline, centred on the edge, stays inside the pixmap; the corner radius is size / 6.
    p.setPen(QPen(Qt::white, s / 16));
    p.setBrush(QColor(0, 84, 166));
    p.drawRoundedRect(QRectF(s / 32, s / 32, s - s / 16, s - s / 16), s / 6, s / 6);
    QFont f;
    // The letter's pixel size is 80% of the picture: 26 for size 32, after rounding 25.6.
    f.setPixelSize(qRound(s * 0.8));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("P"));
    return pm;
}

QIcon applicationIcon()
{
    // Drawn once: the application, the main window and the help window all ask for it at
    // start. Never destroyed, as pixmaps must not outlive the application object.
    static const QIcon* const icon = [] {
        auto* made = new QIcon;
        // Several sizes let QIcon pick the closest one for each use instead of scaling a single
        // picture.
        for (int size : {16, 32, 48, 64, 128})
            made->addPixmap(applicationPicture(size));
        return made;
    }();
    return *icon;
}

} // namespace sk
