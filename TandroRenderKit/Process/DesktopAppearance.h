#pragma once

#include "TandroKit/Foundation/DesktopColorScheme.h"

#include <QObject>
#include <QPalette>

class QStyle;

#include <memory>

namespace tandro {

// Keeps the application's palette on the side the desktop prefers. Every
// window, page, PDF canvas and preview takes its colours from that palette
// and follows its changes, so this is the one place that listens to the
// desktop: the portal's preference when a portal answers, else the palette's
// own lightness. When the desktop prefers dark and the style's palette is
// light, the style keeps its look with a dark palette; when it prefers light
// again, the style's own palette comes back. Main thread only.
class DesktopAppearance final : public QObject {
    Q_OBJECT
public:
    explicit DesktopAppearance(std::unique_ptr<DesktopColorScheme> scheme, QObject *parent = nullptr);

    // Whether the desktop prefers dark: the portal's answer when it gave a
    // light or dark one, else whether the style's palette is dark.
    bool prefersDark() const;
    // Whether the application's palette is one this made.
    bool switchedToDark() const { return m_switched; }
    const DesktopColorScheme &scheme() const { return *m_scheme; }

    // A dark palette for a style whose own palette is `light`: its accent kept.
    static QPalette darkPalette(const QPalette &light);
    // `base` (taken) with check boxes and radio buttons framed where a dark
    // palette would hide them: the Fusion style frames them in a shade of the
    // window colour, all but invisible on a dark one.
    static QStyle *withVisibleIndicators(QStyle *base);

    // The process's one instance, made by followDesktopAppearance.
    static DesktopAppearance *shared();

private:
    void apply();

    std::unique_ptr<DesktopColorScheme> m_scheme;
    bool m_switched = false;
};

} // namespace tandro
