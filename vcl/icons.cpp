// SPDX-License-Identifier: GPL-3.0-or-later
#include "icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace vcl {
namespace {

// Draws a small picture as an icon at whatever size is asked for. Both pixmap and paint get their
// image from rendered, which chooses between whole-factor enlargement and smooth shrinking.
// pixelArtIcon hands the engine to a QIcon, and clone gives a copied icon an engine of its own
// with the same picture.
class PixelArtIconEngine : public QIconEngine
{
public:
    explicit PixelArtIconEngine(QImage picture)
        : m_picture(std::move(picture))
    {
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        return QPixmap::fromImage(rendered(size));
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        // The rect is in logical pixels: at a ratio of 2, a 32 x 32 rect is rendered at 64 x 64
        // for the device.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawImage(rect, rendered(rect.size() * ratio));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {m_picture.size(), m_picture.size() * 2};
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        return m_picture.size().scaled(size, Qt::KeepAspectRatio);
    }

    QIconEngine *clone() const override { return new PixelArtIconEngine(m_picture); }

    QString key() const override { return QStringLiteral("vcl-pixel-art"); }

private:
    QImage rendered(const QSize &size) const
    {
        if (m_picture.isNull() || size.isEmpty())
            return {};
        // Whole division, rounding down: a 32 x 32 picture asked for at 100 x 70 gives min(3, 2) =
        // 2, so 64 x 64.
        const int factor = std::min(size.width() / m_picture.width(), size.height() / m_picture.height());
        if (factor < 1) // smaller than the picture: only then smoothed
            return m_picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return m_picture.scaled(m_picture.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }

    QImage m_picture;
};

} // namespace

QIcon pixelArtIcon(const QImage &picture)
{
    // QIcon takes the engine over.
    return QIcon(new PixelArtIconEngine(picture));
}

} // namespace vcl
