/*
 * Checks how typed text is sorted into empty, fuzzy and path queries, and which text each one
 * carries on.
 */
#include "TandroKit/QuickOpen/QuickOpenQuery.h"

#include <gtest/gtest.h>

using namespace tandro;
using Kind = QuickOpenQuery::Kind;

TEST(QuickOpenQuery, Classification)
{
    // A fuzzy query loses all its spaces, a path only the outer ones: " ./a b" carries "./a b". A
    // leading dot alone does not make a path, as .gitignore shows, nor does a slash further in.
    const struct {
        const char *text;
        Kind kind;
        const char *carried;
    } cases[] = {
        {"", Kind::empty, ""},
        {"   ", Kind::empty, ""},
        {"readme", Kind::fuzzy, "readme"},
        {" read me ", Kind::fuzzy, "readme"},
        {"src/main", Kind::fuzzy, "src/main"},
        {".gitignore", Kind::fuzzy, ".gitignore"},
        {"~", Kind::path, "~"},
        {"~/Do", Kind::path, "~/Do"},
        {"/usr/sh", Kind::path, "/usr/sh"},
        {"./al", Kind::path, "./al"},
        {"../x", Kind::path, "../x"},
        {"..", Kind::path, ".."},
        {" ./a b", Kind::path, "./a b"},
    };
    for (const auto &c : cases) {
        const QuickOpenQuery query = QuickOpenQuery::classify(QString::fromUtf8(c.text));
        EXPECT_EQ(query.kind, c.kind) << c.text;
        EXPECT_EQ(query.text, QString::fromUtf8(c.carried)) << c.text;
    }
}
