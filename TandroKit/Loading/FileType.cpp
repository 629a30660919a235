/*
 * Turns a file name into a kind plus one text value, without opening the file. A static table of
 * extensions and whole names is indexed once, on first use, into hashes that the lookups share.
 * rowFor() does the matching: the path constructor copies the row it finds into the object, while
 * isSupported() asks it first and turns to the list of binary extensions only when no row fits.
 * The member accessors then answer from the stored kind and value, so later questions about
 * language or delimiter need no further lookup. Nothing changes the indexes after they are built.
 */
#include "TandroKit/Loading/FileType.h"

#include <QHash>

namespace tandro {

namespace {

using Kind = FileType::Kind;

// One row of the classification table: a file-name extension (".md") or a
// whole file name ("Makefile"), matched case-insensitively.
struct Row {
    // The first character decides which index the row joins: a leading dot makes it an extension,
    // anything else a whole file name. Capitals are fine, as in "CMakeLists.txt", because the keys
    // are lower-cased when the index is built. The text is read as Latin-1.
    const char *name;
    Kind kind;
    // Empty for the kinds that carry no value. A source-code row must not leave it empty: an empty
    // language is how isKnown() recognises a name without a row, so such a row would be reported
    // as unknown.
    const char *value; // CSV delimiter, image format, or highlight.js language
};

// The one table every classification comes from. Languages are highlight.js
// names, because the page highlights with it.
constexpr Row kTable[] = {
    // Markdown and Mermaid
    {".md", Kind::markdown, ""},
    {".markdown", Kind::markdown, ""},
    {".mdown", Kind::markdown, ""},
    {".mkd", Kind::markdown, ""},
    {".mkdn", Kind::markdown, ""},
    {".mdwn", Kind::markdown, ""},
    {".mdx", Kind::markdown, ""},
    {".mmd", Kind::mermaid, ""},
    {".mermaid", Kind::mermaid, ""},
    // Tables
    {".csv", Kind::csv, ","},
    {".tsv", Kind::csv, "\t"},
    {".tab", Kind::csv, "\t"},
    // Documents
    {".svg", Kind::svg, ""},
    {".html", Kind::html, ""},
    {".htm", Kind::html, ""},
    {".xhtml", Kind::html, ""},
    {".pdf", Kind::pdf, ""},
    {".xml", Kind::xml, ""},
    {".xsl", Kind::xml, ""},
    {".xslt", Kind::xml, ""},
    {".xsd", Kind::xml, ""},
    {".rss", Kind::xml, ""},
    {".atom", Kind::xml, ""},
    {".plist", Kind::xml, ""},
    {".xaml", Kind::xml, ""},
    {".xliff", Kind::xml, ""},
    {".xlf", Kind::xml, ""},
    {".wsdl", Kind::xml, ""},
    {".csproj", Kind::xml, ""},
    {".vcxproj", Kind::xml, ""},
    {".props", Kind::xml, ""},
    {".targets", Kind::xml, ""},
    {".resx", Kind::xml, ""},
    {".storyboard", Kind::xml, ""},
    {".xib", Kind::xml, ""},
    {".kml", Kind::xml, ""},
    {".gpx", Kind::xml, ""},
    {".ui", Kind::xml, ""},
    {".qrc", Kind::xml, ""},
    // Images the web engine shows
    {".png", Kind::image, "png"},
    {".apng", Kind::image, "png"},
    {".jpg", Kind::image, "jpeg"},
    {".jpeg", Kind::image, "jpeg"},
    {".jpe", Kind::image, "jpeg"},
    {".jfif", Kind::image, "jpeg"},
    {".gif", Kind::image, "gif"},
    {".webp", Kind::image, "webp"},
    {".bmp", Kind::image, "bmp"},
    {".ico", Kind::image, "ico"},
    {".cur", Kind::image, "ico"},
    {".avif", Kind::image, "avif"},
    // Plain text and logs
    {".txt", Kind::sourceCode, "plaintext"},
    {".text", Kind::sourceCode, "plaintext"},
    {".log", Kind::sourceCode, "plaintext"},
    {".out", Kind::sourceCode, "plaintext"},
    {".rst", Kind::sourceCode, "plaintext"},
    {".adoc", Kind::sourceCode, "asciidoc"},
    {".asciidoc", Kind::sourceCode, "asciidoc"},
    {".tex", Kind::sourceCode, "latex"},
    {".sty", Kind::sourceCode, "latex"},
    {".bib", Kind::sourceCode, "latex"},
    {".diff", Kind::sourceCode, "diff"},
    {".patch", Kind::sourceCode, "diff"},
    {"LICENSE", Kind::sourceCode, "plaintext"},
    {"LICENCE", Kind::sourceCode, "plaintext"},
    {"COPYING", Kind::sourceCode, "plaintext"},
    {"AUTHORS", Kind::sourceCode, "plaintext"},
    {"CONTRIBUTORS", Kind::sourceCode, "plaintext"},
    {"NOTICE", Kind::sourceCode, "plaintext"},
    {"CHANGELOG", Kind::sourceCode, "plaintext"},
    {"CHANGES", Kind::sourceCode, "plaintext"},
    {"README", Kind::sourceCode, "plaintext"},
    {"TODO", Kind::sourceCode, "plaintext"},
    {"VERSION", Kind::sourceCode, "plaintext"},
    {"CODEOWNERS", Kind::sourceCode, "plaintext"},
    {"OWNERS", Kind::sourceCode, "plaintext"},
    // C family
    {".c", Kind::sourceCode, "c"},
    {".h", Kind::sourceCode, "c"},
    {".cpp", Kind::sourceCode, "cpp"},
    {".cc", Kind::sourceCode, "cpp"},
    {".cxx", Kind::sourceCode, "cpp"},
    {".c++", Kind::sourceCode, "cpp"},
    {".hpp", Kind::sourceCode, "cpp"},
    {".hh", Kind::sourceCode, "cpp"},
    {".hxx", Kind::sourceCode, "cpp"},
    {".h++", Kind::sourceCode, "cpp"},
    {".ipp", Kind::sourceCode, "cpp"},
    {".inl", Kind::sourceCode, "cpp"},
    {".tpp", Kind::sourceCode, "cpp"},
    {".ino", Kind::sourceCode, "arduino"},
    {".m", Kind::sourceCode, "objectivec"},
    {".mm", Kind::sourceCode, "objectivec"},
    {".cs", Kind::sourceCode, "csharp"},
    {".csx", Kind::sourceCode, "csharp"},
    {".d", Kind::sourceCode, "d"},
    {".cu", Kind::sourceCode, "cpp"},
    {".cuh", Kind::sourceCode, "cpp"},
    {".glsl", Kind::sourceCode, "glsl"},
    {".vert", Kind::sourceCode, "glsl"},
    {".frag", Kind::sourceCode, "glsl"},
    {".comp", Kind::sourceCode, "glsl"},
    {".hlsl", Kind::sourceCode, "cpp"},
    {".metal", Kind::sourceCode, "cpp"},
    // JVM and .NET
    {".java", Kind::sourceCode, "java"},
    {".kt", Kind::sourceCode, "kotlin"},
    {".kts", Kind::sourceCode, "kotlin"},
    {".scala", Kind::sourceCode, "scala"},
    {".sc", Kind::sourceCode, "scala"},
    {".sbt", Kind::sourceCode, "scala"},
    {".groovy", Kind::sourceCode, "groovy"},
    {".gvy", Kind::sourceCode, "groovy"},
    {".gradle", Kind::sourceCode, "gradle"},
    {".clj", Kind::sourceCode, "clojure"},
    {".cljs", Kind::sourceCode, "clojure"},
    {".cljc", Kind::sourceCode, "clojure"},
    {".edn", Kind::sourceCode, "clojure"},
    {".fs", Kind::sourceCode, "fsharp"},
    {".fsi", Kind::sourceCode, "fsharp"},
    {".fsx", Kind::sourceCode, "fsharp"},
    {".vb", Kind::sourceCode, "vbnet"},
    // Web
    {".js", Kind::sourceCode, "javascript"},
    {".mjs", Kind::sourceCode, "javascript"},
    {".cjs", Kind::sourceCode, "javascript"},
    {".jsx", Kind::sourceCode, "javascript"},
    {".ts", Kind::sourceCode, "typescript"},
    {".mts", Kind::sourceCode, "typescript"},
    {".cts", Kind::sourceCode, "typescript"},
    {".tsx", Kind::sourceCode, "typescript"},
    {".json", Kind::sourceCode, "json"},
    {".jsonc", Kind::sourceCode, "json"},
    {".json5", Kind::sourceCode, "json"},
    {".jsonl", Kind::sourceCode, "json"},
    {".ndjson", Kind::sourceCode, "json"},
    {".geojson", Kind::sourceCode, "json"},
    {".webmanifest", Kind::sourceCode, "json"},
    {".css", Kind::sourceCode, "css"},
    {".scss", Kind::sourceCode, "scss"},
    {".sass", Kind::sourceCode, "scss"},
    {".less", Kind::sourceCode, "less"},
    {".styl", Kind::sourceCode, "stylus"},
    {".vue", Kind::sourceCode, "xml"},
    {".svelte", Kind::sourceCode, "xml"},
    {".astro", Kind::sourceCode, "xml"},
    {".hbs", Kind::sourceCode, "handlebars"},
    {".handlebars", Kind::sourceCode, "handlebars"},
    {".mustache", Kind::sourceCode, "handlebars"},
    {".twig", Kind::sourceCode, "twig"},
    {".erb", Kind::sourceCode, "erb"},
    {".haml", Kind::sourceCode, "haml"},
    {".coffee", Kind::sourceCode, "coffeescript"},
    {".php", Kind::sourceCode, "php"},
    {".phtml", Kind::sourceCode, "php"},
    {".graphql", Kind::sourceCode, "graphql"},
    {".gql", Kind::sourceCode, "graphql"},
    {".wat", Kind::sourceCode, "wasm"},
    {".wast", Kind::sourceCode, "wasm"},
    {".http", Kind::sourceCode, "http"},
    // Scripting
    {".py", Kind::sourceCode, "python"},
    {".pyw", Kind::sourceCode, "python"},
    {".pyi", Kind::sourceCode, "python"},
    {".pyx", Kind::sourceCode, "python"},
    {".rb", Kind::sourceCode, "ruby"},
    {".rake", Kind::sourceCode, "ruby"},
    {".gemspec", Kind::sourceCode, "ruby"},
    {".ru", Kind::sourceCode, "ruby"},
    {".pl", Kind::sourceCode, "perl"},
    {".pm", Kind::sourceCode, "perl"},
    {".t", Kind::sourceCode, "perl"},
    {".lua", Kind::sourceCode, "lua"},
    {".tcl", Kind::sourceCode, "tcl"},
    {".r", Kind::sourceCode, "r"},
    {".jl", Kind::sourceCode, "julia"},
    {".awk", Kind::sourceCode, "awk"},
    {".vim", Kind::sourceCode, "vim"},
    {".el", Kind::sourceCode, "lisp"},
    {".lisp", Kind::sourceCode, "lisp"},
    {".cl", Kind::sourceCode, "lisp"},
    {".scm", Kind::sourceCode, "scheme"},
    {".ss", Kind::sourceCode, "scheme"},
    {".rkt", Kind::sourceCode, "scheme"},
    // Shells
    {".sh", Kind::sourceCode, "bash"},
    {".bash", Kind::sourceCode, "bash"},
    {".zsh", Kind::sourceCode, "bash"},
    {".ksh", Kind::sourceCode, "bash"},
    {".fish", Kind::sourceCode, "bash"},
    {".command", Kind::sourceCode, "bash"},
    {".bashrc", Kind::sourceCode, "bash"},
    {".zshrc", Kind::sourceCode, "bash"},
    {".profile", Kind::sourceCode, "bash"},
    {".bash_profile", Kind::sourceCode, "bash"},
    {".ps1", Kind::sourceCode, "powershell"},
    {".psm1", Kind::sourceCode, "powershell"},
    {".psd1", Kind::sourceCode, "powershell"},
    {".bat", Kind::sourceCode, "dos"},
    {".cmd", Kind::sourceCode, "dos"},
    // Systems and functional
    {".go", Kind::sourceCode, "go"},
    {".rs", Kind::sourceCode, "rust"},
    {".swift", Kind::sourceCode, "swift"},
    {".zig", Kind::sourceCode, "plaintext"},
    {".nim", Kind::sourceCode, "nim"},
    {".cr", Kind::sourceCode, "crystal"},
    {".dart", Kind::sourceCode, "dart"},
    {".hs", Kind::sourceCode, "haskell"},
    {".lhs", Kind::sourceCode, "haskell"},
    {".elm", Kind::sourceCode, "elm"},
    {".ml", Kind::sourceCode, "ocaml"},
    {".mli", Kind::sourceCode, "ocaml"},
    {".re", Kind::sourceCode, "reasonml"},
    {".ex", Kind::sourceCode, "elixir"},
    {".exs", Kind::sourceCode, "elixir"},
    {".erl", Kind::sourceCode, "erlang"},
    {".hrl", Kind::sourceCode, "erlang"},
    {".v", Kind::sourceCode, "verilog"},
    {".sv", Kind::sourceCode, "verilog"},
    {".svh", Kind::sourceCode, "verilog"},
    {".vhd", Kind::sourceCode, "vhdl"},
    {".vhdl", Kind::sourceCode, "vhdl"},
    {".f", Kind::sourceCode, "fortran"},
    {".f90", Kind::sourceCode, "fortran"},
    {".f95", Kind::sourceCode, "fortran"},
    {".for", Kind::sourceCode, "fortran"},
    {".pas", Kind::sourceCode, "delphi"},
    {".dpr", Kind::sourceCode, "delphi"},
    {".adb", Kind::sourceCode, "ada"},
    {".ads", Kind::sourceCode, "ada"},
    {".asm", Kind::sourceCode, "x86asm"},
    {".s", Kind::sourceCode, "armasm"},
    {".ll", Kind::sourceCode, "llvm"},
    {".vala", Kind::sourceCode, "vala"},
    {".hx", Kind::sourceCode, "haxe"},
    {".sol", Kind::sourceCode, "javascript"},
    {".m4", Kind::sourceCode, "plaintext"},
    {".matlab", Kind::sourceCode, "matlab"},
    {".sas", Kind::sourceCode, "sas"},
    {".stan", Kind::sourceCode, "stan"},
    {".applescript", Kind::sourceCode, "applescript"},
    {".scpt", Kind::sourceCode, "applescript"},
    {".qml", Kind::sourceCode, "qml"},
    {".scad", Kind::sourceCode, "openscad"},
    {".pro", Kind::sourceCode, "prolog"},
    {".sql", Kind::sourceCode, "sql"},
    {".psql", Kind::sourceCode, "pgsql"},
    {".proto", Kind::sourceCode, "protobuf"},
    {".thrift", Kind::sourceCode, "thrift"},
    {".capnp", Kind::sourceCode, "capnproto"},
    // Configuration and build
    {".yaml", Kind::sourceCode, "yaml"},
    {".yml", Kind::sourceCode, "yaml"},
    {".toml", Kind::sourceCode, "ini"},
    {".ini", Kind::sourceCode, "ini"},
    {".cfg", Kind::sourceCode, "ini"},
    {".conf", Kind::sourceCode, "ini"},
    {".editorconfig", Kind::sourceCode, "ini"},
    {".gitconfig", Kind::sourceCode, "ini"},
    {".gitmodules", Kind::sourceCode, "ini"},
    {".desktop", Kind::sourceCode, "ini"},
    {".service", Kind::sourceCode, "ini"},
    {".properties", Kind::sourceCode, "properties"},
    {".env", Kind::sourceCode, "bash"},
    {".gitignore", Kind::sourceCode, "plaintext"},
    {".gitattributes", Kind::sourceCode, "plaintext"},
    {".dockerignore", Kind::sourceCode, "plaintext"},
    {".npmignore", Kind::sourceCode, "plaintext"},
    {".npmrc", Kind::sourceCode, "ini"},
    {".cmake", Kind::sourceCode, "cmake"},
    {".mk", Kind::sourceCode, "makefile"},
    {".mak", Kind::sourceCode, "makefile"},
    {".make", Kind::sourceCode, "makefile"},
    {".dockerfile", Kind::sourceCode, "dockerfile"},
    {".containerfile", Kind::sourceCode, "dockerfile"},
    {".nix", Kind::sourceCode, "nix"},
    {".tf", Kind::sourceCode, "plaintext"},
    {".hcl", Kind::sourceCode, "plaintext"},
    {".bzl", Kind::sourceCode, "python"},
    {".bazel", Kind::sourceCode, "python"},
    {".star", Kind::sourceCode, "python"},
    {".gn", Kind::sourceCode, "plaintext"},
    {".ninja", Kind::sourceCode, "plaintext"},
    {".nsi", Kind::sourceCode, "nsis"},
    {".pp", Kind::sourceCode, "puppet"},
    {".nginx", Kind::sourceCode, "nginx"},
    {".dts", Kind::sourceCode, "dts"},
    {".dtsi", Kind::sourceCode, "dts"},
    {".feature", Kind::sourceCode, "gherkin"},
    {".gcode", Kind::sourceCode, "gcode"},
    {".ldif", Kind::sourceCode, "ldif"},
    {".lock", Kind::sourceCode, "plaintext"},
    // Well-known file names
    {"Makefile", Kind::sourceCode, "makefile"},
    {"GNUmakefile", Kind::sourceCode, "makefile"},
    {"Kbuild", Kind::sourceCode, "makefile"},
    {"Dockerfile", Kind::sourceCode, "dockerfile"},
    {"Containerfile", Kind::sourceCode, "dockerfile"},
    {"CMakeLists.txt", Kind::sourceCode, "cmake"},
    {"meson.build", Kind::sourceCode, "python"},
    {"BUILD", Kind::sourceCode, "python"},
    {"WORKSPACE", Kind::sourceCode, "python"},
    {"Rakefile", Kind::sourceCode, "ruby"},
    {"Gemfile", Kind::sourceCode, "ruby"},
    {"Podfile", Kind::sourceCode, "ruby"},
    {"Fastfile", Kind::sourceCode, "ruby"},
    {"Brewfile", Kind::sourceCode, "ruby"},
    {"Vagrantfile", Kind::sourceCode, "ruby"},
    {"Guardfile", Kind::sourceCode, "ruby"},
    {"Jenkinsfile", Kind::sourceCode, "groovy"},
    {"Justfile", Kind::sourceCode, "makefile"},
    {"Procfile", Kind::sourceCode, "yaml"},
    {"Pipfile", Kind::sourceCode, "ini"},
    {"go.mod", Kind::sourceCode, "go"},
    {"go.sum", Kind::sourceCode, "plaintext"},
    {"Cargo.lock", Kind::sourceCode, "ini"},
    {"nginx.conf", Kind::sourceCode, "nginx"},
    {".vimrc", Kind::sourceCode, "vim"},
};

// Extensions of binary formats the page cannot show. Every other name is
// tried: a file whose name we do not know opens as text unless its content
// turns out binary.
constexpr const char *kBinaryExtensions[] = {
    // Archives and packages
    ".zip",
    ".gz",
    ".tgz",
    ".bz2",
    ".tbz2",
    ".xz",
    ".txz",
    ".zst",
    ".7z",
    ".rar",
    ".tar",
    ".lz",
    ".lzma",
    ".cab",
    ".jar",
    ".war",
    ".ear",
    ".apk",
    ".aab",
    ".ipa",
    ".deb",
    ".rpm",
    ".dmg",
    ".iso",
    ".img",
    ".msi",
    ".pkg",
    ".snap",
    ".flatpak",
    ".appimage",
    ".whl",
    ".egg",
    ".nupkg",
    ".crx",
    ".xpi",
    // Programs, objects and compiled code
    ".exe",
    ".dll",
    ".so",
    ".dylib",
    ".o",
    ".obj",
    ".a",
    ".lib",
    ".ko",
    ".elf",
    ".bin",
    ".class",
    ".pyc",
    ".pyo",
    ".wasm",
    ".dex",
    ".pdb",
    ".idb",
    ".pch",
    ".gch",
    // Audio and video
    ".mp3",
    ".mp4",
    ".m4a",
    ".m4v",
    ".aac",
    ".wav",
    ".flac",
    ".ogg",
    ".oga",
    ".ogv",
    ".opus",
    ".wma",
    ".mov",
    ".avi",
    ".mkv",
    ".webm",
    ".wmv",
    ".flv",
    ".mpg",
    ".mpeg",
    ".3gp",
    ".aiff",
    ".mid",
    ".midi",
    // Images the web engine does not show
    ".tif",
    ".tiff",
    ".psd",
    ".heic",
    ".heif",
    ".raw",
    ".cr2",
    ".nef",
    ".dng",
    ".xcf",
    ".icns",
    ".jxl",
    ".exr",
    // Fonts
    ".ttf",
    ".otf",
    ".woff",
    ".woff2",
    ".eot",
    ".ttc",
    // Office documents and databases
    ".doc",
    ".docx",
    ".xls",
    ".xlsx",
    ".ppt",
    ".pptx",
    ".odt",
    ".ods",
    ".odp",
    ".odg",
    ".pages",
    ".numbers",
    ".key",
    ".epub",
    ".mobi",
    ".sqlite",
    ".sqlite3",
    ".db",
    ".mdb",
    ".accdb",
    ".parquet",
    ".npy",
    ".npz",
    ".pkl",
    ".h5",
    ".hdf5",
};

// Indexes over kTable and kBinaryExtensions, filled together by the constructor. The hashes hold
// pointers to the rows instead of copies, which works because kTable has static storage. Keys are
// lower case, so a name has to be lower-cased before it is searched for.
struct Tables {
    QHash<QString, const Row *> byExtension; // ".md" lower-cased
    QHash<QString, const Row *> byName;      // "makefile" lower-cased
    QSet<QString> quickLookExtensions;
    // Consulted only for names that have no row in kTable, so an extension listed in both places
    // would count as supported.
    QSet<QString> binaryExtensions; // ".zip"

    Tables()
    {
        // These go in as written, without lower-casing, while isSupported() searches with a
        // lower-cased suffix. A new entry containing a capital would therefore never match.
        for (const char *extension : kBinaryExtensions)
            binaryExtensions.insert(QString::fromLatin1(extension));
        for (const Row &row : kTable) {
            const QString key = QString::fromLatin1(row.name).toLower();
            if (row.name[0] == '.') {
                // A dot file (".gitignore") is found as its own extension.
                Q_ASSERT(!byExtension.contains(key));
                // An extension listed twice stops a debug build at the assertion above. Where
                // assertions are compiled out, the later row would replace the earlier one, since
                // insert() overwrites the value of an existing key.
                byExtension.insert(key, &row);
                // Stored without the dot: ".md" goes in as "md".
                quickLookExtensions.insert(key.mid(1));
            } else {
                // Names that differ only in case clash here because they share a key: "Makefile"
                // and "makefile" could not both have a row.
                Q_ASSERT(!byName.contains(key));
                byName.insert(key, &row);
            }
        }
    }
};

// Builds the indexes on the first call and returns the same object from then on. C++ runs the
// initialisation of a local static once even when several threads arrive together, and callers
// only get a const reference, so the lookups need no lock.
const Tables &tables()
{
    static const Tables instance;
    return instance;
}

// The name part of a path: everything after the last '/'.
QStringView fileNameOf(const QString &path)
{
    // lastIndexOf() gives -1 when there is no slash, so the view then starts at 0 and covers the
    // whole path. A path ending in a slash gives an empty name. The result points into the
    // caller's string and must not outlive it.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return QStringView(path).mid(slash + 1);
}

// Finds the table row for a path, or null when no rule fits. The rules run from the most specific
// to the least: the whole name, then the part from the last dot, then a well-known stem before the
// first dot. The first hit wins, so the order of the steps is part of the classification.
const Row *rowFor(const QString &path)
{
    const Tables &t = tables();
    const QString name = fileNameOf(path).toString().toLower();
    if (name.isEmpty())
        return nullptr;
    // Whole names come before extensions so that the special cases win: "CMakeLists.txt" is cmake
    // although ".txt" is plaintext, "nginx.conf" is nginx although ".conf" is ini, and
    // "Cargo.lock" is ini although ".lock" is plaintext.
    if (const auto it = t.byName.constFind(name); it != t.byName.constEnd())
        return it.value();
    // Only the last suffix counts: "data.backup.json" is looked up as ".json". In a dot file such
    // as ".gitignore" the last dot is at 0, so the key is the entire name and finds its row.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        if (const auto it = t.byExtension.constFind(name.mid(dot)); it != t.byExtension.constEnd())
            return it.value();
    }
    // "Dockerfile.dev", "Makefile.am": a well-known name with a suffix.
    const qsizetype firstDot = name.indexOf(QLatin1Char('.'));
    // A first dot at 0 would leave an empty stem, so dot files are left out. The first dot is
    // used, not the last, so that "Dockerfile.dev.old" still gives the stem "dockerfile". An
    // extension with a row has already won by now: "Dockerfile.md" is Markdown.
    if (firstDot > 0) {
        const QString stem = name.left(firstDot);
        // Only these four names may carry an arbitrary suffix. Other whole names may not:
        // "LICENSE.old" finds no row and ends up as unknown text.
        if (stem == QLatin1String("dockerfile") || stem == QLatin1String("containerfile") ||
            stem == QLatin1String("makefile") || stem == QLatin1String("gnumakefile")) {
            // All four stems have rows in kTable. If one of those rows were removed, value() would
            // return its default, a null pointer, and such files would become unknown.
            return t.byName.value(stem);
        }
    }
    return nullptr;
}

} // namespace

// Copies the kind and value out of the matching row, so the object does not refer to the table
// afterwards. The path itself is not kept.
FileType::FileType(const QString &path)
{
    const Row *row = rowFor(path);
    if (!row) {
        // Set explicitly because a default-constructed object is Mermaid. The value stays empty,
        // which marks the name as unknown: language() then gives an empty string, while
        // renderLangArgument() still answers "plaintext".
        m_kind = Kind::sourceCode;
        return;
    }
    m_kind = row->kind;
    m_value = QString::fromLatin1(row->value);
}

// Stores the delimiter as a string of one character, the same form the table uses, so an object
// made here with ',' compares equal to one made from a ".csv" path.
FileType FileType::csv(QChar delimiter)
{
    return FileType(Kind::csv, QString(delimiter));
}

FileType FileType::image(const QString &format)
{
    return FileType(Kind::image, format);
}

FileType FileType::sourceCode(const QString &language)
{
    return FileType(Kind::sourceCode, language);
}

// Leaves the value empty, so it suits the kinds that carry none. Passing csv or image gives an
// object with a null delimiter or an empty format, and passing sourceCode gives one that isKnown()
// reports as unknown.
FileType FileType::plain(Kind kind)
{
    return FileType(kind, QString());
}

QChar FileType::csvDelimiter() const
{
    // The emptiness test guards at(0), which must not be called on an empty string;
    // plain(Kind::csv) makes such an object.
    return m_kind == Kind::csv && !m_value.isEmpty() ? m_value.at(0) : QChar();
}

QString FileType::imageFormat() const
{
    return m_kind == Kind::image ? m_value : QString();
}

// An empty result has two meanings: the kind is not source code, or it is but the name had no row.
// isSourceCode() tells them apart.
QString FileType::language() const
{
    return m_kind == Kind::sourceCode ? m_value : QString();
}

// Source code passes its own value on; the other text kinds map to fixed names, with csv choosing
// between two by its delimiter. The switch names every kind and has no default, so a compiler that
// warns about unhandled enumerators can point here when a kind is added.
std::optional<QString> FileType::renderLangArgument() const
{
    switch (m_kind) {
    case Kind::sourceCode:
        return m_value.isEmpty() ? QStringLiteral("plaintext") : m_value;
    case Kind::markdown:
        return QStringLiteral("markdown");
    case Kind::html:
    case Kind::svg:
    case Kind::xml:
        return QStringLiteral("xml");
    case Kind::csv:
        // The page splits a tab-separated table on tabs without guessing.
        return csvDelimiter() == QLatin1Char('\t') ? QStringLiteral("tsv") : QStringLiteral("plaintext");
    case Kind::mermaid:
        return QStringLiteral("plaintext");
    case Kind::image:
    case Kind::pdf:
        return std::nullopt;
    }
    // Reached only if m_kind holds something other than the listed enumerators, since the cases
    // above all return.
    return std::nullopt;
}

bool FileType::supportsHeadingJump() const
{
    return m_kind == Kind::markdown;
}

// For an unknown name this returns an optional that holds an empty string, not an empty optional,
// so testing for a value alone does not prove there is a language.
// FunctionJumpLanguages::supports() answers false for it because its set has no empty entry.
std::optional<QString> FileType::functionJumpLanguage() const
{
    if (m_kind == Kind::sourceCode)
        return m_value;
    if (m_kind == Kind::xml)
        return QStringLiteral("xml");
    return std::nullopt;
}

// Keeps plain text and unknown names apart: "notes.txt" has the value "plaintext" and is known,
// "notes.xyz" has an empty value and is not.
bool FileType::isKnown() const
{
    return !(m_kind == Kind::sourceCode && m_value.isEmpty());
}

// Refuses a name only when it has no row and its last suffix is on the binary list.
// "backup.tar.gz" is looked up as ".gz" and refused; "notes.xyz" and a name without a dot are
// accepted.
bool FileType::isSupported(const QString &path)
{
    if (rowFor(path))
        return true;
    const QString name = fileNameOf(path).toString().toLower();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 || !tables().binaryExtensions.contains(name.mid(dot));
}

// Returns the shared set by reference, so nothing is copied and the reference stays valid until
// static objects are destroyed at exit.
const QSet<QString> &FileType::quickLookSupportedExtensions()
{
    return tables().quickLookExtensions;
}

// Makes one pattern per row and walks kTable itself instead of the indexes, so the patterns keep
// the table's order; a QHash has no defined order.
QStringList FileType::namePatterns()
{
    // The table matches any case, and a dialog's own matching may not (the
    // desktop's dialogs match as written): each letter lists both cases.
    QStringList patterns;
    for (const Row &row : kTable) {
        const QString name = QString::fromLatin1(row.name);
        // An extension gets a leading star; a whole name gets none and must match from its first
        // character. A star can also match nothing, so the pattern for ".gitignore" covers the
        // file of exactly that name.
        QString pattern = name.startsWith(QLatin1Char('.')) ? QStringLiteral("*") : QString();
        for (const QChar c : name) {
            // Digits and punctuation have a single form and are copied as they are: ".f90" becomes
            // "*.[fF]90" and "go.mod" becomes "[gG][oO].[mM][oO][dD]".
            if (c.isLetter())
                pattern += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
            else
                pattern += c;
        }
        patterns.append(pattern);
    }
    return patterns;
}

namespace FunctionJumpLanguages {

// Compares the whole name exactly, case included, so related languages need entries of their own:
// "groovy" is in the set and "gradle" is not, so the language of a ".gradle" file gives false.
bool supports(const std::optional<QString> &language)
{
    // The languages of the table the page has function rules for
    // (features/outline.js); a test of the page's compares the two.
    static const QSet<QString> languages = {
        QStringLiteral("c"),          QStringLiteral("cpp"),        QStringLiteral("objectivec"),
        QStringLiteral("csharp"),     QStringLiteral("java"),       QStringLiteral("kotlin"),
        QStringLiteral("scala"),      QStringLiteral("groovy"),     QStringLiteral("swift"),
        QStringLiteral("go"),         QStringLiteral("rust"),       QStringLiteral("python"),
        QStringLiteral("ruby"),       QStringLiteral("perl"),       QStringLiteral("php"),
        QStringLiteral("javascript"), QStringLiteral("typescript"), QStringLiteral("lua"),
        QStringLiteral("bash"),       QStringLiteral("dart"),       QStringLiteral("elixir"),
        QStringLiteral("julia"),      QStringLiteral("r"),
    };
    // The optional is tested first because dereferencing an empty one is undefined; no language
    // simply gives false.
    return language && languages.contains(*language);
}

} // namespace FunctionJumpLanguages

} // namespace tandro
