/*
 * Stands in for a real surface in tests: nothing is loaded or run, and the requests are kept in
 * public lists and fields that a test reads or presets. Scripts sent with evaluateScript are
 * answered at once, or later through completeDeferred when defersCompletions is set. Those sent
 * with callScript wait in pendingCalls until the test answers them itself.
 */
#pragma once

#include "TandroRenderKit/Renderer/RenderSurface.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <utility>

namespace tandro::test {

// A surface that records what the renderer asks of it, in order.
class FakeRenderSurface final : public RenderSurface {
public:
    struct Load {
        QString kind; // "file" or "html"
        QString path;
        // The read access folder for a "file" load; for an "html" load the MIME type and encoding
        // joined, as in "text/html;utf-8".
        QString folderOrEncoding;
        QByteArray data;
    };

    void evaluateScript(const QString &script, ScriptCompletion completion = {}) override
    {
        scripts << script;
        if (!completion)
            return;
        // Settled when the script is sent and captured by value, so a later change to failing or
        // failure does not alter a deferred answer.
        const std::optional<QString> outcome =
            failing.contains(script) ? std::optional<QString>(failure) : std::nullopt;
        if (defersCompletions)
            deferred << [completion, outcome] { completion(outcome); };
        else
            completion(outcome);
    }
    // Answers the scripts sent while completions were deferred, as the page
    // would later on.
    void completeDeferred()
    {
        // The list is emptied before any answer runs. A completion that sends another script then
        // appends to the fresh list, not to the one being walked, and that answer waits for the
        // next call.
        const QList<std::function<void()>> answers = std::exchange(deferred, {});
        for (const auto &answer : answers)
            answer();
    }
    void callScript(const QString &script, ScriptCallCompletion completion) override
    {
        calls << script;
        pendingCalls << completion;
    }
    void loadLocalFile(const QString &filePath, const QString &readAccessFolder) override
    {
        loads << Load{QStringLiteral("file"), filePath, readAccessFolder, {}};
    }
    void loadHTML(const QByteArray &data, const QString &mimeType, const QString &encoding,
                  const QString &baseFilePath) override
    {
        loads << Load{QStringLiteral("html"), baseFilePath, mimeType + QLatin1Char(';') + encoding, data};
    }
    double zoom() const override { return m_zoom; }
    void setZoom(double zoom) override { m_zoom = zoom; }
    std::optional<QUrl> currentURL() const override { return url; }
    bool isContentJavaScriptEnabled() const override { return javaScriptEnabled; }
    void setContentJavaScriptEnabled(bool enabled) override { javaScriptEnabled = enabled; }
    void applyRemoteLoadPolicy(std::function<void()> then) override
    {
        // The continuation runs before this method returns, so callers see no delay here.
        ++policyApplications;
        then();
    }
    void removeMessageHandlers(const QStringList &names) override { removedHandlers << names; }
    void setDocumentOwnsCanvas(bool owns) override { ownsCanvas = owns; }

    QStringList scripts;
    QStringList calls;
    QList<ScriptCallCompletion> pendingCalls;
    QList<Load> loads;
    QStringList failing;
    QString failure = QStringLiteral("page error"); // what a failing script reports
    bool defersCompletions = false;
    QList<std::function<void()>> deferred;
    QStringList removedHandlers;
    std::optional<QUrl> url;
    double m_zoom = 1.0;
    bool javaScriptEnabled = true;
    bool ownsCanvas = false;
    int policyApplications = 0;
};

} // namespace tandro::test
