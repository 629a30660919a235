#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

class QUrl;

namespace tandro {

// Paths cross into and out of the system as bytes. Qt's own coding (UTF-8)
// turns a name that is not valid UTF-8 into U+FFFD and cannot give the bytes
// back, so such a file could be listed but never opened. These keep every
// byte: valid UTF-8 decodes as usual, each byte of an invalid sequence as one
// of U+DC80..U+DCFF (a lone low surrogate, which no valid text holds), and
// encoding gives those bytes back. Use them wherever a path meets a system
// call; displayedFileName shows such bytes as "\xFF".
QByteArray encodeFileName(QStringView path);
QString decodeFileName(QByteArrayView bytes);

// The path of a local file URL (a drop, a hand-off) with the bytes of its
// percent-encoded name kept as decodeFileName keeps them, where
// QUrl::toLocalFile would turn a name that is not UTF-8 into U+FFFD. Empty
// when `url` is not a local file.
QString localFilePath(const QUrl &url);

// Whether `c` stands for a byte decodeFileName could not read as UTF-8, and
// which byte.
inline bool isEscapedFileNameByte(char16_t c)
{
    return c >= 0xdc80 && c <= 0xdcff;
}

} // namespace tandro
