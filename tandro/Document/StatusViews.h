#pragma once

#include "TandroKit/Loading/RejectReason.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QLabel;

namespace tandro {

// Shown in place of a document that cannot be shown: the file's icon and
// name (when known) and why.
class UnsupportedFileView final : public QWidget {
    Q_OBJECT

public:
    explicit UnsupportedFileView(QWidget *parent = nullptr);
    void show(const std::optional<QString> &filePath, RejectReason reason,
              std::optional<RejectDetail> detail = std::nullopt);
    // The same design for any reason a document cannot be shown (a PDF
    // locked by a password, or without pages).
    void show(const std::optional<QString> &filePath, const QString &message);

    QString nameText() const;
    QString messageText() const;

private:
    QLabel *m_icon;
    QLabel *m_name;
    QLabel *m_message;
    QString m_shownName; // whole, as the tool tip shows it
};

// Shown while a document loads and nothing of it is on screen yet.
class LoadingIndicatorView final : public QWidget {
    Q_OBJECT

public:
    explicit LoadingIndicatorView(QWidget *parent = nullptr);
};

namespace ViewerTheme {
// Behind the document: white in a light palette, dark grey (30, 30, 30) in a
// dark one.
QColor canvas(const QPalette &palette);
} // namespace ViewerTheme

} // namespace tandro
