#pragma once

#include <QString>

#include <optional>

namespace tandro {

// Why an install of the command-line link failed.
struct CLIInstallError {
    enum class Kind {
        writeFailed,        // neither the direct write nor the privileged helper made the link
        translocatedBundle, // the application runs from a temporary mount: a link there would not last
    };
    Kind kind = Kind::writeFailed;
    QString path; // the link that could not be written (writeFailed only)
    friend bool operator==(const CLIInstallError &, const CLIInstallError &) = default;
};

// Installs the command `tandro` as a symbolic link to the bundle's
// `tandro-cli`: directly when the link's folder is writable, else through
// pkexec running our helper with the two paths as its arguments (no shell;
// the helper checks both). Blocking: call it off the main thread.
class CLIInstaller {
public:
    // How the privileged write is reached; tests stand in a fake pkexec.
    struct PrivilegedRoute {
        QString pkexecProgram = QStringLiteral("pkexec");
        QString helperPath; // empty: the helper beside the running program
    };

    CLIInstaller() = default;
    explicit CLIInstaller(PrivilegedRoute route) : m_route(std::move(route)) {}

    // "/usr/local/bin/tandro".
    static QString defaultInstallPath();
    // The folder of the running program (the bundle).
    static QString runningBundlePath();
    // The bundle path followed by "/tandro-cli", as text.
    static QString targetExecutablePath(const QString &bundlePath);
    // Whether the bundle lies in a temporary folder (/tmp, /var/tmp,
    // /dev/shm or the temporary folder of this session), where unpacked
    // images and mounted archives run from: a link to it would break.
    static bool isTranslocated(const QString &bundlePath);

    // Nothing on success.
    std::optional<CLIInstallError> install(const QString &bundlePath, const QString &installPath) const;

    // True when `linkPath` now points to `target`; no temporary link is left.
    static bool writeDirectly(const QString &target, const QString &linkPath);
    // Runs pkexec on the helper and waits for it (the user may be asked for
    // a password); true when it reports success.
    bool writeWithAdministratorPrivileges(const QString &target, const QString &linkPath) const;

private:
    PrivilegedRoute m_route;
};

// What is at the link's path.
enum class CLIShimStatus {
    missing,         // nothing, or it cannot be examined
    current,         // a link whose stored destination is exactly the expected target
    notSymbolicLink, // something else than a symbolic link
    otherTarget,     // a link elsewhere, or whose destination cannot be read
};

namespace CLIShimInspector {
// Blocking. Compares the link's stored destination as text, unresolved.
CLIShimStatus status(const QString &bundlePath, const QString &installPath);
} // namespace CLIShimInspector

} // namespace tandro
