/*
 * Maps render types to wire names and back, and kinds of file to render types. One constexpr table
 * holds the name and the append flag of a type: lookups by type index it directly, lookups by name
 * search it. The compile-time check on the table's order is what makes the indexing valid, so a
 * new type needs its row at the position of its enumerator.
 */
#include "TandroKit/Page/RenderType.h"

#include "TandroKit/Loading/FileType.h"

#include <algorithm>
#include <iterator>

namespace tandro {

namespace {

struct RenderTypeRow {
    RenderType type;
    const char *wireName;
    bool appendsTextChunks;
};

// Every render type once, in the enumeration's order. The page lists the
// same wire names (TandroKit/Resources/viewer/src/renderTypes.js), and a node
// test compares the two.
constexpr RenderTypeRow kRenderTypes[] = {
    {RenderType::markdown, "md", true}, {RenderType::mermaid, "mmd", true}, {RenderType::code, "code", true},
    {RenderType::csv, "csv", true},     {RenderType::svg, "svg", false},    {RenderType::image, "image", false},
    {RenderType::html, "html", true},   {RenderType::pdf, "pdf", false},    {RenderType::xslt, "xslt", false},
};

constexpr bool listsEveryTypeInOrder()
{
    // Each row must stand at its enumerator's value: csv is 3, so it belongs in row 3.
    for (size_t i = 0; i < std::size(kRenderTypes); ++i) {
        if (size_t(kRenderTypes[i].type) != i)
            return false;
    }
    // Names the last enumerator: xslt is 8, so nine rows are required. A type that becomes the new
    // last one takes its place here.
    return size_t(RenderType::xslt) + 1 == std::size(kRenderTypes);
}
static_assert(listsEveryTypeInOrder(), "kRenderTypes is indexed by RenderType");

const RenderTypeRow &rowOf(RenderType type)
{
    // The index is not checked at run time, so the value must be one of the enumerators.
    return kRenderTypes[size_t(type)];
}

} // namespace

QString wireName(RenderType type)
{
    return QString::fromLatin1(rowOf(type).wireName);
}

std::optional<RenderType> renderTypeFromWireName(const QString &name)
{
    // The comparison is exact and case-sensitive: "md" finds markdown, while "MD" or an empty name
    // finds no row.
    const auto row = std::find_if(std::begin(kRenderTypes), std::end(kRenderTypes),
                                  [&](const RenderTypeRow &each) { return name == QLatin1String(each.wireName); });
    if (row == std::end(kRenderTypes))
        return std::nullopt;
    return row->type;
}

bool appendsTextChunks(RenderType type)
{
    return rowOf(type).appendsTextChunks;
}

RenderType renderTypeOf(const FileType &fileType)
{
    // There is no default label, so a compiler can warn about a kind without a case. No kind leads
    // to xslt.
    switch (fileType.kind()) {
    case FileType::Kind::csv:
        return RenderType::csv;
    case FileType::Kind::image:
        return RenderType::image;
    case FileType::Kind::sourceCode:
    case FileType::Kind::xml:
        return RenderType::code;
    case FileType::Kind::mermaid:
        return RenderType::mermaid;
    case FileType::Kind::markdown:
        return RenderType::markdown;
    case FileType::Kind::svg:
        return RenderType::svg;
    case FileType::Kind::html:
        return RenderType::html;
    case FileType::Kind::pdf:
        return RenderType::pdf;
    }
    return RenderType::code;
}

} // namespace tandro
