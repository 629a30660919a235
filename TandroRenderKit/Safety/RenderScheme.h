#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include <optional>

namespace tandro {

// The scheme that serves the viewer page and directly shown documents. Each
// load gets a random host (a grant) that may read one folder tree and nothing
// else; the URL's path is the file's absolute path, so relative links keep
// their meaning and map back to files.
inline constexpr const char *renderSchemeName = "tandro";

// Registers the scheme with the web engine. Must run before the
// QApplication is made; idempotent. The library also calls it while it is
// loaded, so programs linking it rarely need to.
void registerRenderScheme();

class RenderSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit RenderSchemeHandler(QObject *parent = nullptr);

    // Allows reading below `folder` (symlinks resolved) under a new host.
    // `overridePath`, when given, is answered with `overrideData` instead of
    // the file's bytes (a document's decoded text).
    QString grant(const QString &folder, const QString &overridePath = {}, const QByteArray &overrideData = {},
                  const QByteArray &overrideMimeType = {});
    // One host for every load of `folder` that asks for it (the viewer page):
    // pages of one site share one renderer process. Counted; each revoke()
    // gives one back.
    QString sharedGrant(const QString &folder);
    void revoke(const QString &host);

    // The scheme URL of a file under a grant.
    static QUrl urlFor(const QString &host, const QString &filePath);
    // A scheme URL of a known grant as a file URL (fragment kept); other URLs
    // unchanged.
    QUrl fileURLFor(const QUrl &url) const;

    // The file a request may read, or none when it lies outside its grant,
    // names an unknown host or is not a regular file.
    std::optional<QString> resolve(const QUrl &url) const;

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    struct Grant {
        QString folder; // canonical, no trailing slash (except "/")
        QString overridePath;
        QByteArray overrideData;
        QByteArray overrideMimeType;
        int sharedCount = 0; // loads holding a shared grant; 0 for an own one
    };
    QHash<QString, Grant> m_grants;
    QHash<QString, QString> m_sharedHosts; // canonical folder -> host
};

} // namespace tandro
