#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace tandro {

class FileReading;

// What a window's document area presents: its document, or a listing of a
// folder.
class PreviewTarget {
public:
    static PreviewTarget file() { return PreviewTarget(); }
    static PreviewTarget folder(QString path) { return PreviewTarget(std::move(path)); }

    bool isFolder() const { return m_isFolder; }
    // The listed folder; empty for a file target.
    QString folderPath() const { return m_folder; }

    bool operator==(const PreviewTarget &) const = default;

private:
    PreviewTarget() = default;
    explicit PreviewTarget(QString folder) : m_isFolder(true), m_folder(std::move(folder)) {}

    bool m_isFolder = false;
    QString m_folder;
};

// The observable target of one window (document window or blank tab).
class PresentationIntent : public QObject {
    Q_OBJECT

public:
    // `folderReader` answers whether a folder still exists: the sidebar's
    // shared file reader.
    explicit PresentationIntent(std::shared_ptr<const FileReading> folderReader, QObject *parent = nullptr);

    PreviewTarget target() const { return m_target; }

    // Sets the target; `targetChanged` only on a real change.
    void present(const PreviewTarget &target);
    // As present(), but a folder that is no longer a directory (moved or
    // deleted meanwhile) becomes the file target.
    void presentExisting(const PreviewTarget &target);

signals:
    void targetChanged();

private:
    std::shared_ptr<const FileReading> m_folderReader;
    PreviewTarget m_target = PreviewTarget::file();
};

} // namespace tandro
