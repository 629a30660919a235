#pragma once

#include <QString>
#include <QUrl>

namespace tandro {

// What a link in a document points at.
class ResolvedReference {
public:
    enum class Kind {
        external,  // a web or mail address for the desktop's handler
        localFile, // a file or folder on disk (its absolute path)
        notPlaced, // a local target that exists neither where it points nor among the tracked files
        none,      // nothing to do: empty, a fragment of the same page, or a scheme that is ignored
    };

    static ResolvedReference externalURL(const QUrl &url) { return ResolvedReference(Kind::external, url, {}); }
    static ResolvedReference localFile(const QString &path) { return ResolvedReference(Kind::localFile, {}, path); }
    static ResolvedReference notPlaced() { return ResolvedReference(Kind::notPlaced, {}, {}); }
    static ResolvedReference nothing() { return ResolvedReference(Kind::none, {}, {}); }

    Kind kind() const { return m_kind; }
    bool isExternal() const { return m_kind == Kind::external; }
    bool isLocalFile() const { return m_kind == Kind::localFile; }
    // Set for an external address only.
    const QUrl &url() const { return m_url; }
    // Set for a local file only.
    const QString &filePath() const { return m_filePath; }

    friend bool operator==(const ResolvedReference &, const ResolvedReference &) = default;

private:
    ResolvedReference(Kind kind, QUrl url, QString filePath)
        : m_kind(kind), m_url(std::move(url)), m_filePath(std::move(filePath))
    {}
    Kind m_kind;
    QUrl m_url;
    QString m_filePath;
};

} // namespace tandro
