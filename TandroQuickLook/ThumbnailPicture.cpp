/*
 * Compares the pixels outside the badge corner with the top-left one and stops at the first
 * difference.
 */
#include "TandroQuickLook/ThumbnailPicture.h"

namespace tandro {

bool showsOnlyBackground(const QImage &picture)
{
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    if (pixels.isNull())
        return true;
    // At 800 by 600 this gives 533 and 400: rows from 400 down are compared only for x below 533.
    const int badgeLeft = pixels.width() * 2 / 3;
    const int badgeTop = pixels.height() * 2 / 3;
    const QRgb background = pixels.pixel(0, 0);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        const int width = y >= badgeTop ? badgeLeft : pixels.width();
        for (int x = 0; x < width; ++x) {
            if (line[x] != background)
                return false;
        }
    }
    return true;
}

} // namespace tandro
