#include "TandroKit/GitIndexing/SuffixPathIndex.h"

namespace tandro {

namespace {

QString lastComponent(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

} // namespace

SuffixPathIndex::SuffixPathIndex(const QStringList &candidates) : m_candidates(candidates)
{
    m_byFileName.reserve(candidates.size());
    for (qsizetype i = 0; i < m_candidates.size(); ++i)
        m_byFileName[lastComponent(m_candidates.at(i))].append(i);
}

QStringList SuffixPathIndex::matches(const QString &suffix) const
{
    QString wanted = suffix;
    while (wanted.startsWith(QLatin1String("./")))
        wanted.remove(0, 2);
    while (wanted.startsWith(QLatin1Char('/')))
        wanted.remove(0, 1);
    if (wanted.isEmpty() || wanted.endsWith(QLatin1Char('/')))
        return {};
    const auto positions = m_byFileName.constFind(lastComponent(wanted));
    if (positions == m_byFileName.constEnd())
        return {};
    const QString tail = QLatin1Char('/') + wanted;
    QStringList result;
    for (qsizetype i : *positions) {
        const QString &candidate = m_candidates.at(i);
        if (candidate.endsWith(tail) || candidate == wanted)
            result.append(candidate);
    }
    return result;
}

bool SuffixPathIndex::contains(const QString &path) const
{
    const auto positions = m_byFileName.constFind(lastComponent(path));
    if (positions == m_byFileName.constEnd())
        return false;
    for (qsizetype i : *positions) {
        if (m_candidates.at(i) == path)
            return true;
    }
    return false;
}

} // namespace tandro
