/*
 * Pins how a file name alone decides the way a file is treated. A table runs through the
 * constructor, renderLangArgument() and isSupported(), with valueOf() reducing the kind-specific
 * getters to one comparable string. The remaining tests check that classified types equal ones
 * made by the factory functions, which types offer heading and function jumps, and what the set of
 * Quick Look extensions may contain.
 */
#include "TandroKit/Loading/FileType.h"

#include <gtest/gtest.h>

using namespace tandro;
using Kind = FileType::Kind;

namespace {

// One row of expectations. Value and page language are kept apart because they can differ: an
// unknown name has an empty language but is rendered as "plaintext", and .csv renders as
// "plaintext" while .tsv renders as "tsv".
struct Case {
    const char *path;
    Kind kind;
    const char *value;      // delimiter, image format or language
    const char *renderLang; // nullptr: none
    // Does not follow from the kind. archive.zip and noextension are both source code without a
    // language, yet only the second is supported: an unknown extension counts against a file, a
    // missing one does not. A leading dot, as in .hiddenfile, or a trailing one does not make an
    // unknown extension.
    bool supported;
};

// The whole classification table as the rest of the system sees it: kinds,
// values, the page language and support, by extension and well-known name.
const Case kCases[] = {
    {"/r/README.md", Kind::markdown, "", "markdown", true},
    {"/r/notes.MARKDOWN", Kind::markdown, "", "markdown", true},
    {"/r/flow.mmd", Kind::mermaid, "", "plaintext", true},
    {"/r/flow.mermaid", Kind::mermaid, "", "plaintext", true},
    {"/r/data.csv", Kind::csv, ",", "plaintext", true},
    {"/r/data.TSV", Kind::csv, "\t", "tsv", true},
    {"/r/data.tab", Kind::csv, "\t", "tsv", true},
    {"/r/logo.svg", Kind::svg, "", "xml", true},
    {"/r/index.html", Kind::html, "", "xml", true},
    {"/r/page.htm", Kind::html, "", "xml", true},
    {"/r/feed.xml", Kind::xml, "", "xml", true},
    {"/r/style.xslt", Kind::xml, "", "xml", true},
    {"/r/paper.pdf", Kind::pdf, "", nullptr, true},
    {"/r/shot.PNG", Kind::image, "png", nullptr, true},
    {"/r/photo.jpg", Kind::image, "jpeg", nullptr, true},
    {"/r/anim.gif", Kind::image, "gif", nullptr, true},
    {"/r/pic.webp", Kind::image, "webp", nullptr, true},
    {"/r/favicon.ico", Kind::image, "ico", nullptr, true},
    {"/r/pic.avif", Kind::image, "avif", nullptr, true},
    {"/r/notes.txt", Kind::sourceCode, "plaintext", "plaintext", true},
    {"/r/server.log", Kind::sourceCode, "plaintext", "plaintext", true},
    {"/r/main.cpp", Kind::sourceCode, "cpp", "cpp", true},
    {"/r/main.c", Kind::sourceCode, "c", "c", true},
    {"/r/view.h", Kind::sourceCode, "c", "c", true},
    {"/r/app.py", Kind::sourceCode, "python", "python", true},
    {"/r/app.js", Kind::sourceCode, "javascript", "javascript", true},
    {"/r/app.tsx", Kind::sourceCode, "typescript", "typescript", true},
    {"/r/lib.rs", Kind::sourceCode, "rust", "rust", true},
    {"/r/main.go", Kind::sourceCode, "go", "go", true},
    {"/r/App.swift", Kind::sourceCode, "swift", "swift", true},
    {"/r/run.sh", Kind::sourceCode, "bash", "bash", true},
    {"/r/conf.yml", Kind::sourceCode, "yaml", "yaml", true},
    {"/r/Cargo.toml", Kind::sourceCode, "ini", "ini", true},
    {"/r/package.json", Kind::sourceCode, "json", "json", true},
    {"/r/query.sql", Kind::sourceCode, "sql", "sql", true},
    {"/r/Makefile", Kind::sourceCode, "makefile", "makefile", true},
    {"/r/GNUmakefile", Kind::sourceCode, "makefile", "makefile", true},
    {"/r/Makefile.am", Kind::sourceCode, "makefile", "makefile", true},
    {"/r/Dockerfile", Kind::sourceCode, "dockerfile", "dockerfile", true},
    {"/r/Dockerfile.dev", Kind::sourceCode, "dockerfile", "dockerfile", true},
    {"/r/CMakeLists.txt", Kind::sourceCode, "cmake", "cmake", true},
    {"/r/cmake/deps.cmake", Kind::sourceCode, "cmake", "cmake", true},
    {"/r/.gitignore", Kind::sourceCode, "plaintext", "plaintext", true},
    {"/r/LICENSE", Kind::sourceCode, "plaintext", "plaintext", true},
    {"/r/site.pp", Kind::sourceCode, "puppet", "puppet", true},
    // Names the table does not know: source code without a language.
    {"/r/archive.zip", Kind::sourceCode, "", "plaintext", false},
    {"/r/a.out.bin", Kind::sourceCode, "", "plaintext", false},
    {"/r/noextension", Kind::sourceCode, "", "plaintext", true},
    {"/r/scripts/setup", Kind::sourceCode, "", "plaintext", true},
    {"/r/.clang-format", Kind::sourceCode, "", "plaintext", true},
    {"/r/.hiddenfile", Kind::sourceCode, "", "plaintext", true},
    {"/r/trailingdot.", Kind::sourceCode, "", "plaintext", true},
    {"/r/font.WOFF2", Kind::sourceCode, "", "plaintext", false},
    // The folder's name does not count, only the file's.
    {"/r/docs.md/notes", Kind::sourceCode, "", "plaintext", true},
};

// Asks only the getter that belongs to the kind. Kinds that carry no value give a null string,
// which QString treats as equal to the empty one in the table.
QString valueOf(const FileType &type)
{
    switch (type.kind()) {
    case Kind::csv:
        // Turns the single delimiter character into a string, so that a tab can be compared with
        // the table's "\t".
        return QString(type.csvDelimiter());
    case Kind::image:
        return type.imageFormat();
    case Kind::sourceCode:
        return type.language();
    default:
        return QString();
    }
}

} // namespace

TEST(FileType, ClassificationTable)
{
    for (const Case &c : kCases) {
        // Adds the path to any failure message in this round, since the checks below do not print
        // it themselves.
        SCOPED_TRACE(c.path);
        const FileType type(QString::fromUtf8(c.path));
        EXPECT_EQ(type.kind(), c.kind);
        EXPECT_EQ(valueOf(type), QString::fromUtf8(c.value));
        const auto lang = type.renderLangArgument();
        if (c.renderLang)
            EXPECT_EQ(lang.value_or(QStringLiteral("<none>")), QString::fromUtf8(c.renderLang));
        else
            EXPECT_FALSE(lang.has_value());
        // Support is asked of the path, not of the type built above, because the type does not
        // tell a .zip from a name without an extension: both are source code with an empty
        // language.
        EXPECT_EQ(FileType::isSupported(QString::fromUtf8(c.path)), c.supported);
        // Classification is by name only: nothing here exists on disk.
    }
}

TEST(FileType, ConstructedValuesEqualClassifiedOnes)
{
    // The factory functions must produce the same kind and value as classification, so code can
    // compare a file's type with a constructed one.
    EXPECT_EQ(FileType(QStringLiteral("/x/a.csv")), FileType::csv(QLatin1Char(',')));
    EXPECT_EQ(FileType(QStringLiteral("/x/a.png")), FileType::image(QStringLiteral("png")));
    EXPECT_EQ(FileType(QStringLiteral("/x/a.py")), FileType::sourceCode(QStringLiteral("python")));
    EXPECT_EQ(FileType(QStringLiteral("/x/a.md")), FileType::plain(Kind::markdown));
    // Equality covers the language as well as the kind; otherwise files in two languages would
    // count as the same type.
    EXPECT_NE(FileType(QStringLiteral("/x/a.py")), FileType(QStringLiteral("/x/a.rb")));
    // A store starts with the Mermaid type.
    EXPECT_EQ(FileType(), FileType::plain(Kind::mermaid));
}

TEST(FileType, JumpSupport)
{
    // Among these three only Markdown offers the heading jump; HTML does not, although it has
    // headings too.
    EXPECT_TRUE(FileType(QStringLiteral("/x/a.md")).supportsHeadingJump());
    EXPECT_FALSE(FileType(QStringLiteral("/x/a.cpp")).supportsHeadingJump());
    EXPECT_FALSE(FileType(QStringLiteral("/x/a.html")).supportsHeadingJump());

    // functionJumpLanguage() only names a language, and supports() decides whether jumping works
    // for it, so the two are used together.
    EXPECT_TRUE(FunctionJumpLanguages::supports(FileType(QStringLiteral("/x/a.cpp")).functionJumpLanguage()));
    EXPECT_TRUE(FunctionJumpLanguages::supports(FileType(QStringLiteral("/x/a.py")).functionJumpLanguage()));
    EXPECT_FALSE(FunctionJumpLanguages::supports(FileType(QStringLiteral("/x/a.txt")).functionJumpLanguage()));
    EXPECT_FALSE(FunctionJumpLanguages::supports(FileType(QStringLiteral("/x/a.md")).functionJumpLanguage()));
    // A language is named here although the kind is xml and not source code.
    EXPECT_EQ(FileType(QStringLiteral("/x/a.xml")).functionJumpLanguage(), QStringLiteral("xml"));
    // An absent language is a valid argument and means no support, so callers need not test for it
    // first.
    EXPECT_FALSE(FunctionJumpLanguages::supports(std::nullopt));
}

TEST(FileType, QuickLookExtensionsAreLowerCaseShownKinds)
{
    // Bound by reference, so the set is not copied.
    const QSet<QString> &extensions = FileType::quickLookSupportedExtensions();
    for (const char *ext :
         {"md", "mmd", "csv", "tsv", "html", "svg", "xml", "cpp", "py", "txt", "log", "json", "png", "jpg", "pdf"})
        EXPECT_TRUE(extensions.contains(QString::fromLatin1(ext))) << ext;
    // Entries have no dot and are in lower case. A caller must strip the dot and lower the case
    // before looking up, or "MD" is not found.
    for (const char *ext : {"zip", ".md", "MD"})
        EXPECT_FALSE(extensions.contains(QString::fromLatin1(ext))) << ext;
    // Goes through the whole set, so an entry added later in upper case fails here even if it is
    // not in the samples above.
    for (const QString &ext : extensions)
        EXPECT_EQ(ext, ext.toLower());
}
