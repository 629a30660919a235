/*
 * Checks the ignore matching at two levels. A table of pattern, text and flags fixes the answers
 * of the wildcard matcher by itself. The rule reader is then run over a scratch repository with
 * nested ignore files, and its verdict on each path is compared with that of git check-ignore, so
 * no expected results are written down there.
 */
#include "tests/tandro/Git/GitTestRepository.h"

#include "tandro/Git/GitIgnoreRules.h"
#include "tandro/Git/GitWildmatch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace tandro;
using tandro::test::GitScratch;

// Cases from git's own matcher tests where a simpler glob would differ.
TEST(GitWildmatch, MatchesAsGitDoes)
{
    struct Case {
        const char *pattern;
        const char *text;
        unsigned flags;
        bool matches;
    };
    const unsigned path = gitWildmatchPathname;
    const Case cases[] = {
        {"foo/**/bar", "foo/bar", path, true},
        {"foo/**/bar", "foo/a/b/bar", path, true},
        {"foo/*/bar", "foo/a/b/bar", path, false},
        {"**/foo", "foo", path, true},
        {"**/foo", "a/b/foo", path, true},
        {"foo/**", "foo/a/b", path, true},
        {"foo/**", "foo", path, false},
        {"a*b", "a/b", path, false},
        {"a*b", "a/b", 0, true},
        {"a?b", "a/b", path, false},
        {"[a-c]x", "bx", 0, true},
        {"[!a-c]x", "bx", 0, false},
        {"[^a-c]x", "dx", 0, true},
        {"[[:digit:]]*", "7up", 0, true},
        {"[[:digit:]]*", "up", 0, false},
        {"[[:nope:]]", "n", 0, false},
        {"\\*", "*", 0, true},
        {"\\*", "x", 0, false},
        {"*.TXT", "a.txt", gitWildmatchCaseFold, true},
        {"*.TXT", "a.txt", 0, false},
        {"a[/]b", "a/b", path, false},
        {"***/x", "a/x", path, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gitWildmatch(c.pattern, c.text, c.flags), c.matches) << c.pattern << " ~ " << c.text;
}

// Rules read as git reads them, checked against git's own answer.
TEST(GitIgnoreRules, AgreesWithCheckIgnore)
{
    GitScratch scratch;
    scratch.makeRepository("app");
    scratch.write("app/.gitignore", "# comment\n*.log\n!keep.log\n/rooted\ndoc/*.txt\nfolder/\n\\!bang\nspace\\ \n"
                                    "sub/**/deep\n*.[oa]\n!lib.a\n");
    // A deeper file overrides the root's rules: sub/a.log matches "*.log" above but is taken back
    // here.
    scratch.write("app/sub/.gitignore", "local\n!*.log\n/anchored\n");
    // The same text is handed to the rules as infoExclude below; the two must stay equal for the
    // comparison to hold.
    scratch.write("app/.git/info/exclude", "excluded\n");
    const QStringList paths{"a.log",        "keep.log",       "sub/a.log", "rooted",      "sub/rooted", "doc/a.txt",
                            "doc/x/a.txt",  "folder",         "!bang",     "space ",      "space",      "sub/x/deep",
                            "sub/deep",     "x/sub/deep",     "m.o",       "lib.a",       "sub/local",  "local",
                            "sub/anchored", "sub/x/anchored", "excluded",  "sub/excluded"};
    for (const QString &path : paths) {
        // Has to be a real directory, as the pattern "folder/" matches nothing else.
        if (path == "folder")
            QDir().mkpath(scratch.path("app/" + path));
        else
            scratch.write("app/" + path, "x");
    }
    // Stays open until the last path is checked, and the test closes it itself.
    const int rootFd = ::open(QFile::encodeName(scratch.path("app")).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(rootFd, 0);
    GitIgnoreRules::Sources sources;
    sources.rootFd = rootFd;
    sources.infoExclude = "excluded\n";
    GitIgnoreRules rules(std::move(sources));
    for (const QString &path : paths) {
        // The command exits with 0 for an ignored path, so success is git's verdict. Nothing here
        // is added to the index, which matters because check-ignore does not report tracked files.
        const bool ignoredByGit = scratch.gitSucceeds("app", {"check-ignore", "-q", "--", path});
        EXPECT_EQ(rules.isIgnored(path.toStdString(), path == "folder"), ignoredByGit) << path.toStdString();
    }
    ::close(rootFd);
}
