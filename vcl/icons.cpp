#include "icons.h"

#include <QPixmap>

namespace vcl {

QIcon pixelArtIcon(const QString &fileName)
{
    QIcon icon;
    const QPixmap picture(fileName);
    if (picture.isNull())
        return icon;
    icon.addPixmap(picture);
    for (int factor : {2, 3, 4, 8})
        icon.addPixmap(picture.scaled(picture.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    return icon;
}

} // namespace vcl
