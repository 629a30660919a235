#pragma once

#include <QChar>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tandro {

// The kind of a file, decided from its name alone: the file is never opened.
// Three kinds carry a value (CSV its delimiter, image its format, source code
// its highlight.js language name), six are plain.
class FileType {
public:
    enum class Kind { csv, image, sourceCode, mermaid, markdown, svg, html, pdf, xml };

    // Mermaid: what a store shows before its first load.
    FileType() = default;
    // Classifies the file at `path` (a file path; only its name is used).
    explicit FileType(const QString &path);

    static FileType csv(QChar delimiter);
    static FileType image(const QString &format);
    // An empty language means a name the table does not know.
    static FileType sourceCode(const QString &language);
    static FileType plain(Kind kind);

    Kind kind() const { return m_kind; }
    bool isSourceCode() const { return m_kind == Kind::sourceCode; }
    // CSV: ',' or '\t'; other kinds: a null QChar.
    QChar csvDelimiter() const;
    // Image: "png", "jpeg", "gif", "webp", "bmp", "ico" or "avif"; else empty.
    QString imageFormat() const;
    // Source code: the highlight.js language ("plaintext" for text and logs,
    // empty for a name the table does not know); else empty.
    QString language() const;

    // The language the page highlights the text with (source view and code
    // render); none for kinds never shown as text (image, PDF).
    std::optional<QString> renderLangArgument() const;
    bool supportsHeadingJump() const;
    // The language asked of FunctionJumpLanguages: the source-code language,
    // "xml" for XML, none otherwise.
    std::optional<QString> functionJumpLanguage() const;

    // False for names the table does not know (opened as plain text).
    bool isKnown() const;
    // Whether a file of this name is tried at all: false only for names of
    // binary formats the page cannot show. The loader refuses those, and
    // lists and the command-line tool dim or refuse by the same answer.
    static bool isSupported(const QString &path);
    // Lower-case extensions the file preview renders: every known text kind
    // (images and PDF have previews of their own on the desktop).
    static const QSet<QString> &quickLookSupportedExtensions();
    // The names of every file the table knows, as patterns of a file
    // dialog's filter that match any case: "*.[mM][dD]" for an extension,
    // "[mM][aA]…" for a name.
    static QStringList namePatterns();

    bool operator==(const FileType &other) const = default;

private:
    FileType(Kind kind, QString value) : m_kind(kind), m_value(std::move(value)) {}

    Kind m_kind = Kind::mermaid;
    QString m_value;
};

namespace FunctionJumpLanguages {
// True when the page can list function definitions for this language.
bool supports(const std::optional<QString> &language);
} // namespace FunctionJumpLanguages

} // namespace tandro
