/*
 * Answers whether a path can be opened by really loading it and looking at the outcome. run()
 * narrows the argument step by step: it must exist, resolve to a file to open, and that file must
 * not be a dangling link. Only then does refusal() push the target through the load pipeline and
 * reduce the result to a reason or none. Size and type are reported with both verdicts of the
 * load, while the earlier exits report only what was wrong with the path.
 */
#include "TandroCLI/CLICheckCommand.h"

#include "TandroKit/Files/PathKey.h"
#include "TandroKit/Files/SupportedFileResolver.h"
#include "TandroKit/Foundation/FileNameCoding.h"
#include "TandroKit/Loading/FileType.h"
#include "TandroKit/Loading/MarkdownImageEmbedder.h"
#include "TandroKit/Loading/ViewerLoadPipeline.h"
#include "TandroKit/Page/RenderType.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

namespace tandro {

namespace {

// The probe module beside this library, loaded on the first PDF; without it
// every PDF is refused as damaged.
bool probeThroughModule(const QByteArray &data)
{
    using Probe = bool (*)(const char *, qint64);
    // Initialised once, on the first call, so a failed look-up is remembered too and not tried
    // again. The pointer stays valid after `module` is destroyed, because QLibrary does not unload
    // a library in its destructor.
    static const Probe probe = []() -> Probe {
        Dl_info info{};
        // The address of a function in this library makes dladdr report this library's file, whose
        // directory is where the module is looked for.
        if (::dladdr(reinterpret_cast<void *>(&CLICheckCommand::typeName), &info) == 0 || !info.dli_fname)
            return nullptr;
        QLibrary module(QFileInfo(decodeFileName(info.dli_fname)).absolutePath() +
                        QStringLiteral("/libTandroCLIPDFCheck.so"));
        return reinterpret_cast<Probe>(module.resolve("tandroCLIIsReadablePDF"));
    }();
    return probe && probe(data.constData(), data.size());
}

QString absolute(const QString &path)
{
    // The path is not cleaned: "link/../a.md" keeps its "..", so the file system resolves it after
    // following the link.
    return QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
}

struct Refusal {
    RejectReason reason;
    std::optional<RejectDetail> detail;
};

std::optional<Refusal> refusal(const QString &target, const FileType &type,
                               const std::shared_ptr<const FileReading> &fileReader,
                               const CLICheckCommand::PDFCheck &isReadablePDF)
{
    ViewerLoadPipeline::Inputs inputs = ViewerLoadPipeline::makeInputs(
        pathKey(target), type, fileReader,
        isReadablePDF ? isReadablePDF : ViewerLoadPipeline::PDFCheck(&probeThroughModule));
    // result() blocks until the load has finished.
    const ViewerLoadPipeline::Outcome outcome =
        ViewerLoadPipeline::load(std::move(inputs), true, false, MarkdownImageEmbedder::shared()).result();
    // Streamed text counts as openable without a look at a reject reason. A file that vanished
    // after run() checked it is reported as an unsupported format. These two cases are split off
    // with if constexpr, so their types need no rejectReason member.
    return std::visit(
        [](const auto &value) -> std::optional<Refusal> {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, ViewerLoadPipeline::StreamedText>)
                return std::nullopt;
            else if constexpr (std::is_same_v<T, ViewerLoadPipeline::MissingFile>)
                return Refusal{RejectReason::unsupportedFormat, std::nullopt};
            else if (value.rejectReason)
                return Refusal{*value.rejectReason, value.rejectDetail};
            else
                return std::nullopt;
        },
        outcome);
}

} // namespace

std::optional<QString> CLICheckCommand::defaultResolveFileToOpen(const QString &path, const FileReading &fileReader)
{
    return SupportedFileResolver::resolveFileToOpen(path, fileReader);
}

QString CLICheckCommand::reasonText(RejectReason reason, std::optional<RejectDetail> detail)
{
    return localizedMessage(reason, detail);
}

QString CLICheckCommand::typeName(const QString &path)
{
    return wireName(renderTypeOf(FileType(path)));
}

CLICommandResult CLICheckCommand::run(const QString &argument, const std::shared_ptr<const FileReading> &fileReader,
                                      const Resolver &resolveFileToOpen, const PDFCheck &isReadablePDF)
{
    const QString path = absolute(argument);
    if (!fileReader->fileExists(path))
        return {QStringLiteral("No such path: ") + argument, 1};
    // For a folder the target can be a file inside it, so the later messages name the target and
    // not the argument.
    const std::optional<QString> target = resolveFileToOpen(path, *fileReader);
    if (!target)
        return {QStringLiteral("No file found in folder: ") + argument, 1};
    // Only a target that is gone is a broken link; a FIFO, socket or device
    // exists and gets the loader's answer below.
    if (!fileReader->regularFileExists(*target) && !fileReader->fileExists(*target))
        return {
            QStringLiteral("Cannot open: ") + *target +
                QStringLiteral("\nReason: The file's target could not be found (it may be a broken symbolic link)."),
            1};
    // An unknown size is no refusal by itself; the load below decides.
    const std::optional<qint64> size = fileReader->fileSize(*target);
    const QString name = QFileInfo(*target).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at the start does not begin an extension: "archive.tar.gz" has its last dot at 11 and
    // gives "gz", while ".bashrc" (0) and "README" (-1) give an empty one.
    const QString extension = dot > 0 ? name.mid(dot + 1) : QString();
    const QString details = QStringLiteral("Size: ") +
                            (size ? QString::number(*size) + QStringLiteral(" bytes") : QStringLiteral("unknown")) +
                            QStringLiteral("\nType: ") + typeName(*target) +
                            // Scripts read this line: without an extension it still reads
                            // " (extension: .)".
                            QStringLiteral(" (extension: .") + extension + QLatin1Char(')');
    if (const auto refused = refusal(*target, FileType(*target), fileReader, isReadablePDF))
        return {QStringLiteral("Cannot open: ") + *target + QStringLiteral("\nReason: ") +
                    reasonText(refused->reason, refused->detail) + QLatin1Char('\n') + details,
                1};
    return {QStringLiteral("Can open: ") + *target + QLatin1Char('\n') + details, 0};
}

} // namespace tandro
