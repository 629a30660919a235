#pragma once

#include "tandro/Sidebar/FileListModel.h"
#include "tandro/Sidebar/SidebarGitStatus.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace tandro {

// The facts an empty list's placard is chosen from.
struct SidebarEmptyContext {
    std::optional<SidebarGitStatus> activeGitChangeFilter;
    QString filterText;
    QString directoryName;
    bool didFailEnumeration = false;
    bool hasLoadedEntries = false;

    static SidebarEmptyContext of(const FileListModel &model);
    friend bool operator==(const SidebarEmptyContext &, const SidebarEmptyContext &) = default;
};

// The reason a list has no rows, shown in its place. Mouse events pass
// through to the list behind it.
class SidebarEmptyState final : public QWidget {
    Q_OBJECT
public:
    enum class Reason { enumerationFailed, empty, changedFilesOnly, nameFilter, bothFilters };

    explicit SidebarEmptyState(QWidget *parent = nullptr);

    static std::optional<Reason> reason(const SidebarEmptyContext &context);
    static QString titleKey(Reason reason);
    static QString symbolName(Reason reason);
    static QString description(Reason reason, const SidebarEmptyContext &context);

    // Shows the placard of the context's reason, or nothing.
    void setContext(const SidebarEmptyContext &context);
    std::optional<Reason> shownReason() const { return m_reason; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // The symbol in the placeholder colour of the palette in force.
    void drawImage();

    QLabel *m_image;
    QLabel *m_title;
    QLabel *m_description;
    std::optional<Reason> m_reason;
};

} // namespace tandro
