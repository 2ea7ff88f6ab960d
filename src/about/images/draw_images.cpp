// Draws the About window's pictures into PNG files:
//   skywren32.png, skywren16.png  the program's icon: a wren on an envelope under a sky
//   badge.png                     an 88 x 32 badge with the program's name
// Build with the target skywren_draw_about_images and run it with the output folder
// (src/about/images) as its argument; the PNGs are kept in the source tree.

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// The classic 16-colour palette's colours these pictures use.
const QColor kNavy(0, 0, 128);
const QColor kBlue(0, 0, 255);
const QColor kTeal(0, 128, 128);
const QColor kAqua(0, 255, 255);
const QColor kWhite(255, 255, 255);
const QColor kSilver(192, 192, 192);
const QColor kGray(128, 128, 128);
const QColor kMaroon(128, 0, 0);
const QColor kOlive(128, 128, 0);
const QColor kYellow(255, 255, 0);
const QColor kBlack(0, 0, 0);

// The icon drawn on a 32 x 32 grid, scaled to the size asked for.
QImage DrawIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, size >= 32);
    p.scale(size / 32.0, size / 32.0);

    // Sky: a rounded square, light at the horizon.
    QLinearGradient sky(0, 0, 0, 32);
    sky.setColorAt(0, kBlue);
    sky.setColorAt(1, kAqua);
    p.setPen(QPen(kNavy, 1));
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 5, 5);

    // Envelope.
    const QRectF envelope(4.5, 13.5, 23, 15);
    p.setPen(QPen(kGray, 1));
    p.setBrush(kWhite);
    p.drawRect(envelope);
    QPainterPath flap;
    flap.moveTo(envelope.topLeft());
    flap.lineTo(envelope.center().x(), envelope.top() + 8);
    flap.lineTo(envelope.topRight());
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kSilver, 1));
    p.drawPath(flap);

    // A wren perched on the envelope: round body, cocked tail, short beak.
    p.setPen(Qt::NoPen);
    p.setBrush(kMaroon);
    p.drawEllipse(QRectF(9, 6, 11, 9));        // body
    p.drawEllipse(QRectF(17, 3.5, 6.5, 6.5));  // head
    QPainterPath tail;
    tail.moveTo(10.5, 9);
    tail.lineTo(6, 2.5);
    tail.lineTo(9, 2.5);
    tail.lineTo(13, 8);
    tail.closeSubpath();
    p.drawPath(tail);
    p.setBrush(kOlive);
    p.drawEllipse(QRectF(11, 9, 6, 4.5));  // wing
    p.setBrush(kYellow);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath beak;
    beak.moveTo(23, 5.5);
    beak.lineTo(27, 7);
    beak.lineTo(23, 8.5);
    beak.closeSubpath();
    p.drawPath(beak);
    p.setBrush(kBlack);
    p.drawEllipse(QRectF(20.3, 5.3, 1.6, 1.6));  // eye
    p.setPen(QPen(kBlack, 1));
    p.drawLine(QPointF(14, 14.5), QPointF(14, 13.5));  // legs
    p.drawLine(QPointF(16.5, 14.5), QPointF(16.5, 13.5));
    return image;
}

QImage DrawBadge()
{
    QImage image(88, 32, QImage::Format_ARGB32);
    image.fill(kWhite);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient fill(0, 0, 88, 0);
    fill.setColorAt(0, kNavy);
    fill.setColorAt(1, kTeal);
    p.setPen(QPen(kNavy, 1));
    p.setBrush(fill);
    p.drawRect(QRectF(0.5, 0.5, 87, 31));
    p.setPen(QPen(kSilver, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2.5, 2.5, 83, 27));

    // A small wren at the left, the icon's own.
    p.drawImage(QRect(5, 8, 16, 16), DrawIcon(32));

    QFont name(QStringLiteral("Sans Serif"));
    name.setStyleHint(QFont::SansSerif);
    name.setPixelSize(12);
    name.setBold(true);
    p.setFont(name);
    p.setPen(kWhite);
    p.drawText(QRect(24, 4, 60, 14), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Skywren"));
    QFont tag = name;
    tag.setPixelSize(9);
    tag.setBold(false);
    p.setFont(tag);
    p.setPen(kYellow);
    p.drawText(QRect(24, 17, 60, 11), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("POP3 mail"));
    return image;
}

// The 16-colour look: every pixel put on the nearest colour of the palette.
QImage ToPalette(const QImage& image, const QList<QRgb>& colours)
{
    QImage indexed = image.convertToFormat(QImage::Format_Indexed8, colours, Qt::ThresholdDither);
    return indexed.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QList<QRgb> sixteen = {kNavy.rgb(),
                                 kBlue.rgb(),
                                 kTeal.rgb(),
                                 kAqua.rgb(),
                                 kWhite.rgb(),
                                 kSilver.rgb(),
                                 kGray.rgb(),
                                 kMaroon.rgb(),
                                 kOlive.rgb(),
                                 kYellow.rgb(),
                                 kBlack.rgb(),
                                 QColor(0, 128, 0).rgb(),
                                 QColor(0, 255, 0).rgb(),
                                 QColor(255, 0, 0).rgb(),
                                 QColor(128, 0, 128).rgb(),
                                 QColor(255, 0, 255).rgb()};
    bool ok = true;
    for (int size : {32, 16}) {
        QImage icon = DrawIcon(size);
        // Keep the transparent corners while reducing the colours.
        QImage reduced = ToPalette(icon, sixteen);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (qAlpha(icon.pixel(x, y)) < 128)
                    reduced.setPixel(x, y, qRgba(0, 0, 0, 0));
        ok &= reduced.save(out.filePath(QStringLiteral("skywren%1.png").arg(size)));
    }
    ok &= DrawBadge().convertToFormat(QImage::Format_Indexed8).save(out.filePath(QStringLiteral("badge.png")));
    return ok ? 0 : 1;
}
