// SPDX-License-Identifier: GPL-3.0-or-later
// pixel-icon INPUT OUTPUT.png SIZE
//
// Renders a small pixel icon (an XPM drawn for its own size, such as 16, 24,
// 32 or 48) at SIZE x SIZE, a whole multiple of it, by repeating every pixel,
// so the larger icons in the theme are the same picture with the same hard
// edges, only sharper on dense screens.
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: pixel-icon INPUT OUTPUT.png SIZE\n");
        return 2;
    }
    const QString input = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    bool ok = false;
    const int size = QString::fromLocal8Bit(argv[3]).toInt(&ok);
    QImage image(input);
    if (image.isNull()) {
        std::fprintf(stderr, "pixel-icon: cannot read %s\n", argv[1]);
        return 1;
    }
    if (!ok || size <= 0 || size % image.width() != 0 || size % image.height() != 0) {
        std::fprintf(stderr, "pixel-icon: %s is not a whole multiple of the %dx%d picture\n", argv[3],
                     image.width(), image.height());
        return 1;
    }
    image = image.convertToFormat(QImage::Format_ARGB32)
                .scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!image.save(output, "PNG")) {
        std::fprintf(stderr, "pixel-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
