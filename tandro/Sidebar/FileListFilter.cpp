#include "tandro/Sidebar/FileListFilter.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Files/WildcardMatcher.h"

#include <QVarLengthArray>

namespace tandro {

namespace {

// Folds as the wildcard matcher folds, ASCII by hand and a surrogate pair as
// one character, into `out`, which has room for `name`: folding never
// lengthens it. Returns the units written.
qsizetype foldInto(QStringView name, char16_t *out)
{
    char16_t *at = out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name.at(i).unicode();
        if (unit < 0x80) {
            *at++ = unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(unit, name.at(i + 1).unicode()));
            if (QChar::requiresSurrogates(folded)) {
                *at++ = QChar::highSurrogate(folded);
                *at++ = QChar::lowSurrogate(folded);
            } else {
                *at++ = char16_t(folded);
            }
            ++i;
        } else {
            *at++ = QChar::toCaseFolded(unit);
        }
    }
    return at - out;
}

bool isPattern(const QString &folded)
{
    return folded.contains(QLatin1Char('*')) || folded.contains(QLatin1Char('?'));
}

std::u16string_view view(const QString &text)
{
    return {reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size())};
}

} // namespace

const SidebarGitStatus *FileListFilter::gitChangeFilter(const QString &folder) const
{
    if (!gitStatus)
        return nullptr;
    return isSameOrBelow(pathKey(folder), gitStatus->repositoryRootKey) ? &*gitStatus : nullptr;
}

bool FileListFilter::narrows(const FileListFilter &from, const FileListFilter &to)
{
    if (from.gitStatus != to.gitStatus || from.presentedPathKey != to.presentedPathKey)
        return false;
    const QString wider = from.filterText.trimmed().toCaseFolded();
    if (wider.isEmpty())
        return true;
    // A pattern's matches hold no simple relation to another text's.
    const QString narrower = to.filterText.trimmed().toCaseFolded();
    return !isPattern(wider) && !isPattern(narrower) && narrower.contains(wider);
}

std::vector<FileListEntry> FileListFilter::apply(const std::vector<FileListEntry> &rows, const QString &folder) const
{
    const Matcher matcher(*this, folder);
    if (matcher.passesEverything())
        return rows;
    std::vector<FileListEntry> kept;
    kept.reserve(rows.size());
    for (const FileListEntry &row : rows) {
        if (matcher.passes(row))
            kept.push_back(row);
    }
    return kept;
}

FileListFilter::Matcher::Matcher(const FileListFilter &filter, const QString &folder)
    : m_text(filter.filterText.trimmed().toCaseFolded()), m_status(filter.gitChangeFilter(folder)),
      m_presentedPathKey(filter.presentedPathKey)
{
    m_isGlob = isPattern(m_text);
    if (m_status) {
        for (auto it = m_status->files.constBegin(); it != m_status->files.constEnd(); ++it) {
            if (it->isUntracked)
                m_deciders.insert(QStringView(it.key()));
        }
        for (const QString &root : m_status->indeterminateRoots)
            m_deciders.insert(QStringView(root));
    }
}

bool FileListFilter::Matcher::hasDecidingAncestor(QStringView path) const
{
    // The ancestors SidebarGitStatus::ancestorFact walks, as views of the path.
    if (m_deciders.empty())
        return false;
    QStringView current = path;
    while (true) {
        const qsizetype slash = current.lastIndexOf(QLatin1Char('/'));
        const QStringView parent = slash <= 0 ? QStringView(u"/") : current.left(slash);
        if (parent.isEmpty() || parent == current)
            return false;
        if (m_deciders.contains(parent))
            return true;
        current = parent;
    }
}

bool FileListFilter::Matcher::nameMatches(QStringView name) const
{
    if (m_text.isEmpty())
        return true;
    if (!m_isGlob) {
        // Fold the name into a buffer on the stack, then search exactly: far
        // cheaper per row than a case-insensitive search.
        QVarLengthArray<char16_t, 256> folded(name.size());
        return QStringView(folded.constData(), foldInto(name, folded.data())).contains(m_text);
    }
    // Patterns are rare enough to leave to the shared matcher as they are.
    return WildcardMatcher::matches(m_text, name.toString());
}

bool FileListFilter::Matcher::searchesFoldedNames() const
{
    return !m_isGlob && !m_text.isEmpty() && !m_text.contains(QChar(u'\0'));
}

std::shared_ptr<const FileListFilter::FoldedNames>
FileListFilter::FoldedNames::of(const std::vector<FileListEntry> &rows)
{
    auto built = std::make_shared<FoldedNames>();
    built->m_text.reserve(rows.size() * 16);
    built->m_starts.reserve(rows.size() + 1);
    constexpr size_t ahead = 8;
    for (size_t i = 0; i < rows.size(); ++i) {
        // The names live in allocations of their own: fetching one a few
        // rows ahead hides most of the wait for memory in a large tree.
        if (i + ahead < rows.size()) {
            const QString &url = rows[i + ahead].url;
            __builtin_prefetch(url.constData() + std::max<qsizetype>(url.size() - 16, 0));
        }
        const QStringView name = rows[i].nameView();
        const size_t start = built->m_text.size();
        built->m_starts.push_back(quint32(start));
        built->m_text.resize(start + size_t(name.size()) + 1);
        const size_t end = start + size_t(foldInto(name, built->m_text.data() + start));
        built->m_text.resize(end + 1);
        built->m_text[end] = u'\0';
    }
    built->m_starts.push_back(quint32(built->m_text.size()));
    return built;
}

size_t FileListFilter::Matcher::markPassing(const std::vector<FileListEntry> &rows, const std::vector<bool> *candidates,
                                            std::shared_ptr<const FoldedNames> &names, std::vector<bool> &passed) const
{
    size_t count = 0;
    if (!searchesFoldedNames()) {
        for (size_t i = 0; i < rows.size(); ++i) {
            if ((!candidates || (*candidates)[i]) && passes(rows[i])) {
                passed[i] = true;
                ++count;
            }
        }
        return count;
    }
    if (!names || names->size() != rows.size())
        names = FoldedNames::of(rows);
    const FoldedNames &folded = *names;
    const std::u16string_view needle = view(m_text);
    const auto pass = [&](size_t row) {
        if (statusPasses(rows[row])) {
            passed[row] = true;
            ++count;
        }
    };
    if (candidates) {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!(*candidates)[i])
                continue;
            const std::u16string_view name(folded.m_text.data() + folded.m_starts[i],
                                           folded.m_starts[i + 1] - folded.m_starts[i] - 1);
            if (name.find(needle) != std::u16string_view::npos)
                pass(i);
        }
        return count;
    }
    // One search over the whole buffer: a hit lies within one name, since
    // the text holds no NUL, and the next search starts at the next name.
    const std::u16string_view all(folded.m_text);
    const std::vector<quint32> &starts = folded.m_starts;
    size_t row = 0;
    for (size_t at = all.find(needle); at != std::u16string_view::npos; at = all.find(needle, starts[row])) {
        while (starts[row + 1] <= at)
            ++row;
        pass(row);
        ++row;
    }
    return count;
}

bool FileListFilter::Matcher::changed(const FileListEntry &row) const
{
    const QString &key = row.pathKey;
    const auto file = m_status->files.constFind(key);
    if (file != m_status->files.constEnd() && file->carriesSomething())
        return true;
    if (m_status->folders.contains(key))
        return true;
    // An untracked folder or a nested repository above the row.
    if (hasDecidingAncestor(key))
        return true;
    return m_presentedPathKey && *m_presentedPathKey == key;
}

bool FileListFilter::Matcher::passes(const FileListEntry &row) const
{
    // Only the row's own name counts, never its folders'.
    if (!m_text.isEmpty() && !nameMatches(row.nameView()))
        return false;
    return !m_status || changed(row);
}

} // namespace tandro
