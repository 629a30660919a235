/*
 * Fills a scrolling column with one card per entry of a fixed list of string keys, a bold title
 * over a dimmed detail text. The list holds keys, not texts: they are looked up when a panel is
 * built, so a new card needs an entry here and both of its strings.
 */
#include "tandro/Panels/FeatureOverviewView.h"

#include "TandroKit/Foundation/Strings.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tandro {

const QList<std::pair<const char *, const char *>> &FeatureOverviewView::cards()
{
    // Built on the first call and kept for the process, which makes the returned reference valid
    // for callers to hold. The order here is the order on screen.
    static const QList<std::pair<const char *, const char *>> list{
        {"featureOverview.formats.title", "featureOverview.formats.detail"},
        {"featureOverview.livePreview.title", "featureOverview.livePreview.detail"},
        {"featureOverview.displayModes.title", "featureOverview.displayModes.detail"},
        {"featureOverview.git.title", "featureOverview.git.detail"},
        {"featureOverview.sidebar.title", "featureOverview.sidebar.detail"},
        {"featureOverview.search.title", "featureOverview.search.detail"},
        {"featureOverview.tabs.title", "featureOverview.tabs.detail"},
        {"featureOverview.integrations.title", "featureOverview.integrations.detail"},
    };
    return list;
}

FeatureOverviewView::FeatureOverviewView(QWidget *parent) : QScrollArea(parent)
{
    setMinimumSize(400, 320);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Cards wrap to the viewport's width, so only vertical scrolling is needed.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    QFont headline = font();
    headline.setBold(true);
    for (const auto &[titleKey, detailKey] : cards()) {
        auto *card = new QVBoxLayout;
        card->setSpacing(4);
        auto *title = new QLabel(localized(titleKey));
        title->setFont(headline);
        title->setTextInteractionFlags(Qt::TextSelectableByMouse);
        title->setWordWrap(true);
        auto *detail = new QLabel(localized(detailKey));
        detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
        detail->setWordWrap(true);
        // Changes a copy of the palette and sets it on this label alone, so the title keeps its
        // full colour.
        QPalette secondary = detail->palette();
        QColor dim = secondary.color(QPalette::WindowText);
        dim.setAlphaF(0.7);
        secondary.setColor(QPalette::WindowText, dim);
        detail->setPalette(secondary);
        card->addWidget(title);
        card->addWidget(detail);
        // The labels were made without a parent; adding the card to the content's layout makes
        // them children of the content widget, which then owns them.
        layout->addLayout(card);
    }
    // Takes up spare height, so the cards stay together at the top of a tall window.
    layout->addStretch();
    setWidget(content);
}

} // namespace tandro
