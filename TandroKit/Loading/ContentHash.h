#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace tandro {

// xxHash (XXH3, 64 bit) of bytes: equal bytes give equal hashes.
quint64 contentHash(const QByteArray &bytes);
quint64 contentHash(const char *data, qsizetype size);

// Incremental form, for hashes over several pieces.
class ContentHasher {
public:
    ContentHasher();
    ~ContentHasher();
    ContentHasher(const ContentHasher &) = delete;
    ContentHasher &operator=(const ContentHasher &) = delete;

    void add(const char *data, qsizetype size);
    void add(const QByteArray &bytes) { add(bytes.constData(), bytes.size()); }
    void add(quint64 value);
    quint64 finish() const;

private:
    void *m_state;
};

} // namespace tandro
