/*
 * Wraps XXH3 in a one-shot form and an incremental one whose state is allocated, fed and freed by
 * ContentHasher.
 */
#include "TandroKit/Loading/ContentHash.h"

#include <xxhash.h>

namespace tandro {

quint64 contentHash(const char *data, qsizetype size)
{
    return XXH3_64bits(data, static_cast<size_t>(size));
}

quint64 contentHash(const QByteArray &bytes)
{
    return contentHash(bytes.constData(), bytes.size());
}

ContentHasher::ContentHasher() : m_state(XXH3_createState())
{
    // A newly created state must be reset before the first update.
    XXH3_64bits_reset(static_cast<XXH3_state_t *>(m_state));
}

ContentHasher::~ContentHasher()
{
    XXH3_freeState(static_cast<XXH3_state_t *>(m_state));
}

void ContentHasher::add(const char *data, qsizetype size)
{
    XXH3_64bits_update(static_cast<XXH3_state_t *>(m_state), data, static_cast<size_t>(size));
}

void ContentHasher::add(quint64 value)
{
    // Feeds the value's eight bytes in memory order, so the result depends on the machine's
    // endianness.
    add(reinterpret_cast<const char *>(&value), sizeof value);
}

quint64 ContentHasher::finish() const
{
    return XXH3_64bits_digest(static_cast<const XXH3_state_t *>(m_state));
}

} // namespace tandro
