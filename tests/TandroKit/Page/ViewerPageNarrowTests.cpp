// The page in a narrow view (a small window beside the sidebar at its
// narrowest): words wrap whole where they fit; only a word longer than the
// line is broken.
#include "tests/TandroKit/Page/ViewerPageFixture.h"

#include <gtest/gtest.h>

using namespace tandro;
using namespace tandro::test;

TEST(ViewerPageNarrow, HeadingWordsFitTheirLineAndOnlyALongerWordBreaks)
{
    ViewerPageFixture page({}, QSize(240, 300));
    ASSERT_TRUE(page.load());
    PageDocument document;
    document.type = QStringLiteral("md");
    document.content = QStringLiteral("# Welcome\n\n## Overview\n\nA paragraph with "
                                      "averyveryveryveryveryveryverylongwordthatfitsnowhere in it.\n");
    ASSERT_TRUE(page.show(document));
    // A heading of one word takes one line.
    for (const char *heading : {"h1", "h2"}) {
        EXPECT_TRUE(page.read(QStringLiteral("(() => { const h = document.querySelector('.markdown-body %1');"
                                             " return h.getBoundingClientRect().height"
                                             " < 1.5 * parseFloat(getComputedStyle(h).lineHeight); })()")
                                  .arg(QLatin1String(heading)))
                        .toBool())
            << heading;
    }
    // The word longer than the line breaks; nothing reaches past the view.
    EXPECT_LE(page.read("document.scrollingElement.scrollWidth").toInt(), 240);
}
