// The PDF probe for `tandro --check`, as a module the tool loads only when a
// check needs it: the probe brings poppler and Qt Gui, which would otherwise
// slow every start of the tool (`tandro FILE` included).
#include "TandroPDFProbe/PDFDataProbe.h"

#include <QByteArray>

extern "C" Q_DECL_EXPORT bool tandroCLIIsReadablePDF(const char *data, qint64 size)
{
    return tandro::PDFDataProbe::isReadable(QByteArray::fromRawData(data, static_cast<qsizetype>(size)));
}
