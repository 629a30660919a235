#pragma once

#include <QScrollArea>

namespace tandro {

// What the application does, as eight cards of a title and a few lines,
// in a scrolling list. The texts can be selected and copied.
class FeatureOverviewView final : public QScrollArea {
    Q_OBJECT

public:
    explicit FeatureOverviewView(QWidget *parent = nullptr);

    // The cards' title and detail keys, in order.
    static const QList<std::pair<const char *, const char *>> &cards();
};

} // namespace tandro
