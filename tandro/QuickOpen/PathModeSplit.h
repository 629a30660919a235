#pragma once

#include <QString>

#include <optional>

namespace tandro {

// Typed path text split into the folder to list and the name typed so far.
struct PathModeSplit {
    QString parentText;      // up to and including the last "/", as typed; empty without one
    QString parentDirectory; // the folder parentText names, absolute and cleaned
    QString fragment;        // after the last "/" (all of it without one)

    // None when the folder cannot be named: a relative text without a base
    // folder, or "~name" (another user's home is not looked up).
    static std::optional<PathModeSplit> make(const QString &pathText, const std::optional<QString> &baseDirectory,
                                             const QString &home);
    static std::optional<QString> resolve(const QString &directoryText, const std::optional<QString> &baseDirectory,
                                          const QString &home);

    friend bool operator==(const PathModeSplit &, const PathModeSplit &) = default;
};

} // namespace tandro
