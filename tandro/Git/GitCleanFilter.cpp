#include "tandro/Git/GitCleanFilter.h"

#include "tandro/Git/GitWorkingTree.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <git2/sys/repository.h>

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tandro {

namespace {

QByteArray configString(git_config *config, const char *name)
{
    git_buf buffer{};
    if (git_config_get_string_buf(&buffer, config, name) != 0)
        return QByteArray();
    const QByteArray value(buffer.ptr ? buffer.ptr : "");
    git_buf_dispose(&buffer);
    return value;
}

QByteArray configPath(git_config *config, const char *name)
{
    git_buf buffer{};
    if (git_config_get_path(&buffer, config, name) != 0)
        return QByteArray();
    const QByteArray value(buffer.ptr ? buffer.ptr : "");
    git_buf_dispose(&buffer);
    return value;
}

// What identifies a file's version: its stat data, or "-" when missing.
QByteArray statStamp(int folderFd, const char *path, int flags)
{
    struct stat info;
    if (::fstatat(folderFd, path, &info, flags) != 0)
        return QByteArrayLiteral("-");
    return QByteArray::number(qint64(info.st_ino)) + ':' + QByteArray::number(qint64(info.st_size)) + ':' +
           QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(info.st_mtim.tv_nsec)) +
           ':' + QByteArray::number(qint64(info.st_ctim.tv_sec)) + '.' +
           QByteArray::number(qint64(info.st_ctim.tv_nsec));
}

bool exists(const QByteArray &path)
{
    struct stat info;
    return !path.isEmpty() && ::stat(path.constData(), &info) == 0;
}

const QByteArray &largeFileVersion()
{
    static const QByteArray version = QByteArrayLiteral("version https://git-lfs.github.com/spec/v1\n");
    return version;
}

// A file of this size or more is never taken for a pointer itself.
constexpr quint64 kLargeFilePointerBytes = 1024;

// The pointer text the large-file extension's clean command stores for a
// file of `size` bytes whose SHA-256 is `sha256`.
QByteArray largeFilePointer(const QByteArray &sha256, quint64 size)
{
    return largeFileVersion() + "oid sha256:" + sha256.toHex() + "\nsize " + QByteArray::number(size) + '\n';
}

// The same for a file read whole; a file that already is a pointer (the
// extension not installed when it was checked out) is stored as it is.
QByteArray largeFilePointer(const QByteArray &content)
{
    if (quint64(content.size()) < kLargeFilePointerBytes && content.startsWith(largeFileVersion()) &&
        content.endsWith('\n') && content.contains("\noid sha256:") && content.contains("\nsize "))
        return content;
    return largeFilePointer(QCryptographicHash::hash(content, QCryptographicHash::Sha256), quint64(content.size()));
}

// How much of a file is read at once when it is hashed as it is read.
constexpr quint64 kPieceBytes = 256 * 1024;

bool startsWithBytes(const QByteArray &data, std::initializer_list<unsigned char> bytes)
{
    if (data.size() < qsizetype(bytes.size()))
        return false;
    qsizetype i = 0;
    for (unsigned char byte : bytes) {
        if (static_cast<unsigned char>(data.at(i++)) != byte)
            return false;
    }
    return true;
}

// git refuses to convert (and stores the bytes as they are) when a UTF-16
// or UTF-32 file lacks the byte-order mark its encoding requires, or has one
// its encoding forbids.
bool encodingFitsMark(const QByteArray &encoding, const QByteArray &data)
{
    const bool utf16Mark = startsWithBytes(data, {0xFE, 0xFF}) || startsWithBytes(data, {0xFF, 0xFE});
    const bool utf32Mark =
        startsWithBytes(data, {0x00, 0x00, 0xFE, 0xFF}) || startsWithBytes(data, {0xFF, 0xFE, 0x00, 0x00});
    QByteArray bare = encoding;
    bare.replace("-", "");
    if (bare == "UTF16BE" || bare == "UTF16LE" || bare == "UTF32BE" || bare == "UTF32LE")
        return !utf16Mark && !utf32Mark;
    if (bare == "UTF16")
        return utf16Mark;
    if (bare == "UTF32")
        return utf32Mark;
    return true;
}

// The content re-encoded from `encoding` to UTF-8, as git stores a file
// with a working-tree-encoding; none when it cannot be converted.
std::optional<QByteArray> toUtf8(const QByteArray &data, QByteArray encoding)
{
    QByteArray bare = encoding;
    bare.replace("-", "");
    if (bare == "UTF16LEBOM")
        encoding = "UTF-16";
    const iconv_t conversion = ::iconv_open("UTF-8", encoding.constData());
    if (conversion == iconv_t(-1))
        return std::nullopt;
    QByteArray out;
    out.resize(data.size() * 2 + 16);
    char *in = const_cast<char *>(data.constData());
    size_t inLeft = size_t(data.size());
    char *outAt = out.data();
    size_t outLeft = size_t(out.size());
    bool failed = false;
    while (inLeft > 0) {
        if (::iconv(conversion, &in, &inLeft, &outAt, &outLeft) != size_t(-1))
            continue;
        if (errno != E2BIG) {
            failed = true;
            break;
        }
        const qsizetype used = outAt - out.data();
        out.resize(out.size() * 2);
        outAt = out.data() + used;
        outLeft = size_t(out.size() - used);
    }
    ::iconv_close(conversion);
    if (failed)
        return std::nullopt;
    out.truncate(outAt - out.data());
    return out;
}

} // namespace

GitCleanFilter::Rules GitCleanFilter::readRules(git_repository *repository, git_config *config, int rootFd,
                                                const std::vector<QByteArray> &worktreeAttributeFiles,
                                                const QByteArray &trackedAttributeIds)
{
    Rules rules;
    rules.format = GitLibrary::objectFormat(repository);
    const QByteArray autocrlf = configString(config, "core.autocrlf");
    QByteArray stamp = "autocrlf=" + autocrlf + ";eol=" + configString(config, "core.eol") + ';';
    if (rules.format == GitLibrary::ObjectFormat::sha256)
        stamp += "format=sha256;";
    git_config_foreach_match(
        config, "^filter\\..*\\.(clean|process)$",
        [](const git_config_entry *entry, void *payload) {
            const QByteArray name(entry->name);
            if (entry->value && *entry->value)
                static_cast<QSet<QByteArray> *>(payload)->insert(
                    name.mid(7, name.lastIndexOf('.') - 7)); // "filter." + driver + ".clean"
            return 0;
        },
        &rules.drivers);
    QList<QByteArray> drivers = rules.drivers.values();
    std::sort(drivers.begin(), drivers.end());
    stamp += "drivers=" + drivers.join(',') + ';';

    // Attribute files outside the working tree: the system's, the user's
    // (core.attributesFile, else the XDG place) and the repository's own,
    // which linked worktrees share in the common git folder.
    QByteArray userFile = configPath(config, "core.attributesfile");
    if (userFile.isEmpty()) {
        const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
        const QByteArray home = qgetenv("HOME");
        userFile = !xdg.isEmpty()   ? xdg + "/git/attributes"
                   : home.isEmpty() ? QByteArray()
                                    : home + "/.config/git/attributes";
    }
    const QByteArray infoFile = QByteArray(git_repository_commondir(repository)) + "info/attributes";
    bool anyAttributes = !worktreeAttributeFiles.empty() || !trackedAttributeIds.isEmpty();
    for (const QByteArray &file : {QByteArrayLiteral("/etc/gitattributes"), userFile, infoFile}) {
        anyAttributes = anyAttributes || exists(file);
        stamp += file + '=' + (file.isEmpty() ? QByteArray("-") : statStamp(AT_FDCWD, file.constData(), 0)) + ';';
    }
    for (const QByteArray &file : worktreeAttributeFiles)
        stamp += file + '=' + statStamp(rootFd, file.constData(), AT_SYMLINK_NOFOLLOW) + ';';
    stamp += "tracked=" + trackedAttributeIds;

    const bool convertsLineEnds = !autocrlf.isEmpty() && autocrlf != "false";
    rules.verbatim = !anyAttributes && !convertsLineEnds;
    rules.stamp = rules.verbatim ? QByteArrayLiteral("verbatim") : stamp;
    return rules;
}

GitCleanFilter::GitCleanFilter(QByteArray workdir, const Rules &rules) : m_workdir(std::move(workdir)), m_rules(rules)
{}

git_repository *GitCleanFilter::repository()
{
    if (!m_repository) {
        git_repository *own = nullptr;
        if (git_repository_open_ext(&own, m_workdir.constData(), GIT_REPOSITORY_OPEN_NO_SEARCH, nullptr) == 0) {
            m_repository.reset(own);
            GitLibrary::addWorktreeConfig(own); // line-end settings may be per worktree
        }
        // Attribute look-ups fail on an index libgit2 cannot read (SHA-256,
        // split, sparse): an empty one of its own has them read from the
        // working tree's files alone.
        git_index *empty = nullptr;
        if (m_repository && !m_rules.libraryReadsIndex && git_index_new(&empty) == 0) {
            git_repository_set_index(m_repository.get(), empty);
            git_index_free(empty);
        }
    }
    return m_repository.get();
}

std::optional<git_oid> GitCleanFilter::blobId(QByteArrayView content, GitLibrary::ObjectFormat format)
{
    git_oid oid;
    if (format == GitLibrary::ObjectFormat::sha256) {
        QCryptographicHash sha256(QCryptographicHash::Sha256);
        sha256.addData("blob " + QByteArray::number(content.size()) + '\0');
        sha256.addData(content);
        std::memcpy(oid.id, sha256.result().constData(), GIT_OID_RAWSZ);
        return oid;
    }
    if (git_odb_hash(&oid, content.data(), size_t(content.size()), GIT_OBJECT_BLOB) != 0)
        return std::nullopt;
    return oid;
}

template <typename Consume> bool GitCleanFilter::readPieces(int fd, quint64 size, Consume &&consume)
{
    if (m_piece.empty())
        m_piece.resize(size_t(kPieceBytes));
    quint64 done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, m_piece.data(), size_t(std::min<quint64>(size - done, kPieceBytes)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false; // shorter than its stat said: it is changing
        consume(m_piece.data(), qsizetype(got));
        done += quint64(got);
    }
    char extra;
    return ::read(fd, &extra, 1) <= 0; // longer than its stat said: it is changing
}

std::variant<GitCleanFilter::Cleaned, GitCleanFilter::Failure> GitCleanFilter::clean(int folderFd, const char *name,
                                                                                     const char *path, quint64 size)
{
    return cleaned(folderFd, name, path, size, /*keepContent=*/true);
}

std::variant<git_oid, GitCleanFilter::Failure> GitCleanFilter::hash(int folderFd, const char *name, const char *path,
                                                                    quint64 size)
{
    auto result = cleaned(folderFd, name, path, size, /*keepContent=*/false);
    if (const auto *done = std::get_if<Cleaned>(&result))
        return done->id;
    return std::get<Failure>(result);
}

std::variant<GitCleanFilter::Cleaned, GitCleanFilter::Failure>
GitCleanFilter::cleaned(int folderFd, const char *name, const char *path, quint64 size, bool keepContent)
{
    const GitWorkingTree::Fd file(::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info;
    if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return Failure::unreadable;

    // What the file goes through on its way into the repository follows
    // from its path alone, so it is known before the file is read.
    bool largeFile = false;
    QByteArray encoding;
    std::unique_ptr<git_filter_list, GitFreer<git_filter_list, git_filter_list_free>> filters;
    if (!m_rules.verbatim) {
        git_repository *repo = repository();
        if (!repo)
            return Failure::unreadable;
        const char *names[] = {"filter", "working-tree-encoding"};
        const char *values[2] = {nullptr, nullptr};
        if (git_attr_get_many(values, repo, GIT_ATTR_CHECK_FILE_THEN_INDEX, path, 2, names) != 0)
            return Failure::unreadable;
        if (git_attr_value(values[0]) == GIT_ATTR_VALUE_STRING && m_rules.drivers.contains(values[0])) {
            if (qstrcmp(values[0], "lfs") != 0)
                return Failure::undecidable;
            largeFile = true;
        }
        if (git_attr_value(values[1]) == GIT_ATTR_VALUE_STRING) {
            encoding = QByteArray(values[1]).toUpper();
            if (encoding == "UTF-8" || encoding == "UTF8")
                encoding.clear();
        }
        git_filter_list *rawList = nullptr;
        if (git_filter_list_load(&rawList, repo, nullptr, path, GIT_FILTER_TO_ODB, GIT_FILTER_ALLOW_UNSAFE) != 0)
            return Failure::unreadable;
        filters.reset(rawList);
    }

    if (!largeFile && encoding.isEmpty() && !filters && !keepContent && size > kPieceBytes) {
        // Stored as it is, and larger than one piece: git's object header,
        // then the bytes as they come. A smaller file is read whole below.
        QCryptographicHash blob(m_rules.format == GitLibrary::ObjectFormat::sha256 ? QCryptographicHash::Sha256
                                                                                   : QCryptographicHash::Sha1);
        blob.addData("blob " + QByteArray::number(size) + '\0');
        if (!readPieces(file.get(), size,
                        [&](const char *piece, qsizetype length) { blob.addData(QByteArrayView(piece, length)); }))
            return Failure::unreadable;
        git_oid id;
        std::memcpy(id.id, blob.result().constData(), GIT_OID_RAWSZ);
        return Cleaned{QByteArray(), id};
    }
    QByteArray content;
    if (largeFile && size >= kLargeFilePointerBytes) {
        // The extension stores a pointer to the content: its SHA-256, taken
        // as the file is read.
        QCryptographicHash sha256(QCryptographicHash::Sha256);
        if (!readPieces(file.get(), size,
                        [&](const char *piece, qsizetype length) { sha256.addData(QByteArrayView(piece, length)); }))
            return Failure::unreadable;
        content = largeFilePointer(sha256.result(), size);
    } else {
        if (size > maxWholeBytes)
            return Failure::tooLarge;
        content.reserve(qsizetype(size));
        if (!readPieces(file.get(), size, [&](const char *piece, qsizetype length) { content.append(piece, length); }))
            return Failure::unreadable;
        if (largeFile)
            content = largeFilePointer(content);
    }
    if (!encoding.isEmpty() && !content.isEmpty() && encodingFitsMark(encoding, content)) {
        if (std::optional<QByteArray> converted = toUtf8(content, encoding))
            content = std::move(*converted);
    }
    if (filters) {
        git_buf out{};
        const int applied =
            git_filter_list_apply_to_buffer(&out, filters.get(), content.constData(), size_t(content.size()));
        if (applied != 0) {
            git_buf_dispose(&out);
            return Failure::unreadable;
        }
        content = QByteArray(out.ptr, qsizetype(out.size));
        git_buf_dispose(&out);
    }
    const std::optional<git_oid> id = blobId(content, m_rules.format);
    if (!id)
        return Failure::unreadable;
    return Cleaned{std::move(content), *id};
}

} // namespace tandro
