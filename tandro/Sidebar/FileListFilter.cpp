#include "tandro/Sidebar/FileListFilter.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Files/WildcardMatcher.h"

#include <QVarLengthArray>

namespace tandro {

const SidebarGitStatus *FileListFilter::gitChangeFilter(const QString &folder) const
{
    if (!gitStatus)
        return nullptr;
    return isSameOrBelow(pathKey(folder), gitStatus->repositoryRootKey) ? &*gitStatus : nullptr;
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
    m_isGlob = m_text.contains(QLatin1Char('*')) || m_text.contains(QLatin1Char('?'));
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
        // Fold the name into a buffer on the stack, as the wildcard matcher
        // folds it, then search exactly: far cheaper per row than a
        // case-insensitive search.
        QVarLengthArray<char16_t, 256> folded;
        for (qsizetype i = 0; i < name.size(); ++i) {
            const char16_t unit = name.at(i).unicode();
            if (unit < 0x80) {
                folded.append(unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit);
            } else if (QChar::isHighSurrogate(unit) && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
                const char32_t folded32 = QChar::toCaseFolded(QChar::surrogateToUcs4(unit, name.at(i + 1).unicode()));
                folded.append(QChar::highSurrogate(folded32));
                folded.append(QChar::lowSurrogate(folded32));
                ++i;
            } else {
                folded.append(QChar::toCaseFolded(unit));
            }
        }
        return QStringView(folded.constData(), folded.size()).contains(m_text);
    }
    // Patterns are rare enough to leave to the shared matcher as they are.
    return WildcardMatcher::matches(m_text, name.toString());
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
