/*
 * Checks a gate that holds work until it is marked ready, and the rule for which links may be
 * opened outside. Work handed to a closed gate is queued and runs in order when the gate opens; on
 * an open gate it runs within the call.
 */
#include "TandroRenderKit/Planning/ViewerReadinessGate.h"
#include "TandroRenderKit/Safety/ExternalLinks.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace tandro;

TEST(ViewerReadinessGate, QueuedWorkRunsInOrderOnceAndLaterWorkRunsAtOnce)
{
    ViewerReadinessGate gate;
    QStringList log;
    gate.run([&] { log << "a"; });
    gate.run([&] {
        log << "b";
        // Queued while draining: the gate is already open, so it runs now.
        gate.run([&] { log << "b2"; });
    });
    gate.run([&] { log << "c"; });
    EXPECT_TRUE(log.isEmpty());
    gate.markReady();
    EXPECT_EQ(log, (QStringList{"a", "b", "b2", "c"}));
    // The queue was emptied by the first call, so the log stays at four entries.
    gate.markReady();
    EXPECT_EQ(log.size(), 4);
    gate.run([&] { log << "d"; });
    EXPECT_EQ(log.last(), "d");

    // Closing the gate again makes it queue as before: "e" waits for the next markReady().
    gate.setReady(false);
    gate.run([&] { log << "e"; });
    EXPECT_EQ(log.last(), "d");
    gate.markReady();
    EXPECT_EQ(log.last(), "e");
}

TEST(ExternalLinks, OnlyWebAndMailAddressesGoToTheDesktop)
{
    const struct {
        const char *url;
        bool openable;
    } cases[] = {
        {"https://example.com/a", true},
        {"http://example.com", true},
        {"HTTPS://example.com", true},
        {"mailto:someone@example.com", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/x", false},
        {"vscode://file/x", false},
        {"smb://host/share", false},
        {"data:text/html,hi", false},
        {"https://", false},
        {"mailto:", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExternalLinks::isOpenable(QUrl(QString::fromLatin1(c.url))), c.openable) << c.url;
}
