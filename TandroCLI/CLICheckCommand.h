#pragma once

#include "TandroCLI/CLICommandResult.h"
#include "TandroKit/Loading/FileReading.h"
#include "TandroKit/Loading/RejectReason.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tandro {

// `tandro --check PATH`: whether the viewer could open the path, decided by
// the same load pipeline the viewer uses, without contacting the
// application.
namespace CLICheckCommand {

using Resolver = std::function<std::optional<QString>(const QString &path, const FileReading &fileReader)>;
using PDFCheck = std::function<bool(const QByteArray &)>;

std::optional<QString> defaultResolveFileToOpen(const QString &path, const FileReading &fileReader);
// The reason texts of the check's output, the viewer's own (the "loading"
// string table); a detail, when known, says what is true instead of the
// reason's words (an unreadable file is not damaged).
QString reasonText(RejectReason reason, std::optional<RejectDetail> detail = std::nullopt);
// The type name printed for a file: the wire name of its render type ("md",
// "code", ...).
QString typeName(const QString &path);

// Blocking (the load runs on the loading pool while this waits).
CLICommandResult run(const QString &argument, const std::shared_ptr<const FileReading> &fileReader,
                     const Resolver &resolveFileToOpen = defaultResolveFileToOpen, const PDFCheck &isReadablePDF = {});

} // namespace CLICheckCommand

} // namespace tandro
