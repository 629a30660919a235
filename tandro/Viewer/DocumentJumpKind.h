#pragma once

#include <QSet>
#include <QString>

#include <array>
#include <optional>

namespace tandro {

// The jump bars; the raw value is also the page's name for the bar's mode.
enum class DocumentJumpKind { heading, changeBlock, functionDefinition };

inline constexpr std::array<DocumentJumpKind, 3> allDocumentJumpKinds{
    DocumentJumpKind::heading, DocumentJumpKind::changeBlock, DocumentJumpKind::functionDefinition};

QString rawValue(DocumentJumpKind kind);

inline size_t qHash(DocumentJumpKind kind, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(kind), seed);
}

using DocumentJumpKinds = QSet<DocumentJumpKind>;

} // namespace tandro
