#pragma once

#include <QImage>

namespace tandro {

// Whether a preview's picture shows only the empty page: one colour
// throughout, but for the corner where the version badge sits (the last
// third of each side). The view shows its background until the page's frame
// reaches it, which on a loaded machine comes many turns after the page says
// it is drawn; such a picture must never be kept as a thumbnail. A null
// picture shows nothing either.
bool showsOnlyBackground(const QImage &picture);

} // namespace tandro
